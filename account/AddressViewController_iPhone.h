#pragma once

#include <memory>
#include <string>

#include "KZLibraries/KZScrollViewDelegate.h"
#include "common/AddressListScreen.h"
#include "common/AddressViewController_iPhoneDelegate.h"
#include "common/BaseViewController_iPhone.h"
#include "common/ManageAddressViewController_iPhoneDelegate.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"

class UITableView;

// The member's mailing addresses, one section each: a tap makes one the default on the server, a
// confirmed delete removes one, and the editor adds or edits one. Opened as a chooser (selection
// mode), it reports the default address to its opener when the user leaves. With a store code it
// lists and edits the addresses inside that store's delivery area. Made with make(); main thread only.
class AddressViewController_iPhone : public BaseViewController_iPhone,
                                     public AddressListScreen,
                                     public UITableViewDataSource,
                                     public UITableViewDelegate,
                                     public KZScrollViewDelegate,
                                     public ManageAddressViewController_iPhoneDelegate {
public:
    static constexpr CGFloat kSectionGap = 8;
    // The confirmation of a delete.
    static constexpr NSInteger kDeleteAlertTag = 5121;

    ~AddressViewController_iPhone() override;
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    bool isSelectionMode() const { return isSelectionMode_; }
    void setIsSelectionMode(bool isSelectionMode) override { isSelectionMode_ = isSelectionMode; }
    const std::string& storeCode() const { return storeCode_; }
    void setStoreCode(const std::string& storeCode) override { storeCode_ = storeCode; }
    std::shared_ptr<AddressViewController_iPhoneDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<AddressViewController_iPhoneDelegate>& delegate) override { delegate_ = delegate; }

    // Nothing while a load runs.
    void loadData();
    // The tapped address becomes the default, unless it is already.
    void setDefaultAddressAtIndex(NSUInteger index);
    // The buttons of a row: their tag is the row's section.
    void editButtonAction(UIControl& sender);
    void deleteButtonAction(UIControl& sender);
    void addButtonAction(UIControl& sender);
    void didDismissWithButtonIndex(AlertView_iPhone& alertView, NSInteger buttonIndex) override;
    // In selection mode the default address (or nil) goes to the delegate first.
    bool backButtonAction(UIControl* sender) override;

    void manageAddressViewControllerDidAddAddress(AddressEditorScreen& editor) override;
    void manageAddressViewControllerDidEditAddress(AddressEditorScreen& editor) override;

    NSInteger numberOfSectionsInTableView(UITableView& tableView) override;
    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForFooterInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForFooterInSection(UITableView& tableView, NSInteger section) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

    std::optional<bool> scrollViewIsLoading(UIScrollView& /*scrollView*/) override { return isLoading_; }
    void scrollViewDidRefresh(UIScrollView& scrollView) override;
    void scrollViewDidScroll(UIScrollView& scrollView) override;
    void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) override;

    const Value& dataSource() const { return dataSource_; }
    bool isLoading() const { return isLoading_; }
    bool isNeedRefresh() const { return isNeedRefresh_; }
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }

private:
    // The first address marked as the default; nil when none is.
    Value defaultAddress() const;
    // Where the address with this id is listed now; npos when it is not.
    NSUInteger indexOfAddressId(int64_t addressId) const;
    void deleteAddress(int64_t addressId);
    void pushEditor(const Value& addressInfo, const std::string& storeCode);
    void loadFinished();
    std::shared_ptr<UIView> emptyStateView();

    bool isSelectionMode_ = false;
    std::string storeCode_;
    std::weak_ptr<AddressViewController_iPhoneDelegate> delegate_;
    Value dataSource_ = Value::mutableArray();
    bool isLoading_ = false;
    bool isNeedRefresh_ = false;
    std::shared_ptr<UITableView> tableView_;
};
