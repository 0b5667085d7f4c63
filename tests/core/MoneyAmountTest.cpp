/*
 * Checks a decimal money type from reading to output. Amounts come in from JSON values, text,
 * doubles and whole cents, go through exact sums and rounded products and quotients, and leave as
 * full decimal text or as two-place cents text. Halves round away from zero, results too large
 * stop at a cap of either sign, and fractions hold 18 places. The expected values are written as
 * text, so that no binary floating point enters the comparison.
 */
#include "common/MoneyAmount.h"

#include <climits>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

// The largest amount held, with a negative twin. It lies well above the range of a long long, so
// LLONG_MIN still reads exactly.
const std::string kCapText = "99999999999999999999.99";

struct CentsCase {
    const char* json;      // a reply's number as the server writes it
    const char* cents;     // the "%.2f" text sent back
};

// Each of these lands on the wrong cent when the amount goes through a float or a double times 100.
const CentsCase kReplyNumbers[] = {
    {"12.345", "12.35"}, {"1.005", "1.01"},   {"2.675", "2.68"},           {"0", "0.00"},
    {"1234567.125", "1234567.13"},            {"0.125", "0.13"},           {"-2.675", "-2.68"},
    {"99.995", "100.00"}, {"0.004", "0.00"},  {"-0.004", "0.00"},          {"4294967297", "4294967297.00"},
    {"1e2", "100.00"},    {"1.5e-2", "0.02"}, {"8.875", "8.88"},
};

}  // namespace

// Halves move away from zero on both sides: 2.675 gives 2.68 and -2.675 gives -2.68. A carry may
// run through the whole number, as in 99.995 to 100.00, and -0.004 rounds to a zero without a
// minus sign.
TEST(MoneyAmountTest, ReplyNumbersRoundHalfAwayFromZeroToTheCentsText) {
    for (const CentsCase& c : kReplyNumbers) {
        SCOPED_TRACE(c.json);
        // The number is spliced in unquoted, so it takes the JSON parser's path to a numeric value
        // as a real reply does.
        const Value reply = Value::JSONObjectWithData(std::string(R"({"total_freight":)") + c.json + "}");
        ASSERT_TRUE(reply["total_freight"].isNumber());
        EXPECT_EQ(MoneyAmount::fromValue(reply["total_freight"]).centsText(), c.cents);
        // The same amount written as text reads the same.
        EXPECT_EQ(MoneyAmount::fromValue(Value(c.json)).centsText(), c.cents);
    }
}

TEST(MoneyAmountTest, ANumberIsHeldAsItsShortestTextExactly) {
    EXPECT_EQ(MoneyAmount::fromValue(Value(12.345)).decimalText(), "12.345");
    EXPECT_EQ(MoneyAmount::fromDouble(1.005).decimalText(), "1.005");
    // The sum's binary error is already in the double, so it is kept and not tidied to 0.3.
    EXPECT_EQ(MoneyAmount::fromDouble(0.1 + 0.2).decimalText(), "0.30000000000000004");
    // Compared in cents only: 19.9f widened to double is about 19.8999996, which also rounds to
    // 19.90.
    EXPECT_EQ(MoneyAmount::fromValue(Value(19.9f)).centsText(), "19.90");
    EXPECT_EQ(MoneyAmount::fromValue(Value(-0.5)).decimalText(), "-0.5");
    EXPECT_EQ(MoneyAmount::fromText("12.30").decimalText(), "12.3");
    EXPECT_EQ(MoneyAmount::fromText("-0").decimalText(), "0");
    EXPECT_EQ(MoneyAmount::fromCents(-5).centsText(), "-0.05");
    EXPECT_EQ(MoneyAmount::fromCents(123456).decimalText(), "1234.56");
}

