#pragma once

#include <memory>
#include <optional>
#include <string>

#include "common/BaseViewController_iPhone.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "quick_delivery/CityListViewController_iPhoneDelegate.h"

class UITableView;

// The cities with delivery ranges, one row each, in which the address search matches addresses. It is
// pushed without the navigation's own animation under a transition of its opener and closes with a
// reveal towards the bottom, so it reads like a sheet over the search. Made with make(); main thread only.
class CityListViewController_iPhone : public BaseViewController_iPhone,
                                      public UITableViewDataSource,
                                      public UITableViewDelegate {
public:
    static constexpr const char* kDefaultCityName = "深圳市";
    static constexpr CGFloat kRowHeight = 50;
    static constexpr double kCloseDuration = 0.5;

    ~CityListViewController_iPhone() override;
    void loadView() override;
    void viewDidLoad() override;

    const std::string& cityName() const { return cityName_; }
    void setCityName(std::string cityName) { cityName_ = std::move(cityName); }
    const Value& dataSource() const { return dataSource_; }
    void setDataSource(const Value& dataSource) { dataSource_ = dataSource; }
    std::shared_ptr<CityListViewController_iPhoneDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<CityListViewController_iPhoneDelegate>& delegate) { delegate_ = delegate; }
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }

    // A tap of the close button runs the reveal; a close without a sender goes without it.
    bool backButtonAction(UIControl* sender) override;

    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForFooterInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

private:
    void loadBackAnimation();
    NSUInteger rowCount() const;

    std::string cityName_;
    Value dataSource_;
    std::weak_ptr<CityListViewController_iPhoneDelegate> delegate_;
    std::shared_ptr<UITableView> tableView_;
};
