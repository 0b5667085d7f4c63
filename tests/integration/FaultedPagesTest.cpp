#include <cctype>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "KZLibraries/KZPullUpShowMoreView.h"
#include "KZLibraries/KZScrollViewDelegate.h"
#include "goods/BrandGoodsListViewController_iPhone.h"
#include "goods/CategoriesViewController_iPhone.h"
#include "goods/GoodsListViewController_iPhone.h"
#include "coupons/CouponListViewController_iPhone.h"
#include "coupons/MyCouponListViewController_iPhone.h"
#include "goods/ThemesViewController_iPhone.h"
#include "orders/OrdersViewController_iPhone.h"
#include "platform/device/CLLocationManager.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Settings.h"
#include "quick_delivery/NearByAddressListViewController_iPhone.h"
#include "stores/GoodTasteListViewController_iPhone.h"
#include "tests/support/StandInParameters.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSURLConnection.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UIViewController.h"
#include "stores/MerchantHomeViewController_iPhone.h"
#include "tests/integration/FaultingDemoFixture.h"

namespace {

// The two gestures that ask a shown list for more: the pull-down that asks its first page anew, and
// the scroll to the bottom that asks the next one.
enum class Gesture { PullDown, NextPage };

// A list screen: what it needs before it is made and once made, and which of its requests a gesture
// sends (the service's, unless the list comes from elsewhere).
struct ListScreen {
    const char* name;
    std::vector<Gesture> gestures;
    std::function<void(UIViewController&)> open = nullptr;
    std::function<void()> before = nullptr;
    const char* pathPrefix = "/v2.1/";
    std::function<void(UIViewController&, UIDriver&)> shown = nullptr;   // what the user does once it shows
    const char* variant = "";   // which of the screen's lists, when it has several
};

void chooseStore() {
    NSUserDefaults::standardUserDefaults()->setPersistentDomain(
        Value::dictionary({{"mall_id", Value("1001")}, {"name", Value("Riverside")}}), "nearest_store");
}
void chooseQuickDeliveryStore() {
    NSUserDefaults::standardUserDefaults()->setPersistentDomain(
        Value::dictionary({{"province_name", Value("上海市")}, {"province_code", Value("310000")},
                           {"city_name", Value("上海市")}, {"city_code", Value("310100")},
                           {"district_name", Value("浦东新区")}, {"district_code", Value("310115")},
                           {"store_code", Value("2001")}, {"store_name", Value("金桥店")}}),
        "nearest_store");
}

// The tab of a screen with tabs, tapped.
template <class Screen>
std::function<void(UIViewController&, UIDriver&)> showTab(size_t tab) {
    return [tab](UIViewController& screen, UIDriver& driver) { driver.tap(dynamic_cast<Screen&>(screen).tabButtons()[tab]); };
}

constexpr Gesture kPullDown = Gesture::PullDown, kNextPage = Gesture::NextPage;
const std::vector<Gesture> kBoth = {kPullDown, kNextPage}, kPullOnly = {kPullDown};

const ListScreen kListScreens[] = {
    {"GoodsListViewController_iPhone", kBoth,
     [](UIViewController& screen) { dynamic_cast<GoodsListViewController_iPhone&>(screen).setKeyword("连衣裙"); }},
    {"CategoriesViewController_iPhone", kBoth,
     [](UIViewController& screen) { dynamic_cast<CategoriesViewController_iPhone&>(screen).setCategoryId(70); }},
    {"ThemesViewController_iPhone", kBoth,
     [](UIViewController& screen) { dynamic_cast<ThemesViewController_iPhone&>(screen).setThemeId(3); }},
    {"BrandGoodsListViewController_iPhone", kBoth,
     [](UIViewController& screen) { dynamic_cast<BrandGoodsListViewController_iPhone&>(screen).setBrandId(11); }},
    {"FavoritesViewController_iPhone", kBoth},
    {"CouponListViewController_iPhone", kBoth, nullptr, chooseStore},
    {"CouponListViewController_iPhone", kBoth, nullptr, chooseStore, "/v2.1/", showTab<CouponListViewController_iPhone>(1), "Nearby"},
    {"CouponListViewController_iPhone", kBoth, nullptr, chooseStore, "/v2.1/", showTab<CouponListViewController_iPhone>(2), "Online"},
    {"MyCouponListViewController_iPhone", kBoth},
    {"MyCouponListViewController_iPhone", kBoth, nullptr, nullptr, "/v2.1/", showTab<MyCouponListViewController_iPhone>(1), "Nearby"},
    {"MyCouponListViewController_iPhone", kBoth, nullptr, nullptr, "/v2.1/", showTab<MyCouponListViewController_iPhone>(2), "Online"},
    {"MyCouponListViewController_iPhone", kBoth, nullptr, nullptr, "/v2.1/",
     [](UIViewController& screen, UIDriver& driver) {
         driver.tap(dynamic_cast<MyCouponListViewController_iPhone&>(screen).filterButtons()[3]);
     },
     "Refunded"},
    {"WillInvalidCouponListViewController_iPhone", kBoth},
    {"SearchCouponViewController_iPhone", kBoth, nullptr, nullptr, "/v2.1/",
     [](UIViewController&, UIDriver& driver) {
         driver.type("代金");
         driver.pressReturn();
     }},
    {"OrdersViewController_iPhone", kBoth},
    // The demo has one page of them; their paging is the other orders'.
    {"OrdersViewController_iPhone", kPullOnly,
     [](UIViewController& screen) { dynamic_cast<OrdersViewController_iPhone&>(screen).setState(4); }, nullptr, "/v2.1/",
     nullptr, "Refunds"},
    {"MessageListViewController_iPhone", kBoth},
    {"GoodTasteListViewController_iPhone", kBoth, nullptr, nullptr, "/queue/"},
    {"MerchantHomeViewController_iPhone", kBoth,
     [](UIViewController& screen) { dynamic_cast<MerchantHomeViewController_iPhone&>(screen).setMerchantId(3001); }},
    // It asks once it has the phone's position.
    {"NearByAddressListViewController_iPhone", kBoth, nullptr,
     [] {
         CLLocationManager::setAuthorizationStatus(kCLAuthorizationStatusAuthorizedWhenInUse);
         Settings::shared().set("device_location",
                                Value::dictionary({{"latitude", Value(31.2397)}, {"longitude", Value(121.4998)}}));
     },
     "/v2.1/",
     [](UIViewController& screen, UIDriver& driver) {
         // The address search asks it for its list, and again once the phone knows where it is.
         auto& near = dynamic_cast<NearByAddressListViewController_iPhone&>(screen);
         near.refreshData();
         driver.pump(5);
         near.refreshData();
     }},
    {"MyPrizesViewController_iPhone", kPullOnly},
    {"AddressViewController_iPhone", kPullOnly},
    {"BrandViewController_iPhone", kPullOnly},
    {"HomeViewController_iPhone", kPullOnly},
    {"ShoppingCartViewController_iPhone", kPullOnly},
    {"TavioViewController_iPhone", kPullOnly, nullptr, chooseQuickDeliveryStore},
    {"MyQueueViewController_iPhone", kPullOnly, nullptr, nullptr, "/queue/"},
};

struct PageCase {
    ListScreen screen;
    Gesture gesture;
    Fault fault;
};

const char* gestureName(Gesture gesture) { return gesture == kPullDown ? "PullDown" : "NextPage"; }

void PrintTo(const PageCase& c, std::ostream* out) {
    *out << c.screen.name << c.screen.variant << " " << gestureName(c.gesture) << " " << c.fault.name;
}

std::vector<PageCase> pageCases() {
    std::vector<PageCase> cases;
    for (const ListScreen& screen : kListScreens)
        for (Gesture gesture : screen.gestures)
            for (const Fault& fault : answerFaults()) cases.push_back({screen, gesture, fault});
    return cases;
}

// Every text a view shows, its labels' and its buttons', in the tree's order.
void collectTexts(const std::shared_ptr<UIView>& view, std::string& texts) {
    if (auto label = std::dynamic_pointer_cast<UILabel>(view); label && !label->text().empty())
        texts += label->text() + "|";
    if (auto button = std::dynamic_pointer_cast<UIButton>(view))
        if (const auto title = button->titleForState(UIControlStateNormal); title && !title->empty()) texts += *title + "|";
    for (const auto& subview : view->subviews()) collectTexts(subview, texts);
}

// A list screen loaded its first page; the gesture's request meets the fault. The rows shown stay
// as they were, the header or footer stops loading, nothing waits or holds touches; and once the
// service answers again, the same gesture brings what it asks for, the same page as the failed one.
class FaultedPagesTest : public FaultingDemoFixture, public ::testing::WithParamInterface<PageCase> {
protected:
    // The demo's lists fit on one page, and its replies name that page; for the next page, every page
    // it gives claims one more after it, and is the page asked.
    StandInReply reshaped(const StandInRequest& r, const StandInReply& normal) override {
        if (GetParam().gesture != kNextPage) return normal;
        if (r.path.starts_with("/queue/queue/near/")) return fullQueuePage(normal);
        if (!normal.contentType().starts_with("application/json")) return normal;
        auto reply = nlohmann::ordered_json::parse(normal.body(), nullptr, false);
        if (reply.is_discarded()) return normal;
        const StandInParameters& asked = r.sealed ? r.parameters : r.queryParameters;
        const bool search = r.path.ends_with("/searchv11/search");
        std::function<void(nlohmann::ordered_json&)> claimMore = [&](nlohmann::ordered_json& node) {
            if (node.is_array()) {
                for (auto& item : node) claimMore(item);
                return;
            }
            if (!node.is_object()) return;
            for (auto it = node.begin(); it != node.end(); ++it) {
                if (it.key() == "has_next") *it = 1;
                else if (it.key() == "page_index" && asked.contains("page_index")) *it = std::strtoll(asked["page_index"].c_str(), nullptr, 10);
                else if (it.key() == "total" && search) *it = 900;
                else claimMore(*it);
            }
        };
        claimMore(reply);
        return StandInReply::text(reply.dump(), normal.contentType(), normal.statusCode());
    }

