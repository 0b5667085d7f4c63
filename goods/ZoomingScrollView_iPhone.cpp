/*
 * Shows one picture that can be zoomed, keeps it centred, and plays the opening and closing of the
 * preview around it. A new address runs through displayImage, which undoes the zoom, lays the
 * picture out as a square and starts the load; every zoom step then leads to layoutSubviews, which
 * centres the picture again. show and dismiss move the same picture view and fade the preview,
 * found two superviews up, so the page must already lie in it for them to animate.
 */
#include "goods/ZoomingScrollView_iPhone.h"

#include <algorithm>
#include <cmath>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/KZImageView.h"
#include "goods/PreviewImageView_iPhone.h"
#include "platform/foundation/NSURL.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UITapGestureRecognizer.h"

namespace {

// Opening fades first and slides after; closing runs the two the other way round.
constexpr double kFadeDuration = 0.1;
constexpr double kSlideDuration = 0.3;
// Page and picture count as one shape when their width-to-height ratios differ by less than this.
constexpr CGFloat kSameShape = 0.17;

// Moves the zooming picture by its centre: a new frame on a zoomed view would size its bounds anew,
// and the rounding of that would pile up with every zoom.
void moveOrigin(UIView& view, CGPoint origin) {
    // The centre is shifted by the distance from the present origin to the wanted one: a frame at
    // (0, 100) with its centre at (160, 260), moved to (0, 64), gets the centre (160, 224).
    const CGRect frame = view.frame();
    const CGPoint centre = view.center();
    view.setCenter(CGPointMake(centre.x + origin.x - frame.origin.x, centre.y + origin.y - frame.origin.y));
}

}  // namespace

void ZoomingScrollView_iPhone::initWithFrame(CGRect frame) {
    UIScrollView::initWithFrame(frame);
    // The recognizers hang on a view the page owns, so owning the page from their blocks would
    // keep both alive.
    const std::weak_ptr<ZoomingScrollView_iPhone> weakSelf = sharedAs<ZoomingScrollView_iPhone>();

    browserImageView_ = make<KZImageView>(&KZImageView::initWithFrame, CGRectZero);
    browserImageView_->setContentMode(UIViewContentMode::ScaleAspectFill);
    browserImageView_->setBackgroundColor(UIColor::clearColor());
    // Both recognizers sit on the picture, so it has to take touches itself.
    browserImageView_->setUserInteractionEnabled(true);
    addSubview(browserImageView_);

    auto singleTap = std::make_shared<UITapGestureRecognizer>(weakSelf, [weakSelf](UIGestureRecognizer& recognizer) {
        if (auto self = weakSelf.lock()) self->handleSingleTap(recognizer);
    });
    auto doubleTap = std::make_shared<UITapGestureRecognizer>(weakSelf, [weakSelf](UIGestureRecognizer& recognizer) {
        if (auto self = weakSelf.lock()) self->handleDoubleTap(recognizer);
    });
    doubleTap->setNumberOfTapsRequired(2);
    // Without this the first tap of a double tap would already close the preview.
    singleTap->requireGestureRecognizerToFail(doubleTap);
    browserImageView_->addGestureRecognizer(singleTap);
    browserImageView_->addGestureRecognizer(doubleTap);

    setBackgroundColor(UIColor::clearColor());
    setDelegate(std::weak_ptr<UIScrollViewDelegate>(sharedAs<ZoomingScrollView_iPhone>()));
    setShowsHorizontalScrollIndicator(false);
    setShowsVerticalScrollIndicator(false);
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
}

void ZoomingScrollView_iPhone::setImageName(std::optional<std::string> imageName) {
    imageName_ = std::move(imageName);
    // Without an address the picture shown before is left as it is.
    if (imageName_) displayImage();
}

