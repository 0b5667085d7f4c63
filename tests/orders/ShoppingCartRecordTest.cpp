/*
 * Checks how records of a cart reply become the values the cart works with: the quantity that may
 * be ordered, the selected SKU and its stock, validity, row keys, the goods code and exact prices.
 * The records are small JSON literals, so wrong kinds, absent fields and out-of-range numbers go
 * in as they would arrive. Stock links most of the tests: it comes from the selected SKU, caps the
 * quantity and helps decide validity.
 */
#include "orders/ShoppingCartRecord.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

Value json(const std::string& text) { return Value::JSONObjectWithData(text); }

// A recordGoods record of a cart/list reply with one SKU, the selected one, in stock as given.
Value recordGoods(const std::string& fields, const std::string& stock) {
    // The extra fields follow the defaults, so where a field is given twice, such as "is_deleted"
    // 0 and then 1, the later one must win; the validity test depends on that.
    return json(R"({"goods_id": 12, "selected_sku_code": "A1", "marketable": 1, "is_deleted": 0,
                    "sku": [{"sku_code": "A1", "sku_num": )" +
                stock + "}]" + (fields.empty() ? "" : ", ") + fields + "}");
}

}  // namespace

// The results are those of a floor, then the maximum, then the stock, which has the last word:
// minimum 4, maximum 9, stock 3 and quantity 1 is lifted to 4 and cut to 3. The floor is 1 when no
// minimum is set. A zero maximum means no limit beside a zero minimum, but admits nothing beside a
// minimum of 2.
TEST(ShoppingCartRecordTest, EffectiveQuantityKeepsWithinLimitsAndStock) {
    const struct {
        const char* name;
        const char* fields;
        const char* stock;
        NSInteger quantity;
    } cases[] = {
        {"no limits lift a zero to one", R"("limit_buy_min_number": 0, "limit_buy_max_number": 0, "quantity": 0)", "5",
         1},
        {"a minimum beside a zero maximum admits nothing",
         R"("limit_buy_min_number": 2, "limit_buy_max_number": 0, "quantity": 3)", "5", 0},
        {"stock caps the quantity", R"("quantity": 7)", "3", 3},
        {"the minimum lifts", R"("limit_buy_min_number": 2, "limit_buy_max_number": 5, "quantity": 1)", "10", 2},
        {"the maximum caps", R"("limit_buy_min_number": 2, "limit_buy_max_number": 5, "quantity": 9)", "10", 5},
        {"a maximum alone keeps the floor of one",
         R"("limit_buy_min_number": 0, "limit_buy_max_number": 5, "quantity": 0)", "10", 1},
        {"stock below the minimum wins", R"("limit_buy_min_number": 4, "limit_buy_max_number": 9, "quantity": 1)", "3",
         3},
        {"negative stock counts as none", R"("quantity": 2)", "-4", 0},
        {"a negative maximum admits nothing", R"("limit_buy_min_number": 1, "limit_buy_max_number": -5, "quantity": 2)",
         "10", 0},
        {"a negative quantity", R"("quantity": -3)", "5", 1},
        {"a quantity as text", R"("quantity": "4")", "5", 4},
        {"a huge quantity", R"("quantity": 1e300, "limit_buy_max_number": "99999999999999999999")", "5", 5},
        {"limits and quantity of the wrong kind",
         R"("limit_buy_min_number": [], "limit_buy_max_number": {}, "quantity": null)", "5", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Value record = recordGoods(c.fields, c.stock);
        // A literal that failed to parse could still give 0, which some rows expect, so the
        // record's kind is checked first.
        ASSERT_TRUE(record.isDictionary());
        EXPECT_EQ(ShoppingCartRecord::effectiveQuantity(record), c.quantity);
    }

    // No value stands for no limit, 0 for nothing admitted; a minimum of 2 turns an absent maximum
    // into 0.
    EXPECT_EQ(ShoppingCartRecord::maximumQuantity(recordGoods(R"("limit_buy_max_number": 0)", "5")), std::nullopt);
    EXPECT_EQ(ShoppingCartRecord::maximumQuantity(recordGoods(R"("limit_buy_min_number": 2)", "5")), 0);
    EXPECT_EQ(ShoppingCartRecord::minimumQuantity(recordGoods(R"("limit_buy_min_number": 2)", "5")), 2);
    EXPECT_EQ(ShoppingCartRecord::effectiveQuantity(Value()), 0);
}

// The cart writes the quantity it will send back into the reply's own record.
TEST(ShoppingCartRecordTest, UpdatingTheQuantityWritesANumberIntoTheRecordInPlace) {
    const Value reply = json(R"({"cart": [{"goods": [{"goods_id": 12, "selected_sku_code": "A1", "quantity": "7",
                                                      "sku": [{"sku_code": "A1", "sku_num": 3}]}]}]})");
    // Indexing hands out the reply's own dictionary, not a copy, which is why a write made through
    // record can be read back through reply below.
    const Value record = ShoppingCartRecord::cartOfReply(reply)[0]["goods"][0];
    EXPECT_EQ(ShoppingCartRecord::updateQuantity(record), 3);
    EXPECT_TRUE(reply["cart"][0]["goods"][0]["quantity"].isNumber());
    EXPECT_EQ(reply["cart"][0]["goods"][0]["quantity"].integerValue(), 3);
    EXPECT_EQ(ShoppingCartRecord::goodsCode({record}), "12_A1_3");
}

