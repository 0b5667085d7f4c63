#pragma once

#include <memory>
#include <optional>

#include "KZLibraries/KZRequestOperationDelegate.h"
#include "KZLibraries/KZScrollViewDelegate.h"
#include "common/BaseViewController_iPhone.h"
#include "platform/device/CLLocation.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "quick_delivery/NearByAddressListViewController_iPhoneDelegate.h"

class KZRequestOperation;
class UITableView;

// The delivery addresses near the device, page by page. Without a position yet it restarts the
// location updates and loads once the position has been kept. Made with make(); main thread only.
class NearByAddressListViewController_iPhone : public BaseViewController_iPhone,
                                               public UITableViewDataSource,
                                               public UITableViewDelegate,
                                               public KZScrollViewDelegate,
                                               public KZRequestOperationDelegate {
public:
    static constexpr CGFloat kRowHeight = 55;
    // How many view heights before the end of the content the next page is asked for.
    static constexpr CGFloat kPagesAhead = 3.5;

    ~NearByAddressListViewController_iPhone() override;
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // From the first page, or once a position exists; nothing while a page loads.
    void refreshData();
    // The page after the last one received.
    void loadNextPage();
    const Value& addressList() const { return addressList_; }
    NSUInteger pageIndex() const { return pageIndex_; }
    bool isLoading() const { return isLoading_; }
    void setDelegate(const std::weak_ptr<NearByAddressListViewController_iPhoneDelegate>& delegate) { delegate_ = delegate; }
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    bool backButtonAction(UIControl* sender) override;

    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForFooterInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForFooterInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

    void scrollViewDidScroll(UIScrollView& scrollView) override;
    void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) override;
    std::optional<bool> scrollViewIsLoading(UIScrollView& scrollView) override;
    void scrollViewDidRefresh(UIScrollView& scrollView) override;
    void scrollViewDidShowMore(UIScrollView& scrollView) override;

    void didFinishWithResponse(const std::shared_ptr<KZRequestOperation>& operation, const NSHTTPURLResponse& response,
                               const NSData& receiveData) override;
    void didFailWithError(const std::shared_ptr<KZRequestOperation>& operation, const NSError& error) override;

private:
    void loadData();
    void dropRequest();
    // A page that did not come: the pull ends, the next pull asks for the same page again.
    void pageFailed();
    void stopObserving();

    Value addressList_;
    NSUInteger pageIndex_ = 0;
    // Where the page under way was asked, and where the first page of the addresses listed was.
    CLLocationCoordinate2D askedCoordinate_{};
    CLLocationCoordinate2D listedCoordinate_{};
    bool isLoading_ = false;
    bool observing_ = false;
    std::shared_ptr<KZRequestOperation> requestOperation_;
    std::shared_ptr<UITableView> tableView_;
    std::weak_ptr<NearByAddressListViewController_iPhoneDelegate> delegate_;
};
