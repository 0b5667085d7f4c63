/*
 * Drives the quick-delivery home: a table of one store's modules under a search strip, with the
 * delivery address in the navigation bar. An address record is the source of everything:
 * takeStoreInfo() draws a store code from it, then hands that code to the page load, the hot
 * searches, the prompt and the shared cart bar. Replies come back through weak references and are
 * checked against the store chosen by then. The homes alive are kept in one list, so a choice made
 * on one is followed by the others. Everything here assumes the main thread.
 */
#include "quick_delivery/TavioViewController_iPhone.h"

#include <algorithm>
#include <utility>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "KZLibraries/Additions/UIView+KZLibraries.h"
#include "KZLibraries/KZRequestOperation.h"
#include "account/SessionRecord.h"
#include "app/AppDelegate_iPhone.h"
#include "app/UITabbarController_iPhone.h"
#include "common/AlertView_iPhone.h"
#include "common/CLLocation+Addition.h"
#include "common/GoodsListScreen.h"
#include "common/PullDownRefreshView_iPhone.h"
#include "common/ScanningScreen.h"
#include "common/ScreenMaker.h"
#include "common/StyleGuide_iPhone.h"
#include "common/UIImage+Addition.h"
#include "common/WebViewController_iPhone.h"
#include "common/UIBarButtonItem+Addition.h"
#include "goods/SearchHistoryDao.h"
#include "goods/SearchHistoryEntity.h"
#include "goods/SearchPromptView_iPhone.h"
#include "home/HomeApi.h"
#include "home/ModuleTableViewCell_iPhone.h"
#include "home/TabModuleView_iPhone.h"
#include "platform/clients/AnalyticsClient.h"
#include "platform/device/CLGeocoder.h"
#include "platform/device/CLPlacemark.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/NSURLRequest.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWindow.h"
#include "quick_delivery/AddressSearchScreen.h"
#include "quick_delivery/TavioShoppingCartOperationView_iPhone.h"
#include "stores/StoreApi.h"

namespace {

// The constant exists for its initialiser: it runs while the program's statics are set up, so the
// class is registered under its name without any call from elsewhere. Nothing reads the value,
// hence maybe_unused.
[[maybe_unused]] const bool registered = Class::registerClass<TavioViewController_iPhone>("TavioViewController_iPhone");

// std::remove only moves the kept characters forward and returns the new end; the erase then cuts
// the leftover tail. "a/b//c" becomes "abc", and a text of slashes alone becomes empty, which
// textFieldShouldReturn() treats as nothing typed.
std::string withoutSlashes(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '/'), text.end());
    return text;
}

// Seconds since 1970 times 1000, printed with %f and so with six decimals: 1.5 seconds gives
// "1500.000000", not "1500". Whatever reads a history date back must expect the fraction.
std::string millisecondsNow() { return NSString::stringWithFormat("%f", NSDate::date().timeIntervalSince1970 * 1000); }

// The text of a value that may come as a number or as text; a store code keeps all 64 bits.
std::string textOf(const Value& value) {
    // A missing value and an explicit null both give the empty text, so callers can test empty()
    // and join the parts of an address without checking each one first.
    if (!value || value.isNull()) return {};
    return value.stringValue();
}

// For a municipality the province and the city carry the same name, and joining both would say it
// twice: Beijing, Beijing, Chaoyang reads "BeijingChaoyang". With Hubei and Wuhan the province is
// kept.
std::string provinceUnlessCity(const std::string& province, const std::string& city) {
    return province == city ? std::string() : province;
}

// What useNearestStore() carries over into the saved record. The first three are the keys
// storeCodeForInfo() looks for and the last three those showStoreName() looks for, so a key added
// to either of them belongs here too.
const char* const kStoreKeys[] = {"mall_id", "merchant_code", "store_code", "store_name", "merchant_name", "name"};

// What a member's saved address holds of him. A record with any of these is such an address, and its
// "name" is then his consignee's, not a store's.
const char* const kMemberAddressKeys[] = {"member_address_id", "is_default", "phone", "zip_code", "detail"};

}  // namespace

// The views can outlive the home, since a running fade holds the prompt view, so each is told to
// forget its delegate first. The order inside the alert's part matters as well: its delegate goes
// before the dismissal, which would otherwise be reported to a home already being destroyed.
TavioViewController_iPhone::~TavioViewController_iPhone() {
    if (tableView_) {
        tableView_->setDelegate({});
        tableView_->setDataSource({});
    }
    if (searchTextField_) searchTextField_->setDelegate({});
    if (searchPromptView_) searchPromptView_->setDelegate({});
    // Freed while it showed the bar (its stack let go without its disappearing): the bar goes with it.
    // A home that disappeared first hid it then, and the screen come since may show it again.
    if (showsBar_) {
        // Animations are off for the call, so the bar is gone at once, and no block is passed
        // because the table it would resize is going too. They are switched on again straight
        // after, the setting being one for the whole app.
        if (const auto bar = TavioShoppingCartOperationView_iPhone::shareShoppingCart()) {
            UIView::setAnimationsEnabled(false);
            bar->hideWithAnimationBlock(nullptr);
            UIView::setAnimationsEnabled(true);
        }
    }
    if (alertView_) {
        alertView_->setDelegate({});
        if (alertView_->isVisible()) alertView_->dismiss();
        alertView_.reset();
    }
}

// Each home enters itself in the shared list here, which is also the one place where entries of
// homes already freed are cleared out. The list holds weak references, so being in it does not
// keep a home alive.
void TavioViewController_iPhone::init() {
    BaseViewController_iPhone::init();
    if (const auto delegate = AppDelegate::sharedAppDelegate()) delegate->setGoodsSourceType(kQuickDeliveryMode);
    auto& all = homes();
    std::erase_if(all, [](const std::weak_ptr<TavioViewController_iPhone>& home) { return home.expired(); });
    all.push_back(sharedAs<TavioViewController_iPhone>());
}

// One list for all the homes, made at the first call. It may hold expired entries between two
// calls of init(), so whoever walks it must lock each entry and test the result.
std::vector<std::weak_ptr<TavioViewController_iPhone>>& TavioViewController_iPhone::homes() {
    static std::vector<std::weak_ptr<TavioViewController_iPhone>> all;
    return all;
}

// Building the view.

