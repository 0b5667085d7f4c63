/*
 * Builds a filter sheet on a dimmed backdrop, with a price range set by two pins, a grid of brand
 * buttons and a confirm button. initWithFrame lays the sheet out once from top to bottom, then
 * leaves it transparent and below the bottom edge; show and dismiss run the fade and the slide one
 * after the other. A drag goes through panGestureRecognizerAction, which picks a pin, moves it and
 * its grey bar, and has spanRedSteps bring the red labels along; snapDraggedPin then settles it on
 * a step. The chosen range lives in the pins' frames and the chosen brand in the border colours.
 */
#include "goods/CategoryFilterView_iPhone.h"

#include <algorithm>
#include <cmath>

#include "KZLibraries/Additions/UIImage+KZLibraries.h"
#include "KZLibraries/Additions/UIView+KZLibraries.h"
#include "common/StyleGuide_iPhone.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIPanGestureRecognizer.h"

namespace {

// Caps of half the picture leave its middle to stretch and keep the rounded ends intact: a 22 by
// 24 picture gets caps of 11 and 12. A missing picture gives nullptr, so callers that need its
// size bring a fallback.
std::shared_ptr<UIImage> stretchable(const std::string& name) {
    const auto image = UIImage::imageNamed(name);
    if (!image) return nullptr;
    return image->stretchableImageWithLeftCapWidth(NSInteger(image->size().width / 2), NSInteger(image->size().height / 2));
}

// The close button answers touches a little around its picture.
class GenerousButton : public UIButton {
public:
    static constexpr CGFloat kMargin = 10;
    // A negative inset enlarges the rectangle: a 16 by 16 button answers within 36 by 36.
    bool pointInside(CGPoint point, const UIEvent*) const override {
        return CGRectContainsPoint(CGRectInset(bounds(), -kMargin, -kMargin), point);
    }
};

constexpr CGFloat kLineHeight = 0.5;
constexpr CGFloat kRowHeight = 30;
constexpr CGFloat kBarsBelowPriceLabel = 40;
constexpr CGFloat kLineBelowPins = 20;
constexpr CGFloat kBrandLabelGap = 5;
// Four rows of kBrandRowPitch, 4 * 34. A seventeenth brand would start a fifth row at 141, outside
// this box and over the confirm area.
constexpr CGFloat kBrandContainerHeight = 136;
constexpr CGFloat kBrandButtonHeight = 24;
// Button height plus a gap of 10 between rows; it has to grow with kBrandButtonHeight.
constexpr CGFloat kBrandRowPitch = 34;
constexpr CGFloat kBrandTop = 5;
constexpr CGFloat kBrandGap = 10;
// Measured from the sheet's right edge to the middle of the close button, not to its side.
constexpr CGFloat kCloseFromRight = 23;

}  // namespace

// Five steps make four intervals, and the 4 is written out where the step width is worked out in
// initWithFrame and again in snapDraggedPin. Adding a step means changing those too. The last
// entry is a word, so the texts cannot all be read as numbers.
const std::vector<std::string>& CategoryFilterView_iPhone::priceSteps() {
    static const std::vector<std::string> steps{"0", "150", "300", "500", "更高"};
    return steps;
}

// The first entry stands for all brands, and its button starts out with the red border. Sixteen
// entries fill the grid of four by four.
const std::vector<std::string>& CategoryFilterView_iPhone::hotBrands() {
    static const std::vector<std::string> brands{"全部", "宝丝露", "衣本色", "好俪姿", "卡佛连", "百图", "希色", "百家好",
                                                 "色度", "舒雅", "晶娜", "伊芙丽", "伊可爱", "S+", "太平鸟", "JJOT"};
    return brands;
}

