/*
 * Counts whole seconds down and shows the rest as one text (type 0), boxed digits (type 1) or
 * folding cards (type 2). The first layout builds the digit views; until then the labels are null
 * and a refresh passes over them. Each timer tick raises currentTimes_ and redraws the digits that
 * changed, and a tick that finds nothing left stops the timer and runs the completed block. A card
 * folds in two animations, the second started from animationDidStop of the first.
 * setCountdownSeconds has to come before start, which ignores an empty count.
 */
#include "home/CountdownView_iPhone.h"

#include <numbers>

#include "KZLibraries/Additions/UIImage+KZLibraries.h"
#include "KZLibraries/Additions/UIView+KZLibraries.h"
#include "common/StyleGuide_iPhone.h"
#include "platform/foundation/Make.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSTimer.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CABasicAnimation.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/CAMediaTimingFunction.h"
#include "platform/uikit/CATransition.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

namespace {

// Finds the digit label inside a card, where it lies two levels down.
constexpr NSInteger kCardDigitTag = 199;
constexpr double kFoldStageDuration = 0.3;
// As long as one tick, so a turn fills the time until the next digit.
constexpr double kCubeTurnDuration = 1.0;
// The perspective term is minus one over the eye's distance, here 500 points.
constexpr CGFloat kFoldPerspective = -0.002;

// Under these keys a fold carries its stage, its two layers and the new picture to
// animationDidStop, which needs no fields of the view for them and so can serve several cards
// folding at once.
const char* const kAnimationIdKey = "AnimationId";
const char* const kTopAnimation = "TopAnimation";
const char* const kBottomAnimation = "BottomAnimation";
const char* const kTopAnimationObjectKey = "TopAnimationObject";
const char* const kBottomStaticObjectKey = "BottomStaticObject";
const char* const kNewImageKey = "NewImage";

struct Digits {
    uint64_t tensOfHours, hours, tensOfMinutes, minutes, tensOfSeconds, seconds;
};

// From 100 hours on the tens of hours simply grow past 9.
Digits digitsOf(uint64_t left) {
    // The seconds within the hour. 45296 leaves 2096, which gives 34 minutes and 56 seconds, and
    // with 12 hours the digits 1 2 3 4 5 6. The last digit can be taken from the rest directly, as
    // 60 is a multiple of 10.
    const uint64_t rest = left % 3600;
    return {left / 36000, (left / 3600) % 10, rest / 600, (rest / 60) % 10, (rest % 60) / 10, rest % 10};
}

// Tens past 9 are written out whole: 10 and 0 give "100".
std::string twoDigits(uint64_t tens, uint64_t ones) { return std::to_string(tens) + std::to_string(ones); }

void centreText(UILabel& label) {
    label.setTextAlignment(NSTextAlignment::Center);
    label.setBaselineAdjustment(UIBaselineAdjustment::AlignCenters);
}

// The fold's layers ride with its animations without being owned by them: the top layer keeps its
// animations, so an owning reference back would keep both alive after the card has gone.
void carryLayer(CAAnimation& animation, const char* key, const std::shared_ptr<CALayer>& layer) {
    animation.setAssociatedObject(key, std::make_shared<std::weak_ptr<CALayer>>(layer));
}

std::shared_ptr<CALayer> carriedLayer(const CAAnimation& animation, const char* key) {
    const auto carried = animation.associatedObject<std::weak_ptr<CALayer>>(key);
    // Null both when nothing was carried and when the layer has gone since, so callers have one
    // case to check.
    return carried ? carried->lock() : nullptr;
}

// A turn about the x axis seen with the card's perspective.
CATransform3D foldTransform(CGFloat angle) {
    CATransform3D perspective = CATransform3DIdentity;
    // The perspective goes in before the rotation, which then turns it along; set afterwards, it
    // would miss the depth the turn gives.
    perspective.m34 = kFoldPerspective;
    return CATransform3DRotate(perspective, angle, 1, 0, 0);
}

}  // namespace