void TavioViewController_iPhone::loadView() {
    // Only the strip and the table are put into the view here. The address button and the store
    // name are made without a parent, as showNormalLayout() places them in the navigation bar, and
    // the prompt waits for showEditLayout(). The button actions hold the home weakly: the home
    // owns the buttons, and a strong reference would keep both alive for good.
    BaseViewController_iPhone::loadView();
    const CGRect b = view()->bounds();
    const std::weak_ptr<TavioViewController_iPhone> weakSelf = sharedAs<TavioViewController_iPhone>();

    addressButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    addressButton_->setFrame(CGRectMake(0, 0, b.size.width, kStripHeight));
    addressButton_->setImage(UIImage::imageNamed("icon_molvanehome_address"), UIControlStateNormal);
    addressButton_->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
    addressButton_->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
    // A title too long for the bar loses its beginning, so the end of the address, its most
    // precise part, stays readable.
    addressButton_->titleLabel()->setLineBreakMode(NSLineBreakMode::ByTruncatingHead);
    addressButton_->addTarget(
        weakSelf, [weakSelf](UIControl&) {
            if (auto self = weakSelf.lock()) self->addressButtonAction();
        },
        UIControlEventTouchUpInside);

    storeNameLabel_ = make<UILabel>(&UILabel::initWithFrame, CGRectZero);
    storeNameLabel_->setTextColor(StyleGuide_iPhone::redTextColor());
    storeNameLabel_->setFont(StyleGuide_iPhone::smallFontStyle());
    storeNameLabel_->setBackgroundColor(UIColor::clearColor());

    searchStrip_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, b.size.width, kStripHeight));
    searchStrip_->setBackgroundColor(UIColor::whiteColor());
    searchStrip_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    view()->addSubview(searchStrip_);

    // The field starts at 10 and gives up the scan button's width and those 10 points, so it ends
    // just where the button begins: in a strip 320 wide with a button of 60 it is 250 wide and
    // ends at 260. The 7 above and the 14 off the height leave 7 points above and below.
    // showNormalLayout() repeats the same sums and must be changed together with these.
    searchTextField_ = make<UITextField>(&UITextField::initWithFrame,
                                         CGRectMake(10, 7, b.size.width - kScanButtonWidth - 10, kStripHeight - 14));
    searchTextField_->setBackground(Addition::resizeableImageNamed("eidt_bg"));
    searchTextField_->setPlaceholder(NSLocalizedString("SearchGoodsAndStoresPlaceholder"));
    searchTextField_->setFont(StyleGuide_iPhone::normalFontStyle());
    searchTextField_->setContentVerticalAlignment(UIControlContentVerticalAlignment::Center);
    searchTextField_->setDelegate(std::weak_ptr<UITextFieldDelegate>(sharedAs<TavioViewController_iPhone>()));
    searchTextField_->setAutocapitalizationType(UITextAutocapitalizationType::None);
    searchTextField_->setAutocorrectionType(UITextAutocorrectionType::No);
    searchTextField_->setClearButtonMode(UITextFieldViewMode::WhileEditing);
    searchTextField_->setReturnKeyType(UIReturnKeyType::Search);
    searchTextField_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    searchTextField_->setLeftView(make<UIImageView>(&UIImageView::initWithImage, UIImage::imageNamed("icon_nav_search")));
    searchTextField_->setLeftViewMode(UITextFieldViewMode::Always);
    searchTextField_->addTarget(
        weakSelf, [weakSelf](UIControl&) {
            if (auto self = weakSelf.lock()) self->searchTextDidChange();
        },
        UIControlEventEditingChanged);
    searchStrip_->addSubview(searchTextField_);

    scanButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    scanButton_->setFrame(CGRectMake(b.size.width - kScanButtonWidth, 0, kScanButtonWidth, kStripHeight));
    scanButton_->setTitle(NSLocalizedString("Scan"), UIControlStateNormal);
    scanButton_->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
    scanButton_->titleLabel()->setFont(StyleGuide_iPhone::smallFontStyle());
    scanButton_->setImage(UIImage::imageNamed("icon_molvanehome_scan"), UIControlStateNormal);
    scanButton_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    scanButton_->addTarget(
        weakSelf, [weakSelf](UIControl&) {
            if (auto self = weakSelf.lock()) self->scanButtonAction();
        },
        UIControlEventTouchUpInside);
    searchStrip_->addSubview(scanButton_);

    tableView_ = make<UITableView>(&UITableView::initWithFrameStyle,
                                   CGRectMake(0, kStripHeight, b.size.width, b.size.height - kStripHeight),
                                   UITableViewStyle::Grouped);
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    tableView_->setAllowsSelection(false);
    tableView_->setDataSource(std::weak_ptr<UITableViewDataSource>(sharedAs<TavioViewController_iPhone>()));
    tableView_->setDelegate(std::weak_ptr<UITableViewDelegate>(sharedAs<TavioViewController_iPhone>()));
    // The table stays hidden behind the loading indicator until the first page load ends, whether
    // it succeeded or failed; refreshData() then shows it.
    tableView_->setHidden(true);
    KZLibraries::setRefreshClass(*tableView_, PullDownRefreshView_iPhone::kClassName);
    KZLibraries::setNetworkRequiredToRefresh(*tableView_, true);
    KZLibraries::setPullDownRefreshEnabled(*tableView_, true);
    // Only the width follows the view. The height is set by hand as the cart bar comes and goes,
    // in viewDidAppear() and viewWillDisappear(), and a flexible height would work against that.
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    view()->addSubview(tableView_);

    // Shown only while the field is edited.
    searchPromptView_ = make<SearchPromptView_iPhone>(&SearchPromptView_iPhone::initWithFrame, b);
    searchPromptView_->setGoodsSourceType(kQuickDeliveryMode);
    searchPromptView_->setDelegate(std::weak_ptr<SearchPromptView_iPhoneDelegate>(sharedAs<TavioViewController_iPhone>()));
    searchPromptView_->setSupportedType(1);
}

// The person's last choice comes first, then the nearest store found for him. Either one leads
// through setStoreInfo() to the page load. With neither, no page is asked for: the loading
// indicator stays up and the reply of loadCityList() opens the address search instead.
void TavioViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    showNormalLayout();
    showLoading();

    const auto defaults = NSUserDefaults::standardUserDefaults();
    const Value last = defaults->objectForKey(kLastChooseAddressKey);
    const Value nearest = defaults->persistentDomainForName(kNearestStoreDomain);
    // A stored choice that is not a record counts as none.
    if (last.isDictionary()) {
        // The title is set on its own because setStoreInfo() does not touch it: a nearest store
        // has its title filled in later, by the geocoder.
        setAddressTitle(addressTitleForInfo(last));
        setStoreInfo(last);
    } else if (nearest.isDictionary()) {
        useNearestStore(nearest);
    }

    loadCityList();
    setKeyboardEventListenersEnabled(true);
    setViewForScrollingToTop(tableView_);
}

