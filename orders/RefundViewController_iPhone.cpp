/*
 * Runs the refund form: a reason chosen in a ReasonPickerView_iPhone, a free explanation, and a
 * request through OrderApi. The text field never takes typing; a tap opens the picker, whose
 * answer comes back in reasonPickerViewDidPick and sets both refundReason_ and the visible text.
 * submitButtonAction checks the reason, sends the form and passes a good reply to
 * refundDidSucceed. From there a coupon order goes on to the success screen and other orders go
 * back to the order list; in both cases a notification with the order id follows. The keyboard
 * handlers resize the scroll view so the form stays reachable while typing.
 */
#include "orders/RefundViewController_iPhone.h"

#include <algorithm>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/Additions/UIImage+KZLibraries.h"
#include "account/SessionRecord.h"
#include "app/AppDelegate.h"
#include "app/AppDelegate_iPhone.h"
#include "common/OrderListScreen.h"
#include "common/ProgressHUD_iPhone.h"
#include "common/ScreenMaker.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "common/UIBarButtonItem+Addition.h"
#include "common/UIImage+Addition.h"
#include "coupons/CouponNotificationNames.h"
#include "orders/OrderApi.h"
#include "orders/ReasonPickerView_iPhone.h"
#include "orders/RefundApplySuccessViewController_iPhone.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIWindow.h"

namespace {

// Registration is the side effect of this initializer; nothing uses the value afterwards.
[[maybe_unused]] const bool registered =
    Class::registerClass<RefundViewController_iPhone>("RefundViewController_iPhone");

constexpr CGFloat kInset = 15;
constexpr CGFloat kGap = 8;
constexpr CGFloat kCaptionHeight = 20;
constexpr CGFloat kFieldHeight = 36;
constexpr CGFloat kTextViewHeight = 100;
constexpr CGFloat kPlaceholderLeft = 10;
constexpr CGFloat kPlaceholderHeight = 32;
constexpr CGFloat kSubmitWidth = 90;
constexpr CGFloat kSubmitHeight = 26;
// Measured from the text view's bottom to the button's centre. With a button 26 high, 30 - 13 = 17
// points stay free between them.
constexpr CGFloat kSubmitCentreBelow = 30;
// The state the order list is given on return, whether it was already on the stack or is newly
// made.
constexpr NSInteger kOrdersWaitingForDelivery = 2;

// Takes a localization key, not the finished text.
std::shared_ptr<UILabel> caption(CGRect frame, const std::string& key) {
    auto label = make<UILabel>(&UILabel::initWithFrame, frame);
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(StyleGuide_iPhone::normalFontStyle());
    label->setTextColor(StyleGuide_iPhone::darkTextColor());
    label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    label->setText(NSLocalizedString(key));
    return label;
}

// May be null; its only use is as the source of a coordinate conversion.
std::shared_ptr<UIWindow> applicationWindow() {
    const auto app = AppDelegate::sharedAppDelegate();
    return app ? app->window() : nullptr;
}

}  // namespace

// The order is part of the request: the position plus one is the number sent as the reason.
// "Regret" at position 3 goes out as 4, "DeliveryDelayed" at position 2 as 3. The same number
// means different reasons for the two kinds of order, so it is sent together with isCouponOrder_.
// Both lists need as many entries as the picker has rows.
Value RefundViewController_iPhone::reasonKeys(bool isCouponOrder) {
    if (isCouponOrder) {
        return Value::array({Value("PlansChange"), Value("BuyTheWrong"), Value("ScopeNarrow"), Value("Regret"), Value("Others")});
    }
    return Value::array(
        {Value("DontLikeTheStyle"), Value("DeliveryExcption"), Value("DeliveryDelayed"), Value("UnlikeServices"), Value("Others")});
}

void RefundViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    setTitle(NSLocalizedString("RefundingRequest"));
    const std::weak_ptr<RefundViewController_iPhone> weakSelf = sharedAs<RefundViewController_iPhone>();
    // The handler passes a sender, so backButtonAction animates the pop.
    navigationItem()->setLeftBarButtonItem(Addition::backButtonWithTarget(weakSelf, [weakSelf](UIControl& sender) {
        if (const auto self = weakSelf.lock()) self->backButtonAction(&sender);
    }));
    setKeyboardEventListenersEnabled(true);

    // Each view is placed from the bottom of the one before it, so the order of creation matters.
    // The reason caption runs from 8 to 28, its field from 36 to 72, the second caption from 80 to
    // 100 and the text view from 108 to 208.
    const CGRect bounds = view()->bounds();
    const CGFloat width = bounds.size.width - 2 * kInset;
    scrollView_ = make<UIScrollView>(&UIView::initWithFrame, bounds);
    scrollView_->setBackgroundColor(UIColor::clearColor());
    scrollView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    view()->addSubview(scrollView_);

    auto reasonCaption = caption(CGRectMake(kInset, kGap, width, kCaptionHeight), "ReasonsForRefunding");
    scrollView_->addSubview(reasonCaption);

    refundReasonTextfield_ = make<UITextField>(
        &UIView::initWithFrame, CGRectMake(kInset, CGRectGetMaxY(reasonCaption->frame()) + kGap, width, kFieldHeight));
    refundReasonTextfield_->setBackground(Addition::resizeableImageNamed("eidt_bg"));
    refundReasonTextfield_->setFont(StyleGuide_iPhone::normalFontStyle());
    refundReasonTextfield_->setTextColor(StyleGuide_iPhone::darkTextColor());
    refundReasonTextfield_->setAutocorrectionType(UITextAutocorrectionType::No);
    refundReasonTextfield_->setAutocapitalizationType(UITextAutocapitalizationType::None);
    refundReasonTextfield_->setContentVerticalAlignment(UIControlContentVerticalAlignment::Center);
    refundReasonTextfield_->setClearButtonMode(UITextFieldViewMode::WhileEditing);
    refundReasonTextfield_->setPlaceholder(NSLocalizedString("PleaseSelectReasonsForRefunding"));
    refundReasonTextfield_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    // An empty view as left padding, so the text does not touch the field's border.
    refundReasonTextfield_->setLeftView(make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 10, 10)));
    refundReasonTextfield_->setLeftViewMode(UITextFieldViewMode::Always);
    // The extension arrow turned to point down, in a box as wide as the arrow is high plus 20.
    const auto arrow = UIImage::imageNamed("icon_extension");
    // With the fallback of 8 by 14 the box is 34 wide and 8 high, and the turned arrow, 14 wide,
    // has 10 points free on either side.
    const CGSize arrowSize = arrow ? arrow->size() : CGSizeMake(8, 14);
    auto arrowBox = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, arrowSize.height + 20, arrowSize.width));
    auto arrowView = make<UIImageView>(&UIImageView::initWithImage, arrow ? KZLibraries::rotate(arrow, UIImageOrientation::Right) : nullptr);
    arrowView->setCenter(CGPointMake(arrowBox->bounds().size.width / 2, arrowBox->bounds().size.height / 2));
    arrowBox->addSubview(arrowView);
    refundReasonTextfield_->setRightView(arrowBox);
    refundReasonTextfield_->setRightViewMode(UITextFieldViewMode::Always);
    // Routes the tap to textFieldShouldBeginEditing, which opens the picker in place of the
    // keyboard.
    refundReasonTextfield_->setDelegate(weakSelf);
    scrollView_->addSubview(refundReasonTextfield_);

    auto illustrationCaption = caption(
        CGRectMake(kInset, CGRectGetMaxY(refundReasonTextfield_->frame()) + kGap, width, kCaptionHeight),
        "IllustrationsForRefunding");
    scrollView_->addSubview(illustrationCaption);

    refundIllustrationTextView_ = make<UITextView>(
        &UIView::initWithFrame, CGRectMake(kInset, CGRectGetMaxY(illustrationCaption->frame()) + kGap, width, kTextViewHeight));
    refundIllustrationTextView_->setBackgroundColor(UIColor::clearColor());
    refundIllustrationTextView_->setReturnKeyType(UIReturnKeyType::Done);
    refundIllustrationTextView_->setFont(StyleGuide_iPhone::normalFontStyle());
    refundIllustrationTextView_->setTextColor(StyleGuide_iPhone::darkTextColor());
    refundIllustrationTextView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    refundIllustrationTextView_->setDelegate(weakSelf);
    auto textBackground = make<UIImageView>(&UIImageView::initWithImage, Addition::resizeableImageNamed("eidt_bg"));
    textBackground->setFrame(refundIllustrationTextView_->bounds());
    textBackground->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // Index 0 puts the border picture behind the text and behind the placeholder that is added
    // later.
    refundIllustrationTextView_->insertSubview(textBackground, 0);
    // The text view has no placeholder of its own here; this label stands in for one, and
    // textViewDidChange hides it as soon as there is text.
    refundIllustrationLabel_ = make<UILabel>(
        &UILabel::initWithFrame,
        CGRectMake(kPlaceholderLeft, 0, refundIllustrationTextView_->bounds().size.width - 2 * kPlaceholderLeft, kPlaceholderHeight));
    refundIllustrationLabel_->setBackgroundColor(UIColor::clearColor());
    refundIllustrationLabel_->setFont(StyleGuide_iPhone::normalFontStyle());
    refundIllustrationLabel_->setTextColor(UIColor::colorWithWhite(0.7, 1));
    refundIllustrationLabel_->setText(NSLocalizedString("IllustrationsForRefunding"));
    refundIllustrationLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    refundIllustrationTextView_->addSubview(refundIllustrationLabel_);
    scrollView_->addSubview(refundIllustrationTextView_);

    submitButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    submitButton_->setFrame(CGRectMake(0, 0, kSubmitWidth, kSubmitHeight));
    submitButton_->setCenter(CGPointMake(refundIllustrationTextView_->center().x,
                                         CGRectGetMaxY(refundIllustrationTextView_->frame()) + kSubmitCentreBelow));
    submitButton_->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
    submitButton_->setTitle(NSLocalizedString("SubmitRequests"), UIControlStateNormal);
    submitButton_->setTitleColor(StyleGuide_iPhone::lightTextColor(), UIControlStateNormal);
    submitButton_->setTitleColor(StyleGuide_iPhone::highlightedLightTextColor(), UIControlStateHighlighted);
    submitButton_->setBackgroundImage(Addition::resizeableImageNamed("bt_red_default"), UIControlStateNormal);
    submitButton_->setBackgroundImage(Addition::resizeableImageNamed("bt_red_pressed"), UIControlStateHighlighted);
    // Flexible margins on both sides keep the button centred and at its fixed width when the view
    // grows.
    submitButton_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin);
    submitButton_->addTarget(
        weakSelf,
        [weakSelf](UIControl& sender) {
            if (const auto self = weakSelf.lock()) self->submitButtonAction(sender);
        },
        UIControlEventTouchUpInside);
    scrollView_->addSubview(submitButton_);
    // The content ends 8 points below the button, at 251 + 8 = 259. When the keyboard makes the
    // scroll view lower than that, the form can be scrolled.
    scrollView_->setContentSize(CGSizeMake(bounds.size.width, CGRectGetMaxY(submitButton_->frame()) + kGap));
}

