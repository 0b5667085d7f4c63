/*
 * Exercises the section that shows a goods name, its price and the favourite and add-to-cart
 * buttons, and the way it passes events on to its screen. The fixture puts the section into a
 * holder inside a recording screen, because the section reports to a screen two views up; the
 * recorder keeps selector names and senders, which the tests compare in order. Other tests read
 * frames and texts, ask for a height without building a view, or count coloured pixels in a saved
 * picture.
 */
#include "goods/GoodsInfoToTavioView_iPhone.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZLabel.h"
#include "platform/foundation/Clock.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "tests/core/SavedScreen.h"
#include "tests/goods/SectionReportRecorder.h"
#include "tests/support/ui/UIDriver.h"

namespace {

// The limit is the part that varies. The sale price is text and the market price a number, so one
// row covers both forms of a price.
Value nameRow(const Value& limit) {
    return Value::mutableDictionary({{"type", "goodsName"},
                                     {"goods_name", "Fresh milk 1 L"},
                                     {"source", "store"},
                                     {"limit_buy_min_number", limit},
                                     {"sku_info", Value::dictionary({{"sale_price", "9.9"}, {"market_price", 12}})}});
}

// The section two views below a screen that answers its protocol.
class GoodsInfoToTavioViewTest : public ::testing::Test {
protected:
    // The holder supplies the step between the section and the screen's view; adding the section
    // directly to that view would change how far up the screen is. Repeated calls put a new holder
    // over the earlier ones on the same screen.
    std::shared_ptr<GoodsInfoToTavioView_iPhone> show(const Value& row) {
        driver.showController(screen);
        auto holder = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 64, 320, 300));
        screen->view()->addSubview(holder);
        auto section = make<GoodsInfoToTavioView_iPhone>(&UIView::initWithFrame, CGRectMake(0, 0, 320, 140));
        section->setGoodsSourceType(3);
        section->setGoodsInfo(row);
        holder->addSubview(section);
        driver.runUntilIdle();
        return section;
    }

    // Declared first, so the manual clock is installed before the driver is constructed: members
    // are built in order of declaration.
    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
    UIDriver driver;
    std::shared_ptr<SectionReportRecorder> screen = make<SectionReportRecorder>();
};

// A limit counts from 2 up: 3 and 2 are written before the name, while 1, a null value and text
// that is no number leave the name as it is.
TEST_F(GoodsInfoToTavioViewTest, ALimitOfTwoOrMoreStartsTheName) {
    const std::pair<Value, std::string> cases[] = {
        {3, "Limit 3   Fresh milk 1 L"}, {2, "Limit 2   Fresh milk 1 L"}, {1, "Fresh milk 1 L"},
        {Value(), "Fresh milk 1 L"},     {"x", "Fresh milk 1 L"},
    };
    for (const auto& [limit, text] : cases) {
        auto section = show(nameRow(limit));
        EXPECT_EQ(section->goodsNameLabel()->text(), text) << limit.description();
        EXPECT_EQ(section->goodsNameLabel()->frame(), CGRectMake(10, 14, 255, 44)) << "keeps its height";
    }
}

// The positions depend on each other: the name runs from 10 to 265, where the half-point line
// starts, and 10 points past the line's end at 265.5 the favourite button begins at 275.5, with
// its caption in the same column.
TEST_F(GoodsInfoToTavioViewTest, ButtonsBesideTheNameAndOnThePriceLine) {
    auto section = show(nameRow(1));
    EXPECT_EQ(section->separatorLine()->frame(), CGRectMake(265, 20, 0.5, 30));
    EXPECT_EQ(section->collectionButton()->frame(), CGRectMake(275.5, 14, 30, 44));
    EXPECT_TRUE(section->collectionButton()->isExclusiveTouch());
    EXPECT_EQ(section->collectionButton()->imageEdgeInsets().top, -20);
    EXPECT_EQ(section->collectionLabel()->frame(), CGRectMake(275.5, 35, 30, 20));
    EXPECT_EQ(section->collectionLabel()->text(), "Favorites");
    EXPECT_TRUE(section->collectionLabel()->adjustsFontSizeToFitWidth());
    // The text may shrink down to the minimum scale factor, so it fits if its full width times
    // that factor stays within the label's 30 points.
    EXPECT_LE(sizeWithFont("Favorites", section->collectionLabel()->font()).width *
                  section->collectionLabel()->minimumScaleFactor(),
              30)
        << "drawn whole under the heart";
    const CGRect price = section->goodsPriceLabel()->frame();
    EXPECT_EQ(section->addToCartButton()->frame(), CGRectMake(225, price.origin.y - 6, 80, 30));
    EXPECT_EQ(section->addToCartButton()->currentTitle(), std::optional<std::string>("Add to cart"));
    EXPECT_EQ(section->goodsPriceLabel()->text(), "￥9.9");
    // 9.9 / 12 = 0.825, or 8.25 out of ten, shown with one decimal as 8.3.
    EXPECT_EQ(section->goodsDiscountLabel()->text(), "8.3/10");
}

