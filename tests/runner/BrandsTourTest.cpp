#include <string>

#include <gtest/gtest.h>

#include "tests/runner/TourFixture.h"

namespace {

// The brands tour (tools/tours/brands.tour) run by the plumora program against the demo service: the
// overseas page from the home banner, the brand street, a brand's page, and the member's favourites.
class BrandsTourTest : public TourFixture {
protected:
    BrandsTourTest() : TourFixture(240) {}
};

TEST_F(BrandsTourTest, TheTourShowsTheOverseasPageTheBrandStreetABrandAndTheFavourites) {
    ASSERT_EQ(runTour("brands.tour"), 0) << app->standardError() << app->standardOutput();
    for (const char* name : {"28-overseas", "29-overseas-reloaded", "30-brand-street", "31-brand-street-second",
                             "32-brand-page", "33-brand-page-price", "35-favorites", "37-favorites-removed"})
        EXPECT_TRUE(hasShot(name)) << name;

    const auto red = [](const Pixel& p) { return p.red > 200 && p.green < 110 && p.blue < 110; };
    // The overseas page drew its pictures, before and after a pull: the French flag's blue and red.
    for (const char* name : {"28-overseas", "29-overseas-reloaded"}) {
        SCOPED_TRACE(name);
        const auto page = shot(name);
        ASSERT_NE(page, nullptr);
        EXPECT_GT(count(*page, CGRectMake(165, 170, 20, 30), [](const Pixel& p) { return p.blue > 120 && p.red < 40; }), 300);
        EXPECT_GT(count(*page, CGRectMake(275, 170, 20, 30), red), 300);
    }
    // The brand street: the first street open, its logos on white under the banner.
    const auto street = shot("30-brand-street");
    ASSERT_NE(street, nullptr);
    EXPECT_GT(count(*street, CGRectMake(230, 370, 60, 30), [](const Pixel& p) { return p.red > 250 && p.green > 250; }), 2000);
    EXPECT_GT(count(*street, CGRectMake(30, 180, 100, 60), [](const Pixel& p) { return p.red > p.green + 40; }), 3000)
        << "the street's banner";
    // The brand page's sort bar: "Sales" in red at first, then "Price".
    const auto sales = shot("32-brand-page");
    const auto price = shot("33-brand-page-price");
    ASSERT_TRUE(sales && price);
    const CGRect salesTitle = CGRectMake(35, 335, 60, 22);
    const CGRect priceTitle = CGRectMake(225, 335, 60, 22);
    EXPECT_GT(count(*sales, salesTitle, red), 100);
    EXPECT_EQ(count(*sales, priceTitle, red), 0);
    EXPECT_EQ(count(*price, salesTitle, red), 0);
    EXPECT_GT(count(*price, priceTitle, red), 100);
    // The favourites: the first goods' grey bin in place of a cart.
    const auto favorites = shot("35-favorites");
    ASSERT_NE(favorites, nullptr);
    EXPECT_GT(count(*favorites, CGRectMake(120, 275, 25, 23), [](const Pixel& p) {
        return p.red == p.green && p.green == p.blue && p.red < 180;
    }), 10);
    EXPECT_EQ(count(*favorites, CGRectMake(120, 275, 25, 23), red), 0);
}

}  // namespace