// Does three things with the nearest store: shops from it, saves it as the last choice, and looks
// up a street for the title. The saved record uses the key names of a chosen address, so
// district_name becomes county and province_name becomes province, which is what
// addressTitleForInfo() reads at the next opening.
void TavioViewController_iPhone::useNearestStore(const Value& nearest) {
    setStoreInfo(nearest);
    const std::string cityCode = textOf(nearest["city_code"]);
    const std::string districtCode = textOf(nearest["district_code"]);
    // Without both codes the store serves for this opening only. Nothing is saved, and the next
    // viewDidLoad() starts from the nearest store again.
    if (!cityCode.empty() && !districtCode.empty()) {
        Value record = Value::mutableDictionary({{"province", Value(textOf(nearest["province_name"]))},
                                                 {"province_code", Value(textOf(nearest["province_code"]))},
                                                 {"city", Value(textOf(nearest["city_name"]))},
                                                 {"city_code", Value(cityCode)},
                                                 {"county", Value(textOf(nearest["district_name"]))},
                                                 {"county_code", Value(districtCode)}});
        // Without the store the next opening would have an address and no store to shop from.
        for (const char* key : kStoreKeys) {
            if (const Value value = nearest[key]; value && !value.isNull()) record.setObject(value, key);
        }
        const auto defaults = NSUserDefaults::standardUserDefaults();
        defaults->setObject(record, kLastChooseAddressKey);
        defaults->synchronize();
    }

    const auto delegate = AppDelegate::sharedAppDelegate();
    if (!delegate) return;
    // The app's position is in BD-09 coordinates, which are shifted from WGS-84 by up to hundreds
    // of metres. The geocoder is given WGS-84; with the raw position it would name a street some
    // way off.
    const CLLocationCoordinate2D position = Addition::transformBD09ToWGS84(delegate->currentCoordinate());
    // The title for a placemark that names no street: province, city and district joined, as in
    // "HubeiWuhanHongshan", with the province left out when it equals the city.
    const std::string fallback = provinceUnlessCity(textOf(nearest["province_name"]), textOf(nearest["city_name"])) +
                                 textOf(nearest["city_name"]) + textOf(nearest["district_name"]);
    const std::weak_ptr<TavioViewController_iPhone> weakSelf = sharedAs<TavioViewController_iPhone>();
    auto geocoder = std::make_shared<CLGeocoder>();
    geocoder->reverseGeocodeLocation(
        CLLocation(position),
        [weakSelf, fallback, used = storeInfo_](const std::vector<std::shared_ptr<CLPlacemark>>& placemarks, const std::optional<NSError>&) {
            auto self = weakSelf.lock();
            if (!self || placemarks.empty() || !placemarks.front()) return;
            // An address chosen meanwhile keeps its name: the street is the nearest store's.
            if (self->storeInfo_ != used) return;
            // The first of the three keys that holds a text with something in it wins, from the
            // most to the least street-like. A thoroughfare is used only when there is no street,
            // and the fallback only when all three are missing or empty.
            const Value address = placemarks.front()->addressDictionary();
            std::string title = fallback;
            for (const char* key : {"Street", "Thoroughfare", "Name"}) {
                if (const Value part = address[key]; part.isString() && !part.stringValue().empty()) {
                    title = part.stringValue();
                    break;
                }
            }
            self->setAddressTitle(title);
        });
}

void TavioViewController_iPhone::viewWillAppear(bool animated) {
    BaseViewController_iPhone::viewWillAppear(animated);
    // The source type is one setting for the whole app, and another screen may have changed it
    // since init(). It is set again at each appearance, so that goods opened from here count as
    // quick delivery.
    if (const auto delegate = AppDelegate::sharedAppDelegate()) delegate->setGoodsSourceType(kQuickDeliveryMode);
    if (const auto navigation = navigationController()) navigation->setNavigationBarHidden(false, animated);
}

void TavioViewController_iPhone::viewDidAppear(bool animated) {
    BaseViewController_iPhone::viewDidAppear(animated);
    // The alert of the chosen store's page, come while the home was not seen and still its store's.
    if (alertView_ && std::exchange(alertOwed_, false)) alertView_->show();
    const auto bar = TavioShoppingCartOperationView_iPhone::shareShoppingCart();
    if (!bar) return;
    // Kept true from here until viewWillDisappear(). The destructor reads it to know whether the
    // bar on the screen is still this home's to take down.
    showsBar_ = true;
    const std::weak_ptr<TavioViewController_iPhone> weakSelf = sharedAs<TavioViewController_iPhone>();
    // The block runs inside the bar's own rising animation, so the table's lower edge moves up
    // together with the bar and no gap shows between them.
    bar->showWithAnimationBlock([weakSelf] {
        auto self = weakSelf.lock();
        if (!self) return;
        // The table ends where the bar begins. In a view 504 high, with the table starting at 44
        // and a bar of 50, it becomes 504 - 50 - 44 = 410 high.
        KZLibraries::setHeight(*self->tableView_, self->view()->bounds().size.height - kCartBarHeight - self->tableView_->frame().origin.y);
    });
}

void TavioViewController_iPhone::viewWillDisappear(bool animated) {
    BaseViewController_iPhone::viewWillDisappear(animated);
    // Cleared before anything else. If the home is freed later, while the next screen is showing
    // the same bar, its destructor must leave that bar alone.
    showsBar_ = false;
    // Giving up the keyboard ends the editing, and textFieldDidEndEditing() then puts the normal
    // strip and navigation bar back before the home goes out of sight.
    if (searchTextField_->isFirstResponder()) searchTextField_->resignFirstResponder();
    const auto bar = TavioShoppingCartOperationView_iPhone::shareShoppingCart();
    const std::weak_ptr<TavioViewController_iPhone> weakSelf = sharedAs<TavioViewController_iPhone>();
    auto grow = [weakSelf] {
        auto self = weakSelf.lock();
        if (!self) return;
        KZLibraries::setHeight(*self->tableView_, self->view()->bounds().size.height - self->tableView_->frame().origin.y);
    };
    // An unanimated disappearance must not leave a bar still sliding over the next screen, so
    // animations are off around both the hiding and the resizing. grow may run twice; it works the
    // height out afresh from the view, so the second run changes nothing.
    if (!animated) UIView::setAnimationsEnabled(false);
    if (bar) bar->hideWithAnimationBlock(grow);
    // A bar that was not up runs no block; the table still ends at the bottom.
    grow();
    if (!animated) UIView::setAnimationsEnabled(true);
}

// The store.

void TavioViewController_iPhone::forgetMemberAddress() {
    const auto defaults = NSUserDefaults::standardUserDefaults();
    const Value last = defaults->objectForKey(kLastChooseAddressKey);
    if (!last.isDictionary()) return;
    // One of the keys is enough to mark a member's saved address. A record without any is left as
    // it is, "name" included, because there the name may be the store's, as copied by
    // useNearestStore().
    const bool saved = std::any_of(std::begin(kMemberAddressKeys), std::end(kMemberAddressKeys),
                                   [&last](const char* key) { return static_cast<bool>(last[key]); });
    if (!saved) return;
    // The record is changed in a copy and written back whole; removing keys from the value read
    // would not by itself change what is stored.
    Value kept = last.mutableCopy();
    for (const char* key : kMemberAddressKeys) kept.removeObjectForKey(key);
    kept.removeObjectForKey("name");
    defaults->setObject(kept, kLastChooseAddressKey);
    defaults->synchronize();
}

// The first of these that is not empty: the street, the area, then province, city and county
// joined. A record with the street "Luoyu Road" shows just that, whatever else it holds; one with
// only Hubei, Wuhan and Hongshan shows "HubeiWuhanHongshan".
std::string TavioViewController_iPhone::addressTitleForInfo(const Value& info) {
    const std::string street = textOf(info["street"]);
    if (!street.empty()) return street;
    const std::string area = textOf(info["area"]);
    if (!area.empty()) return area;
    const std::string city = textOf(info["city"]);
    return provinceUnlessCity(textOf(info["province"]), city) + city + textOf(info["county"]) + street;
}

// The first key that is present decides and the later ones are not looked at: with merchant_code
// 12 and store_code 34 the code is "12". Anything that is not a record, or has none of the keys,
// gives the empty code, which the loads below send as no store at all.
std::string TavioViewController_iPhone::storeCodeForInfo(const Value& info) {
    if (!info.isDictionary()) return {};
    for (const char* key : {"mall_id", "merchant_code", "store_code"}) {
        if (const Value code = info[key]; code) return textOf(code);
    }
    return {};
}

std::string TavioViewController_iPhone::addressTitle() const {
    const auto title = addressButton_->titleForState(UIControlStateNormal);
    return title ? *title : std::string();
}

void TavioViewController_iPhone::setAddressTitle(const std::string& title) {
    addressButton_->setTitle(title, UIControlStateNormal);
}

