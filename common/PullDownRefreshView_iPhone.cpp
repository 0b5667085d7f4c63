/*
 * Draws the pull-down header and moves its mascot and ground strip as the refresh state changes.
 * initWithFrame builds the layers from back to front: strip, backdrop, text, mascot. While the
 * list is pulled, repeated canRefresh calls pose the mascot from the scroll offset; willRefresh
 * keeps that pose, inRefresh starts the timed frame animation, and endRefresh or cancelRefresh
 * stops the strip after a delay. The strip's own layer animations tell whether it is sliding, and
 * the mascot's isAnimating tells canRefresh that a run has to end first.
 */
#include "common/PullDownRefreshView_iPhone.h"

#include <algorithm>
#include <cmath>

#include "KZLibraries/Additions/UIView+KZLibraries.h"
#include "KZLibraries/KZRefreshViewClass.h"
#include "common/StyleGuide_iPhone.h"
#include "common/UIImage+Addition.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSBundle.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIScrollView.h"

using namespace KZLibraries;

namespace {

constexpr CGSize kLabelBoxSize{170, 20};
constexpr CGFloat kLabelBoxAboveBottom = 32;
// Inside the label box: 20 in from its left and 150 wide, so it ends flush with the box's right
// edge at 170.
constexpr CGRect kStatusLabelFrame{{20, 0}, {150, 20}};
// The backdrop reaches far above the header so that a long pull still finds it there.
constexpr CGFloat kBackdropTop = -525;
// With the 405 high header the backdrop is 862 high and runs from -525 to 337, which ends it 68
// above the header's bottom edge.
constexpr CGFloat kBackdropHeightOverHeader = 500 - 43;
constexpr double kMascotCycle = 0.3;
constexpr double kStripCycle = 25;
constexpr double kStripStopAfterRefresh = 1.3;
constexpr double kStripStopAfterCancel = 0.3;
constexpr double kRunOffDuration = 1.0;
// Added once per scroll callback, so a mascot frame lasts about ten callbacks.
constexpr double kFrameStep = 0.1;
// With no pull the progress is 0; this floor keeps the mascot at a tenth of its size and its
// transform invertible.
constexpr CGFloat kSmallestScale = 0.1;

// Climbs from the direct superview upwards and gives the nearest scroll view, or nullptr while the
// header is in none.
std::shared_ptr<UIScrollView> enclosingScrollView(const UIView& view) {
    for (auto ancestor = view.superview(); ancestor; ancestor = ancestor->superview()) {
        if (auto scrollView = std::dynamic_pointer_cast<UIScrollView>(ancestor)) return scrollView;
    }
    return nullptr;
}

// Registration is a side effect of static initialisation; the value itself is not read, hence
// maybe_unused.
[[maybe_unused]] const bool registered =
    KZRefreshViewClass::registerClass<PullDownRefreshView_iPhone>(PullDownRefreshView_iPhone::kClassName);

}  // namespace