    // The queueing service tells a last page by its being short: its page made full with the same shops.
    static StandInReply fullQueuePage(const StandInReply& normal) {
        auto reply = nlohmann::ordered_json::parse(StandInParameters::percentDecode(normal.body()), nullptr, false);
        if (reply.is_discarded() || !reply["result"]["shops"].is_array() || reply["result"]["shops"].empty()) return normal;
        auto& shops = reply["result"]["shops"];
        for (size_t at = 0; shops.size() < static_cast<size_t>(GoodTasteListViewController_iPhone::kPageSize); ++at)
            shops.push_back(shops[at]);
        std::string encoded;
        for (const unsigned char c : reply.dump()) {
            if (std::isalnum(c)) encoded += static_cast<char>(c);
            else encoded += NSString::stringWithFormat("%%%02X", c);
        }
        return StandInReply::text(encoded, normal.contentType(), normal.statusCode());
    }

    // The list on screen that the gesture works on.
    std::shared_ptr<UITableView> list() const {
        for (const auto& table : driver.findAll<UITableView>()) {
            if (!driver.isOnScreen(table)) continue;
            const bool pulls = KZLibraries::pullDownRefreshEnabled(*table);
            const bool pages = KZLibraries::pullUpShowMoreEnabled(*table);
            if (GetParam().gesture == kPullDown ? pulls : pages) return table;
        }
        return nullptr;
    }

