/*
 * Checks the shop list screen and the rule that turns a shop's telephone text into an address to
 * dial. The first test hands raw strings straight to CouponTelephone; the others put shop records
 * into a list controller, push it and read or tap its rows. A tap leads from the row's call button
 * to an alert, and only confirming that alert may add to the URLs the fixture reports as opened.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "coupons/CouponTelephone.h"
#include "coupons/ShopListTableViewCell_iPhone.h"
#include "coupons/ShopListViewController_iPhone.h"
#include "platform/foundation/NSString.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCellContentView.h"
#include "tests/coupons/CouponScreenFixture.h"

namespace {

class ShopListTest : public CouponScreenFixture {
protected:
    // The records go in before the push, so the table has its data by the time the screen appears.
    std::shared_ptr<ShopListViewController_iPhone> showShops(const Value& shops) {
        auto screen = make<ShopListViewController_iPhone>();
        screen->setShopDataSource(shops);
        return pushInNavigation(screen);
    }
    // Looks only in section 0. The cast turns both a missing cell and a cell of another class into
    // null, so the result is null instead of a crash in those cases.
    std::shared_ptr<UIButton> phoneButtonOfRow(const std::shared_ptr<ShopListViewController_iPhone>& screen, NSInteger row) {
        const auto cell = std::dynamic_pointer_cast<ShopListTableViewCell_iPhone>(
            screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0)));
        return cell ? cell->phoneButton() : nullptr;
    }
};

// A single character that is not allowed refuses the whole text; it is not skipped. Otherwise
// outer blanks are trimmed, the first remaining blank becomes a dash if asked for, and what is
// left is percent-encoded: "021 6123 4567" keeps its second blank and ends as "021-6123%204567".
// An empty text is still an address, the bare "tel:".
TEST(CouponTelephoneTest, OnlyTelephoneCharactersMakeAnAddressAndTheFirstBlankMayBecomeADash) {
    struct Case {
        const char* number;
        bool dash;
        const char* address;   // nullptr: no address, so never dialled
    };
    const std::vector<Case> cases = {
        {"021 61234567", true, "tel:021-61234567"},
        {"021 6123 4567", true, "tel:021-6123%204567"},
        {" 4008123123 ", false, "tel:4008123123"},
        {"400 812 3123", false, "tel:400%20812%203123"},
        {"+86 (21) 6123-4567", true, "tel:+86-%2821%29%206123-4567"},
        {"", true, "tel:"},
        {"12;x", true, nullptr},
        {"1234#", true, nullptr},
        {"12\t34", false, nullptr},
        {"tel:123", true, nullptr},
        {"１２３", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        const auto url = CouponTelephone::telephoneURL(c.number, c.dash);
        // Both functions have to refuse the same texts, or the alert could offer a number that has
        // no address to open.
        if (!c.address) {
            EXPECT_FALSE(url);
            EXPECT_FALSE(CouponTelephone::offeredNumber(c.number, c.dash));
            continue;
        }
        // Must be an ASSERT, since the next line dereferences the URL.
        ASSERT_TRUE(url);
        EXPECT_EQ(url->absoluteString(), c.address);
    }
}

TEST_F(ShopListTest, RowsShowEachShopAndGrowWithTheAddress) {
    const Value shops = Value::JSONObjectWithData(
        R"([{"mall_name":"Harbour City","mall_phone":"021 61234567","mall_address":"1 Harbour Road, Pudong"},
            {"mall_name":"Riverside"},
            {"mall_name":"Old Town","mall_phone":"0571-88888888","mall_address":"A long address that wraps over more than one line in the normal font of the list, then some more words to be sure"}])");
    const auto screen = showShops(shops);
    EXPECT_EQ(screen->title(), localized("ShopList"));
    EXPECT_EQ(screen->viewForScrollingToTop(), screen->tableView()) << "the list is the screen's scroll-to-top view";
    const auto table = screen->tableView();
    ASSERT_EQ(table->numberOfRowsInSection(0), 3);
    EXPECT_DOUBLE_EQ(table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0)).size.height, 60) << "no address: the minimum";
    EXPECT_GT(table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(2, 0)).size.height, 60);
    // The cell class works out the height from the record alone, without a cell, and the table has
    // to arrive at the same figure.
    EXPECT_DOUBLE_EQ(ShopListTableViewCell_iPhone::cellHeightForData(shops[2]),
                     table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(2, 0)).size.height);

    const auto cell = std::dynamic_pointer_cast<ShopListTableViewCell_iPhone>(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->shopNameLabel()->text(), "Harbour City");
    EXPECT_EQ(cell->telLabel()->text(), "021 61234567");
    EXPECT_EQ(cell->phoneButton()->tag(), 0);
    // The divider stands 65 points from the right edge; the call button right of it.
    EXPECT_DOUBLE_EQ(cell->lineView()->frame().origin.x, cell->contentView()->bounds().size.width - 66);
    // The button starts at the same x as the divider: in a content view 320 wide, both stand at
    // 254.
    EXPECT_DOUBLE_EQ(cell->phoneButton()->frame().origin.x, cell->contentView()->bounds().size.width - 66);
    EXPECT_EQ(std::dynamic_pointer_cast<ShopListTableViewCell_iPhone>(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0)))
                  ->telLabel()->text(), "")
        << "a shop without a number shows an empty telephone";
    driver.savePNG("coupons-shop-list");
}

// The text offered and the address dialled differ on purpose: both have the first blank turned
// into a dash, but only the address is percent-encoded, so the user reads "021-6123 4567" while
// "tel:021-6123%204567" is opened.
TEST_F(ShopListTest, TheCallButtonOffersTheShopsNumberAndDialsItOnConfirm) {
    struct Case {
        const char* phone;
        const char* offered;   // nullptr: not a number to dial, which the phone says it cannot call
        const char* dialled;
    };
    const std::vector<Case> cases = {
        {"021 61234567", "021-61234567", "tel:021-61234567"},
        {"021 6123 4567", "021-6123 4567", "tel:021-6123%204567"},
        {"12;x", nullptr, nullptr},
        {"400-820-8820转1", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phone);
        // Opened URLs add up over the cases, so each case compares with the count it started from.
        const size_t before = openedURLs().size();
        const auto screen = showShops(Value::array({Value::dictionary({{"mall_name", "A"}, {"mall_phone", Value(c.phone)}})}));
        ASSERT_TRUE(driver.tap(phoneButtonOfRow(screen, 0)));
        driver.pump(0.5);
        const auto alert = shownAlert();
        // A refused number gets an alert with one button, and confirming it must open nothing.
        if (!c.offered) {
            ASSERT_TRUE(alert);
            EXPECT_EQ(alert->message(), localized("CanNotCallDirect"));
            EXPECT_EQ(alert->buttonTitleList(), std::vector<std::string>{localized("Confirm")});
            EXPECT_TRUE(pressAlert(localized("Confirm")));
            EXPECT_EQ(openedURLs().size(), before);
            continue;
        }
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->message(), NSString::stringWithFormat(localized("Call"), std::string(c.offered)));
        // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so
        // the comma between the two titles would split the macro's arguments.
        EXPECT_EQ(alert->buttonTitleList(), (std::vector<std::string>{localized("Cancel"), localized("Confirm")}));
        EXPECT_TRUE(pressAlert(localized("Confirm")));
        // Asserted first because back() on an empty list is undefined.
        ASSERT_EQ(openedURLs().size(), before + 1);
        EXPECT_EQ(openedURLs().back(), c.dialled);
    }
}

TEST_F(ShopListTest, CancellingDialsNothingAndADeviceWithoutTelephonySaysSo) {
    auto screen = showShops(Value::array({Value::dictionary({{"mall_name", "A"}, {"mall_phone", "021 61234567"}})}));
    ASSERT_TRUE(driver.tap(phoneButtonOfRow(screen, 0)));
    driver.pump(0.5);
    EXPECT_TRUE(pressAlert(localized("Cancel")));
    EXPECT_TRUE(openedURLs().empty());

    // The number stays the valid one from before, so the refusal can only come from the missing
    // "tel" scheme. The screen is also the same one, which means the scheme has to be looked up at
    // the tap and not once when the screen is built.
    UIApplication::sharedApplication()->setOpenableSchemes({"http", "https"});
    ASSERT_TRUE(driver.tap(phoneButtonOfRow(screen, 0)));
    driver.pump(0.5);
    const auto alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), localized("CanNotCallDirect"));
    EXPECT_EQ(alert->buttonTitleList(), std::vector<std::string>{localized("Confirm")});
    EXPECT_TRUE(pressAlert(localized("Confirm")));
    EXPECT_TRUE(openedURLs().empty());
}

}  // namespace
