/*
 * Runs a page that fades in, takes a gift for a phone number and ends in a success panel. loadView
 * builds one of two forms and keeps the choice in oneTap_: a single button for the signed-in
 * member's own number, or phone and code fields. Both lead to takeTrafficWithPhoneNumber, whose
 * reply is kept in trafficInfo_ and, after a typed code, may also sign the user in; a session
 * without a store then goes through the store list before the sign-in is announced. Animations and
 * page changes hold touch blocks while they run, and both exits, close and come in, finish in
 * pageDidGo.
 */
#include "coupons/TrafficViewController_iPhone.h"

#include <algorithm>
#include <cmath>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/KZLabel.h"
#include "KZLibraries/KZTweenUtils.h"
#include "KZLibraries/KZView.h"
#include "account/AuthApi.h"
#include "account/LoginFormControls.h"
#include "account/PhoneNumberRule.h"
#include "account/SessionRecord.h"
#include "app/AppDelegate_iPhone.h"
#include "app/PageManager.h"
#include "app/UITabbarController_iPhone.h"
#include "common/ProgressHUD_iPhone.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "common/UIImage+Addition.h"
#include "coupons/CouponRecord.h"
#include "coupons/CouponScreens.h"
#include "platform/clients/AnalyticsClient.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/CAMediaTimingFunction.h"
#include "platform/uikit/CATransition.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UITextField.h"
#include "common/UIBarButtonItem+Addition.h"
#include "service/SystemApi.h"
#include "stores/StoreListViewController_iPhone.h"
#include "platform/foundation/NSBundle.h"

namespace {

// Makes the class available by name, the way chooseStore below looks up the store list.
[[maybe_unused]] const bool registered =
    Class::registerClass<TrafficViewController_iPhone>("TrafficViewController_iPhone");

// Two values of the app delegate's page transition index. pageDidGo moves it from 5 to 6 and
// leaves other values alone.
constexpr NSInteger kGiftCheckStep = 5;
constexpr NSInteger kRoutingStep = 6;
// Used for the background and for the shrinking of the container on closing, which run one after
// the other, so closing takes 1 s in all.
constexpr double kFadeDuration = 0.5;
constexpr double kPopDuration = 1.0;
// Longer than the 0.5 s of addTransition, so touches stay blocked until the page change has
// settled.
constexpr double kTransitionHold = 1.0;
// How long the notice of a 201 reply can be read before the page moves on.
constexpr double kBindHold = 2.0;

// The blank view on the left is there for its width alone: it insets the text by that many points
// from the edge of the background picture.
std::shared_ptr<UITextField> giftField(CGRect frame, const std::string& placeholderKey, const std::string& background,
                                       CGFloat blank, UIReturnKeyType returnKey) {
    auto field = LoginFormControls::textFieldWithLeftView(frame, NSLocalizedString(placeholderKey),
                                                          make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, blank, 5)));
    field->setBackground(Addition::resizeableImageNamed(background));
    field->setKeyboardType(UIKeyboardType::NumberPad);
    field->setReturnKeyType(returnKey);
    field->setAutocorrectionType(UITextAutocorrectionType::No);
    field->setAutocapitalizationType(UITextAutocapitalizationType::None);
    field->setClearButtonMode(UITextFieldViewMode::WhileEditing);
    field->setFont(StyleGuide_iPhone::summaryFontStyle());
    field->setTextColor(StyleGuide_iPhone::darkTextColor());
    return field;
}

// Callers add this to the navigation view's layer first and then push or pop without animation, so
// that the transition is what animates the change.
void addTransition(UIView& view, const std::string& type, const std::string& subtype) {
    auto transition = CATransition::animation();
    transition->setType(type);
    transition->setSubtype(subtype);
    transition->setDuration(0.5);
    transition->setTimingFunction(CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseInEaseOut));
    view.layer()->addAnimation(transition, "transition");
}

}  // namespace

// The run loop holds a scheduled timer, so dropping the pointer alone would not stop it.
TrafficViewController_iPhone::~TrafficViewController_iPhone() {
    if (timer_) timer_->invalidate();
}

// loadView asks once and stores the answer in oneTap_. The later steps go by that, so a session
// that changes while the page is up cannot turn a built form into the other kind. An empty number
// fails the length test.
bool TrafficViewController_iPhone::isOneTapMode() const {
    // The number must be the signed-in member's own: one tap sends no code, so it proves nothing.
    return NSString::utf16(phoneNumber_).size() == PhoneNumberRule::kPhoneLength && SessionRecord::isSignedIn() &&
           SessionRecord::phone() == phoneNumber_;
}

// Each cause has a block of its own, so that ending one (a lift, say) does not release the touches
// another still holds, such as the store list being pushed.
bool TrafficViewController_iPhone::isHoldingTouches() const {
    return openingBlock_.isHeld() || closingBlock_.isHeld() || chooserBlock_.isHeld() || holdBlock_.isHeld() ||
           liftBlock_.isHeld() || panelBlock_.isHeld();
}

