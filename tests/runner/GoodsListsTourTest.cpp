#include <string>

#include <gtest/gtest.h>

#include "tests/runner/TourFixture.h"

namespace {

// The goods lists tour (tools/tours/goods-lists.tour) and the scan tour (tools/tours/scan.tour) run by
// the plumora program against the demo service, with nobody signed in.
using GoodsListsTourTest = TourFixture;

}  // namespace

TEST_F(GoodsListsTourTest, TheTourSearchesOpensTheTreeACategoryAndATheme) {
    ASSERT_EQ(runTour("goods-lists.tour"), 0) << app->standardError() << app->standardOutput();
    for (const char* name : {"lists-01-search", "lists-02-search-filter", "lists-03-search-filtered", "lists-04-tree",
                             "lists-05-tree-clothing", "lists-06-category", "lists-07-category-scrolled",
                             "lists-08-category-dropdown", "lists-09-sub-category", "lists-10-theme"})
        EXPECT_TRUE(hasShot(name)) << name;

    const auto red = [](const Pixel& p) { return p.red > 200 && p.green < 110 && p.blue < 110; };
    const auto white = [](const Pixel& p) { return p.red > 245 && p.green > 245 && p.blue > 245; };
    // The tree: the first category chosen (its red bar), its banner over the grid.
    const auto tree = shot("lists-04-tree");
    ASSERT_NE(tree, nullptr);
    EXPECT_GT(count(*tree, CGRectMake(0, 70, 4, 30), red), 200);
    EXPECT_GT(count(*tree, CGRectMake(88, 72, 224, 90), [&](const Pixel& p) { return !white(p); }), 40000);
    // Another category without banners: its grid starts at the top, its row now red.
    const auto clothing = shot("lists-05-tree-clothing");
    ASSERT_NE(clothing, nullptr);
    EXPECT_EQ(count(*clothing, CGRectMake(0, 70, 4, 30), red), 0);
    EXPECT_GT(count(*clothing, CGRectMake(0, 114, 4, 30), red), 200);
    // The category list scrolled: the sort bar pinned under the navigation bar, Sales in red.
    const auto scrolled = shot("lists-07-category-scrolled");
    ASSERT_NE(scrolled, nullptr);
    EXPECT_GT(count(*scrolled, CGRectMake(0, 64, 80, 34), red), 20);
}

TEST_F(GoodsListsTourTest, TheScanTourReadsTheLabelAndTheScannerAgainReachesItsHistory) {
    ASSERT_EQ(runTour("scan.tour"), 0) << app->standardError() << app->standardOutput();
    const auto white = [](const Pixel& p) { return p.red > 245 && p.green > 245 && p.blue > 245; };
    const auto dark = [](const Pixel& p) { return p.red < 90 && p.green < 90 && p.blue < 90; };
    // The scanner: the camera's shelf through the window, dimmed above and below it.
    const auto scanner = shot("30-scanner");
    ASSERT_NE(scanner, nullptr);
    EXPECT_GT(count(*scanner, CGRectMake(0, 440, 320, 100), dark), 30000);
    EXPECT_EQ(count(*scanner, CGRectMake(40, 150, 240, 200), dark), 0);
    // The goods the label names, in place of the scanner.
    const auto goods = shot("31-scanned-goods");
    ASSERT_NE(goods, nullptr);
    EXPECT_EQ(count(*goods, CGRectMake(0, 440, 320, 60), dark), 0);
    // The scanner's history: one row, its picture and texts on white, nothing under it.
    const auto history = shot("32-scan-history");
    ASSERT_NE(history, nullptr);
    EXPECT_GT(count(*history, CGRectMake(20, 76, 72, 72), [&](const Pixel& p) { return !white(p); }), 5000);
    EXPECT_GT(count(*history, CGRectMake(104, 76, 180, 30), dark), 200) << "the goods name";
    EXPECT_EQ(count(*history, CGRectMake(0, 170, 320, 380), [&](const Pixel& p) { return !white(p) && p.red < 200; }), 0)
        << "a single row";
}