CountdownView_iPhone::~CountdownView_iPhone() {
    // The timer is held weakly, so one that has already gone is simply skipped.
    if (auto timer = timer_.lock(); timer && timer->isValid()) timer->invalidate();
}

void CountdownView_iPhone::initWithFrameType(CGRect frame, int32_t type) {
    initWithFrame(frame);
    // The type is read at the first layout, and the colour, font and format below go into the
    // single label built then for type 0.
    type_ = type;
    textColor_ = StyleGuide_iPhone::darkTextColor();
    textFont_ = StyleGuide_iPhone::normalFontStyle();
    formatString_ = "HH:mm:ss";
}

void CountdownView_iPhone::initWithFrame(CGRect frame) {
    KZView::initWithFrame(frame);
    setBackgroundColor(UIColor::clearColor());
}

void CountdownView_iPhone::layoutSubviews() {
    KZView::layoutSubviews();
    // Building waits for the layout because the content is centred by the view's bounds.
    buildUI();
}

void CountdownView_iPhone::buildUI() {
    // Layout runs many times, and a second build would lay another set of digits over the first.
    if (isBuild_) return;
    isBuild_ = true;
    setUserInteractionEnabled(false);

    // The widths follow from the last digit's place: the cards end at 134 + 22 = 156, the boxes at
    // 56 + 10 = 66.
    CGSize contentSize = CGSizeMake(156, 32);
    if (type_ == 0) {
        // A missing font counts as size 0, which leaves a height of 4 points.
        const CGFloat pointSize = textFont_ ? textFont_->pointSize() : 0;
        contentSize = CGSizeMake(sizeWithFont(formatString_, textFont_).width, pointSize + 4);
    } else if (type_ == 1) {
        contentSize = CGSizeMake(66, 16);
    }
    // Centred in the view: the 66 by 16 boxes in a 100 by 20 view start at (17, 2).
    auto container = make<UIView>(&UIView::initWithFrame,
                                  CGRectMake((bounds().size.width - contentSize.width) / 2, (bounds().size.height - contentSize.height) / 2,
                                             contentSize.width, contentSize.height));
    container->setBackgroundColor(UIColor::clearColor());
    // With all four margins flexible the content stays centred when the view is resized, without
    // being built again.
    container->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
                                   UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
    addSubview(container);

    // The digit a view shows: the view itself for the boxes, the card's tagged label for the cards.
    const auto digitOf = [](const std::shared_ptr<UIView>& view) {
        auto label = std::dynamic_pointer_cast<UILabel>(view);
        return label ? label : std::dynamic_pointer_cast<UILabel>(view->viewWithTag(kCardDigitTag));
    };
    const auto digitAt = [&](CGFloat left) {
        auto view = countdownViewWithLeft(left);
        container->addSubview(view);
        return digitOf(view);
    };

    if (type_ == 0) {
        timeLabel_ = digitAt(0);
    } else if (type_ == 1) {
        const auto colonAfter = [&](const std::shared_ptr<UILabel>& box) {
            // The colon is a digit box made invisible. After the box at 10, whose centre is 15, it
            // starts at 16 and is 10 wide, so its text stands at 21, in the gap between 20 and 23.
            auto colon = std::dynamic_pointer_cast<UILabel>(countdownViewWithLeft(box->center().x + 1));
            colon->setText(":");
            colon->setTextColor(StyleGuide_iPhone::darkTextColor());
            // Border and background have to go, since the colon's box overlaps the digits on both
            // sides.
            colon->layer()->setBorderWidth(0);
            colon->setBackgroundColor(UIColor::clearColor());
            container->addSubview(colon);
        };
        // Two boxes of 10 and a gap of 3 make a step of 23 from one pair to the next.
        tensHoursLabel_ = digitAt(0);
        hoursLabel_ = digitAt(10);
        colonAfter(hoursLabel_);
        tensMinutesLabel_ = digitAt(23);
        minutesLabel_ = digitAt(33);
        colonAfter(minutesLabel_);
        tensSecondsLabel_ = digitAt(46);
        secondsLabel_ = digitAt(56);
    } else if (type_ == 2) {
        const auto separatorAt = [&](CGFloat left) {
            auto separator = make<UIImageView>(&UIImageView::initWithFrame, CGRectMake(left, 0, 9, 32));
            separator->setImage(KZLibraries::resourceImageNamed("seckill_time_point.png"));
            separator->setContentMode(UIViewContentMode::Center);
            container->addSubview(separator);
        };
        // Cards are 22 wide with 2 between the two of a pair, so the first pair ends at 46; the
        // 9-wide separator fills the space to 55, where the next pair starts.
        tensHoursLabel_ = digitAt(0);
        hoursLabel_ = digitAt(24);
        separatorAt(46);
        tensMinutesLabel_ = digitAt(55);
        minutesLabel_ = digitAt(79);
        separatorAt(101);
        tensSecondsLabel_ = digitAt(110);
        secondsLabel_ = digitAt(134);
    }
}

