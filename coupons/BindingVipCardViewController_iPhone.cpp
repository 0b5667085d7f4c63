/*
 * Builds the card form in a scroll view, checks what was typed and sends it through ProfileApi.
 * loadView() creates the controls and the countdown, and viewDidLoad() then turns on the keyboard
 * events that resize the scroll view. The code button needs only a valid mobile number to start
 * the countdown, while the binding button checks the whole form before it sends the request. A
 * reply with code 200 closes the screen; otherwise the form stays as it was typed.
 */
#include "coupons/BindingVipCardViewController_iPhone.h"

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "account/LoginFormControls.h"
#include "account/PhoneNumberRule.h"
#include "account/ProfileApi.h"
#include "account/SessionRecord.h"
#include "account/VerifyCodeCountdown.h"
#include "common/ProgressHUD_iPhone.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "common/UIBarButtonItem+Addition.h"
#include "common/UIImage+Addition.h"
#include "coupons/CouponRecord.h"
#include "coupons/CouponScreens.h"
#include "platform/clients/AnalyticsClient.h"
#include "platform/foundation/Class.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITextField.h"
#include "platform/foundation/NSBundle.h"

namespace {

// Runs during static initialization, so the class can be found by its name before any screen asks
// for it. The constant exists only for that side effect.
[[maybe_unused]] const bool registered =
    Class::registerClass<BindingVipCardViewController_iPhone>("BindingVipCardViewController_iPhone");

// Makes a field with the look the four inputs share. The empty 5-point view on the left keeps the
// text away from the field's edge.
std::shared_ptr<UITextField> formField(CGRect frame, const std::string& placeholderKey, UIKeyboardType keyboard,
                                       UIReturnKeyType returnKey) {
    auto field = LoginFormControls::textFieldWithLeftView(frame, NSLocalizedString(placeholderKey),
                                                          make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 5, 5)));
    field->setBackgroundColor(UIColor::whiteColor());
    field->setKeyboardType(keyboard);
    field->setReturnKeyType(returnKey);
    return field;
}

}  // namespace

void BindingVipCardViewController_iPhone::loadView() {
    BaseViewController_iPhone::loadView();
    // The controls below take this shared pointer as delegate or target, so the controller must
    // already be owned by a shared_ptr when its view loads.
    const auto self = sharedAs<BindingVipCardViewController_iPhone>();
    scrollView_ = make<UIScrollView>(&UIView::initWithFrame, view()->bounds());
    scrollView_->setBackgroundColor(UIColor::clearColor());
    scrollView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    view()->addSubview(scrollView_);

    // The rows are placed from the top with y as the running offset. In a view 320 points wide,
    // the fields are 320 - 2 * 15 = 290 wide and start at y = 15, 66, 117 and 168.
    const CGFloat width = view()->bounds().size.width - 2 * kGap;
    CGFloat y = kGap;
    userNameTextField_ = formField(CGRectMake(kGap, y, width, kFieldHeight), "BindingCardUserNamePlaceholder",
                                   UIKeyboardType::Default, UIReturnKeyType::Next);
    y += kFieldHeight + kGap;
    vipCardTextField_ = formField(CGRectMake(kGap, y, width, kFieldHeight), "BindingVIPCardPlaceholder",
                                  UIKeyboardType::NumberPad, UIReturnKeyType::Next);
    y += kFieldHeight + kGap;
    mobileTextField_ = formField(CGRectMake(kGap, y, width, kFieldHeight), "BindingVIPCardMobilePlaceholder",
                                 UIKeyboardType::NumberPad, UIReturnKeyType::Next);
    y += kFieldHeight + kGap;
    // The last row is shared by the code field and its button. With a width of 290 the field takes
    // 145; the button starts at 15 + 145 + 15 = 175 and is 145 - 15 = 130 wide, so it ends at 305,
    // level with the fields above.
    const CGFloat codeWidth = width / 2;
    codeTextField_ = formField(CGRectMake(kGap, y, codeWidth, kFieldHeight), "BindingVIPCardCodePlaceholder",
                               UIKeyboardType::NumberPad, UIReturnKeyType::Done);
    // The delegate is what brings the Return key to textFieldShouldReturn(), which tells the
    // fields apart by address.
    for (const auto& field : {userNameTextField_, vipCardTextField_, mobileTextField_, codeTextField_}) {
        field->setAutoresizingMask(UIViewAutoresizingNone);
        field->setDelegate(self);
        scrollView_->addSubview(field);
    }

    codeButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    codeButton_->setFrame(CGRectMake(kGap + codeWidth + kGap, y, codeWidth - kGap, kFieldHeight));
    codeButton_->setBackgroundImage(Addition::resizeableImageNamed("bt_grey_logon_default"), UIControlStateNormal);
    codeButton_->setBackgroundImage(Addition::resizeableImageNamed("bt_grey_pressed"), UIControlStateDisabled);
    codeButton_->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
    codeButton_->setTitleColor(StyleGuide_iPhone::highlightedDarkTextColor(), UIControlStateDisabled);
    codeButton_->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
    codeButton_->setTitle(NSLocalizedString("FetchVerifyCode"), UIControlStateNormal);
    // The title is set for the disabled state too, matching the separate background and colour
    // given to that state.
    codeButton_->setTitle(NSLocalizedString("FetchVerifyCode"), UIControlStateDisabled);
    codeButton_->addTarget(self, LoginFormControls::action(self, &BindingVipCardViewController_iPhone::codeButtonAction),
                           UIControlEventTouchUpInside);
    scrollView_->addSubview(codeButton_);
    // The countdown is given the button itself, so the button has to exist by now.
    // codeButtonAction() starts it with the number to use.
    countdown_ = VerifyCodeCountdown::countdownWithButton(codeButton_, kSMSTemplate);

    y += kFieldHeight + 2 * kGap;
    bindingButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    bindingButton_->setFrame(CGRectMake((view()->bounds().size.width - codeWidth) / 2, y, codeWidth, kFieldHeight));
    bindingButton_->setBackgroundImage(Addition::resizeableImageNamed("bt_red_default"), UIControlStateNormal);
    bindingButton_->setBackgroundImage(Addition::resizeableImageNamed("bt_red_pressed"), UIControlStateHighlighted);
    bindingButton_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    bindingButton_->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
    bindingButton_->setTitle(NSLocalizedString("BindingVIPCardNow"), UIControlStateNormal);
    bindingButton_->addTarget(self, LoginFormControls::action(self, &BindingVipCardViewController_iPhone::bindingButtonAction),
                              UIControlEventTouchUpInside);
    scrollView_->addSubview(bindingButton_);
    // The content ends one gap below the binding button: with the button at y = 168 + 36 + 30 =
    // 234, the height is 234 + 36 + 15 = 285. When the keyboard makes the scroll view shorter than
    // this, the lower rows can still be scrolled to.
    scrollView_->setContentSize(CGSizeMake(view()->bounds().size.width, CGRectGetMaxY(bindingButton_->frame()) + kGap));
}

void BindingVipCardViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    setTitle(NSLocalizedString("BindingVIPCard"));
    const auto self = sharedAs<BindingVipCardViewController_iPhone>();
    navigationItem()->setLeftBarButtonItem(Addition::backButtonWithTarget(self, LoginFormControls::backAction(self)));
    // Needed for the two keyboard methods at the end of this class to be called; without them the
    // keyboard could cover the lower fields.
    setKeyboardEventListenersEnabled(true);
}

bool BindingVipCardViewController_iPhone::backButtonAction(UIControl* /*sender*/) {
    // Puts the keyboard away before the screen starts to leave.
    view()->endEditing(true);
    if (const auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
    return true;
}

// Return walks down the form in the order name, card, mobile, code, and on the code field it
// closes the keyboard. It does not submit the form.
bool BindingVipCardViewController_iPhone::textFieldShouldReturn(UITextField& textField) {
    if (&textField == userNameTextField_.get()) {
        vipCardTextField_->becomeFirstResponder();
    } else if (&textField == vipCardTextField_.get()) {
        mobileTextField_->becomeFirstResponder();
    } else if (&textField == mobileTextField_.get()) {
        codeTextField_->becomeFirstResponder();
    } else {
        textField.resignFirstResponder();
    }
    // The key press has been dealt with above, so the field is told not to apply its own Return
    // behaviour.
    return false;
}

void BindingVipCardViewController_iPhone::codeButtonAction(UIControl& /*sender*/) {
    // The trimmed number is both the one checked and the one passed to the countdown, so stray
    // spaces around it do no harm.
    const std::string mobile = KZLibraries::trim(mobileTextField_->text());
    if (!PhoneNumberRule::passes(mobile)) {
        mobileTextField_->becomeFirstResponder();
        TipsHUD_iPhone::showWithTips(NSLocalizedString("PleaseFillOutAValidMobileNumber"), TipsHUD_iPhone::kTipsTypeError);
        return;
    }
    // Focus moves on to the code field at once, ready for the code to be typed when the message
    // arrives.
    codeTextField_->becomeFirstResponder();
    countdown_->start(mobile);
}

void BindingVipCardViewController_iPhone::bindingButtonAction(UIControl& /*sender*/) {
    const std::string name = KZLibraries::trim(userNameTextField_->text());
    const std::string cardNo = KZLibraries::trim(vipCardTextField_->text());
    const std::string mobile = KZLibraries::trim(mobileTextField_->text());
    const std::string captcha = KZLibraries::trim(codeTextField_->text());
    // Puts the cursor in the field at fault and shows why. The callers return its void result,
    // which ends the action before anything is sent.
    const auto refuse = [](const std::shared_ptr<UITextField>& field, const std::string& key) {
        field->becomeFirstResponder();
        TipsHUD_iPhone::showWithTips(NSLocalizedString(key), TipsHUD_iPhone::kTipsTypeError);
    };
    // The checks follow the form from top to bottom and stop at the first failure, so one tip is
    // shown at a time. With both the name and the code empty, only the name is reported.
    if (name.empty()) return refuse(userNameTextField_, "BindingCardUserNamePlaceholder");
    if (cardNo.empty()) return refuse(vipCardTextField_, "BindingVIPCardPlaceholder");
    if (!PhoneNumberRule::passes(mobile)) return refuse(mobileTextField_, "PleaseFillOutAValidMobileNumber");
    if (captcha.empty()) return refuse(codeTextField_, "BindingVIPCardCodePlaceholder");

    view()->endEditing(true);
    ProgressHUD_iPhone::showWithTips(NSLocalizedString("OperatingPleaseWait"));
    // The reply may come after the screen has been closed. A weak pointer lets the controller go
    // in the meantime instead of keeping it alive for the request.
    const std::weak_ptr<BindingVipCardViewController_iPhone> weakSelf = sharedAs<BindingVipCardViewController_iPhone>();
    auto api = std::make_shared<ProfileApi>();
    api->bindingVipCard(
        SessionRecord::userId(), mobile, cardNo, captcha,
        [weakSelf, api](const Value& reply) {
            // The HUD goes first in both callbacks, whether or not the controller still exists,
            // because it is shared and not owned by this screen.
            ProgressHUD_iPhone::dismissSharedHUD();
            if (reply["code"].integerValue() != 200) {
                TipsHUD_iPhone::showWithTips(CouponRecord::textOf(reply["message"]), TipsHUD_iPhone::kTipsTypeError);
                return;
            }
            TipsHUD_iPhone::showWithTips(CouponRecord::textOf(reply["message"]), TipsHUD_iPhone::kTipsTypeSuccess);
            // Recorded before the controller is looked up, so a binding counts even if the member
            // has already left the screen.
            AnalyticsClient::event("EVENT_BINDING_VIP_CARD");
            const auto self = weakSelf.lock();
            if (!self) return;
            if (const auto navigation = self->navigationController()) navigation->popViewControllerAnimated(true);
        },
        [api](const NSError&) { ProgressHUD_iPhone::dismissSharedHUD(); });
}

void BindingVipCardViewController_iPhone::resizeScrollView(CGFloat height, double duration, NSInteger curve) {
    const std::weak_ptr<UIScrollView> weakScroll = scrollView_;
    // The keyboard reports its curve as a plain number, while animation options hold the curve
    // from bit 16 up: curve 2 becomes 2 << 16 = 131072, the ease-out option. Starting from the
    // current state lets a new keyboard event take over a running animation without a jump.
    UIView::animateWithDuration(
        duration, 0, (static_cast<UIViewAnimationOptions>(curve) << 16) | UIViewAnimationOptionBeginFromCurrentState,
        [weakScroll, height] {
            const auto scroll = weakScroll.lock();
            if (!scroll) return;
            CGRect frame = scroll->frame();
            // A keyboard top above the scroll view would give a negative height, so it is held at
            // zero.
            frame.size.height = std::max<CGFloat>(height, 0);
            scroll->setFrame(frame);
        },
        nullptr);
}

void BindingVipCardViewController_iPhone::keyboardWillShowFromRect(CGRect /*fromRect*/, CGRect toRect, double duration,
                                                                   NSInteger curve) {
    // The keyboard rectangle is not in this view's coordinates; converting from a null view means
    // from the window. If its top lands at 300 and the scroll view starts at 0, the scroll view
    // becomes 300 high and ends where the keyboard begins.
    const CGPoint top = view()->convertPointFromView(toRect.origin, nullptr);
    resizeScrollView(top.y - scrollView_->frame().origin.y, duration, curve);
}

void BindingVipCardViewController_iPhone::keyboardWillHideFromRect(CGRect /*fromRect*/, CGRect /*toRect*/, double duration,
                                                                   NSInteger curve) {
    // Gives back the full height of the view, read now and not remembered from before the keyboard
    // appeared.
    resizeScrollView(view()->bounds().size.height, duration, curve);
}
