#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/QuickDeliveryCartBar.h"

#include "KZLibraries/KZButton.h"
#include "KZLibraries/KZLabel.h"
#include "app/LinkedGoodsScreen.h"
#include "common/AlertView_iPhone.h"
#include "common/BaseViewController_iPhone.h"
#include "orders/GoodsSKUView_iPhone.h"
#include "orders/ShoppingCartNotifications.h"
#include "orders/ShoppingCartTableViewCell_iPhone.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITableView.h"
#include "quick_delivery/TavioShoppingCartListView_iPhone.h"
#include "quick_delivery/TavioShoppingCartOperationView_iPhone.h"
#include "quick_delivery/TavioViewController_iPhone.h"
#include "tests/core/SavedScreen.h"
#include "tests/orders/CartRecords.h"
#include "tests/orders/CartScreenFixture.h"
#include "tools/runner/Finger.h"

namespace {

using namespace CartRecords;

const char* const kListPath = "/v2.1/plumora/cart/list";
const char* const kUpdatePath = "/v2.1/plumora/cart/update";
const char* const kDeletePath = "/v2.1/plumora/cart/delete";
const char* const kSplitPath = "/v2.1/plumora/order/split_parcel";

// The goods detail screen as the panel opens it by name: the goods it was given.
class RecordingGoodsDetail : public BaseViewController_iPhone, public LinkedGoodsScreen {
public:
    void setGoodsId(int64_t goodsId) override { goodsId_ = goodsId; }
    void setSourceId(int64_t) override {}
    void setSource(const Value&) override {}
    void setMerchantId(int64_t) override {}
    int64_t goodsId_ = 0;
};

// A cart/list reply of type "store" with these groups.
std::string cartReply(std::vector<Value> groups, Value freeShipping = "30.00", const std::string& tips = "") {
    Value reply = Value::mutableDictionary({{"code", 200}, {"cart", Value::mutableArray(std::move(groups))}});
    if (freeShipping) reply.setObject(freeShipping, "free_shipping_amount");
    if (!tips.empty()) reply.setObject(Value(tips), "tips");
    return reply.JSONString();
}

Value group(const std::string& name, std::vector<Value> goods) {
    return Value::mutableDictionary({{"merchant_id", 9}, {"merchant_name", name}, {"goods", Value::mutableArray(std::move(goods))}});
}

// A group of the store of that code, as the service names it.
Value storeGroup(const std::string& code, std::vector<Value> goods) {
    Value group = ::group("Store " + code, std::move(goods));
    group.setObject(Value(code), "merchant_code");
    return group;
}

Value item(long long id, const std::string& code, long long stock, Value price, long long quantity, long long minimum = 0) {
    return goods(id, sku(code, stock, std::move(price)), quantity, minimum);
}

class TavioCartTest : public CartScreenFixture {
protected:
    void SetUp() override {
        CartScreenFixture::SetUp();
        Class::registerClass<RecordingGoodsDetail>("GoodsDetailViewController_iPhone");
        // The quick-delivery home, pushed without the tab bar, as the bar rides on it.
        home->setHidesBottomBarWhenPushed(true);
        home->view()->setBackgroundColor(UIColor::whiteColor());
        navigation->pushViewController(home, false);
        driver.runUntilIdle();
        signIn(42, "t0k");
        delegate->setNetworkStatus(2);
        answer(kUpdatePath, R"({"code":200})");
    }
    void answer(const char* path, const std::string& json) {
        standIn.on(path, [json](const StandInRequest&) { return Reply::json(json); });
    }
    // The bar with its panel loaded from this answer.
    std::shared_ptr<TavioShoppingCartOperationView_iPhone> barWith(const std::string& listReply) {
        answer(kListPath, listReply);
        auto bar = TavioShoppingCartOperationView_iPhone::shareShoppingCart();
        EXPECT_TRUE(waitUntil([&] { return !bar->cartListView()->isLoading(); }));
        return bar;
    }
    void reload(const std::shared_ptr<TavioShoppingCartOperationView_iPhone>& bar, const std::string& listReply) {
        answer(kListPath, listReply);
        bar->cartListView()->refreshData();
        EXPECT_TRUE(waitUntil([&] { return !bar->cartListView()->isLoading(); }));
    }
    void openPanel(const std::shared_ptr<TavioShoppingCartOperationView_iPhone>& bar) {
        bar->showWithAnimationBlock(nullptr);
        driver.pump(0.3);
        ASSERT_TRUE(driver.tap(bar->shoppingCartButton()));
        driver.pump(0.6);
    }
    std::shared_ptr<ShoppingCartTableViewCell_iPhone> row(const std::shared_ptr<TavioShoppingCartOperationView_iPhone>& bar,
                                                          NSInteger index) {
        driver.runUntilIdle();
        const auto table = bar->cartListView()->tableView();
        table->layoutIfNeeded();
        return std::dynamic_pointer_cast<ShoppingCartTableViewCell_iPhone>(table->cellForRowAtIndexPath(NSIndexPath(index, 0)));
    }
    CGPoint centreOf(const std::shared_ptr<UIView>& view) const {
        const CGRect shown = driver.visibleRect(view);
        return CGPointMake(CGRectGetMidX(shown), CGRectGetMidY(shown));
    }
    std::string badge(const std::shared_ptr<TavioShoppingCartOperationView_iPhone>& bar) {
        return bar->badgeLabel()->isHidden() ? "" : bar->badgeLabel()->text();
    }
    std::string settleTitle(const std::shared_ptr<TavioShoppingCartOperationView_iPhone>& bar) {
        return bar->settleButton()->titleForState(UIControlStateNormal).value_or("");
    }

