/*
 * Checks the goods detail cell, which turns a row dictionary into one or two section views inside
 * its content view. The early tests work on a single cell: they set a source type and a row, then
 * look at which sections appear, how tall the row should be and which state changes get through.
 * The later tests put the same cell in a real table on a 320 by 568 screen, driven under a manual
 * clock, and compare frames, saved pixels and the reports that reach the screen. The source type
 * has to be set before the row, because the choice of section depends on both.
 */
#include "goods/GoodsDetailTableViewCell_iPhone.h"

#include <algorithm>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZLabel.h"
#include "common/StyleGuide_iPhone.h"
#include "goods/GoodsCouponInfoView_iPhone.h"
#include "goods/GoodsDeliveryInfoView_iPhone.h"
#include "goods/GoodsInfoDetailView_iPhone.h"
#include "goods/GoodsInfoToTavioView_iPhone.h"
#include "goods/GoodsMerchantInfoView_iPhone.h"
#include "goods/GoodsMerchantListView_iPhone.h"
#include "goods/GoodsOtherInfoView_iPhone.h"
#include "platform/foundation/Clock.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCellContentView.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "tests/core/SavedScreen.h"
#include "tests/goods/SectionReportRecorder.h"
#include "tests/support/ui/UIDriver.h"

namespace {

// Gives a mutable dictionary, which is what lets addressRow add its service keys after the row is
// made.
Value row(std::initializer_list<std::pair<std::string, Value>> entries) { return Value::mutableDictionary(entries); }

Value nameRow() {
    return row({{"type", "goodsName"},
                {"goods_name", "Linen shirt, washed blue"},
                {"source", "mall"},
                {"salepoint", "Cool in summer"},
                {"sku_info", Value::dictionary({{"sale_price", 45}, {"market_price", 100}})}});
}
// Each call builds a new but equal dictionary. The rebuild test relies on this: it passes
// couponRow() twice and expects the second, equal row to leave the section alone.
Value couponRow() {
    Value list = Value::mutableArray();
    for (int i = 0; i < 3; ++i)
        list.addObject(Value::dictionary({{"coupon_content", "10 off 99"}, {"key_no", i}, {"getstatus", "canget"}}));
    return row({{"type", "coupon"}, {"goods_coupon", list}});
}
Value addressRow(bool serve) {
    Value address = row({{"type", "address"}, {"source", "mall"}, {"delivery_message", "Ships to Pudong today"}});
    if (serve) {
        // setObject takes the value first and the key second, so this stores "serve" under
        // "sub_type"; swapped arguments would compile and leave the row without its service
        // section.
        address.setObject("serve", "sub_type");
        // The blanks around the number are deliberate test data: the service section has to
        // receive the row's telephone exactly as written, which a later test compares.
        address.setObject(" 021 555 1234 ", "telephone");
    }
    return address;
}
Value shopRow() {
    return row({{"type", "shop_info"}, {"merchant_name", "Lumen Home Goods"}, {"merchant_address", "1 Century Avenue"}});
}

std::shared_ptr<GoodsDetailTableViewCell_iPhone> makeCell(double width = 320, double height = 120) {
    // The cell is given its frame and laid out before it has a row, so the content view already
    // has its size when a section is built to fill it.
    auto cell = make<GoodsDetailTableViewCell_iPhone>(&GoodsDetailTableViewCell_iPhone::initWithStyle,
                                                      UITableViewCellStyle::Default, "GoodsDetailCell");
    cell->setFrame(CGRectMake(0, 0, width, height));
    cell->layoutIfNeeded();
    return cell;
}

// The sections are the content view's direct subviews, in the order they were added. The counts
// and positions checked below therefore hold as long as the cell puts no other view directly into
// its content view.
std::vector<std::shared_ptr<UIView>> sectionsOf(const GoodsDetailTableViewCell_iPhone& cell) {
    return cell.contentView()->subviews();
}

TEST(GoodsDetailRowCell, BuildsTheSectionTheRowTypeNames) {
    // sections and tags run in parallel, one entry per expected view in subview order. The types
    // are held as pointers because a std::type_info can't be copied.
    struct Case {
        Value row;
        NSInteger sourceType;
        std::vector<const std::type_info*> sections;
        std::vector<NSInteger> tags;
    };
    // For "goodsName" the source type decides: 3 gives the quick-delivery view tagged 100, while 4
    // and 1 give the ordinary one with tag 0. An address gains its second section for the sub type
    // "serve" and not for "other". An unknown type, a type that is a number and a row with no type
    // at all each leave the cell empty.
    const Case cases[] = {
        {row({{"type", "goodsName"}}), 3, {&typeid(GoodsInfoToTavioView_iPhone)}, {100}},
        {row({{"type", "goodsName"}}), 4, {&typeid(GoodsInfoDetailView_iPhone)}, {0}},
        {row({{"type", "goodsName"}}), 1, {&typeid(GoodsInfoDetailView_iPhone)}, {0}},
        {row({{"type", "coupon"}}), 4, {&typeid(GoodsCouponInfoView_iPhone)}, {0}},
        {row({{"type", "address"}}), 4, {&typeid(GoodsDeliveryInfoView_iPhone)}, {101}},
        {row({{"type", "address"}, {"sub_type", "serve"}}), 4,
         {&typeid(GoodsDeliveryInfoView_iPhone), &typeid(GoodsOtherInfoView_iPhone)}, {101, 102}},
        {row({{"type", "address"}, {"sub_type", "other"}}), 4, {&typeid(GoodsDeliveryInfoView_iPhone)}, {101}},
        {row({{"type", "integral"}}), 4, {&typeid(GoodsOtherInfoView_iPhone)}, {103}},
        {row({{"type", "limit"}}), 4, {&typeid(GoodsOtherInfoView_iPhone)}, {103}},
        {row({{"type", "shop_info"}}), 5, {&typeid(GoodsMerchantInfoView_iPhone)}, {0}},
        {row({{"type", "guess_like"}}), 5, {&typeid(GoodsMerchantInfoView_iPhone)}, {0}},
        {row({{"type", "shop_goods"}}), 5, {&typeid(GoodsMerchantListView_iPhone)}, {0}},
        {row({{"type", "pictures"}}), 4, {}, {}},
        {row({{"type", 7}}), 4, {}, {}},
        {row({}), 4, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row.description());
        // A fresh cell for each case keeps a section from an earlier row out of the result.
        auto cell = makeCell();
        cell->setGoodsSourceType(c.sourceType);
        cell->setGoodsInfo(c.row);
        const auto sections = sectionsOf(*cell);
        // Stops the test on a wrong count, since the loop below indexes sections, types and tags
        // with the same i.
        ASSERT_EQ(sections.size(), c.sections.size());
        for (size_t i = 0; i < sections.size(); ++i) {
            // typeid on the dereferenced view gives its dynamic class, so a subclass of the
            // expected section would fail here, where a dynamic_pointer_cast would let it through.
            EXPECT_EQ(typeid(*sections[i]), *c.sections[i]);
            EXPECT_EQ(sections[i]->tag(), c.tags[i]);
        }
    }
}

TEST(GoodsDetailRowCell, SectionsGetTheRowAndTheSourceTypeWhereTheyBranchOnIt) {
    auto cell = makeCell();
    cell->setGoodsSourceType(5);
    cell->setGoodsInfo(row({{"type", "guess_like"}}));
    auto merchant = std::dynamic_pointer_cast<GoodsMerchantInfoView_iPhone>(sectionsOf(*cell).at(0));
    ASSERT_TRUE(merchant);
    EXPECT_EQ(merchant->infoType(), "guess_like") << "made for the row's own type";
    EXPECT_EQ(merchant->goodsSourceType(), 5);
    EXPECT_EQ(merchant->frame(), cell->contentView()->bounds());
    EXPECT_EQ(merchant->autoresizingMask(), UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);

    // The same cell goes on to a new source type and row. With 3 set on the cell, a section that
    // still reads 0 shows that the value was not handed down.
    cell->setGoodsSourceType(3);
    cell->setGoodsInfo(row({{"type", "integral"}, {"integral", "30.50"}}));
    auto other = std::dynamic_pointer_cast<GoodsOtherInfoView_iPhone>(sectionsOf(*cell).at(0));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->goodsSourceType(), 0) << "the points section is not told the source";
    EXPECT_EQ(other->goodsInfo()["integral"], Value("30.50"));
}