void CategoryFilterView_iPhone::initWithFrame(CGRect frame) {
    UIView::initWithFrame(frame);
    const CGFloat W = frame.size.width;
    const CGFloat H = frame.size.height;
    // The controls and the recognizer belong to the panel's own view tree, so their handlers hold
    // it weakly; a strong capture would be a cycle that keeps the panel from being freed.
    const std::weak_ptr<CategoryFilterView_iPhone> self = sharedAs<CategoryFilterView_iPhone>();
    setBackgroundColor(UIColor::colorWithRed(0, 0, 0, 0.3));

    // Laid out in its open place at the bottom edge; the flexible top margin keeps it there when
    // the panel's height changes. The end of this method moves it out of sight.
    containerView_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, H - kContainerHeight, W, kContainerHeight));
    containerView_->setBackgroundColor(UIColor::colorWithRed(0.9765, 0.9765, 0.9686, 1));
    containerView_->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleWidth);
    addSubview(containerView_);

    // Title, close button and the line under them.
    auto title = make<UILabel>(&UILabel::initWithFrame, CGRectMake(kSideMargin, 0, W - 2 * kSideMargin, kRowHeight));
    title->setBackgroundColor(UIColor::clearColor());
    title->setFont(StyleGuide_iPhone::normalFontStyle());
    title->setTextColor(StyleGuide_iPhone::darkTextColor());
    title->setTextAlignment(NSTextAlignment::Center);
    title->setText(NSLocalizedString("Filter"));
    containerView_->addSubview(title);
    const auto cleanImage = UIImage::imageNamed("icon_searchbar_clean_red");
    const CGSize cleanSize = cleanImage ? cleanImage->size() : CGSizeMake(16, 16);
    // Placed by its centre: with a width of 320 and a 16-point picture the left side is at 289 and
    // the centre at 297, 23 from the edge.
    closeButton_ = make<GenerousButton>(&UIButton::initWithFrame,
                                        CGRectMake(W - kCloseFromRight - cleanSize.width / 2, (kRowHeight - cleanSize.height) / 2,
                                                   cleanSize.width, cleanSize.height));
    closeButton_->setImage(cleanImage, UIControlStateNormal);
    closeButton_->addTarget(
        self, [self](UIControl& sender) { if (const auto panel = self.lock()) panel->closeButtonAction(sender); },
        UIControlEventTouchUpInside);
    containerView_->addSubview(closeButton_);
    CGFloat y = CGRectGetMaxY(title->frame());
    addLine(y);
    y += kLineHeight;

    // Price: the steps, the bars and the two pins.
    auto priceLabel = make<UILabel>(&UILabel::initWithFrame, CGRectMake(kSideMargin, y, W - 2 * kSideMargin, kRowHeight));
    priceLabel->setBackgroundColor(UIColor::clearColor());
    priceLabel->setFont(StyleGuide_iPhone::normalFontStyle());
    priceLabel->setTextColor(StyleGuide_iPhone::darkTextColor());
    priceLabel->setText(NSString::stringWithFormat("%@:", NSLocalizedString("Price")));
    containerView_->addSubview(priceLabel);
    const auto pinImage = stretchable("price_eidt");
    const CGSize pin = pinImage ? pinImage->size() : CGSizeMake(22, 24);
    // Half a pin is kept free at either end, and the rest is split into four whole-point steps. A
    // 300-point label with a 22-point pin gives 278 / 4 = 69.5, so 69; the 2 points left over stay
    // unused on the right.
    const CGFloat step = std::floor((priceLabel->frame().size.width - pin.width) / 4);
    const CGFloat labelsTop = CGRectGetMaxY(priceLabel->frame());
    for (size_t k = 0; k < priceSteps().size(); ++k) {
        // Label k begins kSideMargin to the left of the pin's stop k, so its centred text stands
        // over the stop only as long as kStepLabelWidth is twice kSideMargin.
        auto label = make<UILabel>(&UILabel::initWithFrame, CGRectMake(pin.width / 2 + CGFloat(k) * step, labelsTop,
                                                                       kStepLabelWidth, kStepLabelHeight));
        label->setBackgroundColor(UIColor::clearColor());
        label->setFont(StyleGuide_iPhone::normalFontStyle());
        label->setTextColor(StyleGuide_iPhone::darkTextColor());
        label->setTextAlignment(NSTextAlignment::Center);
        label->setText(priceSteps()[k]);
        containerView_->addSubview(label);
        stepLabels_.push_back(label);
    }
    const CGRect first = stepLabels_.front()->frame();
    // One rectangle around the whole row of labels. It relies on them sharing top and height, and
    // serves both to cut the red picture and to put it back in place.
    stepsRect_ = CGRectMake(CGRectGetMinX(first), CGRectGetMinY(first),
                            CGRectGetMaxX(stepLabels_.back()->frame()) - CGRectGetMinX(first), first.size.height);

    const auto sideBar = stretchable("price_eidt02");
    const auto middleBar = stretchable("price_eidt03");
    const CGFloat barHeight = sideBar ? sideBar->size().height : 4;
    const CGFloat barsTop = CGRectGetMaxY(priceLabel->frame()) + kBarsBelowPriceLabel;
    leftBar_ = make<UIImageView>(&UIImageView::initWithImage, sideBar);
    leftBar_->setFrame(CGRectMake(kSideMargin, barsTop, pin.width / 2, barHeight));
    centreBar_ = make<UIImageView>(&UIImageView::initWithImage, middleBar);
    // This frame is the scale for all pin work: its left edge is the first step, its right edge
    // the last, four steps apart. It stays put during drags; only the side bars change.
    centreBar_->setFrame(CGRectMake(CGRectGetMaxX(leftBar_->frame()), barsTop, 4 * step, barHeight));
    rightBar_ = make<UIImageView>(&UIImageView::initWithImage, sideBar);
    rightBar_->setFrame(CGRectMake(CGRectGetMaxX(centreBar_->frame()), barsTop, pin.width / 2, barHeight));
    // The grey side bars lie over the red one: only the part between the pins shows red.
    for (const auto& bar : {centreBar_, leftBar_, rightBar_}) containerView_->addSubview(bar);
    // The pins hang from the bars' bottom line, at the two ends of the centre bar: the whole range.
    const CGFloat barsBottom = barsTop + barHeight;
    leftPin_ = make<UIImageView>(&UIImageView::initWithImage, pinImage);
    leftPin_->setFrame(CGRectMake(CGRectGetMinX(centreBar_->frame()) - pin.width / 2, barsBottom, pin.width, pin.height));
    rightPin_ = make<UIImageView>(&UIImageView::initWithImage, pinImage);
    rightPin_->setFrame(CGRectMake(CGRectGetMaxX(centreBar_->frame()) - pin.width / 2, barsBottom, pin.width, pin.height));
    containerView_->addSubview(leftPin_);
    containerView_->addSubview(rightPin_);
    // Has to come after the labels and both pins, since it pictures the former and spans its red
    // part between the latter.
    makeRedSteps();

    // Hot brands.
    y = CGRectGetMaxY(leftPin_->frame()) + kLineBelowPins;
    addLine(y);
    y += kLineHeight + kBrandLabelGap;
    auto brandLabel = make<UILabel>(&UILabel::initWithFrame, CGRectMake(kSideMargin, y, W - 2 * kSideMargin, kRowHeight));
    brandLabel->setBackgroundColor(UIColor::clearColor());
    brandLabel->setFont(StyleGuide_iPhone::normalFontStyle());
    brandLabel->setTextColor(StyleGuide_iPhone::darkTextColor());
    brandLabel->setText(NSString::stringWithFormat("%@:", NSLocalizedString("HotBrand")));
    containerView_->addSubview(brandLabel);
    y = CGRectGetMaxY(brandLabel->frame());
    auto brands = make<UIView>(&UIView::initWithFrame, CGRectMake(kSideMargin, y, W - 2 * kSideMargin, kBrandContainerHeight));
    brands->setBackgroundColor(UIColor::clearColor());
    containerView_->addSubview(brands);
    // The 30 is three gaps of kBrandGap. A 300-point box gives 270 / 4 = 67.5, so 67, and columns
    // at 0, 77, 154 and 231.
    const CGFloat buttonWidth = std::floor((brands->frame().size.width - 30) / 4);
    for (size_t i = 0; i < hotBrands().size(); ++i) {
        // Filled row by row: button 6 lands in column 2 of row 1, with its top at 34 + 5 = 39.
        auto button = make<UIButton>(&UIButton::initWithFrame,
                                     CGRectMake((buttonWidth + kBrandGap) * CGFloat(i % 4),
                                                CGFloat(i / 4) * kBrandRowPitch + kBrandTop, buttonWidth, kBrandButtonHeight));
        button->setTitle(hotBrands()[i], UIControlStateNormal);
        button->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
        button->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
        button->setTitleColor(StyleGuide_iPhone::highlightedDarkTextColor(), UIControlStateHighlighted);
        button->layer()->setCornerRadius(kBrandButtonHeight / 2);
        button->layer()->setBorderWidth(1);
        button->layer()->setBorderColor(i == 0 ? StyleGuide_iPhone::redTextColor() : StyleGuide_iPhone::highlightedDarkTextColor());
        // Keeps a second button from being pressed at the same time, so one choice is made at a
        // time.
        button->setExclusiveTouch(true);
        button->addTarget(
            self, [self](UIControl& sender) { if (const auto panel = self.lock()) panel->brandButtonAction(sender); },
            UIControlEventTouchUpInside);
        brands->addSubview(button);
        brandButtons_.push_back(button);
    }

    // Confirm, centred between the last line and the sheet's bottom.
    y = CGRectGetMaxY(brands->frame());
    addLine(y);
    const CGFloat confirmTop = y + kLineHeight;
    // Half of the spare height goes above the button: with 50 points left under the line it starts
    // 11 below it.
    confirmButton_ = make<UIButton>(&UIButton::initWithFrame,
                                    CGRectMake((W - 70) / 2, confirmTop + (kContainerHeight - confirmTop - 28) / 2, 70, 28));
    confirmButton_->setBackgroundImage(stretchable("bt_red_default"), UIControlStateNormal);
    confirmButton_->setBackgroundImage(stretchable("bt_red_pressed"), UIControlStateHighlighted);
    confirmButton_->setTitle(NSLocalizedString("Confirm"), UIControlStateNormal);
    confirmButton_->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
    confirmButton_->addTarget(
        self, [self](UIControl& sender) { if (const auto panel = self.lock()) panel->confirmButtonAction(sender); },
        UIControlEventTouchUpInside);
    containerView_->addSubview(confirmButton_);

    // The recognizer sits on the sheet, not on the pins, so a touch just above or below a pin can
    // still take it.
    auto pan = std::make_shared<UIPanGestureRecognizer>(self, [self](UIGestureRecognizer& recognizer) {
        if (const auto panel = self.lock()) panel->panGestureRecognizerAction(static_cast<UIPanGestureRecognizer&>(recognizer));
    });
    pan->setDelegate(std::weak_ptr<UIGestureRecognizerDelegate>(sharedAs<CategoryFilterView_iPhone>()));
    containerView_->addGestureRecognizer(pan);

    // Out of sight until shown.
    setAlpha(0);
    CGRect hidden = containerView_->frame();
    hidden.origin.y += kContainerHeight;
    containerView_->setFrame(hidden);
}

