/*
 * Shows the wheel's rules and prizes as a sheet that slides up from the bottom over a darkened
 * backdrop. The views are built once with provisional sizes; each appearance then composes the
 * text, measures it, sizes the sheet to fit and starts the animations. Opening darkens the
 * backdrop before the sheet rises, and closing runs the same two steps backwards before
 * dismissing. appearBlock_ and closeBlock_ are held while their phase runs, and the opening also
 * checks its hold to learn whether a close has overtaken it.
 */
#include "coupons/WheelRulesViewController_iPhone.h"

#include <algorithm>

#include "KZLibraries/KZLabel.h"
#include "common/StyleGuide_iPhone.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIScrollView.h"

namespace {

// Runs during static initialisation, so the class is registered under its name before main starts.
// Nothing reads the bool; it exists to make the call happen.
[[maybe_unused]] const bool registered =
    Class::registerClass<WheelRulesViewController_iPhone>("WheelRulesViewController_iPhone");

// Only a starting size for the layout: viewWillAppear replaces it with the measured height.
constexpr double kInitialSheetHeight = 300;
constexpr double kLabelInset = 15;
constexpr double kCloseTouchMargin = 15;

}  // namespace

void WheelRulesViewController_iPhone::init() {
    BaseViewController_iPhone::init();
    // The wheel stays visible under the sheet.
    setModalPresentationStyle(UIModalPresentationStyle::OverCurrentContext);
}

void WheelRulesViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    view()->setBackgroundColor(UIColor::clearColor());
    const CGSize size = view()->bounds().size;

    containerView_ = make<UIView>(&UIView::initWithFrame,
                                  CGRectMake(0, size.height - kInitialSheetHeight, size.width, kInitialSheetHeight));
    containerView_->setBackgroundColor(UIColor::whiteColor());
    // The flexible top margin keeps the sheet on the bottom edge when the view changes height.
    containerView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    view()->addSubview(containerView_);

    scrollView_ = make<UIScrollView>(&UIView::initWithFrame, containerView_->bounds());
    scrollView_->setBackgroundColor(UIColor::clearColor());
    // UIKit answers a tap on the status bar only when a single scroll view on screen has this set,
    // so this one stays out of it.
    scrollView_->setScrollsToTop(false);
    scrollView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    containerView_->addSubview(scrollView_);

    // The hairline belongs to the container, not the scroll view, so it stays at the top edge
    // while the text scrolls beneath it.
    auto line = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, size.width, 0.5));
    line->setBackgroundColor(UIColor::colorWithWhite(0.95, 1));
    line->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    containerView_->addSubview(line);

    contentLabel_ = make<KZLabel>(&UIView::initWithFrame,
                                  CGRectMake(kLabelInset, kLabelInset, size.width - 2 * kLabelInset,
                                             kInitialSheetHeight - 2 * kLabelInset));
    contentLabel_->setNormalBackgroundColor(UIColor::clearColor());
    contentLabel_->setTextAlignment(NSTextAlignment::Left);
    contentLabel_->setFont(StyleGuide_iPhone::summaryFontStyle());
    contentLabel_->setTextColor(StyleGuide_iPhone::darkTextColor());
    contentLabel_->setUserInteractionEnabled(false);
    scrollView_->addSubview(contentLabel_);

    // A small icon with a touch area 15 points larger on every side.
    const auto closeImage = UIImage::imageNamed("icon_searchbar_clean_red");
    // Without the picture the button still gets a usable area: 20 points plus 15 on each side
    // makes 50 by 50.
    const CGSize imageSize = closeImage ? closeImage->size() : CGSizeMake(20, 20);
    // The button is owned by the controller, so a strong capture in its action would keep both
    // alive for good.
    const std::weak_ptr<WheelRulesViewController_iPhone> weakSelf = sharedAs<WheelRulesViewController_iPhone>();
    closeButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    closeButton_->setImage(closeImage, UIControlStateNormal);
    closeButton_->setFrame(CGRectMake(size.width - imageSize.width - 2 * kCloseTouchMargin, 0,
                                      imageSize.width + 2 * kCloseTouchMargin, imageSize.height + 2 * kCloseTouchMargin));
    closeButton_->setImageEdgeInsets(
        UIEdgeInsets{kCloseTouchMargin, kCloseTouchMargin, kCloseTouchMargin, kCloseTouchMargin});
    closeButton_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    closeButton_->addTarget(
        weakSelf, [weakSelf](UIControl& sender) {
            if (auto self = weakSelf.lock()) self->closeButtonAction(sender);
        },
        UIControlEventTouchUpInside);
    // Added last so that it lies above the scroll view and gets the touches in its corner.
    containerView_->addSubview(closeButton_);
}

