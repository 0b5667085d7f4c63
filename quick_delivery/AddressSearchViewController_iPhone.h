/*
 * Declares a screen that is its own table data source, text field delegate and request delegate,
 * so typing, matching and listing meet in one object. The opener supplies the cities, the index of
 * the current one and a delegate through the setters. A keyword goes out by
 * searchAddressWithKeyword() for the city at that index, and the answer comes back through the
 * request callbacks. Two further lists report to it as well: one sends a picked city, the other a
 * picked nearby address. The fields below are the state shared by these paths.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "KZLibraries/KZRequestOperationDelegate.h"
#include "common/BaseViewController_iPhone.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "platform/uikit/UITextFieldDelegate.h"
#include "quick_delivery/AddressSearchScreen.h"
#include "quick_delivery/CityListViewController_iPhoneDelegate.h"
#include "quick_delivery/NearByAddressListViewController_iPhoneDelegate.h"

// Forward declarations are enough here because the members hold these classes through shared_ptr,
// which takes its deleter when the object is created. Code that calls into them needs the full
// headers.
class KZRequestOperation;
class UIButton;
class UIGestureRecognizer;
class UITableView;
class UITextField;
class NearByAddressListViewController_iPhone;
class TavioSearchLocationTableViewCell_iPhone;

// Where the goods of the quick-delivery mode go: an address typed in the field is matched by the
// service to the delivery ranges of the chosen city's stores, and the picked result is handed
// unchanged to the delegate, which switches to the store it names. The city is picked in the city
// list under the title button. Made with make(); main thread only.
class AddressSearchViewController_iPhone : public BaseViewController_iPhone,
                                           public AddressSearchScreen,
                                           public UITableViewDataSource,
                                           public UITableViewDelegate,
                                           public UITextFieldDelegate,
                                           public KZRequestOperationDelegate,
                                           public CityListViewController_iPhoneDelegate,
                                           public NearByAddressListViewController_iPhoneDelegate {
public:
    static constexpr CGFloat kResultRowHeight = 55;
    static constexpr CGFloat kTableTop = 40;
    static constexpr CGFloat kCityTitleMaxWidth = 150;
    static constexpr CGFloat kCityImageWidth = 15;
    static constexpr CGFloat kCityButtonPadding = 9;
    // The same 0.5 as CityListViewController_iPhone::kCloseDuration, which times the closing of
    // that list. Change both together if opening and closing are to take equally long.
    static constexpr double kCityListDuration = 0.5;
    static constexpr CGFloat kLocationRowHeight = 65;
    // The nearest delivery address is taken for the located one only this close.
    static constexpr double kDeliveryDistance = 500;

    ~AddressSearchViewController_iPhone() override;
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Kept weakly, so this screen doesn't keep its opener alive. The pointer has to be locked
    // before each use and may turn out empty.
    void setDelegate(const std::weak_ptr<AddressSearchViewController_iPhoneDelegate>& delegate) override { delegate_ = delegate; }
    void setAvailableCities(const Value& cities) override { availableCityList_ = cities; }
    // Stored without a range check, so it may be set before or after the cities. The check belongs
    // to currentCity(): with three cities, index 3 is accepted here but yields nil there.
    void setSelectedIndex(NSInteger index) override { selectedIndex_ = index; }
    NSInteger selectedIndex() const { return selectedIndex_; }

    // Matches the keyword in the current city; the same keyword again, or no city, sends nothing.
    void searchAddressWithKeyword(const std::string& keyword);
    void resetTitleButtonState();
    void cityButtonAction();
    bool backButtonAction(UIControl* sender) override;
    // No back swipe while the field is edited.
    bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override;

    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForFooterInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForFooterInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

    bool textFieldShouldBeginEditing(UITextField& textField) override;
    bool textFieldShouldClear(UITextField& textField) override;
    bool textFieldShouldReturn(UITextField& textField) override;
    // Not marked as an override, unlike the three text field methods above, so it has to be
    // connected to the field's change event or called directly.
    void searchTextDidChange();

    void keyboardWillShowFromRect(CGRect fromRect, CGRect toRect, double duration, NSInteger curve) override;
    void keyboardWillHideFromRect(CGRect fromRect, CGRect toRect, double duration, NSInteger curve) override;

    void didFinishWithResponse(const std::shared_ptr<KZRequestOperation>& operation, const NSHTTPURLResponse& response,
                               const NSData& receiveData) override;
    void didFailWithError(const std::shared_ptr<KZRequestOperation>& operation, const NSError& error) override;
    // Comes from the city list and carries a city. The method of the same name on delegate_ takes
    // a UIViewController and carries the chosen address with its store, so the two must not be
    // mixed up.
    void didSelectCityWithInfo(CityListViewController_iPhone& cityList, const Value& info) override;
    void didSelectAddress(NearByAddressListViewController_iPhone& list, const Value& address) override;
    void locationButtonAction();
    const std::shared_ptr<NearByAddressListViewController_iPhone>& nearByController() const { return nearByController_; }

    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    const std::shared_ptr<UITextField>& searchTextField() const { return searchTextField_; }
    const std::shared_ptr<UIButton>& cityButton() const { return cityButton_; }
    const Value& searchList() const { return searchList_; }
    const Value& addressList() const { return addressList_; }
    NSInteger numberOfSectionsInTableView(UITableView& tableView) override;
    // An optional, so that having no keyword can be told apart from having an empty one.
    const std::optional<std::string>& keywordString() const { return keywordString_; }
    bool isSearchMode() const { return isSearchMode_; }

private:
    // The current city; nil when the index is outside the list.
    Value currentCity() const;
    void dropMatchRequest();
    // Private, while isSearchMode() is public: outside code can read the mode but has no setter
    // for it.
    void setSearchMode(bool on);

    std::weak_ptr<AddressSearchViewController_iPhoneDelegate> delegate_;
    Value availableCityList_;
    // Starts at 0, which makes the first city the current one until the opener sets another index.
    NSInteger selectedIndex_ = 0;
    Value searchList_;
    Value addressList_;
    void loadSavedAddresses();
    std::optional<std::string> keywordString_;
    bool isSearchMode_ = false;
    std::shared_ptr<KZRequestOperation> matchRequest_;
    std::string cityName_;
    std::shared_ptr<UITableView> tableView_;
    std::shared_ptr<UITextField> searchTextField_;
    std::shared_ptr<UIButton> cityButton_;
    // Owned strongly here, while that list holds its delegate as a weak_ptr, so the two don't keep
    // each other alive. A delegate pointer made strong on that side would close the cycle.
    std::shared_ptr<NearByAddressListViewController_iPhone> nearByController_;
    std::shared_ptr<TavioSearchLocationTableViewCell_iPhone> locationCell_;
};
