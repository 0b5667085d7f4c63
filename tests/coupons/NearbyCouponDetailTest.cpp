/*
 * Drives the merchant's coupon detail screen against canned server replies and checks what the
 * member sees and what is asked of the server. A test builds a reply, shows the screen through the
 * shared fixture, and then looks at the table, the recorded requests, the opened addresses or a
 * saved picture. The loops over several cases pop the screen at the end of each round, so the next
 * case starts with a new screen and a new load.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZBannerView.h"
#include "coupons/CouponDetailTitleCell_iPhone.h"
#include "coupons/CouponListTableViewCell_iPhone.h"
#include "coupons/RefundDetailViewController_iPhone.h"
#include "platform/foundation/NSString.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationItem.h"
#include "tests/coupons/CouponDetailFixture.h"

namespace {

class NearbyCouponDetailTest : public CouponDetailFixture {
protected:
    // The extra fields go last on purpose. A test may name a key again, as with cp_banner and
    // corp_tel, and relies on the later value being the one the screen reads.
    static std::string merchantReply(const std::string& extra = "") {
        return detailReply(R"(,"corp_name":"Noodle House","corp_address":"B1, Harbour City, 1 Harbour Road",)"
                           R"("corp_tel":"021 61234567","cp_banner":[])" +
                           extra);
    }
    // The reply must be in place before the screen is shown, because coming on screen is what
    // starts the load.
    std::shared_ptr<NearbyCouponDetailViewController_iPhone> showMerchantDetail(const std::string& reply) {
        answerDetail(reply);
        return showDetail<NearbyCouponDetailViewController_iPhone>();
    }
    // Flattens the table into one list of row kinds, with -1 closing each section. Three sections
    // of 3, 2 and 2 rows read {0, 1, 2, -1, 3, 4, -1, 7, 8, -1}, so a single comparison covers the
    // order of sections, their sizes and the kinds of their rows.
    static std::vector<NSInteger> kinds(const std::shared_ptr<NearbyCouponDetailViewController_iPhone>& screen) {
        std::vector<NSInteger> all;
        const auto table = screen->tableView();
        for (NSInteger s = 0; s < table->numberOfSections(); ++s) {
            for (NSInteger r = 0; r < table->numberOfRowsInSection(s); ++r)
                all.push_back(screen->rowIndexWithIndexPath(NSIndexPath::indexPathForRow(r, s)));
            all.push_back(-1);   // end of section
        }
        return all;
    }
};

TEST_F(NearbyCouponDetailTest, RowsFollowTheStateAndAskTheMerchantSource) {
    signInMember();
    struct Case {
        const char* name;
        std::string extra;
        std::vector<NSInteger> kinds;
    };
    // Owning the coupon moves the ticket, kind 4, from the second section to the first, where kind
    // 5 follows it. The card level adds a section with 9 and 10 at the end. Kind 6 shows up for
    // the refunded coupon, but not for a used one that merely carries is_refund.
    const std::vector<Case> cases = {
        {"takeable", "", {0, 1, 2, -1, 3, 4, -1, 7, 8, -1}},
        {"card level", R"(,"my_card_type":2,"cp_join_card_type":"3")", {0, 1, 2, -1, 3, 4, -1, 7, 8, -1, 9, 10, -1}},
        {"owned", R"(,"cp_code":"8800123")", {4, 5, -1, 0, 1, 2, -1, 7, 8, -1}},
        {"refunded", kRefunded, {4, 5, -1, 0, 1, 2, 6, -1, 7, 8, -1}},
        {"used with a refund", R"(,"cp_code":"8800123","cp_status":1,"is_refund":1)", {4, 5, -1, 0, 1, 2, -1, 7, 8, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, index 0 below would still be the request of the first case.
        standIn.clearRequests();
        const auto screen = showMerchantDetail(merchantReply(c.extra));
        EXPECT_EQ(kinds(screen), c.kinds);
        ASSERT_FALSE(standIn.requestsTo(kDetail).empty());
        // The source is what tells the server that this is a merchant's coupon, so it has to go
        // out with the first request.
        EXPECT_EQ(standIn.requestsTo(kDetail)[0].parameters["coupon_source"], "shanghu");
        // The ticket: type 1 on its own ground when not owned, type 3 without it when owned.
        const NSIndexPath ticketPath = screen->couponState() >= 2 ? NSIndexPath::indexPathForRow(0, 0) : NSIndexPath::indexPathForRow(1, 1);
        // The cell is asked from the screen itself, as the table would ask it, so it is there even
        // if the row is not scrolled into view.
        const auto ticket = std::dynamic_pointer_cast<CouponListTableViewCell_iPhone>(
            screen->cellForRowAtIndexPath(*screen->tableView(), ticketPath));
        ASSERT_TRUE(ticket);
        EXPECT_EQ(ticket->cellType(), screen->couponState() >= 2 ? 3 : 1);
        EXPECT_EQ(ticket->backgroundView() != nullptr, screen->couponState() < 2);
        navigation->popViewControllerAnimated(false);
        driver.runUntilIdle();
    }
}

TEST_F(NearbyCouponDetailTest, EveryAppearanceReloadsUnlessALoadRuns) {
    signInMember();
    const auto screen = showMerchantDetail(merchantReply());
    EXPECT_EQ(standIn.requestsTo(kDetail).size(), 1u) << "loaded when it came on screen, not when its view loaded";
    // Covering the screen with an empty one and popping that again gives the detail screen a
    // second appearance without making it anew.
    navigation->pushViewController(make<BaseViewController_iPhone>(), false);
    driver.runUntilIdle();
    navigation->popViewControllerAnimated(false);
    settle();
    EXPECT_EQ(standIn.requestsTo(kDetail).size(), 2u);

    // The reply is now held back for one second of the driver's clock, which keeps the third load
    // running while the screen is covered and uncovered once more.
    standIn.on(kDetail, [](const StandInRequest&) { return Reply::json(detailReply()).delayedOnClock(1.0); });
    navigation->pushViewController(make<BaseViewController_iPhone>(), false);
    driver.runUntilIdle();
    navigation->popViewControllerAnimated(false);
    // The load must really be under way before the next push, or the following appearance would
    // not fall inside it.
    ASSERT_TRUE(waitForHeld(1));
    navigation->pushViewController(make<BaseViewController_iPhone>(), false);
    driver.runUntilIdle();
    navigation->popViewControllerAnimated(false);
    // Lets the held second pass. The total of 3 is the two loads above plus the held one; a fourth
    // would mean that the appearance during the load had started its own.
    driver.pump(1.0);
    waitForRequests();
    EXPECT_EQ(standIn.requestsTo(kDetail).size(), 3u) << "an appearance during a load starts none";
}

TEST_F(NearbyCouponDetailTest, TheBannerShowsTheMerchantsPicturesAndNothingForAnythingElse) {
    signInMember();
    // The second case sends a string where a list belongs; it has to end like the empty list, with
    // no pictures.
    for (const auto& [banner, pictures] : std::vector<std::pair<std::string, size_t>>{
             {R"(,"cp_banner":["http://127.0.0.1:1/a.jpg","http://127.0.0.1:1/b.jpg"])", 2}, {R"(,"cp_banner":"x")", 0},
             {R"(,"cp_banner":[])", 0}}) {
        SCOPED_TRACE(banner);
        const auto screen = showMerchantDetail(merchantReply(banner));
        EXPECT_EQ(screen->bannerList().size(), pictures);
        const auto header = screen->tableView()->tableHeaderView();
        ASSERT_TRUE(header);
        if (pictures) {
            EXPECT_EQ(header, screen->bannerView());
            // The banner's height follows the table's width: a table 320 wide would get a banner
            // 128 high.
            EXPECT_DOUBLE_EQ(header->frame().size.height, screen->tableView()->bounds().size.width * 0.4);
        } else {
            // The table keeps a header without pictures too, but one of less than a point in
            // height.
            EXPECT_LT(header->frame().size.height, 1);
        }
        navigation->popViewControllerAnimated(false);
        driver.runUntilIdle();
    }
}

TEST_F(NearbyCouponDetailTest, TheTelephoneRowCallsTheMerchantAndTheRefundRowShowsItsProgress) {
    signInMember();
    // Addresses are counted from here, so whatever was opened earlier does not matter.
    const size_t before = openedURLs().size();
    auto screen = showMerchantDetail(merchantReply());
    ASSERT_TRUE(driver.tap(ViewQuery::tag(NearbyCouponDetailViewController_iPhone::kCallButtonTag)));
    ASSERT_TRUE(shownAlert());
    // The reply has a space in the number, "021 61234567"; both the question and the dialled
    // address must show a hyphen there.
    EXPECT_EQ(shownAlert()->message(), NSString::stringWithFormat(localized("Call"), std::string("021-61234567")));
    EXPECT_TRUE(pressAlert(localized("Confirm")));
    ASSERT_EQ(openedURLs().size(), before + 1);
    EXPECT_EQ(openedURLs().back(), "tel:021-61234567");
    navigation->popViewControllerAnimated(false);

    screen = showMerchantDetail(merchantReply(R"(,"corp_tel":"12;x")"));
    ASSERT_TRUE(driver.tap(ViewQuery::tag(NearbyCouponDetailViewController_iPhone::kCallButtonTag)));
    driver.pump(0.5);
    ASSERT_TRUE(shownAlert());
    EXPECT_EQ(shownAlert()->message(), localized("CanNotCallDirect")) << "no call for what is no telephone number";
    EXPECT_TRUE(pressAlert(localized("Confirm")));
    // Still one more than at the start: the refused number opened nothing.
    EXPECT_EQ(openedURLs().size(), before + 1);
    navigation->popViewControllerAnimated(false);

    screen = showMerchantDetail(merchantReply(kRefunded));
    // With the refunded coupon the second section holds the kinds 0, 1, 2 and 6, so row 3 of
    // section 1 is the refund row.
    screen->didSelectRowAtIndexPath(*screen->tableView(), NSIndexPath::indexPathForRow(3, 1));
    driver.runUntilIdle();
    const auto progress = topAs<RefundDetailViewController_iPhone>();
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->orderId(), "CO1001");
    EXPECT_EQ(progress->couponCode(), "8800123");
}

TEST_F(NearbyCouponDetailTest, EachStateLooksAsItSays) {
    signInMember();
    // The name is the coupon state and also ends the name of the saved picture, so each state gets
    // a file of its own.
    for (const auto& [name, extra] : std::vector<std::pair<std::string, std::string>>{{"0", ""}, {"2", kOwned}, {"4", kRefunded}}) {
        SCOPED_TRACE(name);
        const auto screen = showMerchantDetail(merchantReply(extra));
        // Pictures arrive after the reply; saving earlier could catch the screen half filled.
        waitForPictures();
        const std::string path = driver.savePNG("coupons-merchant-detail-state-" + name);
        SavedScreen shot(path);
        ASSERT_TRUE(shot.loaded());
        // The merchant's rows come first when the coupon is not owned, the ticket when it is.
        const auto first = screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0));
        ASSERT_TRUE(first);
        if (name == "0") {
            const auto title = std::dynamic_pointer_cast<CouponDetailTitleCell_iPhone>(first);
            ASSERT_TRUE(title);
            EXPECT_EQ(title->title(), "Noodle House");
            EXPECT_TRUE(screen->navigationItem()->rightBarButtonItem());
        } else {
            EXPECT_TRUE(std::dynamic_pointer_cast<CouponListTableViewCell_iPhone>(first));
            EXPECT_FALSE(screen->navigationItem()->rightBarButtonItem());
            // The QR code fills the second row's middle with dark modules.
            const auto qr = screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0));
            ASSERT_TRUE(qr);
            const CGRect qrFrame = SavedScreen::frameOf(qr);
            // The area is 180 wide, centred on the row, and starts 10 below its top. The count is
            // a lower bound, so the test does not hang on the exact pattern of modules.
            EXPECT_GT(shot.count(CGRectMake(CGRectGetMidX(qrFrame) - 90, qrFrame.origin.y + 10, 180, 160), isDarkTextPixel), 2000);
        }
        navigation->popViewControllerAnimated(false);
        driver.runUntilIdle();
    }
}

}  // namespace