bool RefundViewController_iPhone::backButtonAction(UIControl* sender) {
    // A null sender means a call from code: the screen is then popped without animation.
    if (const auto navigation = navigationController()) navigation->popViewControllerAnimated(sender != nullptr);
    return true;
}

// The reason

bool RefundViewController_iPhone::textFieldShouldBeginEditing(UITextField& /*textField*/) {
    // Refusing to edit keeps the keyboard away, so the field can hold only a text from the picker.
    showReasonPickerView();
    return false;
}

void RefundViewController_iPhone::showReasonPickerView() {
    Value texts = Value::mutableArray();
    const Value keys = reasonKeys(isCouponOrder_);
    // Keeps the order of the keys, so a row in the picker and a position in reasonKeys are the
    // same number.
    for (NSUInteger i = 0; i < keys.count(); ++i) texts.addObject(Value(NSLocalizedString(keys[i].stringValue())));
    // The local pointer may go at the end of this method, since the window holds the sheet once it
    // is shown. The zero frame is ignored by the sheet.
    auto picker = make<ReasonPickerView_iPhone>(&ReasonPickerView_iPhone::initWithFrame, CGRectZero);
    // Turns the reason, which counts from 1, into a row, which counts from 0: reason 3 marks row
    // 2. With nothing chosen yet row 0 is marked, but refundReason_ changes only on Confirm.
    picker->setSelectedIndex(refundReason_ > 0 ? refundReason_ - 1 : 0);
    picker->setDataSource(texts);
    picker->setDelegate(sharedAs<RefundViewController_iPhone>());
    picker->show();
}