// Draws a line across the sheet at y. The caller must add kLineHeight to its own y afterwards, as
// nothing here advances the layout.
std::shared_ptr<UIView> CategoryFilterView_iPhone::addLine(CGFloat y) {
    auto line = make<UIView>(&UIView::initWithFrame, CGRectMake(0, y, frame().size.width, kLineHeight));
    line->setBackgroundColor(StyleGuide_iPhone::highlightBackgroundColor());
    line->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    containerView_->addSubview(line);
    return line;
}

void CategoryFilterView_iPhone::makeRedSteps() {
    // The step labels alone, as drawn on the sheet, in red: the sheet's own colour is left out of the
    // picture so that only the letters take the tint.
    const auto background = containerView_->backgroundColor();
    containerView_->setBackgroundColor(UIColor::clearColor());
    // Remembers which subviews were visible, in subview order, so that views hidden beforehand
    // stay hidden afterwards. No subview may be added or removed between the two loops, or the
    // flags would go to the wrong views.
    std::vector<bool> shown;
    for (const auto& view : containerView_->subviews()) {
        const bool isStep = std::find(stepLabels_.begin(), stepLabels_.end(), view) != stepLabels_.end();
        shown.push_back(!view->isHidden());
        if (!isStep) view->setHidden(true);
    }
    const auto picture = KZLibraries::captureImage(*containerView_);
    size_t i = 0;
    for (const auto& view : containerView_->subviews()) view->setHidden(!shown[i++]);
    containerView_->setBackgroundColor(background);
    // Cut to the label row first, then tinted, so the picture has the size of stepsRect_, which
    // spanRedSteps gives to its image view.
    const auto red = KZLibraries::imageWithColor(KZLibraries::imageInRect(picture, stepsRect_), StyleGuide_iPhone::redTextColor());

    redStepsView_ = make<UIView>(&UIView::initWithFrame, CGRectZero);
    redStepsView_->setBackgroundColor(UIColor::clearColor());
    // Clipping is what limits the red letters to the stretch between the pins; the picture inside
    // holds all five labels.
    redStepsView_->setClipsToBounds(true);
    redStepsView_->setUserInteractionEnabled(false);
    redStepsImageView_ = make<UIImageView>(&UIImageView::initWithImage, red);
    redStepsView_->addSubview(redStepsImageView_);
    containerView_->addSubview(redStepsView_);
    spanRedSteps();
}