void TrafficViewController_iPhone::loadView() {
    BaseViewController_iPhone::loadView();
    const auto self = sharedAs<TrafficViewController_iPhone>();
    view()->setBackgroundColor(UIColor::clearColor());
    const CGRect bounds = view()->bounds();
    // Settled before anything is built: the picture, the controls and the later request all depend
    // on it.
    oneTap_ = isOneTapMode();

    containerView_ = make<KZView>(&UIView::initWithFrame, bounds);
    containerView_->setBackgroundColor(UIColor::clearColor());
    // Stays hidden until the background has darkened; viewDidAppear then shows it and lets it pop
    // in. Otherwise the form would stand there at full size during the fade.
    containerView_->setHidden(true);
    view()->addSubview(containerView_);

    const auto picture = UIImage::imageNamed(oneTap_ ? "traffic_bg_02" : "traffic_bg_01");
    const CGFloat pictureWidth = bounds.size.width * 0.8;
    // Keeps the picture's proportions: on a 320-point page the width is 256, and a picture of 300
    // by 450 gives a height of 384. A missing picture or one without width gives a square instead
    // of a division by zero.
    const CGFloat pictureHeight =
        picture && picture->size().width > 0 ? pictureWidth * picture->size().height / picture->size().width : pictureWidth;
    backgroundImageView_ = make<UIImageView>(
        &UIView::initWithFrame, CGRectMake((bounds.size.width - pictureWidth) / 2, (bounds.size.height - pictureHeight) / 2,
                                           pictureWidth, pictureHeight));
    backgroundImageView_->setImage(picture);
    backgroundImageView_->setContentMode(UIViewContentMode::ScaleAspectFit);
    // An image view takes no touches by default, and the fields and buttons are its subviews, so
    // without this none of them would respond.
    backgroundImageView_->setUserInteractionEnabled(true);
    containerView_->addSubview(backgroundImageView_);

    closeButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    closeButton_->setFrame(CGRectMake(bounds.size.width - 50, 20, 40, 40));
    closeButton_->setImage(UIImage::imageNamed("icon_traffic_close"), UIControlStateNormal);
    closeButton_->setExclusiveTouch(true);
    closeButton_->addTarget(self, LoginFormControls::action(self, &TrafficViewController_iPhone::closeButtonAction),
                            UIControlEventTouchUpInside);
    containerView_->addSubview(closeButton_);

    if (oneTap_) {
        // Position and size are shares of the picture, so that the button stays over the same part
        // of it at any width. For a width of 256 it is about 92 points square.
        const CGFloat side = pictureWidth * 0.36;
        openButton_ = UIButton::buttonWithType(UIButtonType::Custom);
        openButton_->setFrame(CGRectMake(pictureWidth * 0.3, pictureHeight * 0.63, side, side));
        openButton_->addTarget(self, LoginFormControls::action(self, &TrafficViewController_iPhone::openButtonAction),
                               UIControlEventTouchUpInside);
        backgroundImageView_->addSubview(openButton_);
    } else {
        // Whole points: a stretched ground drawn from a fraction of a pixel shows its seams.
        const CGFloat fieldWidth = std::round(pictureWidth * 0.56);
        // For a picture 256 wide the field width is 143 (from 143.36) and x is 51 (from 51.2).
        const CGFloat x = std::round(pictureWidth * 0.2);
        CGFloat y = std::round(pictureHeight * 0.63);
        phoneNumberTextField_ = giftField(CGRectMake(x, y, fieldWidth, 36), "TrafficMobilePlaceholder", "traffic_bt_white01",
                                          8, UIReturnKeyType::Next);
        y += 36 + 8;
        // Code field, gap and button together are as wide as the phone field, or one point wider
        // when that is odd. For 143: the half rounds to 72, the code field is 82, the gap 5 and
        // the button 57, 144 in all.
        const CGFloat codeWidth = std::round(fieldWidth / 2) + 10;
        codeTextField_ = giftField(CGRectMake(x, y, codeWidth, 36), "TrafficCodePlaceholder", "traffic_bt_white02", 5,
                                   UIReturnKeyType::Done);
        for (const auto& field : {phoneNumberTextField_, codeTextField_}) {
            // Brings the Return key of both fields to textFieldShouldReturn.
            field->setDelegate(self);
            backgroundImageView_->addSubview(field);
        }
        codeButton_ = UIButton::buttonWithType(UIButtonType::Custom);
        codeButton_->setFrame(CGRectMake(x + codeWidth + 5, y, codeWidth - 25, 36));
        const auto white = Addition::resizeableImageNamed("traffic_bt_white03");
        codeButton_->setBackgroundImage(white, UIControlStateNormal);
        // The same picture for the disabled state, so that the button is not drawn dimmed during
        // the countdown; the title's colour alone marks the state.
        codeButton_->setBackgroundImage(white, UIControlStateDisabled);
        codeButton_->titleLabel()->setFont(StyleGuide_iPhone::smallFontStyle());
        codeButton_->addTarget(self, LoginFormControls::action(self, &TrafficViewController_iPhone::codeButtonAction),
                               UIControlEventTouchUpInside);
        // Gives the new button its title and colours, the same ones it returns to after each
        // countdown.
        resetCodeButton();
        backgroundImageView_->addSubview(codeButton_);

        y += 36 + 10;
        takeButton_ = UIButton::buttonWithType(UIButtonType::Custom);
        takeButton_->setFrame(CGRectMake(x, y, fieldWidth, 36));
        takeButton_->setBackgroundImage(Addition::resizeableImageNamed("traffic_bt_yellow"), UIControlStateNormal);
        takeButton_->setTitle(NSLocalizedString("TakeGift"), UIControlStateNormal);
        takeButton_->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
        takeButton_->titleLabel()->setFont(StyleGuide_iPhone::summaryFontStyle());
        takeButton_->addTarget(self,
                               LoginFormControls::action(self, &TrafficViewController_iPhone::takePhoneTrafficButtonAction),
                               UIControlEventTouchUpInside);
        backgroundImageView_->addSubview(takeButton_);
    }
    // At 320 points wide the picture reaches x = 288 while this button starts at 270, so a tall
    // picture can lie beneath it. In front, the button gets the tap.
    containerView_->bringSubviewToFront(closeButton_);
}

void TrafficViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    // From here on the keyboard's coming and going reaches keyboardWillShowFromRect and
    // keyboardWillHideFromRect, which move the form.
    setKeyboardEventListenersEnabled(true);
}

void TrafficViewController_iPhone::viewWillAppear(bool animated) {
    BaseViewController_iPhone::viewWillAppear(animated);
    // Done at each appearance, not once, because chooseStore shows the bar for the store list and
    // this page must hide it again on return.
    if (const auto navigation = navigationController()) navigation->setNavigationBarHidden(true, false);
}

// Runs on the first showing and again when the store list is popped. After a successful take it
// leads to the success panel instead of the opening, which is how every return from the list ends
// there.
void TrafficViewController_iPhone::viewDidAppear(bool animated) {
    BaseViewController_iPhone::viewDidAppear(animated);
    if (isTakeTrafficSuccess_) {
        showSuccessView();
        return;
    }
    // An opening still under way is not started a second time.
    if (openingBlock_.isHeld()) return;
    openingBlock_.begin();
    const std::weak_ptr<TrafficViewController_iPhone> weakSelf = sharedAs<TrafficViewController_iPhone>();
    // The animation blocks hold weak pointers, so a running fade does not keep a page alive that
    // has been let go.
    const std::weak_ptr<UIView> weakView = view();
    UIView::animateWithDuration(
        kFadeDuration, 0, 0,
        [weakView] {
            if (const auto page = weakView.lock()) page->setBackgroundColor(UIColor::colorWithWhite(0, 0.7));
        },
        [weakSelf](bool) {
            const auto self = weakSelf.lock();
            if (!self) return;
            self->containerView_->setHidden(false);
            self->containerView_->setAlpha(0);
            // Scales and offsets are passed as target first, then start: the container grows from
            // half size to full while its alpha goes from 0 to 1. Touches come back when this
            // ends, 1.5 s after the page appeared.
            self->containerView_->animationToScale(CGPointMake(1, 1), CGPointMake(0.5, 0.5), 0, 0, CGPointZero, CGPointZero,
                                                   1, static_cast<float>(kPopDuration), KZTweenUtils::ElasticEaseOut,
                                                   [weakSelf] {
                                                       if (const auto page = weakSelf.lock()) page->openingBlock_.endAll();
                                                   });
        });
}

// The button is disabled while it counts and enabled afterwards. With one state left out, the old
// text would reappear as soon as the state changed.
void TrafficViewController_iPhone::setCodeButtonTitle(const std::string& title) {
    codeButton_->setTitle(title, UIControlStateNormal);
    codeButton_->setTitle(title, UIControlStateDisabled);
}

void TrafficViewController_iPhone::resetCodeButton() {
    // The one-tap page has no code button.
    if (!codeButton_) return;
    setCodeButtonTitle(NSLocalizedString("FetchVerifyCode"));
    // The countdown turns the title red, so both colours have to be set again along with the text.
    codeButton_->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
    codeButton_->setTitleColor(StyleGuide_iPhone::highlightedDarkTextColor(), UIControlStateDisabled);
    codeButton_->setEnabled(true);
}

// May be called with no timer running. Afterwards timer_ is empty, so a second call does nothing.
void TrafficViewController_iPhone::stopCountdown() {
    if (timer_) timer_->invalidate();
    timer_.reset();
}

// The button is disabled and shows the full count at once, but the counting starts when the server
// has accepted the request. Until the reply the number stands still and a second tap is
// impossible; a refusal or a failed request gives the button back immediately.
void TrafficViewController_iPhone::codeButtonAction(UIControl& /*sender*/) {
    const std::string number = KZLibraries::trim(phoneNumberTextField_->text());
    if (!PhoneNumberRule::passes(number)) {
        phoneNumberTextField_->becomeFirstResponder();
        TipsHUD_iPhone::showWithTips(NSLocalizedString("PleaseFillOutAValidMobileNumber"), TipsHUD_iPhone::kTipsTypeError);
        return;
    }
    // The user can start typing the code while the request is still on its way.
    codeTextField_->becomeFirstResponder();
    stopCountdown();
    countDownDuration_ = kCountDownDuration;
    // No decimals: a count of 59 reads "59s".
    setCodeButtonTitle(NSString::stringWithFormat("%.0fs", countDownDuration_));
    codeButton_->setTitleColor(StyleGuide_iPhone::redTextColor(), UIControlStateDisabled);
    codeButton_->setEnabled(false);
    const std::weak_ptr<TrafficViewController_iPhone> weakSelf = sharedAs<TrafficViewController_iPhone>();
    auto api = std::make_shared<AuthApi>();
    // The callbacks hold the api object, which keeps it alive until the reply, but the page just
    // weakly, so a closed page can go while the request runs.
    api->fetchVerify(
        number, kSMSTemplate,
        [weakSelf, api](const Value& reply) {
            const auto self = weakSelf.lock();
            if (!self) return;
            if (reply["code"].integerValue() != 200) {
                TipsHUD_iPhone::showWithTips(CouponRecord::textOf(reply["message"]), TipsHUD_iPhone::kTipsTypeError);
                // No timer needs stopping here, since it is started on success further down; the
                // count and the button's look are all there is to undo.
                self->countDownDuration_ = 0;
                self->resetCodeButton();
                return;
            }
            // A timer still set is stopped before the pointer is overwritten. Otherwise two would
            // tick and the count would fall by two each second.
            self->stopCountdown();
            self->timer_ = NSTimer::scheduledTimerWithTimeInterval(1.0, true, [weakSelf](NSTimer& timer) {
                if (const auto page = weakSelf.lock()) {
                    page->tick();
                } else {
                    // With the page gone nobody else could stop the repeating timer, so it ends
                    // itself.
                    timer.invalidate();
                }
            });
        },
        [weakSelf, api](const NSError&) {
            const auto self = weakSelf.lock();
            if (!self) return;
            self->countDownDuration_ = 0;
            self->resetCodeButton();
        });
}