void RefundViewController_iPhone::reasonPickerViewDidPick(ReasonPickerView_iPhone& pickerView) {
    // setSelectedIndex checks no range, so the row is forced into 0 to 4 before it serves as an
    // index.
    const int64_t index = std::clamp<int64_t>(pickerView.selectedIndex(), 0, ReasonPickerView_iPhone::kRowCount - 1);
    // Row 2 becomes reason 3; zero is left free to mean that nothing has been chosen.
    refundReason_ = index + 1;
    // The picker's texts are already localized, so the field shows exactly the row that was
    // marked.
    refundReasonTextfield_->setText(pickerView.dataSource()[static_cast<NSUInteger>(index)].stringValue());
}

// The explanation

bool RefundViewController_iPhone::shouldChangeTextInRange(UITextView& textView, NSRange /*range*/,
                                                          const std::string& replacementText) {
    // The Done key arrives as a single newline; it closes the keyboard and is not inserted. A
    // pasted text that merely contains line breaks passes unchanged.
    if (replacementText == "\n") {
        textView.resignFirstResponder();
        return false;
    }
    return true;
}

void RefundViewController_iPhone::textViewDidChange(UITextView& textView) {
    // Also brings the placeholder back when the last character is deleted.
    refundIllustrationLabel_->setHidden(!textView.text().empty());
}

void RefundViewController_iPhone::keyboardWillShowFromRect(CGRect /*fromRect*/, CGRect toRect, double duration,
                                                          NSInteger curve) {
    // The keyboard's rectangle is in window coordinates, while the scroll view's frame is in those
    // of the view; the two can be subtracted only after this conversion.
    const CGRect keyboard = view()->convertRectFromView(toRect, applicationWindow());
    const auto scroll = scrollView_;
    // The scroll view shrinks to end at the keyboard's top. With its own top at 0 and the keyboard
    // at 264 the height becomes 264; a keyboard reaching above the scroll view gives 0 instead of
    // a negative height.
    const CGFloat height = std::max<CGFloat>(keyboard.origin.y - scroll->frame().origin.y, 0);
    // UIKit keeps the curve in the animation options from bit 16 up, so curve 1 becomes 65536;
    // with the same duration the form moves in step with the keyboard. Starting from the current
    // state avoids a jump when the keyboard changes direction half-way.
    UIView::animateWithDuration(
        duration, 0, UIViewAnimationOptionBeginFromCurrentState | (static_cast<UIViewAnimationOptions>(curve) << 16),
        [scroll, height] {
            CGRect frame = scroll->frame();
            frame.size.height = height;
            scroll->setFrame(frame);
        },
        nullptr);
}

void RefundViewController_iPhone::keyboardWillHideFromRect(CGRect /*fromRect*/, CGRect /*toRect*/, double duration,
                                                          NSInteger curve) {
    const auto scroll = scrollView_;
    // The scroll view was created with the view's bounds, so the view's full height undoes the
    // shrinking.
    const CGFloat height = view()->bounds().size.height;
    UIView::animateWithDuration(
        duration, 0, UIViewAnimationOptionBeginFromCurrentState | (static_cast<UIViewAnimationOptions>(curve) << 16),
        [scroll, height] {
            // The frame is read when the block runs and only its height is replaced, so position
            // and width stay as they are.
            CGRect frame = scroll->frame();
            frame.size.height = height;
            scroll->setFrame(frame);
        },
        nullptr);
}

// Sending

void RefundViewController_iPhone::submitButtonAction(UIControl& /*sender*/) {
    // Nothing is sent until a reason from 1 to 5 has been picked.
    if (refundReason_ < 1 || refundReason_ > ReasonPickerView_iPhone::kRowCount) {
        TipsHUD_iPhone::showWithTips(NSLocalizedString("PleaseSelectReasonsForRefunding"), TipsHUD_iPhone::kTipsTypeNotice);
        return;
    }
    // Spaces at the ends are cut. The result may be empty: unlike the reason, the explanation is
    // not required.
    const std::string content = KZLibraries::trim(refundIllustrationTextView_->text());
    // Goes up before the request starts; both the reply handler and the error handler take it down
    // again.
    ProgressHUD_iPhone::showWithTips(NSLocalizedString("OperatingPleaseWait"));
    // The user can leave the screen while the request is running; the reply must not keep the
    // controller alive or reach one that is gone.
    const std::weak_ptr<RefundViewController_iPhone> weakSelf = sharedAs<RefundViewController_iPhone>();
    auto api = std::make_shared<OrderApi>();
    api->refundOrder(
        SessionRecord::userId(), SessionRecord::accessToken(), orderId_, static_cast<NSInteger>(refundReason_), content,
        isCouponOrder_, couponCode_,
        [weakSelf](const Value& reply) {
            // The progress display is shared by the whole application, so it is removed before the
            // check for the controller. In the other order it would stay up after the user had
            // left.
            ProgressHUD_iPhone::dismissSharedHUD();
            const auto self = weakSelf.lock();
            if (!self) return;
            // A request that went through can still be refused: the result is the code in the
            // reply. On a refusal the server's message is shown and the form keeps its contents
            // for another try.
            if (reply["code"].integerValue() != 200) {
                TipsHUD_iPhone::showWithTips(reply["message"].stringValue(), TipsHUD_iPhone::kTipsTypeError);
                return;
            }
            self->refundDidSucceed(reply);
        },
        [](const NSError&) { ProgressHUD_iPhone::dismissSharedHUD(); });
}