TEST(GoodsDetailRowCell, AnEqualRowKeepsItsSectionAndAnotherRowRebuilds) {
    auto cell = makeCell();
    cell->setGoodsInfo(couponRow());
    // These shared pointers keep the first section alive after the cell lets go of it, so its
    // superview can still be asked for further down.
    const auto first = sectionsOf(*cell);
    ASSERT_EQ(first.size(), 1u);

    cell->setGoodsInfo(couponRow());   // another dictionary, equal to the one shown
    // Compares pointers, not contents: the very same view object must still be there, not a new
    // one that looks alike.
    EXPECT_EQ(sectionsOf(*cell), first);

    Value shown = cell->goodsInfo();
    EXPECT_TRUE(shown.isMutable()) << "the cell keeps a mutable copy";

    cell->setGoodsInfo(shopRow());
    const auto second = sectionsOf(*cell);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(second[0], first[0]);
    EXPECT_FALSE(first[0]->superview()) << "the old section is gone";

    // A null row replaces the shop row, so its section has to be taken out with nothing put in its
    // place.
    cell->setGoodsInfo(Value());   // nothing shown: an empty cell
    EXPECT_TRUE(sectionsOf(*cell).empty());
}

TEST(GoodsDetailRowCell, HeightsComeFromTheSectionOfTheRowType) {
    // The height is asked of a static method that sees the row and no source type, so the name
    // section is picked by the row's "source" here, while a live cell picks it by its source type.
    // The two have to agree, or a section gets a row of the wrong height. The capitals in "STORE"
    // check that this spelling also counts as the store.
    const Value storeName = row({{"type", "goodsName"}, {"source", "STORE"}, {"goods_name", "Milk"}});
    const Value mallName = row({{"type", "goodsName"}, {"source", "mall"}, {"goods_name", "Milk"}});
    struct Case {
        Value row;
        double height;
    };
    // Where a section computes its own height, the expected value is asked of that section, so a
    // change of its layout needs no edit here. The plain numbers are the fixed heights: 62 for the
    // shop row, and 46 for points, guess-like, unknown and null rows. A service line adds 38 to
    // the delivery height. Note that "guess_like" stays at 46 although it shows the same view
    // class as "shop_info".
    const Case cases[] = {
        {storeName, GoodsInfoToTavioView_iPhone::cellHeightWithGoodsInfo(storeName, "goodsName")},
        {mallName, GoodsInfoDetailView_iPhone::cellHeightWithGoodsInfo(mallName, "goodsName")},
        {couponRow(), GoodsCouponInfoView_iPhone::cellHeightWithGoodsInfo(couponRow(), "coupon")},
        {row({{"type", "limit"}, {"limit_buy_max_number", 2}}),
         GoodsOtherInfoView_iPhone::cellHeightWithGoodsInfo(row({{"type", "limit"}, {"limit_buy_max_number", 2}}),
                                                            "limit")},
        {addressRow(false), GoodsDeliveryInfoView_iPhone::cellHeightWithGoodsInfo(addressRow(false), "address")},
        {addressRow(true), GoodsDeliveryInfoView_iPhone::cellHeightWithGoodsInfo(addressRow(true), "address") + 38},
        {shopRow(), 62},
        {row({{"type", "shop_goods"}}), GoodsMerchantListView_iPhone::cellHeightWithGoodsInfo(row({{"type", "shop_goods"}}),
                                                                                             "shop_goods")},
        {row({{"type", "integral"}, {"integral", "30.50"}}), 46},
        {row({{"type", "guess_like"}}), 46},
        {row({{"type", "pictures"}}), 46},
        {Value(), 46},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GoodsDetailTableViewCell_iPhone::cellHeightWithInfo(c.row), c.height) << c.row.description();
    // Guards the table above: if both name sections gave one height, its first two cases would
    // pass even with the wrong section chosen.
    EXPECT_NE(GoodsDetailTableViewCell_iPhone::cellHeightWithInfo(storeName),
              GoodsDetailTableViewCell_iPhone::cellHeightWithInfo(mallName))
        << "the quick-delivery name section has its row of buttons";
}

