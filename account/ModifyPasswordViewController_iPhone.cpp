/*
 * Shows a two-row form that takes the member's current and new password and sends both to the
 * server. viewDidLoad builds the fields once and keeps them as members; the table's cells merely
 * host them, so typed text lives in the fields and not in the rows. Each edit re-evaluates the
 * submit button, and a tap on it validates again, shows a progress HUD and posts the change. A
 * reply with code 200 leads to a success tip and a delayed pop of the screen; other replies keep
 * the form open. The keyboard callbacks resize the table so that the rows and footer stay
 * reachable.
 */
#include "account/ModifyPasswordViewController_iPhone.h"

#include <algorithm>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/Additions/UIColor+KZLibraries.h"
#include "account/AuthApi.h"
#include "account/ForgotPasswordViewController_iPhone.h"
#include "account/LoginFormControls.h"
#include "account/SessionRecord.h"
#include "common/BaseTableViewCell_iPhone.h"
#include "common/ProgressHUD_iPhone.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "common/UIBarButtonItem+Addition.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCellContentView.h"
#include "platform/uikit/UITextField.h"
#include "service/BaseModel.h"

namespace {

// Runs during static initialisation for its side effect: the class becomes known under this
// string. Nothing reads the variable, hence maybe_unused.
[[maybe_unused]] const bool registered =
    Class::registerClass<ModifyPasswordViewController_iPhone>("ModifyPasswordViewController_iPhone");

constexpr const char* kCellIdentifier = "modifyPasswordCellIdentifier";
constexpr NSInteger kBackgroundColor = 0xF6F6F6;
// Shared by the fields, their left labels and the eye button, so the three stay aligned in a row.
constexpr double kFieldHeight = 40;

// The button state and the submit step both read fields through this, so they measure the same
// string. Leading and trailing whitespace therefore never counts towards the length and is not
// sent.
std::string trimmedText(const std::shared_ptr<UITextField>& field) { return KZLibraries::trim(field->text()); }

// Both limits are inclusive. The length comes from NSString::length, as in
// textFieldEditingChanged, so keep the two on the same measure rather than the byte count of
// std::string.
bool validLength(const std::string& text) {
    const NSUInteger length = NSString::length(text);
    return length >= ModifyPasswordViewController_iPhone::kMinimumPasswordLength &&
           length <= ModifyPasswordViewController_iPhone::kMaximumPasswordLength;
}

std::shared_ptr<UIView> clearView() {
    auto view = make<UIView>(&UIView::initWithFrame, CGRectZero);
    view->setBackgroundColor(UIColor::clearColor());
    return view;
}

// Accepts exactly eleven ASCII digits; a leading plus sign, a space or a dash makes it false, as
// does an empty string. The unsigned char parameter keeps bytes above 127 from turning negative in
// the comparison.
bool isMobileNumber(const std::string& text) {
    return text.size() == 11 && std::all_of(text.begin(), text.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

void ModifyPasswordViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    view()->setBackgroundColor(KZLibraries::colorWithHex(kBackgroundColor));
    setTitle(NSLocalizedString("ModifyPassword"));
    const auto self = sharedAs<ModifyPasswordViewController_iPhone>();
    navigationItem()->setLeftBarButtonItem(Addition::backButtonWithTarget(self, LoginFormControls::backAction(self)));
    setKeyboardEventListenersEnabled(true);

    tableView_ = make<UITableView>(&UITableView::initWithFrameStyle, view()->bounds(), UITableViewStyle::Grouped);
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    tableView_->setSeparatorColor(StyleGuide_iPhone::highlightedLightTextColor());
    tableView_->setBackgroundColor(UIColor::clearColor());
    tableView_->setAllowsSelection(false);
    tableView_->setDataSource(self);
    tableView_->setDelegate(self);
    view()->addSubview(tableView_);

    passwordTextField_ = passwordField("PleaseFillOutCurrentPassword", "OldPassword");
    newPasswordTextField_ = passwordField("PleaseFillOutTheNewPassword", "NewPassword");
    // The eye button becomes the right view of the new password field only, so the current
    // password has no way to be revealed. Its first image matches the secure entry that
    // passwordField switches on.
    seePasswordButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    seePasswordButton_->setFrame(CGRectMake(0, 0, 30, kFieldHeight));
    seePasswordButton_->setImage(UIImage::imageNamed("icon_password_hide"), UIControlStateNormal);
    seePasswordButton_->addTarget(self, LoginFormControls::action(self, &ModifyPasswordViewController_iPhone::seePasswordButtonAction),
                                  UIControlEventTouchUpInside);
    newPasswordTextField_->setRightView(seePasswordButton_);
    newPasswordTextField_->setRightViewMode(UITextFieldViewMode::Always);

    const double width = view()->bounds().size.width;
    auto footer = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, width, 100));
    confirmButton_ = LoginFormControls::redButton(CGRectMake(15, 30, width - 30, 40), NSLocalizedString("ConfirmToSubmit"));
    confirmButton_->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
    // Both fields start empty, so submitting starts disabled; textFieldEditingChanged is what
    // enables it.
    confirmButton_->setEnabled(false);
    confirmButton_->addTarget(self, LoginFormControls::action(self, &ModifyPasswordViewController_iPhone::confirmButtonAction),
                              UIControlEventTouchUpInside);
    footer->addSubview(confirmButton_);
    const CGRect confirm = confirmButton_->frame();
    forgotButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    // Right-aligned with the submit button and directly under it. With a view 320 wide, the submit
    // button spans x 15 to 305 and y 30 to 70, so this one starts at x 205, y 70.
    forgotButton_->setFrame(CGRectMake(CGRectGetMaxX(confirm) - 100, CGRectGetMaxY(confirm), 100, 36));
    forgotButton_->setTitle(NSLocalizedString("ForgotPassword"), UIControlStateNormal);
    forgotButton_->titleLabel()->setFont(StyleGuide_iPhone::summaryFontStyle());
    forgotButton_->setTitleColor(StyleGuide_iPhone::highlightedDarkTextColor(), UIControlStateNormal);
    forgotButton_->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::Right);
    forgotButton_->addTarget(self, LoginFormControls::action(self, &ModifyPasswordViewController_iPhone::forgotButtonAction),
                             UIControlEventTouchUpInside);
    footer->addSubview(forgotButton_);
    tableView_->setTableFooterView(footer);
}

