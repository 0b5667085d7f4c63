/*
 * Brings a password form, its table and its text field callbacks together in one controller:
 * through the interfaces it implements, a table can ask it for rows, headers and footers, and a
 * text field can ask it about the Return key. Button and editing events come in through the action
 * methods, keyboard movement through the two keyboard overrides. A successful reply is handled in
 * changeSucceeded, and whether touches are still blocked can be read from outside.
 */
#pragma once

#include <memory>

#include "common/BaseViewController_iPhone.h"
#include "common/TouchBlock.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "platform/uikit/UITextFieldDelegate.h"

// Forward declarations are enough because the class holds these views only through shared_ptr;
// code that calls methods on them must include their own headers.
class UIButton;
class UITableView;
class UITextField;

// Changing the password of a member who signs in by password: the current one and the new one, each
// 6 to 16 characters once trimmed. A change leaves the session as it is; the screen then blocks
// touches for a moment under its success tip and goes back. Made with make(); main thread only.
class ModifyPasswordViewController_iPhone : public BaseViewController_iPhone,
                                            public UITableViewDataSource,
                                            public UITableViewDelegate,
                                            public UITextFieldDelegate {
public:
    // Both bounds are inclusive: 6 and 16 characters are accepted, 5 and 17 are not.
    static constexpr NSUInteger kMinimumPasswordLength = 6;
    static constexpr NSUInteger kMaximumPasswordLength = 16;
    static constexpr double kSuccessDelay = 2.0;

    void viewDidLoad() override;

    void confirmButtonAction(UIControl& sender);
    void forgotButtonAction(UIControl& sender);
    void seePasswordButtonAction(UIControl& sender);
    void textFieldEditingChanged(UIControl& sender);
    // Takes a pointer where the other actions take a reference, so it can also be called without a
    // control.
    bool backButtonAction(UIControl* sender) override;
    bool textFieldShouldReturn(UITextField& textField) override;
    void keyboardWillShowFromRect(CGRect fromRect, CGRect toRect, double duration, NSInteger curve) override;
    void keyboardWillHideFromRect(CGRect fromRect, CGRect toRect, double duration, NSInteger curve) override;

    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForFooterInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForFooterInSection(UITableView& tableView, NSInteger section) override;

    // The view getters return empty pointers until the views have been created; the reference is
    // const, but the view behind it can still be changed.
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    const std::shared_ptr<UITextField>& passwordTextField() const { return passwordTextField_; }
    const std::shared_ptr<UITextField>& newPasswordTextField() const { return newPasswordTextField_; }
    const std::shared_ptr<UIButton>& confirmButton() const { return confirmButton_; }
    const std::shared_ptr<UIButton>& forgotButton() const { return forgotButton_; }
    const std::shared_ptr<UIButton>& seePasswordButton() const { return seePasswordButton_; }
    bool isBlockingTouches() const { return successBlock_.isHeld(); }

private:
    std::shared_ptr<UITextField> passwordField(const std::string& placeholderKey, const std::string& labelKey);
    void changeSucceeded(const Value& reply);

    std::shared_ptr<UITableView> tableView_;
    std::shared_ptr<UITextField> passwordTextField_;
    std::shared_ptr<UITextField> newPasswordTextField_;
    std::shared_ptr<UIButton> confirmButton_;
    std::shared_ptr<UIButton> forgotButton_;
    std::shared_ptr<UIButton> seePasswordButton_;
    // Held by value, so it is destroyed with the screen, and its full header is needed here.
    TouchBlock successBlock_;
};