// For the home where the choice is made. It alone asks for the cart flush; the homes that follow
// pass false, so one choice asks once however many homes are open.
void TavioViewController_iPhone::setStoreInfo(const Value& storeInfo) { takeStoreInfo(storeInfo, true); }

// Brings another home to a store chosen elsewhere. The title is set here as well, since
// takeStoreInfo() leaves it alone, and a record equal to the present one is skipped before any
// screen is popped.
void TavioViewController_iPhone::followChosenStore(const Value& storeInfo) {
    if (!storeInfo.isDictionary() || storeInfo_ == storeInfo) return;
    const auto navigation = navigationController();
    const auto delegate = AppDelegate::sharedAppDelegate();
    const auto window = delegate ? delegate->window() : nullptr;
    // Screens over this home were opened for the former store; a goods list, for one, was given
    // its code when pushed. They are popped only when this home's stack is not the selected tab's,
    // as the person is using the selected one: a home lying lower in that stack changes its store
    // and leaves the screens above it where they are.
    const auto shell = window ? std::dynamic_pointer_cast<UITabBarController>(window->rootViewController()) : nullptr;
    if (navigation && shell && shell->selectedViewController() != navigation && navigation->topViewController().get() != this)
        navigation->popToViewController(sharedAs<UIViewController>(), false);
    setAddressTitle(addressTitleForInfo(storeInfo));
    takeStoreInfo(storeInfo, false);
}

// The one way into a new store, for choosers and followers alike. storeInfo_ and storeCode_ change
// first, because every step after them reads the new values, and the loads come last. Two
// addresses can share a store: the record then differs but the code does not, so the alert and the
// shelves stay while the page is asked for again.
void TavioViewController_iPhone::takeStoreInfo(const Value& storeInfo, bool flush) {
    // The same record again changes nothing: no flush, no reload. This also keeps the homes from
    // working twice on a choice they already have.
    if (storeInfo_ == storeInfo) return;
    // A copy, so that changes the caller makes to his record afterwards do not reach this home.
    // Anything but a record clears the store.
    storeInfo_ = storeInfo.isDictionary() ? storeInfo.copy() : Value();
    const std::string previousCode = std::exchange(storeCode_, storeCodeForInfo(storeInfo_));
    // What the last store's page said of it (an alert shown, or owed to a home not seen) is no more.
    if (storeCode_ != previousCode) dropAlert();
    // Another store's shelves are not this store's: nothing of them is shown, nor bought under this
    // store's code, while its own page comes.
    if (storeCode_ != previousCode && dataSource_ && dataSource_.count() > 0) {
        // The tab list holds one entry for each module and is emptied together with the modules.
        // The table is reloaded in the same step, or it would go on asking for sections that no
        // longer exist.
        dataSource_.removeAllObjects();
        if (selectedTabIndexList_) selectedTabIndexList_.removeAllObjects();
        tableView_->reloadData();
        showLoading();
    }

    // The city list and the store can arrive in either order. Whichever comes second does the
    // matching: here when the list is already in, in loadCityList() when the store was.
    if (storeInfo_ && cityList_) matchCity();
    searchPromptView_->setStoreCode(storeCode_);
    // The cart bar, emptied for a new store, lists the cart again once the other stores' goods have
    // left it: the flush is asked until the service has taken them away.
    if (const auto bar = TavioShoppingCartOperationView_iPhone::shareShoppingCart()) {
        bar->setStoreCode(storeCode_);
        if (flush) bar->flushCart(storeCode_);
    }
    showStoreName();
    // Does nothing if a page is still loading. The end of that load sees that the store has
    // changed and asks for the new page itself.
    refreshData();
    refreshHotSearchData();
}

// Takes the first of the three name keys that is present. The label is fitted to its text before
// it goes into the bar, since a custom view there is shown at its own size.
void TavioViewController_iPhone::showStoreName() {
    std::string name;
    for (const char* key : {"store_name", "merchant_name", "name"}) {
        if (const Value value = storeInfo_[key]; value) {
            name = textOf(value);
            break;
        }
    }
    storeNameLabel_->setText(name);
    storeNameLabel_->sizeToFit();
    // While the field is edited the right-hand place belongs to the cancel button, so only the
    // label's text is changed; showNormalLayout() puts the label back when editing ends.
    if (!searchTextField_->isFirstResponder()) navigationItem()->setRightBarButtonItem(std::make_shared<UIBarButtonItem>(storeNameLabel_));
}

// Finds the store's city in the list, for the address search to open on. Codes are compared as
// text, so 4201 sent as a number matches "4201" sent as text. When nothing matches, the index
// keeps the value it had.
void TavioViewController_iPhone::matchCity() {
    const Value cityCode = storeInfo_["city_code"];
    if (!cityCode || !cityList_.isArray()) return;
    const std::string wanted = textOf(cityCode);
    for (NSUInteger i = 0; i < cityList_.count(); ++i) {
        const Value city = cityList_[i];
        if (city.isDictionary() && textOf(city["city_code"]) == wanted) {
            selectedCityIndex_ = static_cast<NSInteger>(i);
            return;
        }
    }
}

// Besides filling the list for the address search, the reply settles what a home without a store
// does: after a short delay it opens that search. With a store known, the list only serves to find
// its city.
void TavioViewController_iPhone::loadCityList() {
    const std::weak_ptr<TavioViewController_iPhone> weakSelf = sharedAs<TavioViewController_iPhone>();
    requests_.add(std::make_shared<StoreApi>()->cityList(
        [weakSelf](const Value& reply) {
            auto self = weakSelf.lock();
            if (!self || reply["code"].integerValue() != 200) return;
            const Value rang = reply["rang"];
            self->cityList_ = rang.isArray() ? rang : Value();
            if (!self->cityList_) return;
            if (self->storeInfo_) {
                self->matchCity();
                return;
            }
            // Touches wait with the search: a tap meanwhile would open a screen the search then covers.
            self->searchTouchBlock_.begin();
            DispatchQueue::main()->after(kOpenSearchDelay, [weakSelf] {
                auto self = weakSelf.lock();
                if (!self) return;   // its block went with it
                self->searchTouchBlock_.end();
                if (self->navigationController()) self->addressButtonAction();
            });
        },
        [](const NSError&) {}));
}

// The store page.