std::shared_ptr<UIView> CountdownView_iPhone::countdownViewWithLeft(CGFloat left) {
    if (type_ == 0) {
        // The label is measured with zeros in place of the letters, "00:00:00" for "HH:mm:ss",
        // because digits and letters differ in width.
        std::string zero = NSString::stringByReplacingOccurrencesOfString(formatString_, "HH", "00");
        zero = NSString::stringByReplacingOccurrencesOfString(zero, "mm", "00");
        zero = NSString::stringByReplacingOccurrencesOfString(zero, "ss", "00");
        const CGFloat pointSize = textFont_ ? textFont_->pointSize() : 0;
        auto label = make<UILabel>(&UILabel::initWithFrame,
                                   CGRectMake(left, 0, sizeWithFont(zero, textFont_).width, pointSize + 4));
        label->setBackgroundColor(UIColor::clearColor());
        label->setTextColor(textColor_);
        label->setFont(textFont_);
        centreText(*label);
        label->setText(zero);
        return label;
    }
    if (type_ == 1) {
        auto box = make<UILabel>(&UILabel::initWithFrame, CGRectMake(left, 0, 10, 16));
        box->setBackgroundColor(StyleGuide_iPhone::darkTextColor());
        box->setTextColor(StyleGuide_iPhone::lightTextColor());
        box->setFont(StyleGuide_iPhone::smallFontStyle());
        box->layer()->setBorderColor(UIColor::whiteColor());
        box->layer()->setBorderWidth(0.5);
        centreText(*box);
        box->setText("0");
        return box;
    }

    // Type 2 gets a plain view with a background and a face; digit and cover are children of the
    // face, so one capture of the face takes in the whole front of the card.
    auto card = make<UIView>(&UIView::initWithFrame, CGRectMake(left, 0, 22, 32));
    card->setBackgroundColor(UIColor::clearColor());
    const auto imageCentredInCard = [&card](const std::string& name) {
        auto image = KZLibraries::resourceImageNamed(name);
        auto view = make<UIImageView>(&UIImageView::initWithFrame, CGRectZero);
        view->setImage(image);
        const CGSize size = image ? image->size() : CGSizeZero;
        // The card's middle is (11, 16), so a 20 by 30 image starts at (1, 1). A missing image
        // gives an empty frame at the middle.
        view->setFrame(CGRectMake(11 - size.width / 2, 16 - size.height / 2, size.width, size.height));
        card->addSubview(view);
        return view;
    };
    imageCentredInCard("seckill_time_bg02");
    auto face = imageCentredInCard("seckill_time_bg");
    const CGRect faceBounds = face->bounds();
    auto digit = make<UILabel>(&UILabel::initWithFrame, faceBounds);
    digit->setBackgroundColor(UIColor::clearColor());
    digit->setTextColor(StyleGuide_iPhone::lightTextColor());
    digit->setFont(StyleGuide_iPhone::titleFontStyle());
    digit->setAdjustsFontSizeToFitWidth(true);
    // From 100 hours on the tens of hours need two digits, so the text may shrink to 0.625 of its
    // font size to fit.
    digit->setMinimumScaleFactor(0.625);
    centreText(*digit);
    digit->setText("0");
    digit->setTag(kCardDigitTag);
    face->addSubview(digit);
    auto cover = make<UIImageView>(&UIImageView::initWithFrame, faceBounds);
    cover->setImage(KZLibraries::resourceImageNamed("seckill_time_cover"));
    // Added after the digit, the cover lies over it.
    face->addSubview(cover);
    return card;
}