// One second of the countdown. From 2 the count falls to 1 and the title reads "1s"; the next tick
// reaches 0, stops the timer and gives the button back, so "0s" is not shown.
void TrafficViewController_iPhone::tick() {
    countDownDuration_ -= 1;
    if (countDownDuration_ > 0) {
        setCodeButtonTitle(NSString::stringWithFormat("%.0fs", countDownDuration_));
        codeButton_->setTitleColor(StyleGuide_iPhone::redTextColor(), UIControlStateNormal);
        codeButton_->setTitleColor(StyleGuide_iPhone::redTextColor(), UIControlStateDisabled);
        return;
    }
    stopCountdown();
    countDownDuration_ = 0;
    resetCodeButton();
}

// The number is checked before the code, and the first field that fails gets the cursor and a tip.
// Both are trimmed first, so blanks around a pasted text do no harm and a code of blanks counts as
// empty.
void TrafficViewController_iPhone::takePhoneTrafficButtonAction(UIControl& /*sender*/) {
    const std::string number = KZLibraries::trim(phoneNumberTextField_->text());
    const std::string code = KZLibraries::trim(codeTextField_->text());
    if (!PhoneNumberRule::passes(number)) {
        phoneNumberTextField_->becomeFirstResponder();
        TipsHUD_iPhone::showWithTips(NSLocalizedString("PleaseFillOutAValidMobileNumber"), TipsHUD_iPhone::kTipsTypeError);
        return;
    }
    if (code.empty()) {
        codeTextField_->becomeFirstResponder();
        TipsHUD_iPhone::showWithTips(NSLocalizedString("TrafficCodePlaceholder"), TipsHUD_iPhone::kTipsTypeError);
        return;
    }
    // Lowers the keyboard, which also brings a lifted container back down before the reply can put
    // up the success panel.
    view()->endEditing(true);
    takeTrafficWithPhoneNumber(number, code);
}

// Sends an empty code; takeTrafficWithPhoneNumber tells the server through its flag that none was
// asked for.
void TrafficViewController_iPhone::openButtonAction(UIControl& /*sender*/) {
    if (!oneTap_) return;
    takeTrafficWithPhoneNumber(phoneNumber_, std::string());
}

// The common end of both forms. A refusal shows the server's message and leaves the form as it was
// for another try. A success records the gift first and then takes one of three ways: straight to
// the panel, through sign-in to the panel, or through the store list.
void TrafficViewController_iPhone::takeTrafficWithPhoneNumber(const std::string& phoneNumber, const std::string& verifyCode) {
    ProgressHUD_iPhone::showWithTips(NSLocalizedString("OperatingPleaseWait"));
    // Passed along to the callback by value, so the reply is judged by what was sent.
    const bool withCode = !oneTap_;
    const std::string device = NSUserDefaults::standardUserDefaults()->stringForKey("device_uuid").value_or("");
    const std::weak_ptr<TrafficViewController_iPhone> weakSelf = sharedAs<TrafficViewController_iPhone>();
    auto api = std::make_shared<SystemApi>();
    api->takeTraffic(
        device, kTrafficActivity, phoneNumber, withCode ? 1 : 0, verifyCode,
        [weakSelf, api, phoneNumber, withCode](const Value& reply) {
            // Comes before the check for the page, so that the progress display also goes away
            // when the page has gone.
            ProgressHUD_iPhone::dismissSharedHUD();
            const auto self = weakSelf.lock();
            if (!self) return;
            if (reply["code"].integerValue() != 200) {
                TipsHUD_iPhone::showWithTips(CouponRecord::textOf(reply["message"]), TipsHUD_iPhone::kTipsTypeError);
                return;
            }
            // From here on each further appearance of the page leads to the success panel. The
            // number and the code flag are kept because showSuccessView may run much later, after
            // the store list.
            self->isTakeTrafficSuccess_ = true;
            self->requestedNumber_ = phoneNumber;
            self->requestedWithCode_ = withCode;
            // An empty dictionary takes the place of a missing result: showSuccessView takes an
            // unset trafficInfo_ to mean that there is no gift yet and would build nothing.
            self->trafficInfo_ = reply["result"].isDictionary() ? reply["result"] : Value::dictionary({});
            const Value userInfo = self->trafficInfo_["userinfo"];
            // A sign-in counts only after a code the user typed; one tap keeps the member's own session.
            if (!withCode || !userInfo.isDictionary() || userInfo["code"].integerValue() != 200) {
                self->showSuccessView();
                return;
            }
            // The session has to be saved before the next line asks it for the store.
            self->adoptSession(userInfo);
            if (SessionRecord::storeCode().empty()) {
                // The sign-in is not announced on this way yet; that happens once a store has been
                // bound.
                self->chooseStore();
            } else {
                // This page is on top here, so nothing is popped and viewDidAppear will not run.
                // The panel has to be asked for directly.
                self->signInCompleted();
                self->showSuccessView();
            }
        },
        [api](const NSError&) { ProgressHUD_iPhone::dismissSharedHUD(); });
}