TEST(GoodsDetailRowCell, TheDeliverySectionTakesItsTextHeightAndTheServiceSectionTheRest) {
    // The cell is made exactly as tall as its row asks, the delivery height plus 38, so what is
    // left under the delivery section can be checked as a number.
    auto cell = makeCell(320, GoodsDetailTableViewCell_iPhone::cellHeightWithInfo(addressRow(true)));
    cell->setGoodsInfo(addressRow(true));
    cell->layoutIfNeeded();
    const auto delivery = cell->contentView()->viewWithTag(101);
    const auto serve = cell->contentView()->viewWithTag(102);
    ASSERT_TRUE(delivery && serve);
    // The delivery section's share is measured from its text, so a longer message moves the
    // service section down. The service section starts where this height ends and fills the last
    // 38 points.
    const double deliveryHeight =
        GoodsDeliveryInfoView_iPhone::addressButtonHeightWithTitle(std::nullopt, addressRow(true), "address");
    EXPECT_EQ(delivery->frame(), CGRectMake(0, 0, 320, deliveryHeight));
    // The width follows the cell but the height does not: a flexible height would let the delivery
    // section stretch over the service section when the cell is resized.
    EXPECT_EQ(delivery->autoresizingMask(), UIViewAutoresizingFlexibleWidth);
    EXPECT_EQ(serve->frame(), CGRectMake(0, deliveryHeight, 320, 38));
    EXPECT_EQ(std::dynamic_pointer_cast<GoodsOtherInfoView_iPhone>(serve)->goodsInfo()["telephone"],
              Value(" 021 555 1234 "));
}