void PullDownRefreshView_iPhone::initWithFrame(CGRect frame) {
    // Replaced before the base class sees the frame, because everything below is placed from the
    // bottom edge H.
    frame.size.height = contentHeight();
    KZView::initWithFrame(frame);
    const CGFloat W = frame.size.width;
    const CGFloat H = frame.size.height;
    setBackgroundColor(UIColor::clearColor());
    setUserInteractionEnabled(false);

    // Two pattern widths wide: sliding it left by one repeats the picture exactly.
    const auto pattern = UIImage::imageNamed("icon_refresh_bg");
    // Without the image the tile is zero and the strip an empty view, so the sliding code needs no
    // null check.
    const CGSize tile = pattern ? pattern->size() : CGSizeZero;
    scrollBgView_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, H - tile.height, 2 * tile.width, tile.height));
    if (pattern) scrollBgView_->setBackgroundColor(UIColor::colorWithPatternImage(pattern));
    scrollBgView_->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin);
    addSubview(scrollBgView_);

    auto backdrop = Addition::resizeableImageNamed("refresh", 0, 0);
    const CGFloat backdropWidth = backdrop ? backdrop->size().width : 0;
    backdropView_ = make<UIImageView>(&UIImageView::initWithImage, backdrop);
    backdropView_->setFrame(CGRectMake((W - backdropWidth) / 2, kBackdropTop, backdropWidth,
                                       H + kBackdropHeightOverHeader));
    backdropView_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
                                       UIViewAutoresizingFlexibleHeight);
    addSubview(backdropView_);

    labelBox_ = make<UIView>(&UIView::initWithFrame,
                             CGRectMake((W - kLabelBoxSize.width) / 2, H - kLabelBoxAboveBottom, kLabelBoxSize.width,
                                        kLabelBoxSize.height));
    labelBox_->setBackgroundColor(UIColor::clearColor());
    labelBox_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
                                   UIViewAutoresizingFlexibleTopMargin);
    addSubview(labelBox_);

    for (const char* name : {"icon_refresh_01", "icon_refresh_02", "icon_refresh_03", "icon_refresh_04"}) {
        if (auto image = UIImage::imageNamed(name)) mascotFrames_.push_back(std::move(image));
    }
    mascotView_ = make<UIImageView>(&UIImageView::initWithImage,
                                    mascotFrames_.empty() ? nullptr : mascotFrames_.front());
    // Scaled about the middle of its feet, so that it grows up from the ground.
    mascotView_->layer()->setAnchorPoint(CGPointMake(0.5, 1));
    const CGSize mascot = mascotView_->image() ? mascotView_->image()->size() : CGSizeZero;
    // Centred in the lowest 70 points, the part a full pull uncovers: a mascot 50 high gets its
    // top at 345 of 405, with 10 above and 10 below. The frame is set after the anchor point,
    // since moving the anchor later would shift the view.
    mascotView_->setFrame(CGRectMake(0, H - mascot.height - (dragDistance() - mascot.height) / 2, mascot.width,
                                     mascot.height));
    mascotView_->setAnimationImages(mascotFrames_);
    mascotView_->setAnimationDuration(kMascotCycle);
    addSubview(mascotView_);

    statusLabel_ = make<UILabel>(&UILabel::initWithFrame, kStatusLabelFrame);
    statusLabel_->setBackgroundColor(UIColor::clearColor());
    statusLabel_->setTextAlignment(NSTextAlignment::Center);
    statusLabel_->setTextColor(StyleGuide_iPhone::darkTextColor());
    statusLabel_->setFont(StyleGuide_iPhone::smallFontStyle());
    setStatusText("PullDownToRefreshWonderful");
    labelBox_->addSubview(statusLabel_);
}

void PullDownRefreshView_iPhone::setStatusText(const std::string& key) { statusLabel_->setText(NSLocalizedString(key)); }

void PullDownRefreshView_iPhone::startSlidingIfNeeded() {
    // canRefresh and willRefresh come here again and again during a pull; starting anew each time
    // would make the strip jump back.
    if (!scrollBgView_->layer()->animationKeys().empty()) return;
    const auto strip = scrollBgView_;
    // Half the strip is one pattern width, and the linear curve keeps the speed even where the
    // cycle repeats.
    UIView::animateWithDuration(kStripCycle, 0, UIViewAnimationOptionRepeat | UIViewAnimationOptionCurveLinear,
                                [strip] { setLeft(*strip, -width(*strip) / 2); }, nullptr);
}

void PullDownRefreshView_iPhone::stopSliding() {
    // The slide leaves the strip's real position at minus half its width, so it is put back to 0
    // after the animation goes. Otherwise the next slide would start at its own target and not
    // move.
    scrollBgView_->layer()->removeAllAnimations();
    setLeft(*scrollBgView_, 0);
}