void ZoomingScrollView_iPhone::displayImage() {
    setContentSize(CGSizeZero);
    if (!imageName_) return;
    setMinimumZoomScale(kMinimumZoomScale);
    setMaximumZoomScale(kMaximumZoomScale);
    // The zoom is undone before the frame is set below: under a scale of 3, a frame 320 wide would
    // leave bounds of about 107.
    setZoomScale(minimumZoomScale());
    // Zooming back sizes the content after the picture; at the whole picture nothing scrolls.
    setContentSize(CGSizeZero);
    if (!imageName_->empty()) {
        const CGRect b = bounds();
        // A square as wide as the page, centred in height: on a 320 by 568 page it starts at 124.
        browserImageView_->setFrame(CGRectMake(0, (b.size.height - b.size.width) / 2, b.size.width, b.size.width));
        browserImageView_->setShowSourceImage(true);
        browserImageView_->setEndContentMode(UIViewContentMode::ScaleAspectFit);
        const auto escaped = KZLibraries::utf8StringEncoding(*imageName_);
        // An address that cannot be encoded is passed on as no URL, along with the no_picture
        // image.
        browserImageView_->setImageWithURL(escaped ? NSURL::URLWithString(*escaped) : std::nullopt,
                                           UIImage::imageNamed("no_picture"));
    }
    // The layout runs at once, so the picture is in place when the caller goes on.
    setNeedsLayout();
    layoutIfNeeded();
}

CGFloat ZoomingScrollView_iPhone::initialZoomScaleWithMinScale() const {
    const CGFloat minimum = minimumZoomScale();
    const auto& picture = browserImageView_->image();
    const CGSize page = bounds().size;
    // Before a picture has loaded, or on a page without height, there is no ratio to compare.
    if (!picture || page.height <= 0) return minimum;
    const CGSize size = picture->size();
    if (size.width <= 0 || size.height <= 0) return minimum;
    const CGFloat pageRatio = page.width / page.height;
    const CGFloat pictureRatio = size.width / size.height;
    // On a 320 by 568 page (ratio 0.56) a 300 by 500 picture (0.60) passes, while a square one
    // (1.0) is too far off and gets the minimum.
    if (std::abs(pageRatio - pictureRatio) >= kSameShape) return minimum;
    // The larger of the two factors covers the page on both axes: for the 300 by 500 picture, 1.07
    // and 1.14 give 1.14.
    const CGFloat fill = std::max(page.width / size.width, page.height / size.height);
    // The inner max keeps the upper limit from falling below the lower one, which std::clamp does
    // not allow.
    return std::clamp(fill, minimum, std::max(minimum, maximumZoomScale()));
}

void ZoomingScrollView_iPhone::handleSingleTap(UIGestureRecognizer&) { dismiss(true); }

void ZoomingScrollView_iPhone::handleDoubleTap(UIGestureRecognizer& recognizer) {
    const CGFloat zoom = zoomScale();
    // At the whole picture or at the filling zoom a double tap zooms in; from any other zoom it
    // goes back out.
    if (zoom != minimumZoomScale() && zoom != initialZoomScaleWithMinScale()) {
        setZoomScale(minimumZoomScale(), true);
        return;
    }
    // Half the page's size, around the finger: twice the whole picture.
    const CGFloat factor = (maximumZoomScale() + minimumZoomScale()) / 2;
    // zoomToRect takes its rectangle in the zooming view's coordinates, so the finger is measured
    // there and not in the page.
    const CGPoint at = recognizer.locationInView(browserImageView_);
    // With limits 1 and 3 the factor is 2: a 320 by 568 page gives a 160 by 284 rectangle, and a
    // touch at (100, 200) puts its origin at (20, 58).
    const CGSize size{bounds().size.width / factor, bounds().size.height / factor};
    zoomToRect(CGRectMake(at.x - size.width / 2, at.y - size.height / 2, size.width, size.height), true);
}

std::shared_ptr<PreviewImageView_iPhone> ZoomingScrollView_iPhone::preview() const {
    const auto pagingView = superview();
    return pagingView ? std::dynamic_pointer_cast<PreviewImageView_iPhone>(pagingView->superview()) : nullptr;
}

