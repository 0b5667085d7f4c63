#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZRequestEngine.h"
#include "app/AppDelegate_iPhone.h"
#include "app/UITabbarController_iPhone.h"
#include "common/AlertView_iPhone.h"
#include "common/BaseViewController_iPhone.h"
#include "common/CLLocation+Addition.h"
#include "common/GoodsListScreen.h"
#include "common/WebViewController_iPhone.h"
#include "goods/SearchHistoryDao.h"
#include "goods/SearchPromptView_iPhone.h"
#include "home/ModuleTableViewCell_iPhone.h"
#include "home/TabModuleView_iPhone.h"
#include "platform/clients/LocalAnalytics.h"
#include "platform/foundation/NSBundle.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "orders/ShoppingCartNotifications.h"
#include "platform/device/CLGeocoder.h"
#include "platform/device/CLPlacemark.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/Settings.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWindow.h"
#include "quick_delivery/AddressSearchScreen.h"
#include "quick_delivery/AddressSearchViewController_iPhone.h"
#include "quick_delivery/NearByAddressListViewController_iPhone.h"
#include "quick_delivery/TavioShoppingCartOperationView_iPhone.h"
#include "quick_delivery/TavioViewController_iPhone.h"
#include "service/Sqlite3Helper.h"
#include "tests/core/SavedScreen.h"
#include "tests/support/ServiceStandIn.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UIDriver.h"

namespace {

// Differs from the real delegate in two ways: showLogin() does nothing, so no login screen covers
// the home under test, and placeAt() opens setCurrentCoordinate to the tests, which place the
// device with it.
class TavioAppDelegate : public AppDelegate_iPhone {
public:
    void showLogin() override {}
    void placeAt(CLLocationCoordinate2D coordinate) { setCurrentCoordinate(coordinate); }
};

// Takes the address search's place and keeps what the home hands it. A test then plays the user's
// part by locking delegate_ and sending a choice back through it.
class RecordingAddressSearch : public BaseViewController_iPhone, public AddressSearchScreen {
public:
    void setDelegate(const std::weak_ptr<AddressSearchViewController_iPhoneDelegate>& delegate) override { delegate_ = delegate; }
    void setAvailableCities(const Value& cities) override { this->cities = cities; }
    void setSelectedIndex(NSInteger index) override { selectedIndex = index; }
    // Weak, so that the recorder does not keep the home alive; several tests depend on the home
    // being freed when its last owner lets go.
    std::weak_ptr<AddressSearchViewController_iPhoneDelegate> delegate_;
    Value cities;
    NSInteger selectedIndex = -1;
};

// Takes the goods list's place, so a search is judged by the keyword, store code and source type
// it was given, without loading any goods. The defaults (empty, empty, 0) differ from the values
// the tests expect of a pushed list, so a setter that was not called shows.
class RecordingGoodsList : public BaseViewController_iPhone, public GoodsListScreen {
public:
    void setKeyword(const std::string& keyword) override { this->keyword = keyword; }
    void setStoreCode(const std::string& storeCode) override { this->storeCode = storeCode; }
    void setGoodsSourceType(int64_t type) override { sourceType = type; }
    std::string keyword;
    std::string storeCode;
    int64_t sourceType = 0;
};

constexpr const char* kPage = "/v2.1/wap/page/fetch";
constexpr const char* kHomeCities = "/v2.1/plumora/merchant/rang/all";
// The store code is the last part of this path, so what is counted here is a flush for store 12.
constexpr const char* kFlush = "/v2.1/plumora/cart/store/flush/12";
constexpr const char* kHotSearch = "/v2.1/plumora/hotsearch/list";
constexpr const char* kPlaceholder = "/v2.1/plumora/get_text";

// The smallest reply of a store that delivers: status 1 and no modules. The home then shows an
// empty table and no alert.
const char* const kSupported = R"({"code":200,"pageinfo":{"modules":[],"tavio":{"status":1}}})";

// Gives each test the home's surroundings: service, delegate, window, database and the shared
// objects that outlive a screen. screen and stack are null until a test opens a home, and top()
// needs stack to be set.
class TavioHomeTest : public ::testing::Test {
protected:
    void SetUp() override {
        standIn.start();
        Settings::shared().set("service_base_url", Value(standIn.baseURL() + "/v2.1"));
        Settings::shared().set("server_public_key", Value(standIn.publicKeyHex()));
        UIApplication::sharedApplication()->setDelegate(delegate);
        delegate->setWindow(driver.window());
        database = std::make_shared<Sqlite3Helper>("plumora.sqlite");
        // A fatal failure here makes the test framework skip the test body, so no test runs
        // without its database. Only an open database is handed to the delegate.
        ASSERT_TRUE(database->openDatabase());
        delegate->setSqlite3Helper(database);
        // The home finds these screens by class name, so registering the recorders under the same
        // names is enough to get them pushed. Registering again replaces the class: one test puts
        // the real address search back that way.
        Class::registerClass<RecordingAddressSearch>("AddressSearchViewController_iPhone");
        Class::registerClass<RecordingGoodsList>("GoodsListViewController_iPhone");
        // The cart bar is one object shared by the homes, so its state from an earlier test is
        // dropped here and again in TearDown.
        TavioShoppingCartOperationView_iPhone::resetForTesting();

        // Plain answers for the requests a home may send; a test that needs another one registers
        // the same path again before the request goes out.
        answerJSON(kPage, kSupported);
        // The second city has a bare number as its code and no name, which lets a test check that
        // codes are matched by their text.
        answerJSON(kHomeCities, R"({"code":200,"rang":[{"city_code":"310100","city_name":"上海市"},{"city_code":440300}]})");
        answerJSON(kFlush, R"({"code":200,"cart":[]})");
        answerJSON(kHotSearch, R"({"code":200})");
        answerJSON(kPlaceholder, R"({"code":200,"text":""})");
        answerJSON("/v2.1/plumora/cart/list", R"({"code":200,"cart":[]})");
    }

    // Order matters: the screens go first so that they ask for nothing more, then requests are
    // cancelled and the queue is given time to empty, then the shared objects are reset. The
    // server stops last, so that running operations still have it to talk to.
    void TearDown() override {
        stack.reset();
        screen.reset();
        KZRequestEngine::sharedRequestQueue().cancelAllOperations();
        driver.runUntil([] { return KZRequestEngine::sharedRequestQueue().operationCount() == 0; });
        TavioShoppingCartOperationView_iPhone::resetForTesting();
        CLGeocoder::reset();
        standIn.stop();
    }

    // The handler keeps its own copy of the text, so a caller may pass a temporary. A later call
    // for the same path takes over from the earlier one.
    void answerJSON(const std::string& path, const std::string& json) {
        standIn.on(path, [json](const StandInRequest&) { return Reply::json(json); });
    }

    // Opens a fresh home as the root of its own stack. The saved choice, nearest store and answers
    // must be set before, because the home uses them while it loads. A second call replaces the
    // first home, which tests use to imitate a new start with the same defaults.
    void open() {
        screen = make<TavioViewController_iPhone>();
        stack = make<UINavigationController>(&UINavigationController::initWithRootViewController, screen);
        driver.showController(stack);
        settle();
    }
    // Three waits in turn: for requests and the page load to end, for work queued on the main
    // loop, then one second of clock time for short delays and animations. So the wait before the
    // address search opens is over when this returns. Only the home in screen is watched for
    // loading; while screen is null, the empty queue is enough.
    void settle() {
        EXPECT_TRUE(driver.runUntil([&] {
            return KZRequestEngine::sharedRequestQueue().operationCount() == 0 && (!screen || !screen->isLoading());
        }));
        driver.runUntilIdle();
        driver.pump(1.0);
    }
    std::shared_ptr<UIViewController> top() const { return stack->viewControllers().back(); }
    // The usual start: a saved choice in store 12, so the home asks for a page at once and no
    // address search opens.
    void openInStore(const char* record = R"({"area":"金桥","mall_id":"12"})") {
        NSUserDefaults::standardUserDefaults()->setObject(Value::JSONObjectWithData(record),
                                                          TavioViewController_iPhone::kLastChooseAddressKey);
        open();
    }
    static std::string localized(const std::string& key) { return NSBundle::mainBundle()->localizedStringForKey(key, ""); }
    static bool ignoringTouches() { return UIApplication::sharedApplication()->isIgnoringInteractionEvents(); }

