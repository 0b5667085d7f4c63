/*
 * Declares a settings table that acts as its own data source and delegate, so the same object
 * answers for rows, heights and taps. Control events, table callbacks and alert answers all come
 * in through public methods, while the two private actions, cleaning and logout, can only be
 * started from inside. The push setting is held as a number beside the switch, and a weakly held
 * delegate can be told when it changes.
 */
#pragma once

#include <cstdint>
#include <memory>

#include "account/SettingsScreen.h"
#include "account/SettingsViewController_iPhoneDelegate.h"
#include "common/BaseViewController_iPhone.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"

// Declared but not included: the header keeps these types only in shared pointers, which need no
// complete type here. Code that calls into them has to include their own headers.
class UIButton;
class UISwitch;
class UITableView;

// The settings: the app's version (a manual update check once the launch window is over), the about
// and service-policy pages, the member's push switch, cleaning of the local caches, and logout, which
// ends the session here without waiting for the service. Made with make(); main thread only.
class SettingsViewController_iPhone : public BaseViewController_iPhone,
                                      public UITableViewDataSource,
                                      public UITableViewDelegate,
                                      public SettingsScreen {
public:
    // A tag has to be unique only among alerts that report to this object. The sign-up screen also
    // uses 80 without a clash, because its alert names that screen as its delegate.
    static constexpr NSInteger kCleanCachesAlertTag = 80;
    static constexpr NSInteger kLogoutAlertTag = 90;
    static constexpr double kCleaningProgressDuration = 2.0;
    static constexpr double kRowHeight = 45;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    int64_t enableAppPush() const { return enableAppPush_; }
    // Stores the number and does nothing more: the switch isn't moved and the delegate isn't told,
    // so it can be called before the view exists.
    void setEnableAppPush(int64_t enableAppPush) override { enableAppPush_ = enableAppPush; }
    void setDelegate(const std::weak_ptr<SettingsViewController_iPhoneDelegate>& delegate) override { delegate_ = delegate; }

    void pushSwitchChangedAction(UIControl& sender);
    void logoutButtonAction(UIControl& sender);
    // Takes a pointer where the other actions take a reference, so a caller without a control can
    // pass null.
    bool backButtonAction(UIControl* sender) override;
    void didDismissWithButtonIndex(AlertView_iPhone& alertView, NSInteger buttonIndex) override;

    NSInteger numberOfSectionsInTableView(UITableView& tableView) override;
    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForFooterInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForFooterInSection(UITableView& tableView, NSInteger section) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    const std::shared_ptr<UISwitch>& pushSwitch() const { return pushSwitch_; }
    const std::shared_ptr<UIButton>& logoutButton() const { return logoutButton_; }

private:
    void cleanLocalCaches();
    void logout();

    std::shared_ptr<UITableView> tableView_;
    std::shared_ptr<UISwitch> pushSwitch_;
    std::shared_ptr<UIButton> logoutButton_;
    // Uses the delegate's coding, 1 on and 2 off. The initial 0 is neither, and stays until a
    // value is set.
    int64_t enableAppPush_ = 0;
    // Weak, so this screen doesn't keep its delegate alive; lock it and test the result before
    // each use.
    std::weak_ptr<SettingsViewController_iPhoneDelegate> delegate_;
};