TEST(MoneyAmountTest, SumsAndProductsStayExact) {
    const MoneyAmount tenth = MoneyAmount::fromText("0.1");
    EXPECT_EQ(tenth + MoneyAmount::fromText("0.2"), MoneyAmount::fromText("0.3"));
    EXPECT_EQ((tenth * 3).decimalText(), "0.3");

    // A cart of 1.005 three times and 2.675 seven times, rounded once at the end.
    MoneyAmount total;
    // 1.005 x 3 = 3.015 and 2.675 x 7 = 18.725 add up to 21.74. Rounding each product first would
    // give 3.02 + 18.73 = 21.75.
    total += MoneyAmount::fromDouble(1.005) * 3;
    total += MoneyAmount::fromDouble(2.675) * 7;
    EXPECT_EQ(total.decimalText(), "21.74");
    // 21.74 - 0.005 = 21.735, a half cent that rounds back up to 21.74.
    EXPECT_EQ((total - MoneyAmount::fromText("0.005")).centsText(), "21.74");
    EXPECT_EQ((MoneyAmount::fromText("19.99") * 0).centsText(), "0.00");
    EXPECT_EQ((MoneyAmount::fromText("19.99") * -2).centsText(), "-39.98");
    EXPECT_EQ(-MoneyAmount::fromText("2.5"), MoneyAmount::fromText("-2.5"));

    EXPECT_LT(MoneyAmount::fromText("2.67"), MoneyAmount::fromText("2.675"));
    EXPECT_GT(MoneyAmount(), MoneyAmount::fromText("-0.000001"));
    EXPECT_TRUE(MoneyAmount::fromText("-0.01").isNegative());
    EXPECT_TRUE(MoneyAmount::fromText("0.01").isPositive());
    EXPECT_TRUE(MoneyAmount::fromText("0.000").isZero());
    EXPECT_EQ(MoneyAmount::fromText("2.675").roundedToCents(), MoneyAmount::fromCents(268));
    EXPECT_EQ(MoneyAmount::fromText("-2.674").roundedToCents(), MoneyAmount::fromCents(-267));
}

// Reading stops at the first character that can't continue the number. An exponent counts only
// with digits after it, so "1e" is 1, and "0x1A" stops at the x and gives 0. Leading blanks and
// one sign are accepted, but a currency mark in front leaves nothing to read.
TEST(MoneyAmountTest, TextsReadTheirLeadingNumberAndAnythingElseIsZero) {
    const struct {
        const char* text;
        const char* decimal;
    } cases[] = {
        {"12.5ab", "12.5"}, {" \t+3", "3"},   {"1e2", "100"},  {"1e", "1"},     {"2E-1x", "0.2"},  {".5", "0.5"},
        {"5.", "5"},        {"1.2.3", "1.2"}, {"-.25", "-0.25"}, {"007.10", "7.1"}, {"", "0"},       {"abc", "0"},
        {"-", "0"},         {".", "0"},       {"--1", "0"},    {"e5", "0"},     {"NaN", "0"},      {"inf", "0"},
        {"¥12", "0"},       {"0x1A", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MoneyAmount::fromText(c.text).decimalText(), c.decimal);
    }
}

TEST(MoneyAmountTest, ValuesOfEveryKindReadWithoutFailing) {
    EXPECT_TRUE(MoneyAmount::fromValue(Value()).isZero());
    EXPECT_TRUE(MoneyAmount::fromValue(Value::null()).isZero());
    // A container reads as zero even when it holds a number; the 5 inside is not looked for.
    EXPECT_TRUE(MoneyAmount::fromValue(Value::array({Value(5)})).isZero());
    EXPECT_TRUE(MoneyAmount::fromValue(Value::dictionary({{"amount", Value(5)}})).isZero());
    EXPECT_TRUE(MoneyAmount::fromValue(Value::data({'5'})).isZero());
    EXPECT_EQ(MoneyAmount::fromValue(Value(true)).centsText(), "1.00");
    // The magnitude of LLONG_MIN is one more than LLONG_MAX, so negating it as a long long would
    // overflow.
    EXPECT_EQ(MoneyAmount::fromValue(Value(LLONG_MIN)).centsText(), "-9223372036854775808.00");
    EXPECT_TRUE(MoneyAmount::fromDouble(std::nan("")).isZero());
}