// Moves the clipping view with the pins and shifts the picture the opposite way, so the red
// letters stay exactly over the dark ones. With the labels starting at 11 and the left pin at 80,
// the picture goes to 11 - 80 = -69 inside the clip, which is 11 on the sheet again. To be called
// after every move of a pin.
void CategoryFilterView_iPhone::spanRedSteps() {
    const CGFloat left = CGRectGetMinX(leftPin_->frame());
    const CGFloat right = CGRectGetMaxX(rightPin_->frame());
    redStepsView_->setFrame(CGRectMake(left, CGRectGetMinY(stepsRect_), std::max<CGFloat>(0, right - left), stepsRect_.size.height));
    redStepsImageView_->setFrame(CGRectMake(CGRectGetMinX(stepsRect_) - left, 0, stepsRect_.size.width, stepsRect_.size.height));
}

// Centres the pin on centreX and stretches the grey bar from its fixed left end up to there: a bar
// starting at 10 becomes 80 wide for a centre of 90. Limits are checked by the callers, and the
// red labels are left to spanRedSteps.
void CategoryFilterView_iPhone::placeLeftPin(CGFloat centreX) {
    CGRect pin = leftPin_->frame();
    pin.origin.x = centreX - pin.size.width / 2;
    leftPin_->setFrame(pin);
    CGRect bar = leftBar_->frame();
    bar.size.width = std::max<CGFloat>(0, centreX - bar.origin.x);
    leftBar_->setFrame(bar);
}