void RefundViewController_iPhone::refundDidSucceed(const Value& reply) {
    // returnToOrderList can pop this screen off the stack, and orderId_ is still read after that;
    // this reference keeps the object alive until the end, whoever the caller is.
    const auto keep = sharedAs<RefundViewController_iPhone>();
    const auto navigation = navigationController();
    if (isCouponOrder_) {
        auto result = make<RefundApplySuccessViewController_iPhone>();
        // The order id and the kind of result are set before the push, because the success screen
        // reads the kind while loading its view.
        result->setOrderId(orderId_);
        result->setIsCancelRefund(false);
        result->setHidesBottomBarWhenPushed(true);
        // This form stays on the stack beneath the result; the button there pops past both to
        // reach the coupon's detail.
        if (navigation) navigation->pushViewController(result, true);
        // Posted even without a navigation controller, since the refund has gone through whatever
        // the screen can show.
        NSNotificationCenter::defaultCenter().postNotificationName(kUserCouponsDidChangeNotificationName);
    } else {
        // There is no result screen on this path, so the server's own message confirms the refund.
        TipsHUD_iPhone::showWithTips(reply["message"].stringValue(), TipsHUD_iPhone::kTipsTypeSuccess);
        returnToOrderList();
    }
    // The order id as a number, as the order screens read it.
    NSNotificationCenter::defaultCenter().postNotificationName(userOrdersDidChangeNotificationName, nullptr,
                                                               Value(NSString::longLongValue(orderId_)));
}

// Goes back to an order list on the stack if there is one, or else opens a new one, above the
// goods detail where that is found. The list is set to the same state in each case.
void RefundViewController_iPhone::returnToOrderList() {
    const auto navigation = navigationController();
    if (!navigation) return;
    // The capture by reference is fine because the lambda runs only within this method.
    const auto pushList = [&navigation] {
        // The list is made by class name and reached through the OrderListScreen interface, so its
        // concrete type is not needed here. If no screen can be made, nothing is pushed.
        const auto list = makeScreenNamed("OrdersViewController_iPhone");
        if (!list) return;
        // Set before the push, so the list already has the right state when it appears.
        if (const auto orders = std::dynamic_pointer_cast<OrderListScreen>(list)) orders->setState(kOrdersWaitingForDelivery);
        list->setHidesBottomBarWhenPushed(true);
        navigation->pushViewController(list, true);
    };
    // Popping changes the stack under the walk: walk a copy.
    const auto stack = navigation->viewControllers();
    // Goes from the root upwards and stops at the first screen of either kind. With a goods detail
    // below an order list, the goods detail wins and a new list is opened above it.
    for (const auto& screen : stack) {
        if (screen->isKindOfClass("OrdersViewController_iPhone")) {
            if (const auto orders = std::dynamic_pointer_cast<OrderListScreen>(screen)) {
                orders->setState(kOrdersWaitingForDelivery);
                // An existing list holds its data from before the refund, so it is told to load
                // again before it comes into view; a new list needs no such call here.
                orders->refreshData();
            }
            navigation->popToViewController(screen, true);
            return;
        }
        if (screen->isKindOfClass("GoodsDetailViewController_iPhone")) {
            // Popped without animation because an animated push follows at once: the user sees a
            // single transition, straight to the list.
            navigation->popToViewController(screen, false);
            pushList();
            return;
        }
    }
    // Neither screen was found, so nothing is popped and the list goes on top of the present
    // stack.
    pushList();
}