    TestHome home;
    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
    UIDriver driver;
    ServiceStandIn standIn;
    std::shared_ptr<TavioAppDelegate> delegate = make<TavioAppDelegate>();
    std::shared_ptr<Sqlite3Helper> database;
    std::shared_ptr<TavioViewController_iPhone> screen;
    std::shared_ptr<UINavigationController> stack;
};

TEST_F(TavioHomeTest, AddressTitleFollowsStreetAreaThenTheJoinedAddress) {
    // The first non-empty one of street and area wins; without both, province, city and county are
    // joined. A city equal to its province is written once, so 上海市, 上海市, 浦东新区 gives 上海市浦东新区, while
    // 广东省, 深圳市, 南山区 keeps all three. A null street counts as none, and the number 5 is read as its
    // text.
    struct Case {
        const char* record;
        const char* title;
    } cases[] = {
        {R"({"street":"","area":"金桥"})", "金桥"},
        {R"({"street":"张江路 1 号","area":"金桥"})", "张江路 1 号"},
        {R"({"province":"上海市","city":"上海市","county":"浦东新区"})", "上海市浦东新区"},
        {R"({"province":"广东省","city":"深圳市","county":"南山区"})", "广东省深圳市南山区"},
        {R"({"street":null,"area":5})", "5"},
        {"{}", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TavioViewController_iPhone::addressTitleForInfo(Value::JSONObjectWithData(c.record)), c.title) << c.record;
    }
}

TEST_F(TavioHomeTest, StoreCodeIsTheFirstStoreKeyInItsFullText) {
    // The keys are tried in the order mall_id, merchant_code, store_code. 4294967297 is 2^32 + 1,
    // so a code cut to 32 bits would come out as 1. A record with only a city code has no store
    // and gives an empty text.
    struct Case {
        const char* record;
        const char* code;
    } cases[] = {
        {R"({"mall_id":"12","store_code":"99"})", "12"},
        {R"({"mall_id":4294967297})", "4294967297"},
        {R"({"merchant_code":"M1","store_code":"S1"})", "M1"},
        {R"({"store_code":"S1"})", "S1"},
        {R"({"city_code":"310100"})", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TavioViewController_iPhone::storeCodeForInfo(Value::JSONObjectWithData(c.record)), c.code) << c.record;
    }
}

TEST_F(TavioHomeTest, StoredChoiceOpensItsStorePageFlushesTheCartAndMatchesTheCity) {
    NSUserDefaults::standardUserDefaults()->setObject(
        Value::JSONObjectWithData(R"({"street":"","area":"金桥","mall_id":12,"store_name":"金桥店","city_code":440300})"),
        TavioViewController_iPhone::kLastChooseAddressKey);
    std::vector<Value> cartNotes;
    auto observer = std::make_shared<int>(0);
    NSNotificationCenter::defaultCenter().addObserver(observer, userShoppingCartDidChangeNotificationName, nullptr,
                                                      [&](const NSNotification& note) {
                                                          // The notification carries a bare pointer to the
                                                          // value, so it is copied while the call lasts.
                                                          if (note.object) cartNotes.push_back(*static_cast<const Value*>(note.object));
                                                      });
    open();
    // Removed as soon as the opening is over, since the block refers to cartNotes on this stack
    // and must not run after the test.
    NSNotificationCenter::defaultCenter().removeObserver(observer.get());

    EXPECT_EQ(screen->addressTitle(), "金桥");
    EXPECT_EQ(screen->storeCode(), "12");
    EXPECT_EQ(screen->storeNameLabel()->text(), "金桥店");
    const auto pages = standIn.requestsTo(kPage);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].parameters["position"], "APP_DJ");
    EXPECT_EQ(pages[0].parameters["mall_id"], "12");
    EXPECT_EQ(standIn.requestsTo(kFlush).size(), 1u);
    ASSERT_EQ(cartNotes.size(), 1u);
    EXPECT_EQ(cartNotes[0]["code"].integerValue(), 200);
    EXPECT_EQ(screen->selectedCityIndex(), 1) << "a numeric city code matches its text";
    EXPECT_EQ(delegate->goodsSourceType(), TavioViewController_iPhone::kQuickDeliveryMode);
    EXPECT_FALSE(screen->tableView()->isHidden());

    // The same record again asks for nothing.
    standIn.clearRequests();
    screen->setStoreInfo(screen->storeInfo());
    settle();
    EXPECT_EQ(standIn.requestCount(), 0u);
    driver.savePNG("quick_delivery_home");
}

TEST_F(TavioHomeTest, StoredChoiceThatIsNoRecordCountsAsNoneAndTheSearchOpens) {
    NSUserDefaults::standardUserDefaults()->setObject(Value("金桥"), TavioViewController_iPhone::kLastChooseAddressKey);
    open();
    EXPECT_FALSE(screen->storeInfo());
    ASSERT_EQ(standIn.requestsTo(kPage).size(), 0u);
    // Once the city list has answered, the address search opens by itself.
    auto search = std::dynamic_pointer_cast<RecordingAddressSearch>(top());
    ASSERT_TRUE(search);
    EXPECT_EQ(search->cities.count(), 2u);
    EXPECT_EQ(std::dynamic_pointer_cast<TavioViewController_iPhone>(search->delegate_.lock()), screen);

    // A choice there becomes the store and is kept.
    const Value choice = Value::JSONObjectWithData(R"({"street":"张江路","city_code":"310100","store_code":"S7"})");
    search->delegate_.lock()->didSelectCityWithInfo(*search, choice);
    settle();
    EXPECT_EQ(screen->storeCode(), "S7");
    EXPECT_EQ(screen->addressTitle(), "张江路");
    // 310100 is the first city of the list, so the index is 0. The record is then found saved
    // whole, equal to what was picked and not reduced to some keys.
    EXPECT_EQ(screen->selectedCityIndex(), 0);
    EXPECT_EQ(NSUserDefaults::standardUserDefaults()->objectForKey(TavioViewController_iPhone::kLastChooseAddressKey), choice);
}

