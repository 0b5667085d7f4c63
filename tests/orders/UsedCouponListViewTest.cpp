/*
 * Tests a coupon picker panel by opening it over the fixture's window, driving it with taps or
 * direct calls, and checking what it reports and draws. A recording delegate collects the reported
 * indexes, while the marked row is read back from the table's cells. The index must reach the
 * delegate once, on closing and not on a tap, and an index outside the list marks no row.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "orders/UsedCouponListView_iPhone.h"

#include "orders/UsedCouponListViewDelegate_iPhone.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "tests/core/SavedScreen.h"
#include "tests/orders/CartScreenFixture.h"

namespace {

class RecordingCouponListener : public UsedCouponListViewDelegate_iPhone {
public:
    void didSelectedCouponAtIndex(UsedCouponListView_iPhone& /*view*/, NSInteger index) override { reports.push_back(index); }
    std::vector<NSInteger> reports;
};

// Each text becomes one row's dictionary under "describe", the key whose value the row is expected
// to show. "None" is an ordinary entry, so it takes index 0 and the real coupons start at 1.
Value coupons(std::initializer_list<const char*> texts) {
    Value list = Value::mutableArray();
    for (const char* text : texts) list.addObject(Value::mutableDictionary({{"describe", text}}));
    return list;
}

class UsedCouponListTest : public CartScreenFixture {
protected:
    void SetUp() override {
        // The base set-up runs first because the lines below need the driver's window.
        CartScreenFixture::SetUp();
        panel = make<UsedCouponListView_iPhone>(&UsedCouponListView_iPhone::initWithFrame, driver.window()->bounds());
        panel->setHidden(true);
        panel->setDelegate(listener);
        driver.window()->addSubview(panel);
    }
    void TearDown() override {
        panel->removeFromSuperview();
        CartScreenFixture::TearDown();
    }
    // Leaves the panel shown and settled: the pump gives it time to finish opening before a test
    // taps or reads pixels.
    void open(NSInteger index, const Value& list) {
        panel->setSelectedIndex(index);
        panel->setDataSource(list);
        panel->show();
        driver.pump(0.4);
    }
    // The rows whose radio shows selected.
    std::vector<NSInteger> markedRows() {
        std::vector<NSInteger> rows;
        // Layout comes first so that the cells exist to be queried. A row with no cell, or with no
        // image view as its accessory, counts as unmarked.
        panel->tableView()->layoutIfNeeded();
        for (NSInteger row = 0; row < panel->tableView()->numberOfRowsInSection(0); ++row) {
            const auto cell = panel->tableView()->cellForRowAtIndexPath(NSIndexPath(row, 0));
            const auto radio = cell ? std::dynamic_pointer_cast<UIImageView>(cell->accessoryView()) : nullptr;
            if (radio && radio->image() == UIImage::imageNamed("radiobox_selected")) rows.push_back(row);
        }
        return rows;
    }

    std::shared_ptr<UsedCouponListView_iPhone> panel;
    std::shared_ptr<RecordingCouponListener> listener = std::make_shared<RecordingCouponListener>();
};

TEST_F(UsedCouponListTest, EveryWayOfClosingReportsTheWorkingChoice) {
    struct Case {
        const char* name;
        NSInteger openedWith;
        std::vector<NSInteger> taps;
        bool byBackdrop;
        NSInteger reported;
    };
    // The last tap wins, and with no taps the opening index comes back. Opened at 0 with taps on 2
    // then 1, the panel reports 1; opened at 7 with three rows, it reports 7, not a clamped value.
    const Case cases[] = {
        {"closed untouched", 1, {}, true, 1},
        {"backdrop after a tap", 0, {2}, true, 2},
        {"close button after two taps", 0, {2, 1}, false, 1},
        {"an index outside the list", 7, {}, false, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one listener and one panel, so reports left from the previous case would
        // break the empty check below.
        listener->reports.clear();
        open(c.openedWith, coupons({"None", "10 off 100", "20 off 200"}));
        for (NSInteger row : c.taps) panel->didSelectRowAtIndexPath(*panel->tableView(), NSIndexPath(row, 0));
        EXPECT_TRUE(listener->reports.empty()) << "a tap only moves the mark";
        // The backdrop shows only above the panel.
        ASSERT_TRUE(c.byBackdrop ? driver.tapAt(CGPointMake(160, 60)) : driver.tap(panel->closeButton()));
        driver.pump(0.4);
        EXPECT_TRUE(panel->isHidden());
        // Comparing the whole list also catches a missing or repeated report.
        EXPECT_EQ(listener->reports, std::vector<NSInteger>{c.reported});
    }
}

TEST_F(UsedCouponListTest, TheMarkFollowsTheStoredChoiceAndNoneOutsideTheList) {
    open(2, coupons({"None", "10 off 100", "20 off 200"}));
    EXPECT_EQ(markedRows(), std::vector<NSInteger>{2});
    EXPECT_EQ(panel->tableView()->cellForRowAtIndexPath(NSIndexPath(1, 0))->textLabel()->text(), "10 off 100");
    SavedScreen screen(driver.savePNG("order-coupon-picker"));
    ASSERT_TRUE(screen.loaded());
    EXPECT_TRUE(isColour(screen.at(160, 40), 0xB2B2B2, 10)) << "the dim backdrop above the panel";
    EXPECT_TRUE(isNearWhitePixel(screen.at(5, 568 - 5))) << "the white panel at the bottom";
    panel->dismiss();
    driver.pump(0.4);

    // Two entries give rows 0 and 1, so index 5 matches neither.
    open(5, coupons({"None", "10 off 100"}));
    EXPECT_TRUE(markedRows().empty());
    panel->dismiss();
    driver.pump(0.4);

    open(0, Value::mutableArray());
    EXPECT_EQ(panel->tableView()->numberOfRowsInSection(0), 0);
    // With no rows, the footer takes the table's full height to hold the empty-list message.
    EXPECT_EQ(panel->heightForFooterInSection(*panel->tableView(), 0), panel->tableView()->bounds().size.height);
    const auto footer = panel->viewForFooterInSection(*panel->tableView(), 0);
    ASSERT_TRUE(footer && !footer->subviews().empty());
    EXPECT_EQ(std::dynamic_pointer_cast<UILabel>(footer->subviews().front())->text(), localized("HaveNoCoupons"));
}

}  // namespace