void TavioViewController_iPhone::refreshData() {
    // One page load at a time; a call made during one is dropped here and made good in finish. Say
    // the page of store A is on its way when B is chosen: the call for B returns at once, A's page
    // arrives, the codes differ, the page is thrown away, and finish asks for B.
    if (isLoading_) return;
    isLoading_ = true;
    // Remembers which store this load is for. storeCode_ may change before the reply, and
    // comparing the two is how the reply is known to be still wanted.
    pageStoreCode_ = storeCode_;
    const std::weak_ptr<TavioViewController_iPhone> weakSelf = sharedAs<TavioViewController_iPhone>();
    // The common end of success, failure and an unwanted page. The loading flag must be cleared
    // before the last step, or the refreshData() called there would return at its first line and
    // the new store's page would never be asked for.
    auto finish = [weakSelf] {
        auto self = weakSelf.lock();
        if (!self) return;
        // A held touch block means that the person pulled the table down, and only then is there a
        // pull-down indicator to put away. The test must come before the block is ended.
        if (self->refreshTouchBlock_.isHeld()) KZLibraries::refreshCompleted(*self->tableView_);
        self->refreshTouchBlock_.endAll();
        self->isLoading_ = false;
        self->tableView_->setHidden(false);
        // Another store was chosen while this page came: the refresh it asked for, left out while
        // this load ran, is made now.
        if (self->pageStoreCode_ != self->storeCode_) self->refreshData();
    };
    std::make_shared<HomeApi>()->storeModuleDataWithStoreCode(
        storeCode_.empty() ? std::nullopt : std::optional<std::string>(storeCode_),
        [weakSelf, finish](const Value& reply) {
            auto self = weakSelf.lock();
            if (!self) return;
            // The page of a store no longer chosen is not shown (nor its alert), and the loading
            // indicator stays for the chosen store's page.
            if (self->pageStoreCode_ != self->storeCode_) {
                finish();
                return;
            }
            self->hideLoading();
            // Any other code leaves the modules and tabs of the last good page in place, so a
            // refused refresh does not empty the screen.
            if (reply["code"].integerValue() == 200) {
                if (!self->dataSource_) self->dataSource_ = Value::mutableArray();
                if (!self->selectedTabIndexList_) self->selectedTabIndexList_ = Value::mutableArray();
                self->dataSource_.removeAllObjects();
                self->selectedTabIndexList_.removeAllObjects();
                const Value pageInfo = reply["pageinfo"];
                if (pageInfo.isDictionary()) {
                    if (const Value modules = pageInfo["modules"]; modules.isArray()) {
                        for (const Value& module : modules.allValues()) {
                            // Entries that are not records are left out, so a section number
                            // counts the modules kept and not those sent: of record, text, record,
                            // the third becomes section 1.
                            if (module.isDictionary()) self->dataSource_.addObject(module);
                        }
                    }
                    // One entry for each module, at the same index, all starting on the first tab.
                    // The table reads both lists by section number, so they must keep the same
                    // length.
                    for (NSUInteger i = 0; i < self->dataSource_.count(); ++i) self->selectedTabIndexList_.addObject(Value(0));
                    // A refresh of the same store may bring its alert again. The earlier one is
                    // taken down first, so two never stand over each other.
                    self->dropAlert();
                    const Value tavio = pageInfo["tavio"];
                    const Value texts = tavio.isDictionary() ? tavio : Value::dictionary({});
                    // Status 0 is the answer that makes the alert; its title, message and button
                    // texts all come from the reply.
                    if (texts["status"].integerValue() == 0) {
                        auto alert = AlertView_iPhone::alertView();
                        alert->setAlertViewType(0);
                        alert->setTitle(textOf(texts["unsuportTavioTipsTitle"]));
                        alert->setMessage(textOf(texts["markedwords"]));
                        alert->setDelegate(std::weak_ptr<AlertView_iPhoneDelegate>(self->sharedAs<BaseViewController_iPhone>()));
                        alert->setTag(kUnsupportedAlertTag);
                        // The order of the two buttons is what didDismissWithButtonIndex() relies
                        // on: the first, index 0 and also the cancel button, leads to the home
                        // tab, the second to the address search.
                        alert->addButtonWithTitle(textOf(texts["unsuportTavioTipsGoShopBtn"]));
                        alert->addButtonWithTitle(textOf(texts["unsuportTavioTipsChangeAddBtn"]));
                        alert->setCancelButtonIndex(0);
                        self->alertView_ = alert;
                        // A home the person does not see (on a tab not shown, under a screen pushed
                        // over it) says nothing over the screen in use: it says it when it appears.
                        self->alertOwed_ = !self->isShown();
                        if (!self->alertOwed_) alert->show();
                    }
                }
                self->tableView_->reloadData();
            }
            finish();
        },
        [weakSelf, finish](const NSError&) {
            const auto self = weakSelf.lock();
            if (self && self->pageStoreCode_ == self->storeCode_) self->hideLoading();
            finish();
        });
    // Asked for with every page, and independent of it: the placeholder does not depend on the
    // store, and its failure does not hold up the shelves.
    loadSearchPhaceholder();
}

// Seen means loaded, in a window and on top of its stack. viewIfLoaded() is used so that asking
// does not itself load the view. A home without a navigation controller needs only the first two.
bool TavioViewController_iPhone::isShown() const {
    const auto navigation = navigationController();
    const auto loaded = viewIfLoaded();
    return loaded && loaded->window() && (!navigation || navigation->topViewController().get() == this);
}

// The delegate goes before the dismissal. Otherwise taking the alert down would be reported as a
// button pressed, and the home would switch tabs or open the address search by itself. Calling
// this with no alert is harmless.
void TavioViewController_iPhone::dropAlert() {
    alertOwed_ = false;
    if (!alertView_) return;
    alertView_->setDelegate({});
    if (alertView_->isVisible()) alertView_->dismiss();
    alertView_.reset();
}

void TavioViewController_iPhone::loadSearchPhaceholder() {
    const std::weak_ptr<TavioViewController_iPhone> weakSelf = sharedAs<TavioViewController_iPhone>();
    std::make_shared<HomeApi>()->searchPlaceholder(
        kSearchPlaceholderTextId,
        [weakSelf](const Value& reply) {
            auto self = weakSelf.lock();
            if (!self || reply["code"].integerValue() != 200) return;
            // Text and link are taken separately: a reply with only one of them leaves the other
            // as it was. The link is used by textFieldShouldReturn() when search is pressed on an
            // empty field.
            if (const Value text = reply["text"]; text.isString() && !text.stringValue().empty())
                self->searchTextField_->setPlaceholder(text.stringValue());
            if (const Value url = reply["url"]; url.isString()) self->placeholderLink_ = url.stringValue();
        },
        [](const NSError&) {});
}

// Unlike the page, several of these can be on their way at once, one for each store chosen. Each
// therefore carries its own store code and is dropped on arrival if that is no longer the chosen
// one.
void TavioViewController_iPhone::refreshHotSearchData() {
    const std::weak_ptr<TavioViewController_iPhone> weakSelf = sharedAs<TavioViewController_iPhone>();
    std::make_shared<HomeApi>()->hotSearchData(
        storeCode_.empty() ? std::nullopt : std::optional<std::string>(storeCode_),
        [weakSelf, store = storeCode_](const Value& reply) {
            auto self = weakSelf.lock();
            // Another store's hot lists, come after the chosen store's, are not the chosen store's.
            if (!self || self->storeCode_ != store || reply["code"].integerValue() != 200) return;
            if (!self->hotSearchDataInfo_) self->hotSearchDataInfo_ = Value::mutableDictionary();
            // Emptied before filling, so a list the reply leaves out is missing afterwards and not
            // kept from the previous store or refresh.
            self->hotSearchDataInfo_.removeAllObjects();
            // Pairs of the reply's key and the key kept here: "channel" is stored as
            // "channelsList", which handHotListsToPrompt() reads. Both ends must agree on the
            // second name.
            const std::pair<const char*, const char*> lists[] = {
                {"goods", "goodsList"}, {"channel", "channelsList"}, {"like", "recommendList"}};
            for (const auto& [replyKey, key] : lists) {
                if (const Value list = reply[replyKey]; list.isArray()) self->hotSearchDataInfo_.setObject(list, key);
            }
            self->handHotListsToPrompt();
        },
        [](const NSError&) {});
}

// The alert.

