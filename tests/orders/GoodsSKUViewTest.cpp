#include "orders/GoodsSKUView_iPhone.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZImageView.h"
#include "KZLibraries/KZLabel.h"
#include "common/ProgressHUD_iPhone.h"
#include "common/ShownPanels.h"
#include "common/StoreHomeScreen.h"
#include "orders/GoodsSKUView_iPhoneDelegate.h"
#include "orders/ShoppingCartNotifications.h"
#include "platform/clients/LocalAnalytics.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIScrollView.h"
#include "quick_delivery/TavioShoppingCartOperationView_iPhone.h"
#include "tests/core/SavedScreen.h"
#include "tests/orders/CartScreenFixture.h"

namespace {

const char* const kAddPath = "/v2.1/plumora/cart/add";
const char* const kSplitPath = "/v2.1/plumora/order/split_parcel";
const char* const kDetailPath = "/v2.1/plumora/goods/detail";

// The price is a Value because records carry it both as text ("59.9") and as a number (65). The
// specification is a run of "group:value;" pairs, and an empty one makes a goods with nothing to
// choose. Without images the key is still there, holding an empty array.
Value skuRow(const std::string& code, long long stock, Value price, const std::string& specification,
          std::vector<std::string> images = {}) {
    Value pictures = Value::mutableArray();
    for (const auto& image : images) pictures.addObject(Value(image));
    return Value::mutableDictionary({{"sku_code", code},
                                     {"sku_name", "Shirt " + code},
                                     {"sku_num", stock},
                                     {"sale_price", std::move(price)},
                                     {"images", pictures},
                                     {"skuspec_data", specification}});
}

// Limits of 0 and 0 leave the stock as the only bound. A maximum of 0 beside a minimum above 0 is
// another matter: it admits no quantity, as the stepper test shows.
Value goodsWith(std::vector<Value> skus, long long minimum = 0, long long maximum = 0) {
    return Value::mutableDictionary({{"goods_id", 77},
                                     {"goods_name", "Linen shirt"},
                                     {"limit_buy_min_number", minimum},
                                     {"limit_buy_max_number", maximum},
                                     {"sku", Value::mutableArray(std::move(skus))}});
}

// The three SKUs of a shirt: red S (3 in stock), red M (none), blue M (2).
Value shirt() {
    // The numbers the tests lean on: stock adds up to 3 + 0 + 2 = 5, prices run from 59.9 to 65,
    // and red M, being out of stock, is what makes M unavailable once red is chosen.
    return goodsWith({skuRow("R-S", 3, "59.9", "color:red;size:S;", {"http://127.0.0.1:1/red-s.png"}),
                      skuRow("R-M", 0, "62", "color:red;size:M;"), skuRow("B-M", 2, 65, "color:blue;size:M;")});
}

// Takes the choice out of the sheet's own record during the callback, so a test can compare it
// later whatever has become of the sheet.
class ChoiceListener : public GoodsSKUView_iPhoneDelegate {
public:
    void goodsSKUViewDidConfirmOperation(GoodsSKUView_iPhone& sheet) override {
        ++confirmations;
        chosen = sheet.goodsInfo()["selected_sku_code"].stringValue();
        quantity = sheet.goodsInfo()["quantity"].integerValue();
    }
    int confirmations = 0;
    std::string chosen;
    NSInteger quantity = 0;
};

// Stands for the sheet's two flags: Both sets the cart flag and the purchase flag, Delegate
// neither. With both set, Confirm takes the purchase road.
enum class Mode { AddToCart, BuyNow, Delegate, Both };

class GoodsSKUViewTest : public CartScreenFixture {
protected:
    void SetUp() override {
        CartScreenFixture::SetUp();
        // The block captures this and the centre is shared, so the token has to be handed back in
        // TearDown; otherwise a later notification would count into a fixture that is gone.
        cartChanges = NSNotificationCenter::defaultCenter().addObserverForName(
            userShoppingCartDidChangeNotificationName, nullptr, [this](const NSNotification&) { ++cartChangeCount; });
    }
    void TearDown() override {
        NSNotificationCenter::defaultCenter().removeObserverToken(cartChanges);
        CartScreenFixture::TearDown();
    }

    // A sheet over the tab bar shell in the given mode, let go by the test as callers let it go.
    // clockStep: how far the clock moves once the sheet is shown (0: not at all, so that what the
    // sheet sets on the clock after its fetch is still to come).
    std::weak_ptr<GoodsSKUView_iPhone> makeSheet(Mode mode, const std::optional<Value>& record, int64_t goodsId = 0,
                                                 double clockStep = 0.5) {
        // Modes, delegate and data are set before show, because show acts on them at once: a goods
        // without specifications may be added to the cart without the sheet ever rising.
        auto sheet = make<GoodsSKUView_iPhone>(&GoodsSKUView_iPhone::initWithFrame, navigation->view()->bounds());
        sheet->setIsAddToShoppingCart(mode == Mode::AddToCart || mode == Mode::Both);
        sheet->setIsPurchaseNow(mode == Mode::BuyNow || mode == Mode::Both);
        sheet->setDelegate(listener);
        if (record) sheet->setGoodsInfo(*record);
        // 0 stands for no id, and then the sheet works from the record alone. An id without a
        // record makes it fetch the goods.
        if (goodsId) sheet->setGoodsId(goodsId);
        shell->view()->addSubview(sheet);
        sheet->show();
        driver.pump(clockStep);
        // The local strong pointer ends here, leaving the view hierarchy and the sheet's own
        // pending work to keep it alive. The weak pointer may already be empty if the sheet
        // finished within clockStep.
        return sheet;
    }
    std::shared_ptr<GoodsSKUView_iPhone> open(Mode mode, const Value& record) {
        auto sheet = makeSheet(mode, record).lock();
        // A function that returns a value cannot use ASSERT, so a missing sheet is recorded as a
        // failure and null is returned. The pointer handed back keeps the sheet alive, so tests
        // that check its freeing must let it go first.
        EXPECT_TRUE(sheet);
        return sheet;
    }
    bool tapValue(const std::shared_ptr<GoodsSKUView_iPhone>& sheet, NSInteger group, NSInteger value) {
        return driver.tap(sheet->valueButton(group, value));
    }
    // The value buttons that are disabled, as "group:value".
    static std::vector<std::string> disabledValues(const GoodsSKUView_iPhone& sheet) {
        // Collected group by group and value by value, so expected lists must be in that order:
        // "color:blue" comes before "size:M".
        std::vector<std::string> disabled;
        for (size_t group = 0; group < sheet.skuKeyList().size(); ++group) {
            for (size_t value = 0; value < sheet.skuValueList()[group].size(); ++value) {
                const auto button = sheet.valueButton(static_cast<NSInteger>(group), static_cast<NSInteger>(value));
                if (button && !button->isEnabled()) {
                    disabled.push_back(sheet.skuKeyList()[group] + ":" + sheet.skuValueList()[group][value]);
                }
            }
        }
        return disabled;
    }
    static std::string quantityShown(const GoodsSKUView_iPhone& sheet) {
        // A button without a title reads as empty text, which differs from "0", the quantity shown
        // when nothing can be bought.
        return sheet.quantityButton()->titleForState(UIControlStateNormal).value_or("");
    }
    void answer(const char* path, const std::string& json) {
        // The text is captured by value because the handler runs when a request arrives, long
        // after the caller's string has gone.
        standIn.on(path, [json](const StandInRequest&) { return Reply::json(json); });
    }

