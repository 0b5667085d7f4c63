#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "KZLibraries/KZScrollViewDelegate.h"
#include "common/BaseViewController_iPhone.h"
#include "common/PagedListKey.h"
#include "common/ScreenRequests.h"
#include "platform/device/CLLocation.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "platform/uikit/UITextFieldDelegate.h"
#include "stores/GoodTasteCityListViewController_iPhoneDelegate.h"

struct NSNotification;
class CLGeocoder;
class SearchContainerView;
class UIButton;
class UITableView;
class UITextField;

// The first tab of the queueing section: restaurants of the outside queueing service near the member
// or in a chosen city, 20 a page, with the tables waiting at each. A search field stands in place of
// the title and a city button on the right; the list refreshes when pulled down and asks for the next
// page as its end comes near. A restaurant opens its detail; the city button opens the city picker.
//
// Until the application has a position the list asks without one, and asks again at the first
// position, unless the member has chosen a city meanwhile: a city he chose stays, and the geocoder's
// city never replaces it. Only the newest request counts: the answer of one that a refresh, a search
// or a city choice overtook is dropped, so the rows never mix two cities or two searches. A first page
// asks for the text in the field and the city of the button; the next pages keep the text, the city
// and the point of the rows' first page, whatever the field or the button says meanwhile. The rows of
// one city go as soon as another is chosen. Made with make(); main thread only.
class GoodTasteListViewController_iPhone : public BaseViewController_iPhone,
                                           public UITableViewDataSource,
                                           public UITableViewDelegate,
                                           public KZScrollViewDelegate,
                                           public UITextFieldDelegate,
                                           public GoodTasteCityListViewController_iPhoneDelegate {
public:
    static constexpr int32_t kPageSize = 20;
    static constexpr CGFloat kCityButtonHeight = 40;
    static constexpr CGFloat kCityButtonMinimumWidth = 25;
    static constexpr CGFloat kCityButtonMaximumWidth = 66;
    static constexpr double kSearchCoverFadeDuration = 0.2;

    ~GoodTasteListViewController_iPhone() override;
    void loadView() override;
    void viewDidLoad() override;

    // One page of restaurants, page pageIndex: for the first page, the city (the kept one when none),
    // the coordinate (the kept one for 0,0) and the search text of the field; for the next ones, the
    // city, point and text of the rows.
    void nearbyQueueRequestWithCity(const std::optional<std::string>& city, CLLocationCoordinate2D coordinate,
                                    bool showLoadingView);
    // The first page again, at the application's position (the kept one while it has none).
    void refreshData();
    void setupUserLocation();
    void userDefaultsDidChanged(const NSNotification& notification);
    // The city of the application's position, by the geocoder, onto the city button.
    void updateCityName();
    // The city button, titled with the city without its "地区" or "市".
    void setupRightItemWithTitle(const std::optional<std::string>& title);
    void setupNavigationItems();
    void setupSearchItems();
    void cityButtonAction(UIControl& sender);
    void cancelButtonAction(UIControl& sender);

    // The city picker.
    void goodTasteCityListViewControllerDidCancel(GoodTasteCityListViewController_iPhone& controller) override;
    void didSelectCity(GoodTasteCityListViewController_iPhone& controller, const std::string& city,
                       CLLocationCoordinate2D coordinate) override;
    bool answersDidSelectCity() const override { return true; }

    // Pops the whole queueing section.
    bool backButtonAction(UIControl* sender) override;
    // No swipe back here.
    bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override;

    // The list.
    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForFooterInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForFooterInSection(UITableView& tableView, NSInteger section) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

    std::optional<bool> scrollViewIsLoading(UIScrollView& /*scrollView*/) override { return isLoading_; }
    void scrollViewDidRefresh(UIScrollView& scrollView) override;
    void scrollViewDidScroll(UIScrollView& scrollView) override;
    void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) override;

    // The search field.
    bool textFieldShouldBeginEditing(UITextField& textField) override;
    bool textFieldShouldReturn(UITextField& textField) override;
    void textFieldDidEndEditing(UITextField& textField) override;

    const std::optional<std::string>& cityString() const { return cityString_; }
    CLLocationCoordinate2D currentCoordinate() const { return currentCoordinate_; }
    const Value& dataSource() const { return dataSource_; }
    NSUInteger pageIndex() const { return pageIndex_; }
    bool isLoading() const { return isLoading_; }
    // Whether a request has been sent and not yet answered.
    bool isAwaitingAnswer() const { return awaitedPage_.has_value(); }
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    const std::shared_ptr<UITextField>& searchTextField() const;
    const std::shared_ptr<UIView>& searchPromptView() const { return searchPromptView_; }
    const std::shared_ptr<UIButton>& cityButton() const { return cityButton_; }

private:
    // The field's text without blanks at either end and without "/".
    std::string searchText() const;
    void handleReply(uint64_t request, NSUInteger page, const std::string& text, const std::string& city,
                     CLLocationCoordinate2D at, const Value& reply);
    // A lost page 0 leaves the rows, and the field shows their search again.
    void handleFailure(uint64_t request, NSUInteger page, const std::string& text);
    // What every answer ends with: the pull animations, the flag, the list shown.
    void finishRequest(NSUInteger page);
    void stopObservingDefaults();
    std::shared_ptr<UIView> emptyStateView();

    std::optional<std::string> cityString_;
    CLLocationCoordinate2D currentCoordinate_{};
    Value dataSource_ = Value::mutableArray();
    NSUInteger pageIndex_ = 0;
    // The search text of the rows, the city ("cname", none when empty) and point their first page was
    // asked in and their last page: a first page that fails leaves the rows, and their next page, as
    // they were.
    std::string listedText_;
    std::string listedCity_;
    CLLocationCoordinate2D listedCoordinate_{};
    NSUInteger listedPage_ = 0;
    // The city the member chose (none until he chooses one); rows of another go at once.
    std::string chosenCity_;
    PagedListKey listKey_;
    bool isLoading_ = false;
    // The newest request; answers of older ones are dropped.
    uint64_t latestRequest_ = 0;
    // The page of the request being awaited, if any.
    std::optional<NSUInteger> awaitedPage_;
    bool observingDefaults_ = false;

    std::shared_ptr<UITableView> tableView_;
    std::shared_ptr<SearchContainerView> searchContainer_;
    std::shared_ptr<UIView> searchPromptView_;
    std::shared_ptr<UIButton> cityButton_;
    std::shared_ptr<CLGeocoder> geocoder_;
    // What the screen asked for itself: whatever is still out ends when the screen goes.
    ScreenRequests requests_;
};