void TavioViewController_iPhone::didDismissWithButtonIndex(AlertView_iPhone& alertView, NSInteger buttonIndex) {
    // Only the unsupported-store alert is handled; alerts with another tag pass by. The action
    // waits a moment after the alert closes, and touches are blocked meanwhile so that a tap
    // cannot open another screen in between.
    if (alertView.tag() != kUnsupportedAlertTag) return;
    alertTouchBlock_.begin();
    const std::weak_ptr<TavioViewController_iPhone> weakSelf = sharedAs<TavioViewController_iPhone>();
    DispatchQueue::main()->after(kAfterAlertDelay, [weakSelf, buttonIndex] {
        auto self = weakSelf.lock();
        if (!self) return;
        self->alertTouchBlock_.end();
        if (buttonIndex == 0) {
            const auto delegate = AppDelegate_iPhone::sharedAppDelegate();
            const auto shell = delegate ? delegate->tabBarController() : nullptr;
            if (!shell) return;
            // The tab is switched first, because selectedViewController() then gives the home
            // tab's stack. Popping before the switch would act on the stack of the tab being left.
            shell->setSelectedIndex(static_cast<NSUInteger>(shell->tabbarIndexHome()));
            if (const auto stack = std::dynamic_pointer_cast<UINavigationController>(shell->selectedViewController()))
                stack->popToRootViewControllerAnimated(true);
        } else {
            self->addressButtonAction();
        }
    });
}

// The address search.

void TavioViewController_iPhone::addressButtonAction() {
    // The search screen is made by name and reached through its interface. With no stack to push
    // on, or no such screen, nothing happens. It is given the city list and the matched index as
    // they are now; a list that arrives later does not reach a search already open.
    const auto navigation = navigationController();
    const auto search = makeScreenNamed("AddressSearchViewController_iPhone");
    if (!navigation || !search) return;
    if (auto* screen = dynamic_cast<AddressSearchScreen*>(search.get())) {
        screen->setDelegate(std::weak_ptr<AddressSearchViewController_iPhoneDelegate>(sharedAs<TavioViewController_iPhone>()));
        screen->setAvailableCities(cityList_);
        screen->setSelectedIndex(selectedCityIndex_);
    }
    search->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(search, true);
}

// The alert goes first, even when the choice turns out not to be a record, so nothing about the
// old store comes back. The record is saved as it came, whole, which is what viewDidLoad() reads
// at the next opening.
void TavioViewController_iPhone::didSelectCityWithInfo(UIViewController& /*addressSearch*/, const Value& info) {
    dropAlert();
    if (!info.isDictionary()) return;
    setAddressTitle(addressTitleForInfo(info));
    setStoreInfo(info);
    const auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->setObject(info, kLastChooseAddressKey);
    defaults->synchronize();
    // One quick-delivery store at a time: the homes left on other tabs, or below on this one, follow.
    const auto all = homes();
    // The walk is over a copy of the list, as a home made along the way would add itself to the
    // original and upset the loop. This home is skipped: it has the store already and has asked
    // for the flush.
    for (const auto& weak : all)
        if (const auto home = weak.lock(); home && home.get() != this) home->followChosenStore(info);
}

void TavioViewController_iPhone::addressSearchViewControllerDidCancel(UIViewController& /*addressSearch*/) {
    // alertView_ is kept after its dismissal for this case: the person went to change the address
    // and came back without one, so the store still does not serve him and the alert is shown
    // again.
    if (!alertView_) return;
    alertTouchBlock_.begin();
    const std::weak_ptr<TavioViewController_iPhone> weakSelf = sharedAs<TavioViewController_iPhone>();
    DispatchQueue::main()->after(kAlertAgainDelay, [weakSelf] {
        auto self = weakSelf.lock();
        if (!self) return;
        self->alertTouchBlock_.end();
        // Checked a second time because a new page or another store may have dropped the alert
        // during the delay.
        if (self->alertView_) self->alertView_->show();
    });
}

// Search and scan.

bool TavioViewController_iPhone::textFieldShouldReturn(UITextField& textField) {
    // A typed keyword is searched for; an empty field opens the placeholder's link instead, and
    // without a link nothing happens. A field holding only blanks or slashes counts as empty. The
    // answer is false in each case, as the key has been dealt with here.
    if (&textField != searchTextField_.get()) return false;
    const std::string keyword = withoutSlashes(KZLibraries::trim(searchTextField_->text()));
    if (!keyword.empty()) {
        searchTextField_->resignFirstResponder();
        searchWithKeyword(keyword);
        AnalyticsClient::event("EVENT_SEARCH_GOODS");
    } else if (!placeholderLink_.empty()) {
        const auto url = NSURL::URLWithString(placeholderLink_);
        // The link is put to the web screen's own check first, and a web screen is opened only if
        // that answers yes.
        if (url && WebViewController_iPhone::shouldStartLoadWithRequest(NSURLRequest::requestWithURL(url))) {
            const auto navigation = navigationController();
            auto web = make<WebViewController_iPhone>();
            web->setLinkUrl(placeholderLink_);
            web->setHidesBottomBarWhenPushed(true);
            if (navigation) navigation->pushViewController(web, true);
        }
    }
    return false;
}

// The keyword goes into the history under the present user in any case, but a goods list opens
// only when a store is chosen and there is a stack to push it on. The field is emptied at the end
// whether or not a list was opened.
void TavioViewController_iPhone::searchWithKeyword(const std::string& keyword) {
    auto entry = std::make_shared<SearchHistoryEntity>();
    entry->setUserId(SessionRecord::userId());
    entry->setContent(keyword);
    entry->setDate(millisecondsNow());
    SearchHistoryDao::dao()->insertSearchHistory(entry);

    const auto navigation = navigationController();
    if (!storeCode_.empty() && navigation) {
        if (const auto list = makeScreenNamed("GoodsListViewController_iPhone")) {
            if (auto* screen = dynamic_cast<GoodsListScreen*>(list.get())) {
                screen->setKeyword(keyword);
                screen->setGoodsSourceType(kQuickDeliveryMode);
                screen->setStoreCode(storeCode_);
            }
            list->setHidesBottomBarWhenPushed(true);
            navigation->pushViewController(list, true);
        }
    }
    searchTextField_->setText("");
}

// The search strip's two layouts.

void TavioViewController_iPhone::showNormalLayout() {
    const CGFloat width = view()->bounds().size.width;
    const auto item = navigationItem();
    item->setHidesBackButton(false);
    item->setTitleView(addressButton_);
    item->setRightBarButtonItem(std::make_shared<UIBarButtonItem>(storeNameLabel_));
    const std::weak_ptr<TavioViewController_iPhone> weakSelf = sharedAs<TavioViewController_iPhone>();
    // The sender is passed on, and that makes the pop animated: backButtonAction() goes back
    // without animation when it is given none.
    item->setLeftBarButtonItem(Addition::backButtonWithTarget(weakSelf, [weakSelf](UIControl& sender) {
        if (auto self = weakSelf.lock()) self->backButtonAction(&sender);
    }));

    searchTextField_->setFrame(CGRectMake(10, 7, width - kScanButtonWidth - 10, kStripHeight - 14));
    searchStrip_->addSubview(searchTextField_);
    scanButton_->setFrame(CGRectMake(width - kScanButtonWidth, 0, kScanButtonWidth, kStripHeight));
    scanButton_->setTitle(NSLocalizedString("Scan"), UIControlStateNormal);
    scanButton_->setImage(UIImage::imageNamed("icon_molvanehome_scan"), UIControlStateNormal);
    searchStrip_->addSubview(scanButton_);
}

