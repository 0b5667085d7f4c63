/*
 * Checks the coupon strip in its two forms: port type 0, the goods form with up to two lines of
 * small coloured tickets beside a title, and port type 1, the merchant form with larger tickets in
 * three columns. A test builds a record from the helpers, and showStrip puts a strip with it into
 * a recording screen and runs the driver until the cells exist. Taps then travel from a cell
 * through the strip to the screen, which notes them in its reports. The strip takes a record in
 * two steps, setGoodsInfo and then a reload, and it shares a mutable coupon list with whoever
 * supplied it, so changes to an entry show on both sides.
 */
#include "goods/GoodsCouponInfoView_iPhone.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZImageView.h"
#include "KZLibraries/KZLabel.h"
#include "goods/GoodsCouponCell_iPhone.h"
#include "goods/MerchantCouponCell_iPhone.h"
#include "platform/foundation/Clock.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UICollectionView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "tests/core/SavedScreen.h"
#include "tests/goods/SectionReportRecorder.h"
#include "tests/support/ui/UIDriver.h"

namespace {

// The value serves as the coupon's amount and also keeps its template number distinct: 10 gives
// 110. The dictionary is mutable so that a test can change the status of a single entry
// afterwards.
Value coupon(int value, const char* condition, const char* status) {
    return Value::mutableDictionary({{"coupon_content", condition},
                                     {"key_no", value},
                                     {"getstatus", status},
                                     {"merchantId", 7},
                                     {"templateId", 100 + value}});
}

// The amounts count up from 10, so the tickets of one list can be told apart.
Value couponList(int count, const char* status = "canget") {
    Value list = Value::mutableArray();
    for (int i = 0; i < count; ++i) list.addObject(coupon(10 + i, "Over 99", status));
    return list;
}

Value couponRow(const Value& list) { return Value::mutableDictionary({{"type", "coupon"}, {"goods_coupon", list}}); }
Value merchantRecord(const Value& list) {
    return Value::mutableDictionary({{"type", "merchant"}, {"goods_coupon", list}});
}

// A strip in a screen that answers the coupon protocol, two views below the screen's own view.
class CouponStripTest : public ::testing::Test {
protected:
    // The main screen is shared by all tests and some of them change its width, so every test
    // starts again from 375 points.
    void SetUp() override { UIScreen::mainScreen()->setBounds(CGRectMake(0, 0, 375, 667)); }

    // The record is set and loaded before the strip joins the holder, and the driver then runs
    // until the cells are laid out; cellAt would find nothing earlier. The holder starts at y 64,
    // an offset that the pixel test has to add to its positions.
    std::shared_ptr<GoodsCouponInfoView_iPhone> showStrip(NSInteger portType, const Value& record, double height) {
        driver.showController(screen);
        auto holder = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 64, 375, 400));
        screen->view()->addSubview(holder);
        auto strip = make<GoodsCouponInfoView_iPhone>(&GoodsCouponInfoView_iPhone::initWithFramePortType,
                                                      CGRectMake(0, 0, 375, height), portType);
        strip->setGoodsInfo(record);
        strip->reloadCollectionViewData();
        holder->addSubview(strip);
        driver.runUntilIdle();
        return strip;
    }

    // Gives null both when there is no cell at this place and when the cell is of another class,
    // so a test that expects a cell must check for it before use.
    template <class Cell>
    std::shared_ptr<Cell> cellAt(const std::shared_ptr<GoodsCouponInfoView_iPhone>& strip, NSInteger item) {
        return std::dynamic_pointer_cast<Cell>(strip->collectionView()->cellForItemAtIndexPath(NSIndexPath(item, 0)));
    }

    // Members are built in the order of their declaration, so the manual clock is in place before
    // the driver and the screen exist.
    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
    UIDriver driver;
    std::shared_ptr<SectionReportRecorder> screen = make<SectionReportRecorder>();
};