// A member's own saved address, picked in the address search, is not kept for whoever opens the home
// after him: after a logout, or one forced by the service, the home opens at the same store and area
// without his consignee, phone or details. A delivery address of nobody's, whose "name" is its store's,
// stays as it was.
TEST_F(TavioHomeTest, AfterEitherLogoutTheHomeKeepsTheStoreButNoneOfTheMembersAddress) {
    const char* const saved = R"({"member_address_id":505,"is_default":2,"name":"王小明","phone":"13800138000",)"
                              R"("zip_code":"","province":"上海市","province_code":310000,"city":"上海市","city_code":310100,)"
                              R"("area":"浦东新区","area_code":310115,"street":"","street_code":"",)"
                              R"("detail":"金杨路 500 弄 12 号 301 室","store_code":"2001"})";
    // What remains of the saved address once the member is gone: the place and the store code. The
    // address id, the default mark, name, phone, zip code and detail are dropped.
    const char* const savedKept = R"({"province":"上海市","province_code":310000,"city":"上海市","city_code":310100,)"
                                  R"("area":"浦东新区","area_code":310115,"street":"","street_code":"","store_code":"2001"})";
    // Here no member address id or phone goes with the name, and the record must come through
    // unchanged. Dropping name by its key alone would break this case.
    const char* const nearest = R"({"province":"上海市","city":"上海市","county":"浦东新区","county_code":"310115",)"
                                R"("mall_id":"12","name":"金桥店"})";
    const struct {
        const char* name;
        // Points to a member of the base delegate but is called on the test's delegate, so a
        // showLogin() reached from it is the empty one.
        void (AppDelegate::*logout)();
        const char* picked;
        const char* kept;
        const char* store;
    } cases[] = {
        {"his saved address, logout", &AppDelegate::logout, saved, savedKept, "2001"},
        {"his saved address, forced logout", &AppDelegate::logoutAndShowLogin, saved, savedKept, "2001"},
        {"the nearest store's address, forced logout", &AppDelegate::logoutAndShowLogin, nearest, nearest, "12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openInStore();
        const auto search = make<RecordingAddressSearch>();
        screen->didSelectCityWithInfo(*search, Value::JSONObjectWithData(c.picked));
        settle();
        ASSERT_EQ(screen->storeCode(), c.store);

        ((*delegate).*c.logout)();
        // The home that held the record is freed before another opens, so what the new one shows
        // has to come from the defaults.
        stack.reset();
        screen.reset();
        open();
        const Value kept = Value::JSONObjectWithData(c.kept);
        EXPECT_EQ(NSUserDefaults::standardUserDefaults()->objectForKey(TavioViewController_iPhone::kLastChooseAddressKey), kept);
        EXPECT_EQ(screen->storeInfo(), kept);
        EXPECT_EQ(screen->storeCode(), c.store);
        // The title is built from parts that survive the logout. The saved address has an empty
        // street and shows its area, 浦东新区; the nearest store's has neither and is joined from
        // province, city and county as 上海市浦东新区.
        EXPECT_EQ(screen->addressTitle(), TavioViewController_iPhone::addressTitleForInfo(Value::JSONObjectWithData(c.picked)));
    }
}

TEST_F(TavioHomeTest, NearestStoreIsUsedAndSavedWithItsStoreOnlyWithADistrict) {
    // The two records differ only in the district name and code. Without them the store is used
    // for this opening but not saved as a choice.
    struct Case {
        const char* nearest;
        bool saved;
    } cases[] = {
        {R"({"province_name":"上海市","province_code":"31","city_name":"上海市","city_code":"310100","mall_id":"12","store_name":"金桥店"})", false},
        {R"({"province_name":"上海市","province_code":"31","city_name":"上海市","city_code":"310100","district_name":"浦东新区","district_code":"310115","mall_id":"12","store_name":"金桥店"})", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nearest);
        NSUserDefaults::standardUserDefaults()->removeObjectForKey(TavioViewController_iPhone::kLastChooseAddressKey);
        NSUserDefaults::standardUserDefaults()->setPersistentDomain(Value::JSONObjectWithData(c.nearest),
                                                                    TavioViewController_iPhone::kNearestStoreDomain);
        open();
        EXPECT_EQ(screen->storeCode(), "12");
        const Value saved = NSUserDefaults::standardUserDefaults()->objectForKey(TavioViewController_iPhone::kLastChooseAddressKey);
        if (!c.saved) {
            EXPECT_FALSE(saved);
            continue;
        }
        ASSERT_TRUE(saved.isDictionary());
        // The saved record uses other keys than the nearest store's: its district_code 310115, for
        // one, is found again as county_code.
        for (const char* key : {"province", "province_code", "city", "city_code", "county", "county_code"})
            EXPECT_TRUE(saved[key].isString()) << key;
        EXPECT_EQ(saved["county_code"].stringValue(), "310115");
        EXPECT_EQ(saved["mall_id"].stringValue(), "12");
        EXPECT_EQ(saved["store_name"].stringValue(), "金桥店");

        // The next opening shops from the same store.
        NSUserDefaults::standardUserDefaults()->removePersistentDomainForName(TavioViewController_iPhone::kNearestStoreDomain);
        // With the nearest store's domain removed, the second opening can find store 12 only in
        // the saved record. The cleared log makes its page request stand alone.
        standIn.clearRequests();
        open();
        EXPECT_EQ(screen->storeCode(), "12");
        ASSERT_EQ(standIn.requestsTo(kPage).size(), 1u);
        EXPECT_EQ(standIn.requestsTo(kPage)[0].parameters["mall_id"], "12");
    }
}

TEST_F(TavioHomeTest, NearestStoreTitleComesFromTheGeocoderStreetThoroughfareOrName) {
    // Each case leaves out the key that won before it, which shows the order Street, Thoroughfare,
    // Name.
    struct Case {
        const char* address;
        const char* title;
    } cases[] = {
        {R"({"Street":"碧波路","Thoroughfare":"张江路","Name":"园区"})", "碧波路"},
        {R"({"Thoroughfare":"张江路","Name":"园区"})", "张江路"},
        {R"({"Name":"园区"})", "园区"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        CLGeocoder::reset();
        const CLLocationCoordinate2D device{31.2397, 121.4998};
        // The device position is in BD09 coordinates while the geocoder works in WGS84, so the
        // place is put at the converted point, where the home's lookup will ask.
        CLGeocoder::addPlace(CLPlacemark(Value::JSONObjectWithData(c.address), CLLocation(Addition::transformBD09ToWGS84(device))));
        delegate->placeAt(device);
        NSUserDefaults::standardUserDefaults()->removeObjectForKey(TavioViewController_iPhone::kLastChooseAddressKey);
        NSUserDefaults::standardUserDefaults()->setPersistentDomain(
            Value::JSONObjectWithData(R"({"city_name":"上海市","city_code":"310100","mall_id":"12"})"),
            TavioViewController_iPhone::kNearestStoreDomain);
        open();
        EXPECT_EQ(screen->addressTitle(), c.title);
    }
}

// The nearest store's street comes late: an address chosen before it keeps its own name (and store).
TEST_F(TavioHomeTest, AnAddressChosenBeforeTheGeocoderAnswersKeepsItsName) {
    const CLLocationCoordinate2D device{31.2397, 121.4998};
    CLGeocoder::addPlace(CLPlacemark(Value::JSONObjectWithData(R"({"Street":"碧波路"})"), CLLocation(Addition::transformBD09ToWGS84(device))));
    delegate->placeAt(device);
    NSUserDefaults::standardUserDefaults()->removeObjectForKey(TavioViewController_iPhone::kLastChooseAddressKey);
    NSUserDefaults::standardUserDefaults()->setPersistentDomain(
        Value::JSONObjectWithData(R"({"city_name":"上海市","city_code":"310100","mall_id":"12"})"), TavioViewController_iPhone::kNearestStoreDomain);
    screen = make<TavioViewController_iPhone>();
    stack = make<UINavigationController>(&UINavigationController::initWithRootViewController, screen);
    // The view loads, asking the geocoder; the address is chosen before its answer has run.
    screen->view();
    // The choice falls between the question to the geocoder and its answer. Title and store must
    // both stay the chosen ones, 金桥 and 13, and not turn into 碧波路 and 12.
    screen->didSelectCityWithInfo(*screen, Value::JSONObjectWithData(R"({"area":"金桥","mall_id":"13"})"));
    driver.showController(stack);
    settle();
    EXPECT_EQ(screen->addressTitle(), "金桥");
    EXPECT_EQ(screen->storeCode(), "13");
}

TEST_F(TavioHomeTest, UnsupportedStoreAlertFollowsTheServerAndLeavesTouchesFree) {
    NSUserDefaults::standardUserDefaults()->setObject(Value::JSONObjectWithData(R"({"area":"金桥","mall_id":"12"})"),
                                                      TavioViewController_iPhone::kLastChooseAddressKey);
    // A page that says nothing of tavio counts as one from a store that does not deliver.
    answerJSON(kPage, R"({"code":200,"pageinfo":{"modules":[]}})");
    open();
    auto alert = screen->unsupportedAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->tag(), TavioViewController_iPhone::kUnsupportedAlertTag);
    EXPECT_EQ(alert->alertViewType(), 0);
    EXPECT_EQ(alert->cancelButtonIndex(), 0) << "go-shopping is the cancel button";
    EXPECT_EQ(alert->title(), "");
    EXPECT_EQ(alert->numberOfButtons(), 2);
    driver.savePNG("quick_delivery_home_alert");

    // Change address, then back from the search: the same alert again 0.5 s later.
    alert->dismissWithButtonIndex(1);
    driver.runUntilIdle();
    // Touches are blocked between the alert's end and the search, so that nothing else is opened
    // in the gap.
    EXPECT_TRUE(UIApplication::sharedApplication()->isIgnoringInteractionEvents());
    driver.pump(TavioViewController_iPhone::kAfterAlertDelay);
    driver.pump(1.0);
    auto search = std::dynamic_pointer_cast<RecordingAddressSearch>(top());
    ASSERT_TRUE(search);
    EXPECT_FALSE(UIApplication::sharedApplication()->isIgnoringInteractionEvents());
    stack->popViewControllerAnimated(false);
    // The search has been popped by hand, so the test makes the call that reports a cancel. The
    // home answers by bringing back the same alert object, not a new one, after another blocked
    // wait.
    screen->addressSearchViewControllerDidCancel(*search);
    EXPECT_TRUE(UIApplication::sharedApplication()->isIgnoringInteractionEvents());
    driver.pump(TavioViewController_iPhone::kAlertAgainDelay);
    driver.pump(1.0);
    EXPECT_EQ(screen->unsupportedAlert(), alert);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_FALSE(UIApplication::sharedApplication()->isIgnoringInteractionEvents());

    // A supported answer takes it away.
    answerJSON(kPage, kSupported);
    screen->refreshData();
    settle();
    EXPECT_FALSE(screen->unsupportedAlert());
    EXPECT_FALSE(UIApplication::sharedApplication()->isIgnoringInteractionEvents());
}

// Two homes on two tabs, one store at a time: a store that does not deliver, chosen on the second tab,
// says so there once. The home left on the first tab follows the choice, and says it only when its tab
// is shown, its "New address" then acting on its own tab; while the choice no longer holds (a store that
// delivers chosen meanwhile), it says nothing.
TEST_F(TavioHomeTest, AHomeOnATabNotShownSaysNothingUntilItAppears) {
    // An alert counts as seen only if it says it is visible and is in a window, so one kept by a
    // home on the hidden tab is not counted.
    const auto visibleAlerts = [&] {
        std::vector<std::shared_ptr<AlertView_iPhone>> shown;
        for (const auto& alert : driver.findAll<AlertView_iPhone>())
            if (alert->isVisible() && alert->window()) shown.push_back(alert);
        return shown;
    };
    for (const bool choiceHolds : {true, false}) {
        SCOPED_TRACE(choiceHolds ? "the store chosen still does not deliver" : "a store that delivers chosen meanwhile");
        NSUserDefaults::standardUserDefaults()->setObject(Value::JSONObjectWithData(R"({"area":"金桥","mall_id":"12"})"),
                                                          TavioViewController_iPhone::kLastChooseAddressKey);
        answerJSON(kPage, kSupported);
        // Both homes are locals and the fixture's screen stays null, so settle() watches only the
        // request queue here.
        const auto left = make<TavioViewController_iPhone>();
        const auto chosen = make<TavioViewController_iPhone>();
        std::shared_ptr<UINavigationController> tabs[] = {
            make<UINavigationController>(&UINavigationController::initWithRootViewController, left),
            make<UINavigationController>(&UINavigationController::initWithRootViewController, chosen)};
        const auto shell = make<UITabBarController>();
        shell->setViewControllers({tabs[0], tabs[1]});
        driver.showController(shell);
        settle();
        // A tab's view loads when the tab is first shown, so each tab is shown in turn to have
        // both homes loaded before the choice.
        shell->setSelectedIndex(1);
        settle();

        // The answer depends on the store asked for: 13 does not deliver, while 12 and 14 do.
        standIn.on(kPage, [](const StandInRequest& r) {
            const bool delivers = r.parameters["mall_id"] != "13";
            return Reply::json(delivers ? kSupported : R"({"code":200,"pageinfo":{"modules":[],"tavio":{"status":0,"markedwords":"不在配送范围"}}})");
        });
        // Only the home on the shown tab is told of the choice; the other one has to follow it
        // without a call from here.
        chosen->didSelectCityWithInfo(*chosen, Value::JSONObjectWithData(R"({"area":"张江","mall_id":"13"})"));
        settle();
        ASSERT_EQ(left->storeCode(), "13") << "the home left follows the store chosen";
        auto shown = visibleAlerts();
        ASSERT_EQ(shown.size(), 1u) << "one alert, over the tab in use";
        EXPECT_EQ(shown[0], chosen->unsupportedAlert());
        driver.savePNG("quick_delivery_home_alert_of_the_tab_shown");

        if (!choiceHolds) {
            chosen->didSelectCityWithInfo(*chosen, Value::JSONObjectWithData(R"({"area":"陆家嘴","mall_id":"14"})"));
            settle();
            EXPECT_TRUE(visibleAlerts().empty());
        }
        shell->setSelectedIndex(0);
        settle();
        shown = visibleAlerts();
        if (!choiceHolds) {
            EXPECT_TRUE(shown.empty()) << "the page of the store chosen now delivers";
            EXPECT_FALSE(left->unsupportedAlert());
        } else {
            ASSERT_EQ(shown.size(), 1u) << "the home left says it as it appears";
            EXPECT_EQ(shown[0], left->unsupportedAlert());
            shown[0]->dismissWithButtonIndex(1);
            driver.runUntilIdle();
            driver.pump(TavioViewController_iPhone::kAfterAlertDelay);
            driver.pump(1.0);
            EXPECT_TRUE(std::dynamic_pointer_cast<RecordingAddressSearch>(tabs[0]->topViewController()))
                << "New address opens the search on the tab shown";
            EXPECT_EQ(tabs[1]->topViewController(), chosen);
        }
        // Emptying the shell and showing another controller lets go of both homes, so they do not
        // follow the next round's choices.
        shell->setViewControllers({});
        driver.showController(make<UIViewController>());
        settle();
    }
}

// A second store home pushed over the first, then popped: the first, appearing again, shows the bar,
// and the second one going leaves it showing.
TEST_F(TavioHomeTest, ASecondHomePoppedLeavesTheBarToThePageUnderIt) {
    openInStore();
    // The same bar object serves both homes, so a home that hid it while being freed would take it
    // from the other.
    const auto bar = TavioShoppingCartOperationView_iPhone::shareShoppingCart();
    ASSERT_TRUE(bar->isShowing());
    {
        // After the pop this block is the test's only hold on the second home, so it is let go
        // when the block ends, after the first has appeared again. That late end is the case under
        // test.
        const auto second = make<TavioViewController_iPhone>();
        stack->pushViewController(second, false);
        settle();
        stack->popViewControllerAnimated(false);
        settle();
    }
    driver.runUntilIdle();
    driver.pump(1.0);
    EXPECT_TRUE(bar->isShowing()) << "the popped home, freed after the first appeared, hides nothing";
    EXPECT_FALSE(bar->isHidden());
}

TEST_F(TavioHomeTest, TheWaitsAfterTheAlertEndOnlyTheirOwnBlocks) {
    NSUserDefaults::standardUserDefaults()->setObject(Value::JSONObjectWithData(R"({"area":"金桥","mall_id":"12"})"),
                                                      TavioViewController_iPhone::kLastChooseAddressKey);
    answerJSON(kPage, R"({"code":200,"pageinfo":{"modules":[]}})");
    open();
    const auto alert = screen->unsupportedAlert();
    ASSERT_TRUE(alert);
    // Someone else blocks touches across both waits: its block must outlive them.
    const auto app = UIApplication::sharedApplication();
    // Blocks are counted: this one makes 1, the wait after the alert raises it to 2 and must bring
    // it back to 1, not to 0. The same holds for the wait before the alert returns.
    app->beginIgnoringInteractionEvents();
    alert->dismissWithButtonIndex(1);
    driver.runUntilIdle();
    driver.pump(TavioViewController_iPhone::kAfterAlertDelay + 1.0);
    const auto search = std::dynamic_pointer_cast<RecordingAddressSearch>(top());
    ASSERT_TRUE(search);
    EXPECT_TRUE(ignoringTouches());
    stack->popViewControllerAnimated(false);
    screen->addressSearchViewControllerDidCancel(*search);
    driver.pump(TavioViewController_iPhone::kAlertAgainDelay + 1.0);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_TRUE(ignoringTouches());
    // Ending the outer block brings the count to 0; a block left over from either wait would keep
    // touches off.
    app->endIgnoringInteractionEvents();
    EXPECT_FALSE(ignoringTouches()) << "the waits left nothing of their own behind";
}

TEST_F(TavioHomeTest, TheLocatedAddressInTheSearchSwitchesTheStoreOnlyWithin500) {
    Class::registerClass<AddressSearchViewController_iPhone>("AddressSearchViewController_iPhone");
    delegate->placeAt(CLLocationCoordinate2D{31.2397, 121.4998});
    struct Case {
        // Text, because it is pasted into the reply as a number. 500 itself still switches the
        // store and 500.1 no longer does.
        const char* distance;
        bool switches;
    } cases[] = {{"500", true}, {"500.1", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        NSUserDefaults::standardUserDefaults()->removeObjectForKey(TavioViewController_iPhone::kLastChooseAddressKey);
        answerJSON("/v2.1/plumora/merchant/rang/near",
                   std::string(R"({"code":200,"rang":[{"area":"金桥","street":"碧波路 690 号","mall_id":12,"store_name":"金桥店",)") +
                       R"("city_code":"310100","distance":)" + c.distance + "}]}");
        standIn.clearRequests();
        // No store anywhere: the search opens by itself once the cities are in.
        open();
        driver.pump(TavioViewController_iPhone::kOpenSearchDelay + 1.0);
        settle();
        const auto search = std::dynamic_pointer_cast<AddressSearchViewController_iPhone>(top());
        ASSERT_TRUE(search);
        // The near-by answer holds a single address, so row 0 below is the located one.
        ASSERT_EQ(search->nearByController()->addressList().count(), 1u);
        search->didSelectRowAtIndexPath(*search->tableView(), NSIndexPath::indexPathForRow(0, 0));
        settle();
        // A switch closes the search, loads the page of store 12, flushes its cart and saves the
        // record. A refusal leaves the search open and the store empty, asks for no page and shows
        // an alert.
        if (c.switches) {
            EXPECT_EQ(top(), screen);
            EXPECT_EQ(screen->storeCode(), "12");
            EXPECT_EQ(screen->addressTitle(), "碧波路 690 号");
            EXPECT_EQ(screen->storeNameLabel()->text(), "金桥店");
            const auto pages = standIn.requestsTo(kPage);
            ASSERT_EQ(pages.size(), 1u);
            EXPECT_EQ(pages[0].parameters["mall_id"], "12");
            EXPECT_EQ(standIn.requestsTo(kFlush).size(), 1u);
            const Value saved = NSUserDefaults::standardUserDefaults()->objectForKey(TavioViewController_iPhone::kLastChooseAddressKey);
            EXPECT_EQ(TavioViewController_iPhone::storeCodeForInfo(saved), "12") << "the next opening has the store";
        } else {
            EXPECT_EQ(top(), search) << "the search stays";
            const auto refusal = driver.find<AlertView_iPhone>();
            ASSERT_TRUE(refusal);
            EXPECT_EQ(refusal->message(), localized("CanNotDeliveryTipsForTavioMode"));
            EXPECT_EQ(refusal->alertViewType(), 0);
            EXPECT_EQ(refusal->cancelButtonIndex(), 0);
            EXPECT_TRUE(screen->storeCode().empty());
            EXPECT_TRUE(standIn.requestsTo(kPage).empty());
            refusal->dismissWithButtonIndex(0);
            driver.pump(1.0);
        }
        stack.reset();
        screen.reset();
        driver.runUntilIdle();
    }
}

TEST_F(TavioHomeTest, TouchBlockEndsWhenTheScreenGoesDuringTheDelay) {
    NSUserDefaults::standardUserDefaults()->setObject(Value::JSONObjectWithData(R"({"area":"金桥","mall_id":"12"})"),
                                                      TavioViewController_iPhone::kLastChooseAddressKey);
    // The status is 0 and the reply brings its own words, which become the alert's message.
    answerJSON(kPage, R"({"code":200,"pageinfo":{"tavio":{"status":0,"markedwords":"不在配送范围"}}})");
    open();
    auto alert = screen->unsupportedAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "不在配送范围");
    alert->dismissWithButtonIndex(1);
    driver.runUntilIdle();
    EXPECT_TRUE(UIApplication::sharedApplication()->isIgnoringInteractionEvents());
    // All that the test holds of the home is let go while the wait still runs: the window's
    // controller, the stack, the screen and the alert. The block on touches must end even so.
    driver.showController(make<UIViewController>());
    stack.reset();
    screen.reset();
    alert.reset();
    driver.pump(1.0);
    EXPECT_FALSE(UIApplication::sharedApplication()->isIgnoringInteractionEvents());
}

TEST_F(TavioHomeTest, ReturnSearchesWithoutSlashesInTheStoreOnlyWithAStore) {
    // The user id is 2^32 + 1: cut to 32 bits it would be 1, and the history read below under the
    // full id would not find the searches.
    NSUserDefaults::standardUserDefaults()->setPersistentDomain(
        Value::dictionary({{"user_id", Value(static_cast<long long>(4294967297LL))}, {"access_token", Value("t")}}), "user");
    LocalAnalytics::reset();
    struct Case {
        const char* record;
        bool pushes;
    } cases[] = {
        {R"({"area":"金桥","mall_id":"12"})", true},
        {R"({"area":"金桥"})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        NSUserDefaults::standardUserDefaults()->setObject(Value::JSONObjectWithData(c.record),
                                                          TavioViewController_iPhone::kLastChooseAddressKey);
        open();
        // The blanks around the text are trimmed and the slash is dropped, so the keyword becomes
        // "ab".
        screen->searchTextField()->setText(" a/b ");
        screen->textFieldShouldReturn(*screen->searchTextField());
        driver.pump(1.0);
        EXPECT_EQ(screen->searchTextField()->text(), "");
        auto list = std::dynamic_pointer_cast<RecordingGoodsList>(top());
        if (!c.pushes) {
            EXPECT_FALSE(list);
            continue;
        }
        ASSERT_TRUE(list);
        EXPECT_EQ(list->keyword, "ab");
        EXPECT_EQ(list->storeCode, "12");
        EXPECT_EQ(list->sourceType, 2);
    }
    // Both searches are kept in the member's history and counted, with or without a store.
    const auto history = SearchHistoryDao::dao()->selectSearchHistoryWithUserId(4294967297LL);
    ASSERT_TRUE(history);
    // Checked fatally, because front() on an empty history is undefined.
    ASSERT_FALSE(history->empty());
    EXPECT_EQ(history->front()->content(), "ab");
    int counted = 0;
    for (const Value& entry : LocalAnalytics::entries()) counted += entry["id"].stringValue() == "EVENT_SEARCH_GOODS";
    EXPECT_EQ(counted, 2);
}

TEST_F(TavioHomeTest, ReturnInAnEmptyFieldOpensThePlaceholderLinkWhenThereIsOne) {
    struct Case {
        std::string reply;
        bool opens;
    } cases[] = {
        {R"({"code":200,"text":"搜鸡蛋","url":")" + standIn.baseURL() + R"(/promo.html"})", true},
        {R"({"code":200,"text":"搜鸡蛋"})", false},
        {R"({"code":200,"url":7})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        // The answer is replaced before the home opens, as the placeholder is asked for on
        // loading. A url that is no text, such as 7, counts as none.
        answerJSON(kPlaceholder, c.reply);
        openInStore();
        // Two blanks make no keyword, which is what lets the placeholder's link take over.
        screen->searchTextField()->setText("  ");
        screen->textFieldShouldReturn(*screen->searchTextField());
        driver.pump(1.0);
        auto web = std::dynamic_pointer_cast<WebViewController_iPhone>(top());
        EXPECT_EQ(static_cast<bool>(web), c.opens);
        if (web) {
            EXPECT_EQ(web->linkUrl(), standIn.baseURL() + "/promo.html");
            EXPECT_TRUE(web->hidesBottomBarWhenPushed());
        }
        EXPECT_FALSE(std::dynamic_pointer_cast<RecordingGoodsList>(top())) << "a blank keyword searches nothing";
    }
}

TEST_F(TavioHomeTest, EditingMovesTheFieldIntoTheBarOverThePromptUntilCancelled) {
    // The goods are a list and are passed to the prompt; channel is a text where a list belongs
    // and is left out.
    answerJSON(kHotSearch, R"({"code":200,"goods":["鸡蛋","牛奶"],"channel":"x"})");
    openInStore();
    const auto field = screen->searchTextField();
    const auto prompt = screen->searchPromptView();
    const auto item = screen->navigationItem();
    const auto pan = std::make_shared<UIPanGestureRecognizer>();
    EXPECT_TRUE(screen->gestureRecognizerShouldBegin(*pan));

    ASSERT_TRUE(driver.tap(field));
    driver.pump(0.5);
    ASSERT_TRUE(field->isFirstResponder());
    // The field moves from the strip into the navigation bar in the address button's place, and
    // the scan button goes to the right as Cancel, without its picture.
    EXPECT_EQ(item->titleView(), field);
    ASSERT_TRUE(item->rightBarButtonItem());
    EXPECT_EQ(item->rightBarButtonItem()->customView(), screen->scanButton());
    EXPECT_EQ(screen->scanButton()->titleForState(UIControlStateNormal).value_or(""), localized("Cancel"));
    EXPECT_FALSE(screen->scanButton()->imageForState(UIControlStateNormal));
    EXPECT_FALSE(item->leftBarButtonItem());
    EXPECT_EQ(prompt->superview(), screen->view());
    EXPECT_EQ(prompt->alpha(), 1);
    EXPECT_EQ(prompt->storeCode(), "12");
    EXPECT_EQ(prompt->hotGoodsList(), Value::array({"鸡蛋", "牛奶"}));
    EXPECT_FALSE(prompt->hotChannelList()) << "a list of the wrong type is not handed on";
    EXPECT_LT(CGRectGetMaxY(prompt->frame()), screen->view()->bounds().size.height) << "the prompt ends at the keyboard";
    EXPECT_FALSE(screen->gestureRecognizerShouldBegin(*pan)) << "no back swipe while typing";
    driver.savePNG("quick_delivery_home_search");

    // A composition under way is no keyword yet; its committed text is.
    field->setMarkedText("jin", NSMakeRange(3, 0));
    // Marked text is what an input method shows before the user settles on a word. Taking it as
    // the keyword would look for "jin" while 金桥 is being typed.
    screen->searchTextDidChange();
    EXPECT_EQ(prompt->keyword(), "");
    field->unmarkText();
    field->setText("");
    ASSERT_TRUE(driver.type("金桥", NSMakeRange(0, 2)));
    EXPECT_EQ(prompt->keyword(), "金桥");
    screen->textFieldShouldClear(*field);
    EXPECT_EQ(prompt->keyword(), "");

    // Cancel: the field empties and the normal layout returns.
    field->setText("牛");
    ASSERT_TRUE(driver.tap(screen->scanButton()));
    driver.pump(0.5);
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(item->titleView(), screen->addressButton());
    EXPECT_TRUE(item->leftBarButtonItem());
    EXPECT_EQ(field->superview(), screen->scanButton()->superview());
    EXPECT_EQ(screen->scanButton()->titleForState(UIControlStateNormal).value_or(""), localized("Scan"));
    EXPECT_TRUE(screen->scanButton()->imageForState(UIControlStateNormal));
    EXPECT_FALSE(prompt->superview());
    EXPECT_TRUE(screen->gestureRecognizerShouldBegin(*pan));
    EXPECT_EQ(top(), screen) << "cancel opens no scanner";
}

TEST_F(TavioHomeTest, APromptWordIsSearchedWithoutSlashes) {
    openInStore();
    ASSERT_TRUE(driver.tap(screen->searchTextField()));
    driver.pump(0.5);
    // The home reads a chosen word from the prompt's keyword, so the test sets it and makes the
    // call by hand. The slash has to go on this path too, as it does not pass through the return
    // key.
    screen->searchPromptView()->setKeyword("a/b");
    screen->searchPromptViewDidSelect(*screen->searchPromptView());
    driver.pump(1.0);
    auto list = std::dynamic_pointer_cast<RecordingGoodsList>(top());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->keyword, "ab");
    EXPECT_FALSE(screen->searchTextField()->isFirstResponder());
}

TEST_F(TavioHomeTest, GoShoppingTakesTheHomeTabBackToItsRoot) {
    // The status comes as the text "0" here and must count as the number does.
    answerJSON(kPage, R"({"code":200,"pageinfo":{"modules":[],"tavio":{"status":"0"}}})");
    NSUserDefaults::standardUserDefaults()->setObject(Value::JSONObjectWithData(R"({"area":"金桥","mall_id":"12"})"),
                                                      TavioViewController_iPhone::kLastChooseAddressKey);
    // The home tab has a page open over the mall home; quick delivery was opened in another tab.
    auto mallHome = make<BaseViewController_iPhone>();
    auto homeStack = make<UINavigationController>(&UINavigationController::initWithRootViewController, mallHome);
    // The extra page makes the way back visible: without it the home tab would already be at its
    // root.
    homeStack->pushViewController(make<BaseViewController_iPhone>(), false);
    auto otherStack = make<UINavigationController>(&UINavigationController::initWithRootViewController, make<BaseViewController_iPhone>());
    auto shell = make<UITabbarController_iPhone>();
    shell->setViewControllers({homeStack, otherStack});
    // Tells the shell which tab is the home; the alert's button must lead there from tab 1.
    shell->setTabbarIndexHome(0);
    shell->setSelectedIndex(1);
    delegate->setTabBarController(shell);
    driver.showController(shell);
    screen = make<TavioViewController_iPhone>();
    otherStack->pushViewController(screen, false);
    stack = otherStack;
    settle();
    const auto alert = screen->unsupportedAlert();
    ASSERT_TRUE(alert);

    // Button 0, go-shopping, has to do two things after the wait: select tab 0 and take its stack
    // back to mallHome.
    alert->dismissWithButtonIndex(0);
    driver.runUntilIdle();
    EXPECT_TRUE(ignoringTouches());
    driver.pump(TavioViewController_iPhone::kAfterAlertDelay + 1.0);
    EXPECT_EQ(shell->selectedIndex(), 0u);
    EXPECT_EQ(homeStack->viewControllers().back(), mallHome);
    EXPECT_FALSE(ignoringTouches());
    stack.reset();
    screen.reset();
    // The delegate lives as long as the fixture, so it is told to let go of the shell.
    delegate->setTabBarController(nullptr);
}

TEST_F(TavioHomeTest, ATabChangeReloadsOnlyItsModule) {
    std::string goods = "[";
    for (int i = 0; i < 6; ++i)
        goods += std::string(i ? "," : "") + R"({"goods_id":)" + std::to_string(i + 1) + R"(,"goods_name":"鲜奶","sale_price":"9.90","goods_img":""})";
    goods += "]";
    // The first module is a plain shelf of one. The second has three tabs whose goods are keyed by
    // group id as text: groups 1 and 3 each list the six goods and group 2 is empty.
    answerJSON(kPage, R"({"code":200,"pageinfo":{"tavio":{"status":1},"modules":[)"
                      R"({"type":"goods:2","data":{"goods":[{"goods_id":9,"goods_name":"鸡蛋","sale_price":"12.50","goods_img":""}]}},)"
                      R"({"type":"goods:3","data":{"groups":[{"group_id":1,"name":"奶"},{"group_id":2,"name":"蛋"},{"group_id":3,"name":"菜"}],)"
                      R"("goods":{"1":)" + goods + R"(,"2":[],"3":)" + goods + R"(}}}]}})");
    openInStore();
    const auto table = screen->tableView();
    ASSERT_EQ(table->numberOfSections(), 2);
    // The space between the two modules is edged by hairlines; the last section ends bare.
    const CGFloat space = screen->heightForFooterInSection(*table, 0).value_or(0);
    ASSERT_GT(space, 1);
    const auto between = screen->viewForFooterInSection(*table, 0);
    // One hairline starts at the top of the space and the other ends at its bottom, so each module
    // is closed by a line.
    ASSERT_EQ(between->subviews().size(), 2u);
    EXPECT_EQ(between->subviews()[0]->frame().origin.y, 0);
    EXPECT_DOUBLE_EQ(CGRectGetMaxY(between->subviews()[1]->frame()), space);
    EXPECT_DOUBLE_EQ(screen->heightForFooterInSection(*table, 1).value_or(0), TavioViewController_iPhone::kNothing);
    EXPECT_TRUE(screen->viewForFooterInSection(*table, 1)->subviews().empty());
    // The cell objects are kept and compared by identity later: the same object at the same path
    // is taken as a section that was not reloaded.
    const auto above = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0));
    auto grouped = std::dynamic_pointer_cast<ModuleTableViewCell_iPhone>(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 1)));
    ASSERT_TRUE(grouped && grouped->tabView());
    const NSInteger firstTabRows = table->numberOfRowsInSection(1);

    ASSERT_TRUE(driver.tap(grouped->tabView()->tabButtons()[1]));
    EXPECT_LT(table->numberOfRowsInSection(1), firstTabRows) << "the empty group";
    EXPECT_EQ(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)), above) << "the other module stays";
    // Asked for again, because the reload may have put another cell there; it must come up with
    // the chosen tab marked.
    auto regrouped = std::dynamic_pointer_cast<ModuleTableViewCell_iPhone>(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 1)));
    ASSERT_TRUE(regrouped && regrouped->tabView());
    EXPECT_EQ(regrouped->selectedTabIndex(), 1);

    // The chosen tab again reloads nothing.
    standIn.clearRequests();
    ASSERT_TRUE(driver.tap(regrouped->tabView()->tabButtons()[1]));
    EXPECT_EQ(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 1)), regrouped);
    EXPECT_EQ(standIn.requestCount(), 0u);
    driver.savePNG("quick_delivery_home_modules");
}