    // Each row's texts, section by section, as the list's data source gives them.
    static std::vector<std::string> rows(UITableView& table) {
        std::vector<std::string> shown;
        const auto source = table.dataSource();
        if (!source) return shown;
        for (NSInteger section = 0; section < source->numberOfSectionsInTableView(table); ++section)
            for (NSInteger row = 0; row < source->numberOfRowsInSection(table, section); ++row) {
                std::string texts;
                if (auto cell = source->cellForRowAtIndexPath(table, NSIndexPath::indexPathForRow(row, section)))
                    collectTexts(cell, texts);
                shown.push_back(texts);
            }
        return shown;
    }

    // As a finger does it: the list pulled well past the header's arming distance and let go, or
    // pushed up past its end.
    void perform(const std::shared_ptr<UITableView>& table) {
        if (GetParam().gesture == kPullDown) {
            driver.drag(table, CGPointMake(0, 160), 4);
        } else {
            const CGFloat distance = table->contentSize().height - table->contentOffset().y;
            driver.drag(table, CGPointMake(0, -distance), 6);
        }
        // The header's arming slide runs before the refresh is asked.
        driver.pump(1);
        // A request held past its time-out ends only by the app's own time-out, in real time.
        if (GetParam().fault.timeOutLimit > 0)
            driver.runUntil([] { return KZRequestEngine::sharedRequestQueue().operationCount() == 0; });
        settle();
        // The header stays a moment after the reload, then slides away.
        driver.pump(2);
        settle();
    }