// Turns the reply's fields into the stored session, renaming "member_id" to "user_id" and "token"
// to "access_token". Fields that the reply lacks are left out rather than stored empty.
void TrafficViewController_iPhone::adoptSession(const Value& userInfo) {
    Value session = Value::mutableDictionary();
    if (userInfo["member_id"]) session.setObject(Value(userInfo["member_id"].longLongValue()), "user_id");
    if (userInfo["phone"]) session.setObject(Value(CouponRecord::textOf(userInfo["phone"])), "phone");
    if (userInfo["enable_app_push"]) session.setObject(userInfo["enable_app_push"], "enable_app_push");
    if (userInfo["store_code"]) session.setObject(Value(CouponRecord::textOf(userInfo["store_code"])), "store_code");
    if (userInfo["token"]) session.setObject(Value(CouponRecord::textOf(userInfo["token"])), "access_token");
    const auto defaults = NSUserDefaults::standardUserDefaults();
    // Replaces the whole "user" domain, so no entry of an earlier session survives among the new
    // ones.
    defaults->setPersistentDomain(session, "user");
    // Kept among the app's own defaults, outside the session, and set just when the reply names no
    // store.
    if (CouponRecord::textOf(userInfo["store_code"]).empty()) defaults->setObject(Value(1), "should_clear_user_info");
    defaults->synchronize();
}

// Puts the store list on top of this page, with the page as its delegate; the choice comes back
// through didSelectStoreWithInfo. Without a navigation controller or the list's class it goes
// straight to the panel, because the gift itself has already been taken.
void TrafficViewController_iPhone::chooseStore() {
    const auto navigation = navigationController();
    const auto chooserClass = NSClassFromString("StoreListViewController_iPhone");
    auto chooser = chooserClass ? chooserClass->makeAs<UIViewController>() : nullptr;
    if (!navigation || !chooser) {
        showSuccessView();
        return;
    }
    if (auto list = std::dynamic_pointer_cast<StoreListViewController_iPhone>(chooser)) {
        list->setDelegate(std::weak_ptr<StoreListViewController_iPhoneDelegate>(sharedAs<TrafficViewController_iPhone>()));
    }
    // This page keeps the bar hidden, but the list needs it for its back button.
    navigation->setNavigationBarHidden(false, false);
    chooserBlock_.begin();
    // Has to be on the layer before the push below, which is not animated itself.
    addTransition(*navigation->view(), kCATransitionMoveIn, kCATransitionFromTop);
    chooser->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(chooser, false);
    // Held weakly: the navigation controller owns the list, and the delayed block below does
    // nothing once it has gone.
    storeChooser_ = chooser;
    const std::weak_ptr<TrafficViewController_iPhone> weakSelf = sharedAs<TrafficViewController_iPhone>();
    // Replaces the list's left button shortly after the push, so that going back runs revealPage
    // with its downward transition instead of the ordinary pop.
    DispatchQueue::main()->after(0.1, [weakSelf] {
        const auto self = weakSelf.lock();
        const auto chooser = self ? self->storeChooser_.lock() : nullptr;
        if (!chooser) return;
        chooser->navigationItem()->setLeftBarButtonItem(Addition::barButtonItemWithImageNamed(
            "icon_searchbar_clean_red", self,
            LoginFormControls::action(self, &TrafficViewController_iPhone::storeListBackButtonAction)));
    });
    DispatchQueue::main()->after(kTransitionHold, [weakSelf] {
        if (const auto self = weakSelf.lock()) self->chooserBlock_.end();
    });
}

// The counterpart of chooseStore: uncovers this page with a transition in the opposite direction.
// The pop makes the page appear again, so viewWillAppear hides the bar and viewDidAppear puts up
// the success panel.
void TrafficViewController_iPhone::revealPage() {
    const auto navigation = navigationController();
    if (!navigation) return;
    chooserBlock_.begin();
    addTransition(*navigation->view(), kCATransitionReveal, kCATransitionFromBottom);
    navigation->popToViewController(sharedAs<TrafficViewController_iPhone>(), false);
    const std::weak_ptr<TrafficViewController_iPhone> weakSelf = sharedAs<TrafficViewController_iPhone>();
    DispatchQueue::main()->after(kTransitionHold, [weakSelf] {
        if (const auto self = weakSelf.lock()) self->chooserBlock_.end();
    });
}

// Leaves the list without a choice, so no store is bound. The gift was taken before the list came
// up, so the success panel still follows.
void TrafficViewController_iPhone::storeListBackButtonAction(UIControl& /*sender*/) { revealPage(); }