std::string CountdownView_iPhone::formattedTime(uint64_t secondsLeft) const {
    // 45296 seconds in "HH:mm:ss" read "12:34:56". A part the format leaves out is not added to
    // the others: 3700 seconds in "mm:ss" read "01:40".
    const Digits d = digitsOf(secondsLeft);
    // Every occurrence is replaced as text: a stray "%" in the format is shown, never read as a
    // conversion.
    std::string text = NSString::stringByReplacingOccurrencesOfString(formatString_, "HH", twoDigits(d.tensOfHours, d.hours));
    text = NSString::stringByReplacingOccurrencesOfString(text, "mm", twoDigits(d.tensOfMinutes, d.minutes));
    return NSString::stringByReplacingOccurrencesOfString(text, "ss", twoDigits(d.tensOfSeconds, d.seconds));
}

void CountdownView_iPhone::refreshCountingViewsAnimated(bool animated) {
    // Both counts are unsigned, so a plain difference would wrap to a huge number once the elapsed
    // time passed the total.
    const uint64_t left = countdownSeconds_ > currentTimes_ ? countdownSeconds_ - currentTimes_ : 0;
    if (type_ == 0) {
        if (timeLabel_) timeLabel_->setText(formattedTime(left));
        return;
    }
    const Digits d = digitsOf(left);
    const std::pair<const std::shared_ptr<UILabel>*, uint64_t> shown[] = {
        {&tensHoursLabel_, d.tensOfHours},     {&hoursLabel_, d.hours},     {&tensMinutesLabel_, d.tensOfMinutes},
        {&minutesLabel_, d.minutes},           {&tensSecondsLabel_, d.tensOfSeconds}, {&secondsLabel_, d.seconds},
    };
    for (const auto& [labelField, digit] : shown) {
        const std::shared_ptr<UILabel>& label = *labelField;
        // Null before the first layout.
        if (!label) continue;
        const std::string text = std::to_string(digit);
        // Digits that stay the same are left alone, so from 12:34:56 to 12:34:55 a single card
        // moves, while from 10 to 09 seconds two do.
        if (NSString::integerValue(label->text()) == static_cast<NSInteger>(digit)) continue;
        const auto face = label->superview();
        std::shared_ptr<UIImage> previous;
        // The transition has to be on the layer before the text changes, as it runs from the old
        // look to the new one.
        if (animated && type_ == 1) cubeAnimationForView(*label);
        // The old face is captured before the text changes and the fold starts after it, so that
        // both looks are at hand.
        if (animated && type_ == 2 && face) previous = KZLibraries::captureImage(*face);
        label->setText(text);
        if (animated && type_ == 2 && face) pageDownAnimationForView(*face, previous);
    }
}

void CountdownView_iPhone::cubeAnimationForView(UIView& view) {
    auto turn = CATransition::animation();
    turn->setType("cube");
    turn->setSubtype(kCATransitionFromTop);
    turn->setDuration(kCubeTurnDuration);
    turn->setTimingFunction(CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseInEaseOut));
    view.layer()->addAnimation(turn, "");
}