// Another address, of another store, chosen while the first store's page is on its way: that page,
// come late, is not shown under the new store's name (nor bought from with its code), and the chosen
// store's page is asked once it has come. Each page tells its store by the one goods it shelves.
TEST_F(TavioHomeTest, AStoreChosenWhileItsPageComesShowsOnlyTheChosenStoresPage) {
    // For "13" this builds the area "地址 13", the store code 13 and the store name "店 13", so each
    // choice is a different address as well as a different store.
    const auto choose = [&](const char* code) {
        const std::string record = std::string(R"({"area":"地址 )") + code + R"(","mall_id":")" + code +
                                   R"(","store_name":"店 )" + code + R"("})";
        screen->didSelectCityWithInfo(*screen, Value::JSONObjectWithData(record));
    };
    const auto shelved = [&]() -> std::string {
        // Without a first shelf the lookup ends in an empty value, which is returned as an empty
        // text.
        const Value goods = screen->dataSource()[0]["data"]["goods"][0]["goods_id"];
        return goods ? goods.stringValue() : "";
    };
    const auto asked = [&] {
        std::vector<std::string> codes;
        for (const auto& page : standIn.requestsTo(kPage)) codes.push_back(page.parameters["mall_id"]);
        return codes;
    };
    struct Case {
        const char* what;
        std::vector<const char*> chosen;     // while store 12's page is held
        bool firstFails;
        const char* whenTheFirstComes;       // the store whose goods are shelved then ("" for none)
        const char* atTheEnd;
        std::vector<std::string> pagesAsked;
    };
    // A second page is asked for only when the first has come or failed, and then for the store
    // chosen by that time: 12, then 13, then 14 asks for 12 and 14 but not 13. Coming back to 12
    // makes the waiting page the right one again, so it is shown and nothing more is asked.
    const Case cases[] = {
        {"nothing chosen", {}, false, "12", "12", {"12"}},
        {"13 chosen", {"13"}, false, "", "13", {"12", "13"}},
        {"13, then 14 chosen", {"13", "14"}, false, "", "14", {"12", "14"}},
        {"13, then 12 again", {"13", "12"}, false, "12", "12", {"12"}},
        {"13 chosen, and 12's page fails", {"13"}, true, "", "13", {"12", "13"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every page is held for 30 seconds; the first is store 12's.
        const auto answered = std::make_shared<std::atomic<int>>(0);
        // The counter is shared with the handler, which may run on another thread and outlast this
        // round; hence the shared pointer and the atomic. Each case starts its own count at 0.
        standIn.on(kPage, [answered, fails = c.firstFails](const StandInRequest& r) {
            const bool first = answered->fetch_add(1) == 0;
            if (first && fails) return Reply::status(500).delayedOnClock(30);
            const std::string code = r.parameters["mall_id"];
            // The code is pasted in as the goods id, so a page of store 13 shelves goods 13 and
            // can be recognised by it.
            return Reply::json(R"({"code":200,"pageinfo":{"tavio":{"status":1},"modules":[{"type":"goods:2","data":{"goods":[)"
                               R"({"goods_id":)" + code + R"(,"goods_name":"鲜奶","sale_price":"9.90","goods_img":""}]}}]}})")
                .delayedOnClock(30);
        });
        standIn.clearRequests();
        NSUserDefaults::standardUserDefaults()->setObject(Value::JSONObjectWithData(R"({"area":"金桥","mall_id":"12"})"),
                                                          TavioViewController_iPhone::kLastChooseAddressKey);
        // Built by hand instead of with open(), whose settle() waits for the load to end; here the
        // choices must fall while the page is still held.
        screen = make<TavioViewController_iPhone>();
        stack = make<UINavigationController>(&UINavigationController::initWithRootViewController, screen);
        driver.showController(stack);
        // A held reply means that the request has reached the server, so the choices below really
        // come after it.
        ASSERT_TRUE(driver.runUntil([&] { return standIn.heldReplies() == 1; }));
        for (const char* code : c.chosen) choose(code);
        ASSERT_EQ(asked(), std::vector<std::string>{"12"}) << "a page at a time";
        const std::string chosen = c.chosen.empty() ? "12" : c.chosen.back();
        EXPECT_EQ(screen->storeCode(), chosen);

        // Thirty seconds of clock release the first page only; a second request gets its own
        // thirty from when it arrives.
        driver.pump(30);
        // If another page is expected, the wait ends when that one is asked for and held;
        // otherwise when loading stops. Looking in between catches a late page before the right
        // one can cover it.
        const bool again = c.pagesAsked.size() > 1;
        ASSERT_TRUE(driver.runUntil([&] { return again ? asked().size() == 2 && standIn.heldReplies() == 1 : !screen->isLoading(); }));
        driver.runUntilIdle();
        EXPECT_EQ(shelved(), c.whenTheFirstComes);
        EXPECT_EQ(screen->isLoading(), again);

        driver.pump(30);
        settle();
        EXPECT_EQ(shelved(), c.atTheEnd);
        EXPECT_EQ(asked(), c.pagesAsked);
        EXPECT_EQ(screen->pageStoreCode(), chosen);
        EXPECT_EQ(screen->tableView()->numberOfSections(), 1);
        stack.reset();
        screen.reset();
        driver.runUntilIdle();
    }
}

// A store chosen after the first one's page has come: its shelves go at once, not when the new
// store's page comes, so that nothing of them is bought under the new store's code meanwhile.
TEST_F(TavioHomeTest, AnotherStoresShelvesGoAsSoonAsItIsChosen) {
    answerJSON(kPage, R"({"code":200,"pageinfo":{"tavio":{"status":1},"modules":[{"type":"goods:2","data":{"goods":[)"
                      R"({"goods_id":9,"goods_name":"鸡蛋","sale_price":"12.50","goods_img":""}]}}]}})");
    openInStore();
    ASSERT_EQ(screen->tableView()->numberOfSections(), 1);
    standIn.on(kPage, [](const StandInRequest&) { return Reply::json(kSupported).delayedOnClock(30); });
    screen->didSelectCityWithInfo(*screen, Value::JSONObjectWithData(R"({"area":"地址","mall_id":"13"})"));
    // No step of the clock or the loop comes before this: the sections must be gone when the
    // choice returns.
    EXPECT_EQ(screen->tableView()->numberOfSections(), 0);
    EXPECT_EQ(screen->storeCode(), "13");
    ASSERT_TRUE(driver.runUntil([&] { return standIn.heldReplies() == 1; }));
    driver.pump(30);
    settle();
    // The same store at another address keeps its shelves.
    answerJSON(kPage, R"({"code":200,"pageinfo":{"tavio":{"status":1},"modules":[{"type":"goods:2","data":{"goods":[)"
                      R"({"goods_id":9,"goods_name":"鸡蛋","sale_price":"12.50","goods_img":""}]}}]}})");
    // The page of store 13 had no modules, so a refresh brings in a shelf that can then be kept or
    // lost.
    screen->refreshData();
    settle();
    ASSERT_EQ(screen->tableView()->numberOfSections(), 1);
    standIn.on(kPage, [](const StandInRequest&) { return Reply::json(kSupported).delayedOnClock(30); });
    // Only the address changes and the store code stays 13, so the shelf is still this store's. A
    // page is asked for all the same, as the held reply below shows.
    screen->didSelectCityWithInfo(*screen, Value::JSONObjectWithData(R"({"area":"另一个地址","mall_id":"13"})"));
    EXPECT_EQ(screen->tableView()->numberOfSections(), 1);
    ASSERT_TRUE(driver.runUntil([&] { return standIn.heldReplies() == 1; }));
    driver.pump(30);
    settle();
    EXPECT_EQ(screen->pageStoreCode(), "13");
}

TEST_F(TavioHomeTest, WithoutAnyStoreTheSearchOpensAMomentAfterTheCityList) {
    // Not open(), which would step the clock past the wait that is measured here.
    screen = make<TavioViewController_iPhone>();
    stack = make<UINavigationController>(&UINavigationController::initWithRootViewController, screen);
    driver.showController(stack);
    ASSERT_TRUE(driver.runUntil([&] { return !standIn.requestsTo(kHomeCities).empty(); }));
    ASSERT_TRUE(driver.runUntil([] { return KZRequestEngine::sharedRequestQueue().operationCount() == 0; }));
    driver.runUntilIdle();
    EXPECT_EQ(top(), screen);
    EXPECT_TRUE(ignoringTouches()) << "no tap opens another screen under the search about to open";
    // Stops 0.02 seconds short of the delay; the 0.05 that follow end 0.03 past it, so the search
    // must open within that stretch.
    driver.pump(TavioViewController_iPhone::kOpenSearchDelay - 0.02);
    EXPECT_EQ(top(), screen);
    EXPECT_TRUE(ignoringTouches());
    driver.pump(0.05);
    EXPECT_TRUE(std::dynamic_pointer_cast<RecordingAddressSearch>(top()));
    EXPECT_FALSE(ignoringTouches());
    EXPECT_EQ(standIn.requestsTo(kPage).size(), 0u) << "no store, no page";

    // A screen gone during the wait takes its block along.
    screen = make<TavioViewController_iPhone>();
    stack = make<UINavigationController>(&UINavigationController::initWithRootViewController, screen);
    driver.showController(stack);
    ASSERT_TRUE(driver.runUntil([] { return KZRequestEngine::sharedRequestQueue().operationCount() == 0; }));
    driver.runUntilIdle();
    ASSERT_TRUE(ignoringTouches());
    driver.showController(make<UIViewController>());
    stack.reset();
    screen.reset();
    // The clock is not moved here, so the block must end because the screen goes and not because
    // the wait runs out.
    driver.runUntilIdle();
    EXPECT_FALSE(ignoringTouches());
}

TEST_F(TavioHomeTest, TableEndsAboveTheCartBarWhileOnScreen) {
    NSUserDefaults::standardUserDefaults()->setObject(Value::JSONObjectWithData(R"({"area":"金桥","mall_id":"12"})"),
                                                      TavioViewController_iPhone::kLastChooseAddressKey);
    open();
    const CGFloat bottom = screen->view()->bounds().size.height;
    EXPECT_DOUBLE_EQ(CGRectGetMaxY(screen->tableView()->frame()), bottom - TavioViewController_iPhone::kCartBarHeight);
    // Another page over the home ends its turn on screen, and the table gets the cart bar's height
    // back.
    stack->pushViewController(make<BaseViewController_iPhone>(), false);
    driver.pump(1.0);
    EXPECT_DOUBLE_EQ(CGRectGetMaxY(screen->tableView()->frame()), bottom);
}

TEST_F(TavioHomeTest, ModulesOfTheWrongTypeShowNothing) {
    NSUserDefaults::standardUserDefaults()->setObject(Value::JSONObjectWithData(R"({"area":"金桥","mall_id":"12"})"),
                                                      TavioViewController_iPhone::kLastChooseAddressKey);
    // Three shapes that are no proper list of modules: an object in its place, a text as the whole
    // page info, and a list holding a number, a text and null. Each must read as no sections, with
    // the table still showing.
    for (const char* reply : {R"({"code":200,"pageinfo":{"modules":{"type":"x"},"tavio":{"status":1}}})",
                              R"({"code":200,"pageinfo":"x"})", R"({"code":200,"pageinfo":{"modules":[1,"a",null],"tavio":{"status":1}}})"}) {
        SCOPED_TRACE(reply);
        answerJSON(kPage, reply);
        open();
        EXPECT_EQ(screen->numberOfSectionsInTableView(*screen->tableView()), 0);
        EXPECT_FALSE(screen->tableView()->isHidden());
    }
}

TEST_F(TavioHomeTest, TheStorePageShowsItsAddressStoreSearchStripModulesAndCartBar) {
    answerJSON(kPage, R"({"code":200,"pageinfo":{"tavio":{"status":1},"modules":[{"type":"goods:2","data":{"goods":[)"
                      R"({"goods_id":9,"goods_name":"土鸡蛋 10 枚","sale_price":"12.50","goods_img":""},)"
                      R"({"goods_id":10,"goods_name":"鲜牛奶 1L","sale_price":"9.90","goods_img":""}]}}]}})");
    NSUserDefaults::standardUserDefaults()->setObject(
        Value::JSONObjectWithData(R"({"area":"金桥","mall_id":"12","store_name":"金桥店"})"), TavioViewController_iPhone::kLastChooseAddressKey);
    auto homeStack = make<UINavigationController>(&UINavigationController::initWithRootViewController, make<BaseViewController_iPhone>());
    auto shell = make<UITabbarController_iPhone>();
    shell->setViewControllers({homeStack});
    shell->setSelectedIndex(0);
    delegate->setTabBarController(shell);
    driver.showController(shell);
    // The link router opens it without the tab bar.
    screen = make<TavioViewController_iPhone>();
    screen->setHidesBottomBarWhenPushed(true);
    homeStack->pushViewController(screen, false);
    stack = homeStack;
    settle();

    const SavedScreen shot(driver.savePNG("quick_delivery_home_store"));
    ASSERT_TRUE(shot.loaded());
    const auto isRed = [](const Pixel& p) { return p.red > 200 && p.green < 110 && p.blue < 110; };
    // The pin before the address, the address itself, and the store's name in red at the right.
    const CGRect address = SavedScreen::frameOf(screen->addressButton());
    // The counts here and below are low bounds that tell drawn from blank; they do not pin down
    // fonts or exact shapes.
    EXPECT_GT(shot.count(address, isRed), 20) << "the pin";
    EXPECT_GT(shot.count(address, isDarkTextPixel), 40) << "the address";
    EXPECT_GT(shot.count(SavedScreen::frameOf(screen->storeNameLabel()), isRed), 40) << "the store's name";
    // The strip: the scan button's corners and title in dark ink beside the field.
    EXPECT_GT(shot.count(SavedScreen::frameOf(screen->scanButton()), isDarkTextPixel), 40);
    // The module's goods names in the table, which ends where the cart bar begins.
    const CGRect table = SavedScreen::frameOf(screen->tableView());
    EXPECT_GT(shot.count(CGRectMake(table.origin.x, table.origin.y, table.size.width, 250), isDarkTextPixel), 100);
    const auto bar = TavioShoppingCartOperationView_iPhone::shareShoppingCart();
    ASSERT_TRUE(bar);
    const CGRect barFrame = SavedScreen::frameOf(bar);
    // The bar starts exactly where the table ends and runs down to 568, so it covers no row and
    // leaves no gap.
    EXPECT_DOUBLE_EQ(barFrame.origin.y, CGRectGetMaxY(table));
    EXPECT_DOUBLE_EQ(CGRectGetMaxY(barFrame), 568);
    EXPECT_GT(shot.count(barFrame, isRed) + shot.count(barFrame, isDarkTextPixel), 100) << "the bar is drawn";
    stack.reset();
    screen.reset();
    delegate->setTabBarController(nullptr);
}

}  // namespace
