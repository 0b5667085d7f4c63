/*
 * Checks that UIColor keeps the colour space it was made in and converts its components only where
 * that makes sense: a grey answers as RGB too, while red refuses to answer as a grey. Components
 * come back through out-parameters with a bool that tells whether they apply. The pattern colour
 * has none to read, so it is checked by painting: a tile drawn on one CGContext becomes the fill
 * of a second, whose grey bytes are then read.
 */
#include <gtest/gtest.h>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"

namespace {

TEST(Color, HexGivesEachByteOver255) {
    // Starting at -1, outside the range of a component, makes a getter that answers true without
    // writing its outputs fail the first round.
    CGFloat r = -1, g = -1, b = -1, a = -1;
    ASSERT_TRUE(UIColor::colorWithHex(0xFF8000)->getRed(&r, &g, &b, &a));
    EXPECT_DOUBLE_EQ(r, 1.0);
    EXPECT_DOUBLE_EQ(g, 128 / 255.0);
    EXPECT_DOUBLE_EQ(b, 0.0);
    EXPECT_DOUBLE_EQ(a, 1.0);
    ASSERT_TRUE(UIColor::colorWithHex(0x0A0B0C, 0.5)->getRed(&r, &g, &b, &a));
    EXPECT_DOUBLE_EQ(r, 10 / 255.0);
    EXPECT_DOUBLE_EQ(b, 12 / 255.0);
    EXPECT_DOUBLE_EQ(a, 0.5);
}

TEST(Color, WhiteLevelAnswersAsGreyAndAsRGB) {
    const auto grey = UIColor::colorWithWhite(0.964, 1);
    CGFloat w = 0, a = 0, r = 0, g = 0, b = 0;
    EXPECT_EQ(grey->colorSpaceModel(), CGColorSpaceModel::Monochrome);
    ASSERT_TRUE(grey->getWhite(&w, &a));
    EXPECT_DOUBLE_EQ(w, 0.964);
    ASSERT_TRUE(grey->getRed(&r, &g, &b, &a));
    EXPECT_DOUBLE_EQ(r, 0.964);
    EXPECT_DOUBLE_EQ(b, 0.964);
    EXPECT_FALSE(UIColor::redColor()->getWhite(&w, &a));
    EXPECT_EQ(UIColor::clearColor()->alpha(), 0);
}

TEST(Color, AlphaComponentKeepsTheColourSpace) {
    const auto halfWhite = UIColor::whiteColor()->colorWithAlphaComponent(0.5);
    EXPECT_EQ(halfWhite->colorSpaceModel(), CGColorSpaceModel::Monochrome);
    EXPECT_DOUBLE_EQ(halfWhite->alpha(), 0.5);
    EXPECT_TRUE(halfWhite->isEqual(*UIColor::colorWithWhite(1, 0.5)));
    // The components match here too, but the space does not: equality counts a grey and an RGB
    // white as different colours.
    EXPECT_FALSE(halfWhite->isEqual(*UIColor::colorWithRed(1, 1, 1, 0.5)));
}

TEST(Color, PatternColourHoldsItsImageAndHasNoComponents) {
    CGContext tile(CGSizeMake(2, 1), false, 1);
    tile.setFillColor(UIColor::blackColor());
    tile.fillRect(CGRectMake(0, 0, 1, 1));
    tile.setFillColor(UIColor::whiteColor());
    tile.fillRect(CGRectMake(1, 0, 1, 1));
    const auto pattern = UIColor::colorWithPatternImage(tile.makeImage());
    CGFloat r = 0;
    EXPECT_FALSE(pattern->getRed(&r, nullptr, nullptr, nullptr));
    EXPECT_EQ(pattern->colorSpaceModel(), CGColorSpaceModel::Pattern);
    ASSERT_NE(pattern->patternImage(), nullptr);

    // Filling with it repeats the tile: black, white, black, white…
    CGContext canvas(CGSizeMake(6, 1), false, 1);
    // The tile is two pixels wide, so column x shows tile column x % 2: column 4 is the black of
    // the third repeat and column 5 its white.
    canvas.setFillColor(pattern);
    canvas.fillRect(CGRectMake(0, 0, 6, 1));
    const NSData grey = canvas.greyPixels();
    EXPECT_EQ(grey[0], 0);
    EXPECT_EQ(grey[1], 255);
    EXPECT_EQ(grey[4], 0);
    EXPECT_EQ(grey[5], 255);
}

}  // namespace