// The face already shows the new digit when this runs. Two layers with the halves of the old
// picture cover it; the upper one folds down, uncovers the new upper half, and in the second stage
// lands on the old lower half with the new one on its back.
void CountdownView_iPhone::pageDownAnimationForView(UIView& face, const std::shared_ptr<UIImage>& previousStateImage) {
    const CGFloat w = face.bounds().size.width;
    const CGFloat h = face.bounds().size.height;
    const auto topHalf = KZLibraries::imageInRect(previousStateImage, CGRectMake(0, 0, w, h / 2));
    const auto bottomHalf = KZLibraries::imageInRect(previousStateImage, CGRectMake(0, h / 2, w, h / 2));
    const auto newImage = KZLibraries::captureImage(face);
    // The layers draw at the captured picture's scale, so the halves keep their size and
    // sharpness.
    const CGFloat scale = previousStateImage ? previousStateImage->scale() : 1;

    auto bottomLayer = CALayer::layer();
    bottomLayer->setName("BottomEffectLayer");
    bottomLayer->setFrame(CGRectMake(0, h / 2, w, h / 2));
    bottomLayer->setContents(bottomHalf);
    bottomLayer->setContentsScale(scale);

    auto topLayer = CALayer::layer();
    topLayer->setName("TopEffectLayer");
    // The hinge is the layer's lower edge, the middle of the card. It is set before the frame,
    // because a later change of anchor would shift the layer.
    topLayer->setAnchorPoint(CGPointMake(0.5, 1.0));
    topLayer->setFrame(CGRectMake(0, 0, w, h / 2));
    topLayer->setContents(topHalf);
    topLayer->setContentsScale(scale);
    topLayer->setTransform(foldTransform(0));

    face.layer()->addSublayer(bottomLayer);
    // Added last, the folding half lies over the still one, as the second stage needs.
    face.layer()->addSublayer(topLayer);

    auto fold = CABasicAnimation::animationWithKeyPath("transform.rotation.x");
    fold->setFromValue(0.0);
    // A quarter turn leaves the half edge-on and thus invisible, the moment at which its picture
    // can be changed.
    fold->setToValue(-std::numbers::pi / 2);
    fold->setDuration(kFoldStageDuration);
    fold->setTimingFunction(CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseIn));
    // Kept after its end and filled forwards, the fold holds the half edge-on until the second
    // stage takes over.
    fold->setRemovedOnCompletion(false);
    fold->setFillMode(kCAFillModeForwards);
    fold->setDelegate(sharedAs<CountdownView_iPhone>());
    fold->setAssociatedValue(kAnimationIdKey, Value(kTopAnimation));
    carryLayer(*fold, kTopAnimationObjectKey, topLayer);
    carryLayer(*fold, kBottomStaticObjectKey, bottomLayer);
    // The picture is owned by the animation, which is fine here since it holds nothing that leads
    // back.
    fold->setAssociatedObject(kNewImageKey, newImage);
    topLayer->addAnimation(fold, kTopAnimation);
    // The layer keeps where the fold ends, as the animation's forward fill shows it.
    topLayer->setTransform(foldTransform(-std::numbers::pi / 2));
}

