/*
 * Declares a table screen that serves as its own table's data source and delegate, and also
 * listens to the settings screen. The table and scroll callbacks, the button actions and the
 * loaders all work on one set of members: the views, the records last received and the flags that
 * ask for a reload. Loading is split by subject, so messages, orders and coupons each have a
 * loader and a flag of their own. Outside code can read this state but has no setter for the
 * views, records or flags.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "account/SettingsViewController_iPhoneDelegate.h"
#include "common/BaseViewController_iPhone.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"

// Forward declarations are enough because this header only names these types through shared
// pointers and references. Code that calls into one of them must include its header.
class KZButton;
class UIButton;
class UIImageView;
class UILabel;
class UITableView;

// The "my" tab: the member's avatar and nickname (or the login button), the order-state buttons with
// their count badges, the coupon counts, the unread-message badge and the menu leading to the orders,
// coupons, cards, customer service, favourites, invitations and settings. Counts reload when a change
// notification flagged them and the tab shows again; a login-state change refreshes everything at
// once. Screens of other features are opened by class name. Made with make(); main thread only.
class AccountViewController_iPhone : public BaseViewController_iPhone,
                                     public UITableViewDataSource,
                                     public UITableViewDelegate,
                                     public SettingsViewController_iPhoneDelegate {
public:
    static constexpr double kAvatarSize = 72;
    static constexpr double kAvatarRise = 55;
    static constexpr double kStateButtonWidth = 60;
    static constexpr double kStateButtonHeight = 50;
    // 200 lies outside the button tags, 1 to 4 for orders and 0 to 2 for coupons, so a lookup by
    // this tag cannot match one of those buttons.
    static constexpr NSInteger kBadgeTag = 200;
    // Shown for counts of ten and more.
    static constexpr const char* kManyText = "\u00B7\u00B7\u00B7";

    ~AccountViewController_iPhone() override;
    void init() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    void refreshData();
    void loadProfileData();
    void loadMessageStatusData();
    void loadOrderStatusData();
    void loadCouponStatusData();
    // State number ("1" to "4") to count.
    void updateStatusBadge(const Value& status);

    void backButtonAction(UIControl& sender);
    void messageButtonAction(UIControl& sender);
    void loginButtonAction(UIControl& sender);
    void avatarButtonAction(UIControl& sender);
    // The sender is the only argument, so the state that was tapped has to be read from it; the
    // buttons carry tags 1 to 4 for this.
    void orderButtonAction(UIControl& sender);
    void couponButtonAction(UIControl& sender);

    // The settings screen changed the member's push setting (1 on, 2 off).
    void settingsViewControllerPushSwitchDidChange(int64_t enableAppPush) override { enableAppPush_ = enableAppPush; }

    NSInteger numberOfSectionsInTableView(UITableView& tableView) override;
    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    // The optional leaves room for giving no height at all, which a plain number could not
    // express, since 0 is itself a height.
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForFooterInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForFooterInSection(UITableView& tableView, NSInteger section) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    // UIKit reports the end of a scroll in different ways: a drag ending with willDecelerate
    // false, the end of the deceleration, or the arrival at the top after a status bar tap. Work
    // that must wait until the table rests needs all three callbacks below, as this one fires
    // throughout the movement.
    void scrollViewDidScroll(UIScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(UIScrollView& scrollView) override;
    void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) override;
    void scrollViewDidScrollToTop(UIScrollView& scrollView) override;

    // The view getters hand out references to the members themselves. The pointers are null until
    // the views are built, and a caller that keeps one beyond this screen's life must copy the
    // pointer, not the reference.
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    const std::shared_ptr<UIImageView>& avatarBgView() const { return avatarBgView_; }
    const std::shared_ptr<KZButton>& avatarButton() const { return avatarButton_; }
    const std::shared_ptr<UILabel>& nickNameLabel() const { return nickNameLabel_; }
    const std::shared_ptr<UIButton>& loginButton() const { return loginButton_; }
    const std::shared_ptr<UIButton>& mailingAddressButton() const { return mailingAddressButton_; }
    const std::shared_ptr<UIButton>& backButton() const { return backButton_; }
    const std::shared_ptr<UIButton>& messageButton() const { return messageButton_; }
    const std::shared_ptr<UIView>& messageCountContainer() const { return messageCountContainer_; }
    const std::shared_ptr<UILabel>& messageCountLabel() const { return messageCountLabel_; }
    // Tags 1 to 4, waiting for payment, delivery, receiving, and refunds.
    const std::vector<std::shared_ptr<UIButton>>& orderButtons() const { return orderButtons_; }
    // Tags 0 to 2: store, nearby and online coupons.
    const std::vector<std::shared_ptr<UIButton>>& couponButtons() const { return couponButtons_; }
    // Takes a tag, not a vector index. Order tags start at 1 while vector positions start at 0, so
    // with the buttons kept in tag order, tag 4 sits at index 3, and using the tag as an index
    // would run past the end.
    std::shared_ptr<UILabel> badgeOfOrderButton(NSInteger tag) const;
    const Value& memberData() const { return memberData_; }
    const Value& profileData() const { return profileData_; }
    const Value& authData() const { return authData_; }
    const Value& addressData() const { return addressData_; }
    int64_t enableAppPush() const { return enableAppPush_; }
    bool needRefreshMessages() const { return needRefreshMessages_; }
    bool needRefreshOrders() const { return needRefreshOrders_; }
    bool needRefreshCoupons() const { return needRefreshCoupons_; }

private:
    void buildHeader();
    void buildButtons();
    // A reused cell still holds the subviews it was given earlier, so rows with different buttons
    // need different identifiers. The buttons are shared objects, and a view has one superview at
    // a time: adding them to another cell takes them out of the former one.
    std::shared_ptr<UITableViewCell> buttonRowCell(UITableView& tableView, const std::string& identifier,
                                                   const std::vector<std::shared_ptr<UIButton>>& buttons);
    bool isSignedIn() const;
    bool signedInOrShowLogin() const;
    void pushScreen(const std::shared_ptr<UIViewController>& screen);
    // The name is an ordinary string, so the compiler cannot check it. Renaming a screen class
    // means searching for its name in strings as well.
    void pushScreenNamed(const std::string& name);
    void takeSnapshot();
    void showProfile(const Value& reply);

    std::shared_ptr<UITableView> tableView_;
    std::shared_ptr<UIImageView> avatarBgView_;
    std::shared_ptr<KZButton> avatarButton_;
    std::shared_ptr<UILabel> nickNameLabel_;
    std::shared_ptr<UIButton> loginButton_;
    Value memberData_;
    Value profileData_;
    Value authData_;
    Value addressData_;
    std::vector<std::shared_ptr<UIButton>> orderButtons_;
    std::vector<std::shared_ptr<UIButton>> couponButtons_;
    std::shared_ptr<UIButton> mailingAddressButton_;
    std::shared_ptr<UIButton> backButton_;
    std::shared_ptr<UIButton> messageButton_;
    std::shared_ptr<UIView> messageCountContainer_;
    std::shared_ptr<UILabel> messageCountLabel_;
    // The three flags start as true, so nothing counts as loaded before the first showing.
    bool needRefreshMessages_ = true;
    bool needRefreshOrders_ = true;
    bool needRefreshCoupons_ = true;
    // 2 is the off value, so push reads as off until another value arrives.
    int64_t enableAppPush_ = 2;
    // Plain integers release nothing when the vector is destroyed, so ending an observation takes
    // an explicit call with its token.
    std::vector<uint64_t> observerTokens_;
};