void CategoryFilterView_iPhone::placeRightPin(CGFloat centreX) {
    CGRect pin = rightPin_->frame();
    pin.origin.x = centreX - pin.size.width / 2;
    rightPin_->setFrame(pin);
    CGRect bar = rightBar_->frame();
    // Taken before the origin moves, because the right end is what must stay fixed: a bar from 290
    // to 301 with the pin centred at 200 becomes 101 wide.
    const CGFloat end = CGRectGetMaxX(bar);
    bar.origin.x = centreX;
    bar.size.width = std::max<CGFloat>(0, end - centreX);
    rightBar_->setFrame(bar);
}

// Showing and hiding.

void CategoryFilterView_iPhone::show() {
    const std::weak_ptr<CategoryFilterView_iPhone> self = sharedAs<CategoryFilterView_iPhone>();
    UIView::animateWithDuration(kFadeDuration, [self] { if (const auto panel = self.lock()) panel->setAlpha(1); },
                                [self](bool) {
                                    const auto panel = self.lock();
                                    if (!panel) return;
                                    UIView::animateWithDuration(kSlideDuration, [self] {
                                        const auto panel = self.lock();
                                        if (!panel) return;
                                        CGRect sheet = panel->containerView_->frame();
                                        // Worked out from the bounds, not from the current
                                        // position, so a repeated call aims at the same place.
                                        sheet.origin.y = panel->bounds().size.height - kContainerHeight;
                                        panel->containerView_->setFrame(sheet);
                                    });
                                });
}

// Runs show backwards: the sheet slides down, the backdrop fades, then the panel leaves its
// superview. It ends transparent with the sheet below the edge, as after initWithFrame, so it can
// be added and shown again.
void CategoryFilterView_iPhone::dismiss() {
    // The animations keep the panel until it has left.
    const auto panel = sharedAs<CategoryFilterView_iPhone>();
    UIView::animateWithDuration(kSlideDuration, [panel] {
        CGRect sheet = panel->containerView_->frame();
        sheet.origin.y = panel->bounds().size.height;
        panel->containerView_->setFrame(sheet);
    }, [panel](bool) {
        UIView::animateWithDuration(kFadeDuration, [panel] { panel->setAlpha(0); },
                                    [panel](bool) { panel->removeFromSuperview(); });
    });
}

void CategoryFilterView_iPhone::closeButtonAction(UIControl&) { dismiss(); }

void CategoryFilterView_iPhone::confirmButtonAction(UIControl&) { dismiss(); }

// Recolours the whole grid on each press, so the former choice loses its red border without having
// to be remembered.
void CategoryFilterView_iPhone::brandButtonAction(UIControl& sender) {
    for (const auto& button : brandButtons_) {
        button->layer()->setBorderColor(button.get() == &sender ? StyleGuide_iPhone::redTextColor()
                                                                : StyleGuide_iPhone::highlightedDarkTextColor());
    }
}

// Dragging the pins.

bool CategoryFilterView_iPhone::gestureRecognizerShouldBegin(UIGestureRecognizer&) { return true; }