// Moves the same field and button into the navigation bar, so the text, the delegate and the
// actions carry over. The scan button turns into the cancel button by title alone;
// scanButtonAction() tells the two roles apart by whether the field is being edited.
void TavioViewController_iPhone::showEditLayout() {
    const CGFloat width = view()->bounds().size.width;
    scanButton_->setTitle(NSLocalizedString("Cancel"), UIControlStateNormal);
    scanButton_->setImage(nullptr, UIControlStateNormal);
    scanButton_->setFrame(CGRectMake(0, 0, 44, kStripHeight));
    searchTextField_->setFrame(CGRectMake(0, 0, width, kStripHeight - 14));
    const auto item = navigationItem();
    item->setLeftBarButtonItem(nullptr);
    item->setHidesBackButton(true);
    item->setRightBarButtonItem(std::make_shared<UIBarButtonItem>(scanButton_));
    item->setTitleView(searchTextField_);

    const auto prompt = searchPromptView_;
    prompt->setFrame(view()->bounds());
    // The prompt starts transparent and is in the view before its fade begins. Having a parent is
    // also the mark that the edit layout is up, which textFieldShouldBeginEditing() tests.
    prompt->setAlpha(0);
    view()->addSubview(prompt);
    UIView::animateWithDuration(kSearchLayoutFadeDuration, 0, UIViewAnimationOptionCurveEaseOut, [prompt] { prompt->setAlpha(1); },
                                nullptr);
}

void TavioViewController_iPhone::handHotListsToPrompt() {
    searchPromptView_->setHotGoodsList(hotSearchDataInfo_["goodsList"]);
    searchPromptView_->setHotChannelList(hotSearchDataInfo_["channelsList"]);
    searchPromptView_->setRecommendGoodsList(hotSearchDataInfo_["recommendList"]);
}

// With nothing typed the prompt shows the hot lists, which are handed over before the empty
// keyword so that it has the latest ones. The text is trimmed, so blanks alone count as nothing
// typed.
void TavioViewController_iPhone::updatePromptKeyword() {
    const std::string keyword = KZLibraries::trim(searchTextField_->text());
    if (keyword.empty()) handHotListsToPrompt();
    searchPromptView_->setKeyword(keyword);
}

bool TavioViewController_iPhone::textFieldShouldBeginEditing(UITextField& textField) {
    // The field moves into the bar before it takes the keyboard, not while it holds it.
    if (&textField == searchTextField_.get() && !searchPromptView_->superview()) showEditLayout();
    return true;
}

void TavioViewController_iPhone::textFieldDidBeginEditing(UITextField& textField) {
    if (&textField != searchTextField_.get()) return;
    searchPromptView_->refreshData();
    updatePromptKeyword();
}

void TavioViewController_iPhone::searchTextDidChange() {
    if (!searchTextField_->isFirstResponder()) return;
    // Marked text is an input method's unfinished word, such as pinyin letters not yet turned into
    // characters. Looking it up would search for half-typed letters, so the prompt waits until the
    // word is settled.
    if (const auto marked = searchTextField_->markedTextRange(); marked && marked->length > 0) return;
    updatePromptKeyword();
}

// The field still holds its old text when this is asked, so updatePromptKeyword() would hand over
// the very word being cleared. The empty keyword is given directly instead.
bool TavioViewController_iPhone::textFieldShouldClear(UITextField& textField) {
    if (&textField != searchTextField_.get()) return true;
    handHotListsToPrompt();
    searchPromptView_->setKeyword("");
    return true;
}

void TavioViewController_iPhone::textFieldDidEndEditing(UITextField& textField) {
    if (&textField != searchTextField_.get()) return;
    showNormalLayout();
    const auto prompt = searchPromptView_;
    if (!prompt->superview()) return;
    const std::weak_ptr<SearchPromptView_iPhone> weakPrompt = prompt;
    UIView::animateWithDuration(
        kSearchLayoutFadeDuration, 0, UIViewAnimationOptionCurveEaseIn, [prompt] { prompt->setAlpha(0); },
        [weakPrompt](bool) {
            // Unless editing began again meanwhile and brought it back.
            if (auto fading = weakPrompt.lock(); fading && fading->alpha() == 0) fading->removeFromSuperview();
        });
}

void TavioViewController_iPhone::searchPromptViewDidSelect(SearchPromptView_iPhone& searchPromptView) {
    // The chosen word is copied out before the search runs and before editing ends, as both change
    // the field and the prompt it came from.
    const std::string keyword = withoutSlashes(searchPromptView.keyword());
    searchWithKeyword(keyword);
    searchTextField_->resignFirstResponder();
}

void TavioViewController_iPhone::keyboardWillShowFromRect(CGRect /*fromRect*/, CGRect toRect, double duration, NSInteger curve) {
    const auto window = view()->window();
    // The keyboard's frame comes in window coordinates, while the prompt lies in this view, which
    // may start lower down. Without a window it is used unconverted.
    const CGRect keyboard = window ? view()->convertRectFromView(toRect, window) : toRect;
    const auto prompt = searchPromptView_;
    // The prompt reaches down to the keyboard or the view's end, whichever is higher: in a view
    // 504 high with the keyboard's top at 288 and the prompt at 0 it is 288 high. With the
    // keyboard below the view it gets the full 504, which is why hiding can use the same code. The
    // floor of 0 prevents a negative height.
    const CGFloat height = std::max<CGFloat>(std::min(keyboard.origin.y, view()->bounds().size.height) - prompt->frame().origin.y, 0);
    // UIKit keeps the curve in the animation options from bit 16 up, so the keyboard's curve
    // number is shifted there to let the prompt move in step with it.
    UIView::animateWithDuration(duration, 0, static_cast<UIViewAnimationOptions>(curve) << 16,
                                [prompt, height] { KZLibraries::setHeight(*prompt, height); }, nullptr);
}

void TavioViewController_iPhone::keyboardWillHideFromRect(CGRect fromRect, CGRect toRect, double duration, NSInteger curve) {
    keyboardWillShowFromRect(fromRect, toRect, duration, curve);
}

bool TavioViewController_iPhone::gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) {
    // Drags recognised through this delegate do not begin while the field is edited, so a swipe
    // cannot carry the screen away from under the keyboard. Other recognisers are left to the base
    // class.
    if (dynamic_cast<UIPanGestureRecognizer*>(&recognizer)) return !searchTextField_->isFirstResponder();
    return BaseViewController_iPhone::gestureRecognizerShouldBegin(recognizer);
}

bool TavioViewController_iPhone::backButtonAction(UIControl* sender) {
    view()->endEditing(true);
    if (const auto navigation = navigationController()) navigation->popViewControllerAnimated(sender != nullptr);
    return true;
}

void TavioViewController_iPhone::scanButtonAction() {
    // While editing, this button is the cancel button. The text is emptied first and then the
    // keyboard let go, which brings the normal layout back; no scanner is opened.
    if (searchTextField_->isFirstResponder()) {
        searchTextField_->setText("");
        searchTextField_->resignFirstResponder();
        return;
    }
    const auto navigation = navigationController();
    const auto scanner = makeScreenNamed("QRDetectViewController_iPhone");
    // A null scanner gives a null cast, so the one test below covers both a screen that could not
    // be made and one without the scanning interface. Unlike the address search, the scanner is
    // not pushed without its settings.
    auto* scanning = dynamic_cast<ScanningScreen*>(scanner.get());
    if (!navigation || !scanning) return;
    scanning->setDetectDelegate(sharedAs<BaseViewController_iPhone>());
    scanning->setGoodsSourceType(kQuickDeliveryMode);
    scanning->setStoreCode(storeCode_);
    scanner->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(scanner, true);
}

