/*
 * Pins down how prices from the server become text, when a market price is shown beside the sale
 * price, and how the discount is written. Each test walks a table of inputs and expected results,
 * with numbers, texts, missing values and containers mixed, because a price may arrive as any of
 * these. The second and third tables belong together: a discount exists only where the market
 * price is above the sale price.
 */
#include "common/PriceText.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

// A value that holds no price gives an empty text and not a lone sign.
TEST(PriceTextTest, APriceShowsWithTheYenSignOnce) {
    const struct {
        Value price;
        const char* shown;
    } cases[] = {
        {Value(59.9), "￥59.9"},
        {Value(12), "￥12"},
        {Value("59.90"), "￥59.90"},               // a text is shown as the server wrote it
        {Value("￥8"), "￥8"},
        {Value("8￥起"), "8￥起"},                  // the sign anywhere counts
        {Value("¥8"), "￥¥8"},                     // only the full-width sign counts
        {Value(1e-7), "￥0.0000001"},              // never in exponent form
        {Value(0.1 + 0.2), "￥0.30000000000000004"},
        {Value(""), ""},
        {Value(), ""},
        {Value::null(), ""},
        {Value::array({Value(5)}), ""},
        {Value::dictionary({{"sale_price", Value(5)}}), ""},
    };
    for (const auto& c : cases) {
        // The trace names the row that failed, since the rows share one line of checks.
        SCOPED_TRACE(c.price.description());
        EXPECT_EQ(PriceText::displayTextOfPrice(c.price), c.shown);
    }
    // The variant that takes a plain string follows the same two rules: empty stays empty, and a
    // sign already there is not doubled.
    EXPECT_EQ(PriceText::displayText(""), "");
    EXPECT_EQ(PriceText::displayText("￥3.5"), "￥3.5");
}

// The comparison is strict and reads the amount out of the text: signs of either width and
// thousands commas are passed over, so "1,299" counts as 1299 and beats "999". A market price
// without an amount is not shown.
TEST(PriceTextTest, TheMarketPriceShowsOnlyAboveTheSalePriceAsAmounts) {
    const struct {
        Value sale;
        Value market;
        bool shown;
    } cases[] = {
        {Value(99), Value(128), true},
        {Value(99), Value(99), false},
        {Value(128), Value(99), false},
        {Value("￥10"), Value("￥9"), false},       // as texts "￥9" would sort above "￥10"
        {Value("￥9"), Value("￥10"), true},
        {Value("9"), Value("10.00"), true},
        {Value("999"), Value("1,299"), true},
        {Value("1,299"), Value("999"), false},
        {Value("¥99"), Value(100), true},
        {Value(99), Value(""), false},
        {Value(99), Value(), false},
        {Value(99), Value::null(), false},
        {Value(), Value(5), true},                  // no sale price counts as nothing
        {Value("0.30000000000000004"), Value("0.3"), false},
        {Value(99), Value("abc"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sale.description() + " / " + c.market.description());
        EXPECT_EQ(PriceText::showsMarketPrice(c.sale, c.market), c.shown);
    }
}

// The discount is the sale price divided by the market price, times ten, rounded half up to one
// decimal, with a trailing ".0" dropped. For 8.45 of 10 that is 8.45, shown as "8.5"; for 99.5 of
// 100 it is 9.95, shown as "10".
TEST(PriceTextTest, TheDiscountIsRoundedInTenthsFromExactAmounts) {
    const struct {
        Value sale;
        Value market;
        // No value means that no discount is shown, which differs from the text "0" for a sale
        // price close to nothing.
        std::optional<std::string> discount;
    } cases[] = {
        {Value(50), Value(100), "5"},
        {Value(45), Value(100), "4.5"},
        {Value(99.5), Value(100), "10"},
        {Value(1.15), Value(2), "5.8"},            // a double gives 57.4999… and rounds down to 5.7
        {Value(8.45), Value(10), "8.5"},
        {Value("￥45"), Value("￥100"), "4.5"},
        {Value(1), Value(3), "3.3"},
        {Value(2), Value(3), "6.7"},
        {Value(0.5), Value(100), "0.1"},
        {Value(0.49), Value(100), "0"},
        {Value(0), Value(100), "0"},
        {Value(99.4), Value(100), "9.9"},
        {Value(-10), Value(100), "-1"},
        {Value(-0.4), Value(100), "0"},            // never "-0"
        {Value(1), Value("1e400"), "0"},           // the capped amount still divides
        {Value(100), Value(100), std::nullopt},
        {Value(128), Value(99), std::nullopt},
        {Value(50), Value(), std::nullopt},
        {Value(-5), Value(0), std::nullopt},       // shown above the sale price, but nothing divides by it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sale.description() + " / " + c.market.description());
        EXPECT_EQ(PriceText::discountText(c.sale, c.market), c.discount);
    }
}
