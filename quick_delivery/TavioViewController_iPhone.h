#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "KZLibraries/KZScrollViewDelegate.h"
#include "common/BaseViewController_iPhone.h"
#include "common/ScreenRequests.h"
#include "common/StoreHomeScreen.h"
#include "common/TouchBlock.h"
#include "goods/SearchPromptView_iPhoneDelegate.h"
#include "home/TabModuleView_iPhoneDelegate.h"
#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "platform/uikit/UITextFieldDelegate.h"
#include "quick_delivery/AddressSearchViewController_iPhoneDelegate.h"

class AlertView_iPhone;
class SearchPromptView_iPhone;
class UIButton;
class UIGestureRecognizer;
class UILabel;
class UITableView;
class UITextField;
class UIView;

// The home of the quick-delivery mode: one nearby store's page, the server's modules drawn by the
// module row cell, under a strip with the goods search and the scanner. The store comes from the last
// chosen delivery address, else the store nearest the device, else the user picks an address in the
// address search (opened by itself once the delivery cities are known). While on screen the floating
// cart bar shows, and the application stays in the quick-delivery mode.
//
// The address search, the goods list and the scanner are opened by their class names. The link router
// makes this screen by name. Made with make(); main thread only.
class TavioViewController_iPhone : public BaseViewController_iPhone,
                                   public StoreHomeScreen,
                                   public UITableViewDataSource,
                                   public UITableViewDelegate,
                                   public KZScrollViewDelegate,
                                   public UITextFieldDelegate,
                                   public TabModuleView_iPhoneDelegate,
                                   public SearchPromptView_iPhoneDelegate,
                                   public AddressSearchViewController_iPhoneDelegate {
public:
    static constexpr const char* kLastChooseAddressKey = "lastChooseAddressInfoForTavio";
    static constexpr const char* kNearestStoreDomain = "nearest_store";
    static constexpr NSInteger kQuickDeliveryMode = 2;
    static constexpr NSInteger kUnsupportedAlertTag = 100;
    static constexpr CGFloat kStripHeight = 44;
    static constexpr CGFloat kScanButtonWidth = 72;
    static constexpr CGFloat kCartBarHeight = 50;
    static constexpr double kAfterAlertDelay = 0.3;
    static constexpr double kAlertAgainDelay = 0.5;
    static constexpr double kOpenSearchDelay = 0.3;
    static constexpr int64_t kSearchPlaceholderTextId = 2;
    static constexpr CGFloat kNothing = 0.01;
    static constexpr double kSearchLayoutFadeDuration = 0.2;

    ~TavioViewController_iPhone() override;
    void init() override;
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // The current store-and-address record; an equal record changes nothing.
    const Value& storeInfo() const { return storeInfo_; }
    void setStoreInfo(const Value& storeInfo);
    // Another home's choice: the app shops from one quick-delivery store at a time, as its one cart bar
    // has one store. The home takes the record and its title (no flush: the choosing home sent it), and
    // a stack it lies on that is not the tab shown goes back to it, so that no screen of the store left
    // is seen again.
    void followChosenStore(const Value& storeInfo);
    std::string storeCode() const override { return storeCode_; }
    // Asks for the store page, unless a request runs.
    void refreshData();
    void refreshHotSearchData();
    void loadSearchPhaceholder();
    // The delivery cities; the address search opens by itself when no store is known.
    void loadCityList();
    // Opens the address search for the current city.
    void addressButtonAction();
    void scanButtonAction();
    void searchWithKeyword(const std::string& keyword);

    // The title of a record: its street, else its area, else province (once when it is the city),
    // city and county.
    static std::string addressTitleForInfo(const Value& info);
    // The code of a record's store: "mall_id", else "merchant_code", else "store_code"; empty when none.
    static std::string storeCodeForInfo(const Value& info);
    // For when the member leaves: a saved address of his, the last chosen, keeps where it lies and
    // the store delivering there, not his consignee, phone and details, for whoever comes next.
    static void forgetMemberAddress();

    NSInteger numberOfSectionsInTableView(UITableView& tableView) override;
    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForFooterInSection(UITableView& tableView, NSInteger section) override;
    // A space between modules higher than a point is edged by a hairline above and below.
    std::shared_ptr<UIView> viewForFooterInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

    void scrollViewDidScroll(UIScrollView& scrollView) override;
    void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) override;
    std::optional<bool> scrollViewIsLoading(UIScrollView& scrollView) override;
    void scrollViewDidRefresh(UIScrollView& scrollView) override;

    bool textFieldShouldBeginEditing(UITextField& textField) override;
    void textFieldDidBeginEditing(UITextField& textField) override;
    void textFieldDidEndEditing(UITextField& textField) override;
    bool textFieldShouldClear(UITextField& textField) override;
    bool textFieldShouldReturn(UITextField& textField) override;
    // Typing while the field is edited; a composition still under way is not yet a keyword.
    void searchTextDidChange();
    void searchPromptViewDidSelect(SearchPromptView_iPhone& searchPromptView) override;
    void keyboardWillShowFromRect(CGRect fromRect, CGRect toRect, double duration, NSInteger curve) override;
    void keyboardWillHideFromRect(CGRect fromRect, CGRect toRect, double duration, NSInteger curve) override;
    // No back swipe while the search field is edited.
    bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override;
    bool backButtonAction(UIControl* sender) override;
    void didSelectTabWithIndex(TabModuleView_iPhone& tabModuleView, NSInteger index) override;
    void didDismissWithButtonIndex(AlertView_iPhone& alertView, NSInteger buttonIndex) override;
    void didSelectCityWithInfo(UIViewController& addressSearch, const Value& info) override;
    void addressSearchViewControllerDidCancel(UIViewController& addressSearch) override;

    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    const std::shared_ptr<UIButton>& addressButton() const { return addressButton_; }
    const std::shared_ptr<UILabel>& storeNameLabel() const { return storeNameLabel_; }
    const std::shared_ptr<UITextField>& searchTextField() const { return searchTextField_; }
    const std::shared_ptr<UIButton>& scanButton() const { return scanButton_; }
    const std::shared_ptr<AlertView_iPhone>& unsupportedAlert() const { return alertView_; }
    const std::shared_ptr<SearchPromptView_iPhone>& searchPromptView() const { return searchPromptView_; }
    const Value& dataSource() const { return dataSource_; }
    const Value& cityList() const { return cityList_; }
    NSInteger selectedCityIndex() const { return selectedCityIndex_; }
    const Value& hotSearchDataInfo() const { return hotSearchDataInfo_; }
    const std::string& placeholderLink() const { return placeholderLink_; }
    bool isLoading() const { return isLoading_; }
    // The store the page under way (or the last one) was asked for.
    const std::string& pageStoreCode() const { return pageStoreCode_; }
    std::string addressTitle() const;

