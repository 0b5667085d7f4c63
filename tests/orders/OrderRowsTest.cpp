/*
 * Puts order table cells on a test screen, feeds them records and checks the texts, places and
 * visibility that result. The record builders make dictionary Values, showCell adds a cell to the
 * root view and runs the driver until idle, and the tests then call the cell's setters and read
 * its subviews back. Several tests pass one cell through record after record, as a table does when
 * it reuses rows, so that leftovers of the previous record show up. Where a test sets both the
 * order record and the delivery status, the record goes first.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZButton.h"
#include "KZLibraries/KZImageView.h"
#include "KZLibraries/KZLabel.h"
#include "orders/OrderGoodsCollectionTableViewCell_iPhone.h"
#include "orders/OrderGoodsTableViewCell_iPhone.h"
#include "orders/OrderSummaryTableViewCell_iPhone.h"
#include "orders/OrderSummaryTableViewCell_iPhoneDelegate.h"
#include "orders/TextContentTableViewCell.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCellContentView.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "tests/support/ui/WhiteScreenTest.h"

namespace {

// Expected titles come from the main bundle's string table, so the checks do not depend on the
// language the tests run in.
std::string localized(const std::string& key) { return NSBundle::mainBundle()->localizedStringForKey(key, ""); }

// The price is a Value rather than a number because tests pass it both as text and as a number.
// The quantity is fixed at 2, which the "x2" check relies on. The picture addresses point back at
// the machine itself, so filling a row needs no outside host.
Value goodsRecord(const std::string& name, Value price = Value("59.9"), std::string source = "mall",
                  std::string attribute = "Colour:Red;Size:XL") {
    return Value::mutableDictionary({{"product_name", name},
                                     {"product_image", "http://127.0.0.1:1/" + name + ".png"},
                                     {"attribute", attribute},
                                     {"sale_price", std::move(price)},
                                     {"quantity", 2},
                                     {"source", source},
                                     {"country_image", "http://127.0.0.1:1/flag.png"}});
}

// The delivery status is not part of this record; tests hand it to the cell separately through
// setDeliveryStatus.
Value orderRecord(NSInteger status, Value amount = Value(88), NSInteger deliveryWay = 0) {
    return Value::mutableDictionary(
        {{"order_id", 7001}, {"order_status", status}, {"total_pay_amount", std::move(amount)}, {"delivery_way", deliveryWay}});
}

// Appends one word per callback, so a single vector comparison catches a wrong callback, a missing
// one, a repeated one and a wrong order.
class SummaryReports : public OrderSummaryTableViewCell_iPhoneDelegate {
public:
    void orderSummaryTableViewCellDidCancel(OrderSummaryTableViewCell_iPhone&) override { reports.push_back("cancel"); }
    void orderSummaryTableViewCellDidPay(OrderSummaryTableViewCell_iPhone&) override { reports.push_back("pay"); }
    void orderSummaryTableViewCellDidViewLogistics(OrderSummaryTableViewCell_iPhone&) override {
        reports.push_back("logistics");
    }
    void orderSummaryTableViewCellDidConfirm(OrderSummaryTableViewCell_iPhone&) override { reports.push_back("confirm"); }
    void orderSummaryTableViewCellDidDelete(OrderSummaryTableViewCell_iPhone&) override { reports.push_back("delete"); }
    std::vector<std::string> reports;
};

class OrderRowsTest : public WhiteScreenTest<> {
protected:
    // Builds the cell through its style initializer, gives it a 320-point wide frame and lets the
    // driver run before returning, so that positions can be read straight away. The root view
    // holds the cell from then on; cells shown one after another land at the same origin and
    // overlap unless removed.
    template <class Cell>
    std::shared_ptr<Cell> showCell(CGFloat height, const char* identifier = "row") {
        auto cell = make<Cell>(&Cell::initWithStyle, UITableViewCellStyle::Default, std::string(identifier));
        cell->setFrame(CGRectMake(0, 40, 320, height));
        root->addSubview(cell);
        driver.runUntilIdle();
        return cell;
    }
    // The buttons of a summary row that show, with their places from the content's right edge.
    static std::vector<std::string> shownButtons(const OrderSummaryTableViewCell_iPhone& cell) {
        std::vector<std::string> shown;
        const CGFloat right = cell.contentView()->bounds().size.width;
        // This order decides the order of the result, whatever the places on screen, so expected
        // lists must name cancel, pay, logistics, confirm and delete in that sequence.
        for (const auto& button : {cell.cancelButton(), cell.payButton(), cell.logisticsButton(), cell.confirmButton(),
                                   cell.deleteButton()}) {
            if (button->isHidden()) continue;
            // The distance runs from the content's right edge to the button's left edge: in a
            // content view 320 wide, a button at x 235 reads as "@85". The cast drops fractions of
            // a point.
            shown.push_back(button->titleForState(UIControlStateNormal).value_or("") + "@" +
                            std::to_string(static_cast<int>(right - button->frame().origin.x)));
        }
        return shown;
    }
};

// The summary row

TEST_F(OrderRowsTest, SummaryRowShowsTheButtonsOfEachStatusInTheirPlaces) {
    const std::string cancel = localized("Cancel"), pay = localized("Payment"), track = localized("ViewLogistics"),
                      received = localized("ConfirmReceiving"), pickedUp = localized("ConfirmSelfDelivery"),
                      remove = localized("DeleteOrder"), change = localized("ModifyOrder");
    struct Case {
        NSInteger status;
        NSInteger deliveryWay;
        NSInteger deliveryStatus;
        std::vector<std::string> shown;
    };
    // Delivery status 0 turns Payment into ModifyOrder at the same place, and delivery way 1 swaps
    // the wording of the confirm button. A lone button sits at 85; with two, the first moves out
    // to 165. Statuses 0 and 7 stand for values with no buttons at all.
    const Case cases[] = {
        {1, 0, 1, {cancel + "@165", pay + "@85"}},
        {1, 0, 0, {cancel + "@165", change + "@85"}},
        {2, 0, 1, {track + "@85"}},
        {3, 0, 1, {track + "@165", received + "@85"}},
        {3, 1, 1, {track + "@165", pickedUp + "@85"}},
        {4, 0, 1, {track + "@85"}},
        {5, 0, 1, {remove + "@85"}},
        {6, 0, 1, {track + "@165", remove + "@85"}},
        {0, 0, 1, {}},
        {7, 0, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("status " + std::to_string(c.status) + " way " + std::to_string(c.deliveryWay));
        // A fresh cell for each case keeps one status from influencing the next; reuse has its own
        // test below.
        const auto cell = showCell<OrderSummaryTableViewCell_iPhone>(44);
        cell->setOrderInfo(orderRecord(c.status, Value(88), c.deliveryWay));
        cell->setDeliveryStatus(c.deliveryStatus);
        EXPECT_EQ(shownButtons(*cell), c.shown);
        // Without this the cells of earlier cases would pile up in the root view at the same
        // frame.
        cell->removeFromSuperview();
    }
}

// Status 3 pushes the tracking button out to 165 to make room for the confirm button. Status 2
// shows tracking alone, so the reused cell has to move it back to 85 rather than merely hide its
// neighbour.
TEST_F(OrderRowsTest, ReusedSummaryRowPutsTrackingBackAtTheRight) {
    const auto cell = showCell<OrderSummaryTableViewCell_iPhone>(44);
    cell->setOrderInfo(orderRecord(3, Value(88), 1));
    ASSERT_EQ(shownButtons(*cell).size(), 2u);
    cell->setOrderInfo(orderRecord(2));
    EXPECT_EQ(shownButtons(*cell), (std::vector<std::string>{localized("ViewLogistics") + "@85"}));
    // Wider: the buttons keep their distance to the right edge.
    cell->setFrame(CGRectMake(0, 40, 375, 44));
    // The new width takes effect in the layout pass run here. Keeping 85 from the edge means the
    // button moves from x 235 to x 290 in a 375-point row.
    driver.runUntilIdle();
    EXPECT_EQ(shownButtons(*cell), (std::vector<std::string>{localized("ViewLogistics") + "@85"}));
}

TEST_F(OrderRowsTest, SummaryAmountIsExactGroupedAndTrimmed) {
    // 16777217 is 2 to the 24th plus one, the first whole number a 32-bit float cannot hold, so a
    // detour through float would show 16,777,216. 12345678.91 would lose its cents the same way. A
    // null amount and text that is no number both show as zero.
    const std::pair<Value, std::string> cases[] = {
        {Value("1234.50"), "￥1,234.5"}, {Value(12.0), "￥12"},           {Value(1000000), "￥1,000,000"},
        {Value(0.5), "￥0.5"},           {Value(16777217), "￥16,777,217"}, {Value("12345678.91"), "￥12,345,678.91"},
        {Value(), "￥0"},                {Value("abc"), "￥0"},
    };
    const auto cell = showCell<OrderSummaryTableViewCell_iPhone>(44);
    for (const auto& [amount, shown] : cases) {
        cell->setOrderInfo(orderRecord(1, amount));
        EXPECT_EQ(cell->totalAmountLabel()->text(), shown) << amount.description();
    }
}

// A hidden button takes no touch, so the one cell is led through statuses 1, 3 and 5 to bring up
// the buttons in turn.
TEST_F(OrderRowsTest, SummaryButtonsReportToTheDelegate) {
    const auto reports = std::make_shared<SummaryReports>();
    const auto cell = showCell<OrderSummaryTableViewCell_iPhone>(44);
    cell->setDelegate(reports);
    cell->setOrderInfo(orderRecord(1));
    // With delivery status 0 the row would offer ModifyOrder instead of Payment, so the status is
    // set before the pay button is tapped.
    cell->setDeliveryStatus(1);
    EXPECT_TRUE(driver.tap(cell->cancelButton()));
    EXPECT_TRUE(driver.tap(cell->payButton()));
    cell->setOrderInfo(orderRecord(3));
    EXPECT_TRUE(driver.tap(cell->logisticsButton()));
    EXPECT_TRUE(driver.tap(cell->confirmButton()));
    cell->setOrderInfo(orderRecord(5));
    EXPECT_TRUE(driver.tap(cell->deleteButton()));
    EXPECT_EQ(reports->reports, (std::vector<std::string>{"cancel", "pay", "logistics", "confirm", "delete"}));
}

// The goods row

TEST_F(OrderRowsTest, SpecificationWritesUpToFourPartsTwoALine) {
    // Parts end at a plain or a full-width semicolon, and empty parts do not count: "A:1;;" gives
    // the same shape as a single part. One or two parts go one to a line; three or four go two to
    // a line with a tab between. A missing partner still leaves its separator, hence the trailing
    // newline after "Colour:Red" and the trailing tab after "C:3". A fifth part is dropped.
    const std::pair<const char*, const char*> cases[] = {
        {"Colour:Red;Size:XL", "Colour:Red\nSize:XL"},
        {"Colour:Red", "Colour:Red\n"},
        {"A:1；B:2；C:3；", "A:1\tB:2\nC:3\t"},
        {"A:1;B:2;C:3;D:4;E:5", "A:1\tB:2\nC:3\tD:4"},
        {"A:1;;", "A:1\n"},
        {"", ""},
        {";", "\n"},
    };
    for (const auto& [attribute, text] : cases) {
        EXPECT_EQ(OrderGoodsTableViewCell_iPhone::specificationText(attribute), text) << attribute;
    }
}

TEST_F(OrderRowsTest, GoodsRowShowsItsRecordAndItsPromotionLines) {
    const auto cell = showCell<OrderGoodsTableViewCell_iPhone>(80);
    Value goods = goodsRecord("Linen shirt", Value("1234.5"));
    // The second promotion has no amount on purpose: its line must still have an amount label, but
    // an empty one.
    goods.setObject(Value::mutableArray({Value::mutableDictionary({{"name", "Two for one"}, {"promotionAmount", 30}}),
                                         Value::mutableDictionary({{"name", "Gift"}})}),
                    "promotion");
    cell->setGoodsInfo(goods);
    EXPECT_EQ(cell->nameLabel()->text(), "Linen shirt");
    EXPECT_EQ(cell->specificationLabel()->text(), "Colour:Red\nSize:XL");
    EXPECT_EQ(cell->priceLabel()->text(), "￥1,234.5");
    EXPECT_EQ(cell->quantityLabel()->text(), "x2");
    ASSERT_FALSE(cell->couponView()->isHidden());
    // Two promotions at 20 points a line.
    EXPECT_EQ(cell->couponView()->frame().size.height, 40);
    std::vector<std::string> lines;
    for (const auto& view : cell->couponView()->subviews()) {
        // The cast passes over subviews that are not labels; the rest come in subview order, name
        // before amount for each promotion.
        if (const auto label = std::dynamic_pointer_cast<UILabel>(view)) lines.push_back(label->text());
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"Two for one", "-￥30", "Gift", ""}));
    // The plain row's 80 points, the 40 of the two lines and 3 more.
    EXPECT_EQ(OrderGoodsTableViewCell_iPhone::cellHeightWithCouponList(goods["promotion"]), 123);
    // Null, a text in place of a list and an empty list all count as no promotions and give the
    // plain height.
    EXPECT_EQ(OrderGoodsTableViewCell_iPhone::cellHeightWithCouponList(Value()), 80);
    EXPECT_EQ(OrderGoodsTableViewCell_iPhone::cellHeightWithCouponList(Value("promotion")), 80);
    EXPECT_EQ(OrderGoodsTableViewCell_iPhone::cellHeightWithCouponList(Value::mutableArray()), 80);

    // Another record without promotions takes the lines away.
    cell->setGoodsInfo(goodsRecord("Cap"));
    EXPECT_TRUE(cell->couponView()->isHidden());
    // Hiding alone would not do: lines left behind would mix with those of the next record that
    // has promotions.
    EXPECT_TRUE(cell->couponView()->subviews().empty());
}

TEST_F(OrderRowsTest, OverseasGoodsDrawAFlagThatAReusedRowDropsForOtherGoods) {
    const auto cell = showCell<OrderGoodsTableViewCell_iPhone>(80);
    cell->setGoodsInfo(goodsRecord("Vitamins", Value(99), "HT_HW"));
    // Saving the picture makes the row draw, and the flag is expected only after the name has been
    // drawn.
    driver.savePNG("order-goods-row-overseas");
    EXPECT_TRUE(cell->isHaiTaoGoods());
    ASSERT_TRUE(cell->countryImageView());
    EXPECT_EQ(cell->countryImageView()->superview(), cell->nameLabel());
    // Draws the name a second time; if drawing added a flag without checking for an existing one,
    // the count below would be 2.
    driver.savePNG("order-goods-row-overseas");
    int flags = 0;
    for (const auto& view : cell->nameLabel()->subviews()) flags += std::dynamic_pointer_cast<KZImageView>(view) ? 1 : 0;
    EXPECT_EQ(flags, 1) << "one flag however often the name is drawn";

    cell->setGoodsInfo(goodsRecord("Socks", Value(9), "mall"));
    driver.savePNG("order-goods-row-domestic");
    EXPECT_FALSE(cell->isHaiTaoGoods());
    EXPECT_FALSE(cell->countryImageView());
    // The flag has to leave the label as well as the cell's own reference, or it would stay
    // visible over the name of a domestic product.
    EXPECT_TRUE(cell->nameLabel()->subviews().empty());
}

TEST_F(OrderRowsTest, DeliveryTimeOutBandFollowsTheDeliveryStatus) {
    const auto goodsRow = showCell<OrderGoodsTableViewCell_iPhone>(80);
    goodsRow->setGoodsInfo(goodsRecord("Tea"));
    EXPECT_TRUE(goodsRow->deliveryStatusLabel()->isHidden()) << "hidden until a status is set";
    goodsRow->setDeliveryStatus(0);
    EXPECT_FALSE(goodsRow->deliveryStatusLabel()->isHidden());
    EXPECT_EQ(goodsRow->deliveryStatusLabel()->text(), localized("DeliveryTimeOut"));
    goodsRow->setDeliveryStatus(1);
    EXPECT_TRUE(goodsRow->deliveryStatusLabel()->isHidden());

    const auto pictures = showCell<OrderGoodsCollectionTableViewCell_iPhone>(80);
    // Six goods with all three records set gives each of the three buttons a picture to carry the
    // band.
    pictures->setTotalGoodsCount(6);
    pictures->setFirstItemsInfo(goodsRecord("a"));
    pictures->setSecondItemsInfo(goodsRecord("b"));
    pictures->setThirdItemsInfo(goodsRecord("c"));
    pictures->setDeliveryStatus(2);
    for (const auto& picture : {pictures->firstItemsImageButton(), pictures->secondItemsImageButton(),
                                pictures->thirdItemsImageButton()}) {
        // The cell has no accessor for the bands used here; each is found by its tag inside its
        // own picture button.
        const auto band = picture->viewWithTag(OrderGoodsCollectionTableViewCell_iPhone::kBandTag);
        ASSERT_TRUE(band);
        EXPECT_FALSE(band->isHidden());
        EXPECT_EQ(CGRectGetMaxY(band->frame()), picture->bounds().size.height) << "along the picture's bottom";
    }
}

// The collection row

TEST_F(OrderRowsTest, CollectionRowShowsUpToThreePicturesTheCountAndDotsForUnshownGoods) {
    struct Case {
        NSInteger count;
        bool third;
        bool dots;
    };
    // These counts sit around the two thresholds: the third picture appears from 6 goods, the dots
    // from 7. With 6 goods the third picture shows the last one, so there is nothing left for the
    // dots to announce.
    const Case cases[] = {{5, false, false}, {6, true, false}, {7, true, true}, {9, true, true}};
    const auto cell = showCell<OrderGoodsCollectionTableViewCell_iPhone>(80);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        cell->setTotalGoodsCount(c.count);
        cell->setFirstItemsInfo(goodsRecord("4th"));
        cell->setSecondItemsInfo(goodsRecord("5th"));
        // A null record stands for "no such item" and must hide the third button. The same cell
        // serves all the cases, so the step from 5 to 6 also checks that the button comes back.
        cell->setThirdItemsInfo(c.count >= 6 ? goodsRecord("6th") : Value());
        EXPECT_FALSE(cell->firstItemsImageButton()->isHidden());
        EXPECT_EQ(cell->thirdItemsImageButton()->isHidden(), !c.third);
        EXPECT_EQ(cell->omitContainer()->isHidden(), !c.dots);
        EXPECT_EQ(cell->totalGoodsLabel()->text(), NSString::stringWithFormat(localized("GoodsAmount"), c.count));
    }
    // The pictures fill the row's height but for 10 points above and below.
    EXPECT_EQ(cell->firstItemsImageButton()->frame().size.height, 60);
    EXPECT_EQ(cell->secondItemsImageButton()->frame().origin.x, 85);
}

// The history row

TEST_F(OrderRowsTest, HistoryRowLaysOutItsTextWithinItsInsets) {
    const auto cell = showCell<TextContentTableViewCell>(120);
    const std::string text = "Order no.: 77\n\nPlaced: 2016-12-25 10:00:00";
    // In the order top, left, bottom, right: the text column starts at 80 and loses 80 plus 15
    // points, which leaves 225 of the 320.
    cell->setContentEdgeInsets(UIEdgeInsetsMake(17, 80, 10, 15));
    cell->setContentString(text);
    // Read without running the driver first, so the label's frame must be up to date as soon as
    // the setters return.
    const CGRect label = cell->contentLabel()->frame();
    EXPECT_EQ(label.origin.x, 80);
    EXPECT_EQ(label.origin.y, 17);
    EXPECT_EQ(label.size.width, 320 - 95);
    EXPECT_EQ(label.size.height, TextContentTableViewCell::textHeight(text, cell->contentFont(), 320 - 95));
    EXPECT_GT(label.size.height, TextContentTableViewCell::textHeight("Order no.: 77", cell->contentFont(), 225))
        << "three lines are taller than one";

    // Insets so wide that nothing is left still leave a 20-point column.
    cell->setContentEdgeInsets(UIEdgeInsetsMake(0, 200, 0, 200));
    // 320 less 400 would come to minus 80, so the width is held at its lower limit.
    EXPECT_EQ(cell->contentLabel()->frame().size.width, 20);
}

}  // namespace
