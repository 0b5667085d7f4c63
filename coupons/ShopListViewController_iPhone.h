#pragma once

#include <memory>
#include <optional>

#include "common/BaseViewController_iPhone.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"

class UITableView;

// The shops in which a coupon can be used, each with its name, telephone, address and a call button;
// pushed by the store coupon's detail when the coupon applies in more than one. Opened by name
// ("ShopListViewController_iPhone"). Made with make(); main thread only.
class ShopListViewController_iPhone : public BaseViewController_iPhone,
                                      public UITableViewDataSource,
                                      public UITableViewDelegate {
public:
    ~ShopListViewController_iPhone() override;
    void loadView() override;
    void viewDidLoad() override;

    // The shop records, set before the push.
    const Value& shopDataSource() const { return shopDataSource_; }
    void setShopDataSource(const Value& shopDataSource) { shopDataSource_ = shopDataSource; }

    // The call button of a row (its tag is the row): the alert offering the shop's number.
    void phoneButtonAction(UIControl& sender);
    // Dials the shop of the last button pressed unless the alert was cancelled.
    void didDismissWithButtonIndex(AlertView_iPhone& alertView, NSInteger buttonIndex) override;

    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    NSInteger index() const { return index_; }

private:
    static constexpr NSInteger kCallAlertTag = 7110;

    NSUInteger shopCount() const { return shopDataSource_.isArray() ? shopDataSource_.count() : 0; }
    std::string phoneOfShop(NSInteger index) const;

    Value shopDataSource_;
    NSInteger index_ = 0;
    std::shared_ptr<UITableView> tableView_;
};
