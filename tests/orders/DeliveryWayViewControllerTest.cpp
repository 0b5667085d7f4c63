/*
 * Drives a screen for choosing how and on which days an order is delivered, tapping its buttons
 * and reading back what it reports. open pushes a fresh screen with a recording listener, and
 * radio digs the button out of a table row so a day can be tapped. The way decides the rows: way 0
 * (home) has four, way 1 (self pickup) two. Confirming calls the listener, which reads way and day
 * from the screen.
 */
#include <memory>

#include <gtest/gtest.h>

#include "orders/DeliveryWayViewController_iPhone.h"

#include "common/AlertView_iPhone.h"
#include "orders/DeliveryWayViewController_iPhoneDelegate.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITableViewCellContentView.h"
#include "tests/orders/CartScreenFixture.h"

namespace {

class RecordingWayListener : public DeliveryWayViewController_iPhoneDelegate {
public:
    void deliveryWayViewControllerDidConfirm(DeliveryWayViewController_iPhone& controller) override {
        ++confirmations;
        way = controller.deliveryWay();
        day = controller.deliveryDay();
    }
    int confirmations = 0;
    // -1 is neither a way nor a day expected here, so a callback that never came cannot pass for
    // way 0.
    NSInteger way = -1;
    NSInteger day = -1;
};

class DeliveryWayTest : public CartScreenFixture {
protected:
    std::shared_ptr<DeliveryWayViewController_iPhone> open(bool enableSelfDelivery) {
        auto screen = make<DeliveryWayViewController_iPhone>();
        screen->setEnableSelfDelivery(enableSelfDelivery);
        screen->setDelegate(listener);
        navigation->pushViewController(screen, false);
        driver.runUntilIdle();
        screen->tableView()->layoutIfNeeded();
        return screen;
    }
    std::shared_ptr<UIButton> radio(const std::shared_ptr<DeliveryWayViewController_iPhone>& screen, NSInteger row) {
        // Switching the way changes the number of rows, so the table is laid out again before a
        // cell is looked up.
        screen->tableView()->layoutIfNeeded();
        const auto cell = screen->tableView()->cellForRowAtIndexPath(NSIndexPath(row, 0));
        if (!cell) return nullptr;
        for (const auto& view : cell->contentView()->subviews()) {
            if (auto button = std::dynamic_pointer_cast<UIButton>(view)) return button;
        }
        return nullptr;
    }
    std::shared_ptr<RecordingWayListener> listener = std::make_shared<RecordingWayListener>();
};

// With self pickup off, the tap raises an alert and changes nothing: the way, the selected button
// and the four rows are those the screen opened with.
TEST_F(DeliveryWayTest, SelfPickupDisabledAlertsAndStaysHome) {
    const auto screen = open(false);
    ASSERT_TRUE(driver.tap(screen->selfDeliveryButton()));
    driver.pump(0.5);
    const auto alert = driver.find<AlertView_iPhone>();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), localized("YouOrderContainsDisableSelfDeliveryGoods"));
    EXPECT_EQ(screen->deliveryWay(), 0);
    EXPECT_TRUE(screen->homeDeliveryButton()->isSelected());
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 4);
}

TEST_F(DeliveryWayTest, BackToHomeKeepsTheDayKindAndConfirmReportsIt) {
    const auto screen = open(true);
    const auto weekend = radio(screen, 2);
    ASSERT_TRUE(weekend);
    ASSERT_TRUE(driver.tap(weekend));
    EXPECT_EQ(screen->deliveryDay(), 2);

    ASSERT_TRUE(driver.tap(screen->selfDeliveryButton()));
    EXPECT_EQ(screen->deliveryWay(), 1);
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 2);
    EXPECT_TRUE(screen->selfDeliveryButton()->isSelected());
    EXPECT_FALSE(screen->homeDeliveryButton()->isSelected());

    ASSERT_TRUE(driver.tap(screen->homeDeliveryButton()));
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 4);
    // Row 2 was chosen before the switch to self pickup, whose table has only two rows; the choice
    // has to outlive the rows that showed it.
    EXPECT_TRUE(radio(screen, 2)->isSelected());
    EXPECT_FALSE(radio(screen, 1)->isSelected());

    screen->confirmButtonAction(*screen->confirmButton());
    driver.pump(0.5);
    EXPECT_EQ(listener->confirmations, 1);
    EXPECT_EQ(listener->way, 0);
    EXPECT_EQ(listener->day, 2);
    EXPECT_EQ(navigation->topViewController(), rootScreen);
}

TEST_F(DeliveryWayTest, TheDayIsKeptAsItsLocalStart) {
    auto screen = make<DeliveryWayViewController_iPhone>();
    // 2016-05-10 15:30:00 in local time.
    std::tm local{};
    // tm_year counts from 1900 and tm_mon from 0, so 116 and 4 mean May 2016.
    local.tm_year = 116;
    local.tm_mon = 4;
    local.tm_mday = 10;
    local.tm_hour = 15;
    local.tm_min = 30;
    // A negative value makes mktime work out for itself whether summer time applies.
    local.tm_isdst = -1;
    const double afternoon = static_cast<double>(std::mktime(&local));
    screen->setCurrentTimeInterval(afternoon);
    // 15:30 is 15.5 hours, or 55800 seconds, after midnight, so the setter must have cut the time
    // back to the start of its day.
    EXPECT_EQ(screen->currentTimeInterval(), afternoon - 15.5 * 3600);
}

}  // namespace
