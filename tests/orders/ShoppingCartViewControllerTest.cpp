#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "orders/ShoppingCartViewController_iPhone.h"

#include "app/LinkedGoodsScreen.h"
#include "common/AlertView_iPhone.h"
#include "common/BaseViewController_iPhone.h"
#include "coupons/TakeCouponListView_iPhone.h"
#include "orders/GoodsSKUView_iPhone.h"
#include "orders/ShoppingCartNotifications.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/NSStringDrawing.h"
#include "orders/ShoppingCartTableViewCell_iPhone.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UITableView.h"
#include "tests/core/SavedScreen.h"
#include "tests/orders/CartRecords.h"
#include "tests/orders/CartScreenFixture.h"

namespace {

using namespace CartRecords;

const char* const kListPath = "/v2.1/plumora/cart/list";
const char* const kUpdatePath = "/v2.1/plumora/cart/update";
const char* const kDeletePath = "/v2.1/plumora/cart/delete";
const char* const kCartAddPath = "/v2.1/plumora/cart/add";
const char* const kCartSplitPath = "/v2.1/plumora/order/split_parcel";

// Takes the place of the goods page: SetUp registers it under that page's class name, so code that
// makes the page by that name gets this one. It keeps the goods id and ignores the other values it
// is handed.
class RecordingGoodsDetail : public BaseViewController_iPhone, public LinkedGoodsScreen {
public:
    void setGoodsId(int64_t goodsId) override { goodsId_ = goodsId; }
    void setSourceId(int64_t) override {}
    void setSource(const Value&) override {}
    void setMerchantId(int64_t) override {}
    int64_t goodsId_ = 0;
};

// Writes a list reply as the service would send it. The tips key is left out when there are none,
// so a cart without tips is tested with the key absent.
std::string cartReply(std::vector<Value> groups, const std::string& tips = "") {
    Value reply = Value::mutableDictionary({{"code", 200}, {"cart", Value::mutableArray(std::move(groups))}});
    if (!tips.empty()) reply.setObject(Value(tips), "tips");
    return reply.JSONString();
}

// One merchant's part of the cart. The coupon key is added only on request, with a single coupon
// in it, because its presence decides whether the heading offers coupons.
Value group(long long merchant, const std::string& name, std::vector<Value> goods, bool coupons = false) {
    Value record = Value::mutableDictionary(
        {{"merchant_id", merchant}, {"merchant_name", name}, {"goods", Value::mutableArray(std::move(goods))}});
    if (coupons) record.setObject(Value::mutableArray({Value::mutableDictionary({{"coupon_id", 1}})}), "onlineCoupons");
    return record;
}

// Goods with exactly one SKU, which is also the selected one, so price and stock given here are
// those the cart counts with.
Value item(long long id, const std::string& code, long long stock, Value price, long long quantity, Value market = Value()) {
    return goods(id, sku(code, stock, std::move(price), std::move(market)), quantity);
}

class ShoppingCartScreenTest : public CartScreenFixture {
protected:
    // The base fixture is set up first, as the sign-in and the service rely on it. Quantity
    // updates are accepted from the start; a test that needs another answer sets its own handler
    // for the path, which replaces this one.
    void SetUp() override {
        CartScreenFixture::SetUp();
        Class::registerClass<RecordingGoodsDetail>("GoodsDetailViewController_iPhone");
        signIn(42, "t0k");
        delegate->setNetworkStatus(2);
        answer(kUpdatePath, R"({"code":200})");
    }
    void answer(const char* path, const std::string& json) {
        // The text is copied into the handler, which is called long after this function has
        // returned.
        standIn.on(path, [json](const StandInRequest&) { return Reply::json(json); });
    }
    std::shared_ptr<ShoppingCartViewController_iPhone> cartWith(const std::string& listReply) {
        // The answer has to be set before the push, because the screen starts its load when it
        // appears.
        answer(kListPath, listReply);
        auto cart = make<ShoppingCartViewController_iPhone>();
        navigation->pushViewController(cart, false);
        driver.runUntilIdle();
        // Waits for the end of the load and for the table to show. A failure is noted but does not
        // stop here, since an assertion that returns cannot be used in a function with a result.
        EXPECT_TRUE(waitUntil([&] { return !cart->isLoading() && !cart->tableView()->isHidden(); }));
        driver.pump(0.3);
        return cart;
    }
    std::shared_ptr<ShoppingCartTableViewCell_iPhone> row(const std::shared_ptr<ShoppingCartViewController_iPhone>& cart,
                                                          NSInteger section, NSInteger row) {
        // Pending layout is done first, so the cell found belongs to the present data. The result
        // is null for a row off the screen.
        cart->tableView()->layoutIfNeeded();
        return std::dynamic_pointer_cast<ShoppingCartTableViewCell_iPhone>(
            cart->tableView()->cellForRowAtIndexPath(NSIndexPath(row, section)));
    }
    // A button without a title gives an empty text instead of an error on the empty optional.
    static std::string settleTitle(const std::shared_ptr<ShoppingCartViewController_iPhone>& cart) {
        return cart->settleButton()->titleForState(UIControlStateNormal).value_or("");
    }
};

TEST_F(ShoppingCartScreenTest, ALoadSelectsEveryValidGoodsAndAddsUpExactly) {
    struct Case {
        const char* name;
        std::vector<Value> goods;
        const char* total;
        const char* saving;
        const char* settle;
        bool enabled;
        const char* groupCount;   // the group's total row, one goods said in the singular
    };
    // Quantities are capped by the stock before they are added: 7 wanted with 3 in stock at 2 make
    // 6 and a count of 3. The first row saves 3 × (0.2 - 0.1) = 0.3. 16777217 is 2^24 + 1, the
    // first whole number a single-precision float cannot hold. With nothing selected the settle
    // title has no count, and the button stays enabled.
    const Case cases[] = {
        {"three at 0.1 marked 0.2", {item(1, "A", 9, "0.1", 3, "0.2")}, "￥0.3", "￥0.3", "(3)", true, "3 items"},
        {"1234.5", {item(1, "A", 9, 1234.5, 1)}, "￥1,234.5", "￥0", "(1)", true, "1 item"},
        {"16777217", {item(1, "A", 9, 16777217, 1)}, "￥16,777,217", "￥0", "(1)", true, "1 item"},
        {"stock 3 of 7", {item(1, "A", 3, "2", 7)}, "￥6", "￥0", "(3)", true, "3 items"},
        {"an out-of-stock goods stays out", {item(1, "A", 9, "5", 1), item(2, "B", 0, "5", 1)}, "￥5", "￥0", "(1)", true, "1 item"},
        {"a goods matching no SKU counts nothing",
         {with(item(1, "A", 9, "5", 1), "selected_sku_code", "Z")}, "￥0", "￥0", "", true, "0 items"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto cart = cartWith(cartReply({group(7, "Dorvinth", c.goods)}));
        EXPECT_EQ(cart->totalLabel()->text(), c.total);
        EXPECT_EQ(cart->remarkLabel()->text(), localized("ShoppingCartRemark") + ":" + c.saving);
        EXPECT_EQ(settleTitle(cart), localized("GoToSettles") + c.settle);
        EXPECT_EQ(cart->settleButton()->isEnabled(), c.enabled);
        // The heading is row 0 and the goods follow from 1, so two goods put the total in row 3.
        const NSIndexPath totalRow(NSInteger(c.goods.size()) + 1, 0);
        // A table has cells only for rows on screen, so the total row is scrolled into view before
        // it is asked for.
        cart->tableView()->scrollToRowAtIndexPath(totalRow, UITableViewScrollPosition::Middle, false);
        cart->tableView()->layoutIfNeeded();
        const auto total = cart->tableView()->cellForRowAtIndexPath(totalRow);
        ASSERT_TRUE(total);
        EXPECT_EQ(total->textLabel()->text(), c.groupCount);
        // Takes this case's cart away, so the next one is pushed onto the root again.
        navigation->popToRootViewControllerAnimated(false);
    }
}

// One more than the largest count would overflow, so the sum has to stop there. Both the settle
// title and the group's total row are checked, as they could add up separately. The prices are 0
// to keep the amounts out of it.
TEST_F(ShoppingCartScreenTest, SelectedQuantitiesAddUpToTheLargestCountAtMost) {
    const long long most = NSIntegerMax;
    const auto cart = cartWith(cartReply({group(7, "Dorvinth", {item(1, "A", most, "0", most), item(2, "B", 9, "0", 1)})}));
    EXPECT_EQ(settleTitle(cart), localized("GoToSettles") + "(" + std::to_string(most) + ")");
    cart->tableView()->scrollToRowAtIndexPath(NSIndexPath(3, 0), UITableViewScrollPosition::Middle, false);
    cart->tableView()->layoutIfNeeded();
    const auto total = cart->tableView()->cellForRowAtIndexPath(NSIndexPath(3, 0));
    ASSERT_TRUE(total);
    EXPECT_EQ(total->textLabel()->text(), NSString::stringWithFormat(localized("GoodsAmount"), NSIntegerMax));
}

TEST_F(ShoppingCartScreenTest, ASignedOutCartIsAskedForAndEveryLoadSelectsTheValidGoodsAgain) {
    // SetUp has signed a member in; both the stored user and the flag have to go for the screen to
    // count as signed out.
    defaults()->removePersistentDomainForName("user");
    delegate->signedIn = false;
    const auto cart = cartWith(cartReply({group(7, "Dorvinth", {item(1, "A", 9, "2", 1), item(2, "B", 9, "3", 1)})}));
    // Signed out, the cart is asked for with user 0 and without an access token.
    EXPECT_EQ(standIn.requestsTo(kListPath).back().parameterText, "user_id=0&cartType=mall");
    // Stands for a tap on the first goods' radio. The load had selected both, so this one drops
    // out and 3 remains of the total.
    cart->didSelectRowAtIndexPath(*row(cart, 0, 1), NSIndexPath(1, 0));
    EXPECT_EQ(cart->selectedCodeList(), std::vector<std::string>{"2_B"});
    EXPECT_EQ(cart->totalLabel()->text(), "￥3");

    // Signing in marks the cart; the next appearance loads the member's cart with every valid goods chosen.
    signIn(42, "t0k3n");
    NSNotificationCenter::defaultCenter().postNotificationName("applicationLoginStateDidChangeNotificationName", nullptr);
    // The notification alone does not load; it marks the screen, and the load comes with the next
    // appearance.
    EXPECT_TRUE(cart->isNeedRefresh());
    // Covering the cart and going back makes it appear again, which is what starts the marked
    // reload.
    navigation->pushViewController(make<UIViewController>(), false);
    navigation->popViewControllerAnimated(false);
    ASSERT_TRUE(waitUntil([&] { return !cart->isNeedRefresh(); }));
    EXPECT_EQ(standIn.requestsTo(kListPath).back().parameterText, "user_id=42&access_token=t0k3n&cartType=mall");
    // The first goods is selected again although it had been dropped before: a load does not carry
    // the earlier choice over.
    EXPECT_EQ(cart->selectedCodeList(), (std::vector<std::string>{"1_A", "2_B"}));
    EXPECT_EQ(cart->totalLabel()->text(), "￥5");
}

// The cart on screen reloads, slowly answered, for whoever is signed in; a sign-in, a sign-out or a
// cart change meanwhile finds that load running. Who is signed in when it comes decides whether the
// late cart shows, and the change's own reload is made once it has come. A change of member empties
// the cart at once: the cart before it was somebody else's.
TEST_F(ShoppingCartScreenTest, ACartLoadOutlivedByAChangeShowsOnlyTheSignedInMembersCartAndIsMadeAgain) {
    using Member = std::optional<long long>;   // nobody without a number
    // Signs out first in every case, then signs in if there is a number, and posts one
    // notification. A change from one member to another, made of two calls, therefore reaches the
    // screen as two notifications.
    const auto signedIn = [this](Member member) {
        defaults()->removePersistentDomainForName("user");
        delegate->signedIn = false;
        if (member) signIn(*member, "t" + std::to_string(*member));
        NSNotificationCenter::defaultCenter().postNotificationName("applicationLoginStateDidChangeNotificationName", nullptr);
    };
    const auto cartChanges = [] {
        NSNotificationCenter::defaultCenter().postNotificationName(userShoppingCartDidChangeNotificationName, nullptr);
    };
    // One course of events: who is signed in when the slow load is asked for, what happens while
    // it runs, and which cart shows after the slow reply and at the end.
    struct Case {
        const char* what;
        Member asker;
        std::function<void()> meanwhile;
        // Empty when no cart may show at that moment, because the late one belongs to a member who
        // has left.
        const char* whenTheLateCartComes;     // the merchant of the cart shown then
        const char* atTheEnd;
        std::vector<std::string> asked;       // "x-http-member" of the carts asked, the slow one first
    };
    // What counts is who is signed in when the reply comes. In "A out and in again" that is 42
    // once more, so the late cart shows, yet a second load follows. In "A signs out" the late cart
    // is refused, and the second is asked for as member 0.
    const Case cases[] = {
        {"A stays", 42, [] {}, "Late of 42", "Late of 42", {"42"}},
        {"A signs out", 42, [&] { signedIn(std::nullopt); }, "", "Of 0", {"42", "0"}},
        {"A out, B in", 42, [&] { signedIn(std::nullopt); signedIn(43); }, "", "Of 43", {"42", "43"}},
        {"nobody asked, B signs in", std::nullopt, [&] { signedIn(43); }, "", "Of 43", {"0", "43"}},
        {"A out and in again", 42, [&] { signedIn(std::nullopt); signedIn(42); }, "Late of 42", "Of 42", {"42", "42"}},
        {"A stays, the cart changes", 42, cartChanges, "Late of 42", "Of 42", {"42", "42"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        signedIn(c.asker);
        const auto cart = cartWith(cartReply({group(7, "Before", {item(1, "A", 9, "2", 1)})}));
        // The screen has to start with a known cart, or an empty or late one below could not be
        // told from it.
        ASSERT_EQ(cart->dataSource()[0]["merchant_name"].stringValue(), "Before");
        // Every cart from here on is held for 30 seconds; the first is the late one.
        const auto answered = std::make_shared<std::atomic<int>>(0);
        // The counter is shared with the handler, which stays set beyond this scope, and is atomic
        // because requests may be answered on another thread. The merchant's name carries the
        // member from the request's header, so the screen itself tells whose cart it shows.
        standIn.on(kListPath, [answered](const StandInRequest& r) {
            const std::string member = r.header("x-http-member");
            const std::string name = (answered->fetch_add(1) == 0 ? "Late of " : "Of ") + member;
            return Reply::json(cartReply({group(7, name, {item(1, "A", 9, "2", 1)})})).delayedOnClock(30);
        });
        // Drops the first load from the log, so the slow one is the first entry in asked().
        standIn.clearRequests();
        const auto asked = [this] {
            std::vector<std::string> members;
            for (const auto& request : standIn.requestsTo(kListPath)) members.push_back(request.header("x-http-member"));
            return members;
        };
        const auto shown = [&] { return cart->dataSource()[0]["merchant_name"].stringValue(); };

        cart->refreshData();
        // The slow request must have arrived before the change is made; otherwise the change would
        // come before the load and not during it.
        ASSERT_TRUE(waitUntil([&] { return standIn.heldReplies() == 1; }));
        c.meanwhile();
        // One request although the change has happened, twice in some cases: the reload is put
        // off, and two notifications do not add two loads.
        ASSERT_EQ(asked().size(), 1u) << "the change's reload waits for the load running";

        // Moves the clock on by the 30 seconds for which the slow reply is held.
        driver.pump(30);
        const bool again = c.asked.size() > 1;
        // Where a reload is due, this waits until it has been asked for and is held in turn. What
        // shows at that point is therefore the work of the late reply alone.
        ASSERT_TRUE(waitUntil([&] { return again ? asked().size() == 2 && standIn.heldReplies() == 1 : !cart->isLoading(); }));
        EXPECT_EQ(shown(), c.whenTheLateCartComes);

        // Releases the second reply, if there is one, and then waits until nothing is left
        // running.
        driver.pump(30);
        ASSERT_TRUE(driver.runUntilQuiet());
        EXPECT_EQ(shown(), c.atTheEnd);
        EXPECT_EQ(asked(), c.asked);
        EXPECT_FALSE(cart->isLoading());
        // The mark must be gone too, or the next appearance would load the same cart once more.
        EXPECT_FALSE(cart->isNeedRefresh());
        navigation->popToRootViewControllerAnimated(false);
    }
}

TEST_F(ShoppingCartScreenTest, SettlingSendsTheGoodsCodeAndOpensConfirmation) {
    const auto cart = cartWith(cartReply({group(7, "Dorvinth", {item(11, "A", 3, "2", 7), item(12, "B", 9, "1", 2)}),
                                          group(8, "Shop", {item(13, "C", 9, "1", 1)})},
                                         "Free delivery over 99"));
    // The tips here differ from those of the cart, so the check below tells that the confirmation
    // got the ones from this reply.
    answer(kCartSplitPath, R"({"code":200,"result":[{"merchant_id":7}],"tips":"Parcels"})");
    cart->settleButtonAction(*cart->settleButton());
    // The confirmation is pushed once the split reply is in, so the request can be read after this
    // wait.
    ASSERT_TRUE(waitUntil([&] { return pushedConfirmation() != nullptr; }));
    // The code runs through both groups in order and carries capped quantities: 7 wanted with 3 in
    // stock is sent as 11_A_3.
    EXPECT_EQ(standIn.requestsTo(kCartSplitPath).front().parameters["goods_code"], "11_A_3,12_B_2,13_C_1");
    EXPECT_EQ(pushedConfirmation()->tipsContent_, "Parcels");
    EXPECT_EQ(pushedConfirmation()->dataSource_[0]["merchant_id"].integerValue(), 7);
}

TEST_F(ShoppingCartScreenTest, SettlingRefusesNothingSelectedAndInvalidGoods) {
    {
        const auto cart = cartWith(cartReply({group(7, "Dorvinth", {item(1, "A", 9, "5", 1)})}));
        // The load has selected everything, so this action clears the selection.
        cart->selectAllButtonAction(*cart->selectAllButton());
        EXPECT_TRUE(cart->selectedCodeList().empty());
        cart->settleButtonAction(*cart->settleButton());
        EXPECT_EQ(tipText(), localized("PleaseFirstlySelectGoods"));
        navigation->popToRootViewControllerAnimated(false);
    }
    {
        // The selected code matches no SKU, so the load leaves the goods unselected.
        const auto cart = cartWith(cartReply({group(7, "Dorvinth", {with(item(1, "A", 9, "5", 1), "selected_sku_code", "Z")})}));
        // The group radio selects what the row radio cannot.
        cart->tableView()->layoutIfNeeded();
        auto radio = UIButton::buttonWithType(UIButtonType::Custom);
        // The tag carries the section, so this button acts as the radio of the first group without
        // being looked up in the table.
        radio->setTag(0);
        cart->chooseButtonAction(*radio);
        EXPECT_EQ(cart->selectedCodeList().size(), 1u);
        EXPECT_TRUE(cart->settleButton()->isEnabled());
        // The selection is checked before anything is sent: the tip appears, and the service gets
        // no split request.
        cart->settleButtonAction(*cart->settleButton());
        driver.runUntilIdle();
        EXPECT_EQ(tipText(), localized("HasInvalidGoods"));
        EXPECT_TRUE(standIn.requestsTo(kCartSplitPath).empty());
    }
}

TEST_F(ShoppingCartScreenTest, OnlyTheLatestQuantityChangeIsAwaited) {
    const auto cart = cartWith(cartReply({group(7, "Dorvinth", {item(1, "A", 9, "2", 1)})}));
    // The change to 2 fails, but only after 5 seconds, while the change to 3 is accepted at once.
    // If the first were still awaited, its message would appear after the newer change had
    // succeeded.
    standIn.on(kUpdatePath, [](const StandInRequest& r) {
        if (r.parameters["quantity"] == "2") return Reply::json(R"({"code":500,"message":"stale"})").delayedOnClock(5);
        return Reply::json(R"({"code":200})");
    });
    const auto cell = row(cart, 0, 1);
    ASSERT_TRUE(cell);
    // Two steps without a pause, from 1 to 2 and to 3, so the second comes while the first is
    // still open.
    cell->plusButtonAction(*cell->plusButton());
    cell->plusButtonAction(*cell->plusButton());
    ASSERT_TRUE(waitUntil([&] {
        const auto sent = standIn.requestsTo(kUpdatePath);
        return !sent.empty() && sent.back().parameters["quantity"] == "3";
    }));
    // Runs past the 5 seconds, so a reply still awaited would have come by now. The total is 3 × 2
    // = 6 by then.
    driver.pump(6);
    EXPECT_NE(tipText(), "stale") << "the first change was dropped unanswered";
    EXPECT_EQ(cart->totalLabel()->text(), "￥6");
}

// On a mobile link two requests run at once; a change made while both are busy waits in the queue.
// A change of another goods then leaves it waiting, not dropped: both changes reach the service, and
// the screen, a reload and the service agree.
TEST_F(ShoppingCartScreenTest, ChangesOfTwoGoodsWaitingInAFullQueueBothReachTheService) {
    // The service's cart, as it keeps the quantities it is sent.
    struct Kept {
        // Guards the quantities, which the service's handlers and the test may use at the same
        // time. list() takes the lock itself, so it must not be called by code that already holds
        // it.
        std::mutex mutex;
        // Kept by goods id as text, the form in which the update request sends it.
        std::map<std::string, long long> quantities{{"1", 1}, {"2", 1}};
        std::string list() {
            const std::lock_guard<std::mutex> lock(mutex);
            return cartReply({group(7, "Dorvinth", {item(1, "A", 9, "2", quantities["1"]), item(2, "B", 9, "3", quantities["2"])})});
        }
    };
    const auto kept = std::make_shared<Kept>();
    const auto cart = cartWith(kept->list());
    // cartWith has set a fixed reply; from here on the list is built anew from the quantities
    // kept, so a later reload shows what the service was told.
    standIn.on(kListPath, [kept](const StandInRequest&) { return Reply::json(kept->list()); });
    standIn.on(kUpdatePath, [kept](const StandInRequest& r) {
        const std::lock_guard<std::mutex> lock(kept->mutex);
        kept->quantities[r.parameters["goods_id"]] = std::stoll(r.parameters["quantity"]);
        return Reply::json(R"({"code":200})");
    });
    ASSERT_EQ(cart->totalLabel()->text(), "￥5");

    // Keeps the request queue full until it is opened, so both changes have to wait in it.
    FullRequestQueue queue;
    // Goods 1 and 2 are in rows 1 and 2, after the heading, so one number serves for both.
    for (const NSInteger goods : {1, 2}) {
        const auto cell = row(cart, 0, goods);
        ASSERT_TRUE(cell);
        cell->plusButtonAction(*cell->plusButton());
    }
    // The total is 2 × 2 + 2 × 3 = 10 before a single update was sent: the screen does not wait
    // for the service.
    EXPECT_EQ(cart->totalLabel()->text(), "￥10");
    queue.open();
    // Two requests must arrive. If the second change had pushed out the waiting first one, there
    // would be one, and goods 1 would keep its old quantity at the service.
    ASSERT_TRUE(waitUntil([&] { return standIn.requestsTo(kUpdatePath).size() == 2; }));
    ASSERT_TRUE(driver.runUntilQuiet());

    std::vector<std::string> sent;
    for (const auto& update : standIn.requestsTo(kUpdatePath)) sent.push_back(update.parameterText);
    std::sort(sent.begin(), sent.end());   // the two run at once
    EXPECT_EQ(sent, (std::vector<std::string>{"user_id=42&access_token=t0k&goods_id=1&sku_code=A&quantity=2",
                                              "user_id=42&access_token=t0k&goods_id=2&sku_code=B&quantity=2"}));
    EXPECT_EQ(cart->totalLabel()->text(), "￥10");
    cart->refreshData();
    // The second list request is this reload; the first came from opening the screen.
    ASSERT_TRUE(waitUntil([&] { return standIn.requestsTo(kListPath).size() == 2 && !cart->isLoading(); }));
    EXPECT_EQ(cart->totalLabel()->text(), "￥10") << "the reload shows what the service kept";
    EXPECT_EQ(row(cart, 0, 1)->shoppingCartInfo()["quantity"].integerValue(), 2);
    EXPECT_EQ(row(cart, 0, 2)->shoppingCartInfo()["quantity"].integerValue(), 2);
}

TEST_F(ShoppingCartScreenTest, DeletingTheLastGoodsRemovesGroupBarAndEdit) {
    const auto cart = cartWith(cartReply({group(7, "Dorvinth", {item(1, "A", 9, "2", 1)}), group(8, "Shop", {item(2, "B", 9, "3", 1)})}));
    EXPECT_TRUE(cart->navigationItem()->rightBarButtonItem());
    answer(kDeletePath, R"({"code":200})");
    // Edit mode turns the settle button into the delete button, so the same action now deletes the
    // selection, which the load has made complete.
    cart->editAllButtonAction(*cart->settleButton());
    EXPECT_EQ(settleTitle(cart), localized("Delete"));
    cart->settleButtonAction(*cart->settleButton());
    // Gives the alert time to come up before it is looked for.
    driver.pump(0.5);
    const auto alert = driver.find<AlertView_iPhone>();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->tag(), ShoppingCartViewController_iPhone::kDeleteAlertTag);
    // Looked for within the alert, so the same word elsewhere on the screen is not tapped.
    ASSERT_TRUE(driver.tap(ViewQuery::text(localized("Confirm")).within(alert)));
    ASSERT_TRUE(waitUntil([&] { return !standIn.requestsTo(kDeletePath).empty(); }));
    driver.runUntilIdle();
    // Goods to delete are named by their row keys, goods id and SKU code, with commas between
    // them.
    EXPECT_EQ(standIn.requestsTo(kDeletePath).front().parameters["ids"], "1_A,2_B");
    // Counts groups, not goods: a group that has lost its last goods has to go as well.
    ASSERT_TRUE(waitUntil([&] { return cart->dataSource().count() == 0; }));
    EXPECT_FALSE(cart->navigationItem()->rightBarButtonItem());
    driver.pump(0.3);
    // The bar slides away; its upper edge has to be at the view's lower edge or beyond it.
    EXPECT_GE(cart->operationContainer()->frame().origin.y, cart->view()->bounds().size.height) << "the bar below the view";
}

TEST_F(ShoppingCartScreenTest, TheHundredAndFirstGoodsChangesItsOwnSku) {
    std::vector<Value> many;
    for (long long id = 1; id <= 101; ++id) {
        Value record = item(id, "A", 9, "1", 1);
        // A second SKU, so there is something to change to; the selected one stays A.
        record["sku"].addObject(sku("B", 9, "1"));
        many.push_back(record);
    }
    const auto cart = cartWith(cartReply({group(7, "Dorvinth", many)}));
    answer(kDeletePath, R"({"code":200})");
    answer(kCartAddPath, R"({"code":200})");
    // A row far below the screen, as the table would make it.
    auto cell = make<ShoppingCartTableViewCell_iPhone>(&ShoppingCartTableViewCell_iPhone::initWithStyle,
                                                       UITableViewCellStyle::Default, std::string("cartCellIdentifier"));
    // Row 101 belongs to goods index 100, because row 0 is the heading. Record and path are set by
    // hand, and they have to agree.
    cell->setShoppingCartInfo(cart->dataSource()[0]["goods"][100]);
    cell->setIndexPath(NSIndexPath(101, 0));
    // Tells the screen which row the chooser is open for; the confirmation below does not name the
    // row.
    cart->didPressSpecificationAtIndexPath(*cell, NSIndexPath(101, 0));
    auto sheet = make<GoodsSKUView_iPhone>(&GoodsSKUView_iPhone::initWithFrame, CGRectMake(0, 0, 320, 568));
    // A copy, so choosing B leaves the cart's own record at A and the screen can see that the SKU
    // has changed.
    Value chosen = cell->shoppingCartInfo().mutableCopy();
    chosen.setObject(Value("B"), "selected_sku_code");
    sheet->setGoodsInfo(chosen);
    cart->goodsSKUViewDidConfirmOperation(*sheet);
    ASSERT_TRUE(waitUntil([&] { return !standIn.requestsTo(kCartAddPath).empty(); }));
    driver.runUntilIdle();
    // Changing a SKU takes two requests: the old row is deleted under its old key, then the goods
    // are added with the new SKU.
    EXPECT_EQ(standIn.requestsTo(kDeletePath).front().parameters["ids"], "101_A");
    EXPECT_EQ(standIn.requestsTo(kCartAddPath).front().parameters["goods_id"], "101");
    // The cart's record gets the new SKU after the add was accepted, so this has to be waited for.
    ASSERT_TRUE(waitUntil([&] { return cart->dataSource()[0]["goods"][100]["selected_sku_code"].stringValue() == "B"; }));
    // A neighbour near the top keeps its SKU, which shows that the large row number was not taken
    // for a small one.
    EXPECT_EQ(cart->dataSource()[0]["goods"][1]["selected_sku_code"].stringValue(), "A");
}

TEST_F(ShoppingCartScreenTest, SameSkuAndQuantitySendNothingAndARefusedAddDropsTheRow) {
    Value record = item(1, "A", 9, "1", 1);
    record["sku"].addObject(sku("B", 9, "1"));
    const auto cart = cartWith(cartReply({group(7, "Dorvinth", {record, item(2, "C", 9, "1", 1)})}));
    // Deleting works but adding is refused, which stops the change of SKU halfway.
    answer(kDeletePath, R"({"code":200})");
    answer(kCartAddPath, R"({"code":500,"message":"Sold out"})");
    auto sheet = make<GoodsSKUView_iPhone>(&GoodsSKUView_iPhone::initWithFrame, CGRectMake(0, 0, 320, 568));
    const auto cell = row(cart, 0, 1);
    ASSERT_TRUE(cell);
    cart->didPressSpecificationAtIndexPath(*cell, NSIndexPath(1, 0));
    // The choice equals the row's record, so confirming it must send neither a delete nor an
    // update.
    sheet->setGoodsInfo(cell->shoppingCartInfo());
    cart->goodsSKUViewDidConfirmOperation(*sheet);
    driver.runUntilIdle();
    EXPECT_TRUE(standIn.requestsTo(kDeletePath).empty());
    EXPECT_TRUE(standIn.requestsTo(kUpdatePath).empty());

    // The row is announced again for the second choice, as the screen acts on the row named last.
    cart->didPressSpecificationAtIndexPath(*row(cart, 0, 1), NSIndexPath(1, 0));
    Value chosen = cart->dataSource()[0]["goods"][0].mutableCopy();
    chosen.setObject(Value("B"), "selected_sku_code");
    auto other = make<GoodsSKUView_iPhone>(&GoodsSKUView_iPhone::initWithFrame, CGRectMake(0, 0, 320, 568));
    other->setGoodsInfo(chosen);
    cart->goodsSKUViewDidConfirmOperation(*other);
    ASSERT_TRUE(waitUntil([&] { return tipText() == "Sold out"; }));
    // The old row was already deleted at the service when the add failed, so it goes from the
    // screen too and goods 2 moves up to index 0.
    EXPECT_EQ(cart->dataSource()[0]["goods"].count(), 1u);
    EXPECT_EQ(cart->dataSource()[0]["goods"][0]["goods_id"].integerValue(), 2);

    // A reload under the open chooser leaves it nothing to change: no request, no crash.
    cart->didPressSpecificationAtIndexPath(*row(cart, 0, 1), NSIndexPath(1, 0));
    // A copy with another quantity, which would cause an update if its row were still in the cart.
    Value stale = cart->dataSource()[0]["goods"][0].mutableCopy();
    stale.setObject(Value(5), "quantity");
    answer(kListPath, cartReply({}));
    // Empties the cart while the chooser is still open for its first row.
    cart->refreshData();
    ASSERT_TRUE(waitUntil([&] { return !cart->isLoading(); }));
    auto late = make<GoodsSKUView_iPhone>(&GoodsSKUView_iPhone::initWithFrame, CGRectMake(0, 0, 320, 568));
    late->setGoodsInfo(stale);
    cart->goodsSKUViewDidConfirmOperation(*late);
    driver.runUntilIdle();
    EXPECT_TRUE(standIn.requestsTo(kUpdatePath).empty());
    // The one delete comes from the change of SKU before; the late confirmation added none.
    EXPECT_EQ(standIn.requestsTo(kDeletePath).size(), 1u);
}

TEST_F(ShoppingCartScreenTest, TheCartAndTheEmptyCartAsDrawn) {
    Value promoted = with(item(2, "B", 9, "1234.5", 2, "1300"), "promotion", promotions({"Second at half price"}));
    // The first group has coupons and a promotion, the second has goods that cannot be bought, so
    // one picture covers both kinds of heading and row.
    const auto cart = cartWith(cartReply({group(7, "Dorvinth", {item(1, "A", 9, "0.1", 3), promoted}, true),
                                          group(8, "Corner Shop", {with(item(3, "C", 0, "5", 1), "marketable", 0)})},
                                         "Order before 18:00 for delivery today"));
    EXPECT_EQ(cart->tipsView()->alpha(), 0.75);
    EXPECT_EQ(cart->tableView()->contentInset().bottom, 0);
    SavedScreen screen(driver.savePNG("shopping-cart"));
    ASSERT_TRUE(screen.loaded());
    // Bounds converted to no view are window coordinates, which is how the parts are found in the
    // saved picture.
    const CGRect bar = cart->operationContainer()->convertRectToView(cart->operationContainer()->bounds(), nullptr);
    EXPECT_NEAR(CGRectGetMaxY(bar), CGRectGetMaxY(cart->view()->convertRectToView(cart->view()->bounds(), nullptr)), 0.5)
        << "the bar on the bottom edge";
    EXPECT_GT(screen.count(bar, [](const Pixel& p) { return isColour(p, 0xFE2C22, 40); }), 200) << "the red total and settle";
    const CGRect strip = cart->tipsView()->convertRectToView(cart->tipsView()->bounds(), nullptr);
    // Asks for more matching pixels than the strip has square points, which leaves room for the
    // text and for the strip being partly transparent.
    EXPECT_GT(screen.count(strip, [](const Pixel& p) { return isColour(p, 0xFF756D, 30); }),
              int(strip.size.width * strip.size.height))
        << "the tips strip above the bar";
    EXPECT_NEAR(CGRectGetMaxY(strip), CGRectGetMinY(bar), 0.5);
    const CGRect list = cart->tableView()->convertRectToView(cart->tableView()->bounds(), nullptr);
    EXPECT_NEAR(CGRectGetMaxY(list), CGRectGetMinY(strip), 0.5) << "the list ends where the strip begins: it covers no row";
    // The bar's title is whole, and the amount starts after it.
    bool titled = false;
    // The title has no accessor here and is found by its text among the bar's labels. It must be
    // as wide as its text, and title, amount and settle button must not overlap.
    for (const auto& label : driver.findAll<UILabel>(cart->operationContainer())) {
        if (label->text() != localized("Total")) continue;
        titled = true;
        EXPECT_GE(label->frame().size.width, std::ceil(sizeWithFont(label->text(), label->font()).width));
        EXPECT_GE(cart->totalLabel()->frame().origin.x, CGRectGetMaxX(label->frame()));
        EXPECT_LE(CGRectGetMaxX(cart->totalLabel()->frame()), cart->settleButton()->frame().origin.x);
    }
    // Without this the loop would pass even if it had found no title at all.
    EXPECT_TRUE(titled);
    navigation->popToRootViewControllerAnimated(false);

    const auto empty = cartWith(cartReply({}));
    EXPECT_FALSE(empty->navigationItem()->rightBarButtonItem());
    // An empty cart still has one section, so the table has a place for the notice and the
    // look-around button.
    EXPECT_EQ(empty->tableView()->numberOfSections(), 1);
    SavedScreen emptyShot(driver.savePNG("shopping-cart-empty"));
    ASSERT_TRUE(emptyShot.loaded());
    const CGRect page = empty->view()->convertRectToView(empty->view()->bounds(), nullptr);
    EXPECT_GT(emptyShot.count(page, [](const Pixel& p) { return isColour(p, 0xFE2C22, 40); }), 300) << "the red look-around button";
}

// The swipe back asks where the finger went down.
class PanAt : public UIPanGestureRecognizer {
public:
    // Returns the given point whatever view is asked about, so no touch has to be played to test
    // where the gesture may begin.
    explicit PanAt(CGPoint point) : point_(point) {}
    CGPoint locationInView(const std::shared_ptr<UIView>&) const override { return point_; }

private:
    CGPoint point_;
};

TEST_F(ShoppingCartScreenTest, PullingDownReloadsAndScrollingKeepsTheTipsOnTheBar) {
    std::vector<Value> goods;
    // Eight goods make the list longer than the screen, as the scrolling below requires.
    for (int i = 1; i <= 8; ++i) goods.push_back(item(i, "A", 9, "2", 1));
    const auto cart = cartWith(cartReply({group(7, "Dorvinth", goods)}, "Free delivery over 99"));
    const auto table = cart->tableView();
    // Counted before the pull, so the check below asks for exactly one load more.
    const size_t loads = standIn.requestsTo(kListPath).size();

    driver.pump(1);   // the push of the screen holds touches until it ends
    ASSERT_TRUE(driver.dragTouch(CGPointMake(160, 150), CGPointMake(160, 400), 0.3));
    driver.pump(0.5);
    ASSERT_TRUE(waitUntil([&] { return standIn.requestsTo(kListPath).size() == loads + 1 && !cart->isLoading(); }));
    driver.pump(1);
    // While refreshing, the table may keep room at the top; afterwards the inset and the offset
    // have to be back at 0.
    EXPECT_EQ(table->contentInset().top, 0) << "the refresh ends with the reply";
    EXPECT_EQ(table->contentOffset().y, 0);

    // The strip stays between the list and the bar however far the list scrolls, and the list scrolls
    // its last row into sight above the strip.
    const CGRect strip = cart->tipsView()->frame();
    EXPECT_EQ(CGRectGetMaxY(table->frame()), CGRectGetMinY(strip));
    // The bar is 49 points high, so the strip ends that far above the view's lower edge.
    EXPECT_EQ(CGRectGetMaxY(strip), cart->view()->bounds().size.height - 49) << "on the bar";
    // The largest offset the list can have: what its content exceeds the visible height by.
    const CGFloat end = table->contentSize().height - table->bounds().size.height;
    for (const CGFloat offset : {CGFloat(120), end}) {
        table->setContentOffset(CGPointMake(0, offset));
        driver.runUntilIdle();
        EXPECT_EQ(cart->tipsView()->frame(), strip);
    }
    // Heading, eight goods and total make rows 0 to 9, so this is the last. The loop has left the
    // list at its end, where the row must lie fully within the visible height.
    const CGRect lastRow = table->rectForRowAtIndexPath(NSIndexPath(9, 0));
    EXPECT_LE(CGRectGetMaxY(lastRow) - table->contentOffset().y, table->bounds().size.height);

    // The gesture may begin at 100 points from the left and must not at 200.
    EXPECT_TRUE(cart->gestureRecognizerShouldBegin(*std::make_shared<PanAt>(CGPointMake(100, 300))));
    EXPECT_FALSE(cart->gestureRecognizerShouldBegin(*std::make_shared<PanAt>(CGPointMake(200, 300))));
}

TEST_F(ShoppingCartScreenTest, TheTakeCouponSheetOpensForItsGroupAndTheTipsStripFitsItsText) {
    // The merchant id is 2^32 + 1 and would reach the coupon sheet as 1 if it were cut to 32 bits
    // on the way.
    const auto cart = cartWith(cartReply({group(4294967297LL, "Dorvinth", {item(1, "A", 9, "2", 1)}, true),
                                          group(8, "Corner Shop", {item(2, "B", 9, "3", 1)})},
                                         "Free delivery"));
    EXPECT_EQ(cart->tipsLabel()->textAlignment(), NSTextAlignment::Center) << "one line";
    // Looks for the button by its title in the group's heading, row 0 of the section, and gives
    // null when the group offers no coupons.
    const auto takeButton = [&](NSInteger section) -> std::shared_ptr<UIButton> {
        cart->tableView()->layoutIfNeeded();
        for (const auto& button : driver.findAll<UIButton>(cart->tableView()->cellForRowAtIndexPath(NSIndexPath(0, section)))) {
            if (button->titleForState(UIControlStateNormal) == localized("TakeCoupon")) return button;
        }
        return nullptr;
    };
    EXPECT_FALSE(takeButton(1)) << "a group without coupons offers none";
    // The push holds touches until it has ended, and the button is tapped for real here.
    driver.pump(1);
    ASSERT_TRUE(driver.tap(takeButton(0)));
    driver.pump(0.5);
    const auto sheet = cart->couponListView();
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->isHidden());
    EXPECT_EQ(sheet->merchantId(), 4294967297LL);
    // The sheet lists the group's own coupons, of which the record has one.
    EXPECT_EQ(sheet->dataSource().count(), 1u);

    // Leaving the cart puts the sheet away.
    navigation->pushViewController(make<UIViewController>(), false);
    driver.pump(1);
    EXPECT_TRUE(sheet->isHidden());
    navigation->popViewControllerAnimated(false);

    // The text is too long for one line, so the alignment must change with the reload and not stay
    // as the first load set it.
    answer(kListPath, cartReply({group(8, "Corner Shop", {item(2, "B", 9, "3", 1)})},
                                "Orders placed before six in the evening reach you the same day; later ones the next morning"));
    cart->refreshData();
    ASSERT_TRUE(waitUntil([&] { return !cart->isLoading(); }));
    driver.pump(0.5);
    EXPECT_EQ(cart->tipsLabel()->textAlignment(), NSTextAlignment::Left) << "two lines";
}

TEST_F(ShoppingCartScreenTest, ARefusedLoadKeepsTheCartAndTheReloadMark) {
    const auto cart = cartWith(cartReply({group(7, "Dorvinth", {item(1, "A", 9, "2", 1)})}));
    NSNotificationCenter::defaultCenter().postNotificationName(userShoppingCartDidChangeNotificationName, nullptr);
    // A change of the cart sets the mark; the refused load below must leave it set, so that a
    // later appearance tries again.
    EXPECT_TRUE(cart->isNeedRefresh());
    answer(kListPath, R"({"code":500,"message":"Busy"})");
    cart->refreshData();
    ASSERT_TRUE(waitUntil([&] { return !cart->isLoading(); }));
    EXPECT_EQ(tipText(), "Busy");
    // The goods loaded earlier stay on screen when the service refuses, with its message shown as
    // a tip.
    EXPECT_EQ(cart->dataSource().count(), 1u);
    EXPECT_TRUE(cart->isNeedRefresh());

    answer(kListPath, cartReply({}));
    delegate->setNetworkStatus(0);
    cart->refreshData();
    ASSERT_TRUE(waitUntil([&] { return !cart->isLoading(); }));
    EXPECT_FALSE(cart->isNeedRefresh());
    cart->tableView()->layoutIfNeeded();
    EXPECT_TRUE(driver.find<UILabel>(ViewQuery::text(localized("NoNetworkTip"))));
}

}  // namespace
