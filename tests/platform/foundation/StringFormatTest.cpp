/*
 * Pins what NSString::stringWithFormat returns by comparing it with exact texts for printf
 * conversions, the %@ object conversion, numbered arguments, length modifiers and broken formats.
 * The tests share no state and can run in any order. Together they fix which argument a conversion
 * takes, what an argument of another kind reads as, and when a specifier is printed back as it was
 * written.
 */
#include "platform/foundation/NSString.h"

#include <gtest/gtest.h>

namespace {

TEST(StringFormatTest, ConversionsPrintAsPrintfWithObjects) {
    // A default Value prints as (null), as nullptr does, while Value::null() prints as <null>.
    const Value nil;
    const Value price(30.50);
    const std::string text = "文字";
    // 2.25 lies exactly halfway, so one decimal gives 2.2 by rounding half to even, and width 5
    // with zeros makes it 002.2. A star takes its number from the argument before the value.
    const std::pair<std::string, std::string> cases[] = {
        {NSString::stringWithFormat("%@=%@", "user_id", Value(42)), "user_id=42"},
        {NSString::stringWithFormat("&%@=%@", text, price), "&文字=30.5"},
        {NSString::stringWithFormat("%@|%@", nil, nullptr), "(null)|(null)"},
        {NSString::stringWithFormat("%@", Value::null()), "<null>"},
        {NSString::stringWithFormat("%ld/%lld/%lu", 7L, -8LL, 9UL), "7/-8/9"},
        {NSString::stringWithFormat("%d", 42), "42"},
        {NSString::stringWithFormat("%.2f", 3.14159), "3.14"},
        {NSString::stringWithFormat("%05.1f|%-4d|%+d|%x|%X|%o", 2.25, 7, 3, 255, 255, 8), "002.2|7   |+3|ff|FF|10"},
        {NSString::stringWithFormat("%02d:%02d", 5, 30), "05:30"},
        {NSString::stringWithFormat("%c%C", 'A', char16_t(u'中')), "A中"},
        {NSString::stringWithFormat("%s and %s", "bytes", std::string_view("view")), "bytes and view"},
        {NSString::stringWithFormat("100%%"), "100%"},
        {NSString::stringWithFormat("%g|%e", 0.0001, 12345.0), "0.0001|1.234500e+04"},
        {NSString::stringWithFormat("%*d|%-*d|", 4, 1, 3, 2), "   1|2  |"},
        {NSString::stringWithFormat("%.*f", 1, 2.25), "2.2"},
        {NSString::stringWithFormat("%zd items", size_t(3)), "3 items"},
        {NSString::stringWithFormat("%p", 255), "0xff"},
    };
    for (const auto& [got, expected] : cases) EXPECT_EQ(got, expected);
}

TEST(StringFormatTest, PositionsPickArguments) {
    // Positions count from 1, and may repeat or run backwards.
    EXPECT_EQ(NSString::stringWithFormat("%2$@ %1$@, %2$@", "world", "hello"), "hello world, hello");
    EXPECT_EQ(NSString::stringWithFormat("%1$ld/%1$05ld", 42L), "42/00042");
}

TEST(StringFormatTest, LengthModifiersKeepTheBitsCAndThePhoneKeep) {
    // This is 4294967301: %d keeps its low 32 bits, 5, and %ld the whole. Likewise 257 is 0x101,
    // whose low 8 bits give 1 for %hhd.
    const long long big = (1LL << 32) + 5;
    EXPECT_EQ(NSString::stringWithFormat("%d", big), "5");
    EXPECT_EQ(NSString::stringWithFormat("%ld", big), "4294967301");
    EXPECT_EQ(NSString::stringWithFormat("%hhd", 257), "1");
    EXPECT_EQ(NSString::stringWithFormat("%u", -1), "4294967295");
    EXPECT_EQ(NSString::stringWithFormat("%lu", -1L), "18446744073709551615");
}

TEST(StringFormatTest, AnyArgumentMeetsAnyConversionSafely) {
    // Server values given to numeric conversions read through the platform's conversions.
    EXPECT_EQ(NSString::stringWithFormat("%ld", Value("12ab")), "12");
    EXPECT_EQ(NSString::stringWithFormat("%lld", Value(8.9)), "8");
    EXPECT_EQ(NSString::stringWithFormat("%.2f", Value("30.5")), "30.50");
    EXPECT_EQ(NSString::stringWithFormat("%ld|%.1f", Value::null(), Value()), "0|0.0");
    EXPECT_EQ(NSString::stringWithFormat("%d", 7.9), "7");
    EXPECT_EQ(NSString::stringWithFormat("%f", 2), "2.000000");
    // Beyond the 64-bit range the result stops at the largest long; a plain C++ cast would be
    // undefined here.
    EXPECT_EQ(NSString::stringWithFormat("%ld", 1e300), "9223372036854775807");
    // Missing arguments print as nothing there.
    EXPECT_EQ(NSString::stringWithFormat("%@ %ld %s %.1f", "only"), "only 0 (null) 0.0");
    // Surplus arguments are ignored.
    EXPECT_EQ(NSString::stringWithFormat("%d", 1, 2, 3), "1");
}

TEST(StringFormatTest, TextsArePaddedAndCutByCharacters) {
    EXPECT_EQ(NSString::stringWithFormat("[%4@]", "中文"), "[  中文]");
    EXPECT_EQ(NSString::stringWithFormat("[%-4@]", Value(1)), "[1   ]");
    EXPECT_EQ(NSString::stringWithFormat("[%.2@]", "中文字"), "[中文]");
    // 中 takes three bytes in UTF-8, so a cut counted in bytes would split it.
    EXPECT_EQ(NSString::stringWithFormat("[%.1s]", "中文"), "[中]");
}

TEST(StringFormatTest, MalformedFormatsPrintWithoutHarm) {
    EXPECT_EQ(NSString::stringWithFormat("50%"), "50%");
    EXPECT_EQ(NSString::stringWithFormat("%ld%", 5L), "5%");
    // An unknown conversion takes no argument, so 4 is left for %d.
    EXPECT_EQ(NSString::stringWithFormat("%y|%d", 4), "%y|4");
    EXPECT_EQ(NSString::stringWithFormat("%999999999d", 1), "%999999999d");
    EXPECT_EQ(NSString::stringWithFormat("%.999999999f", 1.0), "%.999999999f");
    EXPECT_EQ(NSString::stringWithFormat("%*d", 1 << 30, 1), "%*d");
    // %n prints nothing but still uses up its argument, the 0, so %d gets 5.
    EXPECT_EQ(NSString::stringWithFormat("%n|%d", 0, 5), "|5");
    EXPECT_EQ(NSString::stringWithFormat("%0$@|%@", "a"), "%0$@|a");
}

}  // namespace