// The module table.

Value TavioViewController_iPhone::moduleAt(NSInteger section) const {
    // A negative section, or a table asked before the first page, gives an empty module, so the
    // callers need no check of their own. selectedTabAt() answers 0 in the same cases.
    if (section < 0 || !dataSource_) return Value();
    return dataSource_[static_cast<NSUInteger>(section)];
}

NSInteger TavioViewController_iPhone::selectedTabAt(NSInteger section) const {
    if (section < 0 || !selectedTabIndexList_) return 0;
    return selectedTabIndexList_[static_cast<NSUInteger>(section)].integerValue();
}

NSInteger TavioViewController_iPhone::numberOfSectionsInTableView(UITableView& /*tableView*/) {
    return dataSource_ ? static_cast<NSInteger>(dataSource_.count()) : 0;
}

NSInteger TavioViewController_iPhone::numberOfRowsInSection(UITableView& /*tableView*/, NSInteger section) {
    // The number of rows depends on the selected tab as well as the module. Count, height and cell
    // are all worked out from the same pair, and a tab change has to reload the section to keep
    // them in agreement.
    return static_cast<NSInteger>(ModuleTableViewCell_iPhone::cellCountForModuleData(moduleAt(section), selectedTabAt(section)));
}

std::optional<CGFloat> TavioViewController_iPhone::heightForHeaderInSection(UITableView&, NSInteger) { return kNothing; }

std::shared_ptr<UIView> TavioViewController_iPhone::viewForHeaderInSection(UITableView& tableView, NSInteger /*section*/) {
    auto header = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, tableView.bounds().size.width, kNothing));
    header->setBackgroundColor(UIColor::clearColor());
    return header;
}

std::optional<CGFloat> TavioViewController_iPhone::heightForFooterInSection(UITableView& /*tableView*/, NSInteger section) {
    const NSInteger count = dataSource_ ? static_cast<NSInteger>(dataSource_.count()) : 0;
    // The space under a module depends on its neighbour below, so the last section has none to ask
    // about and gets the minimal height.
    if (section + 1 >= count) return kNothing;
    return ModuleTableViewCell_iPhone::sectionSpaceBetweenModule(moduleAt(section), moduleAt(section + 1));
}

std::shared_ptr<UIView> TavioViewController_iPhone::viewForFooterInSection(UITableView& tableView, NSInteger section) {
    constexpr CGFloat kHairline = 0.5;
    const CGFloat height = heightForFooterInSection(tableView, section).value_or(kNothing);
    const CGFloat width = tableView.bounds().size.width;
    auto footer = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, width, height));
    footer->setBackgroundColor(UIColor::clearColor());
    footer->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    if (height <= 1) return footer;
    // A hairline along the top and one along the bottom of the gap, to mark off the modules on
    // either side: in a gap of 10 they lie at 0 and 9.5. A gap of 1 or less has returned above
    // without lines, as the two would run together.
    for (const CGFloat top : {CGFloat(0), height - kHairline}) {
        auto line = make<UIView>(&UIView::initWithFrame, CGRectMake(0, top, width, kHairline));
        line->setBackgroundColor(UIColor::colorWithWhite(0.95, 1));
        line->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        footer->addSubview(line);
    }
    return footer;
}

std::optional<CGFloat> TavioViewController_iPhone::heightForRowAtIndexPath(UITableView& /*tableView*/, const NSIndexPath& indexPath) {
    return ModuleTableViewCell_iPhone::cellHeightForModuleData(moduleAt(indexPath.section()),
                                                               static_cast<NSUInteger>(indexPath.row()),
                                                               selectedTabAt(indexPath.section()));
}

std::shared_ptr<UITableViewCell> TavioViewController_iPhone::cellForRowAtIndexPath(UITableView& tableView,
                                                                                  const NSIndexPath& indexPath) {
    const Value module = moduleAt(indexPath.section());
    const auto row = static_cast<NSUInteger>(indexPath.row());
    const std::string identifier = ModuleTableViewCell_iPhone::reuseIdentifierForModuleData(module, row);
    auto cell = std::dynamic_pointer_cast<ModuleTableViewCell_iPhone>(tableView.dequeueReusableCellWithIdentifier(identifier));
    if (!cell) {
        cell = make<ModuleTableViewCell_iPhone>(&ModuleTableViewCell_iPhone::initWithStyle, UITableViewCellStyle::Default,
                                                identifier);
    }
    // A cell taken from the queue still carries another row's state, so the row, tab and module
    // are all set each time, for new and reused cells alike.
    cell->setRowIndex(row);
    cell->setSelectedTabIndex(selectedTabAt(indexPath.section()));
    cell->setModuleData(module);
    return cell;
}

void TavioViewController_iPhone::didSelectTabWithIndex(TabModuleView_iPhone& tabModuleView, NSInteger index) {
    const CGRect bounds = tabModuleView.bounds();
    // The tab view reports only the tab, not its section. The section is found from the place of
    // its centre in the table's own coordinates; the centre is used because an edge could fall on
    // a neighbouring row.
    const CGPoint centre = tabModuleView.convertPointToView(CGPointMake(CGRectGetMidX(bounds), CGRectGetMidY(bounds)), tableView_);
    const auto indexPath = tableView_->indexPathForRowAtPoint(centre);
    if (!indexPath || !dataSource_) return;
    const NSInteger section = indexPath->section();
    if (section < 0 || static_cast<NSUInteger>(section) >= selectedTabIndexList_.count() || selectedTabAt(section) == index)
        return;
    // The new tab is stored before the reload, since the table asks for the section's row count
    // during it and must get that of the new tab. Choosing the tab already selected has returned
    // above and reloads nothing.
    selectedTabIndexList_.replaceObjectAtIndex(static_cast<NSUInteger>(section), Value(index));
    // Animations are off so that the section changes at once instead of sliding its rows, and on
    // again right after for the rest of the app.
    UIView::setAnimationsEnabled(false);
    tableView_->beginUpdates();
    tableView_->reloadSections({section}, UITableViewRowAnimation::None);
    tableView_->endUpdates();
    UIView::setAnimationsEnabled(true);
}

// Pull-down refresh.

void TavioViewController_iPhone::scrollViewDidScroll(UIScrollView& scrollView) { KZLibraries::detectScrolling(scrollView); }

void TavioViewController_iPhone::scrollViewDidEndDragging(UIScrollView& scrollView, bool /*willDecelerate*/) {
    KZLibraries::detectDragging(scrollView);
}

std::optional<bool> TavioViewController_iPhone::scrollViewIsLoading(UIScrollView& /*scrollView*/) { return isLoading_; }

void TavioViewController_iPhone::scrollViewDidRefresh(UIScrollView& /*scrollView*/) {
    // The block is taken once, even if a second pull is reported while it is held. If a page is
    // already loading, refreshData() starts no other, but the end of that load finds the block
    // held and so puts the indicator away and lets touches through again.
    if (!refreshTouchBlock_.isHeld()) refreshTouchBlock_.begin();
    refreshData();
}
