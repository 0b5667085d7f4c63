/*
 * Drives a goods' details screen through the running app and checks the pictures in the strip of
 * goods at its end. A region is saved and goods 1001 is pushed, then the table is scrolled to its
 * end, with a settle after the push and another after the scroll. The cells on screen are then
 * compared with the requests made for their pictures.
 */
#include <algorithm>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZImageView.h"
#include "goods/GoodsDetailViewController_iPhone.h"
#include "goods/GoodsMerchantCell_iPhone.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UITableView.h"
#include "tests/integration/FaultingDemoFixture.h"

namespace {

using PicturesRoadTest = FaultingDemoFixture;

// The shop's goods at the end of a goods' details come in a strip whose cells are given their goods
// before their first layout. Scrolled into view, each shows its goods' picture, not the placeholder.
TEST_F(PicturesRoadTest, TheShopsGoodsUnderAGoodsShowTheirPictures) {
    NSUserDefaults::standardUserDefaults()->setObject(
        Value::dictionary({{"province", Value::dictionary({{"id", Value(310000)}, {"name", Value("上海市")}})},
                           {"city", Value::dictionary({{"id", Value(310100)}, {"name", Value("上海市")}})},
                           {"area", Value::dictionary({{"id", Value(310104)}, {"name", Value("徐汇区")}})}}),
        "lastChooseProviceInfo");
    const auto stack = showShell();
    const auto goods = make<GoodsDetailViewController_iPhone>();
    goods->setGoodsId(1001);
    stack->pushViewController(goods, false);
    settle();
    const auto table = goods->goodsTableView();
    // The last screenful starts at content height less visible height: 3000 of content in a 600
    // table gives 2400. Content shorter than the table would give a negative offset, so it stops
    // at 0.
    table->setContentOffset(CGPointMake(0, std::max<CGFloat>(0, table->contentSize().height - table->bounds().size.height)));
    settle();

    std::vector<std::shared_ptr<GoodsMerchantCell_iPhone>> cells;
    for (const auto& cell : driver.findAll<GoodsMerchantCell_iPhone>())
        if (driver.isOnScreen(cell)) cells.push_back(cell);
    // Fatal, since with no cells found the loop below would check nothing and pass.
    ASSERT_EQ(cells.size(), 3u) << driver.describe();
    for (const auto& cell : cells) {
        const auto picture = cell->goodsImageView();
        ASSERT_TRUE(picture->imageUrl());
        SCOPED_TRACE(*picture->imageUrl());
        // Cutting off the base URL's length leaves the path that requests are counted by, so the
        // picture's address has to begin with that base.
        EXPECT_EQ(requestsTo(picture->imageUrl()->substr(outsideBaseURL().size())), 1u);
        ASSERT_TRUE(picture->image());
        EXPECT_NE(picture->image(), UIImage::imageNamed("no_picture"));
        EXPECT_EQ(picture->contentMode(), UIViewContentMode::ScaleAspectFill);
    }
}

}  // namespace
