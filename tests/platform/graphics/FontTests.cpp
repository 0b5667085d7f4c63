/*
 * Checks that UIFont turns the names in its table into installed faces, and that their metrics
 * agree with what TextLayout measures. A font keeps the name it was asked for and reports the
 * family really found separately, so both are compared. The results depend on the machine: the two
 * families named below must be installed.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/graphics/NSAttributedString.h"
#include "platform/graphics/TextLayout.h"
#include "platform/graphics/UIFont.h"

namespace {

struct FaceCase {
    std::string name;
    std::string family;   // the installed family fontconfig must give
};

TEST(Font, EveryNameTheAppUsesMapsToAnInstalledFace) {
    // Light, regular and bold names share one family here, and only the family is compared, so a
    // wrong weight would pass this table.
    const FaceCase cases[] = {
        {"PingFangSC-Light", "WenQuanYi Micro Hei"},
        {"PingFangSC-Regular", "WenQuanYi Micro Hei"},
        {"Helvetica", "Liberation Sans"},
        {"Helvetica-Light", "Liberation Sans"},
        {"Helvetica-Bold", "Liberation Sans"},
    };
    for (const FaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto font = UIFont::fontWithName(c.name, 14);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->fontName(), c.name);
        EXPECT_EQ(font->pointSize(), 14);
        EXPECT_EQ(font->faceFamily(), c.family);
        EXPECT_GT(font->ascender(), 0);
        EXPECT_LT(font->descender(), 0);
        // The descender is negative, below the baseline, so subtracting it adds its depth: 13 and
        // -3 would make 16.
        EXPECT_DOUBLE_EQ(font->lineHeight(), font->ascender() - font->descender());
        // A line of this font in a layout is exactly one line height.
        NSTextAttributes attributes;
        attributes.font = font;
        EXPECT_NEAR(TextLayout(NSAttributedString("Ag", attributes)).size().height, font->lineHeight(), 1e-3);
    }
    EXPECT_EQ(UIFont::systemFontOfSize(16)->faceFamily(), "Liberation Sans");
    EXPECT_EQ(UIFont::boldSystemFontOfSize(10)->pointSize(), 10);
}

TEST(Font, UnknownNameGivesNothing) {
    EXPECT_EQ(UIFont::fontWithName("Papyrus", 12), nullptr);
    // A known family with an unknown style gives null as well. Fontconfig on its own would offer
    // its nearest match, so the name has to be refused before a substitute is accepted.
    EXPECT_EQ(UIFont::fontWithName("Helvetica-Wobbly", 12), nullptr);
    EXPECT_EQ(UIFont::fontWithName("", 12), nullptr);
}

TEST(Font, MetricsGrowWithTheSize) {
    const auto small = UIFont::fontWithName("PingFangSC-Light", 10);
    const auto large = small->fontWithSize(20);
    EXPECT_EQ(large->fontName(), "PingFangSC-Light");
    EXPECT_NEAR(large->ascender(), 2 * small->ascender(), 0.05);
    // The line height is made of two metrics, so it is allowed twice the tolerance of the ascender
    // alone.
    EXPECT_NEAR(large->lineHeight(), 2 * small->lineHeight(), 0.1);
    // A bold face is wider than the regular one for the same Latin text.
    NSTextAttributes regular, bold;
    regular.font = UIFont::fontWithName("Helvetica", 20);
    bold.font = UIFont::fontWithName("Helvetica-Bold", 20);
    // The extra point keeps a mere rounding difference from passing as a bold face.
    EXPECT_GT(TextLayout(NSAttributedString("Shopping", bold)).size().width,
              TextLayout(NSAttributedString("Shopping", regular)).size().width + 1);
}

}  // namespace