// Binds the chosen store to the member whose session adoptSession has just saved. While the
// request runs the list stays on top, and it is still there for another choice if the server
// refuses. A record without a store id is ignored.
void TrafficViewController_iPhone::didSelectStoreWithInfo(StoreListViewController_iPhone& /*controller*/,
                                                          const Value& storeInfo) {
    const std::string storeId = CouponRecord::textOf(storeInfo["mall_id"]);
    if (storeId.empty()) return;
    ProgressHUD_iPhone::showWithTips(NSLocalizedString("LoadingPleaseWait"));
    const std::weak_ptr<TrafficViewController_iPhone> weakSelf = sharedAs<TrafficViewController_iPhone>();
    auto api = std::make_shared<AuthApi>();
    api->bindStore(
        SessionRecord::userId(), storeId,
        [weakSelf, api, storeId](const Value& reply) {
            ProgressHUD_iPhone::dismissSharedHUD();
            const auto self = weakSelf.lock();
            if (!self) return;
            // Both 200 and 201 go on to bindStoreCompleted. With 201 the server's message is shown
            // first, and the page waits 2 s with touches blocked so that it can be read and no
            // second store be tapped meanwhile.
            const auto code = reply["code"].integerValue();
            if (code == 200) {
                self->bindStoreCompleted(storeId);
            } else if (code == 201) {
                self->holdBlock_.begin();
                TipsHUD_iPhone::showWithTips(CouponRecord::textOf(reply["message"]), TipsHUD_iPhone::kTipsTypeNotice);
                DispatchQueue::main()->after(kBindHold, [weakSelf, storeId] {
                    const auto page = weakSelf.lock();
                    if (!page) return;
                    // Ended before going on, because revealPage takes a block of its own for the
                    // transition.
                    page->holdBlock_.end();
                    page->bindStoreCompleted(storeId);
                });
            } else {
                TipsHUD_iPhone::showWithTips(CouponRecord::textOf(reply["message"]), TipsHUD_iPhone::kTipsTypeError);
            }
        },
        [api](const NSError&) { ProgressHUD_iPhone::dismissSharedHUD(); });
}

// The store must be in the stored session before signInCompleted tells the rest of the app about
// the sign-in.
void TrafficViewController_iPhone::bindStoreCompleted(const std::string& storeId) {
    SessionRecord::bindStore(storeId);
    NSUserDefaults::standardUserDefaults()->synchronize();
    signInCompleted();
}

// Reached with the store list on top after a binding, or with this page on top when the session
// already had a store. Only the first case needs the pop, hence the test of the top controller.
void TrafficViewController_iPhone::signInCompleted() {
    AnalyticsClient::event("EVENT_SIGN_IN");
    SessionRecord::updateUserAgentToken();
    NSUserDefaults::standardUserDefaults()->synchronize();
    if (const auto navigation = navigationController(); navigation && navigation->topViewController().get() != this) {
        revealPage();
    }
    // Posted last, so that observers find the session saved, the user agent token renewed and the
    // way back to this page begun.
    NSNotificationCenter::defaultCenter().postNotificationName(applicationLoginStateDidChangeNotificationName);
}

