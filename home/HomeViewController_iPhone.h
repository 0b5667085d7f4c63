#pragma once

#include <memory>
#include <optional>
#include <string>

#include "KZLibraries/KZScrollViewDelegate.h"
#include "common/BaseViewController_iPhone.h"
#include "common/MemberLoad.h"
#include "common/TouchBlock.h"
#include "goods/SearchPromptView_iPhoneDelegate.h"
#include "home/TabModuleView_iPhoneDelegate.h"
#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "platform/uikit/UITextFieldDelegate.h"

struct NSNotification;
class SearchPromptView_iPhone;
class UIButton;
class UIControl;
class UILabel;
class UITableView;
class UITextField;
class UIView;

// The screen of the home tab: the page the server assembles for "APP_INDEX", one table section per
// module (the module row cell sizes and draws them), refreshed by a pull-down. Over the table lies the
// screen's own bar: a scan button, the search field and the message button with the unread badge. The
// bar is clear while the page sits at its top and turns red as the page scrolls up; editing the field
// lays the search prompt over the page, and a confirmed keyword opens the goods list.
//
// The page comes whole in one reply (no paging). It is fetched on the first appearance without
// modules and on every pull-down; the search placeholder follows each page request; the hot-search
// lists are fetched on appearance while none are held; the unread count on the first appearance and
// after the login state or the user's messages changed.
//
// The scanner, the message list and the goods list are opened by their class names. The tab bar shell
// makes this screen by name. Made with make(); main thread only.
class HomeViewController_iPhone : public BaseViewController_iPhone,
                                  public UITableViewDataSource,
                                  public UITableViewDelegate,
                                  public KZScrollViewDelegate,
                                  public UITextFieldDelegate,
                                  public SearchPromptView_iPhoneDelegate,
                                  public TabModuleView_iPhoneDelegate {
public:
    static constexpr const char* kPosition = "APP_INDEX";
    static constexpr CGFloat kBarHeight = 64;
    static constexpr CGFloat kBarHeightBefore7 = 44;
    // Touches stay blocked this long after a tab change or the end of a scrolling animation.
    static constexpr double kSettleDelay = 0.3;
    // The bar is fully red from this far up the page.
    static constexpr CGFloat kOpaqueBarOffset = 400;
    static constexpr CGFloat kSearchFieldAlpha = 0.85;
    static constexpr double kBarFadeDuration = 0.3;
    static constexpr double kSearchPromptFadeDuration = 0.2;
    static constexpr int64_t kSearchPlaceholderTextId = 1;
    static constexpr CGFloat kNothing = 0.01;

    ~HomeViewController_iPhone() override;
    // The unread count is due at the first appearance.
    void init() override;
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // The module table: one section per module.
    NSInteger numberOfSectionsInTableView(UITableView& tableView) override;
    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForFooterInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForFooterInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

    // Scrolling drives the pull-down refresh, the bar's fade and the snapshot.
    void scrollViewDidScroll(UIScrollView& scrollView) override;
    std::optional<bool> scrollViewIsLoading(UIScrollView& scrollView) override;
    void scrollViewDidRefresh(UIScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(UIScrollView& scrollView) override;
    void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) override;
    void scrollViewDidEndScrollingAnimation(UIScrollView& scrollView) override;

    // Asks for the module page, unless a request runs.
    void refreshData();
    // A tab strip's new group: the module's section is laid out again with it.
    void didSelectTabWithIndex(TabModuleView_iPhone& tabModuleView, NSInteger index) override;

    void applicationLoginStateDidChange(const NSNotification& notification);
    void messageStatusHasChanged(const NSNotification& notification);

    // The bar (HomeViewController_iPhone+Bar.cpp).
    // Scan, field and message button (and a back button below the stack's first screen).
    void loadNavigationItems();
    // The field with a cancel button, while searching.
    void loadSearchItems();
    // The bar's and the field's alphas from the table's offset.
    void reloadNavigationBarAlphas();
    bool backButtonAction(UIControl* sender) override;
    void cancelButtonAction(UIControl& sender);
    void qrcodeButtonAction(UIControl& sender);
    void messageButtonAction(UIControl& sender);
    // The unread badge, asked of the service while somebody is signed in.
    void unreadMessageQuantity();

    // Search.
    bool textFieldShouldBeginEditing(UITextField& textField) override;
    void searchTextDidChanged(UIControl& sender);
    bool textFieldShouldClear(UITextField& textField) override;
    bool textFieldShouldReturn(UITextField& textField) override;
    void textFieldDidEndEditing(UITextField& textField) override;
    void searchPromptViewDidSelect(SearchPromptView_iPhone& searchPromptView) override;
    // Keeps the keyword in the search history and opens the goods list for it.
    void searchWithKeyword(const std::string& keyword);
    void loadSearchPhaceholder();
    void refreshHotSearchData();

    // The search prompt ends above the keyboard.
    void keyboardWillShowFromRect(CGRect fromRect, CGRect toRect, double duration, NSInteger curve) override;
    void keyboardWillHideFromRect(CGRect fromRect, CGRect toRect, double duration, NSInteger curve) override;
    // No swipe back while searching.
    bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override;

    // What the screen holds, for whoever checks it.
    const std::shared_ptr<UIView>& navigationBar() const { return navigationBar_; }
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    const Value& dataSource() const { return dataSource_; }
    const Value& selectedTabIndexList() const { return selectedTabIndexList_; }
    const std::shared_ptr<UITextField>& searchTextField() const { return searchTextField_; }
    const std::shared_ptr<UIView>& messageCountContainer() const { return messageCountContainer_; }
    const std::shared_ptr<UILabel>& messageCountLabel() const { return messageCountLabel_; }
    const std::shared_ptr<SearchPromptView_iPhone>& searchPromptView() const { return searchPromptView_; }
    const std::shared_ptr<UIButton>& scanButton() const { return scanButton_; }
    const std::shared_ptr<UIButton>& messageButton() const { return messageButton_; }
    const std::shared_ptr<UIButton>& cancelButton() const { return cancelButton_; }
    const std::shared_ptr<UIButton>& backButton() const { return backButton_; }
    bool needRefreshMessages() const { return needRefreshMessages_; }
    const Value& hotSearchDataInfo() const { return hotSearchDataInfo_; }
    bool isLoading() const { return load_.isRunning(); }
    const std::string& placeholderLink() const { return placeholderLink_; }

private:
    CGFloat barHeight() const;
    // The parts of the bar made once with the view (HomeViewController_iPhone+Bar.cpp).
    void makeSearchItems();
    // The module record of a section; nil past the end.
    Value moduleAt(NSInteger section) const;
    NSInteger selectedTabAt(NSInteger section) const;
    void takeSnapshot();
    // Touches blocked until the settle delay has passed, then the snapshot.
    void settleAfterDelay();
    std::string trimmedSearchText() const;
    void handHotListsToPrompt();
    bool isTopOfStack() const;
    bool isFirstOfStack() const;
    // A module's banner turns its pages only while the search prompt leaves it in sight.
    void letBannerTurn(const UITableViewCell& cell) const;
    void letBannersTurn() const;

    std::shared_ptr<UIView> navigationBar_;
    std::shared_ptr<UITableView> tableView_;
    Value dataSource_;
    Value selectedTabIndexList_;
    std::shared_ptr<UITextField> searchTextField_;
    std::shared_ptr<UIView> messageCountContainer_;
    std::shared_ptr<UILabel> messageCountLabel_;
    bool needRefreshMessages_ = false;
    std::shared_ptr<SearchPromptView_iPhone> searchPromptView_;
    Value hotSearchDataInfo_;
    MemberLoad load_;
    std::string placeholderLink_;

    std::shared_ptr<UIButton> backButton_;
    std::shared_ptr<UIButton> scanButton_;
    std::shared_ptr<UIButton> messageButton_;
    std::shared_ptr<UIButton> cancelButton_;
    bool observing_ = false;
    // The application's touches, held by this screen during a pull-down refresh and while a tab
    // change or a scrolling animation settles.
    TouchBlock refreshTouchBlock_;
    TouchBlock settleTouchBlock_;
};
