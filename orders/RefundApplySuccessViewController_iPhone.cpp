/*
 * Lays out the result screen once, in viewDidLoad, from the top down: a success line with an icon,
 * a box of advice unless the refund was cancelled, and a button to the coupon's detail.
 * isCancelRefund_ picks both the wording and whether the box is built, so it has to be set before
 * the view loads; later changes have no effect on the screen. The button's handler searches the
 * navigation stack for a detail screen to return to, and steps back one screen if it finds none.
 */
#include "orders/RefundApplySuccessViewController_iPhone.h"

#include "KZLibraries/KZLabel.h"
#include "common/StyleGuide_iPhone.h"
#include "common/UIImage+Addition.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"

namespace {

// Evaluated for its side effect while static objects are initialized; the constant itself is never
// read.
[[maybe_unused]] const bool registered =
    Class::registerClass<RefundApplySuccessViewController_iPhone>("RefundApplySuccessViewController_iPhone");

constexpr CGFloat kTipWidth = 100;
constexpr CGFloat kTipTop = 10;
constexpr CGFloat kTipHeight = 30;
constexpr CGFloat kIconSize = 20;
// Centres the icon on the text: 15 + 20 / 2 and 10 + 30 / 2 both give 25.
constexpr CGFloat kIconTop = 15;
constexpr CGFloat kBoxHeight = 80;
constexpr CGFloat kBoxGap = 10;
constexpr CGFloat kBoxTextLeft = 15;
constexpr CGFloat kBoxTextTop = 5;
constexpr CGFloat kButtonInset = 15;
constexpr CGFloat kButtonHeight = 40;
constexpr CGFloat kButtonGapAfterBox = 20;

}  // namespace

void RefundApplySuccessViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    setTitle(NSLocalizedString("RefundingMoneyRequest"));
    // Frames are computed for the screen's width; the flexible widths below let the views follow
    // if the view gets another size.
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;

    auto icon = make<UIImageView>(&UIImageView::initWithImage, UIImage::imageNamed("icon_determine_success"));
    // The icon ends where the label begins: on a 320-point screen the label runs from 110 to 210
    // and the icon from 90 to 110.
    icon->setFrame(CGRectMake((width - kTipWidth) / 2 - kIconSize, kIconTop, kIconSize, kIconSize));
    icon->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    view()->addSubview(icon);

    successTipLabel_ = make<UILabel>(&UILabel::initWithFrame, CGRectMake((width - kTipWidth) / 2, kTipTop, kTipWidth, kTipHeight));
    successTipLabel_->setBackgroundColor(UIColor::clearColor());
    successTipLabel_->setTextAlignment(NSTextAlignment::Center);
    successTipLabel_->setFont(StyleGuide_iPhone::normalFontStyle());
    successTipLabel_->setTextColor(StyleGuide_iPhone::darkTextColor());
    successTipLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    successTipLabel_->setText(NSLocalizedString(isCancelRefund_ ? "CancelRefundSucceed" : "RefundApplySucceed"));
    view()->addSubview(successTipLabel_);

    // The top of whatever comes next. It starts at 10 + 30 + 10 = 50; the box, if built, takes 50
    // to 130 and moves the button down to 150.
    CGFloat buttonTop = CGRectGetMaxY(successTipLabel_->frame()) + kBoxGap;
    // After a cancelled refund refundTipView_ stays null, so users of its accessor must allow for
    // that.
    if (!isCancelRefund_) {
        refundTipView_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, buttonTop, width, kBoxHeight));
        refundTipView_->setBackgroundColor(UIColor::whiteColor());
        refundTipView_->layer()->setBorderWidth(0.5);
        refundTipView_->layer()->setBorderColor(StyleGuide_iPhone::highlightBackgroundColor());
        refundTipView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        view()->addSubview(refundTipView_);
        // Placed in the box's own coordinates: 15 points in from the sides and 5 from the top and
        // bottom, which leaves 70 points of height for the text.
        auto note = make<KZLabel>(&UIView::initWithFrame, CGRectMake(kBoxTextLeft, kBoxTextTop, width - 2 * kBoxTextLeft,
                                                                     kBoxHeight - 2 * kBoxTextTop));
        note->setNormalBackgroundColor(UIColor::clearColor());
        note->setTextAlignment(NSTextAlignment::Left);
        note->setTextVerticalAlignment(1);
        // The app's texts are English: lines break between words.
        note->setLineBreakMode(NSLineBreakMode::ByWordWrapping);
        note->setFont(StyleGuide_iPhone::normalFontStyle());
        note->setTextColor(StyleGuide_iPhone::darkTextColor());
        note->setUserInteractionEnabled(false);
        note->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        note->setText(NSLocalizedString("RefundWarmPrompt"));
        refundTipView_->addSubview(note);
        buttonTop = CGRectGetMaxY(refundTipView_->frame()) + kButtonGapAfterBox;
    }

    detailButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    detailButton_->setFrame(CGRectMake(kButtonInset, buttonTop, width - 2 * kButtonInset, kButtonHeight));
    detailButton_->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
    detailButton_->setTitle(NSLocalizedString("LookAtCouponDetail"), UIControlStateNormal);
    detailButton_->setTitleColor(StyleGuide_iPhone::lightTextColor(), UIControlStateNormal);
    detailButton_->setTitleColor(StyleGuide_iPhone::highlightedLightTextColor(), UIControlStateHighlighted);
    detailButton_->setBackgroundImage(Addition::resizeableImageNamed("bt_red_default"), UIControlStateNormal);
    detailButton_->setBackgroundImage(Addition::resizeableImageNamed("bt_red_pressed"), UIControlStateHighlighted);
    detailButton_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    // The controller owns the button and the button owns the handler; capturing the controller
    // weakly keeps that from becoming a cycle.
    const std::weak_ptr<RefundApplySuccessViewController_iPhone> weakSelf =
        sharedAs<RefundApplySuccessViewController_iPhone>();
    detailButton_->addTarget(
        weakSelf,
        [weakSelf](UIControl& sender) {
            if (const auto self = weakSelf.lock()) self->detailButtonAction(sender);
        },
        UIControlEventTouchUpInside);
    view()->addSubview(detailButton_);
}

void RefundApplySuccessViewController_iPhone::detailButtonAction(UIControl& /*sender*/) {
    const auto navigation = navigationController();
    // Outside a navigation controller there is nothing to go back to, and the tap is ignored.
    if (!navigation) return;
    // A store coupon's detail first; a refund started from a merchant coupon has that one below.
    for (const char* name : {"CouponDetailViewController_iPhone", "NearbyCouponDetailViewController_iPhone"}) {
        // Popping changes the stack under the walk: walk a copy.
        const auto stack = navigation->viewControllers();
        // Runs from the root upwards, one class name at a time. With a merchant detail below a
        // store detail, the first pass still finds the store one, although it lies higher.
        for (const auto& screen : stack) {
            if (screen->isKindOfClass(name)) {
                navigation->popToViewController(screen, true);
                // Leaves both loops, so a single tap pops once.
                return;
            }
        }
    }
    // Neither detail screen is on the stack.
    navigation->popViewControllerAnimated(true);
}