// Can be reached from the take reply, from chooseStore and from viewDidAppear; the test for an
// existing panel makes sure it is built once. The heights depend on the text, so the first frames
// are provisional and are corrected after the label has been measured.
void TrafficViewController_iPhone::showSuccessView() {
    if (!trafficInfo_ || successView_) return;
    closeButton_->setHidden(true);
    backgroundImageView_->setHidden(true);
    const CGRect bounds = view()->bounds();
    // The height of 290 is a placeholder, as is the box's 200 below; both are replaced at the end
    // of the layout.
    successView_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, bounds.size.width, 290));
    successView_->setBackgroundColor(UIColor::clearColor());

    auto mascot = make<UIImageView>(&UIImageView::initWithImage, UIImage::imageNamed("traffic_pimbo"));
    const CGSize mascotSize = mascot->frame().size;
    mascot->setFrame(CGRectMake((bounds.size.width - mascotSize.width) / 2, 0, mascotSize.width, mascotSize.height));
    auto box = make<UIView>(&UIView::initWithFrame,
                            CGRectMake(15, mascotSize.height / 2, bounds.size.width - 30, 200));
    box->setBackgroundColor(StyleGuide_iPhone::redTextColor());
    box->layer()->setCornerRadius(10);
    successView_->addSubview(box);
    // Added after the box, so that its lower half lies in front of the box's top edge, which runs
    // through the mascot's middle.
    successView_->addSubview(mascot);

    const Value userInfo = trafficInfo_["userinfo"];
    std::string number = CouponRecord::textOf(trafficInfo_["phone_no"]);
    // The reply's number has precedence; if it names none, the number that was sent is shown.
    if (number.empty()) number = requestedNumber_;
    std::string text = NSString::stringWithFormat(NSLocalizedString("TakeTrafficSuccess"), number);
    // Sign-up is mentioned only if a code was sent and the reply has both a member id and a token.
    // In the one-tap form the text therefore ends with the invitation to take coupons.
    const bool signedUp = requestedWithCode_ && userInfo.isDictionary() &&
                          !CouponRecord::textOf(userInfo["member_id"]).empty() &&
                          !CouponRecord::textOf(userInfo["token"]).empty();
    if (signedUp) {
        text += NSString::stringWithFormat(NSLocalizedString("AndSignUpSuccess"), CouponRecord::textOf(trafficInfo_["password"]));
    } else {
        text += NSLocalizedString("ComeToTakeCoupons");
    }
    const CGFloat labelWidth = box->frame().size.width - 20;
    // Starts 10 points below the mascot's lower half, which covers the top of the box.
    successLabel_ = make<KZLabel>(&UIView::initWithFrame, CGRectMake(10, mascotSize.height / 2 + 10, labelWidth, 20));
    successLabel_->setBackgroundColor(UIColor::clearColor());
    successLabel_->setFont(StyleGuide_iPhone::normalFontStyle());
    successLabel_->setTextColor(StyleGuide_iPhone::lightTextColor());
    successLabel_->setTextAlignment(NSTextAlignment::Center);
    // Words stay whole (the kit's label would cut them by characters); the height is measured so too.
    successLabel_->setLineBreakMode(NSLineBreakMode::ByWordWrapping);
    successLabel_->setText(text);
    // Searched in UTF-16 units because the label's ranges count those. After two Chinese
    // characters a phrase starts at unit 2, but at byte 6 of the UTF-8 text.
    const std::u16string units = NSString::utf16(text);
    const std::u16string congratulation = NSString::utf16(NSLocalizedString("CongratulationTrafficSuccess"));
    // An empty phrase would be found at 0, so it is ruled out; a text without the phrase keeps one
    // colour.
    if (const auto at = units.find(congratulation); !congratulation.empty() && at != std::u16string::npos) {
        successLabel_->setOtherTextColorInRanges(
            {KZLabelColorInRange{StyleGuide_iPhone::yellowTextColor(), NSRange{static_cast<NSUInteger>(at), congratulation.size()}}});
    }
    // Rounded up, so that the last line is not cut by a fraction of a point.
    const CGFloat labelHeight = std::ceil(successLabel_->sizeThatFits(CGSizeMake(labelWidth, 10000)).height);
    CGRect labelFrame = successLabel_->frame();
    labelFrame.size.height = labelHeight;
    successLabel_->setFrame(labelFrame);
    box->addSubview(successLabel_);

    auto comeIn = UIButton::buttonWithType(UIButtonType::Custom);
    comeIn->setFrame(CGRectMake((box->frame().size.width - 200) / 2, CGRectGetMaxY(labelFrame) + 10, 200, 35));
    comeIn->setBackgroundImage(Addition::resizeableImageNamed("traffic_bt_yellow"), UIControlStateNormal);
    comeIn->setTitle(NSLocalizedString("ComeIn"), UIControlStateNormal);
    comeIn->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
    comeIn->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
    const auto self = sharedAs<TrafficViewController_iPhone>();
    comeIn->addTarget(self, LoginFormControls::action(self, &TrafficViewController_iPhone::comeInButtonAction),
                      UIControlEventTouchUpInside);
    box->addSubview(comeIn);

    // The 70 is made up of 10 above the label, 10 between label and button, 35 for the button and
    // 15 below it. With a mascot 100 high and a label of 40 the box is 50 + 40 + 70 = 160.
    const CGFloat boxHeight = mascotSize.height / 2 + labelHeight + 70;
    CGRect boxFrame = box->frame();
    boxFrame.size.height = boxHeight;
    box->setFrame(boxFrame);
    // The box starts at half the mascot's height, so that half is added: 50 + 160 = 210 in the
    // same example. On a page 480 high the panel then starts at 135.
    const CGFloat panelHeight = mascotSize.height / 2 + boxHeight;
    successView_->setFrame(CGRectMake(0, (bounds.size.height - panelHeight) / 2, bounds.size.width, panelHeight));
    containerView_->addSubview(successView_);
    // The container may still be hidden if the panel comes up without the opening having run.
    containerView_->setHidden(false);

    // The panel pops in on a tween of its own, so the container's (opening, lifts) is left alone.
    auto panelTween = make<KZView>(&UIView::initWithFrame, successView_->frame());
    // The tween view has taken over the panel's frame, so the panel itself moves to the origin
    // inside it. Keeping its old frame would apply the vertical offset twice.
    successView_->removeFromSuperview();
    successView_->setFrame(successView_->bounds());
    panelTween->addSubview(successView_);
    containerView_->addSubview(panelTween);
    panelTween->setAlpha(0.5);
    // Held until the pop-in ends, so the come-in button cannot be pressed while it is still
    // growing.
    panelBlock_.begin();
    const std::weak_ptr<TrafficViewController_iPhone> weakSelf = self;
    panelTween->animationToScale(CGPointMake(1, 1), CGPointMake(0.5, 0.5), 0, 0, CGPointZero, CGPointZero, 1,
                                 static_cast<float>(kPopDuration), KZTweenUtils::ElasticEaseOut, [weakSelf] {
                                     if (const auto page = weakSelf.lock()) page->panelBlock_.endAll();
                                 });
}

// The clean-up shared by both exits. The page object may outlive its dismissal, so the countdown
// is stopped here rather than left to the destructor, and blocks whose animations might not report
// back are released.
void TrafficViewController_iPhone::pageDidGo() {
    stopCountdown();
    openingBlock_.endAll();
    liftBlock_.endAll();
    if (const auto delegate = AppDelegate::sharedAppDelegate(); delegate && delegate->pageTransitionIndex() == kGiftCheckStep) {
        delegate->setPageTransitionIndex(kRoutingStep);
    }
}

// Closes the page and takes the user to the coupons: the coupon tab where the app has one,
// otherwise the coupon list as a link. The page is dismissed first, so the tab change happens on
// the screen beneath it.
void TrafficViewController_iPhone::comeInButtonAction(UIControl& /*sender*/) {
    const auto navigation = navigationController();
    if (navigation) navigation->dismissViewControllerAnimated(false);
    pageDidGo();
    const auto delegate = AppDelegate_iPhone::sharedAppDelegate();
    const auto tabs = delegate ? delegate->tabBarController() : nullptr;
    if (!tabs) return;
    const NSInteger couponTab = tabs->tabbarIndexCoupon();
    const auto controllers = tabs->viewControllers();
    // The sign is tested before the cast, since a negative index would turn into a huge unsigned
    // one.
    if (couponTab == UITabbarController_iPhone::kNoTab || couponTab < 0 ||
        static_cast<size_t>(couponTab) >= controllers.size()) {
        // No coupon tab in this configuration: the coupon list opens as a link instead.
        PageManager::sharedManager()->processSpecialLinkWithInfo(Value::dictionary({{"type", Value("coupon_list")}}));
        return;
    }
    tabs->setSelectedIndex(static_cast<NSUInteger>(couponTab));
    if (const auto tab = std::dynamic_pointer_cast<UINavigationController>(controllers[static_cast<size_t>(couponTab)])) {
        // The tab may have been left deep in some other screen; this brings it back to its first
        // one.
        tab->popToRootViewControllerAnimated(true);
    }
}

