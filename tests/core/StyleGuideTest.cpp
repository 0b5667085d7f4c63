/*
 * Checks the colours and fonts of the style guide against two tables of expected values. Each
 * table row pairs a name with the function to call, so one loop covers a whole table and the name
 * labels a failure. Colours are compared by component and by colour space; fonts are made anew
 * under several system versions, because the version decides between Helvetica and PingFang. The
 * version is set on the shared device object, so a font test must set it before it makes a font.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <pango/pango.h>

#include <gtest/gtest.h>

#include "common/StyleGuide_iPhone.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/uikit/UIDevice.h"

namespace {

class StyleGuideTest : public ::testing::Test {};

// Palette ---------------------------------------------------------------------------------------------

struct PaletteEntry {
    std::string name;
    // Kept as a function, so the colour is made inside the test that checks it and not while the
    // table is built.
    std::function<std::shared_ptr<UIColor>()> make;
    // Tells a true gray from an RGB colour with three equal parts: darkTextColor has equal parts
    // but must still be RGB.
    CGColorSpaceModel model;
    CGFloat red, green, blue;   // a gray gives its white level three times
};

// Dividing by 255.0 keeps the fraction, which an integer division would drop: 0x99 is 153, and 153
// / 255.0 is 0.6.
CGFloat byte(int value) { return value / 255.0; }

const std::vector<PaletteEntry>& palette() {
    using S = StyleGuide_iPhone;
    using M = CGColorSpaceModel;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<PaletteEntry> entries{
        {"themeBackgroundColor", S::themeBackgroundColor, M::Monochrome, 0.964, 0.964, 0.964},
        {"highlightBackgroundColor", S::highlightBackgroundColor, M::Monochrome, 0.85, 0.85, 0.85},
        {"disableBackgroundColor", S::disableBackgroundColor, M::Monochrome, 0.95, 0.95, 0.95},
        {"darkTextColor", S::darkTextColor, M::RGB, byte(0x32), byte(0x32), byte(0x32)},
        {"highlightedDarkTextColor", S::highlightedDarkTextColor, M::RGB, byte(0x99), byte(0x99), byte(0x99)},
        {"lightTextColor", S::lightTextColor, M::Monochrome, 1, 1, 1},
        {"highlightedLightTextColor", S::highlightedLightTextColor, M::RGB, byte(0xDA), byte(0xDA), byte(0xDA)},
        {"redTextColor", S::redTextColor, M::RGB, 0.996, 0.173, 0.133},
        {"highlightedRedTextColor", S::highlightedRedTextColor, M::RGB, 0.576, 0.153, 0.133},
        {"yellowTextColor", S::yellowTextColor, M::RGB, 0.98, 0.65, 0.211},
        {"greenTextColor", S::greenTextColor, M::RGB, 0, 0.598, 0.199},
        {"orangeTextColor", S::orangeTextColor, M::RGB, 1, 0.59, 0.1},
        {"themeColor", S::themeColor, M::RGB, 0.988, 0.504, 0.344},
        {"blueTextColor", S::blueTextColor, M::RGB, 0.2, 0.629, 0.977},
        {"cyanTextColor", S::cyanTextColor, M::RGB, byte(0x3A), byte(0xCC), byte(0xA4)},
    };
    return entries;
}

TEST_F(StyleGuideTest, EveryPaletteColourHasItsExactComponentsAndIsOpaque) {
    for (const auto& entry : palette()) {
        SCOPED_TRACE(entry.name);
        const auto color = entry.make();
        ASSERT_NE(color, nullptr);
        EXPECT_EQ(color->colorSpaceModel(), entry.model);
        // -1 lies outside the 0 to 1 range of the table, so a component that is left unwritten
        // fails the comparison.
        CGFloat red = -1, green = -1, blue = -1, alpha = -1;
        ASSERT_TRUE(color->getRed(&red, &green, &blue, &alpha));
        EXPECT_DOUBLE_EQ(red, entry.red);
        EXPECT_DOUBLE_EQ(green, entry.green);
        EXPECT_DOUBLE_EQ(blue, entry.blue);
        EXPECT_DOUBLE_EQ(alpha, 1);
        // A gray must answer both ways: its white level three times from getRed, and the same
        // level once from getWhite.
        if (entry.model == CGColorSpaceModel::Monochrome) {
            CGFloat white = -1;
            ASSERT_TRUE(color->getWhite(&white, &alpha));
            EXPECT_DOUBLE_EQ(white, entry.red);
        }
    }
}

// Type scale ------------------------------------------------------------------------------------------

struct FontEntry {
    std::string name;
    std::function<std::shared_ptr<UIFont>()> make;
    // False means the regular face, not a bold one: boldTitleFontStyle and titleFontStyle are both
    // 16 points and differ only in this flag.
    bool light;
    CGFloat size;
};

const std::vector<FontEntry>& typeScale() {
    using S = StyleGuide_iPhone;
    static const std::vector<FontEntry> entries{
        {"couponValueBiggestFontStyle", S::couponValueBiggestFontStyle, false, 50},
        {"tableIndexBiggestFontStyle", S::tableIndexBiggestFontStyle, false, 35},
        {"couponValueFontStyle", S::couponValueFontStyle, false, 30},
        {"bigTitleFontStyle", S::bigTitleFontStyle, true, 22},
        {"boldTitleFontStyle", S::boldTitleFontStyle, false, 16},
        {"titleFontStyle", S::titleFontStyle, true, 16},
        {"normalFontStyle", S::normalFontStyle, true, 14},
        {"summaryFontStyle", S::summaryFontStyle, true, 12},
        {"smallFontStyle", S::smallFontStyle, true, 10},
    };
    return entries;
}

struct SystemFaces {
    std::string systemVersion;
    bool pingFang;
};

// The version is read as a number: "10.2" is later than 9.0 although it sorts before it as text, and
// "8.4.1" reads as 8.4.
const SystemFaces kSystems[] = {
    {"7.1.2", false}, {"8.4", false}, {"8.4.1", false}, {"9.0", true}, {"9", true}, {"9.3", true}, {"10.2", true},
};

TEST_F(StyleGuideTest, EveryFontHasItsFaceSizeAndWeightOnEachSystem) {
    for (const auto& system : kSystems) {
        // Set before entry.make() is called, as the face is chosen when the font is made.
        UIDevice::currentDevice()->setSystemVersion(system.systemVersion);
        for (const auto& entry : typeScale()) {
            SCOPED_TRACE(entry.name + " on " + system.systemVersion);
            // For example, bigTitleFontStyle is light, so it is Helvetica-Light on 8.4 and
            // PingFangSC-Light on 9.0.
            const std::string expectedName = system.pingFang ? (entry.light ? "PingFangSC-Light" : "PingFangSC-Regular")
                                                             : (entry.light ? "Helvetica-Light" : "Helvetica");
            const auto font = entry.make();
            ASSERT_NE(font, nullptr);
            EXPECT_EQ(font->fontName(), expectedName);
            EXPECT_DOUBLE_EQ(font->pointSize(), entry.size);
            // What the platform draws with: PingFang maps to the installed Chinese family, Helvetica to
            // the Latin one; the light faces are light, the others regular.
            EXPECT_EQ(font->faceFamily(), system.pingFang ? "WenQuanYi Micro Hei" : "Liberation Sans");
            EXPECT_EQ(pango_font_description_get_weight(font->pangoDescription()),
                      entry.light ? PANGO_WEIGHT_LIGHT : PANGO_WEIGHT_NORMAL);
            // The line height comes from the installed face, so only a rough range is asked for: 7
            // to 21 for a size of 14.
            EXPECT_NEAR(font->lineHeight(), entry.size, entry.size * 0.5);
        }
    }
}

// Both names are read after the second version change, so this shows two things: a new font takes
// the new face, and a font made earlier keeps its own.
TEST_F(StyleGuideTest, AFontFollowsTheSystemVersionOfEachCall) {
    UIDevice::currentDevice()->setSystemVersion("8.4");
    const auto before = StyleGuide_iPhone::normalFontStyle();
    UIDevice::currentDevice()->setSystemVersion("9.0");
    const auto after = StyleGuide_iPhone::normalFontStyle();
    EXPECT_EQ(before->fontName(), "Helvetica-Light");
    EXPECT_EQ(after->fontName(), "PingFangSC-Light");
    EXPECT_DOUBLE_EQ(before->pointSize(), 14);
    EXPECT_DOUBLE_EQ(after->pointSize(), 14);
}

}  // namespace