    std::shared_ptr<ChoiceListener> listener = std::make_shared<ChoiceListener>();
    uint64_t cartChanges = 0;
    int cartChangeCount = 0;
};

// Groups, values and disabling

TEST_F(GoodsSKUViewTest, GroupsAndValuesInTheOrderTheyFirstAppear) {
    const auto sheet = open(Mode::AddToCart, shirt());
    EXPECT_EQ(sheet->skuKeyList(), (std::vector<std::string>{"color", "size"}));
    // Red appears in two SKUs but is listed once, and blue comes second because it first turns up
    // in the third SKU. These positions are the indexes that the taps and selectedIndexList use.
    EXPECT_EQ(sheet->skuValueList(), (std::vector<std::vector<std::string>>{{"red", "blue"}, {"S", "M"}}));
    // -1 marks a group in which nothing is chosen.
    EXPECT_EQ(sheet->selectedIndexList(), (std::vector<NSInteger>{-1, -1}));
    EXPECT_TRUE(sheet->valueButton(0, 1));
    // A tag is (group + 1) * 1000 + value: group 0, value 1 gives 1001, and group 1, value 0 gives
    // 2000.
    EXPECT_EQ(sheet->valueButton(0, 1)->tag(), 1001);
    EXPECT_EQ(sheet->valueButton(1, 0)->tag(), 2000);
    EXPECT_EQ(sheet->alpha(), 1);
    EXPECT_EQ(sheet->containerView()->transform().ty, 0) << "risen";
    EXPECT_EQ(CGRectGetMaxY(sheet->containerView()->frame()), sheet->bounds().size.height);
}

TEST_F(GoodsSKUViewTest, ValuesThatCannotLeadToAnSkuInStockAreDisabled) {
    struct Case {
        const char* name;
        std::vector<std::pair<NSInteger, NSInteger>> taps;
        std::vector<std::string> disabled;
    };
    // A value is disabled when no SKU in stock joins it with the choice in another group. The
    // choice in its own group does not count against it, which is why blue stays enabled after red
    // alone. With red and S chosen, blue fails for want of a blue S, and M because red M has no
    // stock.
    const Case cases[] = {
        {"nothing chosen: red and M each have an SKU in stock", {}, {}},
        {"red: M is disabled", {{0, 0}}, {"size:M"}},
        {"blue: S is disabled", {{0, 1}}, {"size:S"}},
        {"M: red is disabled (red M has none)", {{1, 1}}, {"color:red"}},
        {"red, then red again: nothing chosen", {{0, 0}, {0, 0}}, {}},
        {"red and S: blue goes with no S, M with no red", {{0, 0}, {1, 0}}, {"color:blue", "size:M"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto sheet = open(Mode::AddToCart, shirt());
        for (const auto& [group, value] : c.taps) ASSERT_TRUE(tapValue(sheet, group, value));
        EXPECT_EQ(disabledValues(*sheet), c.disabled);
        // Taken off before the next case, so that the sheets do not pile up in the shell and cover
        // one another's buttons.
        sheet->removeFromSuperview();
    }
}

TEST_F(GoodsSKUViewTest, HeaderDescribesTheWholeGoodsUntilOneSkuIsLeft) {
    const auto sheet = open(Mode::AddToCart, shirt());
    EXPECT_EQ(sheet->goodsNameLabel()->text(), "Linen shirt");
    // The range spans the lowest and highest SKU price, and the stock is the sum over the SKUs, 3
    // + 0 + 2.
    EXPECT_EQ(sheet->goodsPriceLabel()->text(), "￥59.9~￥65");
    EXPECT_EQ(sheet->goodsStockLabel()->text(), "Stock: 5 pcs");
    EXPECT_FALSE(sheet->goodsInfo()["selected_sku_code"]);

    ASSERT_TRUE(tapValue(sheet, 0, 0));   // red: S and M still possible
    // Red M still counts as a match here although it has no stock. Being disabled for tapping and
    // being left out of the header are separate matters, so red alone does not yet settle on red
    // S.
    EXPECT_EQ(sheet->goodsNameLabel()->text(), "Linen shirt");
    ASSERT_TRUE(tapValue(sheet, 1, 0));   // S
    EXPECT_EQ(sheet->goodsNameLabel()->text(), "Shirt R-S");
    EXPECT_EQ(sheet->goodsPriceLabel()->text(), "￥59.9");
    EXPECT_EQ(sheet->goodsStockLabel()->text(), "Stock: 3 pcs");
    EXPECT_EQ(sheet->goodsStock(), 3);
    EXPECT_EQ(sheet->goodsInfo()["selected_sku_code"].stringValue(), "R-S");
    EXPECT_TRUE(sheet->valueButton(0, 0)->isSelected());
    EXPECT_TRUE(sheet->valueButton(1, 0)->isSelected());

    // 1 to 3.
    EXPECT_EQ(quantityShown(*sheet), "1");
    EXPECT_FALSE(sheet->minusButton()->isEnabled());
    // Starting from 1, two taps reach the stock of 3 and the other two change nothing. Their
    // results are not asserted because the button is disabled by then.
    for (int i = 0; i < 4; ++i) driver.tap(sheet->plusButton());
    EXPECT_EQ(quantityShown(*sheet), "3");
    EXPECT_FALSE(sheet->plusButton()->isEnabled());
    EXPECT_EQ(sheet->goodsInfo()["quantity"].integerValue(), 3);

    // Blue M has only 2: the quantity follows the stock down.
    ASSERT_TRUE(tapValue(sheet, 1, 0));   // S off
    // S has to go first: there is no blue S, so blue is disabled while S is chosen. Choosing blue
    // then replaces red, as a group holds one choice at a time.
    ASSERT_TRUE(tapValue(sheet, 0, 1));   // blue: red cleared
    ASSERT_TRUE(tapValue(sheet, 1, 1));   // M
    EXPECT_EQ(sheet->goodsInfo()["selected_sku_code"].stringValue(), "B-M");
    EXPECT_EQ(quantityShown(*sheet), "2");
    EXPECT_EQ(sheet->goodsStockLabel()->text(), "Stock: 2 pcs");
}

TEST_F(GoodsSKUViewTest, TheWholeGoodsStockStopsAtTheLargestCount) {
    // The largest count plus 1 would overflow a signed sum, so the total has to stop at the limit
    // instead of wrapping to a negative stock.
    const auto sheet = open(Mode::AddToCart, goodsWith({skuRow("R-S", NSIntegerMax, "1", "color:red;size:S;"),
                                                        skuRow("B-M", 1, "1", "color:blue;size:M;")}));
    EXPECT_EQ(sheet->goodsStockLabel()->text(), "Stock: 9223372036854775807 pcs");
    EXPECT_EQ(sheet->goodsStock(), NSIntegerMax);
}

TEST_F(GoodsSKUViewTest, PreselectionFollowsTheRecordsSkuWithItsClosingSemicolons) {
    struct Case {
        const char* name;
        Value record;
        std::vector<NSInteger> chosen;
    };
    Value withCode = shirt();
    withCode.setObject(Value("B-M"), "selected_sku_code");
    // B-M ends in "size:M" with no semicolon. M is still listed as a value but is not matched for
    // preselection, so color is chosen and size stays at -1.
    Value unclosed = goodsWith({skuRow("R-S", 3, "59.9", "color:red;size:S;"), skuRow("B-M", 2, 65, "color:blue;size:M")});
    unclosed.setObject(Value("B-M"), "selected_sku_code");
    // The same pairs written with full-width colons and semicolons have to split into the same
    // groups and values as the plain ones.
    Value fullWidth = goodsWith({skuRow("R-S", 3, "59.9", "color：red；size：S；"), skuRow("B-M", 2, 65, "color：blue；size：M；")});
    fullWidth.setObject(Value("R-S"), "selected_sku_code");
    Value unknown = shirt();
    unknown.setObject(Value("X"), "selected_sku_code");
    // The expected indexes point into the value lists: blue and M are each second in their group,
    // giving {1, 1}, while red and S are first, giving {0, 0}.
    const Case cases[] = {
        {"blue M", withCode, {1, 1}},
        {"without the last closing semicolon only blue", unclosed, {1, -1}},
        {"full-width separators alike", fullWidth, {0, 0}},
        {"a code of no SKU chooses nothing", unknown, {-1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto sheet = open(Mode::AddToCart, c.record);
        EXPECT_EQ(sheet->selectedIndexList(), c.chosen);
        sheet->removeFromSuperview();
    }
    const auto sheet = open(Mode::AddToCart, fullWidth);
    EXPECT_EQ(sheet->skuKeyList(), (std::vector<std::string>{"color", "size"}));
    // Preselecting a value in both groups narrows the goods to one SKU just as taps do, so the
    // code is written back without any tap.
    EXPECT_EQ(sheet->goodsInfo()["selected_sku_code"].stringValue(), "R-S");
}

TEST_F(GoodsSKUViewTest, OddRecordsNeverFail) {
    // Code A occurs twice, with prices 1 and 2. Three rows become two: A at price 2 in the first
    // place, then B.
    Value manyCodes = goodsWith({skuRow("A", 1, "1", "color:red;"), skuRow("A", 4, "2", "color:blue;"), skuRow("B", 1, "3", "color:red;")});
    const auto duplicates = open(Mode::AddToCart, manyCodes);
    const Value kept = duplicates->goodsInfo()["sku"];
    ASSERT_EQ(kept.count(), 2u) << "the later record of a code stays, in its place";
    EXPECT_EQ(kept[0]["sale_price"].stringValue(), "2");
    EXPECT_EQ(kept[1]["sku_code"].stringValue(), "B");
    EXPECT_EQ(manyCodes["sku"].count(), 3u) << "the caller's record is left as it was";
    duplicates->removeFromSuperview();

    // The shapes tried are a text where the SKU list belongs, a list holding null and a number, a
    // specification with stray colons and empty parts beside null images, and a record that is
    // only text. Nothing is expected of them but that showing and tapping do no harm.
    for (const Value& record :
         {Value::mutableDictionary({{"sku", "none"}}), Value::mutableDictionary({{"sku", Value::array({Value::null(), 5})}}),
          goodsWith({Value::mutableDictionary({{"skuspec_data", "a:b:c;:;x;"}, {"images", Value::null()}})}), Value("text")}) {
        SCOPED_TRACE(record.description());
        const auto weak = makeSheet(Mode::Delegate, record);
        // The sheet may already have ended by itself, so its buttons are tapped only if it is
        // still there.
        if (const auto sheet = weak.lock()) {
            driver.tap(sheet->confirmButton());
            driver.tap(sheet->plusButton());
            sheet->removeFromSuperview();
        }
    }
}

TEST_F(GoodsSKUViewTest, AGroupKeepsItsFirstThousandValues) {
    std::vector<Value> skus;
    // Each row has its own code, so none is dropped as a duplicate; the values run from "0" to
    // "1002", three more than a group keeps.
    for (int i = 0; i < 1003; ++i) skus.push_back(skuRow("C" + std::to_string(i), 1, "1", "n:" + std::to_string(i) + ";"));
    auto sheet = make<GoodsSKUView_iPhone>(&GoodsSKUView_iPhone::initWithFrame, navigation->view()->bounds());
    // The sheet is neither added to a view nor shown: setting the record is enough to build the
    // lists and the buttons.
    sheet->setGoodsInfo(goodsWith(std::move(skus)));
    ASSERT_EQ(sheet->skuValueList().size(), 1u);
    EXPECT_EQ(sheet->skuValueList()[0].size(), 1000u);
    // The last kept value has tag 1000 + 999 = 1999. One more would be 2000, which is the tag of
    // the second group's first value.
    EXPECT_EQ(sheet->valueButton(0, 999)->tag(), 1999);
    EXPECT_FALSE(sheet->valueButton(1, 0)) << "no value spills into the next group's tags";
}

// Three groups can leave no SKU

TEST_F(GoodsSKUViewTest, ChoicesThatNoSkuCarriesTogetherBuyNothing) {
    // Of a:1, b:1 and c:2 any two occur together in some SKU (111, 122 and 212 in turn), yet none
    // carries the three. Disabling looks at pairs, so this dead end can be reached by tapping.
    const Value record = goodsWith({skuRow("111", 1, "10", "a:1;b:1;c:1;"), skuRow("122", 1, "20", "a:1;b:2;c:2;"),
                                    skuRow("212", 1, "30", "a:2;b:1;c:2;")});
    const auto sheet = open(Mode::AddToCart, record);
    ASSERT_TRUE(tapValue(sheet, 0, 0));
    ASSERT_TRUE(tapValue(sheet, 1, 0));
    EXPECT_EQ(sheet->goodsInfo()["selected_sku_code"].stringValue(), "111") << "a:1 and b:1 leave one SKU";
    ASSERT_TRUE(sheet->valueButton(2, 1)->isEnabled()) << "c:2 goes with a:1 and with b:1, just not with both";
    ASSERT_TRUE(tapValue(sheet, 2, 1));
    EXPECT_TRUE(sheet->selectedSKUsInfo().empty());
    EXPECT_EQ(sheet->goodsNameLabel()->text(), "Linen shirt") << "the goods as a whole";
    // After two taps the record held "111". The third leaves no SKU, and the old code has to be
    // removed again, or Confirm could buy a goods that no longer matches the choice.
    EXPECT_FALSE(sheet->goodsInfo()["selected_sku_code"]) << "no SKU to record";
    standIn.clearRequests();
    ASSERT_TRUE(driver.tap(sheet->confirmButton()));
    EXPECT_EQ(tipText(), localized("GoodsStockIsNotEnough"));
    // Gives a request, had Confirm started one, time to show up before the count is read.
    driver.pump(0.5);
    EXPECT_EQ(standIn.requestCount(), 0u);
    EXPECT_EQ(sheet->superview(), shell->view()) << "the sheet stays";
}

// Quantity

TEST_F(GoodsSKUViewTest, TheStepperKeepsWithinTheLimitsAndTheStock) {
    // Minimum 2, maximum 5, stock 3: the quantity asked for, 1, is raised to 2, and the stock is
    // the tighter upper bound, so the stepper moves between 2 and 3.
    Value one = goodsWith({skuRow("ONE", 3, "5", "")}, 2, 5);
    one.setObject(Value(1), "quantity");
    const auto sheet = open(Mode::BuyNow, one);
    EXPECT_EQ(sheet->superview(), shell->view()) << "buy now shows the sheet for the quantity";
    EXPECT_EQ(quantityShown(*sheet), "2") << "raised to the minimum";
    ASSERT_TRUE(driver.tap(sheet->plusButton()));
    EXPECT_EQ(quantityShown(*sheet), "3");
    driver.tap(sheet->plusButton());
    EXPECT_EQ(quantityShown(*sheet), "3") << "the stock";
    ASSERT_TRUE(driver.tap(sheet->minusButton()));
    EXPECT_EQ(quantityShown(*sheet), "2");
    TipsHUD_iPhone::resetForTesting();
    // At a minimum set by the goods the minus button still takes the tap and explains itself with
    // a tip. Without such a minimum it is simply disabled at 1, as the header test shows.
    ASSERT_TRUE(driver.tap(sheet->minusButton()));
    EXPECT_EQ(quantityShown(*sheet), "2");
    EXPECT_EQ(tipText(), localized("GoodsQuantityCanNotLessThanMinimun"));
    sheet->removeFromSuperview();

    const auto unlimited = open(Mode::BuyNow, goodsWith({skuRow("ONE", 3, "5", "")}));
    EXPECT_EQ(quantityShown(*unlimited), "1");
    // With no limits set, three taps from 1 end at the stock of 3, so a maximum of 0 is not read
    // as a cap here.
    for (int i = 0; i < 3; ++i) driver.tap(unlimited->plusButton());
    EXPECT_EQ(quantityShown(*unlimited), "3");
    unlimited->removeFromSuperview();

    const auto capped = open(Mode::BuyNow, goodsWith({skuRow("ONE", 9, "5", "")}, 1, 2));
    driver.tap(capped->plusButton());
    EXPECT_EQ(quantityShown(*capped), "2");
    TipsHUD_iPhone::resetForTesting();
    // The stock of 9 would allow more, so it is the goods' maximum of 2 that stops the count. As
    // with the minimum, the button stays tappable and shows a tip; the tips were reset just
    // before, so the text read is from this tap.
    ASSERT_TRUE(driver.tap(capped->plusButton()));
    EXPECT_EQ(tipText(), localized("GoodsQuantityCanNotGreaterThanMaximun"));
    capped->removeFromSuperview();

    const auto none = open(Mode::BuyNow, goodsWith({skuRow("ONE", 9, "5", "")}, 3, 0));
    EXPECT_EQ(quantityShown(*none), "0") << "a maximum of 0 beside a minimum admits nothing";
    standIn.clearRequests();
    ASSERT_TRUE(driver.tap(none->confirmButton()));
    EXPECT_EQ(tipText(), localized("PleaseSelectGoodsQuantity"));
    EXPECT_EQ(standIn.requestCount(), 0u);
}

TEST_F(GoodsSKUViewTest, ConfirmAsksForEveryGroupFirst) {
    // Both SKUs are red, which leaves color with a single value, and still it has to be tapped.
    // Confirm names the first group without a choice, so size is asked for only after color is
    // settled.
    const auto sheet = open(Mode::AddToCart, goodsWith({skuRow("A", 3, "1", "color:red;size:S;"), skuRow("B", 3, "1", "color:red;size:M;")}));
    EXPECT_EQ(sheet->selectedIndexList(), (std::vector<NSInteger>{-1, -1})) << "not even a group's only value";
    ASSERT_TRUE(driver.tap(sheet->confirmButton()));
    EXPECT_EQ(tipText(), localized("PleaseSelect") + "color");
    tapValue(sheet, 0, 0);
    ASSERT_TRUE(driver.tap(sheet->confirmButton()));
    EXPECT_EQ(tipText(), localized("PleaseSelect") + "size");
    EXPECT_EQ(standIn.requestCount(), 0u);
}

// Adding to the cart

TEST_F(GoodsSKUViewTest, AddSendsTheChosenSkuThenTellsTheAppAndGoes) {
    // Being signed in adds user_id and access_token to the request. With nobody signed in the add
    // request carries user_id=0 and no token, as later tests expect.
    signIn(42, "t0k");
    answer(kAddPath, R"({"code":200,"message":"ok","cart_num_mall":3})");
    std::weak_ptr<GoodsSKUView_iPhone> weak;
    {
        const auto sheet = open(Mode::AddToCart, shirt());
        // The strong pointer lives only inside this block. Were it kept longer, the weak one could
        // not show that the sheet is freed after the add.
        weak = sheet;
        tapValue(sheet, 0, 0);
        tapValue(sheet, 1, 0);
        driver.tap(sheet->plusButton());
        ASSERT_TRUE(driver.tap(sheet->confirmButton()));
    }
    ASSERT_TRUE(waitUntil([&] { return cartChangeCount > 0; }));
    const StandInRequest request = standIn.lastRequest();
    EXPECT_EQ(request.path, kAddPath);
    // Quantity 2 is the starting 1 plus one tap on plus. The whole text is compared, so the order
    // of the parameters matters as well.
    EXPECT_EQ(request.parameterText, "user_id=42&access_token=t0k&goods_id=77&sku_code=R-S&quantity=2");
    EXPECT_EQ(tipText(), localized("GoodsHasAddedToShoppingCart"));
    EXPECT_TRUE(ignoring()) << "no touches until the sheet has gone";
    bool counted = false;
    for (const Value& entry : LocalAnalytics::entries()) {
        counted = counted || entry["id"].stringValue() == "EVENT_ADD_SHOPPING_CART";
    }
    EXPECT_TRUE(counted);
    driver.pump(0.5);
    EXPECT_FALSE(weak.lock()) << "gone and freed";
    EXPECT_FALSE(ignoring());
    // Read after the sheet has been freed, so that the end of the page view is in the log beside
    // its beginning.
    std::vector<std::string> pages;
    for (const Value& entry : LocalAnalytics::entries()) {
        if (entry["page"].stringValue() == "GoodsSKUView_iPhone") pages.push_back(entry["kind"].stringValue());
    }
    EXPECT_EQ(pages, (std::vector<std::string>{"page_begin", "page_end"})) << "counted as a page while it lived";
}

TEST_F(GoodsSKUViewTest, ARefusedAddKeepsTheSheetAndAFailedOneAsWell) {
    // Here the server answers properly and refuses in the body, so there is a message to show.
    // Further down the request itself fails with status 500, and both have to leave the shown
    // sheet in place for another try.
    answer(kAddPath, R"({"code":500,"message":"Sold out just now"})");
    const auto sheet = open(Mode::AddToCart, shirt());
    tapValue(sheet, 0, 1);
    tapValue(sheet, 1, 1);
    ASSERT_TRUE(driver.tap(sheet->confirmButton()));
    ASSERT_TRUE(waitUntil([&] { return tipText() == "Sold out just now"; }));
    EXPECT_EQ(standIn.lastRequest().parameterText, "user_id=0&goods_id=77&sku_code=B-M&quantity=1") << "nobody signed in";
    driver.pump(1);
    EXPECT_EQ(sheet->superview(), shell->view());
    EXPECT_EQ(cartChangeCount, 0);
    EXPECT_FALSE(ignoring());

    // The reply is held for a second of the driver's clock, which leaves time to see the sheet in
    // its requesting state.
    standIn.on(kAddPath, [](const StandInRequest&) { return Reply::status(500).delayedOnClock(1); });
    standIn.clearRequests();
    ASSERT_TRUE(driver.tap(sheet->confirmButton()));
    EXPECT_TRUE(sheet->isRequesting());
    // The reply must be held before the clock moves; pumping earlier could spend the second before
    // the request had even arrived.
    ASSERT_TRUE(waitUntil([&] { return standIn.heldReplies() == 1; }));
    driver.pump(1);
    ASSERT_TRUE(waitUntil([&] { return !sheet->isRequesting(); }));
    EXPECT_EQ(standIn.requestCount(), 1u);
    driver.pump(1);
    EXPECT_EQ(sheet->superview(), shell->view()) << "a presented sheet stays after a failure";
    EXPECT_FALSE(ignoring());
}

TEST_F(GoodsSKUViewTest, AGoodsWithoutSpecificationsIsAddedAtOnce) {
    answer(kAddPath, R"({"code":200})");
    // An empty specification leaves no group to choose from, so show itself sends the add with
    // quantity 1 and Confirm is never tapped.
    const auto weak = makeSheet(Mode::AddToCart, goodsWith({skuRow("ONLY", 4, "5", "")}));
    ASSERT_TRUE(waitUntil([&] { return cartChangeCount > 0; }));
    EXPECT_EQ(standIn.lastRequest().parameterText, "user_id=0&goods_id=77&sku_code=ONLY&quantity=1");
    if (const auto sheet = weak.lock()) {
        EXPECT_EQ(sheet->alpha(), 0) << "never presented";
    }
    driver.pump(0.5);
    EXPECT_FALSE(weak.lock());
    EXPECT_FALSE(ignoring());

    struct Case {
        const char* name;
        Value record;
    };
    // With no SKU in stock, or none in the list, the tip is up by the time makeSheet returns and
    // no request is made.
    const Case nothing[] = {{"out of stock", goodsWith({skuRow("ONLY", 0, "5", "")})}, {"no SKU", goodsWith({})}};
    for (const Case& c : nothing) {
        SCOPED_TRACE(c.name);
        standIn.clearRequests();
        TipsHUD_iPhone::resetForTesting();
        const auto gone = makeSheet(Mode::AddToCart, c.record);
        EXPECT_EQ(tipText(), localized("GoodsStockIsNotEnough"));
        driver.pump(0.5);
        EXPECT_FALSE(gone.lock());
        EXPECT_EQ(standIn.requestCount(), 0u);
    }
}

TEST_F(GoodsSKUViewTest, ADirectAddThatFailsTakesTheSheetAway) {
    standIn.on(kAddPath, [](const StandInRequest&) { return Reply::status(500); });
    const auto weak = makeSheet(Mode::AddToCart, goodsWith({skuRow("ONLY", 4, "5", "")}));
    // The wait accepts either end: the sheet already freed, or still there with its request over.
    ASSERT_TRUE(waitUntil([&] { return !weak.lock() || !weak.lock()->isRequesting(); }));
    EXPECT_EQ(standIn.requestCount(), 1u);
    driver.pump(0.5);
    // A shown sheet stays after a failed add so that the person can retry. This one never rose,
    // and left behind it would be an invisible view over the shell.
    EXPECT_FALSE(weak.lock());
    EXPECT_EQ(cartChangeCount, 0);
}

// Buying now

TEST_F(GoodsSKUViewTest, BuyNowSplitsTheParcelAndOpensConfirmation) {
    signIn(42, "t0k");
    answer(kSplitPath, R"({"code":200,"result":[{"merchant_id":5,"goods":[]}],"tips":"Ships tomorrow"})");
    std::weak_ptr<GoodsSKUView_iPhone> weak;
    {
        // Both flags are set and only the split path has an answer: the purchase is the road
        // expected, ending in a pushed confirmation screen.
        const auto sheet = open(Mode::Both, shirt());
        weak = sheet;
        tapValue(sheet, 0, 0);
        tapValue(sheet, 1, 0);
        ASSERT_TRUE(driver.tap(sheet->confirmButton()));
    }
    ASSERT_TRUE(waitUntil([&] { return pushedConfirmation() != nullptr; }));
    const auto confirmation = pushedConfirmation();
    // The result array becomes the confirmation screen's data, and tips travels beside it as text.
    EXPECT_EQ(confirmation->dataSource_[0]["merchant_id"].integerValue(), 5);
    EXPECT_EQ(confirmation->tipsContent_, "Ships tomorrow");
    EXPECT_TRUE(confirmation->hidesBottomBarWhenPushed());
    // goods_code joins goods id, SKU code and quantity with underscores, so 77, R-S and 1 make
    // 77_R-S_1.
    EXPECT_EQ(standIn.lastRequest().parameterText, "user_id=42&access_token=t0k&goods_code=77_R-S_1");
    driver.pump(0.5);
    EXPECT_FALSE(weak.lock());
    EXPECT_FALSE(ignoring());
}

// A quick-delivery home of a store, as the screens above it find it on their stack.
class StoreHome : public UIViewController, public StoreHomeScreen {
public:
    std::string storeCode() const override { return code; }
    std::string code;
};

// A goods of the mall, or a store's own goods naming its store (or none).
Value goodsSoldBy(std::optional<std::string> store) {
    Value record = goodsWith({skuRow("ONE", 3, "5", "")});
    if (!store) return record;
    // The source marks a store's goods even when no store is named. So no value leaves the record
    // as a goods of the mall, empty text gives a source without store_code, and "S-017" gives
    // both.
    record.setObject(Value("store"), "source");
    if (!store->empty()) record.setObject(Value(*store), "store_code");
    return record;
}

// Buy now names a store only for that store's goods: a goods of the mall goes with none on any stack
// and in either mode (above a store's home too), a store's goods with the store its record names, or,
// naming none, the quick-delivery store of the bar. Add to cart never sends a store.
TEST_F(GoodsSKUViewTest, BuyNowNamesAStoreOnlyForThatStoresGoods) {
    signIn(42, "t0k");
    // The bar's store differs from the home's S-017 set below, so the code that is sent tells
    // which of the two it was taken from.
    TavioShoppingCartOperationView_iPhone::shareShoppingCart()->setStoreCode("S-099");
    answer(kSplitPath, R"({"code":200,"result":[]})");
    answer(kAddPath, R"({"code":200})");
    // Runs one purchase to its end and returns the parameters of its split request. Requests are
    // cleared first, so the front one belongs to this purchase.
    const auto buy = [&](const Value& record) {
        standIn.clearRequests();
        const auto buying = open(Mode::BuyNow, record);
        EXPECT_TRUE(driver.tap(buying->confirmButton()));
        // Its answer taken, then the sheet gone, before the next is opened.
        EXPECT_TRUE(waitUntil([&] { return !standIn.requestsTo(kSplitPath).empty(); }));
        EXPECT_TRUE(driver.runUntilQuiet());
        driver.pump(0.5);
        const auto splits = standIn.requestsTo(kSplitPath);
        // If nothing was sent, empty parameters come back and the caller's comparisons fail,
        // rather than front being called on an empty list.
        return splits.empty() ? StandInParameters() : splits.front().parameters;
    };
    const auto home = make<StoreHome>();
    home->code = "S-017";
    const struct {
        const char* road;
        NSInteger mode;
        bool aboveStoreHome;
        std::optional<std::string> soldBy;   // none: a goods of the mall
        const char* storeCode;               // empty: none sent
    } roads[] = {
        {"a mall goods above a store's home, in the quick-delivery mode", 2, true, std::nullopt, ""},
        {"a mall goods above a store's home, the mall mode left by another tab", 1, true, std::nullopt, ""},
        {"a mall goods on a mall stack, in the quick-delivery mode a store home left", 2, false, std::nullopt, ""},
        {"a mall goods on a mall stack, in the mall mode", 1, false, std::nullopt, ""},
        {"a store's goods naming its store, above another store's home", 2, true, "S-017", "S-017"},
        {"a store's goods naming its store, on a mall stack in the mall mode", 1, false, "S-017", "S-017"},
        {"a store's goods naming none, on a mall stack", 1, false, "", "S-099"},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        delegate->setGoodsSourceType(road.mode);
        // Back to the root for each road, so that the store home pushed for an earlier one neither
        // lingers under a mall stack nor is pushed twice.
        navigation->popToRootViewControllerAnimated(false);
        if (road.aboveStoreHome) {
            navigation->pushViewController(home, false);
            // A plain screen goes on top, so the store's home lies further down the stack and is
            // not the top screen itself.
            navigation->pushViewController(make<UIViewController>(), false);
        }
        const auto split = buy(goodsSoldBy(road.soldBy));
        EXPECT_EQ(split["goods_code"], "77_ONE_1");
        // The value alone cannot tell a missing parameter from an empty one, so its presence is
        // checked as well.
        EXPECT_EQ(split.contains("store_code"), *road.storeCode != '\0');
        EXPECT_EQ(split["store_code"], road.storeCode);
        EXPECT_FALSE(pushedConfirmation()) << "an empty result opens nothing";
    }

    standIn.clearRequests();
    const auto adding = makeSheet(Mode::AddToCart, goodsSoldBy(std::nullopt));
    ASSERT_TRUE(waitUntil([&] { return cartChangeCount > 0; }));
    EXPECT_FALSE(standIn.requestsTo(kAddPath).front().parameters.contains("store_code"));
    // The added goods' sheet holds touches until it has gone.
    driver.pump(1);
    ASSERT_FALSE(adding.lock());
}

// The quick-delivery cart is the chosen store's alone: a store's goods goes in only at that store.
// Of another store (reached from favourites, an order, a link), or with no store chosen, nothing is
// sent and the person is told why; the sheet that was never shown goes, one shown stays. A goods of
// the mall goes in whatever store is chosen.
TEST_F(GoodsSKUViewTest, AStoresGoodsGoesInTheCartOnlyAtTheChosenStore) {
    signIn(42, "t0k");
    answer(kAddPath, R"({"code":200})");
    const auto bar = TavioShoppingCartOperationView_iPhone::shareShoppingCart();
    // presented needs soldBy to hold a value, because its store code is read without a check when
    // the record is built.
    const struct {
        const char* road;
        const char* chosen;
        std::optional<std::string> soldBy;
        bool presented;   // a goods with specifications: the sheet is shown, and Confirm tapped
        bool added;
    } roads[] = {
        {"its own store chosen", "S-099", "S-099", false, true},
        {"naming no store, the bar's chosen", "S-099", "", false, true},
        {"another store chosen", "S-099", "S-017", false, false},
        {"another store chosen, from the shown sheet", "S-099", "S-017", true, false},
        {"no store chosen", "", "S-017", false, false},
        {"a goods of the mall, a store chosen", "S-099", std::nullopt, false, true},
        {"a goods of the mall, none chosen", "", std::nullopt, false, true},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        bar->setStoreCode(road.chosen);
        standIn.clearRequests();
        cartChangeCount = 0;
        TipsHUD_iPhone::resetForTesting();
        // The shirt has specifications, so its sheet rises and waits for Confirm. The single-SKU
        // goods goes straight to the add, and thus the same store rule is met on both roads.
        Value record = road.presented ? shirt() : goodsSoldBy(road.soldBy);
        if (road.presented) {
            record.setObject(Value("store"), "source");
            record.setObject(Value(*road.soldBy), "store_code");
        }
        const auto sheet = makeSheet(Mode::AddToCart, record);
        if (road.presented) {
            const auto shown = sheet.lock();
            ASSERT_TRUE(shown);
            ASSERT_TRUE(tapValue(shown, 0, 0));
            ASSERT_TRUE(tapValue(shown, 1, 0));
            ASSERT_TRUE(driver.tap(shown->confirmButton()));
        }
        // Three steps settle a road: the request and its answer run out, the clock then carries
        // the sheet away, and whatever that set going is finished too. Only then do the counts
        // below belong to this road alone.
        ASSERT_TRUE(driver.runUntilQuiet());
        driver.pump(1);
        ASSERT_TRUE(driver.runUntilQuiet());
        EXPECT_EQ(standIn.requestsTo(kAddPath).size(), road.added ? 1u : 0u);
        EXPECT_EQ(cartChangeCount, road.added ? 1 : 0);
        if (!road.added) {
            EXPECT_EQ(tipText(), localized("GoodsOfAnotherQuickDeliveryStore"));
            EXPECT_EQ(static_cast<bool>(sheet.lock()), road.presented) << "a shown sheet stays; one never shown goes";
            // A shown sheet has stayed after the refusal, so it is dismissed by hand; the next
            // road must start without it, and the checks below expect it to be freed.
            if (const auto left = sheet.lock()) left->dismiss();
            driver.pump(1);
        }
        EXPECT_FALSE(sheet.lock());
        EXPECT_FALSE(ignoring());
    }
}

TEST_F(GoodsSKUViewTest, ARefusedPurchaseShowsTheMessageAndStays) {
    signIn(42, "t0k");
    answer(kSplitPath, R"({"code":601,"message":"Not deliverable here"})");
    // Unlike an add, a purchase of a goods without specifications waits on the sheet for a
    // quantity, so Confirm has to be tapped before anything is sent.
    const auto sheet = open(Mode::BuyNow, goodsWith({skuRow("ONE", 3, "5", "")}));
    ASSERT_TRUE(driver.tap(sheet->confirmButton()));
    ASSERT_TRUE(waitUntil([&] { return tipText() == "Not deliverable here"; }));
    driver.pump(1);
    EXPECT_EQ(sheet->superview(), shell->view());
    EXPECT_FALSE(pushedConfirmation());
    EXPECT_FALSE(ignoring());
}

// The delegate's choice

TEST_F(GoodsSKUViewTest, WithNeitherModeTheDelegateReadsTheChoice) {
    Value record = shirt();
    record.setObject(Value("R-S"), "selected_sku_code");
    // 7 is more than the 3 red S in stock. The sheet lowers the quantity in its own record, which
    // is the one the delegate reads.
    record.setObject(Value(7), "quantity");
    const auto sheet = open(Mode::Delegate, record);
    ASSERT_TRUE(driver.tap(sheet->confirmButton()));
    EXPECT_EQ(listener->confirmations, 1);
    EXPECT_EQ(listener->chosen, "R-S");
    EXPECT_EQ(listener->quantity, 3) << "held to the stock";
    EXPECT_EQ(record["quantity"].integerValue(), 7) << "the caller's record is left alone";
    driver.pump(1);
    EXPECT_EQ(sheet->superview(), shell->view()) << "the delegate takes it away";
    EXPECT_EQ(standIn.requestCount(), 0u);
}

TEST_F(GoodsSKUViewTest, WithoutTheQuantityRowTheChoiceStillKeepsToTheStock) {
    auto sheet = make<GoodsSKUView_iPhone>(&GoodsSKUView_iPhone::initWithFrame, navigation->view()->bounds());
    // Set before the record is handed over, since the record is what the sheet builds its content
    // from.
    sheet->setIsShowQuantityControl(false);
    sheet->setDelegate(listener);
    // This makes 101, a tag of the caller's own. It lies below 1000, where the tags of the value
    // buttons begin, and the sheet has to leave it as it is.
    sheet->setTag(1 * 100 + 2 - 1);
    Value record = shirt();
    record.setObject(Value(5), "quantity");
    sheet->setGoodsInfo(record);
    shell->view()->addSubview(sheet);
    sheet->show();
    driver.pump(0.5);
    EXPECT_FALSE(sheet->minusButton());
    // Without the quantity row the content ends 15 points below the last value button.
    EXPECT_EQ(sheet->scrollView()->contentSize().height, CGRectGetMaxY(sheet->valueButton(1, 1)->frame()) + 15);
    tapValue(sheet, 0, 1);
    tapValue(sheet, 1, 1);
    ASSERT_TRUE(driver.tap(sheet->confirmButton()));
    EXPECT_EQ(listener->chosen, "B-M");
    // There is no stepper to show it, yet the 5 asked for in the record is still lowered to the 2
    // blue M in stock.
    EXPECT_EQ(listener->quantity, 2);
    EXPECT_EQ(sheet->tag(), 101);
}

// Fetching by goods id

TEST_F(GoodsSKUViewTest, AGoodsIdIsFetchedThenShownAQuarterSecondLater) {
    standIn.on(kDetailPath, [](const StandInRequest&) {
        return Reply::json(R"({"code":200,"goods":{"goods_id":77,"goods_name":"Linen shirt","sku":[
            {"sku_code":"R-S","sku_num":3,"sale_price":"59.9","skuspec_data":"color:red;size:S;"}]}})");
    });
    // The clock is left standing, because the quarter second before the sheet rises starts only
    // when the answer comes. A step here could run through it unseen.
    const auto weak = makeSheet(Mode::AddToCart, std::nullopt, 77, 0);
    ASSERT_TRUE(waitUntil([&] { return ignoring(); })) << "from the record until it is shown";
    // With nobody signed in the detail request carries the goods id alone, without the user_id=0
    // that an add sends.
    EXPECT_EQ(standIn.lastRequest().parameterText, "goods_id=77");
    const auto sheet = weak.lock();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->alpha(), 0);
    // 0.24 seconds is just short of the quarter second and touches are still held; 0.02 more makes
    // 0.26 and they are let through. The half second after that is for the rise itself.
    driver.pump(0.24);
    EXPECT_TRUE(ignoring());
    driver.pump(0.02);
    EXPECT_FALSE(ignoring());
    driver.pump(0.5);
    EXPECT_EQ(sheet->alpha(), 1);
    EXPECT_EQ(sheet->skuKeyList(), (std::vector<std::string>{"color", "size"}));
}

TEST_F(GoodsSKUViewTest, AFetchWithoutGoodsOrWithoutAnAnswerEndsTheSheet) {
    signIn(42, "t0k");
    // The request succeeds but goods is a text, not a record. That counts as a goods with no
    // stock: the tip is shown and the sheet goes.
    answer(kDetailPath, R"({"code":200,"goods":"gone"})");
    const auto weak = makeSheet(Mode::AddToCart, std::nullopt, 78);
    ASSERT_TRUE(waitUntil([&] { return tipText() == localized("GoodsStockIsNotEnough"); }));
    EXPECT_EQ(standIn.lastRequest().parameterText, "goods_id=78&user_id=42&access_token=t0k");
    driver.pump(0.5);
    EXPECT_FALSE(weak.lock());
    EXPECT_FALSE(ignoring());

    TipsHUD_iPhone::resetForTesting();
    standIn.on(kDetailPath, [](const StandInRequest&) { return Reply::status(500); });
    const auto failed = makeSheet(Mode::AddToCart, std::nullopt, 79);
    ASSERT_TRUE(waitUntil([&] { return !failed.lock() || !failed.lock()->isRequesting(); }));
    driver.pump(0.5);
    EXPECT_FALSE(failed.lock());
    // A fetch that fails outright removes the sheet without the stock tip. The tips were reset
    // above, so the empty text is not left over from the first half.
    EXPECT_EQ(tipText(), "");
    EXPECT_FALSE(ignoring());
}

TEST_F(GoodsSKUViewTest, ASheetFreedWhileItWaitsLeavesNoBlockBehind) {
    answer(kDetailPath, R"({"code":200,"goods":{"goods_id":77,"sku":[{"sku_code":"A","sku_num":1,"skuspec_data":"c:1;"}]}})");
    // The clock stays put: the fetched sheet holds its block until it is shown, a moment later.
    const auto weak = makeSheet(Mode::AddToCart, std::nullopt, 77, 0);
    ASSERT_TRUE(waitUntil([&] { return ignoring(); }));
    weak.lock()->removeFromSuperview();
    // Freed at once, before the clock moves, so the work waiting for the quarter second does not
    // keep the sheet alive.
    EXPECT_FALSE(weak.lock());
    EXPECT_FALSE(ignoring());
    // Runs past the moment at which the sheet would have risen, so that whatever was scheduled for
    // it has had its turn; touches must still come through afterwards.
    driver.pump(0.5);
    EXPECT_FALSE(ignoring());
}

// A link dismisses the panels shown as it opens its screen. A sheet asked for goes with them, still
// fetching its goods or in the moment before it rises: its wait box goes at once, the sheet never
// rises, and its goods coming later take down no wait box of whoever shows one by then.
TEST_F(GoodsSKUViewTest, ASheetALinkDismissesBeforeItRisesNeverRises) {
    const struct {
        const char* when;
        double goodsHeldFor;   // seconds of the clock
    } cases[] = {
        {"its goods on their way", 2},
        {"its goods come, a moment before it rises", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        standIn.on(kDetailPath, [held = c.goodsHeldFor](const StandInRequest&) {
            return Reply::json(R"({"code":200,"goods":{"goods_id":77,"sku":[{"sku_code":"A","sku_num":1,"skuspec_data":"c:1;"}]}})")
                .delayedOnClock(held);
        });
        const auto weak = makeSheet(Mode::AddToCart, std::nullopt, 77, 0);
        // The two cases are caught at different points: a reply still held means the fetch is
        // under way, while held touches mean the goods have come and the sheet is about to rise.
        if (c.goodsHeldFor > 0) {
            ASSERT_TRUE(waitUntil([&] { return standIn.heldReplies() == 1; }));
            EXPECT_TRUE(ProgressHUD_iPhone::sharedHUD()->window()) << "its wait box";
        } else {
            ASSERT_TRUE(waitUntil([&] { return ignoring(); })) << "the goods came";
        }

        ShownPanels::dismissAll();
        driver.pump(0.5);
        EXPECT_FALSE(ProgressHUD_iPhone::sharedHUD()->window()) << "its wait box went with it";
        // The wait box is shared, so a dismissed sheet that still took down its own box on a late
        // answer would take down this one instead.
        ProgressHUD_iPhone::showWithTips("The next screen's wait");
        // Moves the clock by the time the reply is held. With the half second already passed, the
        // 2-second reply is surely released and the late answer reaches whatever is left of the
        // sheet.
        driver.pump(c.goodsHeldFor);
        ASSERT_TRUE(driver.runUntilQuiet());
        driver.pump(1);
        EXPECT_FALSE(weak.lock()) << "it never rose";
        EXPECT_FALSE(ignoring());
        EXPECT_TRUE(ProgressHUD_iPhone::sharedHUD()->window());
        EXPECT_EQ(ProgressHUD_iPhone::sharedHUD()->tipsLabel()->text(), "The next screen's wait");

        // Clears up for the next case even when the expectation above has failed and the sheet is
        // still there.
        if (const auto left = weak.lock()) left->removeFromSuperview();
        ProgressHUD_iPhone::dismissSharedHUD();
        driver.pump(1);
    }
}

// The picture

TEST_F(GoodsSKUViewTest, SheetPictureShowsTheChosenValueRedAndTheImpossibleOneGrey) {
    const auto sheet = open(Mode::AddToCart, shirt());
    tapValue(sheet, 0, 0);   // red: M disabled
    driver.pump(0.1);
    SavedScreen screen(driver.savePNG("orders-sku-sheet"));
    ASSERT_TRUE(screen.loaded());
    const auto onScreen = [](const std::shared_ptr<UIButton>& button) {
        // Converting to no view in particular gives window coordinates, which is where the saved
        // picture is sampled.
        return button->convertRectToView(button->bounds(), nullptr);
    };
    const CGRect red = onScreen(sheet->valueButton(0, 0));
    const CGRect m = onScreen(sheet->valueButton(1, 1));
    const CGRect blue = onScreen(sheet->valueButton(0, 1));
    // The chosen value: red lettering. The disabled one: a grey plate. The free one: dark lettering.
    EXPECT_GT(screen.count(red, [](const Pixel& p) { return p.red > 200 && p.green < 120 && p.blue < 120; }), 15);
    EXPECT_GT(screen.count(blue, [](const Pixel& p) { return p.red < 90 && p.green < 90 && p.blue < 90; }), 15);
    EXPECT_EQ(screen.count(m, [](const Pixel& p) { return p.red > 200 && p.green < 120; }), 0);
    // Four points in from the left edge at half height, a spot on the plate beside the lettering
    // rather than on it.
    const Pixel plate = screen.at(m.origin.x + 4, m.origin.y + m.size.height / 2);
    EXPECT_LT(plate.red, 235) << "the disabled plate is greyer than the sheet";
    // Red, green and blue lie within 8 of one another, so the plate is a grey and not a dark tint
    // of some colour.
    EXPECT_TRUE(std::abs(plate.red - plate.green) < 8 && std::abs(plate.green - plate.blue) < 8);
    // The dim above the panel.
    EXPECT_TRUE(isColour(screen.at(160, 100), 0xB2B2B2, 6));
}

}  // namespace