void ZoomingScrollView_iPhone::show() {
    const auto host = preview();
    if (!host) return;
    // The picture is put at its starting height while the preview is still hidden, so the jump is
    // not seen.
    moveOrigin(*browserImageView_, CGPointMake(0, kPictureRestingTop));
    host->setHidden(false);
    const std::weak_ptr<PreviewImageView_iPhone> weakHost = host;
    const std::weak_ptr<ZoomingScrollView_iPhone> weakSelf = sharedAs<ZoomingScrollView_iPhone>();
    UIView::animateWithDuration(
        kFadeDuration, [weakHost] {
            if (auto shown = weakHost.lock()) shown->setAlpha(1);
        },
        [weakSelf](bool) {
            const auto self = weakSelf.lock();
            if (!self) return;
            // The slide waits for the end of the fade; on a 320 by 568 page it takes the picture
            // from 64 down to 124, where layoutSubviews would centre it too.
            UIView::animateWithDuration(kSlideDuration, [weakSelf] {
                const auto page = weakSelf.lock();
                if (!page) return;
                const CGSize size = page->bounds().size;
                moveOrigin(*page->browserImageView_, CGPointMake(0, (size.height - size.width) / 2));
            });
        });
}

void ZoomingScrollView_iPhone::dismiss(bool animated) {
    const auto host = preview();
    if (host) {
        // The preview's state changes before any animation starts, not when the closing has ended.
        host->setIndex(-1);
        host->setIsDismiss(true);
    }
    // With nothing to animate, the picture goes straight back to its unzoomed state.
    if (!animated || !host) {
        displayImage();
        return;
    }
    const std::weak_ptr<PreviewImageView_iPhone> weakHost = host;
    const std::weak_ptr<ZoomingScrollView_iPhone> weakSelf = sharedAs<ZoomingScrollView_iPhone>();
    UIView::animateWithDuration(
        kSlideDuration, [weakSelf] {
            if (auto page = weakSelf.lock()) moveOrigin(*page->browserImageView_, CGPointMake(0, kPictureRestingTop));
        },
        [weakSelf, weakHost](bool) {
            UIView::animateWithDuration(
                kFadeDuration, [weakHost] {
                    if (auto hidden = weakHost.lock()) hidden->setAlpha(0);
                },
                [weakSelf, weakHost](bool) {
                    // Hiding comes after the fade and the reset after the hiding, so nobody sees
                    // the picture jump back to its place.
                    if (auto hidden = weakHost.lock()) hidden->setHidden(true);
                    if (auto page = weakSelf.lock()) page->displayImage();
                });
        });
}

void ZoomingScrollView_iPhone::prepareForReuse() {
    // The name is cleared directly, so no load starts; a closing animation that ends later finds
    // no name and displayImage stops early.
    imageName_.reset();
    index_ = -1;
}

std::shared_ptr<UIView> ZoomingScrollView_iPhone::viewForZoomingInScrollView(UIScrollView&) { return browserImageView_; }

void ZoomingScrollView_iPhone::scrollViewDidZoom(UIScrollView&) {
    // Zooming changes the picture's frame, and centring it within the same step keeps it from
    // drifting during a pinch.
    setNeedsLayout();
    layoutIfNeeded();
}

void ZoomingScrollView_iPhone::layoutSubviews() {
    UIScrollView::layoutSubviews();
    const CGSize boundsSize = bounds().size;
    const CGRect current = browserImageView_->frame();
    // Each axis is settled alone: a 320 by 320 picture on a 320 by 568 page goes to (0, 124), and
    // zoomed to 640 by 640 to (0, 0), since there is no room left to share out. Rounding down
    // keeps it on whole points.
    const CGPoint centred{
        current.size.width < boundsSize.width ? std::floor((boundsSize.width - current.size.width) / 2) : 0,
        current.size.height < boundsSize.height ? std::floor((boundsSize.height - current.size.height) / 2) : 0};
    if (centred != current.origin) moveOrigin(*browserImageView_, centred);
}