// The finished flag is not looked at, so a fold that was cut short still moves on to the next
// stage and to the clean-up.
void CountdownView_iPhone::animationDidStop(CAAnimation& animation, bool /*finished*/) {
    const std::string stage = animation.associatedValue(kAnimationIdKey).stringValue();
    auto topLayer = carriedLayer(animation, kTopAnimationObjectKey);
    auto bottomLayer = carriedLayer(animation, kBottomStaticObjectKey);
    // Without the top layer there is nothing to fold on, and the chain ends here.
    if (stage == kTopAnimation && topLayer) {
        const auto newImage = animation.associatedObject<UIImage>(kNewImageKey);
        const CGFloat w = topLayer->bounds().size.width;
        const CGFloat h = topLayer->bounds().size.height;
        // The layer is half a face high, so the rectangle starting at h is the new picture's lower
        // half. Past the quarter turn the layer is seen from behind and upside down, so the half
        // is flipped beforehand to read upright.
        topLayer->setContents(
            KZLibraries::rotate(KZLibraries::imageInRect(newImage, CGRectMake(0, h, w, h)), UIImageOrientation::DownMirrored));

        // The second quarter eases out where the first eased in, so the two read as one movement.
        auto fold = CABasicAnimation::animationWithKeyPath("transform.rotation.x");
        fold->setFromValue(-std::numbers::pi / 2);
        fold->setToValue(-std::numbers::pi);
        fold->setDuration(kFoldStageDuration);
        fold->setTimingFunction(CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseOut));
        fold->setRemovedOnCompletion(false);
        fold->setFillMode(kCAFillModeForwards);
        fold->setDelegate(sharedAs<CountdownView_iPhone>());
        fold->setAssociatedValue(kAnimationIdKey, Value(kBottomAnimation));
        carryLayer(*fold, kTopAnimationObjectKey, topLayer);
        carryLayer(*fold, kBottomStaticObjectKey, bottomLayer);
        topLayer->addAnimation(fold, kBottomAnimation);
        topLayer->setTransform(foldTransform(-std::numbers::pi));
    } else if (stage == kBottomAnimation) {
        if (topLayer) {
            // Both folds were told to stay after their end, so they have to be taken off by hand.
            topLayer->removeAllAnimations();
            topLayer->removeFromSuperlayer();
        }
        // With both layers gone the face itself is seen, which has shown the new digit since
        // before the fold.
        if (bottomLayer) bottomLayer->removeFromSuperlayer();
    }
}

void CountdownView_iPhone::setCountdownSeconds(uint64_t seconds) {
    // A running timer is left alone and goes on from the new value.
    countdownSeconds_ = seconds;
    currentTimes_ = 0;
    // A new total is a jump and not a tick, so the digits change without a fold.
    refreshCountingViewsAnimated(false);
}

bool CountdownView_iPhone::inCountDown() const {
    const auto timer = timer_.lock();
    // Asks the timer itself and not inCounting_.
    return timer && timer->isValid();
}

void CountdownView_iPhone::start() {
    // A count that has run out is not started again, nor is the completed block called;
    // setCountdownSeconds has to set it back first.
    if (countdownSeconds_ == 0 || currentTimes_ >= countdownSeconds_) return;
    // A second timer beside the first would count two seconds in one.
    if (auto running = timer_.lock()) running->invalidate();
    // The timer holds the view while it runs, as a target is held.
    auto timer = NSTimer::scheduledTimerWithTimeInterval(
        1.0, true, [self = sharedAs<CountdownView_iPhone>()](NSTimer&) { self->countdown(); });
    // In the common modes the timer also ticks while a list is being scrolled. It owns the view
    // through its block, so the view lives on until stop is called or the count runs out.
    NSRunLoop::mainRunLoop().addTimer(timer, NSRunLoopCommonModes);
    timer_ = timer;
    inCounting_ = true;
}

void CountdownView_iPhone::stop() {
    if (auto timer = timer_.lock(); timer && timer->isValid()) timer->invalidate();
    // The elapsed seconds are kept, so start goes on where the count stood: 10 seconds stopped
    // after 4 resume with 6 left.
    timer_.reset();
    inCounting_ = false;
}

void CountdownView_iPhone::countdown() {
    // A count of 3 shows 2, 1 and 0 on its first three ticks; the fourth finds nothing left and
    // completes.
    if (currentTimes_ < countdownSeconds_) {
        ++currentTimes_;
        refreshCountingViewsAnimated(type_ != 0);
        return;
    }
    // Stopped before the block runs: the other way round, this would end a count the block has
    // just started.
    stop();
    // Released before it runs, so that it runs once even when it starts the count again.
    CompletedBlock completed = std::move(completedBlock_);
    // A moved-from function may still hold something, so it is cleared outright. A block is thus
    // good for one count and has to be set again for the next.
    completedBlock_ = nullptr;
    if (completed) completed();
}