TEST(ShoppingCartRecordTest, TheSelectedSkuIsTheFirstWhoseCodeMatchesAsText) {
    // The bare text "7" is passed over because it is no dictionary. The number 7 then matches the
    // selected code as text and comes before the entry with stock 9, so the stock is 4.
    const Value record = json(R"({"selected_sku_code": "7", "sku": [
        {"sku_code": "A1", "sku_num": 1}, "7", {"sku_code": 7, "sku_num": 4}, {"sku_code": "7", "sku_num": 9}]})");
    EXPECT_EQ(ShoppingCartRecord::selectedSku(record)["sku_num"].integerValue(), 4);
    EXPECT_EQ(ShoppingCartRecord::stockWithGoodsInfo(record), 4);

    const Value unmatched = json(R"({"selected_sku_code": "B9", "sku": [{"sku_code": "A1", "sku_num": 5}]})");
    EXPECT_FALSE(ShoppingCartRecord::selectedSku(unmatched));
    EXPECT_EQ(ShoppingCartRecord::stockWithGoodsInfo(unmatched), 0);
    const Value skuNotAList = json(R"({"selected_sku_code": "A1", "sku": {"sku_code": "A1"}})");
    EXPECT_EQ(ShoppingCartRecord::stockWithGoodsInfo(skuNotAList), 0);
    EXPECT_EQ(ShoppingCartRecord::stockWithGoodsInfo(Value("A1")), 0);
}

TEST(ShoppingCartRecordTest, GoodsOffSaleDeletedOrOutOfStockAreInvalid) {
    EXPECT_FALSE(ShoppingCartRecord::isInvalidGood(recordGoods("", "1")));
    EXPECT_TRUE(ShoppingCartRecord::isInvalidGood(recordGoods("", "0")));
    EXPECT_TRUE(ShoppingCartRecord::isInvalidGood(recordGoods(R"("is_deleted": 1)", "5")));
    // The deletion flag counts when it is 1; a 2 leaves the goods valid.
    EXPECT_FALSE(ShoppingCartRecord::isInvalidGood(recordGoods(R"("is_deleted": 2)", "5")));
    EXPECT_TRUE(ShoppingCartRecord::isInvalidGood(recordGoods(R"("marketable": 0)", "5")));
    EXPECT_TRUE(ShoppingCartRecord::isInvalidGood(recordGoods(R"("selected_sku_code": "B9")", "5")));
    // In stock and not flagged as deleted, so the absent marketable field alone has to make it
    // invalid.
    const Value withoutMarketable = json(R"({"selected_sku_code": "A1", "sku": [{"sku_code": "A1", "sku_num": 5}]})");
    EXPECT_TRUE(ShoppingCartRecord::isInvalidGood(withoutMarketable));
    EXPECT_TRUE(ShoppingCartRecord::isInvalidGood(Value()));
}