    // The requests to the path that the gesture made.
    std::vector<StandInRequest> askedBy(const std::shared_ptr<UITableView>& table, const std::string& path) {
        const size_t serviceHeard = service.requests().size(), outsideHeard = outside.requests().size();
        perform(table);
        std::vector<StandInRequest> asked;
        for (const auto& [standIn, heard] : {std::pair{&service, serviceHeard}, std::pair{&outside, outsideHeard}}) {
            const auto requests = standIn->requests();
            for (size_t at = heard; at < requests.size(); ++at)
                if (requests[at].path == path) asked.push_back(requests[at]);
        }
        return asked;
    }

    // The header and footer at rest, the screen ready for the next gesture.
    void expectAtRest(UITableView& table, const std::string& when) {
        EXPECT_EQ(table.contentInset().top, 0) << when << ": the pull-down header is still held out";
        if (auto footer = std::dynamic_pointer_cast<KZPullUpShowMoreView>(KZLibraries::showMoreView(table))) {
            EXPECT_FALSE(footer->activityView()->isAnimating()) << when << ": the footer still spins";
        }
        if (auto delegate = std::dynamic_pointer_cast<KZScrollViewDelegate>(table.delegate())) {
            EXPECT_EQ(delegate->scrollViewIsLoading(table), std::optional<bool>(false)) << when << ": the list still loads";
        }
        EXPECT_FALSE(loadingOnScreen()) << when << "\n" << driver.describe();
        EXPECT_FALSE(touchesBlocked()) << when;
    }