TEST(GoodsDetailRowCell, StateChangesReachOnlyTheSectionsThatHaveThem) {
    auto cell = makeCell(320, 200);
    // Source type 3 is what yields the section tagged 100, the one here with a cart button and a
    // collection label.
    cell->setGoodsSourceType(3);
    cell->setGoodsInfo(row({{"type", "goodsName"}, {"source", "store"}, {"goods_name", "Milk"}}));
    auto name = std::dynamic_pointer_cast<GoodsInfoToTavioView_iPhone>(cell->contentView()->viewWithTag(100));
    ASSERT_TRUE(name);
    cell->refreshAddToCarButtonEnabled(false);
    EXPECT_FALSE(name->addToCartButton()->isEnabled());
    cell->refreshAddToCarButtonEnabled(true);
    EXPECT_TRUE(name->addToCartButton()->isEnabled());
    cell->refreshCollectionStatus(true);
    // Keeps the text of the collected state and then asks that the other state differ, so the test
    // does not depend on the wording of either.
    const std::string favourite = name->collectionLabel()->text();
    cell->refreshCollectionStatus(false);
    EXPECT_NE(name->collectionLabel()->text(), favourite);

    // The ordinary name section and an empty cell have nothing to refresh.
    cell->setGoodsSourceType(4);
    // None of the three calls below has a target in this section. They must pass without effect,
    // and the one section must still be there afterwards.
    cell->setGoodsInfo(nameRow());
    cell->refreshCollectionStatus(true);
    cell->refreshAddToCarButtonEnabled(false);
    cell->modifyAddress("Xuhui");
    EXPECT_EQ(sectionsOf(*cell).size(), 1u);

    cell->setGoodsInfo(addressRow(false));
    auto delivery = std::dynamic_pointer_cast<GoodsDeliveryInfoView_iPhone>(cell->contentView()->viewWithTag(101));
    ASSERT_TRUE(delivery);
    cell->modifyAddress("Ships to Xuhui tomorrow");
    EXPECT_EQ(delivery->deliveryLabel()->text(), "Ships to Xuhui tomorrow");
}

// The goods detail table as the screen fills it: a screen answering every section protocol holds the
// table; each row's cell gets the source type, then the row, and draws its line.
class DetailTable : public UITableViewDataSource, public UITableViewDelegate {
public:
    NSInteger numberOfRowsInSection(UITableView&, NSInteger) override { return static_cast<NSInteger>(rows.size()); }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table, const NSIndexPath& indexPath) override {
        // The table has no cell to hand back until one has been made and recycled, so the null
        // case below is the normal path for the first rows. The identifier must match the one
        // given to initWithStyle, or cells would never be reused.
        auto cell = std::dynamic_pointer_cast<GoodsDetailTableViewCell_iPhone>(
            table.dequeueReusableCellWithIdentifier("GoodsDetailCell"));
        if (!cell) {
            cell = make<GoodsDetailTableViewCell_iPhone>(&GoodsDetailTableViewCell_iPhone::initWithStyle,
                                                         UITableViewCellStyle::Default, "GoodsDetailCell");
        }
        cell->setGoodsSourceType(4);
        cell->setGoodsInfo(rows[static_cast<size_t>(indexPath.row())]);
        cell->setIsDraw(true);
        return cell;
    }
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView&, const NSIndexPath& indexPath) override {
        // Reads the same rows vector as the cells do, so heights and contents stay in step; after
        // changing rows, call reloadData so that the table asks for both again.
        return GoodsDetailTableViewCell_iPhone::cellHeightWithInfo(rows[static_cast<size_t>(indexPath.row())]);
    }
    std::vector<Value> rows;
};

// Sets up a screen that records reports, with the table as its subview. Tests fill source->rows
// and reload; the table starts out with no rows.
class GoodsDetailTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        UIScreen::mainScreen()->setBounds(CGRectMake(0, 0, 320, 568));
        driver.showController(screen);
        screen->view()->setBackgroundColor(UIColor::whiteColor());
        // The table starts 20 points down, so a point in the saved picture is the cell's own y
        // plus 20 as long as the table is not scrolled.
        table = make<UITableView>(&UITableView::initWithFrame, CGRectMake(0, 20, 320, 548));
        // With the table's separators off, any line found under a row is the one the cell draws
        // itself.
        table->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
        table->setDataSource(source);
        table->setDelegate(source);
        screen->view()->addSubview(table);
    }

    // Members are built in the order they are declared, so the manual clock is in place before the
    // driver and the screen exist. Keep it first.
    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
    UIDriver driver;
    std::shared_ptr<SectionReportRecorder> screen = make<SectionReportRecorder>();
    std::shared_ptr<DetailTable> source = std::make_shared<DetailTable>();
    std::shared_ptr<UITableView> table;
};