TEST(ShoppingCartRecordTest, RowKeysAndTheGoodsCodeNameGoodsAndSku) {
    const Value first = json(R"({"goods_id": 12, "selected_sku_code": "A1", "quantity": 3})");
    // 4294967297 is 2^32 + 1 and would shrink to 1 in 32 bits. It also arrives as text, and the
    // SKU code as a number.
    const Value second = json(R"({"goods_id": "4294967297", "selected_sku_code": 8, "quantity": 1})");
    EXPECT_EQ(ShoppingCartRecord::primaryKey(first), "12_A1");
    EXPECT_EQ(ShoppingCartRecord::primaryKey(second), "4294967297_8");
    EXPECT_EQ(ShoppingCartRecord::primaryKey(json(R"({"goods_id": 5})")), "5_");
    EXPECT_EQ(ShoppingCartRecord::primaryKey(Value()), "");

    EXPECT_EQ(ShoppingCartRecord::goodsCode({first}), "12_A1_3");
    // The empty record is skipped without leaving an empty part between the commas.
    EXPECT_EQ(ShoppingCartRecord::goodsCode({first, Value(), second}), "12_A1_3,4294967297_8_1");
    EXPECT_EQ(ShoppingCartRecord::goodsCode({}), "");
}

// The cart's totals add unit prices times quantities; read exactly, they come to the cent.
TEST(ShoppingCartRecordTest, PricesAreReadExactlyForTheCartsSums) {
    const Value skus = json(R"([{"sale_price": 1234567.125, "market_price": "1300000"},
                                {"sale_price": 0.1, "market_price": 0.3},
                                {"sale_price": null, "market_price": "n/a"}])");
    MoneyAmount amount;
    MoneyAmount saving;
    // Quantities pair with the SKUs by index, so both lists need the same length. The sum is
    // 1234567.125 + 3 × 0.1 = 1234567.425; the third SKU adds nothing because null and "n/a" read
    // as zero.
    const NSInteger quantities[] = {1, 3, 2};
    for (NSUInteger i = 0; i < skus.count(); ++i) {
        const MoneyAmount sale = ShoppingCartRecord::salePrice(skus[i]);
        const MoneyAmount market = ShoppingCartRecord::marketPrice(skus[i]);
        amount += sale * quantities[i];
        // Held at zero or above, so a market price below the sale price could not lower the total.
        // The rows give 65432.875 + 0.6 = 65433.475.
        saving += std::max(MoneyAmount(), (market - sale) * quantities[i]);
    }
    EXPECT_EQ(amount.decimalText(), "1234567.425");
    EXPECT_EQ(amount.centsText(), "1234567.43");
    EXPECT_EQ(saving.decimalText(), "65433.475");
}

TEST(ShoppingCartRecordTest, OnlyANonEmptyListIsACart) {
    EXPECT_FALSE(ShoppingCartRecord::cartOfReply(json(R"({"code": 200, "cart": []})")));
    EXPECT_FALSE(ShoppingCartRecord::cartOfReply(json(R"({"code": 200, "cart": {"goods": []}})")));
    EXPECT_FALSE(ShoppingCartRecord::cartOfReply(json(R"({"code": 200})")));
    EXPECT_FALSE(ShoppingCartRecord::cartOfReply(Value()));
    // The group's contents are not looked at: one without goods still makes a cart.
    EXPECT_EQ(ShoppingCartRecord::cartOfReply(json(R"({"cart": [{"merchant_id": 5}]})")).count(), 1u);

    EXPECT_TRUE(ShoppingCartRecord::hasOnlineCoupons(json(R"({"onlineCoupons": [{"coupon_code": "C1"}]})")));
    EXPECT_FALSE(ShoppingCartRecord::hasOnlineCoupons(json(R"({"onlineCoupons": []})")));
    EXPECT_FALSE(ShoppingCartRecord::hasOnlineCoupons(json(R"({"onlineCoupons": "C1"})")));
}
