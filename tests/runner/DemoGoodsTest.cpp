#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/StyleGuide_iPhone.h"
#include "platform/graphics/NSStringDrawing.h"
#include "tests/runner/DemoServiceFixture.h"

namespace {

using DemoGoodsTest = DemoServiceFixture;

// The shop a goods' detail names: its merchant, or the quick-delivery store it comes from.
std::string shopOf(const Value& goods) {
    const Value merchant = goods["merchant_info"];
    return merchant.isDictionary() && merchant.count() > 0 ? merchant["merchant_name"].stringValue() : goods["shop_name"].stringValue();
}

std::vector<std::string> idsOf(const Value& records, const char* key) {
    std::vector<std::string> ids;
    for (const Value& record : records.isArray() ? records.allValues() : std::vector<Value>()) ids.push_back(record[key].stringValue());
    return ids;
}

// A goods a person reaches (a shop's tile, quick delivery's milk, the home page's pick, the tote bag)
// opens as itself: its name, its price, its picture and its shop; a goods the demo sells not, or a bar
// code no goods bears, is answered as what the demo has no data for.
TEST_F(DemoGoodsTest, EachGoodsOpensAsItselfAndNoOtherGoodsStandsInForOne) {
    struct Case {
        const char* id;
        const char* name;
        const char* price;
        const char* picture;
        const char* shop;
    };
    for (const Case& c : {Case{"9012", "针织背心 V 领", "139", "goods-vest.png", "潮流服饰"},
                          Case{"2102", "纯牛奶 1L", "9.9", "goods-10.png", "张江店"},
                          Case{"1011", "智能手表 心率监测", "1299", "goods-11.png", "鸣凡百货 湖滨店"},
                          Case{"1001", "经典帆布托特包 大容量通勤款", "129", "goods-1.png", "帆布工坊"}}) {
        SCOPED_TRACE(c.id);
        const Value reply = request("goods/detail", std::string("goods_id=") + c.id);
        ASSERT_EQ(reply["code"].integerValue(), 200);
        const Value goods = reply["goods"];
        EXPECT_EQ(goods["goods_id"].stringValue(), c.id);
        EXPECT_EQ(goods["goods_name"].stringValue(), c.name);
        EXPECT_EQ(MoneyAmount::fromValue(goods["sku"][0]["sale_price"]).decimalText(), c.price);
        EXPECT_TRUE(goods["sku"][0]["images"][0].stringValue().ends_with(std::string("/pictures/") + c.picture));
        EXPECT_EQ(shopOf(goods), c.shop);
    }
    EXPECT_EQ(request("goods/detail", "goods_id=9012")["goods"]["merchant_info"]["merchant_id"].integerValue(), 9001);
    EXPECT_EQ(request("goods/detail", "goods_id=2102")["goods"]["store_code"].stringValue(), "2002") << "the store's own goods";

    EXPECT_EQ(request("goods/scan_buy", "c=6901234567892&lo=121.4&la=31.2&type=1")["goods"]["goods_id"].integerValue(), 1001)
        << "the bar code of the label the demo camera sees";
    EXPECT_TRUE(service.unanswered().empty());
    EXPECT_EQ(request("goods/detail", "goods_id=99999")["code"].integerValue(), 404);
    EXPECT_EQ(request("goods/scan_buy", "c=4006381333931&lo=121.4&la=31.2&type=1")["code"].integerValue(), 404);
    EXPECT_EQ(service.unanswered(), (std::vector<std::string>{"POST /v2.1/plumora/goods/detail", "POST /v2.1/plumora/goods/scan_buy"}));
}

// Under a goods' details stand its own shop's coupons, as the shop's home offers them, and a strip of
// the shop's other goods, whose prices show whole in the strip's small font: 40 points beside a market
// price (80 alone), the market price 37.
TEST_F(DemoGoodsTest, AGoodsShowsItsOwnShopsCouponsAndGoods) {
    struct Case {
        const char* goods;
        const char* shop;
    };
    const auto width = [](const std::string& price) { return sizeWithFont("￥" + price, StyleGuide_iPhone::smallFontStyle()).width; };
    for (const Case& c : {Case{"9012", "9001"}, Case{"1001", "301"}, Case{"3501", "3001"}, Case{"4001", "7001"}, Case{"1011", "8001"},
                          Case{"9021", "9002"}}) {
        SCOPED_TRACE(c.goods);
        const Value promotion = request("goods/area_promotion", std::string("goods_id=") + c.goods + "&channel=ZLV")["promotion"];
        const Value home = request("merchant", std::string("merchant_id=") + c.shop + "&page_index=0&keyword=");
        EXPECT_EQ(idsOf(promotion["coupons"], "templateId"), idsOf(home["coupons"], "templateId"));
        std::vector<std::string> others = idsOf(home["goodses"], "goods_id");
        std::erase(others, std::string(c.goods));
        others.resize(std::min<size_t>(others.size(), 6));
        EXPECT_EQ(idsOf(promotion["hotGoodsList"], "goods_id"), others);
        for (const Value& shown : promotion["hotGoodsList"].allValues()) {
            const std::string price = shown["sale_price"].stringValue(), market = shown["market_price"].stringValue();
            EXPECT_LE(width(price), market.empty() ? 80 : 40) << price;
            if (!market.empty()) {
                EXPECT_LE(width(market), 37) << market;
            }
        }
    }
    const Value vest = request("goods/area_promotion", "goods_id=9012&channel=ZLV")["promotion"];
    ASSERT_GT(vest["coupons"].count(), 0u);
    EXPECT_EQ(vest["coupons"][0]["merchantId"].integerValue(), 9001);
    EXPECT_EQ(vest["hotGoodsList"][0]["goods_name"].stringValue(), "羊毛大衣 双排扣");
    EXPECT_EQ(vest["hotGoodsList"][0]["sale_price"].stringValue(), "699") << "a price as the strip shows it";
}

// The freight the demo charges each parcel of an order is what the cart's tip says: a parcel of the
// mall ships free from the tip's amount of goods; a quick-delivery parcel from its cart's.
TEST_F(DemoGoodsTest, AParcelPaysFreightUntilItsGoodsComeToTheCartsTip) {
    struct Case {
        const char* goodsCode;
        const char* freight;   // the JSON text of the per-merchant freight
        const char* total;
    };
    for (const Case& c : {Case{"9015_9015-GREY_1,9016_9016-WHITE_2,9024_9024-RED_1", R"({"9001":"0.00","9002":"8.00"})", "8.00"},
                          Case{"9016_9016-WHITE_2", R"({"9001":"8.00"})", "8.00"},
                          Case{"9021_9021-01_1", R"({"9002":"8.00"})", "8.00"},
                          Case{"3505_3505-01_1", R"({"3001":"0.00"})", "0.00"},
                          Case{"9021_9021-01_1,9022_9022-01_1", R"({"9002":"0.00"})", "0.00"},
                          Case{"1001_1001-NAVY_1,9016_9016-WHITE_1", R"({"301":"0.00","9001":"8.00"})", "8.00"},
                          Case{"2101_2101-10_1", R"({"2002":"5.00"})", "5.00"},
                          Case{"2101_2101-10_2,2102_2102-1L_2", R"({"2002":"0.00"})", "0.00"},
                          Case{"99999_1_1", "{}", "0.00"}}) {
        SCOPED_TRACE(c.goodsCode);
        const Value freight = request("order/freight", std::string("area_id=310101&goods_code=") + c.goodsCode + "&delivery_way=0");
        ASSERT_EQ(freight["code"].integerValue(), 200);
        EXPECT_EQ(KZLibraries::jsonString(freight["merchant_freight"]).value_or(""), c.freight);
        EXPECT_EQ(freight["total_freight"].stringValue(), c.total);
    }
    EXPECT_NE(request("cart/list", "cartType=mall")["tips"].stringValue().find("¥99"), std::string::npos);
    EXPECT_NE(request("cart/list", "cartType=store")["tips"].stringValue().find("¥39"), std::string::npos);
}

// A cart with nothing in it has nothing to ship: neither cart shows its freight tip once emptied.
TEST_F(DemoGoodsTest, AnEmptyCartShowsNoFreightTip) {
    for (const char* type : {"mall", "store"}) {
        SCOPED_TRACE(type);
        const Value cart = request("cart/list", std::string("cartType=") + type);
        ASSERT_FALSE(cart["tips"].stringValue().empty());
        std::string keys;
        for (const Value& group : cart["cart"].allValues())
            for (const Value& goods : group["goods"].allValues())
                keys += (keys.empty() ? "" : ",") + goods["goods_id"].stringValue() + "_" + goods["selected_sku_code"].stringValue();
        EXPECT_EQ(request("cart/delete", "ids=" + keys)["code"].integerValue(), 200);
        const Value emptied = request("cart/list", std::string("cartType=") + type);
        EXPECT_EQ(emptied["cart"].count(), 0u);
        EXPECT_TRUE(emptied["tips"].stringValue().empty()) << emptied["tips"].stringValue();
    }
}

}  // namespace
