#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/BaseViewController_iPhone.h"
#include "common/TouchBlock.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"

struct NSNotification;
class CLGeocoder;
class GoodTasteCityListViewController_iPhoneDelegate;
class NSTimer;
class UIButton;
class UILabel;
class UITableView;

// The restaurant list's city picker: the cities of the application's area list filed under the
// letters A to Z and "#", an alphabet strip on the right edge to jump by letter, and the city of the
// member's position at the top. A chosen city is looked up by the geocoder and handed to the delegate
// with the position found; the picker does not close itself. While a chosen city is being looked up
// the application takes no touches. Made with make(); main thread only.
class GoodTasteCityListViewController_iPhone : public BaseViewController_iPhone,
                                               public UITableViewDataSource,
                                               public UITableViewDelegate {
public:
    static constexpr const char* kCellIdentifier = "queueCityCellIdentifier";
    static constexpr CGFloat kIndexWidth = 28;
    static constexpr CGFloat kRowHeight = 44;
    static constexpr CGFloat kHeaderHeight = 30;
    static constexpr CGFloat kLocationHeight = 44;
    static constexpr CGFloat kTipSide = 50;
    static constexpr double kTipDuration = 2.0;

    ~GoodTasteCityListViewController_iPhone() override;
    void init() override;
    void loadView() override;
    void viewDidLoad() override;
    // The strip's letters follow its height.
    void viewDidLayoutSubviews() override;

    // Reads the area list, files its cities and reloads.
    void refreshData();
    // Each group: {"title": its letter, "city": [names in the area list's order]}; letters without a
    // city left out.
    static Value groupCityList(const std::vector<std::string>& cities);
    // The non-empty "name" of every "city" of every "province" of the area document, in document order;
    // nothing for a file that is missing or not XML. Never reaches for the network or outside entities.
    static std::vector<std::string> areaCityNames(const std::string& path);

    void updateCityName();
    void userDefaultsDidChanged(const NSNotification& notification);
    void reloadIndexView();
    void titleButtonAction(UIButton& sender);
    void indexGestureRecognizerAction(UIGestureRecognizer& recognizer);
    void showTips();
    void hideTips();

    // Tells the delegate, then goes.
    bool backButtonAction(UIControl* sender) override;

    NSInteger numberOfSectionsInTableView(UITableView& tableView) override;
    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForFooterInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForFooterInSection(UITableView& tableView, NSInteger section) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

    std::shared_ptr<GoodTasteCityListViewController_iPhoneDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<GoodTasteCityListViewController_iPhoneDelegate>& delegate) { delegate_ = delegate; }

    const Value& dataSource() const { return dataSource_; }
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    const std::shared_ptr<UIView>& indexView() const { return indexView_; }
    const std::shared_ptr<UILabel>& tipLabel() const { return tipLabel_; }
    const std::shared_ptr<UILabel>& locationLabel() const { return locationLabel_; }
    bool isGeocoding() const { return touchBlock_.isHeld(); }

private:
    std::string cityAt(const NSIndexPath& indexPath) const;
    void stopObservingDefaults();
    void cancelTipHiding();

    Value dataSource_ = Value::mutableArray();
    std::weak_ptr<GoodTasteCityListViewController_iPhoneDelegate> delegate_;

    std::shared_ptr<UITableView> tableView_;
    std::shared_ptr<UIView> locationContainer_;
    std::shared_ptr<UILabel> locationLabel_;
    std::shared_ptr<UIView> indexView_;
    std::shared_ptr<UILabel> tipLabel_;
    std::shared_ptr<NSTimer> hideTipsTimer_;
    std::shared_ptr<CLGeocoder> locationGeocoder_;
    std::shared_ptr<CLGeocoder> cityGeocoder_;
    bool observingDefaults_ = false;
    CGFloat stripHeight_ = 0;
    // Held from a city's choice until the geocoder has answered, or the picker has gone.
    TouchBlock touchBlock_;
};