private:
    void setAddressTitle(const std::string& title);
    // The navigation items and the strip outside editing: address title, store name, back button,
    // the field and the scan button in the strip.
    void showNormalLayout();
    // While editing: the field across the bar with a cancel button, the prompt over the screen.
    void showEditLayout();
    // The prompt gets the field's text as its keyword; an empty one brings the hot lists first.
    void updatePromptKeyword();
    void handHotListsToPrompt();
    void matchCity();
    void dropAlert();
    // In the window and on top of its stack: what the person sees.
    bool isShown() const;
    void showStoreName();
    Value moduleAt(NSInteger section) const;
    NSInteger selectedTabAt(NSInteger section) const;
    void useNearestStore(const Value& nearest);
    // setStoreInfo, flushing the cart for the store when it is chosen here.
    void takeStoreInfo(const Value& storeInfo, bool flush);
    // The live homes, for a choice made on one to reach the others.
    static std::vector<std::weak_ptr<TavioViewController_iPhone>>& homes();

    Value storeInfo_;
    std::string storeCode_;
    Value dataSource_;
    Value selectedTabIndexList_;
    Value cityList_;
    NSInteger selectedCityIndex_ = 0;
    Value hotSearchDataInfo_;
    std::string placeholderLink_;
    bool isLoading_ = false;
    // The store whose page was asked for last: an answer for another than the one chosen now is not
    // shown, and the chosen store's page is asked when that load ends.
    std::string pageStoreCode_;
    std::shared_ptr<AlertView_iPhone> alertView_;
    // The alert came while the home was not seen: it shows when the home appears.
    bool alertOwed_ = false;
    // The home showed the cart bar at its last appearance and has not hidden it since.
    bool showsBar_ = false;

    std::shared_ptr<UIButton> addressButton_;
    std::shared_ptr<UILabel> storeNameLabel_;
    std::shared_ptr<UIView> searchStrip_;
    std::shared_ptr<UITextField> searchTextField_;
    std::shared_ptr<UIButton> scanButton_;
    std::shared_ptr<UITableView> tableView_;
    std::shared_ptr<SearchPromptView_iPhone> searchPromptView_;
    // The application's touches while a step after the alert waits: one level per wait, each ended
    // by its own step or when the screen goes.
    TouchBlock alertTouchBlock_;
    TouchBlock refreshTouchBlock_;
    // The application's touches while the address search waits to open by itself.
    TouchBlock searchTouchBlock_;
    // What the screen asked for itself: whatever is still out ends when the screen goes.
    ScreenRequests requests_;
};
