/*
 * Declares a screen that is its own table's data source and delegate and keeps its choices as
 * plain numbers. A caller sets these numbers and the delegate beforehand; the delegate is called
 * back with the controller itself, so it reads the confirmed choices through the getters.
 */
#pragma once

#include <memory>

#include "common/BaseViewController_iPhone.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"

// Named without its header: the weak_ptr member and the references below need no complete type.
class DeliveryWayViewController_iPhoneDelegate;
class UIButton;
class UIControl;
class UITableView;

// Home delivery with a preferred kind of day, or self-pickup, chosen on two tabs and confirmed to a
// delegate. Way 0 is home delivery, 1 self-pickup; day kinds 1 working days, 2 weekends, 3 any day.
// Made with make(); main thread only.
class DeliveryWayViewController_iPhone : public BaseViewController_iPhone,
                                         public UITableViewDataSource,
                                         public UITableViewDelegate {
public:
    void loadView() override;
    void viewDidLoad() override;

    bool enableSelfDelivery() const { return enableSelfDelivery_; }
    // Stores the flag and nothing more, so a call on its own changes no view that is already
    // built.
    void setEnableSelfDelivery(bool enable) { enableSelfDelivery_ = enable; }
    double currentTimeInterval() const { return currentTimeInterval_; }
    // Keeps the start of that day in local time.
    void setCurrentTimeInterval(double interval);
    NSInteger deliveryWay() const { return deliveryWay_; }
    void setDeliveryWay(NSInteger way);
    NSInteger deliveryDay() const { return deliveryDay_; }
    void setDeliveryDay(NSInteger day) { deliveryDay_ = day; }
    NSInteger deliveryDayOrNight() const { return deliveryDayOrNight_; }
    void setDeliveryDayOrNight(NSInteger kind) { deliveryDayOrNight_ = kind; }
    // Null when no delegate was set or when it has since been destroyed, so test the result before
    // calling it.
    std::shared_ptr<DeliveryWayViewController_iPhoneDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<DeliveryWayViewController_iPhoneDelegate>& delegate) { delegate_ = delegate; }

    void tabButtonAction(UIControl& sender);
    void radioButtonAction(UIControl& sender);
    void confirmButtonAction(UIControl& sender);

    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForFooterInSection(UITableView& tableView, NSInteger section) override;

    const std::shared_ptr<UIButton>& homeDeliveryButton() const { return homeDeliveryButton_; }
    const std::shared_ptr<UIButton>& selfDeliveryButton() const { return selfDeliveryButton_; }
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    const std::shared_ptr<UIButton>& confirmButton() const { return confirmButton_; }

private:
    void showWay();

    // The four view pointers start null, and the public accessors return them as they are: test
    // them before the views exist.
    std::shared_ptr<UIButton> homeDeliveryButton_;
    std::shared_ptr<UIButton> selfDeliveryButton_;
    std::shared_ptr<UITableView> tableView_;
    std::shared_ptr<UIButton> confirmButton_;
    bool enableSelfDelivery_ = false;
    double currentTimeInterval_ = 0;
    NSInteger deliveryWay_ = 0;
    NSInteger deliveryDay_ = 1;
    // Starts at 1 because the day kinds are numbered from 1; 0 names none of them.
    NSInteger deliveryDayOrNight_ = 1;
    // Held weakly, so the screen does not keep its delegate alive and the two can refer to each
    // other without a cycle.
    std::weak_ptr<DeliveryWayViewController_iPhoneDelegate> delegate_;
};