// Composes the text and, when ranges is not null, notes the font and colour of the headings and
// gaps. Each range is taken before its piece is appended, so the current length is its start: a
// first heading "Rules\n" gives start 0, length 6, and the gap after it start 6, length 2. Lengths
// come from NSString::length, not from the byte size of the string. The rules and prizes get no
// range and keep the label's own style.
std::string WheelRulesViewController_iPhone::contentString(std::vector<TextRange>* ranges) const {
    std::string text;
    const auto heading = [&](const std::string& key) {
        const std::string line = NSString::stringWithFormat("%@\n", NSLocalizedString(key));
        if (ranges) {
            ranges->push_back(TextRange{NSMakeRange(NSString::length(text), NSString::length(line)),
                                        StyleGuide_iPhone::normalFontStyle(), StyleGuide_iPhone::redTextColor()});
        }
        text += line;
    };
    // A blank line of a tiny font: a small gap.
    const auto spacer = [&] {
        if (ranges) {
            ranges->push_back(TextRange{NSMakeRange(NSString::length(text), 2), UIFont::systemFontOfSize(5),
                                        UIColor::clearColor()});
        }
        text += " \n";
    };
    heading("ActivityRules");
    spacer();
    // The added line break ends the last rule, so the gap after it starts on a line of its own.
    text += activityRules_ + "\n";
    spacer();
    heading("ActivityPrizes");
    spacer();
    text += activityPrizes_;
    return text;
}

// A label of 400 points asks for 430. The upper limit is applied last, so on a short screen it
// wins over the minimum height.
double WheelRulesViewController_iPhone::sheetHeightForLabelHeight(double labelHeight, double screenHeight) {
    return std::min(std::max(labelHeight + 2 * kLabelInset, kMinimumSheetHeight), screenHeight - kScreenRoomAbove);
}

void WheelRulesViewController_iPhone::viewWillAppear(bool animated) {
    BaseViewController_iPhone::viewWillAppear(animated);
    std::vector<TextRange> ranges;
    const std::string text = contentString(&ranges);
    // The old ranges go before the text changes, as they were counted for the previous text and
    // could reach past the end of a shorter one.
    contentLabel_->setOtherFontInRanges({});
    contentLabel_->setOtherTextColorInRanges({});
    contentLabel_->setText(text);
    std::vector<KZLabelFontInRange> fonts;
    std::vector<KZLabelColorInRange> colours;
    for (const auto& range : ranges) {
        fonts.push_back(KZLabelFontInRange{range.font, range.range});
        colours.push_back(KZLabelColorInRange{range.color, range.range});
    }
    contentLabel_->setOtherFontInRanges(fonts);
    contentLabel_->setOtherTextColorInRanges(colours);

    const CGSize size = view()->bounds().size;
    CGRect label = contentLabel_->frame();
    // The width is fixed and the height practically unlimited, so the result is the full height of
    // the wrapped text.
    label.size.height = contentLabel_->sizeThatFits(CGSizeMake(label.size.width, 1e7)).height;
    contentLabel_->setFrame(label);
    const double height = sheetHeightForLabelHeight(label.size.height, size.height);
    // The label starts 15 points down, so twice the inset leaves the same gap below it. Text
    // taller than the sheet scrolls.
    scrollView_->setContentSize(CGSizeMake(size.width, label.size.height + 2 * kLabelInset));
    // Out of sight below the screen, ready to slide up.
    containerView_->setFrame(CGRectMake(0, size.height, size.width, height));

    // Dropping earlier holds first means that repeated appearances leave just one.
    appearBlock_.endAll();
    appearBlock_.begin();
    const std::weak_ptr<WheelRulesViewController_iPhone> weakSelf = sharedAs<WheelRulesViewController_iPhone>();
    UIView::animateWithDuration(
        kBackdropDuration,
        [weakSelf] {
            if (auto self = weakSelf.lock()) self->view()->setBackgroundColor(UIColor::colorWithWhite(0, 0.7));
        },
        [weakSelf, size, height](bool) {
            auto self = weakSelf.lock();
            // A close tapped while the backdrop darkens has already dropped this hold; without the
            // check the sheet would slide up again in the middle of the close.
            if (!self || !self->appearBlock_.isHeld()) return;
            UIView::animateWithDuration(
                kSlideDuration,
                [weakSelf, size, height] {
                    if (auto sliding = weakSelf.lock())
                        sliding->containerView_->setFrame(CGRectMake(0, size.height - height, size.width, height));
                },
                [weakSelf](bool) {
                    if (auto shown = weakSelf.lock()) shown->appearBlock_.end();
                });
        });
}

void WheelRulesViewController_iPhone::closeButtonAction(UIControl& /*sender*/) {
    // A close during the slide-in ends that phase: its block goes, and the close holds one of its own.
    appearBlock_.endAll();
    closeBlock_.endAll();
    closeBlock_.begin();
    const std::weak_ptr<WheelRulesViewController_iPhone> weakSelf = sharedAs<WheelRulesViewController_iPhone>();
    UIView::animateWithDuration(
        kSlideDuration,
        [weakSelf] {
            auto self = weakSelf.lock();
            if (!self) return;
            // Only the top edge moves, to the bottom of the view, so the sheet keeps its measured
            // height on the way out.
            CGRect sheet = self->containerView_->frame();
            sheet.origin.y = self->view()->bounds().size.height;
            self->containerView_->setFrame(sheet);
        },
        [weakSelf](bool) {
            if (!weakSelf.lock()) return;
            UIView::animateWithDuration(
                kBackdropDuration,
                [weakSelf] {
                    if (auto self = weakSelf.lock()) self->view()->setBackgroundColor(UIColor::clearColor());
                },
                [weakSelf](bool) {
                    // The locked pointer keeps the controller alive through the dismissal, so
                    // closeBlock_ still exists when its hold ends.
                    auto self = weakSelf.lock();
                    if (!self) return;
                    // Not animated, as the sheet and backdrop have already left the screen by now.
                    self->dismissViewControllerAnimated(false);
                    self->closeBlock_.end();
                });
        });
}