TEST_F(CouponStripTest, HeightsOfBothForms) {
    struct Case {
        double screenWidth;
        Value record;
        std::string type;
        double height;
    };
    // In the goods form a line takes 26 points with 10 above, between and below: 10 + 26 + 10 = 46
    // for one line and 82 for two, and there is never a third. At 320 points a fourth ticket would
    // end at 80 + 288 = 368, so three stand in a line. A merchant line takes 62, a ticket of 54
    // and a gap of 8, and seven coupons need three of them. Without a usable list the height is 0,
    // so the row disappears.
    const Case cases[] = {
        {375, couponRow(couponList(9)), "coupon", 82},   // 8 shown, two lines
        {375, couponRow(couponList(8)), "coupon", 82},
        {375, couponRow(couponList(4)), "coupon", 46},
        {375, couponRow(couponList(1)), "coupon", 46},
        {320, couponRow(couponList(9)), "coupon", 82},   // 6 shown
        {375, couponRow(couponList(0)), "coupon", 0},
        {375, merchantRecord(couponList(7)), "", 194},   // 8 + 3 × 62
        {375, merchantRecord(couponList(3)), "", 70},
        {375, merchantRecord(couponList(0)), "", 0},
        {375, Value::dictionary({{"type", "coupon"}}), "coupon", 0},
        {375, Value::dictionary({{"goods_coupon", "not a list"}}), "", 0},
        {375, Value::null(), "coupon", 0},
        {375, Value(), "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record.description() + " on " + std::to_string(c.screenWidth));
        // The height is asked of the class, without any view, so the width of the screen is what
        // decides how many tickets fit in a line.
        UIScreen::mainScreen()->setBounds(CGRectMake(0, 0, c.screenWidth, 667));
        EXPECT_EQ(GoodsCouponInfoView_iPhone::cellHeightWithGoodsInfo(c.record, c.type), c.height);
    }
}

TEST_F(CouponStripTest, TheGoodsFormShowsTwoLinesOfTicketsBesideItsTitle) {
    auto strip = showStrip(0, couponRow(couponList(9)), 82);
    EXPECT_EQ(strip->titleLabel()->text(), "Offers   ");
    EXPECT_EQ(strip->titleLabel()->frame(), CGRectMake(15, 14, 65, 20));
    // Four 69-point tickets 4 apart fit between the title and the right margin of 375.
    EXPECT_EQ(strip->collectionView()->frame(), CGRectMake(80, 0, 4 * 69 + 3 * 4, 82));
    // The ninth coupon is left out, since two lines of four are full.
    EXPECT_EQ(strip->collectionView()->numberOfItemsInSection(0), 8);
    ASSERT_EQ(strip->collectionView()->visibleCells().size(), 8u);
    for (NSInteger item = 0; item < 8; ++item) {
        SCOPED_TRACE(item);
        auto cell = cellAt<GoodsCouponCell_iPhone>(strip, item);
        ASSERT_TRUE(cell);
        // Tickets are 73 apart across and 36 apart down. Item 5, for example, is in column 1 of
        // the second line, at x 73 and y 46.
        EXPECT_EQ(cell->frame(), CGRectMake((item % 4) * 73, 10 + (item / 4) * 36, 69, 26));
        EXPECT_EQ(cell->contentLabel()->text(), "Over 99");
        EXPECT_EQ(cell->contentLabel()->frame(), CGRectMake(2, 0, 65, 26));
    }
    // The title stays 14 from the top when the row grows.
    strip->setFrame(CGRectMake(0, 0, 375, 120));
    driver.runUntilIdle();
    EXPECT_EQ(strip->titleLabel()->frame().origin.y, 14);
}

TEST_F(CouponStripTest, TheTitleIsOnlyForTheCouponRowAndTheGridOnlyChangesOnReload) {
    auto strip = showStrip(0, Value::mutableDictionary({{"type", "other"}, {"goods_coupon", couponList(2)}}), 82);
    EXPECT_EQ(strip->titleLabel()->text(), "");
    EXPECT_EQ(strip->collectionView()->numberOfItemsInSection(0), 2);
    // Setting the record only stores it. The grid keeps its two items until the reload, so callers
    // need both calls, in this order.
    strip->setGoodsInfo(couponRow(couponList(5)));
    EXPECT_EQ(strip->collectionView()->numberOfItemsInSection(0), 2) << "no reload yet";
    strip->reloadCollectionViewData();
    EXPECT_EQ(strip->collectionView()->numberOfItemsInSection(0), 5);
}

TEST_F(CouponStripTest, TicketColoursCycleWithThePlaceInTheRow) {
    UIScreen::mainScreen()->setBounds(CGRectMake(0, 0, 600, 667));   // room for 14 tickets
    auto strip = showStrip(0, couponRow(couponList(12)), 82);
    const char* colours[] = {"bg_details_red", "bg_details_yellow", "bg_details_pink", "bg_details_blue",
                             "bg_details_green"};
    for (NSInteger item = 0; item < 12; ++item) {
        SCOPED_TRACE(item);
        auto cell = cellAt<GoodsCouponCell_iPhone>(strip, item);
        ASSERT_TRUE(cell);
        // Without this check a missing picture could go unnoticed, with null compared to null.
        ASSERT_TRUE(cell->ticketImageView()->image());
        // The colour follows the index in the whole list and does not start over with a line.
        // Seven tickets fit at this width, so item 7 opens the second line and takes colour 7 % 5
        // = 2, pink.
        EXPECT_EQ(cell->ticketImageView()->image(), UIImage::imageNamed(colours[item % 5]));
    }
}

TEST_F(CouponStripTest, EveryTapOfTheGoodsFormIsReportedAlsoOnATakenCoupon) {
    Value list = couponList(3);
    // Changes the entry before the strip is shown, so the ticket is already taken when it first
    // appears.
    list[1].setObject("getover", "getstatus");
    auto strip = showStrip(0, couponRow(list), 82);
    ASSERT_TRUE(driver.tap(cellAt<UIView>(strip, 1)));
    ASSERT_TRUE(driver.tap(cellAt<UIView>(strip, 2)));
    EXPECT_EQ(screen->reports, (std::vector<std::string>{"goodsCouponInfoView:didSelectedItemAtIndex: 1",
                                                         "goodsCouponInfoView:didSelectedItemAtIndex: 2"}));
    // The strip names itself as the sender, not the cell that was tapped.
    EXPECT_EQ(screen->senders.front(), strip.get());
}

TEST_F(CouponStripTest, TheMerchantFormIgnoresTapsOnTakenCoupons) {
    Value list = couponList(4);
    list[2].setObject("getover", "getstatus");
    auto strip = showStrip(1, merchantRecord(list), 194);
    // The merchant form makes no title at all, so its tickets get the full width of the strip.
    EXPECT_FALSE(strip->titleLabel());
    EXPECT_EQ(strip->collectionView()->frame(), CGRectMake(0, 0, 375, 194));
    EXPECT_EQ(strip->collectionView()->numberOfItemsInSection(0), 4);
    // The taken coupon is tapped first, so a wrong report would stand at the head of the list. The
    // indexes reported are those of the full list, with the taken coupon still counted.
    for (NSInteger item : {2, 0, 3}) ASSERT_TRUE(driver.tap(cellAt<UIView>(strip, item)));
    EXPECT_EQ(screen->reports, (std::vector<std::string>{"goodsCouponInfoView:didSelectedItemAtIndex: 0",
                                                         "goodsCouponInfoView:didSelectedItemAtIndex: 3"}));
}

TEST_F(CouponStripTest, TheMerchantTicketsOfAShortLastLineStandInTheColumnsAbove) {
    auto strip = showStrip(1, merchantRecord(couponList(5)), 194);
    // Five coupons leave two for the second line. Spread over the whole width they would put item
    // 4 at the right edge; instead items 3 and 4 must stand exactly below 0 and 1.
    for (NSInteger item : {3, 4}) {
        const auto below = cellAt<UIView>(strip, item);
        const auto above = cellAt<UIView>(strip, item - 3);
        ASSERT_TRUE(below && above);
        EXPECT_EQ(below->frame().origin.x, above->frame().origin.x) << item;
        EXPECT_GT(below->frame().origin.y, above->frame().origin.y);
    }
}

TEST_F(CouponStripTest, ATapWithNobodyAdoptingReportsNothing) {
    // Made with the plain view initialiser, so the strip must also work when no port type is
    // given.
    auto strip = make<GoodsCouponInfoView_iPhone>(&UIView::initWithFrame, CGRectMake(0, 100, 375, 82));
    strip->setGoodsInfo(couponRow(couponList(2)));
    strip->reloadCollectionViewData();
    driver.showView(strip);
    EXPECT_TRUE(driver.tap(cellAt<UIView>(strip, 0)));   // nothing to hear it, nothing breaks
    // Only the protocol's own selector with an index is forwarded.
    driver.showController(screen);
    // The same strip moves under a screen that does listen, so from here on silence can only come
    // from the strip's own filter.
    screen->view()->addSubview(strip);
    strip->delegateWithSelector("addToShopCart:", Value(1));
    // The right selector with a responder in place of an index is dropped as well; both the name
    // and the kind of argument have to match.
    strip->delegateWithSelector("goodsCouponInfoView:didSelectedItemAtIndex:", std::shared_ptr<UIResponder>(strip));
    EXPECT_TRUE(screen->reports.empty());
    strip->delegateWithSelector("goodsCouponInfoView:didSelectedItemAtIndex:", Value(1));
    EXPECT_EQ(screen->reports.size(), 1u);
}

TEST_F(CouponStripTest, MerchantTicketsShowValueConditionAndWhetherTheyCanBeTaken) {
    Value list = couponList(3);
    list.replaceObjectAtIndex(1, Value::mutableDictionary({{"key_no", "￥50"}, {"getstatus", "getover"}}));
    list.replaceObjectAtIndex(2, Value::mutableDictionary({{"getstatus", "unknown"}}));
    auto strip = showStrip(1, merchantRecord(list), 194);
    // (375 − 32) / 3 is 114.33, rounded up to 115.
    const double width = std::ceil((375 - 32) / 3.0);

    auto open = cellAt<MerchantCouponCell_iPhone>(strip, 0);
    ASSERT_TRUE(open);
    EXPECT_EQ(open->frame().size, CGSizeMake(width, 54));
    EXPECT_EQ(open->valueLabel()->text(), "￥10");
    EXPECT_EQ(open->conditionLabel()->text(), "Over 99");
    EXPECT_EQ(open->ticketImageView()->image(), UIImage::imageNamed("bg_shop_coupon_default"));
    EXPECT_EQ(open->takeLabel()->text(), "Get");
    EXPECT_EQ(open->valueLabel()->frame(), CGRectMake(5, 0, width - 36, 30));
    EXPECT_EQ(open->conditionLabel()->frame(), CGRectMake(5, 30, width - 36, 24));
    // The value ends at 5 + 79 = 84 and "Get" starts 4 further, at 88. "Gone" needs more room: it
    // starts only 1 after the value and is 26 wide instead of 20.
    EXPECT_EQ(open->takeLabel()->frame(), CGRectMake(5 + width - 36 + 4, 0, 20, 54));

    auto gone = cellAt<MerchantCouponCell_iPhone>(strip, 1);
    ASSERT_TRUE(gone);
    // The amount came with its currency sign, while the plain number 10 above had one added.
    EXPECT_EQ(gone->valueLabel()->text(), "￥50") << "a sign once";
    EXPECT_EQ(gone->conditionLabel()->text(), "");
    EXPECT_EQ(gone->ticketImageView()->image(), UIImage::imageNamed("bg_shop_coupon_disabled"));
    EXPECT_EQ(gone->takeLabel()->text(), "Gone");
    EXPECT_EQ(gone->takeLabel()->frame(), CGRectMake(5 + width - 36 + 1, 0, 26, 54));
    // The word on one line, whole: in its font or shrunk as far as the label lets it.
    EXPECT_EQ(gone->takeLabel()->numberOfLines(), 1);
    // If the label may shrink its font, the narrowest width it can reach counts, otherwise the
    // full width does. Either way the word has to fit into 26 points.
    EXPECT_LE(sizeWithFont("Gone", gone->takeLabel()->font()).width *
                  (gone->takeLabel()->adjustsFontSizeToFitWidth() ? gone->takeLabel()->minimumScaleFactor() : 1),
              26);

    auto other = cellAt<MerchantCouponCell_iPhone>(strip, 2);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->valueLabel()->text(), "") << "no value";
    EXPECT_EQ(other->takeLabel()->text(), "") << "an unknown status leaves the ticket as it was";
}

