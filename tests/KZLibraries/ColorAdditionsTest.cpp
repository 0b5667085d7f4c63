/*
 * Checks colours made from hexadecimal integers and text codes, and codes written back from
 * colours. The parsing tests read components through rgba and compare them in expectComponents,
 * while the writing test compares strings, where lost precision shows.
 */
#include <array>
#include <memory>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/UIColor+KZLibraries.h"

using namespace KZLibraries;

namespace {

std::array<CGFloat, 4> rgba(const std::shared_ptr<UIColor>& color) {
    // Starts outside the range of a component, so one left unwritten cannot pass for black.
    std::array<CGFloat, 4> c{-1, -1, -1, -1};
    EXPECT_TRUE(color->getRed(&c[0], &c[1], &c[2], &c[3]));
    return c;
}

void expectComponents(const std::shared_ptr<UIColor>& color, std::array<CGFloat, 4> expected) {
    const auto c = rgba(color);
    for (size_t i = 0; i < c.size(); ++i) EXPECT_NEAR(c[i], expected[i], 1e-6) << "component " << i;
}

TEST(ColorAdditionsTest, HexIntegersGiveRedGreenAndBlueFromTheirBytes) {
    expectComponents(colorWithHex(0xFF8000), {1.0, 128 / 255.0, 0, 1});
    expectComponents(colorWithHex(0x0A0B0C, 0.5), {10 / 255.0, 11 / 255.0, 12 / 255.0, 0.5});
    expectComponents(colorWithHex(0x12FF8000), {1.0, 128 / 255.0, 0, 1});   // bits above 23 play no part
}

TEST(ColorAdditionsTest, CodesOfSixOrSevenCharactersAreRead) {
    // With seven characters the first is skipped, whatever it is.
    for (const char* code : {"#ff8000", "FF8000", "#FF8000", "xff8000", "0ff8000"}) {
        SCOPED_TRACE(code);
        expectComponents(colorWithCode(code), {1.0, 128 / 255.0, 0, 1});
    }
    expectComponents(colorWithCode("#CAE8F2", 0.25), {202 / 255.0, 232 / 255.0, 242 / 255.0, 0.25});

    const Value rgb = RGBFromColorCode("#FF8000");
    // The components are texts with six decimals: 0x80 is 128, and 128 / 255 gives 0.501961.
    EXPECT_EQ(rgb["RED"], Value("1.000000"));
    EXPECT_EQ(rgb["GREEN"], Value("0.501961"));
    EXPECT_EQ(rgb["BLUE"], Value("0.000000"));
}

TEST(ColorAdditionsTest, UnreadableCodesGiveBlackWithTheAlpha) {
    // The first four have the wrong length; the last has seven characters but no hexadecimal pair.
    for (const char* code : {"#FFF", "", "#FF80001", "FF80", "#GGHHII"}) {
        SCOPED_TRACE(code);
        expectComponents(colorWithCode(code, 0.5), {0, 0, 0, 0.5});
    }
    EXPECT_EQ(RGBFromColorCode("#FFF")["RED"], Value("0.0"));
    // Only the pair that is not hexadecimal stays zero.
    expectComponents(colorWithCode("#FFZZ00"), {1, 0, 0, 1});
    // Length counts characters, not bytes: the leading one takes three bytes in UTF-8.
    expectComponents(colorWithCode("中FF8000"), {1.0, 128 / 255.0, 0, 1});
}

TEST(ColorAdditionsTest, ColoursWriteAsLowerCaseCodesOfTruncatedComponents) {
    EXPECT_EQ(hexStringFromColor(UIColor::colorWithRed(10 / 255.0, 11 / 255.0, 12 / 255.0, 1)), "#0a0b0c");
    EXPECT_EQ(hexStringFromColor(UIColor::colorWithWhite(1, 1)), "#ffffff");
    // 0.5 × 255 = 127.5 becomes 127, or 7f; the alpha is not written.
    EXPECT_EQ(hexStringFromColor(UIColor::colorWithWhite(0.5, 0.3)), "#7f7f7f");   // truncated, not rounded
    EXPECT_EQ(hexStringFromColor(colorWithHex(0xCAE8F2)), "#cae8f2");
    EXPECT_EQ(hexStringFromColor(colorWithCode("#FF8000")), "#ff8000");
    // The code's components travel as six-decimal texts, and 0x2B / 255 ≈ 0.168627 × 255 < 43.
    EXPECT_EQ(hexStringFromColor(colorWithCode("#1A2B3C")), "#1a2a3b");

    // Without readable components the answer is white in capitals, unlike the computed "#ffffff".
    EXPECT_EQ(hexStringFromColor(UIColor::colorWithPatternImage(nullptr)), "#FFFFFF");
    EXPECT_EQ(hexStringFromColor(nullptr), "#FFFFFF");
}

}  // namespace
