/*
 * Drives GoodsInfoModel through its two ways of changing the list of rows behind a goods page.
 * Packaging turns a goods record into a new list at once, whereas area, delivery and removal
 * updates reach the list later through the main queue and then call back. For that reason the
 * fixture pumps the main run loop before it looks at the rows. Beyond the contents and order of
 * the rows, the tests hold the model to two rules: a list once handed out never changes, and a
 * change built on an older record is dropped.
 */
#include "goods/GoodsInfoModel.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Make.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"

namespace {

using Types = std::vector<std::string>;

Value json(const char* text) { return Value::JSONObjectWithData(text); }

// Reduces a list to its row types in order, so one comparison checks which rows exist and where
// they stand.
Types typesOf(const Value& rows) {
    Types types;
    for (const Value& row : rows.allValues()) types.push_back(row["type"].stringValue());
    return types;
}

// Gives the first row of the type, or an empty Value when there is none; every key read from that
// is empty as well.
Value rowOfType(const Value& rows, const std::string& type) {
    for (const Value& row : rows.allValues())
        if (row["type"].stringValue() == type) return row;
    return {};
}

// A goods record as the detail reply carries it.
Value goodsRecord() {
    // The two SKUs carry different points, 12.5 and 1, so the rows show which one was used: the
    // first gives both sku_info and the integral row.
    return json(R"({"goods_id":7,"goods_name":"Shoe","source":"ht","country_image":"jp.png",
        "sale_type_name":"Direct","transport_type_name":"Air","salepoint":"light","limit_buy_min_number":2,
        "sku":[{"sku_id":1,"integral":12.5,"images":["a.png"]},{"sku_id":2,"integral":1}],
        "merchant_info":{"merchant_logo":"m.png","merchant_name":"M","merchant_address":"Road 1"}})");
}

Value promotion() {
    // The entry in the middle has no description and must leave no text of its own in the limit
    // row.
    return json(
        R"({"coupons":[{"key_no":"K1"}],"promot":[{"description":"100 less 10"},{"x":1},{"description":"free post"}],
        "hotGoodsList":[{"goods_id":9}]})");
}

Value area() {
    return json(R"({"sub_type":"serve","serve_message":"by the store","shop_name":"S","telephone":"021",
        "delivery_message":"tomorrow","appMsgs":["a"],"appMsgsTitle":"T"})");
}

// An area reply is a pair whose order matters: the promotion comes first, the area second.
Value areaUpdate(const Value& promotion, const Value& area) { return Value::array({promotion, area}); }

const Types kPackaged = {"goodsName", "address", "integral", "shop_info"};
// Compared with kPackaged, coupon and limit go between the name and the address, and shop_goods
// goes to the end.
const Types kAreaUpdated = {"goodsName", "coupon", "limit", "address", "integral", "shop_info", "shop_goods"};

class GoodsInfoModelTest : public ::testing::Test {
protected:
    // Sends the change and pumps the main loop until its callback has run there.
    void update(const Value& data, const std::string& type) {
        // The counter is shared with the callback, so it still exists if the wait below gives up
        // and the callback runs after this method has returned.
        auto called = std::make_shared<int>(0);
        model->updateGoodsDataSource(data, type, [called] { ++*called; });
        // A failed ASSERT leaves only this helper; the calling test goes on with its own checks.
        ASSERT_TRUE(loop.runUntil([&] { return *called > 0; }));
        EXPECT_EQ(*called, 1);
    }

    const Value& rows() const { return model->goodsDataSource(); }

    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    std::shared_ptr<GoodsInfoModel> model = make<GoodsInfoModel>();
};

// Packaging

TEST_F(GoodsInfoModelTest, PackagingMakesTheRowsOfARecordInOrder) {
    EXPECT_TRUE(rows().isArray());
    EXPECT_EQ(rows().count(), 0u);

    const Value record = goodsRecord();
    model->packagingGoodsInfo(record);
    ASSERT_EQ(typesOf(rows()), kPackaged);
    EXPECT_EQ(rows()[0], json(R"({"type":"goodsName","goods_name":"Shoe",
        "sku_info":{"sku_id":1,"integral":12.5,"images":["a.png"]},"source":"ht","country_image":"jp.png",
        "sale_type_name":"Direct","transport_type_name":"Air","salepoint":"light","limit_buy_min_number":2})"));
    EXPECT_EQ(rows()[1], json(R"({"type":"address","source":"ht"})"));
    EXPECT_EQ(rows()[2], json(R"({"type":"integral","integral":12.5})"));
    // The row is the very dictionary inside the record, not a copy, so the type that packaging
    // writes into it can be read in the record too.
    EXPECT_TRUE(rows()[3].isIdenticalTo(record["merchant_info"])) << "the record's own merchant is the row";
    EXPECT_EQ(rows()[3]["type"].stringValue(), "shop_info");
    for (const Value& row : rows().allValues()) EXPECT_TRUE(row.isMutable());
}