TEST_F(GoodsDetailTableTest, NameCouponDeliveryAndMerchantRowsShowAndReportToTheScreenAbove) {
    source->rows = {nameRow(), couponRow(), addressRow(true), shopRow()};
    table->reloadData();
    driver.runUntilIdle();
    auto cells = driver.findAll<GoodsDetailTableViewCell_iPhone>();
    ASSERT_EQ(cells.size(), 4u);
    // The search promises no order, so the cells are sorted from top to bottom; after that
    // cells[i] belongs to source->rows[i], and index 2 is the address row.
    std::ranges::sort(cells, {}, [](const auto& cell) { return cell->frame().origin.y; });
    cells[2]->modifyAddress("Ships to Pudong today");   // the screen names the area once it knows it
    driver.runUntilIdle();
    const std::string path = driver.savePNG("goods-detail-table");
    const SavedScreen shot(path);
    ASSERT_TRUE(shot.loaded());

    // Each cell must start where the previous one ends, so y adds up the same heights the delegate
    // returned. A gap or an overlap shows up at the first row that is off.
    double y = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
        const double height = GoodsDetailTableViewCell_iPhone::cellHeightWithInfo(source->rows[i]);
        EXPECT_EQ(cells[i]->frame(), CGRectMake(0, y, 320, height)) << i;
        y += height;
    }
    // Each row's line under it starts 10 points in: the left margin stays white, the line is not.
    const double firstBottom = 20 + cells[0]->frame().size.height;
    EXPECT_TRUE(isNearWhitePixel(shot.at(4, firstBottom - 0.25)));
    EXPECT_FALSE(isNearWhitePixel(shot.at(160, firstBottom - 0.25)));

    // Sections report through the cell and the table to the screen that holds the table.
    auto merchant = std::dynamic_pointer_cast<GoodsMerchantInfoView_iPhone>(cells[3]->contentView()->subviews().at(0));
    ASSERT_TRUE(merchant);
    // Calls the button's action directly rather than tapping, so what is tested is the way from
    // the section up to the screen and not the hit testing.
    merchant->shopButtonAction();
    ASSERT_EQ(screen->reports.size(), 1u);
    EXPECT_EQ(screen->reports[0], "enterShopList:");
    // reports and senders fill side by side. The sender must be the section itself, not the cell
    // or the table that passed the report on.
    EXPECT_EQ(screen->senders[0], merchant.get());
}

TEST_F(GoodsDetailTableTest, TheLineIsDrawnOnlyWhenAsked) {
    // An unknown type gives a cell without sections, so the line is the one thing the cell can add
    // to the white background at the sampled points.
    source->rows = {row({{"type", "pictures"}})};
    table->reloadData();
    driver.runUntilIdle();
    auto cell = driver.find<GoodsDetailTableViewCell_iPhone>();
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->frame().size.height, 46) << "an unknown row is an empty cell of 46";
    // This picture has to be taken while the line is still switched on by the data source; the
    // second one is compared with it at the same point.
    const SavedScreen drawn(driver.savePNG("goods-detail-row-line"));
    cell->setIsDraw(false);
    // Changing the flag must mark the cell for drawing at once, since otherwise the old line would
    // stay on screen.
    EXPECT_TRUE(cell->needsDisplay());
    driver.runUntilIdle();
    const SavedScreen plain(driver.savePNG("goods-detail-row-no-line"));
    // The row ends at 20 + 46 = 66, so the samples sit at y = 65.75: x = 100 is on the line, and x
    // = 5 is in the margin, which stays white even when the line is drawn.
    EXPECT_FALSE(isNearWhitePixel(drawn.at(100, 20 + 46 - 0.25)));
    EXPECT_TRUE(isNearWhitePixel(plain.at(100, 20 + 46 - 0.25)));
    EXPECT_TRUE(isNearWhitePixel(drawn.at(5, 20 + 46 - 0.25)));

    // Lets any pending drawing finish first, so that needsDisplay below can be true only because
    // of the call that follows.
    driver.runUntilIdle();
    cell->setIsDraw(false);   // unchanged: no redraw asked
    EXPECT_FALSE(cell->needsDisplay());
}

}  // namespace