TEST_F(CouponStripTest, MarkingACouponTakenChangesTheHostsEntryAndTheTicket) {
    Value list = couponList(3);
    const Value record = merchantRecord(list);
    auto strip = showStrip(1, record, 194);
    // This call alone changes the status and refreshes the ticket; no full reload follows.
    strip->reloadCollectionViewDataWithIndex(1);
    driver.runUntilIdle();
    // The test's own list sees the change, because strip, record and test share the entry.
    EXPECT_EQ(list[1]["getstatus"].stringValue(), "getover") << "the entry itself";
    auto cell = cellAt<MerchantCouponCell_iPhone>(strip, 1);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->ticketImageView()->image(), UIImage::imageNamed("bg_shop_coupon_disabled"));
    EXPECT_EQ(cell->takeLabel()->text(), "Gone");
    // The tap does reach the cell, so the missing report shows that the strip reads the new status
    // and not the one from when it was loaded.
    ASSERT_TRUE(driver.tap(cell));
    EXPECT_TRUE(screen->reports.empty()) << "now taken";
}

TEST_F(CouponStripTest, MarkingOutsideTheListOrOnAnEntryThatIsNoCouponDoesNothing) {
    Value list = couponList(2);
    list.addObject("not a coupon");
    auto strip = showStrip(1, merchantRecord(list), 194);
    // The list has three entries, so 3 is the first index past the end. Index 2 is within the list
    // but holds a text, which has no status to change.
    for (NSInteger index : {-1L, 3L, 4L, 1000L}) strip->reloadCollectionViewDataWithIndex(index);
    strip->reloadCollectionViewDataWithIndex(2);
    EXPECT_EQ(strip->goodsInfo()["goods_coupon"], list);
    EXPECT_EQ(list[0]["getstatus"].stringValue(), "canget");
    EXPECT_EQ(list[1]["getstatus"].stringValue(), "canget");

    // A list that cannot change is replaced by a changed copy.
    const Value fixed = Value::array({Value::dictionary({{"key_no", 5}, {"getstatus", "canget"}})});
    strip->setGoodsInfo(merchantRecord(fixed));
    strip->reloadCollectionViewDataWithIndex(0);
    EXPECT_EQ(strip->goodsInfo()["goods_coupon"][0]["getstatus"].stringValue(), "getover");
    EXPECT_EQ(fixed[0]["getstatus"].stringValue(), "canget");

    // No list at all.
    strip->setGoodsInfo(Value::dictionary({{"type", "merchant"}}));
    strip->reloadCollectionViewDataWithIndex(0);
    strip->reloadCollectionViewData();
    EXPECT_EQ(strip->collectionView()->numberOfItemsInSection(0), 0);
}

