#pragma once

#include <memory>
#include <string>

#include "common/BaseViewController_iPhone.h"
#include "common/ScreenRequests.h"
#include "common/TouchBlock.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "stores/RestaurantDetailView_iPhoneDelegate.h"

class AlertView_iPhone;
class KZLabel;
class RestaurantDetailView_iPhone;
class UIButton;
class UILabel;
class UITableView;
class UITextField;

// One restaurant of the queueing service: its queue types with the tables waiting in each, then either
// the take-a-number box (the distance, the restaurant's distance limit and the button) or its notice,
// then its information. Taking a number asks for the party's size, sends it with the member's mobile
// number and, once the number is given, tells the member's list of numbers, shows the service's words
// and closes itself two seconds later. While the number is being taken, and for those two seconds, the
// application takes no touches. Opened from the restaurant list with the restaurant's record. Made
// with make(); main thread only.
class GoodTasteDetailViewController_iPhone : public BaseViewController_iPhone,
                                             public UITableViewDataSource,
                                             public UITableViewDelegate,
                                             public RestaurantDetailView_iPhoneDelegate {
public:
    static constexpr CGFloat kRowHeight = 44;
    static constexpr CGFloat kHeaderHeight = 35;
    static constexpr double kClosingDelay = 2.0;

    ~GoodTasteDetailViewController_iPhone() override;
    // Keeps a copy of the session of this moment: its mobile number goes with a number taken.
    void init() override;
    void loadView() override;
    void viewDidLoad() override;

    // The restaurant's record from the list (an own copy); its name becomes the title until the view
    // loads.
    const Value& shopQueueInfo() const { return shopQueueInfo_; }
    void setShopQueueInfo(const Value& info);

    void refreshData();
    void showShopInfo(const Value& info);
    void modifyFootViewHeight();
    void receiveButtonAction(UIControl& sender);
    void reqCodeRequestWithPeoples(NSUInteger peoples);

    // The party-size alert; other alerts go to the base.
    void didDismissWithButtonIndex(AlertView_iPhone& alertView, NSInteger buttonIndex) override;
    void restaurantDetailViewDidPressAddress(RestaurantDetailView_iPhone& view) override;
    bool backButtonAction(UIControl* sender) override;

    NSInteger numberOfSectionsInTableView(UITableView& tableView) override;
    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView& tableView, NSInteger section) override;

    const std::string& merchantId() const { return merchantId_; }
    const Value& dataSource() const { return dataSource_; }
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    const std::shared_ptr<UIView>& footView() const { return footView_; }
    const std::shared_ptr<UIView>& queueNumberView() const { return queueNumberView_; }
    const std::shared_ptr<UIView>& noQueueNumberView() const { return noQueueNumberView_; }
    const std::shared_ptr<RestaurantDetailView_iPhone>& restaurantDetailView() const { return restaurantDetailView_; }
    const std::shared_ptr<UILabel>& distanceLabel() const { return distanceLabel_; }
    const std::shared_ptr<UILabel>& limitLabel() const { return limitLabel_; }
    const std::shared_ptr<UIButton>& receiveButton() const { return receiveButton_; }
    const std::shared_ptr<KZLabel>& remarkLabel() const { return remarkLabel_; }
    const std::shared_ptr<UILabel>& noticeLabel() const { return noticeLabel_; }
    const std::shared_ptr<UILabel>& friendLabel() const { return friendLabel_; }
    bool isTakingNumber() const { return touchBlock_.isHeld(); }

private:
    void buildQueueNumberView(CGFloat width);
    void buildNoQueueNumberView(CGFloat width);

    Value shopQueueInfo_;
    std::string merchantId_;
    Value userInfo_;
    Value dataSource_ = Value::mutableArray();

    std::shared_ptr<UITableView> tableView_;
    std::shared_ptr<UIView> footView_;
    std::shared_ptr<UIView> queueNumberView_;
    std::shared_ptr<UILabel> distanceLabel_;
    std::shared_ptr<UILabel> limitLabel_;
    std::shared_ptr<UIButton> receiveButton_;
    std::shared_ptr<KZLabel> remarkLabel_;
    std::shared_ptr<UIView> noQueueNumberView_;
    std::shared_ptr<UILabel> noticeLabel_;
    std::shared_ptr<UILabel> friendLabel_;
    std::shared_ptr<RestaurantDetailView_iPhone> restaurantDetailView_;
    bool hasFooter_ = false;

    std::shared_ptr<AlertView_iPhone> peopleAlert_;
    std::shared_ptr<UITextField> peopleTextField_;
    // Held from a take-a-number request until its answer, and after a number was given until the
    // screen closes.
    TouchBlock touchBlock_;
    // What the screen asked for itself: whatever is still out ends when the screen goes.
    ScreenRequests requests_;
};