// Builds one secure field with its caption inside as the left view; both arguments are
// localisation keys, not display text. The field is 30 narrower than the view, for example 290 of
// 320. Both fields report edits to the same handler, which is why that handler checks the two
// together.
std::shared_ptr<UITextField> ModifyPasswordViewController_iPhone::passwordField(const std::string& placeholderKey,
                                                                                 const std::string& labelKey) {
    const auto self = sharedAs<ModifyPasswordViewController_iPhone>();
    auto field = make<UITextField>(&UIView::initWithFrame, CGRectMake(0, 0, view()->bounds().size.width - 30, kFieldHeight));
    field->setBackgroundColor(UIColor::clearColor());
    field->setFont(StyleGuide_iPhone::normalFontStyle());
    field->setTextColor(StyleGuide_iPhone::darkTextColor());
    field->setAutocorrectionType(UITextAutocorrectionType::No);
    field->setAutocapitalizationType(UITextAutocapitalizationType::None);
    field->setContentVerticalAlignment(UIControlContentVerticalAlignment::Center);
    field->setClearButtonMode(UITextFieldViewMode::WhileEditing);
    field->setSecureTextEntry(true);
    field->setReturnKeyType(UIReturnKeyType::Next);
    field->setPlaceholder(NSLocalizedString(placeholderKey));
    field->setDelegate(self);
    field->addTarget(self, LoginFormControls::action(self, &ModifyPasswordViewController_iPhone::textFieldEditingChanged),
                     UIControlEventEditingChanged);
    auto label = make<UILabel>(&UILabel::initWithFrame, CGRectMake(0, 0, 55, kFieldHeight));
    label->setText(NSLocalizedString(labelKey));
    label->setFont(StyleGuide_iPhone::normalFontStyle());
    label->setTextColor(StyleGuide_iPhone::darkTextColor());
    label->setTextAlignment(NSTextAlignment::Left);
    field->setLeftView(label);
    field->setLeftViewMode(UITextFieldViewMode::Always);
    return field;
}

