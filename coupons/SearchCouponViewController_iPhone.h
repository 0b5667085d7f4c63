#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "KZLibraries/KZScrollViewDelegate.h"
#include "common/BaseViewController_iPhone.h"
#include "common/TouchBlock.h"
#include "coupons/CouponPageLoader.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "platform/uikit/UITextFieldDelegate.h"

class KZRequestOperation;
class UIButton;
class UITableView;
class UITextField;

// Searching coupons by keyword, in the member's own coupons (searchCouponType 0, from My coupons) or
// in one store's coupon list (1, from the coupon tab, with the store's code), whose results carry the
// ticket's take or buy button. A scope button in the field chooses the store's coupons ("offline") or
// the nearby merchants' ("shanghu"); the next search uses it. A first page (Return, a pull-down,
// Reload, a coupon taken) asks for the word in the field in the scope on the button; the list's next
// pages, its takes and its details keep the word and scope of the rows shown, whatever the field and
// the button say meanwhile; a first page refused or lost puts the rows' word and scope back on them.
// Opened by name
// ("SearchCouponViewController_iPhone"). Made with make(); main thread only.
class SearchCouponViewController_iPhone : public BaseViewController_iPhone,
                                          public UITableViewDataSource,
                                          public UITableViewDelegate,
                                          public KZScrollViewDelegate,
                                          public UITextFieldDelegate {
public:
    static constexpr CGFloat kRowHeight = 150;
    static constexpr NSInteger kOperateButtonTagBase = 9000;
    static constexpr CGFloat kScopeButtonWidth = 80;
    static constexpr CGFloat kPopoverRowHeightOfScope = 40;

    ~SearchCouponViewController_iPhone() override;
    void init() override;
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    int64_t searchCouponType() const { return searchCouponType_; }
    void setSearchCouponType(int64_t type) { searchCouponType_ = type; }
    const std::string& storeCode() const { return storeCode_; }
    void setStoreCode(const std::string& storeCode) { storeCode_ = storeCode; }

    // From the first page with the field's word, overtaking any page on its way.
    void searchWithKeyword(const std::string& keyword);
    // From the first page, unless a request runs.
    void refreshData();
    void loadData();
    void couponDidChanged();

    void selectedButtonAction(UIControl& sender);
    void operationButtonAction(UIControl& sender);
    void cancelButtonAction(UIControl& sender);

    // Return searches a keyword that is not blank; it never inserts text.
    bool textFieldShouldReturn(UITextField& textField) override;
    // The swipe back waits while the keyboard is up.
    bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override;
    void keyboardWillShowFromRect(CGRect fromRect, CGRect toRect, double duration, NSInteger curve) override;
    void keyboardWillHideFromRect(CGRect fromRect, CGRect toRect, double duration, NSInteger curve) override;

    // The scope menu.
    NSInteger numberOfRowsInPopoverView(PopoverView& popoverView) override;
    CGFloat heightForRowAtIndex(PopoverView& popoverView, NSInteger row) override;
    std::shared_ptr<UIView> viewForRowAtIndex(PopoverView& popoverView, NSInteger row) override;
    void didSelectRowAtIndex(PopoverView& popoverView, NSInteger row) override;
    void popoverViewDidDismiss(PopoverView& /*popoverView*/) override {}

    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForFooterInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForFooterInSection(UITableView& tableView, NSInteger section) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

    void scrollViewDidScroll(UIScrollView& scrollView) override;
    void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) override;
    void scrollViewDidRefresh(UIScrollView& scrollView) override;
    void scrollViewDidShowMore(UIScrollView& scrollView) override;
    std::optional<bool> scrollViewIsLoading(UIScrollView& /*scrollView*/) override { return isLoading(); }

    int64_t listType() const { return listType_; }
    const Value& dataSource() const { return dataSource_; }
    const CouponListPaging& paging() const { return loader_->paging(); }
    bool isLoading() const { return loader_ && loader_->isLoading(); }
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    const std::shared_ptr<UITextField>& searchTextField() const { return searchTextField_; }
    const std::shared_ptr<UIButton>& scopeButton() const { return scopeButton_; }
    const std::shared_ptr<PopoverView>& scopePopoverView() const { return popoverView_; }
    bool isBlockingTouches() const { return takeTouchBlock_.isHeld(); }

private:
    struct Search {
        std::string keyword;
        int64_t listType = 0;
    };
    static std::string couponSource(int64_t listType) { return listType == 1 ? "shanghu" : "offline"; }
    bool sendPage(NSInteger page, CouponPageLoader::ResponseBlock response, CouponPageLoader::FailureBlock failure);
    // The latest request answered, or failed.
    void handleReply(CouponPageLoader::Ticket ticket, const Value& reply);
    void pageFailed(CouponPageLoader::Ticket ticket);
    // A new search that failed leaves the rows of the last one: the field and the scope button show
    // what those rows were found by.
    void showSearchOfRows();
    void dropRequest();
    void setScopeTitle();

    int64_t searchCouponType_ = 0;
    std::string storeCode_;
    int64_t listType_ = 0;
    // The search of the latest first page asked for, and that of the rows shown: a first page that
    // fails leaves the rows, and their next pages, as they were.
    Search asked_;
    Search shown_;
    Value dataSource_;
    std::shared_ptr<CouponPageLoader> loader_;   // made with the screen
    std::shared_ptr<KZRequestOperation> requestOperation_;
    std::shared_ptr<PopoverView> popoverView_;
    std::shared_ptr<UITableView> tableView_;
    std::shared_ptr<UITextField> searchTextField_;
    std::shared_ptr<UIButton> scopeButton_;
    std::shared_ptr<UIButton> cancelButton_;
    TouchBlock takeTouchBlock_;
};