// Follows one drag from choosing a pin to snapping it. Points are in the sheet's coordinates, the
// same as the frames of the pins and bars they are compared with.
void CategoryFilterView_iPhone::panGestureRecognizerAction(UIPanGestureRecognizer& recognizer) {
    const CGPoint point = recognizer.locationInView(containerView_);
    switch (recognizer.state()) {
    case UIGestureRecognizerState::Began: {
        // Where the finger went down: a pan begins only once it has moved a little, by which time it
        // may have left the narrow pin it took.
        const CGPoint moved = recognizer.translationInView(containerView_);
        // With the finger now at x 130 after moving 12, the touch began at 118, and that point
        // decides which pin is taken.
        const CGPoint start = CGPointMake(point.x - moved.x, point.y - moved.y);
        // The pin's frame grows up and down only, so the areas of pins on neighbouring steps do
        // not spread sideways into each other.
        if (CGRectContainsPoint(CGRectInset(leftPin_->frame(), 0, -kPinGrabMargin), start)) {
            dragging_ = Dragging::Left;
        } else if (CGRectContainsPoint(CGRectInset(rightPin_->frame(), 0, -kPinGrabMargin), start)) {
            dragging_ = Dragging::Right;
        } else {
            dragging_ = Dragging::None;
        }
        // The distance already covered is applied at once; otherwise the pin would wait for the
        // next movement.
        [[fallthrough]];
    }
    case UIGestureRecognizerState::Changed: {
        const CGRect bar = centreBar_->frame();
        // Beyond the scale the pin keeps its last place instead of being clamped to the end; a
        // quick drag may leave it short, and snapping then takes it to the nearest step.
        if (dragging_ == Dragging::None || point.x < CGRectGetMinX(bar) || point.x > CGRectGetMaxX(bar)) break;
        if (dragging_ == Dragging::Left) {
            // Keeps the pins from overlapping: with the right pin's left side at 200 and pins 22
            // wide, the left centre must stay below 189. A point past that is ignored.
            if (point.x < CGRectGetMinX(rightPin_->frame()) - leftPin_->frame().size.width / 2) placeLeftPin(point.x);
        } else if (point.x > CGRectGetMaxX(leftPin_->frame()) + rightPin_->frame().size.width / 2) {
            placeRightPin(point.x);
        }
        spanRedSteps();
        break;
    }
    case UIGestureRecognizerState::Ended:
    // A cancelled drag snaps as well, so a pin is not left between two steps.
    case UIGestureRecognizerState::Cancelled:
        snapDraggedPin();
        break;
    default:
        break;
    }
}

// Moves the dragged pin to the nearest step that the other pin does not occupy, then ends the
// drag. A drag that took no pin changes nothing.
void CategoryFilterView_iPhone::snapDraggedPin() {
    if (dragging_ == Dragging::None) return;
    // The centre bar is four steps wide, so this gives back the step laid out in initWithFrame; o
    // is the position of the first step.
    const CGFloat s = std::floor(centreBar_->frame().size.width / 4);
    const CGFloat o = std::floor(CGRectGetMinX(centreBar_->frame()));
    // A panel too narrow for whole steps would otherwise lead to a division by zero below.
    if (s <= 0) {
        dragging_ = Dragging::None;
        return;
    }
    const bool left = dragging_ == Dragging::Left;
    const auto& pin = left ? leftPin_ : rightPin_;
    const auto& other = left ? rightPin_ : leftPin_;
    const CGFloat offset = CGRectGetMidX(pin->frame()) - o;
    CGFloat index = std::floor(offset / s);
    // Rounds to the nearer step, halves upwards. With o 21, s 69 and the pin at 130, the offset
    // 109 gives index 1 and remainder 40; that is over 34.5, so index 2 and target 159.
    if (offset - index * s >= s / 2) index += 1;
    const CGRect otherFrame = other->frame();
    // If the step lies under the other pin, the dragged one goes back towards its own side. With
    // the right pin at 159, covering 148 to 170, a left pin rounded to step 2 settles on step 1,
    // at 90.
    if (o + s * index >= CGRectGetMinX(otherFrame) && o + s * index <= CGRectGetMaxX(otherFrame)) index += left ? -1 : 1;
    const CGFloat target = o + s * index;
    const std::weak_ptr<CategoryFilterView_iPhone> self = sharedAs<CategoryFilterView_iPhone>();
    // Pin, grey bar and red labels change in the same animation block, so they travel together.
    // The side and target are copied in, which lets dragging_ be reset right after.
    UIView::animateWithDuration(kSnapDuration, [self, left, target] {
        const auto panel = self.lock();
        if (!panel) return;
        if (left) {
            panel->placeLeftPin(target);
        } else {
            panel->placeRightPin(target);
        }
        panel->spanRedSteps();
    });
    dragging_ = Dragging::None;
}
