#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "goods/ProvinceListCache.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSString.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationController.h"
#include "tests/goods/GoodsDetailFixture.h"
#include "tests/core/SavedScreen.h"

namespace {

class GoodsDetailAreaTest : public GoodsDetailFixture {
protected:
    // Reads the newest request, since a test may open or refresh more than once. The "(none)" text
    // turns a request that was not made into a readable mismatch, where back() on an empty list
    // would be undefined.
    std::string lastAreaParameters() const {
        const auto asked = standIn.requestsTo("goods/area_promotion");
        return asked.empty() ? std::string("(none)") : asked.back().parameterText;
    }
};

// Runs one screen per remembered area and compares the whole parameter text, so order and left-out
// codes count too. A city id of "0" gives no city_code: the text goes from province_code=44
// straight to channel. Its name is still shown, and the number 7 is joined as the text "7". With
// no province entry the city's code is sent twice, 11 as province_code and 11 as city_code.
TEST_F(GoodsDetailAreaTest, TheAreaPromotionIsAskedForTheRememberedAreaWithItsCodesAboveNought) {
    struct Case {
        const char* name;
        Value area;
        const char* parameters;
        // The area part of the delivery text; a null pointer stands for the localized default
        // city, which can't be written as a constant here.
        const char* text;
    } cases[] = {
        {"province, city and district",
         Value::dictionary({{"province", node(31, "Shanghai")}, {"city", node(3101, "Shanghai City")}, {"area", node(310104, "Xuhui")}}),
         "goods_id=12&province_code=31&city_code=3101&area_code=310104&channel=ZLV", "ShanghaiShanghai CityXuhui"},
        {"a city without districts: the top entry is the city",
         Value::dictionary({{"city", node(11, "Beijing")}, {"area", node(1101, "Beijing City")}}),
         "goods_id=12&province_code=11&city_code=11&area_code=1101&channel=ZLV", "BeijingBeijing City"},
        {"codes as texts, one of them nought",
         Value::dictionary({{"province", Value::dictionary({{"id", Value("44")}, {"name", Value("Guangdong")}})},
                            {"city", Value::dictionary({{"id", Value("0")}, {"name", Value(7)}})}}),
         "goods_id=12&province_code=44&channel=ZLV", "Guangdong7"},
        {"an empty area", Value::dictionary(), "goods_id=12&channel=ZLV", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before opening, or lastAreaParameters() could pick up the request of the case
        // before.
        standIn.clearRequests();
        rememberArea(c.area);
        openShown();
        EXPECT_EQ(lastAreaParameters(), c.parameters);
        const std::string area = c.text ? c.text : localized("DefaultDeliveryCity");
        EXPECT_EQ(screen->deliveryText(), area + "\nDelivered in 2 days");
        EXPECT_TRUE(screen->addToCartButton()->isEnabled());
        EXPECT_TRUE(screen->purchaseButton()->isEnabled());
        // Even an empty dictionary counts as a remembered area, so no picker is up in the last
        // case either; compare the tests that call forgetArea().
        EXPECT_EQ(shownPicker(), nullptr);
    }
}

// Pairs a stock with an area answer. Stock nought wins over a good answer: code 200 with
// "Delivered in 2 days" still shows the out-of-stock text and turns buying off. Code 4001 puts its
// own message in the second line, and "200" as text works like the number.
TEST_F(GoodsDetailAreaTest, TheAnswerDecidesTheDeliveryTextAndTheBuyButtons) {
    struct Case {
        const char* name;
        std::string reply;
        // Just 0 is acted on, by replacing the record's sku list; with 7 the fixture's record goes
        // out as it is.
        int stock;
        std::string state;   // the second line
        bool enabled;
    } cases[] = {
        {"deliverable", R"({"code":200,"message":"Delivered in 2 days"})", 7, "Delivered in 2 days", true},
        {"out of stock, whatever the message", R"({"code":200,"message":"Delivered in 2 days"})", 0, localized("OutOfStock"), false},
        {"not to this area", R"({"code":4001,"message":"Not delivered here"})", 7, "Not delivered here", false},
        {"a code as text", R"({"code":"200","message":"Soon"})", 7, "Soon", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Value record = goodsRecord().mutableCopy();
        if (c.stock == 0) record.setObject(Value::array({Value::dictionary({{"sku_num", Value(0)}})}), "sku");
        // Both answers are registered before openShown(), because opening is what sends the
        // requests.
        answerGoods(record);
        answerArea(c.reply);
        openShown();
        EXPECT_EQ(screen->deliveryText(), "ShanghaiShanghai CityXuhui\n" + c.state);
        EXPECT_EQ(screen->addToCartButton()->isEnabled(), c.enabled);
        EXPECT_EQ(screen->purchaseButton()->isEnabled(), c.enabled);
        EXPECT_FALSE(screen->goodsTableView()->isHidden());
        // The delivery row carries the text the section shows.
        const Value rows = screen->infoModel()->goodsDataSource();
        // Without this flag a list that had no address row would skip the comparison in the loop
        // and pass.
        bool found = false;
        for (NSUInteger i = 0; i < rows.count(); ++i) {
            if (rows[i]["type"].stringValue() != "address") continue;
            EXPECT_EQ(rows[i]["delivery_message"].stringValue(), screen->deliveryText());
            found = true;
        }
        EXPECT_TRUE(found);
    }
}

// Tells two kinds of bad outcome apart. Code 5001 gives a tip and leaves the screen as it was,
// unlike 4001 above, whose message becomes delivery text. A closed connection does change the
// screen: the table appears and both buttons go off.
TEST_F(GoodsDetailAreaTest, ARefusalOnlyShowsItsTipAndAFailureShowsTheAreaAloneWithBuyingOff) {
    answerArea(R"({"code":5001,"message":"Area closed"})");
    open();
    // Waits for the request to be made and answered. The table starts out hidden, so checking
    // earlier would pass before the refusal had any effect.
    ASSERT_TRUE(waitUntil([this] { return standIn.requestsTo("goods/area_promotion").size() == 1 && !requestsPending(); }));
    settle();
    EXPECT_TRUE(screen->goodsTableView()->isHidden()) << "refused: the first showing stays hidden";
    EXPECT_EQ(tipText(), "Area closed");
    EXPECT_EQ(screen->loadingView(), nullptr);
    EXPECT_TRUE(screen->addToCartButton()->isEnabled()) << "nothing else changes";

    // Takes the place of the refusal registered above, so the refresh runs into a broken
    // connection on the same screen.
    standIn.on("goods/area_promotion", [](const StandInRequest&) { return Reply::closeConnection(); });
    screen->refreshData();
    ASSERT_TRUE(waitUntil([this] { return !screen->goodsTableView()->isHidden(); }));
    settle();
    // With no answer the second line is a single space, so the text still has two lines.
    EXPECT_EQ(screen->deliveryText(), "ShanghaiShanghai CityXuhui\n ");
    EXPECT_FALSE(screen->addToCartButton()->isEnabled());
    EXPECT_FALSE(screen->purchaseButton()->isEnabled());
    EXPECT_EQ(screen->loadingView(), nullptr);
}

// Follows values from two replies into one row: shop_name comes from the goods record, sendTime
// and area.note from the area answer. The promotion part accounts for the coupon and limit rows.
TEST_F(GoodsDetailAreaTest, TheServiceOfTheStoreJoinsTheDeliveryRow) {
    Value record = goodsRecord().mutableCopy();
    record.setObject(Value("Plumora Xuhui"), "shop_name");
    answerGoods(record);
    answerArea(R"({"code":200,"message":"ok","sendTime":"within 2 hours","area":{"note":"x"},
                   "promotion":{"coupons":[{"coupon_content":"10 off","merchantId":4294967297}],
                                "promot":[{"description":"Two for one"}]}})");
    openShown([](auto& s) {
        s.setGoodsId(12);
    });
    EXPECT_EQ(rowTypes(), (std::vector<std::string>{"goodsName", "coupon", "limit", "address", "shop_info"}));
    // Index 3 is the place of "address" in the row order checked just above; a new row before it
    // shifts this index.
    const Value address = screen->infoModel()->goodsDataSource()[3];
    EXPECT_EQ(address["sub_type"].stringValue(), "serve");
    EXPECT_EQ(address["shop_name"].stringValue(), "Plumora Xuhui");
    // The entries of the answer's area dictionary land on the row itself: area.note is read back
    // as note, not as a nested value.
    EXPECT_EQ(address["note"].stringValue(), "x");
    EXPECT_EQ(address["serve_message"].stringValue(),
              NSString::stringWithFormat(localized("ResponsibleForTheDeliveryAndAfter-SalesService"), "Plumora Xuhui", "within 2 hours"));
    EXPECT_FALSE(address["telephone"]) << "no store record, no telephone";
}

// Goes the whole way round: no area, province request, picker, pick, stored area, new promotion
// request, and then a second screen that starts from the stored area.
TEST_F(GoodsDetailAreaTest, WithoutARememberedAreaThePickerOpensOnceTheProvincesAreThereAndThePickIsKept) {
    forgetArea();
    openShown();
    EXPECT_EQ(lastAreaParameters(), "goods_id=12&channel=ZLV") << "asked for no area meanwhile";
    ASSERT_EQ(standIn.requestsTo("get_province_list").size(), 1u);
    // The picker comes up some time after the screen is shown, so it is waited for; the assertion
    // also guards the dereference of shownPicker() further down.
    ASSERT_TRUE(waitUntil([this] { return shownPicker() != nullptr; }));
    driver.pump(1);
    EXPECT_EQ(screen->provinceList().count(), 2u);
    EXPECT_TRUE(NSFileManager::defaultManager().fileExistsAtPath(ProvinceListCache::path()));
    const std::string shot = driver.savePNG("goods-detail-area-picker");
    const SavedScreen saved(shot);
    ASSERT_TRUE(saved.loaded());
    EXPECT_NE(driver.findText("Shanghai"), nullptr);
    EXPECT_TRUE(driver.isOnScreen(driver.findText("Beijing")));
    // The white card over the dimmed screen: the bar's yellow button shows darker through the dim.
    EXPECT_TRUE(isNearWhitePixel(saved.at(160, 300)));
    // The point is (134, 531): 10 in from the add-to-cart button's left edge at 124, and 12 down
    // in the 49 high bar at the foot of a 568 high screen. The button starts 7 down in the bar, so
    // this is inside its yellow, near the corner.
    const Pixel dimmed = saved.at(124 + 10, 568 - 49 + 12);
    EXPECT_FALSE(isColour(dimmed, 0xFFD129, 20));
    // Dimming with black scales the channels alike, so the hue survives. 0xFFD129 has red 255 and
    // blue 41; at half brightness that is about 127 and 20, still more than 60 apart.
    EXPECT_GT(dimmed.red, dimmed.blue + 60) << "still yellow underneath";

    // Hands the result straight to the screen's picker callback instead of turning the wheels. The
    // pick has no province, so code 11 is expected for both province and city below.
    screen->didPickItemsWithResult(*shownPicker(),
                                   Value::dictionary({{"city", node(11, "Beijing")}, {"area", node(1101, "Beijing City")}}));
    settle();
    EXPECT_EQ(NSUserDefaults::standardUserDefaults()->dictionaryForKey("lastChooseProviceInfo")["city"]["name"].stringValue(),
              "Beijing");
    EXPECT_EQ(lastAreaParameters(), "goods_id=12&province_code=11&city_code=11&area_code=1101&channel=ZLV");
    EXPECT_EQ(screen->deliveryText(), "BeijingBeijing City\nDelivered in 2 days");

    // The next goods screen asks for the picked area at once.
    standIn.clearRequests();
    openShown();
    EXPECT_EQ(lastAreaParameters(), "goods_id=12&province_code=11&city_code=11&area_code=1101&channel=ZLV");
    // A remembered area needs no picker on opening, so the list isn't asked for.
    EXPECT_TRUE(standIn.requestsTo("get_province_list").empty());
}

// Holds back the province reply while another screen is pushed on top. The late list must be kept,
// but neither a picker nor a block on touches may follow from it.
TEST_F(GoodsDetailAreaTest, APickerNeverOpensForAScreenThatIsNoLongerOnTop) {
    forgetArea();
    // Keeps the reply back for 2 on the test clock, which leaves room to push the other screen
    // before it arrives.
    standIn.on("get_province_list", [this](const StandInRequest&) { return Reply::json(provinceReply).delayedOnClock(2); });
    open();
    // Makes sure the request is already on its way; pushing earlier would test a different order
    // of events.
    ASSERT_TRUE(waitUntil([this] { return standIn.heldReplies() == 1; }));
    // Another goods screen goes on top meanwhile.
    push(stackOf(shell, 0), make<BaseViewController_iPhone>());
    // 3 is past the delay of 2, so the held reply is let go while the other screen is on top.
    driver.pump(3);
    ASSERT_TRUE(waitUntil([this] { return screen->provinceList().count() > 0; }));
    driver.pump(1);
    EXPECT_EQ(shownPicker(), nullptr);
    EXPECT_FALSE(UIApplication::sharedApplication()->isIgnoringInteractionEvents());

    // Back on top, the delivery section's tap opens it.
    stackOf(shell, 0)->popViewControllerAnimated(false);
    driver.runUntilIdle();
    screen->deliveryButtonAction(nullptr);
    driver.pump(1);
    EXPECT_NE(shownPicker(), nullptr);
}

// Varies the kept copy and counts the requests: a copy stored today saves the fetch, while an old,
// empty, unreadable or absent one leads to exactly one. Whatever the source, a list and a picker
// have to be there at the end.
TEST_F(GoodsDetailAreaTest, TheProvinceListIsFetchedUnlessTodaysCopyIsKept) {
    struct Case {
        const char* name;
        // Takes the clock pointer by reference, since the "yesterday" case puts a new clock in its
        // place.
        std::function<void(std::shared_ptr<ManualClock>&)> prepare;
        size_t requests;
    } cases[] = {
        {"today's copy", [](std::shared_ptr<ManualClock>&) { ProvinceListCache::store(Value::array({Value::dictionary({{"id", Value(1)}, {"name", Value("A")}})})); }, 0},
        {"yesterday's copy",
         [](std::shared_ptr<ManualClock>& clock) {
             // Stored before the clock moves on, so the copy belongs to the day before the one the
             // screen sees.
             ProvinceListCache::store(Value::array({Value::dictionary({{"id", Value(1)}, {"name", Value("A")}})}));
             // A day later, without running a day of timers.
             clock = ManualClock::installNew(clock->now() + 24 * 3600);
         },
         1},
        {"an empty copy", [](std::shared_ptr<ManualClock>&) { ProvinceListCache::store(Value::array()); }, 1},
        {"a damaged copy",
         [](std::shared_ptr<ManualClock>&) {
             // JSON cut off in the middle of a string, so it can't be parsed; it is written
             // straight to the cache path, past store().
             const std::string junk = "{\"format\": \"plumora-pl";
             NSFileManager::defaultManager().writeData(NSData(junk.begin(), junk.end()), ProvinceListCache::path(), true);
         },
         1},
        {"no copy", [](std::shared_ptr<ManualClock>&) {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one path: a list fetched and kept by the case before would otherwise
        // decide this one.
        NSFileManager::defaultManager().removeItemAtPath(ProvinceListCache::path());
        standIn.clearRequests();
        c.prepare(clock);
        openShown();
        // The list is asked for by the getter and again by the tap right after it; the expected
        // count is at most 1, so asking twice must not send two requests.
        screen->provinceList();
        screen->deliveryButtonAction(nullptr);
        settle();
        EXPECT_EQ(standIn.requestsTo("get_province_list").size(), c.requests);
        EXPECT_GT(screen->provinceList().count(), 0u);
        ASSERT_NE(shownPicker(), nullptr);
        // Closes this case's picker, so the next case can't find it and take it for its own.
        shownPicker()->dismiss();
        driver.pump(1);
    }
}

// A refusal with code 300 shows its message and must not be kept as an empty result: the second
// tap has to send a new request.
TEST_F(GoodsDetailAreaTest, AFailedProvinceListLeavesNoListAndTheNextTapTriesAgain) {
    standIn.on("get_province_list", [](const StandInRequest&) { return Reply::json(R"({"code":300,"message":"Busy"})"); });
    openShown();
    screen->deliveryButtonAction(nullptr);
    settle();
    EXPECT_EQ(tipText(), "Busy");
    EXPECT_EQ(screen->provinceList().count(), 0u);
    EXPECT_EQ(shownPicker(), nullptr);
    EXPECT_EQ(screen->loadingView(), nullptr);
    standIn.on("get_province_list", [this](const StandInRequest&) { return Reply::json(provinceReply); });
    screen->deliveryButtonAction(nullptr);
    settle();
    // The log isn't cleared in this test, so 2 is the refused request plus the retry; opening the
    // screen with a remembered area added none.
    EXPECT_EQ(standIn.requestsTo("get_province_list").size(), 2u);
    EXPECT_NE(shownPicker(), nullptr);
}

// Here the area comes from the last chosen delivery address. Where province and city are both 上海市,
// the city's code 310100 goes out as province_code too, in place of 310000, and the name is shown
// once. With 广东省 and 广州市 both codes and both names are used.
TEST_F(GoodsDetailAreaTest, InTheQuickDeliveryModeTheDeliveryAddressIsTheArea) {
    struct Case {
        const char* name;
        Value address;
        const char* parameters;
        const char* text;
    } cases[] = {
        {"a municipality: the city stands for the province",
         Value::dictionary({{"province_code", Value("310000")}, {"province", Value("上海市")}, {"city_code", Value(310100)},
                            {"city", Value("上海市")}, {"county_code", Value("310104")}, {"county", Value("徐汇区")}}),
         "goods_id=12&province_code=310100&city_code=310100&area_code=310104&channel=ZLV", "上海市徐汇区"},
        {"a province with its city",
         Value::dictionary({{"province_code", Value(440000)}, {"province", Value("广东省")}, {"city_code", Value(440100)},
                            {"city", Value("广州市")}, {"county_code", Value(440106)}, {"county", Value("天河区")}}),
         "goods_id=12&province_code=440000&city_code=440100&area_code=440106&channel=ZLV", "广东省广州市天河区"},
    };
    // Source type 2 is the quick delivery mode and is set before the first screen opens; it stays
    // on for both cases.
    delegate->setGoodsSourceType(2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        standIn.clearRequests();
        NSUserDefaults::standardUserDefaults()->setObject(c.address, "lastChooseAddressInfoForTavio");
        openShown();
        EXPECT_EQ(lastAreaParameters(), c.parameters);
        EXPECT_EQ(screen->deliveryText(), std::string(c.text) + "\nDelivered in 2 days");
    }
}

}  // namespace