// Closes in two steps: the container shrinks and fades out, then the background clears. The
// dismissal comes after that and without animation, as nothing of the page can be seen by then.
void TrafficViewController_iPhone::closeButtonAction(UIControl& /*sender*/) {
    // A second tap while closing is ignored.
    if (closingBlock_.isHeld()) return;
    closingBlock_.begin();
    // The closing block is already held at this point, and that matters: lowering the keyboard
    // calls keyboardWillHideFromRect, which would otherwise start a lift and replace the closing
    // tween.
    view()->endEditing(true);
    // The closing tween replaces any opening or lift still running, and their completions would
    // then not come to release these blocks.
    openingBlock_.endAll();
    liftBlock_.endAll();
    const std::weak_ptr<TrafficViewController_iPhone> weakSelf = sharedAs<TrafficViewController_iPhone>();
    // Starts from the current offset, so that a form lifted for the keyboard shrinks from where it
    // stands instead of jumping down first.
    containerView_->animationToScale(
        CGPointMake(0.5, 0.5), CGPointMake(1, 1), 0, 0, CGPointZero, CGPointMake(0, containerOffset_), 0,
        static_cast<float>(kFadeDuration), KZTweenUtils::BackEaseIn, [weakSelf] {
            const auto self = weakSelf.lock();
            if (!self) return;
            self->containerOffset_ = 0;
            const std::weak_ptr<UIView> weakView = self->view();
            UIView::animateWithDuration(
                kFadeDuration, 0, 0,
                [weakView] {
                    if (const auto page = weakView.lock()) page->setBackgroundColor(UIColor::clearColor());
                },
                [weakSelf](bool) {
                    const auto page = weakSelf.lock();
                    if (!page) return;
                    if (const auto navigation = page->navigationController()) navigation->dismissViewControllerAnimated(false);
                    page->closingBlock_.endAll();
                    page->pageDidGo();
                });
        });
}

// Return on the phone field moves on to the code; on the code field it closes the keyboard. The
// false keeps the field from handling the key itself as well.
bool TrafficViewController_iPhone::textFieldShouldReturn(UITextField& textField) {
    if (&textField == phoneNumberTextField_.get()) {
        codeTextField_->becomeFirstResponder();
    } else {
        textField.resignFirstResponder();
    }
    return false;
}

// Moves the container to a vertical offset, negative being up, and blocks touches meanwhile.
// containerOffset_ takes the target at once, before the tween gets there, so a further keyboard
// event is reckoned against the new position.
void TrafficViewController_iPhone::liftContainer(CGFloat offset, double duration) {
    // A tween replaced by another drops its completion, so the block of the one replaced ends here.
    openingBlock_.endAll();
    liftBlock_.endAll();
    liftBlock_.begin();
    const CGFloat from = containerOffset_;
    containerOffset_ = offset;
    const std::weak_ptr<TrafficViewController_iPhone> weakSelf = sharedAs<TrafficViewController_iPhone>();
    containerView_->animationToScale(CGPointMake(1, 1), CGPointMake(1, 1), 0, 0, CGPointMake(0, offset),
                                     CGPointMake(0, from), 1, static_cast<float>(duration), KZTweenUtils::QuartEaseInOut,
                                     [weakSelf] {
                                         if (const auto self = weakSelf.lock()) self->liftBlock_.endAll();
                                     });
    // With no duration there is no movement to wait for, so touches are released right away.
    if (duration <= 0) liftBlock_.endAll();
}

// Lifts the form until the code field ends 70 points above the keyboard. The take button below it
// reaches 10 + 36 = 46 points further down, so it stays visible as well, with 24 to spare.
void TrafficViewController_iPhone::keyboardWillShowFromRect(CGRect /*fromRect*/, CGRect toRect, double duration,
                                                            NSInteger /*curve*/) {
    // The one-tap form has no fields to uncover, and a closing page must keep its tween.
    if (!codeTextField_ || closingBlock_.isHeld()) return;
    // The keyboard's place comes in window coordinates, which is what the null view stands for.
    const CGFloat keyboardTop = view()->convertPointFromView(toRect.origin, nullptr).y;
    // Taking the offset away gives the field's place at rest. Measured at 230 under a lift of -120
    // it is 350; with the keyboard at 300 the need is 350 - 230 = 120, so the lift stays at -120
    // instead of adding up.
    const CGFloat codeBottom = CGRectGetMaxY(codeTextField_->convertRectToView(codeTextField_->bounds(), view())) -
                               containerOffset_;
    const CGFloat needed = codeBottom - (keyboardTop - 70);
    if (needed <= 0) return;
    const CGFloat offset = -std::ceil(needed);
    // Goes higher but not lower while the keyboard is up: at -120 a need of 100 changes nothing.
    // This also spares a new tween when the cursor moves between the fields.
    if (offset >= containerOffset_) return;
    liftContainer(offset, duration);
}

// Brings the form back to rest in the keyboard's own time. Nothing moves if it was not lifted or
// if the page is closing.
void TrafficViewController_iPhone::keyboardWillHideFromRect(CGRect /*fromRect*/, CGRect /*toRect*/, double duration,
                                                            NSInteger /*curve*/) {
    if (containerOffset_ == 0 || closingBlock_.isHeld()) return;
    liftContainer(0, duration);
}