    // The time a request was signed at, and its signature.
    static bool isStamp(const std::string& name) {
        return name == "timestamp" || name == "sign" || name == "time" || name == "t" || name == "sn";
    }
    // A request's parameters but those that differ on every request.
    static std::vector<StandInParameters::Entry> pageParameters(const StandInRequest& r) {
        std::vector<StandInParameters::Entry> kept;
        for (const auto& entry : r.sealed ? r.parameters : r.queryParameters)
            if (!isStamp(entry.first)) kept.push_back(entry);
        if (!r.sealed && r.method == "POST")
            for (const auto& entry : StandInParameters::parse(r.body))
                if (!isStamp(entry.first)) kept.push_back(entry);
        return kept;
    }
};

TEST_P(FaultedPagesTest, KeepsTheListAndAsksAgain) {
    const PageCase& c = GetParam();
    signIn();
    const auto stack = showShell();
    settle();
    if (c.screen.before) c.screen.before();
    auto screen = NSClassFromString(c.screen.name)->makeAs<UIViewController>();
    if (c.screen.open) c.screen.open(*screen);
    stack->pushViewController(screen, false);
    settle();
    if (c.screen.shown) {
        c.screen.shown(*screen, driver);
        settle();
    }

    const auto table = list();
    ASSERT_NE(table, nullptr) << c.screen.name << " shows no list to " << gestureName(c.gesture) << "\n" << driver.describe();
    const std::vector<std::string> shown = rows(*table);
    ASSERT_FALSE(shown.empty()) << c.screen.name << " shows no rows";

    // The service stays faulty while the gesture lasts: a list that asks again as the finger moves
    // on or the content springs back meets the same fault.
    arm(c.fault, c.screen.pathPrefix, true);
    NSURLConnection::setTimeoutIntervalLimit(c.fault.timeOutLimit);
    perform(table);
    const std::vector<StandInRequest> failed = faultedSoFar();
    ASSERT_FALSE(failed.empty()) << c.screen.name << " asked nothing on " << gestureName(c.gesture);
    driver.savePNG(std::string("faulted-") + gestureName(c.gesture) + "-" + c.fault.name + "-" + c.screen.name +
                   c.screen.variant);
    EXPECT_EQ(rows(*table), shown) << failed.front().path << ": the rows shown changed";
    expectAtRest(*table, "after the fault");

    // The service answers again: the same gesture asks the same page, and brings it. An answer held
    // past the app's time-out is nobody's any more; held on, it would keep every settling from
    // waiting for the answer that follows.
    disarm();
    service.dropHeldReplies();
    outside.dropHeldReplies();
    NSURLConnection::setTimeoutIntervalLimit(0);
    const std::vector<StandInRequest> again = askedBy(table, failed.front().path);
    ASSERT_FALSE(again.empty()) << failed.front().path << " was not asked again";
    EXPECT_EQ(pageParameters(again.front()), pageParameters(failed.front())) << failed.front().path << ": not the failed page";
    const std::vector<std::string> now = rows(*table);
    if (c.gesture == kNextPage) {
        EXPECT_GT(now.size(), shown.size()) << "the next page was not added";
        // A grid's last row of a page fills up with the next page's first goods.
        const size_t kept = shown.size() - 1;
        if (now.size() > kept) {
            EXPECT_EQ(std::vector<std::string>(now.begin(), now.begin() + kept), std::vector<std::string>(shown.begin(), shown.begin() + kept))
                << "the first page changed";
        }
    } else {
        // A list that asks ahead may have the next page under it already.
        ASSERT_GE(now.size(), shown.size()) << "the list refreshed lost rows";
        EXPECT_EQ(std::vector<std::string>(now.begin(), now.begin() + shown.size()), shown)
            << "the list refreshed is not the service's";
    }
    expectAtRest(*table, "after the service answered");
    driver.savePNG(std::string("recovered-") + gestureName(c.gesture) + "-" + c.fault.name + "-" + c.screen.name +
                   c.screen.variant);

    // The page that came is not asked again: the next one follows it.
    if (c.gesture == kNextPage) {
        const std::vector<StandInRequest> following = askedBy(table, failed.front().path);
        ASSERT_FALSE(following.empty()) << "no page after the one that came";
        EXPECT_NE(pageParameters(following.front()), pageParameters(again.front())) << "the page that came was asked again";
        expectAtRest(*table, "after the page after it");
    }

    stack->popViewControllerAnimated(false);
    settle();
    EXPECT_FALSE(touchesBlocked());
}

INSTANTIATE_TEST_SUITE_P(EveryPagingList, FaultedPagesTest, ::testing::ValuesIn(pageCases()),
                         [](const ::testing::TestParamInfo<PageCase>& info) {
                             return std::string(info.param.screen.name) + info.param.screen.variant + "_" +
                                    gestureName(info.param.gesture) + "_" +
                                    info.param.fault.name;
                         });

}  // namespace