TEST_F(GoodsInfoToTavioViewTest, TheButtonsReportToTheScreenTwoViewsUp) {
    auto section = show(nameRow(1));
    ASSERT_TRUE(driver.tap(section->collectionButton()));
    ASSERT_TRUE(driver.tap(section->addToCartButton()));
    EXPECT_EQ(screen->reports, (std::vector<std::string>{"collectionGoodsWithView:", "addToShopCart:"}));
    // Both senders are the section itself, not the button that was tapped.
    EXPECT_EQ(screen->senders, (std::vector<const void*>{section.get(), section.get()}));

    // A disabled add-to-cart button reports nothing.
    section->refreshAddToCarButtonEnabled(false);
    EXPECT_FALSE(section->addToCartButton()->isEnabled());
    // The result of this tap is not looked at; what counts is that the number of reports stays at
    // 2.
    driver.tap(section->addToCartButton());
    EXPECT_EQ(screen->reports.size(), 2u);
    section->refreshAddToCarButtonEnabled(true);
    EXPECT_TRUE(section->addToCartButton()->isEnabled());
}

// Three calls go in and one report comes out. The third name lacks the trailing colon, which makes
// it a different selector from the addToShopCart: that the cart button sends.
TEST_F(GoodsInfoToTavioViewTest, OnlyTheProtocolsOwnSelectorsAreForwarded) {
    auto section = show(nameRow(1));
    section->delegateWithSelector("timeLimitShopping:", Value());
    section->delegateWithSelector("goodsDeliveryContent:button:", std::shared_ptr<UIResponder>(section));
    section->delegateWithSelector("addToShopCart", Value());
    EXPECT_EQ(screen->reports, (std::vector<std::string>{"timeLimitShopping:"}));

    // Nobody adopting: nothing is reported and nothing breaks.
    section->removeFromSuperview();
    // Shown by itself, the section has no recording screen above it. The tap still lands, and the
    // count stays at the 1 from before.
    driver.showView(section);
    EXPECT_TRUE(driver.tap(section->collectionButton()));
    EXPECT_EQ(screen->reports.size(), 1u);
}

// The picture of the normal state itself is swapped, so a favourite shows the filled heart without
// the button being selected.
TEST_F(GoodsInfoToTavioViewTest, TheFavouriteStateSwapsPictureAndCaption) {
    auto section = show(nameRow(1));
    section->refreshCollectionStatus(true);
    EXPECT_EQ(section->collectionLabel()->text(), "Cancel");
    EXPECT_EQ(section->collectionButton()->imageForState(UIControlStateNormal),
              UIImage::imageNamed("icon_collection_selected"));
    section->refreshCollectionStatus(false);
    EXPECT_EQ(section->collectionLabel()->text(), "Favorites");
    EXPECT_EQ(section->collectionButton()->imageForState(UIControlStateNormal), UIImage::imageNamed("icon_collection"));
    EXPECT_EQ(section->collectionButton()->imageForState(UIControlStateSelected),
              UIImage::imageNamed("icon_collection_selected"));
}

// For goodsName the sum is 14 + 51 + 46 = 111. Under a name that is not the row's type the first
// two parts drop out, but 46 remains rather than 0.
TEST_F(GoodsInfoToTavioViewTest, HeightIsTheBasesAndTheButtonsRow) {
    const Value row = nameRow(3);
    EXPECT_EQ(GoodsInfoToTavioView_iPhone::cellHeightWithGoodsInfo(row, "goodsName"), 14 + 51 + 46);
    EXPECT_EQ(GoodsInfoToTavioView_iPhone::cellHeightWithGoodsInfo(row, "coupon"), 46);
}

TEST_F(GoodsInfoToTavioViewTest, OnScreen) {
    auto section = show(nameRow(3));
    section->refreshCollectionStatus(true);
    screen->view()->setBackgroundColor(UIColor::whiteColor());
    const SavedScreen saved(driver.savePNG("goods-info-quick-delivery"));
    ASSERT_TRUE(saved.loaded());
    // A null target converts to window coordinates, which is how places in the saved picture are
    // given.
    auto onScreen = [](const std::shared_ptr<UIView>& view) {
        return view->convertRectToView(view->bounds(), nullptr);
    };
    // The filled heart of a favourite, and the add-to-cart button's red edge.
    EXPECT_GT(
        saved.count(onScreen(section->collectionButton()), [](const Pixel& p) { return isColour(p, 0xFE2C22, 20); }),
        80);
    const CGRect cart = onScreen(section->addToCartButton());
    // Looks along the top edge in a strip one point high, 6 points in from either end to leave out
    // the corners: 80 - 12 = 68 points wide.
    EXPECT_GT(saved.count(CGRectMake(cart.origin.x + 6, cart.origin.y, cart.size.width - 12, 1),
                          [](const Pixel& p) { return isColour(p, 0xFE2C22, 40); }),
              60);
}

}  // namespace