TEST_F(CouponStripTest, RecordsOfTheWrongShapeShowNothingAndNeverBreak) {
    // Entries that are no coupon still count as items, so five tickets appear with empty texts and
    // the indexes stay in step with the list.
    Value list =
        Value::mutableArray({Value::null(), 12, "x", Value::array({1}),
                             Value::dictionary({{"coupon_content", Value::array({})}, {"key_no", Value::null()}})});
    for (NSInteger port : {0, 1}) {
        SCOPED_TRACE(port);
        auto strip =
            showStrip(port, Value::dictionary({{"type", port ? "merchant" : "coupon"}, {"goods_coupon", list}}), 194);
        ASSERT_EQ(strip->collectionView()->visibleCells().size(), 5u);
        for (NSInteger item = 0; item < 5; ++item) {
            // Each form has its own cell class, so only the check that fits the current port type
            // runs.
            if (auto cell = cellAt<GoodsCouponCell_iPhone>(strip, item)) {
                EXPECT_EQ(cell->contentLabel()->text(), "");
            }
            if (auto cell = cellAt<MerchantCouponCell_iPhone>(strip, item)) {
                EXPECT_EQ(cell->valueLabel()->text(), "");
                EXPECT_EQ(cell->conditionLabel()->text(), "");
            }
        }
        // The results are not looked at; the taps only have to pass without harm.
        for (NSInteger item = 0; item < 5; ++item) driver.tap(cellAt<UIView>(strip, item));
        // A record that is no dictionary at all empties the grid at the next reload.
        strip->setGoodsInfo(Value("no record"));
        strip->reloadCollectionViewData();
        EXPECT_EQ(strip->collectionView()->numberOfItemsInSection(0), 0);
    }
}