TEST(MoneyAmountTest, HugeAmountsStopAtTheCapAndTinyOnesVanish) {
    const MoneyAmount cap = MoneyAmount::fromText("1e400");
    EXPECT_EQ(cap.centsText(), kCapText);
    EXPECT_EQ(MoneyAmount::fromText("-1e400").centsText(), "-" + kCapText);
    // The exponent itself is too long for a 64-bit integer, so it has to saturate while being read
    // and must not wrap.
    EXPECT_EQ(MoneyAmount::fromText("1e99999999999999999999999999").centsText(), kCapText);
    EXPECT_EQ(MoneyAmount::fromText(std::string(100000, '9')).centsText(), kCapText);
    EXPECT_EQ(MoneyAmount::fromText(std::string(100000, '9') + ".5").centsText(), kCapText);
    EXPECT_EQ(MoneyAmount::fromValue(Value(1e300)).centsText(), kCapText);
    EXPECT_EQ(MoneyAmount::fromDouble(-std::numeric_limits<double>::infinity()).centsText(), "-" + kCapText);
    // Rounding this to cents would carry to a value above the cap, so the result has to be held at
    // the cap.
    EXPECT_EQ(MoneyAmount::fromText("99999999999999999999.999").centsText(), kCapText);
    EXPECT_EQ(MoneyAmount::fromText("12345678901234567890.25").centsText(), "12345678901234567890.25");

    // Arithmetic saturates too: a result past the cap becomes the cap with the sign of the true
    // result.
    EXPECT_EQ(cap + cap, cap);
    EXPECT_EQ(cap * LLONG_MAX, cap);
    EXPECT_EQ(cap * LLONG_MIN, -cap);
    EXPECT_EQ(-cap - cap, -cap);
    // The cap is an ordinary amount, not an infinity, so taking it from itself gives zero.
    EXPECT_EQ(cap - cap, MoneyAmount());

    EXPECT_TRUE(MoneyAmount::fromText("1e-400").isZero());
    EXPECT_TRUE(MoneyAmount::fromText("0." + std::string(100000, '0') + "1").isZero());
    // One place below the smallest fraction held, 0.000000000000000001.
    EXPECT_TRUE(MoneyAmount::fromDouble(1e-19).isZero());
}

// Digits past the places held are cut, which never moves an amount across half a cent.
TEST(MoneyAmountTest, LongFractionsRoundByTheirWholeValue) {
    EXPECT_EQ(MoneyAmount::fromText("0.0049999999999999999999999").centsText(), "0.00");
    // The cut after 18 places leaves exactly 0.005, which still rounds up; the line above is cut
    // to 0.004999999999999999 and stays below the half.
    EXPECT_EQ(MoneyAmount::fromText("0.0050000000000000000000001").centsText(), "0.01");
    EXPECT_EQ(MoneyAmount::fromText("-0.0050000000000000000000001").centsText(), "-0.01");
    // Text is cut at the 18th place, not rounded: the trailing 999 does not turn 678 into 679.
    EXPECT_EQ(MoneyAmount::fromText("0.123456789012345678999").decimalText(), "0.123456789012345678");
}