TEST_F(GoodsInfoModelTest, PackagingCopesWithWhateverTheRecordHolds) {
    struct Case {
        const char* name;
        Value record;
        Types types;
    };
    // Two choices repeat here. The integral row needs a number above zero on the first SKU: in the
    // fourth case the second SKU's 5 does not help. The last row is shop_info only for a merchant
    // dictionary that holds something, and guess_like otherwise. One model takes all the records
    // in turn, so a row left over from the case before would show.
    const Case cases[] = {
        {"no merchant", json(R"({"sku":[{"integral":2}]})"), {"goodsName", "address", "integral", "guess_like"}},
        {"an empty merchant", json(R"({"merchant_info":{}})"), {"goodsName", "address", "guess_like"}},
        {"a merchant that is a list", json(R"({"merchant_info":[{"a":1}]})"), {"goodsName", "address", "guess_like"}},
        {"no points on the first SKU",
         json(R"({"sku":[{"integral":0},{"integral":5}],"merchant_info":{"a":1}})"),
         {"goodsName", "address", "shop_info"}},
        {"points that are no number", json(R"({"sku":[{"integral":"lots"}]})"), {"goodsName", "address", "guess_like"}},
        {"SKUs that are no list", json(R"({"sku":{"integral":5}})"), {"goodsName", "address", "guess_like"}},
        {"no record at all", Value(), {"goodsName", "address", "guess_like"}},
        {"a record that is a list", json(R"([{"goods_name":"x"}])"), {"goodsName", "address", "guess_like"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model->packagingGoodsInfo(c.record);
        EXPECT_EQ(typesOf(rows()), c.types);
    }

    // Every text is a text, and the limit a number, whatever arrived.
    model->packagingGoodsInfo(json(R"({"goods_name":5,"country_image":"","sku":[],"salepoint":null,
        "limit_buy_min_number":"3"})"));
    // Number 5 becomes the text "5" and the text "3" the number 3, while missing or null texts
    // become empty ones. Without an SKU the sku_info key is left out rather than stored empty, and
    // country_image is left out too.
    EXPECT_EQ(rows()[0], json(R"({"type":"goodsName","goods_name":"5","source":"","sale_type_name":"",
        "transport_type_name":"","salepoint":"","limit_buy_min_number":3})"));
    EXPECT_EQ(rows()[1], json(R"({"type":"address","source":""})"));
}

TEST_F(GoodsInfoModelTest, ANewRecordDropsTheRowsOfEarlierUpdates) {
    model->packagingGoodsInfo(goodsRecord());
    update(areaUpdate(promotion(), area()), "area_promotion");
    ASSERT_EQ(typesOf(rows()), kAreaUpdated);
    model->packagingGoodsInfo(goodsRecord());
    EXPECT_EQ(typesOf(rows()), kPackaged);
    // The address row starts afresh as well: the delivery and shop fields that the area update
    // wrote into it are gone.
    EXPECT_EQ(rowOfType(rows(), "address"), json(R"({"type":"address","source":"ht"})"));
}

// Area updates

TEST_F(GoodsInfoModelTest, AnAreaUpdateAddsItsRowsAroundTheAddress) {
    model->packagingGoodsInfo(goodsRecord());
    update(areaUpdate(promotion(), area()), "area_promotion");
    ASSERT_EQ(typesOf(rows()), kAreaUpdated);
    EXPECT_EQ(rows()[1], json(R"({"type":"coupon","goods_coupon":[{"key_no":"K1"}]})"));
    // The texts of the promotions end up in one row, with an empty line between them.
    EXPECT_EQ(rows()[2], json(R"({"type":"limit","description":"100 less 10\n\nfree post"})"));
    // The free_flag is not part of the reply. It is true here because appMsgs has an entry, and
    // false when a reply brings none.
    EXPECT_EQ(rows()[3], json(R"({"type":"address","source":"ht","delivery_message":"tomorrow","appMsgs":["a"],
        "appMsgsTitle":"T","free_flag":true,"sub_type":"serve","serve_message":"by the store","shop_name":"S",
        "telephone":"021"})"));
    EXPECT_EQ(rows()[6], json(R"({"type":"shop_goods","goods_data":[{"goods_id":9}]})"));
}

TEST_F(GoodsInfoModelTest, WithoutCouponsTheLimitRowComesRightUnderTheName) {
    model->packagingGoodsInfo(goodsRecord());
    // An empty coupon list makes no row, so the limit row moves up to index 1; a missing
    // hotGoodsList likewise makes no shop_goods row.
    update(areaUpdate(json(R"({"coupons":[],"promot":[{"description":"one"}]})"), json("{}")), "area_promotion");
    EXPECT_EQ(typesOf(rows()), (Types{"goodsName", "limit", "address", "integral", "shop_info"}));
    EXPECT_EQ(rows()[1]["description"].stringValue(), "one");
}

TEST_F(GoodsInfoModelTest, RepeatedAreaUpdatesKeepOneRowOfEachKind) {
    model->packagingGoodsInfo(goodsRecord());
    update(areaUpdate(promotion(), area()), "area_promotion");
    // Everything differs from the first update, down to the number of hot goods, so a row that was
    // kept instead of replaced would be noticed.
    update(areaUpdate(json(R"({"coupons":[{"key_no":"K2"}],"promot":[{"description":"two"}],"hotGoodsList":[1,2]})"),
                      area()),
           "area_promotion");
    ASSERT_EQ(typesOf(rows()), kAreaUpdated);
    EXPECT_EQ(rows()[1]["goods_coupon"][0]["key_no"].stringValue(), "K2");
    EXPECT_EQ(rows()[2]["description"].stringValue(), "two");
    EXPECT_EQ(rows()[6]["goods_data"].count(), 2u);

    // A promotion without any of the three lists takes their rows away again, while shop_info
    // stays because it came from the record.
    update(areaUpdate(json("{}"), area()), "area_promotion");
    EXPECT_EQ(typesOf(rows()), kPackaged);
}

TEST_F(GoodsInfoModelTest, TheRecommendationTitleStaysOnlyWhileThereAreHotGoods) {
    model->packagingGoodsInfo(json(R"({"goods_name":"no merchant"})"));
    update(areaUpdate(json(R"({"hotGoodsList":[{"goods_id":9}]})"), json("{}")), "area_promotion");
    EXPECT_EQ(typesOf(rows()), (Types{"goodsName", "address", "guess_like", "shop_goods"}));
    // Without hot goods the update removes the guess_like row too, although packaging had put it
    // there; a title over nothing would be left otherwise.
    update(areaUpdate(json(R"({"hotGoodsList":[]})"), json("{}")), "area_promotion");
    EXPECT_EQ(typesOf(rows()), (Types{"goodsName", "address"}));
}

TEST_F(GoodsInfoModelTest, AnAreaWithoutAServingShopClearsTheEarlierOne) {
    model->packagingGoodsInfo(goodsRecord());
    update(areaUpdate(promotion(), area()), "area_promotion");
    // This area has a shop name but no sub_type. Keeping the earlier "serve" would join the old
    // serving message to the new shop.
    update(areaUpdate(promotion(), json(R"({"shop_name":"other"})")), "area_promotion");
    const Value address = rowOfType(rows(), "address");
    EXPECT_FALSE(address["sub_type"]);
    EXPECT_FALSE(address["serve_message"]);
    EXPECT_EQ(address["shop_name"].stringValue(), "other");
}

TEST_F(GoodsInfoModelTest, AnAreaReplyOfTheWrongShapeChangesNoRowItCannotRead) {
    // In turn a text, a dictionary where the pair should be, a pair with nothing in it, and a pair
    // whose members are no dictionaries.
    const Value shapes[] = {Value("x"), json(R"({"a":1})"), Value::array({}), Value::array({Value(1), Value("a")})};
    for (const Value& data : shapes) {
        SCOPED_TRACE(data.description());
        model->packagingGoodsInfo(goodsRecord());
        update(data, "area_promotion");
        EXPECT_EQ(typesOf(rows()), kPackaged);
        // The address row is still written, as for an area that says nothing about delivery: an
        // empty message and no free delivery.
        EXPECT_EQ(rowOfType(rows(), "address"),
                  json(R"({"type":"address","source":"ht","delivery_message":"","free_flag":false})"));
    }
}

// Delivery updates

TEST_F(GoodsInfoModelTest, ADeliveryUpdateKeepsWhatItDoesNotBring) {
    model->packagingGoodsInfo(goodsRecord());
    update(json(R"({"delivery_message":"today","redKeyWord":"today","appMsgs":["free"],"appMsgsTitle":"Free"})"),
           "address");
    EXPECT_EQ(rowOfType(rows(), "address"), json(R"({"type":"address","source":"ht","delivery_message":"today",
        "redKeyWord":"today","appMsgs":["free"],"appMsgsTitle":"Free","free_flag":true})"));

    // The delivery message is the exception to keeping: when the reply lacks it, it becomes empty.
    // The earlier appMsgs and their title stay, and a new title without messages is not taken, yet
    // free_flag turns false because it follows this reply and not the kept messages.
    update(json(R"({"appMsgs":[],"appMsgsTitle":"ignored"})"), "address");
    EXPECT_EQ(rowOfType(rows(), "address"), json(R"({"type":"address","source":"ht","delivery_message":"",
        "redKeyWord":"today","appMsgs":["free"],"appMsgsTitle":"Free","free_flag":false})"));
}

TEST_F(GoodsInfoModelTest, ADeliveryUpdateWithoutAnAddressRowChangesNothing) {
    // Nothing has been packaged, so there is no address row to write to. The helper still demands
    // the callback, which has to come even when no row changes.
    update(json(R"({"delivery_message":"today"})"), "address");
    EXPECT_EQ(rows().count(), 0u);
}

// Removals and other types

TEST_F(GoodsInfoModelTest, UpdatesWithoutDataRemoveTheRowsOfTheirType) {
    model->packagingGoodsInfo(json(R"({"merchant_info":{}})"));
    update(areaUpdate(promotion(), area()), "area_promotion");
    ASSERT_EQ(typesOf(rows()), (Types{"goodsName", "coupon", "limit", "address", "guess_like", "shop_goods"}));

    // Without data the type alone says what to clear. "serve" takes the two serving fields out of
    // the address row and leaves the rest, such as the shop name.
    update(Value(), "serve");
    Value address = rowOfType(rows(), "address");
    EXPECT_FALSE(address["sub_type"]);
    EXPECT_FALSE(address["serve_message"]);
    EXPECT_EQ(address["shop_name"].stringValue(), "S");

    // A type that names nothing to remove leaves the list alone but still calls back.
    update(Value::null(), "anything");
    EXPECT_EQ(typesOf(rows()), (Types{"goodsName", "coupon", "limit", "address", "guess_like", "shop_goods"}));
    // "limit" clears more than the limit row: coupon, guess_like and shop_goods go with it, which
    // leaves the name and the address.
    update(Value(), "limit");
    EXPECT_EQ(typesOf(rows()), (Types{"goodsName", "address"}));
    update(Value(), "serve");   // nothing to clear: the callback still runs
}

TEST_F(GoodsInfoModelTest, DataOfAnotherTypeNeverCallsBack) {
    model->packagingGoodsInfo(goodsRecord());
    auto called = std::make_shared<int>(0);
    model->updateGoodsDataSource(area(), "area", [called] { ++*called; });
    // The queued change holds the model until it has run.
    ASSERT_TRUE(loop.runUntil([&] { return model.use_count() == 1; }));
    // Lets whatever the change may have queued run as well, so a late callback would be counted
    // before the check for zero.
    loop.runUntilIdle();
    EXPECT_EQ(*called, 0);
    EXPECT_EQ(typesOf(rows()), kPackaged);
}

// Threads

TEST_F(GoodsInfoModelTest, TheListATableHoldsIsNeverChangedUnderIt) {
    model->packagingGoodsInfo(goodsRecord());
    // Holds the list the way a table does between two reloads. Rows edited in place would make it
    // differ from what the table has already counted.
    const Value held = rows();
    const std::string before = held.JSONString();

    auto seenInCallback = std::make_shared<Types>();
    // The callback itself reads the rows, because that is the moment when a table would reload.
    model->updateGoodsDataSource(areaUpdate(promotion(), area()), "area_promotion",
                                 [this, seenInCallback] { *seenInCallback = typesOf(rows()); });
    ASSERT_TRUE(loop.runUntil([&] { return !seenInCallback->empty(); }));
    EXPECT_EQ(*seenInCallback, kAreaUpdated) << "the change is in place before the callback";
    EXPECT_EQ(held.JSONString(), before);
    EXPECT_FALSE(rows().isIdenticalTo(held));

    const Value updated = rows();
    const std::string afterUpdate = updated.JSONString();
    model->packagingGoodsInfo(goodsRecord());
    EXPECT_EQ(updated.JSONString(), afterUpdate) << "packaging makes a new list too";
}

TEST_F(GoodsInfoModelTest, AChangeBuiltBeforeANewRecordIsDroppedWhenItArrives) {
    model->packagingGoodsInfo(goodsRecord());
    auto called = std::make_shared<int>(0);
    // Built here and now; it reaches the table through the main queue.
    model->updateDeliveryInfo(json(R"({"delivery_message":"old goods"})"), [called] { ++*called; });
    // The loop has not run since the delivery update was built, so that change is still waiting,
    // made from the old record's rows. Applying it now would bring the old goods back.
    model->packagingGoodsInfo(json(R"({"goods_name":"new goods","source":"store"})"));
    // Dropping the change does not drop its callback, so a caller waiting for it is not left
    // hanging.
    ASSERT_TRUE(loop.runUntil([&] { return *called == 1; }));
    EXPECT_EQ(rows()[0]["goods_name"].stringValue(), "new goods");
    EXPECT_EQ(rowOfType(rows(), "address"), json(R"({"type":"address","source":"store"})"));

    // Later changes build on the new record.
    update(json(R"({"delivery_message":"new"})"), "address");
    EXPECT_EQ(rows()[0]["goods_name"].stringValue(), "new goods");
    EXPECT_EQ(rowOfType(rows(), "address")["delivery_message"].stringValue(), "new");
}

TEST_F(GoodsInfoModelTest, AreaUpdatesRacingMainThreadReadsAlwaysShowAWholeList) {
    // Has to be even, since the updates are sent in pairs.
    constexpr int kUpdates = 100;
    model->packagingGoodsInfo(goodsRecord());
    // Long lists of coupons and goods make each change take a while, so reads land in the middle of one.
    Value offers = promotion().mutableCopy();
    std::vector<Value> coupons, goods;
    for (int i = 0; i < 5000; ++i) {
        coupons.push_back(Value::dictionary({{"key_no", NSString::stringWithFormat("K%d", i)}}));
        goods.push_back(Value::dictionary({{"goods_id", i}}));
    }
    offers.setObject(Value::array(coupons), "coupons");
    offers.setObject(Value::array(goods), "hotGoodsList");
    std::vector<Value> updates;
    for (int i = 0; i < kUpdates; ++i) {
        // Shop name and delivery message carry the same number, S41 with D41 for instance. A list
        // that mixes two updates then gives itself away.
        Value shop = area().mutableCopy();
        shop.setObject(NSString::stringWithFormat("S%d", i), "shop_name");
        shop.setObject(NSString::stringWithFormat("D%d", i), "delivery_message");
        updates.push_back(areaUpdate(offers, shop));
    }
    // A plain counter and text are enough: the callbacks run on the main loop, which this same
    // thread pumps below.
    auto finished = std::make_shared<int>(0);
    auto lastShop = std::make_shared<std::string>();
    auto send = [&](const Value& data) {
        model->updateGoodsDataSource(data, "area_promotion", [this, finished, lastShop] {
            ++*finished;
            *lastShop = rowOfType(rows(), "address")["shop_name"].stringValue();
        });
    };

    // Updates go out two at a time (the lock puts them in order), and until both are in, the main
    // thread reads every row the way a table does, as often as the loop lets it.
    std::string torn;
    // One deadline covers all pairs. Once it has passed, the inner loops stop waiting and the
    // check of the finished count fails instead of the test hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int sent = 0; sent < kUpdates; sent += 2) {
        send(updates[sent]);
        send(updates[sent + 1]);
        // Waiting for both callbacks before the next pair goes out means that no more than two
        // updates ever compete, so the final list must come from update 98 or 99.
        while (*finished < sent + 2 && std::chrono::steady_clock::now() < deadline) {
            loop.runOnce(0);
            const Value list = rows();
            const Types types = typesOf(list);
            const Value address = rowOfType(list, "address");
            const std::string shop = address["shop_name"].stringValue();
            // Two states are whole: the packaged rows with no shop yet, or all the updated rows
            // with shop and message of one number. For shop "S41", substr(1) is "41" and the
            // message has to be "D41".
            const bool whole = (types == kPackaged && shop.empty()) ||
                               (types == kAreaUpdated && !shop.empty() &&
                                address["delivery_message"].stringValue() == "D" + shop.substr(1));
            // Keeps the first bad list only, so the failure prints the state where the trouble
            // began.
            if (!whole && torn.empty()) torn = list.JSONString();
        }
    }
    ASSERT_EQ(*finished, kUpdates);
    EXPECT_EQ(torn, "") << "a read saw a list in the middle of a change";
    ASSERT_EQ(typesOf(rows()), kAreaUpdated);
    // The last pair took the lock in either order; the list holds the one whose callback came last.
    EXPECT_TRUE(*lastShop == "S98" || *lastShop == "S99") << *lastShop;
    EXPECT_EQ(rowOfType(rows(), "address")["shop_name"].stringValue(), *lastShop);
}

}  // namespace