NSInteger ModifyPasswordViewController_iPhone::numberOfRowsInSection(UITableView& /*tableView*/, NSInteger /*section*/) {
    // Must agree with cellForRowAtIndexPath, which gives row 0 the current password and any other
    // row the new one.
    return 2;
}

std::shared_ptr<UITableViewCell> ModifyPasswordViewController_iPhone::cellForRowAtIndexPath(UITableView& tableView,
                                                                                           const NSIndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell) {
        cell = make<BaseTableViewCell_iPhone>(&BaseTableViewCell_iPhone::initWithStyle, UITableViewCellStyle::Default,
                                              kCellIdentifier);
        cell->setBackgroundColor(UIColor::whiteColor());
        cell->contentView()->setBackgroundColor(UIColor::whiteColor());
    }
    // Assigned on every call, outside the creation branch, because a reused cell may still carry
    // the other row's field.
    cell->setAccessoryView(indexPath.row() == 0 ? passwordTextField_ : newPasswordTextField_);
    return cell;
}

std::optional<CGFloat> ModifyPasswordViewController_iPhone::heightForHeaderInSection(UITableView&, NSInteger) { return 8; }
// A grouped UITableView takes a height of zero as a request for its default spacing, so a tiny
// positive value is used to make the footer vanish.
std::optional<CGFloat> ModifyPasswordViewController_iPhone::heightForFooterInSection(UITableView&, NSInteger) { return 0.01; }
std::shared_ptr<UIView> ModifyPasswordViewController_iPhone::viewForHeaderInSection(UITableView&, NSInteger) { return clearView(); }
std::shared_ptr<UIView> ModifyPasswordViewController_iPhone::viewForFooterInSection(UITableView&, NSInteger) { return clearView(); }

// Checks the minimum only. A password over the maximum leaves the button enabled, and
// confirmButtonAction then refuses it with a message that tells the member why.
void ModifyPasswordViewController_iPhone::textFieldEditingChanged(UIControl& /*sender*/) {
    confirmButton_->setEnabled(NSString::length(trimmedText(passwordTextField_)) >= kMinimumPasswordLength &&
                               NSString::length(trimmedText(newPasswordTextField_)) >= kMinimumPasswordLength);
}

// Return moves from the current password to the new one, and from there closes the keyboard.
// Fields are told apart by address, so the members must remain the very objects shown in the rows.
bool ModifyPasswordViewController_iPhone::textFieldShouldReturn(UITextField& textField) {
    if (&textField == passwordTextField_.get()) newPasswordTextField_->becomeFirstResponder();
    else textField.resignFirstResponder();
    return true;
}

void ModifyPasswordViewController_iPhone::seePasswordButtonAction(UIControl& /*sender*/) {
    // Holds the state being switched to, not the present one: a field that is secure now gives
    // false, so the text becomes visible and the icon changes to the "show" image.
    const bool hidden = !newPasswordTextField_->isSecureTextEntry();
    newPasswordTextField_->setSecureTextEntry(hidden);
    seePasswordButton_->setImage(UIImage::imageNamed(hidden ? "icon_password_hide" : "icon_password_show"),
                                 UIControlStateNormal);
    // Focus is taken only when there is text, so tapping the eye on an empty field does not bring
    // up the keyboard.
    if (!newPasswordTextField_->text().empty()) newPasswordTextField_->becomeFirstResponder();
}