// Computes amount x factor / divisor and rounds once to a whole number, halves away from zero:
// 1.15 x 100 / 2 = 57.5 gives 58. The product may pass 64 bits before the division brings it back,
// as with 3 x LLONG_MAX / 3. Quotients out of range stop at the long long limits, so -3 x
// LLONG_MIN / 3 gives LLONG_MAX. A zero divisor gives no value.
TEST(MoneyAmountTest, RoundedQuotientsAreExactAtEveryMagnitude) {
    const MoneyAmount cap = MoneyAmount::fromText("1e400");
    const struct {
        MoneyAmount amount;
        long long factor;
        MoneyAmount divisor;
        std::optional<long long> quotient;
    } cases[] = {
        {MoneyAmount::fromText("99.5"), 100, MoneyAmount::fromText("100"), 100},
        {MoneyAmount::fromText("1.15"), 100, MoneyAmount::fromText("2"), 58},   // 57.4999… through a double
        {MoneyAmount::fromText("1"), 1, MoneyAmount::fromText("3"), 0},
        {MoneyAmount::fromText("2"), 1, MoneyAmount::fromText("3"), 1},
        {MoneyAmount::fromText("-1.5"), 1, MoneyAmount::fromText("1"), -2},
        {MoneyAmount::fromText("1.5"), -1, MoneyAmount::fromText("1"), -2},
        {MoneyAmount::fromText("-1.5"), 1, MoneyAmount::fromText("-1"), 2},
        {MoneyAmount::fromText("0.000000000000000001"), 1, cap, 0},
        {cap, 1, cap, 1},
        {cap - MoneyAmount::fromText("0.01"), 100, cap, 100},
        {cap, 100, MoneyAmount::fromText("0.000000000000000001"), LLONG_MAX},
        {-cap, 100, MoneyAmount::fromText("0.000000000000000001"), LLONG_MIN},
        {MoneyAmount::fromText("3"), LLONG_MAX, MoneyAmount::fromText("3"), LLONG_MAX},
        {MoneyAmount::fromText("3"), LLONG_MIN, MoneyAmount::fromText("3"), LLONG_MIN},
        {MoneyAmount::fromText("-3"), LLONG_MIN, MoneyAmount::fromText("3"), LLONG_MAX},
        {MoneyAmount::fromText("5"), 100, MoneyAmount(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount.decimalText() + " x " + std::to_string(c.factor) + " / " + c.divisor.decimalText());
        EXPECT_EQ(c.amount.roundedQuotient(c.factor, c.divisor), c.quotient);
    }
}

TEST(MoneyAmountTest, ProductsAndQuotientsOfAmountsRoundAtTheLastPlace) {
    const MoneyAmount cap = MoneyAmount::fromText("99999999999999999999.99");
    const auto m = [](const char* text) { return MoneyAmount::fromText(text); };
    struct Product {
        MoneyAmount a, b;
        const char* product;
    };
    // Unlike text, products round at the 18th place: 1.000000000000000001 x 0.5 ends in a half
    // there and goes up to 0.500000000000000001. The last case needs all 18 places and comes out
    // exact.
    for (const Product& c : {Product{m("140"), m("0.2"), "28"}, Product{m("100"), m("0.75"), "75"},
                             Product{m("-2.5"), m("0.3"), "-0.75"}, Product{m("1.000000000000000001"), m("0.5"), "0.500000000000000001"},
                             Product{m("0.000000000000000001"), m("0.5"), "0.000000000000000001"},
                             Product{m("12345678901234567890.12"), m("3"), "37037036703703703670.36"},
                             Product{cap, m("2"), "99999999999999999999.99"}, Product{-cap, m("2.5"), "-99999999999999999999.99"},
                             Product{m("0.123456789012345678"), m("1000000.5"), "123456.850740740184172839"}}) {
        SCOPED_TRACE(c.a.decimalText() + " x " + c.b.decimalText());
        EXPECT_EQ(c.a.multipliedBy(c.b).decimalText(), c.product);
        // Swapping the factors must not change the result, even where it is rounded or capped.
        EXPECT_EQ(c.b.multipliedBy(c.a).decimalText(), c.product);
    }
    struct Quotient {
        MoneyAmount a, b;
        std::optional<std::string> quotient;
    };
    // 2 / 3 ends in 7 because the last place is rounded, and its negative mirrors it. 1000 /
    // 0.000000000000000001 would be 1e21 and stops at the cap, while division by zero gives an
    // empty result.
    for (const Quotient& c : {Quotient{m("1"), m("4"), "0.25"}, Quotient{m("1"), m("3"), "0.333333333333333333"},
                              Quotient{m("2"), m("3"), "0.666666666666666667"}, Quotient{m("-2"), m("3"), "-0.666666666666666667"},
                              Quotient{m("1"), m("0.000000000000000001"), "1000000000000000000"},
                              Quotient{m("1000"), m("0.000000000000000001"), "99999999999999999999.99"},
                              Quotient{m("5"), MoneyAmount(), std::nullopt}}) {
        SCOPED_TRACE(c.a.decimalText() + " / " + c.b.decimalText());
        const auto q = c.a.dividedBy(c.b);
        // Turns the quotient into text but keeps an empty one empty, so a missing result can't
        // pass for zero.
        EXPECT_EQ(q ? std::optional<std::string>(q->decimalText()) : std::nullopt, c.quotient);
    }
}