TEST_F(CouponStripTest, BothFormsOnScreen) {
    auto goods = showStrip(0, couponRow(couponList(9)), 82);
    Value list = couponList(5);
    list[1].setObject("getover", "getstatus");
    auto merchant = make<GoodsCouponInfoView_iPhone>(&GoodsCouponInfoView_iPhone::initWithFramePortType,
                                                     CGRectMake(0, 100, 375, 132), 1);
    merchant->setGoodsInfo(merchantRecord(list));
    merchant->reloadCollectionViewData();
    goods->superview()->addSubview(merchant);
    // The gaps are tested for white, so the background behind both strips has to be white.
    screen->view()->setBackgroundColor(UIColor::whiteColor());
    const SavedScreen saved(driver.savePNG("goods-coupon-strips"));
    ASSERT_TRUE(saved.loaded());

    // Goods form (strip at y 64): the first ticket red, the fifth (second line) green, white between.
    auto red = [](const Pixel& p) { return isColour(p, 0xF44336); };
    auto green = [](const Pixel& p) { return isColour(p, 0x2FB974); };
    // A ticket covers 69 × 26 = 1794 square points. The limit of 1500 leaves room for the text
    // drawn on it.
    EXPECT_GT(saved.count(CGRectMake(80, 64 + 10, 69, 26), red), 1500);
    EXPECT_GT(saved.count(CGRectMake(80, 64 + 46, 69, 26), green), 1500);
    EXPECT_TRUE(isNearWhitePixel(saved.at(80 + 71, 64 + 20))) << "the gap between tickets";
    // The strip of screen to the right of the four tickets is only 375 − 80 − 292 = 3 points wide;
    // a fifth ticket would show there.
    EXPECT_EQ(saved.count(CGRectMake(80 + 4 * 73, 64, 375 - 80 - 4 * 73, 82), red), 0) << "no fifth ticket a line";
    // Merchant form: bright tickets and a dim one second.
    auto bright = [](const Pixel& p) { return isColour(p, 0xFB5942); };
    auto dim = [](const Pixel& p) { return isColour(p, 0xC2C2C2); };
    const double width = std::ceil((375 - 32) / 3.0);
    // Converting to nullptr gives window coordinates, so the offsets of holder and strip need not
    // be added by hand.
    auto second = cellAt<UIView>(merchant, 1)->convertRectToView(CGRectMake(0, 0, width, 54), nullptr);
    auto first = cellAt<UIView>(merchant, 0)->convertRectToView(CGRectMake(0, 0, width, 54), nullptr);
    EXPECT_GT(saved.count(first, bright), 3000);
    EXPECT_GT(saved.count(second, dim), 3000);
    // The taken ticket must be wholly dim. One bright pixel would mean that the old picture still
    // shows.
    EXPECT_EQ(saved.count(second, bright), 0);
}

}  // namespace