    std::shared_ptr<UIViewController> home = make<UIViewController>();
};

// The bar's figures

TEST_F(TavioCartTest, BadgeCountsEveryGoodsQuantityChosenOrNot) {
    struct Case {
        const char* name;
        std::vector<Value> goods;
        const char* badge;
    };
    const Case cases[] = {
        {"2 + 3 + 6", {item(1, "A", 9, "1", 2), item(2, "B", 9, "1", 3), item(3, "C", 9, "1", 6)}, "···"},
        {"2 + 3, one of them out of stock and unchosen", {item(1, "A", 9, "1", 2), item(2, "B", 0, "1", 3)}, "5"},
        {"9", {item(1, "A", 9, "1", 9)}, "9"},
        {"0", {item(1, "A", 9, "1", 0)}, ""},
        {"the largest count and one more", {item(1, "A", 9, "1", NSIntegerMax), item(2, "B", 9, "1", 1)}, "···"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TavioShoppingCartOperationView_iPhone::resetForTesting();
        const auto bar = barWith(cartReply({group("Dorvinth Xuhui", c.goods)}));
        EXPECT_EQ(badge(bar), c.badge);
    }
}

TEST_F(TavioCartTest, TotalsAreExactAndTheMinimumIsWrittenBackIntoTheRecord) {
    struct Case {
        const char* name;
        std::vector<Value> goods;
        const char* price;
        const char* settle;
    };
    const Case cases[] = {
        {"three at 0.1", {item(1, "A", 9, "0.1", 3)}, "￥0.3", "Check out(3)"},
        {"1234.5", {item(1, "A", 9, 1234.5, 1)}, "￥1,234.5", "Check out(1)"},
        {"whole", {item(1, "A", 9, "12.00", 2), item(2, "B", 9, 6, 1)}, "￥30", "Check out(3)"},
        {"a minimum of 3 counts 3", {item(12, "A1", 9, "2.5", 1, 3)}, "￥7.5", "Check out(3)"},
        {"the largest count and one more", {item(1, "A", 9, "0", NSIntegerMax), item(2, "B", 9, "0", 1)}, "￥0",
         "Check out(9223372036854775807)"},
        {"unchosen goods add nothing", {item(1, "A", 0, "99", 1)}, "￥0", "Check out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TavioShoppingCartOperationView_iPhone::resetForTesting();
        const auto bar = barWith(cartReply({group("Dorvinth Xuhui", c.goods)}));
        EXPECT_EQ(bar->priceLabel()->text(), c.price);
        EXPECT_EQ(settleTitle(bar), c.settle);
        EXPECT_TRUE(bar->shoppingCartButton()->isEnabled());
    }
    const Value record = TavioShoppingCartOperationView_iPhone::shareShoppingCart()->cartListView()->goodsDataSource()[0];
    EXPECT_EQ(record["quantity"].integerValue(), 1) << "an unchosen goods keeps its quantity";

    TavioShoppingCartOperationView_iPhone::resetForTesting();
    const auto bar = barWith(cartReply({group("Dorvinth Xuhui", {item(12, "A1", 9, "2.5", 1, 3)})}));
    EXPECT_EQ(bar->cartListView()->goodsDataSource()[0]["quantity"].integerValue(), 3);
    answer(kSplitPath, R"({"code":200,"result":[{"merchant_id":9}]})");
    bar->settleButtonAction(*bar->settleButton());
    ASSERT_TRUE(waitUntil([&] { return !standIn.requestsTo(kSplitPath).empty(); }));
    EXPECT_EQ(standIn.requestsTo(kSplitPath).front().parameters["goods_code"], "12_A1_3");
}

TEST_F(TavioCartTest, AnEmptyCartTellsTheFreeDeliveryThresholdInRed) {
    struct Case {
        const char* name;
        std::string reply;
        std::string text;
    };
    const std::string empty = localized("TavioShoppingCartIsEmpty");
    const Case cases[] = {
        {"30.00", cartReply({}, "30.00"), empty + "，free delivery over ￥30"},
        {"29.90", cartReply({}, 29.9), empty + "，free delivery over ￥29.9"},
        {"0", cartReply({}, 0), empty},
        {"-1", cartReply({}, -1), empty},
        {"missing", cartReply({}, Value()), empty},
        {"a refused load", R"({"code":500,"message":"Busy"})", empty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TavioShoppingCartOperationView_iPhone::resetForTesting();
        const auto bar = barWith(c.reply);
        EXPECT_EQ(bar->totalLabel()->text(), c.text);
        EXPECT_FALSE(bar->shoppingCartButton()->isEnabled());
        EXPECT_TRUE(bar->settleButton()->isHidden());
        EXPECT_TRUE(bar->priceLabel()->isHidden());
        EXPECT_EQ(badge(bar), "");
        const auto& red = bar->totalLabel()->otherTextColorInRanges();
        if (c.text == empty) {
            EXPECT_TRUE(red.empty());
        } else {
            ASSERT_EQ(red.size(), 1u);
            const std::string amount = c.name == std::string("30.00") ? "30" : "29.9";
            EXPECT_EQ(red[0].range.length, NSString::length(amount));
            EXPECT_EQ(red[0].range.location + red[0].range.length, NSString::length(c.text));
        }
    }
    // A load that fails on the way counts as no threshold.
    TavioShoppingCartOperationView_iPhone::resetForTesting();
    standIn.on(kListPath, [](const StandInRequest&) { return Reply::status(500); });
    const auto bar = TavioShoppingCartOperationView_iPhone::shareShoppingCart();
    ASSERT_TRUE(waitUntil([&] { return !bar->cartListView()->isLoading(); }));
    EXPECT_TRUE(bar->cartListView()->amountForFreeFreight().isNegative());
    EXPECT_EQ(bar->totalLabel()->text(), empty);
}

// The panel's goods and selection

TEST_F(TavioCartTest, ThePanelShowsTheFirstGroupAndChoosesWhatCanBeBought) {
    const Value offSale = with(item(3, "C", 9, "1", 1), "marketable", 0);
    const Value missingSku = with(item(4, "D", 9, "1", 1), "selected_sku_code", "ZZ");
    const auto bar = barWith(cartReply({group("Dorvinth Xuhui", {item(1, "A", 9, "1", 1), item(2, "B", 0, "1", 1), offSale, missingSku}),
                                        group("Another store", {item(9, "Z", 9, "1", 1)})}));
    const auto panel = bar->cartListView();
    EXPECT_EQ(panel->goodsDataSource().count(), 4u) << "the first group only";
    EXPECT_EQ(panel->merchantName(), "Dorvinth Xuhui");
    EXPECT_EQ(panel->selectedGoodsCodeList(), std::vector<std::string>{"1_A"});
    EXPECT_EQ(bar->selectedList(), std::vector<std::string>{"1_A"});

    openPanel(bar);
    EXPECT_FALSE(row(bar, 1)->chooseButton()->isEnabled()) << "out of stock: the radio is disabled";
    panel->didSelectRowAtIndexPath(*row(bar, 1), NSIndexPath(1, 0));   // as a row's radio reports it
    EXPECT_EQ(bar->selectedList(), (std::vector<std::string>{"1_A", "2_B"}));
    EXPECT_FALSE(bar->settleButton()->isEnabled()) << "an invalid goods is chosen";
    driver.runUntilIdle();
    ASSERT_TRUE(driver.tap(panel->selectAllButton()));
    EXPECT_EQ(bar->selectedList().size(), 4u);
    ASSERT_TRUE(driver.tap(panel->selectAllButton()));
    EXPECT_TRUE(bar->selectedList().empty());

    // Closing chooses again what can be bought.
    panel->dismiss();
    driver.pump(0.4);
    EXPECT_TRUE(panel->isHidden());
    EXPECT_EQ(bar->selectedList(), std::vector<std::string>{"1_A"});
    EXPECT_TRUE(bar->settleButton()->isEnabled());
}

TEST_F(TavioCartTest, TheListIsAtMost370HighAndScrolls) {
    std::vector<Value> many;
    for (int i = 0; i < 8; ++i) many.push_back(item(i + 1, "S" + std::to_string(i), 9, "1", 1));
    const auto bar = barWith(cartReply({group("Dorvinth Xuhui", many)}));
    const auto panel = bar->cartListView();
    EXPECT_EQ(panel->tableViewHeight(), 370);
    openPanel(bar);
    EXPECT_EQ(panel->tableView()->frame().size.height, 370);
    EXPECT_EQ(CGRectGetMaxY(panel->tableView()->frame()), panel->bounds().size.height);
    EXPECT_GT(panel->tableView()->contentSize().height, 370);

    reload(bar, cartReply({group("Dorvinth Xuhui", {item(1, "A", 9, "1", 1)})}, "30", "Delivered within the hour"));
    EXPECT_EQ(panel->tableViewHeight(), 80 + 86 + 40);
}

TEST_F(TavioCartTest, TheOpenPanelCarriesTheTipsStripAndThePicture) {
    const Value promoted = with(item(2, "B", 9, "1234.5", 2), "promotion", promotions({"Second at half price"}));
    const auto bar = barWith(cartReply({group("Dorvinth Xuhui", {item(1, "A", 9, "0.1", 3), promoted,
                                                                 with(item(3, "C", 0, "5", 1), "marketable", 0)})},
                                       "49", "Order before 18:00 for delivery today"));
    openPanel(bar);
    const auto panel = bar->cartListView();
    EXPECT_FALSE(panel->isHidden());
    EXPECT_EQ(panel->tipsView()->alpha(), 0.75);
    EXPECT_EQ(panel->tipsLabel()->text(), "Order before 18:00 for delivery today");
    EXPECT_EQ(panel->tableView()->contentInset().bottom, 40);
    EXPECT_EQ(CGRectGetMaxY(panel->tipsView()->frame()), CGRectGetMaxY(panel->tableView()->frame()));

    SavedScreen screen(driver.savePNG("quick-delivery-cart-panel"));
    ASSERT_TRUE(screen.loaded());
    const CGRect strip = panel->tipsView()->convertRectToView(panel->tipsView()->bounds(), nullptr);
    // 0xFF473C at 0.75 over the white list: (255, 117, 109).
    EXPECT_GT(screen.count(strip, [](const Pixel& p) { return isColour(p, 0xFF756D, 8); }), int(strip.size.width * strip.size.height));
    const CGRect barRect = bar->convertRectToView(bar->bounds(), nullptr);
    EXPECT_EQ(CGRectGetMaxY(barRect), 568) << "the bar on the bottom edge";
    EXPECT_GT(screen.count(barRect, [](const Pixel& p) { return isColour(p, 0xFE2C22, 30); }), 200)
        << "the red cart button, price and settle button";
    EXPECT_TRUE(isColour(screen.at(160, 40), 0xB2B2B2, 8)) << "the dim above the list";
}

// Quantities and deleting

TEST_F(TavioCartTest, OnlyTheLatestQuantityChangeIsAnswered) {
    const auto bar = barWith(cartReply({group("Dorvinth Xuhui", {item(1, "A", 9, "2", 1)})}));
    openPanel(bar);
    int firstSeen = 0;
    standIn.on(kUpdatePath, [&firstSeen](const StandInRequest& r) {
        if (r.parameters["quantity"] == "2") {
            ++firstSeen;
            return Reply::json(R"({"code":500,"message":"stale"})").delayedOnClock(5);
        }
        return Reply::json(R"({"code":200})");
    });
    ASSERT_TRUE(driver.tap(row(bar, 0)->plusButton()));
    ASSERT_TRUE(waitUntil([&] { return firstSeen == 1; }));
    ASSERT_TRUE(driver.tap(row(bar, 0)->plusButton()));
    ASSERT_TRUE(waitUntil([&] { return standIn.requestsTo(kUpdatePath).size() == 2; }));
    driver.pump(6);
    driver.runUntilQuiet();
    EXPECT_NE(tipText(), "stale") << "the earlier request was cancelled";
    EXPECT_EQ(bar->cartListView()->goodsDataSource()[0]["quantity"].integerValue(), 3);
    EXPECT_EQ(bar->priceLabel()->text(), "￥6");
    const StandInRequest last = standIn.requestsTo(kUpdatePath).back();
    EXPECT_EQ(last.parameterText, "user_id=42&access_token=t0k&goods_id=1&sku_code=A&quantity=3");
}

// A change of one goods waiting in a full queue (two requests run at once on a mobile link) is not
// dropped by a change of another goods: both reach the service, and the bar and a reload agree.
TEST_F(TavioCartTest, ChangesOfTwoGoodsWaitingInAFullQueueBothReachTheService) {
    struct Kept {
        std::mutex mutex;
        std::map<std::string, long long> quantities{{"1", 1}, {"2", 1}};
        std::string list() {
            const std::lock_guard<std::mutex> lock(mutex);
            return cartReply({group("Dorvinth Xuhui", {item(1, "A", 9, "2", quantities["1"]), item(2, "B", 9, "3", quantities["2"])})});
        }
    };
    const auto kept = std::make_shared<Kept>();
    const auto bar = barWith(kept->list());
    standIn.on(kListPath, [kept](const StandInRequest&) { return Reply::json(kept->list()); });
    standIn.on(kUpdatePath, [kept](const StandInRequest& r) {
        const std::lock_guard<std::mutex> lock(kept->mutex);
        kept->quantities[r.parameters["goods_id"]] = std::stoll(r.parameters["quantity"]);
        return Reply::json(R"({"code":200})");
    });
    openPanel(bar);
    ASSERT_EQ(bar->priceLabel()->text(), "￥5");

    FullRequestQueue queue;
    ASSERT_TRUE(driver.tap(row(bar, 0)->plusButton()));
    ASSERT_TRUE(driver.tap(row(bar, 1)->plusButton()));
    queue.open();
    ASSERT_TRUE(waitUntil([&] { return standIn.requestsTo(kUpdatePath).size() == 2; }));
    ASSERT_TRUE(driver.runUntilQuiet());

    std::vector<std::string> sent;
    for (const auto& update : standIn.requestsTo(kUpdatePath)) sent.push_back(update.parameters["goods_id"] + "→" + update.parameters["quantity"]);
    std::sort(sent.begin(), sent.end());   // the two run at once
    EXPECT_EQ(sent, (std::vector<std::string>{"1→2", "2→2"}));
    EXPECT_EQ(bar->priceLabel()->text(), "￥10");
    reload(bar, kept->list());
    EXPECT_EQ(bar->priceLabel()->text(), "￥10") << "the reload shows what the service kept";
}

TEST_F(TavioCartTest, DeleteAsksFirstAndKeepsTheListWhenRefused) {
    const auto bar = barWith(cartReply({group("Dorvinth Xuhui", {item(1, "A", 9, "1", 1), item(2, "B", 9, "1", 1)})}));
    openPanel(bar);
    const auto panel = bar->cartListView();
    ASSERT_TRUE(driver.tap(panel->editButton()));
    EXPECT_EQ(bar->editMode(), 1);
    EXPECT_EQ(settleTitle(bar), localized("Delete"));
    EXPECT_TRUE(bar->totalLabel()->isHidden());

    // Nothing chosen: a tip instead of the question.
    ASSERT_TRUE(driver.tap(panel->selectAllButton()));
    ASSERT_TRUE(driver.tap(bar->settleButton()));
    EXPECT_EQ(tipText(), localized("PleaseFirstlySelectGoods"));
    EXPECT_FALSE(driver.find<AlertView_iPhone>());

    panel->didSelectRowAtIndexPath(*row(bar, 1), NSIndexPath(1, 0));
    answer(kDeletePath, R"({"code":500,"message":"Try again"})");
    ASSERT_TRUE(driver.tap(bar->settleButton()));
    driver.pump(0.5);
    ASSERT_TRUE(driver.tap(ViewQuery::text(localized("Confirm")).within(driver.find<AlertView_iPhone>())));
    ASSERT_TRUE(waitUntil([&] { return tipText() == "Try again"; }));
    EXPECT_EQ(standIn.requestsTo(kDeletePath).front().parameters["ids"], "2_B");
    EXPECT_EQ(panel->goodsDataSource().count(), 2u);
    driver.pump(0.5);

    answer(kDeletePath, R"({"code":200})");
    ASSERT_TRUE(driver.tap(bar->settleButton()));
    driver.pump(0.5);
    ASSERT_TRUE(driver.tap(ViewQuery::text(localized("Confirm")).within(driver.find<AlertView_iPhone>())));
    ASSERT_TRUE(waitUntil([&] { return panel->goodsDataSource().count() == 1; }));
    EXPECT_EQ(panel->goodsDataSource()[0]["goods_id"].integerValue(), 1);
    EXPECT_TRUE(bar->selectedList().empty());
    EXPECT_EQ(badge(bar), "1");
}

TEST_F(TavioCartTest, ASwipeDeletesThatRowOnlyAndTheLastOneClosesThePanel) {
    const Value promoted = with(item(2, "B", 9, "1", 1), "promotion", promotions({"Two for one", "Gift"}));
    const auto bar = barWith(cartReply({group("Dorvinth Xuhui", {item(1, "A", 9, "1", 1), promoted})}));
    openPanel(bar);
    ASSERT_TRUE(driver.tap(row(bar, 1)->couponExpandButton()));
    EXPECT_TRUE(bar->cartListView()->isRowExpanded(1));
    EXPECT_EQ(row(bar, 1)->couponLabel()->text(), "Two for one\nGift");
    answer(kDeletePath, R"({"code":200})");
    const auto swipeAndDelete = [&](NSInteger index) {
        const auto cell = row(bar, index);
        const CGRect name = cell->priceLabel()->convertRectToView(cell->priceLabel()->bounds(), nullptr);
        auto finger = driver.press(CGPointMake(CGRectGetMidX(name), CGRectGetMaxY(name) + 4));
        for (int i = 1; i <= 4; ++i) finger->moveTo(CGPointMake(CGRectGetMidX(name) - 20 * i, CGRectGetMaxY(name) + 4));
        finger->lift();
        driver.runUntilIdle();
        ASSERT_TRUE(cell->showingDeleteConfirmation());
        ASSERT_TRUE(driver.tap(cell->deleteConfirmationButton()));
    };
    swipeAndDelete(0);
    ASSERT_TRUE(waitUntil([&] { return bar->cartListView()->goodsDataSource().count() == 1; }));
    EXPECT_EQ(standIn.requestsTo(kDeletePath).back().parameters["ids"], "1_A");
    EXPECT_TRUE(bar->cartListView()->isRowExpanded(0)) << "the promotions stay open on the row that moved up";
    EXPECT_FALSE(bar->cartListView()->isRowExpanded(1));
    EXPECT_EQ(row(bar, 0)->couponLabel()->text(), "Two for one\nGift");
    driver.pump(0.5);   // the wait box goes
    swipeAndDelete(0);
    ASSERT_TRUE(waitUntil([&] { return !bar->cartListView()->goodsDataSource(); }));
    driver.pump(0.4);
    EXPECT_TRUE(bar->cartListView()->isHidden());
    EXPECT_FALSE(bar->shoppingCartButton()->isEnabled());
}

// Opening goods

TEST_F(TavioCartTest, ARowOpensItsGoodsUnlessItIsGoneOrTheListIsBeingEdited) {
    const auto bar = barWith(cartReply({group("Dorvinth Xuhui", {item(1, "A", 9, "1", 1), item(2, "B", 0, "1", 1),
                                                                 with(item(3, "C", 9, "1", 1), "is_deleted", 1)})}));
    openPanel(bar);
    ASSERT_TRUE(driver.tap(row(bar, 2)->goodsNameLabel()));
    EXPECT_EQ(navigation->viewControllers().size(), 2u) << "a deleted goods opens nothing";
    // The picture takes no touches: a tap on it is a tap on the row.
    ASSERT_TRUE(driver.tapAt(centreOf(row(bar, 1)->goodsImageButton())));
    auto detail = std::dynamic_pointer_cast<RecordingGoodsDetail>(navigation->topViewController());
    ASSERT_TRUE(detail) << "out of stock still opens";
    EXPECT_EQ(detail->goodsId_, 2);
    EXPECT_TRUE(detail->hidesBottomBarWhenPushed());
    driver.pump(1);

    // A second goods takes the first one's place on the stack.
    bar->cartListView()->didSelectRowAtIndexPath(*bar->cartListView()->tableView(), NSIndexPath(0, 0));
    driver.pump(1);
    ASSERT_EQ(navigation->viewControllers().size(), 3u);
    EXPECT_EQ(std::dynamic_pointer_cast<RecordingGoodsDetail>(navigation->topViewController())->goodsId_, 1);

    navigation->popToViewController(home, false);
    bar->cartListView()->editButtonAction(*bar->cartListView()->editButton());
    bar->cartListView()->didSelectRowAtIndexPath(*bar->cartListView()->tableView(), NSIndexPath(0, 0));
    EXPECT_EQ(navigation->viewControllers().size(), 2u) << "nothing opens in edit mode";
}

// Settling

TEST_F(TavioCartTest, SettlingSplitsTheChosenGoodsOfTheStoreAndOpensConfirmation) {
    const auto bar = barWith(cartReply({group("Dorvinth Xuhui", {item(12, "A1", 9, "1", 2), item(13, "B2", 9, "1", 1),
                                                                 item(14, "C3", 0, "1", 1)})}));
    // The store's cart, listed again once its flush has ended.
    bar->setStoreCode("S-017");
    bar->cartFlushDidEnd("S-017");
    ASSERT_TRUE(waitUntil([&] { return !bar->cartListView()->isLoading(); }));
    openPanel(bar);
    answer(kSplitPath, R"({"code":200,"result":[{"merchant_id":9,"goods":[]}],"tips":"Fresh goods"})");
    ASSERT_TRUE(driver.tap(bar->settleButton()));
    ASSERT_TRUE(waitUntil([&] { return pushedConfirmation() != nullptr; }));
    const StandInRequest split = standIn.requestsTo(kSplitPath).front();
    EXPECT_EQ(split.parameterText, "user_id=42&access_token=t0k&goods_code=12_A1_2%2C13_B2_1&store_code=S-017");
    EXPECT_EQ(pushedConfirmation()->tipsContent_, "Fresh goods");
    EXPECT_EQ(pushedConfirmation()->dataSource_.count(), 1u);
    EXPECT_TRUE(pushedConfirmation()->hidesBottomBarWhenPushed());
    driver.pump(0.4);
    EXPECT_TRUE(bar->cartListView()->isHidden()) << "the panel closed";
}

TEST_F(TavioCartTest, SettlingStopsAtARefusalAnInvalidGoodsOrWithoutASignIn) {
    const auto bar = barWith(cartReply({group("Dorvinth Xuhui", {item(12, "A1", 9, "1", 2), item(14, "C3", 0, "1", 1)})}));
    // A refusal, or an answer with nothing to confirm, says why, or that nothing could be settled.
    const std::pair<const char*, std::string> answers[] = {
        {R"({"code":601,"message":"Store closed"})", "Store closed"},
        {R"({"code":200,"result":[],"message":"Sold out meanwhile"})", "Sold out meanwhile"},
        {R"({"code":200})", localized("NothingToSettle")},
        {R"({"code":200,"result":{"merchant_id":9}})", localized("NothingToSettle")},
    };
    for (const auto& [reply, tip] : answers) {
        SCOPED_TRACE(reply);
        TipsHUD_iPhone::showWithTips("(no tip since)", TipsHUD_iPhone::kTipsTypeNotice);
        answer(kSplitPath, reply);
        bar->settleButtonAction(*bar->settleButton());
        ASSERT_TRUE(waitUntil([&, tip = tip] { return tipText() == tip; })) << tipText();
        EXPECT_FALSE(pushedConfirmation());
    }

    // An invalid goods chosen by hand: the settle button is off, and settling anyway names it.
    bar->cartListView()->didSelectRowAtIndexPath(*row(bar, 1), NSIndexPath(1, 0));
    EXPECT_FALSE(bar->settleButton()->isEnabled());
    standIn.clearRequests();
    bar->settleButtonAction(*bar->settleButton());
    EXPECT_EQ(tipText(), localized("HasInvalidGoods"));

    delegate->signedIn = false;
    delegate->loginQuestions.clear();
    bar->cartListView()->didSelectRowAtIndexPath(*row(bar, 1), NSIndexPath(1, 0));
    bar->settleButtonAction(*bar->settleButton());
    EXPECT_EQ(delegate->loginQuestions, std::vector<bool>{true}) << "asked to present login";
    driver.pump(0.5);
    EXPECT_EQ(standIn.requestCount(), 0u);
}

// Showing and hiding the bar

TEST_F(TavioCartTest, TheBarRidesOnTheCurrentTabAndRunsTheCallersBlockInItsAnimation) {
    const auto bar = barWith(cartReply({group("Dorvinth Xuhui", {item(1, "A", 9, "1", 1)})}));
    EXPECT_TRUE(bar->isHidden());
    EXPECT_EQ(bar->superview(), navigation->view());
    EXPECT_EQ(bar->frame(), CGRectMake(0, 568, 320, 50));
    EXPECT_EQ(bar->cartListView()->frame(), CGRectMake(0, 0, 320, 518));

    auto second = make<UINavigationController>(&UINavigationController::initWithRootViewController, make<UIViewController>());
    shell->setViewControllers({navigation, second});
    shell->setSelectedIndex(1);
    driver.runUntilIdle();
    int blocks = 0;
    bar->showWithAnimationBlock([&] { ++blocks; });
    EXPECT_EQ(blocks, 1);
    EXPECT_EQ(bar->superview(), second->view());
    EXPECT_EQ(bar->cartListView()->superview(), second->view());
    EXPECT_FALSE(bar->isHidden());
    EXPECT_EQ(bar->transform().ty, -50);
    driver.pump(0.3);
    EXPECT_FALSE(bar->isHidden());

    bar->hideWithAnimationBlock([&] { ++blocks; });
    EXPECT_EQ(blocks, 2);
    EXPECT_EQ(bar->transform().ty, 55);
    driver.pump(0.3);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_EQ(bar->transform().ty, 0);
    bar->hideWithAnimationBlock([&] { ++blocks; });
    EXPECT_EQ(blocks, 2) << "a bar that is not showing runs nothing";

    // A show that is overtaken by a hide ends hidden.
    bar->showWithAnimationBlock(nullptr);
    bar->hideWithAnimationBlock(nullptr);
    driver.pump(0.3);
    EXPECT_TRUE(bar->isHidden());
}

TEST_F(TavioCartTest, ScreensOutsideTheFolderReachTheSameBarByName) {
    const auto bar = barWith(cartReply({group("Dorvinth Xuhui", {item(1, "A", 9, "1", 1)})}));
    const auto byName = QuickDeliveryCartBar::shareShoppingCart();
    ASSERT_TRUE(byName);
    EXPECT_EQ(dynamic_cast<TavioShoppingCartOperationView_iPhone*>(byName.get()), bar.get());
    byName->showWithAnimationBlock(nullptr);
    EXPECT_TRUE(bar->isShowing());
}

TEST_F(TavioCartTest, AnEmptyListOffersAReloadWithoutANetwork) {
    const auto bar = barWith(cartReply({}));
    const auto panel = bar->cartListView();
    const auto texts = [&](const std::shared_ptr<UIView>& footer) {
        std::vector<std::string> shown;
        for (const auto& view : footer->subviews()) {
            for (const auto& text : ViewQuery::textsOf(*view)) shown.push_back(text);
        }
        return shown;
    };
    EXPECT_EQ(panel->heightForHeaderInSection(*panel->tableView(), 0), 0.01);
    EXPECT_EQ(texts(panel->viewForFooterInSection(*panel->tableView(), 0)),
              std::vector<std::string>{localized("ShoppingCartIsEmpty")});
    EXPECT_FALSE(panel->editButton()->isEnabled());

    delegate->setNetworkStatus(0);
    const auto footer = panel->viewForFooterInSection(*panel->tableView(), 0);
    EXPECT_EQ(texts(footer), (std::vector<std::string>{localized("NoNetworkTip"), localized("Reload")}));
    std::shared_ptr<UIButton> reloadButton;
    for (const auto& view : footer->subviews()) {
        if (auto button = std::dynamic_pointer_cast<UIButton>(view)) reloadButton = button;
    }
    ASSERT_TRUE(reloadButton);
    EXPECT_EQ(reloadButton->frame().size, CGSizeMake(160, 26));
    answer(kListPath, cartReply({group("Dorvinth Xuhui", {item(1, "A", 9, "1", 1)})}));
    reloadButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    ASSERT_TRUE(waitUntil([&] { return panel->goodsDataSource().count() == 1; }));
    EXPECT_TRUE(panel->editButton()->isEnabled());
}

TEST_F(TavioCartTest, TheCartReloadsWhenItChangesElsewhere) {
    const auto bar = barWith(cartReply({group("Dorvinth Xuhui", {item(1, "A", 9, "1", 1)})}));
    answer(kListPath, cartReply({group("Dorvinth Xuhui", {item(1, "A", 9, "1", 1), item(2, "B", 9, "1", 4)})}));
    NSNotificationCenter::defaultCenter().postNotificationName(userShoppingCartDidChangeNotificationName);
    ASSERT_TRUE(waitUntil([&] { return bar->cartListView()->goodsDataSource().count() == 2; }));
    EXPECT_EQ(badge(bar), "5");
    EXPECT_EQ(standIn.requestsTo(kListPath).back().parameterText, "user_id=42&access_token=t0k&cartType=store");
}

// A store chosen on the quick-delivery home, or a member signing in at the store chosen: the cart of
// the store left, or the member's goods of another store, are neither shown nor settled under the
// store's code while the flush of the other stores' goods (for the member's session) is on its way,
// slow (held) or outrun by a load of the old cart, nor after a flush refused or failed, which is asked
// again, spaced, until one has taken the other stores' goods away; only then is the cart listed, with
// the store's goods alone, whether or not its groups name their store (the cart reply need not).
TEST_F(TavioCartTest, AtAStoreChangeTheCartEmptiesUntilAFlushHasTakenTheOtherStoresGoodsAway) {
    struct Case {
        const char* what;
        Reply flush;              // the first flush's answer, held for 30 seconds; later ones clear the cart
        bool clears;              // that answer is the flush done
        bool named;               // the cart's groups name their store by "merchant_code"
        bool oldCartOnItsWay;     // a load of the cart asked before the change comes while the flush is held
        bool signsIn;             // the change: member 43 signs in at store 12, else store 13 is chosen
    };
    const Reply refused = Reply::json(R"({"code":500,"message":"Busy"})");
    const Case cases[] = {
        {"the flush clears the other stores' goods", Reply::json(R"({"code":200})"), true, true, false, false},
        {"the flush is refused", refused, false, true, false, false},
        {"the flush fails", Reply::status(502), false, true, false, false},
        {"the flush's connection closes", Reply::closeConnection(), false, true, false, false},
        {"the old cart comes while the flush is slow", Reply::json(R"({"code":200})"), true, true, true, false},
        {"the old cart comes, and the flush fails", Reply::status(502), false, true, true, false},
        {"the flush fails, the groups name no store", Reply::status(502), false, false, false, false},
        {"the flush is refused, the old cart comes, the groups name no store", refused, false, false, true, false},
        {"the flush clears, the groups name no store", Reply::json(R"({"code":200})"), true, false, false, false},
        {"a member signs in, his flush clears", Reply::json(R"({"code":200})"), true, true, false, true},
        {"a member signs in, his flush fails, the groups name no store", Reply::status(502), false, false, false, true},
        {"a member signs in as the last one's cart comes, his flush is refused, the groups name no store", refused, false,
         false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TavioShoppingCartOperationView_iPhone::resetForTesting();
        signIn(42, "t0k");
        // The store whose goods the bar lists after the change, and the other one.
        const std::string mine = c.signsIn ? "12" : "13";
        const std::string theirs = c.signsIn ? "13" : "12";
        const std::string kFlush = "/v2.1/plumora/cart/store/flush/" + mine;
        const auto of = [named = c.named](const std::string& code, std::vector<Value> goods) {
            return named ? storeGroup(code, std::move(goods)) : group("Store " + code, std::move(goods));
        };
        const auto of12 = [&] { return of("12", {item(21, "E", 9, "12.80", 1)}); };
        const auto of13 = [&] { return of("13", {item(31, "M", 9, "9.90", 2)}); };
        const auto ofMine = [&] { return c.signsIn ? of12() : of13(); };
        const auto ofTheirs = [&] { return c.signsIn ? of13() : of12(); };
        answer(kListPath, cartReply({of12()}));
        answer("/v2.1/plumora/cart/store/flush/12", R"({"code":200})");
        defaults()->setObject(Value::JSONObjectWithData(R"({"area":"金桥","mall_id":"12"})"),
                              TavioViewController_iPhone::kLastChooseAddressKey);
        const auto tavio = make<TavioViewController_iPhone>();
        navigation->pushViewController(tavio, false);
        ASSERT_TRUE(driver.runUntilQuiet());
        const auto bar = TavioShoppingCartOperationView_iPhone::shareShoppingCart();
        const auto panel = bar->cartListView();
        ASSERT_EQ(panel->merchantName(), "Store 12");
        ASSERT_EQ(badge(bar), "1");

        // The service's cart holds both stores' goods until a flush for the store has answered 200.
        const auto cleared = std::make_shared<std::atomic<bool>>(false);
        const auto flushes = std::make_shared<std::atomic<int>>(0);
        standIn.on(kFlush, [cleared, flushes, first = c.flush, clears = c.clears](const StandInRequest&) {
            if (flushes->fetch_add(1) == 0) {
                if (clears) cleared->store(true);
                return first.delayedOnClock(30);
            }
            cleared->store(true);
            return Reply::json(R"({"code":200})");
        });
        const auto lists = std::make_shared<std::atomic<int>>(c.oldCartOnItsWay ? 0 : 1);
        standIn.on(kListPath, [lists, cleared, old = cartReply({of12()}), both = cartReply({ofTheirs(), ofMine()}),
                               after = cartReply({ofMine()})](const StandInRequest&) {
            if (lists->fetch_add(1) == 0) return Reply::json(old).delayedOnClock(10);
            return Reply::json(cleared->load() ? after : both);
        });
        if (c.oldCartOnItsWay) {
            panel->refreshData();
            ASSERT_TRUE(waitUntil([&] { return standIn.heldReplies() == 1; }));
        }
        standIn.clearRequests();
        if (c.signsIn) {
            signIn(43, "t43");
            NSNotificationCenter::defaultCenter().postNotificationName("applicationLoginStateDidChangeNotificationName");
        } else {
            tavio->didSelectCityWithInfo(*tavio, Value::JSONObjectWithData(R"({"area":"张江","mall_id":"13"})"));
        }
        ASSERT_TRUE(waitUntil([&] { return standIn.heldReplies() == (c.oldCartOnItsWay ? 2u : 1u); }));
        driver.pump(10);
        ASSERT_TRUE(driver.runUntilQuiet());

        EXPECT_EQ(panel->merchantName(), "") << "nothing of store " << theirs << " while the flush is on its way";
        EXPECT_EQ(panel->goodsDataSource().count(), 0u);
        EXPECT_EQ(badge(bar), "");
        EXPECT_TRUE(standIn.requestsTo(kListPath).empty()) << "the cart is not asked for before the flush has answered";
        driver.savePNG("quick_delivery_cart_bar_awaiting_the_flush");
        bar->settleButtonAction(*bar->settleButton());
        ASSERT_TRUE(driver.runUntilQuiet());
        EXPECT_TRUE(standIn.requestsTo(kSplitPath).empty()) << "nothing is settled under store " << mine << "'s code";

        driver.pump(20);
        ASSERT_TRUE(driver.runUntilQuiet());
        if (!c.clears) {
            // Refused or failed: still nothing listed, and the flush asked again two seconds on.
            EXPECT_EQ(panel->merchantName(), "");
            EXPECT_EQ(badge(bar), "");
            EXPECT_TRUE(standIn.requestsTo(kListPath).empty());
            driver.pump(1.5);
            ASSERT_TRUE(driver.runUntilQuiet());
            EXPECT_EQ(standIn.requestsTo(kFlush).size(), 1u) << "not at once";
            driver.pump(0.5);
            ASSERT_TRUE(driver.runUntilQuiet());
        }
        ASSERT_EQ(standIn.requestsTo(kFlush).size(), c.clears ? 1u : 2u);
        EXPECT_EQ(standIn.requestsTo(kFlush).back().header("x-http-member"), c.signsIn ? "43" : "42") << "for his session";
        EXPECT_EQ(standIn.requestsTo(kListPath).size(), 1u);
        EXPECT_EQ(panel->merchantName(), "Store " + mine);
        EXPECT_EQ(badge(bar), c.signsIn ? "1" : "2");
        driver.savePNG("quick_delivery_cart_bar_after_the_flush");
        answer(kSplitPath, R"({"code":601,"message":"Store closed"})");
        bar->settleButtonAction(*bar->settleButton());
        ASSERT_TRUE(waitUntil([&] { return !standIn.requestsTo(kSplitPath).empty(); }));
        const StandInRequest split = standIn.requestsTo(kSplitPath).front();
        EXPECT_EQ(split.parameters["goods_code"], c.signsIn ? "21_E_1" : "31_M_2");
        EXPECT_EQ(split.parameters["store_code"], mine);

        navigation->popToViewController(home, false);
        ASSERT_TRUE(driver.runUntilQuiet());
    }
}

// A flush that keeps failing is asked again at growing spaces (2, 4, 8 seconds ...), whether the bar
// shows or not, until one answers; another store makes the first one's flush owed no more.
TEST_F(TavioCartTest, AFailingFlushIsAskedAgainSpacedUntilOneAnswers) {
    const char* const kFlush = "/v2.1/plumora/cart/store/flush/13";
    const auto bar = barWith(cartReply({}));
    standIn.on(kFlush, [](const StandInRequest&) { return Reply::status(503); });
    const auto asked = [&] {
        driver.runUntilQuiet();
        return standIn.requestsTo(kFlush).size();
    };
    bar->showWithAnimationBlock(nullptr);
    bar->setStoreCode("13");
    bar->flushCart("13");
    EXPECT_EQ(asked(), 1u);
    const struct {
        double after;
        size_t flushes;
    } steps[] = {{1.9, 1}, {0.1, 2}, {3.9, 2}, {0.1, 3}, {7.9, 3}, {0.1, 4}};
    for (const auto& step : steps) {
        driver.pump(step.after);
        EXPECT_EQ(asked(), step.flushes) << "at " << step.after;
    }
    bar->hideWithAnimationBlock(nullptr);
    driver.pump(16);
    EXPECT_EQ(asked(), 5u) << "hidden too";
    EXPECT_TRUE(bar->cartListView()->goodsDataSource().isNil());
    standIn.on(kFlush, [](const StandInRequest&) { return Reply::json(R"({"code":200})"); });
    driver.pump(32);
    EXPECT_EQ(asked(), 6u);
    driver.pump(300);
    EXPECT_EQ(asked(), 6u) << "answered: owed no more";

    standIn.on(kFlush, [](const StandInRequest&) { return Reply::status(503); });
    bar->flushCart("13");
    EXPECT_EQ(asked(), 7u);
    bar->setStoreCode("14");
    driver.pump(300);
    EXPECT_EQ(asked(), 7u) << "store 13's flush is owed no more";
}

// The service's quick-delivery carts as a working one keeps them: one for each person (its
// "x-http-member", 0 for the guest), whose goods are each a store's (ids below 30 store 12's, below 40
// store 13's, the others store 14's). A flush keeps its store's goods, an add appends one, and a
// sign-in brings the guest's goods into the member's cart. The list shows them in one group that names
// no store, or in one group for each store, naming it.
struct StoreCarts {
    static std::string storeOf(long long id) { return id < 30 ? "12" : id < 40 ? "13" : "14"; }
    static std::string ids(const std::vector<long long>& goods) {
        std::string text;
        for (const long long id : goods) text += (text.empty() ? "" : ",") + std::to_string(id);
        return text;
    }
    std::string list(const std::string& person) {
        const std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> stores;
        std::vector<std::vector<Value>> goods;
        for (const long long id : carts[person]) {
            const std::string store = named ? storeOf(id) : "";
            const auto at = static_cast<size_t>(std::find(stores.begin(), stores.end(), store) - stores.begin());
            if (at == stores.size()) {
                stores.push_back(store);
                goods.emplace_back();
            }
            goods[at].push_back(item(id, "F", 9, "5", 1));
        }
        std::vector<Value> groups;
        for (size_t at = 0; at < stores.size(); ++at) {
            groups.push_back(named ? storeGroup(stores[at], std::move(goods[at])) : group("Dorvinth", std::move(goods[at])));
        }
        return cartReply(std::move(groups));
    }

    std::mutex mutex;
    bool named = false;
    std::map<std::string, std::vector<long long>> carts;
    std::vector<std::string> flushes;   // "STORE@PERSON", as they came
};

// Two tabs, one quick-delivery store at a time: the home of store 12 left in the first tab, store 13
// chosen on the second's (member 42 signed in, his cart empty). The home left follows the choice, its
// tab going back to it (a screen pushed there before is gone), and sends no flush of its own: the bar
// lists and settles the chosen store's goods on every tab, Buy now of a store's goods sends the store
// it names on any stack, a store's goods of another store is not put in, and a flush is sent only for a
// store chosen, or for the session of a person who signs in or out. Nothing put in the cart is lost but
// by a store chosen after it, whether a flush is refused, cut or answers late, and whether the cart's
// groups name their store or not; goods put in after a failed flush are listed as soon as the service
// answers again. Goods 2x are store 12's, 3x store 13's, 4x store 14's (each record naming its store);
// member 43's cart holds 21 of store 12.
TEST_F(TavioCartTest, OneQuickDeliveryStoreAtATimeOnEveryTab) {
    struct Step {
        const char* act;       // "tab N" (2: a stack of the mall), "add ID" or "buy ID" on the tab shown,
                               // "choose STORE" on its home, "sign in MEMBER", "sign out", "wait SECONDS",
                               // "top" (the screen on top of the tab shown), "cart" (the service's cart)
        const char* seen;      // then: the bar's goods and what settling them sends ("IDS: GOODS@STORE"),
                               // what Buy now sent ("bought GOODS@STORE"), the top ("home STORE", "other"), or
                               // the goods of the person's cart at the service ("IDS")
    };
    struct Road {
        const char* what;
        std::vector<Step> steps;
        const char* flushes;      // asked on the road, "STORE@PERSON" and "!" for one refused or cut
        const char* cart;         // the service's cart of the person signed in at the end
        const char* flush14 = "";  // store 14's first flush: "refused", "cut", "late" (answered after 10 s); "down":
                                   // its first five refused (the service down for a while)
        bool pushedFirst = false;  // a screen pushed over the first tab's home before store 13 is chosen
    };
    const Road roads[] = {
        {"goods put in at 13, a look at the tab left at 12, and back",
         {{"add 31", "31: 31_F_1@13"}, {"tab 0", "31: 31_F_1@13"}, {"top", "home 13"}, {"tab 1", "31: 31_F_1@13"}}, "", "31"},
        {"a screen of store 12 pushed on the tab left at it",
         {{"tab 0", ": nothing"}, {"top", "home 13"}, {"add 32", "32: 32_F_1@13"}}, "", "32", "", true},
        {"goods put in on both tabs",
         {{"add 31", "31: 31_F_1@13"}, {"tab 0", "31: 31_F_1@13"}, {"add 32", "31,32: 31_F_1,32_F_1@13"},
          {"tab 1", "31,32: 31_F_1,32_F_1@13"}},
         "", "31,32"},
        {"Buy now on the tab left at 12, and on a mall stack",
         {{"add 31", "31: 31_F_1@13"}, {"tab 0", "31: 31_F_1@13"}, {"buy 32", "bought 32_F_1@13"}, {"tab 2", "31: 31_F_1@13"},
          {"buy 33", "bought 33_F_1@13"}, {"tab 1", "31: 31_F_1@13"}},
         "", "31"},
        {"store 14 chosen on the tab left at 12",
         {{"add 31", "31: 31_F_1@13"}, {"tab 0", "31: 31_F_1@13"}, {"choose 14", ": nothing"}, {"add 41", "41: 41_F_1@14"},
          {"tab 1", "41: 41_F_1@14"}, {"top", "home 14"}},
         "14@42", "41"},
        // Asked again 2 s on, while the goods are put in.
        {"store 14's flush refused, goods put in meanwhile",
         {{"tab 0", ": nothing"}, {"choose 14", ": nothing"}, {"add 41", "41: 41_F_1@14"}, {"tab 1", "41: 41_F_1@14"}},
         "!,14@42", "41", "refused"},
        {"store 14's flush cut, goods put in meanwhile",
         {{"tab 0", ": nothing"}, {"choose 14", ": nothing"}, {"add 41", "41: 41_F_1@14"}, {"tab 1", "41: 41_F_1@14"}},
         "!,14@42", "41", "cut"},
        {"store 14 chosen with its flush slow, goods put in on the other tab meanwhile",
         {{"add 31", "31: 31_F_1@13"}, {"choose 14", ": nothing"}, {"tab 0", ": nothing"}, {"add 41", ": nothing"},
          {"wait 10", "41: 41_F_1@14"}, {"tab 1", "41: 41_F_1@14"}},
         "14@42", "41", "late"},
        // A store's goods of another store than the chosen one (reached from favourites, an order, a
        // link) is not put in, and the person is told why: nothing is lost or settled under 13.
        {"store 12's goods put in while 13 is chosen, then a sign-out and in again",
         {{"add 31", "31: 31_F_1@13"}, {"add 21", "31: 31_F_1@13"}, {"cart", "31"}, {"sign out", ": nothing"}, {"sign in 42", "31: 31_F_1@13"},
          {"tab 0", "31: 31_F_1@13"}},
         "13@0,13@42", "31"},
        {"store 12's goods put in on the tab left at 12",
         {{"tab 0", ": nothing"}, {"add 22", ": nothing"}, {"cart", ""}, {"add 32", "32: 32_F_1@13"}, {"tab 1", "32: 32_F_1@13"}}, "", "32"},
        // Store 14's flush refused for half a minute (asked at 0, 2, 6, 14 and 30 s): goods put in at
        // 40 s are listed at once, their answer showing the service there, not at the next spacing (62 s).
        {"store 14's flush refused for a while, goods put in once the service is back",
         {{"tab 0", ": nothing"}, {"choose 14", ": nothing"}, {"wait 40", ": nothing"}, {"add 41", "41: 41_F_1@14"},
          {"tab 1", "41: 41_F_1@14"}},
         "!,!,!,!,!,14@42", "41", "down"},
        {"member 43 signs in at 13",
         {{"sign out", ": nothing"}, {"sign in 43", ": nothing"}, {"tab 0", ": nothing"}, {"tab 1", ": nothing"}}, "13@0,13@43", ""},
        {"the guest's goods put in on the tab left at 12, signing in there",
         {{"sign out", ": nothing"}, {"tab 0", ": nothing"}, {"add 32", "32: nothing"}, {"sign in 43", "32: 32_F_1@13"},
          {"tab 1", "32: 32_F_1@13"}, {"tab 0", "32: 32_F_1@13"}},
         "13@0,13@43", "32"},
        {"member 42 signs out on the tab left at 12, and in again",
         {{"add 31", "31: 31_F_1@13"}, {"tab 0", "31: 31_F_1@13"}, {"sign out", ": nothing"}, {"sign in 42", "31: 31_F_1@13"},
          {"tab 1", "31: 31_F_1@13"}},
         "13@0,13@42", "31"},
    };
    answer(kSplitPath, R"({"code":601,"message":"Store closed"})");
    const auto listed = [](const std::shared_ptr<TavioShoppingCartOperationView_iPhone>& bar) {
        std::vector<long long> ids;
        const Value goods = bar->cartListView()->goodsDataSource();
        for (const Value& record : goods.isArray() ? goods.allValues() : std::vector<Value>()) ids.push_back(record["goods_id"].longLongValue());
        return StoreCarts::ids(ids);
    };
    const auto sent = [this] {
        const auto splits = standIn.requestsTo(kSplitPath);
        return splits.empty() ? std::string("nothing") : splits.front().parameters["goods_code"] + "@" + splits.front().parameters["store_code"];
    };

    for (const bool named : {false, true}) {
        for (const Road& road : roads) {
            SCOPED_TRACE(std::string(road.what) + (named ? ", groups naming their store" : ", groups naming none"));
            TavioShoppingCartOperationView_iPhone::resetForTesting();
            const auto carts = std::make_shared<StoreCarts>();
            carts->named = named;
            carts->carts = {{"42", {}}, {"43", {21}}, {"0", {}}};
            standIn.on(kListPath, [carts](const StandInRequest& r) { return Reply::json(carts->list(r.header("x-http-member"))); });
            for (const std::string store : {"12", "13", "14"}) {
                auto asked = std::make_shared<int>(0);
                standIn.on("/v2.1/plumora/cart/store/flush/" + store, [carts, store, asked, fault = std::string(road.flush14)](const StandInRequest& r) {
                    const std::lock_guard<std::mutex> lock(carts->mutex);
                    const int count = store == "14" ? ++*asked : 0;
                    const bool first = count == 1;
                    if ((first && (fault == "refused" || fault == "cut")) || (fault == "down" && count >= 1 && count <= 5)) {
                        carts->flushes.push_back("!");
                        return fault == "cut" ? Reply::closeConnection() : Reply::json(R"({"code":500,"message":"Busy"})");
                    }
                    const std::string person = r.header("x-http-member");
                    std::erase_if(carts->carts[person], [&](long long id) { return StoreCarts::storeOf(id) != store; });
                    carts->flushes.push_back(store + "@" + person);
                    const auto done = Reply::json(R"({"code":200})");
                    return first && fault == "late" ? done.delayedOnClock(10) : done;
                });
            }
            standIn.on("/v2.1/plumora/cart/add", [carts](const StandInRequest& r) {
                const std::lock_guard<std::mutex> lock(carts->mutex);
                carts->carts[r.header("x-http-member")].push_back(std::stoll(r.parameters["goods_id"]));
                return Reply::json(R"({"code":200})");
            });
            const auto become = [&](std::optional<long long> member) {
                if (member) {
                    const std::lock_guard<std::mutex> lock(carts->mutex);
                    auto& guest = carts->carts["0"];
                    auto& own = carts->carts[std::to_string(*member)];
                    own.insert(own.end(), guest.begin(), guest.end());
                    guest.clear();
                }
                defaults()->removePersistentDomainForName("user");
                delegate->signedIn = false;
                if (member) signIn(*member, "t" + std::to_string(*member));
                NSNotificationCenter::defaultCenter().postNotificationName("applicationLoginStateDidChangeNotificationName");
            };

            signIn(42, "t0k");
            defaults()->setObject(Value::JSONObjectWithData(R"({"area":"金桥","mall_id":"12"})"), TavioViewController_iPhone::kLastChooseAddressKey);
            std::shared_ptr<UINavigationController> tabs[] = {
                make<UINavigationController>(&UINavigationController::initWithRootViewController, make<UIViewController>()),
                make<UINavigationController>(&UINavigationController::initWithRootViewController, make<UIViewController>()),
                make<UINavigationController>(&UINavigationController::initWithRootViewController, make<UIViewController>())};
            shell->setViewControllers({tabs[0], tabs[1], tabs[2]});
            shell->setSelectedIndex(0);
            tabs[0]->pushViewController(make<TavioViewController_iPhone>(), false);
            if (road.pushedFirst) tabs[0]->pushViewController(make<UIViewController>(), false);
            ASSERT_TRUE(driver.runUntilQuiet());
            shell->setSelectedIndex(1);
            const auto chosen = make<TavioViewController_iPhone>();
            tabs[1]->pushViewController(chosen, false);
            ASSERT_TRUE(driver.runUntilQuiet());
            chosen->didSelectCityWithInfo(*chosen, Value::JSONObjectWithData(R"({"area":"张江","mall_id":"13"})"));
            ASSERT_TRUE(driver.runUntilQuiet());
            const auto bar = TavioShoppingCartOperationView_iPhone::shareShoppingCart();
            ASSERT_EQ(bar->storeCode(), "13");
            {
                const std::lock_guard<std::mutex> lock(carts->mutex);
                carts->flushes.clear();
            }

            for (const Step& step : road.steps) {
                SCOPED_TRACE(step.act);
                std::istringstream words(step.act);
                std::string verb;
                std::string what;
                words >> verb >> what;
                const auto stack = tabs[shell->selectedIndex()];
                standIn.clearRequests();
                if (verb == "tab") {
                    shell->setSelectedIndex(std::stoul(what));
                } else if (verb == "add" || verb == "buy") {
                    const auto sheet = make<GoodsSKUView_iPhone>(&GoodsSKUView_iPhone::initWithFrame, stack->view()->bounds());
                    sheet->setIsAddToShoppingCart(verb == "add");
                    sheet->setIsPurchaseNow(verb == "buy");
                    // A store's own goods, naming its store, as the service's goods detail has it.
                    sheet->setGoodsInfo(Value::mutableDictionary({{"goods_id", std::stoll(what)}, {"goods_name", "Bread"},
                                                                  {"source", "store"}, {"store_code", StoreCarts::storeOf(std::stoll(what))},
                                                                  {"sku", Value::mutableArray({sku("F", 9, "5")})}}));
                    shell->view()->addSubview(sheet);
                    sheet->show();
                    driver.pump(1);
                    if (verb == "buy") sheet->confirmButtonAction(*sheet->confirmButton());
                } else if (verb == "choose") {
                    const auto home = std::dynamic_pointer_cast<TavioViewController_iPhone>(stack->viewControllers().back());
                    ASSERT_TRUE(home);
                    home->didSelectCityWithInfo(*home, Value::mutableDictionary({{"area", "张江"}, {"mall_id", what}}));
                } else if (verb == "sign") {
                    std::string member;
                    words >> member;
                    become(what == "in" ? std::optional<long long>(std::stoll(member)) : std::nullopt);
                } else if (verb == "wait") {
                    // A second at a time: what each retry is answered moves the next.
                    for (double waited = 0; waited < std::stod(what); waited += 1) {
                        driver.pump(1);
                        ASSERT_TRUE(driver.runUntilQuiet());
                    }
                }
                ASSERT_TRUE(driver.runUntilQuiet());
                driver.pump(1);
                ASSERT_TRUE(driver.runUntilQuiet());
                std::string seen;
                if (verb == "buy") {
                    seen = "bought " + sent();
                } else if (verb == "cart") {
                    const std::lock_guard<std::mutex> lock(carts->mutex);
                    seen = StoreCarts::ids(carts->carts[delegate->signedIn ? defaults()->persistentDomainForName("user")["user_id"].stringValue() : "0"]);
                } else if (verb == "top") {
                    const auto home = std::dynamic_pointer_cast<TavioViewController_iPhone>(stack->topViewController());
                    seen = home ? "home " + home->storeCode() : "other";
                } else {
                    standIn.clearRequests();
                    bar->settleButtonAction(*bar->settleButton());
                    ASSERT_TRUE(driver.runUntilQuiet());
                    seen = listed(bar) + ": " + sent();
                }
                EXPECT_EQ(seen, step.seen);
            }

            const std::lock_guard<std::mutex> lock(carts->mutex);
            std::string flushes;
            for (const std::string& flush : carts->flushes) flushes += (flushes.empty() ? "" : ",") + flush;
            EXPECT_EQ(flushes, road.flushes);
            EXPECT_EQ(StoreCarts::ids(carts->carts[delegate->signedIn ? defaults()->persistentDomainForName("user")["user_id"].stringValue() : "0"]),
                      road.cart);
            shell->setViewControllers({navigation});
            ASSERT_TRUE(driver.runUntilQuiet());
        }
    }
}

// A guest signs in while the flush asked for the guest's session is slow: its answer says nothing of
// the member's cart, which is listed once the flush asked for his own session has answered.
TEST_F(TavioCartTest, AFlushAskedForThePersonWhoLeftListsNothingOfTheNextOnesCart) {
    const char* const kFlush = "/v2.1/plumora/cart/store/flush/13";
    const auto loginChanges = [] { NSNotificationCenter::defaultCenter().postNotificationName("applicationLoginStateDidChangeNotificationName"); };
    const auto bar = barWith(cartReply({}));
    defaults()->removePersistentDomainForName("user");
    delegate->signedIn = false;
    loginChanges();
    ASSERT_TRUE(driver.runUntilQuiet());
    // Member 43's cart, in one group naming no store, holds goods 21 of store 12 until his flush.
    const auto flushed = std::make_shared<std::atomic<bool>>(false);
    standIn.on(kListPath, [flushed](const StandInRequest&) {
        std::vector<Value> goods{item(31, "M", 9, "9.90", 2)};
        if (!flushed->load()) goods.insert(goods.begin(), item(21, "E", 9, "12.80", 1));
        return Reply::json(cartReply({group("Dorvinth", std::move(goods))}));
    });
    standIn.on(kFlush, [](const StandInRequest& r) {
        return Reply::json(R"({"code":200})").delayedOnClock(r.header("x-http-member") == "0" ? 10 : 30);
    });
    bar->setStoreCode("13");
    bar->flushCart("13");
    ASSERT_TRUE(waitUntil([&] { return standIn.heldReplies() == 1; }));
    signIn(43, "t43");
    loginChanges();
    ASSERT_TRUE(waitUntil([&] { return standIn.heldReplies() == 2; }));
    std::vector<std::string> members;
    for (const auto& request : standIn.requestsTo(kFlush)) members.push_back(request.header("x-http-member"));
    EXPECT_EQ(members, (std::vector<std::string>{"0", "43"}));

    standIn.clearRequests();
    driver.pump(10);
    ASSERT_TRUE(driver.runUntilQuiet());
    EXPECT_TRUE(bar->cartListView()->goodsDataSource().isNil()) << "the guest's flush says nothing of the member's cart";
    EXPECT_EQ(badge(bar), "");
    EXPECT_TRUE(standIn.requestsTo(kListPath).empty());

    flushed->store(true);
    driver.pump(20);
    ASSERT_TRUE(driver.runUntilQuiet());
    ASSERT_EQ(bar->cartListView()->goodsDataSource().count(), 1u);
    EXPECT_EQ(bar->cartListView()->goodsDataSource()[0]["goods_id"].integerValue(), 31);
    EXPECT_EQ(badge(bar), "2");
}

// The one bar outlives every sign-out: its cart reloads, slowly answered, and a sign-in, a sign-out or
// a cart change meanwhile finds that load running. Who is signed in when the late cart comes decides
// whether it shows, and the change's own reload is made once it has come. A change of member empties
// the bar at once: the cart before it was somebody else's.
TEST_F(TavioCartTest, ACartLoadOutlivedByAChangeShowsOnlyTheSignedInMembersCartAndIsMadeAgain) {
    using Member = std::optional<long long>;   // nobody without a number
    const auto signedIn = [this](Member member) {
        defaults()->removePersistentDomainForName("user");
        delegate->signedIn = false;
        if (member) signIn(*member, "t" + std::to_string(*member));
        NSNotificationCenter::defaultCenter().postNotificationName("applicationLoginStateDidChangeNotificationName");
    };
    const auto cartChanges = [] { NSNotificationCenter::defaultCenter().postNotificationName(userShoppingCartDidChangeNotificationName); };
    // Each cart says whose it is by its store's name, and by its quantity which answer it was.
    const auto cartOf = [](const std::string& name, long long quantity) {
        return cartReply({group(name, {item(1, "A", 99, "1", quantity)})});
    };
    struct Case {
        const char* what;
        Member asker;
        std::function<void()> meanwhile;
        const char* whenTheLateCartComes;     // the store of the cart shown then
        const char* atTheEnd;
        const char* badge;                    // at the end
        std::vector<std::string> asked;       // "x-http-member" of the carts asked, the slow one first
    };
    const Case cases[] = {
        {"A stays", 42, [] {}, "Late of 42", "Late of 42", "2", {"42"}},
        {"A signs out", 42, [&] { signedIn(std::nullopt); }, "", "Of 0", "3", {"42", "0"}},
        {"A out, B in", 42, [&] { signedIn(std::nullopt); signedIn(43); }, "", "Of 43", "3", {"42", "43"}},
        {"nobody asked, B signs in", std::nullopt, [&] { signedIn(43); }, "", "Of 43", "3", {"0", "43"}},
        {"A out and in again", 42, [&] { signedIn(std::nullopt); signedIn(42); }, "Late of 42", "Of 42", "3", {"42", "42"}},
        {"A stays, the cart changes", 42, cartChanges, "Late of 42", "Of 42", "3", {"42", "42"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TavioShoppingCartOperationView_iPhone::resetForTesting();
        signedIn(c.asker);
        const auto bar = barWith(cartOf("Before", 1));
        const auto panel = bar->cartListView();
        ASSERT_EQ(panel->merchantName(), "Before");
        // Every cart from here on is held for 30 seconds; the first is the late one.
        const auto answered = std::make_shared<std::atomic<int>>(0);
        standIn.on(kListPath, [answered, cartOf](const StandInRequest& r) {
            const bool late = answered->fetch_add(1) == 0;
            const std::string member = r.header("x-http-member");
            return Reply::json(cartOf((late ? "Late of " : "Of ") + member, late ? 2 : 3)).delayedOnClock(30);
        });
        standIn.clearRequests();
        const auto asked = [this] {
            std::vector<std::string> members;
            for (const auto& request : standIn.requestsTo(kListPath)) members.push_back(request.header("x-http-member"));
            return members;
        };

        panel->refreshData();
        ASSERT_TRUE(waitUntil([&] { return standIn.heldReplies() == 1; }));
        c.meanwhile();
        ASSERT_EQ(asked().size(), 1u) << "the change's reload waits for the load running";

        driver.pump(30);
        const bool again = c.asked.size() > 1;
        ASSERT_TRUE(waitUntil([&] { return again ? asked().size() == 2 && standIn.heldReplies() == 1 : !panel->isLoading(); }));
        EXPECT_EQ(panel->merchantName(), c.whenTheLateCartComes);

        driver.pump(30);
        ASSERT_TRUE(driver.runUntilQuiet());
        EXPECT_EQ(panel->merchantName(), c.atTheEnd);
        EXPECT_EQ(badge(bar), c.badge);
        EXPECT_EQ(asked(), c.asked);
        EXPECT_FALSE(panel->isLoading());
    }
}

}  // namespace