// Moves a fractional counter on and changes the image only when its whole part changes.
void PullDownRefreshView_iPhone::stepFrame() {
    changedFrameIndex_ += kFrameStep;
    auto k = static_cast<NSInteger>(std::floor(changedFrameIndex_));
    // Round and round: past the last frame the count starts again at the first.
    if (k >= static_cast<NSInteger>(mascotFrames_.size())) {
        // With no frames loaded this also forces k to 0, which equals the current index, so the
        // method returns before the empty vector is indexed.
        k = 0;
        changedFrameIndex_ = 0;
    }
    if (k == currentFrameIndex_) return;
    currentFrameIndex_ = k;
    mascotView_->setImage(mascotFrames_[static_cast<size_t>(k)]);
}

void PullDownRefreshView_iPhone::canRefresh() {
    setStatusText("PullDownToRefreshWonderful");
    startSlidingIfNeeded();
    // Still running from a reload: this call only ends the run, and the pose follows the pull
    // again from the next call.
    if (mascotView_->isAnimating()) {
        mascotView_->stopAnimating();
        return;
    }
    const auto scrollView = enclosingScrollView(*this);
    if (!scrollView) return;
    // The offset is negative during a pull. At -35 the progress is 0.5 and so is the scale; at
    // -100 the pull is held to 70 and the progress to 1; scrolled up into the list it is 0.
    const CGFloat pulled = std::min(std::max(-scrollView->contentOffset().y, CGFloat(0)), dragDistance());
    const CGFloat progress = pulled / dragDistance();
    const CGFloat scale = std::max(progress, kSmallestScale);
    mascotView_->setTransform(CGAffineTransformMakeScale(scale, scale));
    // From the left edge at no pull to just left of the status text at a full one, in proportion to the
    // pull; placed after scaling and measured at full size, so that the place does not depend on the
    // scale of the scroll step before.
    const CGFloat fullWidth = mascotView_->bounds().size.width;
    // In a header 320 wide the label box starts at 75 and its text at 95, so a mascot 40 wide goes
    // to 55 at a full pull and to 28 at half, rounded up from 27.5.
    setLeft(*mascotView_, std::ceil(progress * (left(*labelBox_) + kStatusLabelFrame.origin.x - fullWidth)));
    stepFrame();
}

// Sets neither scale nor place, so pulling further than the arming distance changes only the
// mascot's frame.
void PullDownRefreshView_iPhone::willRefresh() {
    startSlidingIfNeeded();
    setStatusText("ReleaseIWillRefreshNow");
    stepFrame();
}

void PullDownRefreshView_iPhone::inRefresh() {
    setStatusText("HardInRefresh");
    // Plays the images set in initWithFrame on a timer, since no scroll steps arrive to drive
    // stepFrame while the list rests.
    mascotView_->startAnimating();
}

void PullDownRefreshView_iPhone::endRefresh() {
    const std::weak_ptr<PullDownRefreshView_iPhone> weakSelf = sharedAs<PullDownRefreshView_iPhone>();
    // Longer than the run-off of 1 second, so the ground still moves while the mascot leaves. The
    // weak pointer lets the header go with its list before the delay is over.
    DispatchQueue::main()->after(kStripStopAfterRefresh, [weakSelf] {
        if (const auto self = weakSelf.lock()) self->stopSliding();
    });
    // A mascot still at the left edge was not pulled in, so there is nothing to run off.
    if (left(*mascotView_) <= 0) return;
    const auto mascot = mascotView_;
    UIView::animateWithDuration(
        kRunOffDuration, 0, UIViewAnimationOptionCurveEaseIn,
        [mascot] { setLeft(*mascot, UIScreen::mainScreen()->bounds().size.width); },
        [weakMascot = std::weak_ptr<UIImageView>(mascot)](bool) {
            // The frames keep changing during the run-off and stop once it has ended.
            if (const auto gone = weakMascot.lock()) gone->stopAnimating();
        });
}

// The mascot is left alone here, as it was not running; only the strip needs its delayed stop.
void PullDownRefreshView_iPhone::cancelRefresh() {
    const std::weak_ptr<PullDownRefreshView_iPhone> weakSelf = sharedAs<PullDownRefreshView_iPhone>();
    DispatchQueue::main()->after(kStripStopAfterCancel, [weakSelf] {
        if (const auto self = weakSelf.lock()) self->stopSliding();
    });
}