void ModifyPasswordViewController_iPhone::confirmButtonAction(UIControl& /*sender*/) {
    view()->endEditing(true);
    const std::string password = trimmedText(passwordTextField_);
    const std::string newPassword = trimmedText(newPasswordTextField_);
    const auto refuse = [](const char* key) {
        TipsHUD_iPhone::showWithTips(NSLocalizedString(key), TipsHUD_iPhone::kTipsTypeError);
    };
    // The checks run before the HUD appears, so a refusal returns with nothing to dismiss. Empty
    // input is tested first to get its own message instead of the length one.
    if (password.empty() || newPassword.empty()) return refuse("PleaseFillOutCompletionInfo");
    if (!validLength(password)) return refuse("OldPasswordLengthIsInvalid");
    if (!validLength(newPassword)) return refuse("NewPasswordLengthIsInvalid");

    ProgressHUD_iPhone::showWithTips(NSLocalizedString("OperatingPleaseWait"));
    const std::weak_ptr<ModifyPasswordViewController_iPhone> weakSelf = sharedAs<ModifyPasswordViewController_iPhone>();
    std::make_shared<AuthApi>()->modifyPassword(
        SessionRecord::userId(), password, newPassword, SessionRecord::loginType(),
        [weakSelf](const Value& reply) {
            // Dismissed before the weak pointer is locked, because the HUD is shared and must go
            // away even when this screen no longer exists.
            ProgressHUD_iPhone::dismissSharedHUD();
            const auto self = weakSelf.lock();
            if (!self) return;
            // Success is judged by the code in the reply body. A refusal shows the server's
            // message, or an empty text when the message is not a string.
            if (reply["code"].integerValue() == 200) {
                self->changeSucceeded(reply);
                return;
            }
            TipsHUD_iPhone::showWithTips(reply["message"].isString() ? reply["message"].stringValue() : std::string(),
                                         TipsHUD_iPhone::kTipsTypeError);
        },
        [](const NSError&) { ProgressHUD_iPhone::dismissSharedHUD(); });
}

void ModifyPasswordViewController_iPhone::changeSucceeded(const Value& reply) {
    TipsHUD_iPhone::showWithTips(reply["message"].isString() ? reply["message"].stringValue() : std::string(),
                                 TipsHUD_iPhone::kTipsTypeSuccess);
    // One level of our own, ended by us alone: blocks others hold stay in place.
    if (!successBlock_.isHeld()) successBlock_.begin();
    const std::weak_ptr<ModifyPasswordViewController_iPhone> weakSelf = sharedAs<ModifyPasswordViewController_iPhone>();
    // The wait leaves the success tip on screen before the pop. The weak capture means that a
    // controller already released in the meantime does not trigger a second pop.
    DispatchQueue::main()->after(kSuccessDelay, [weakSelf] {
        const auto self = weakSelf.lock();
        if (!self) return;
        self->successBlock_.endAll();
        if (const auto navigation = self->navigationController()) navigation->popViewControllerAnimated(true);
    });
}

void ModifyPasswordViewController_iPhone::forgotButtonAction(UIControl& /*sender*/) {
    const auto navigation = navigationController();
    if (!navigation) return;
    const auto forgot = make<ForgotPasswordViewController_iPhone>();
    const std::string phone = SessionRecord::phone();
    // The stored phone is passed on only when it has the plain eleven-digit form; otherwise the
    // next screen opens without a default.
    if (isMobileNumber(phone)) forgot->setDefaultMobileNumber(phone);
    // Has to be set before the push, since UIKit consults it while pushing.
    forgot->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(forgot, true);
}

bool ModifyPasswordViewController_iPhone::backButtonAction(UIControl* sender) {
    view()->endEditing(true);
    // The pop is animated only when a control sent the action; a call with a null sender pops at
    // once without animation.
    if (const auto navigation = navigationController()) navigation->popViewControllerAnimated(sender != nullptr);
    return true;
}

void ModifyPasswordViewController_iPhone::keyboardWillShowFromRect(CGRect /*fromRect*/, CGRect toRect, double duration,
                                                                   NSInteger /*curve*/) {
    // Converting from a null view means from window coordinates, which puts the keyboard's top
    // edge in the same space as the table's frame. With the table at y 0 and the keyboard's top at
    // 300, the table becomes 300 high; the max keeps the height from going negative.
    const CGRect keyboard = view()->convertRectFromView(toRect, nullptr);
    CGRect frame = tableView_->frame();
    frame.size.height = std::max(0.0, keyboard.origin.y - frame.origin.y);
    UIView::animateWithDuration(duration, [table = tableView_, frame] { table->setFrame(frame); });
}

void ModifyPasswordViewController_iPhone::keyboardWillHideFromRect(CGRect /*fromRect*/, CGRect /*toRect*/, double duration,
                                                                   NSInteger /*curve*/) {
    CGRect frame = tableView_->frame();
    // Takes the full height from the view's current bounds instead of a saved value, so a size
    // change while the keyboard was up is respected.
    frame.size.height = view()->bounds().size.height;
    UIView::animateWithDuration(duration, [table = tableView_, frame] { table->setFrame(frame); });
}
