/*
 * Checks the member's prize list against canned replies: how awards become sections and cells, how
 * a row opens its detail, what a cell shows when its picture fails, and how odd, failed or
 * overlapping loads leave the list. Showing the screen sends the first request, so each test sets
 * its answers before calling showList and changes them before a later refreshData.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "KZLibraries/KZImageView.h"
#include "coupons/MyPrizesTableViewCell_iPhone.h"
#include "coupons/MyPrizesViewController_iPhone.h"
#include "coupons/PrizeDetailViewController_iPhone.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UILabel.h"
#include "tests/coupons/CouponScreenFixture.h"

namespace {

class MyPrizesTest : public CouponScreenFixture {
protected:
    static constexpr const char* kMyPrizes = "/v2.1/plumora/lottery/myaward";
    static constexpr const char* kDetail = "/v2.1/plumora/lottery/award_detail";

    // Signs in before the push, because the screen loads as it appears, and returns once that
    // first load has settled.
    std::shared_ptr<MyPrizesViewController_iPhone> showList() {
        signInMember();
        auto screen = pushInNavigation(make<MyPrizesViewController_iPhone>());
        settle();
        return screen;
    }
};

TEST_F(MyPrizesTest, EachPrizeIsASectionAndOpensItsDetail) {
    // The first prize is not yet collected (get 0) and the second is (get 1), which covers both
    // state labels. The first log_id is 2^53 + 1, so losing digits in a double would show.
    answerJSON(kMyPrizes, R"({"code":200,"awards":[)"
                          R"({"log_id":9007199254740993,"award_level":"First prize","award_goods":"Tea set","get":0},)"
                          R"({"log_id":2,"award_level":"Second prize","award_goods":"Mug","get":1}]})");
    answerJSON(kDetail, R"({"code":200,"get":1})");
    const auto screen = showList();
    ASSERT_FALSE(screen->tableView()->isHidden());
    EXPECT_FALSE(screen->isLoading());
    EXPECT_EQ(screen->numberOfSectionsInTableView(*screen->tableView()), 2);
    const auto first = std::dynamic_pointer_cast<MyPrizesTableViewCell_iPhone>(
        screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->summaryLabel()->text(), "First prize:Tea set");
    EXPECT_EQ(first->stateLabel()->text(), localized("NotGot"));
    // Each prize has a section of its own with a single row, so the second prize is row 0 of
    // section 1.
    const auto second = std::dynamic_pointer_cast<MyPrizesTableViewCell_iPhone>(
        screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 1)));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->stateLabel()->text(), localized("HasGot"));
    driver.savePNG("my-prizes");

    screen->didSelectRowAtIndexPath(*screen->tableView(), NSIndexPath::indexPathForRow(0, 0));
    settle();
    const auto detail = topAs<PrizeDetailViewController_iPhone>();
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->logId(), 9007199254740993LL);
    ASSERT_EQ(standIn.requestsTo(kDetail).size(), 1u);
    // The id has to survive twice: parsed from the list into the detail screen, and written out
    // again in that screen's request.
    EXPECT_EQ(standIn.requestsTo(kDetail)[0].parameters["log_id"], "9007199254740993");
}

TEST_F(MyPrizesTest, APictureThatFailsToLoadKeepsThePlaceholder) {
    standIn.on("/pictures/missing.png", [](const StandInRequest&) { return Reply::status(404); });
    // This one arrives with a good status and an image type but cannot be decoded, a different
    // failure from the 404 above.
    standIn.on("/pictures/broken.png", [](const StandInRequest&) { return Reply::bytes("not a picture", "image/png"); });
    answerJSON(kMyPrizes, R"({"code":200,"awards":[{"log_id":1,"img":")" + standIn.url("/pictures/missing.png") +
                              R"("},{"log_id":2,"img":")" + standIn.url("/pictures/broken.png") +
                              R"("},{"log_id":3,"img":")" + standIn.url("/qr/code.png") + R"("}]})");
    const auto screen = showList();
    waitForPictures();
    const auto placeholder = UIImage::imageNamed("no_picture");
    ASSERT_TRUE(placeholder);
    for (NSInteger section = 0; section < 3; ++section) {
        SCOPED_TRACE(section);
        const auto cell = std::dynamic_pointer_cast<MyPrizesTableViewCell_iPhone>(
            screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, section)));
        ASSERT_TRUE(cell);
        const auto shown = cell->pictureView()->image();
        ASSERT_TRUE(shown) << "never left empty";
        // Sections 0 and 1 hold the two failing pictures and must show an image of the
        // placeholder's size; section 2 holds the one that loads.
        if (section < 2) {
            EXPECT_EQ(shown->size().width, placeholder->size().width);
            EXPECT_EQ(shown->size().height, placeholder->size().height);
        } else {
            EXPECT_NE(shown->size().width, placeholder->size().width) << "the loaded picture in place of the placeholder";
            // Size times scale gives pixels: 59 points at a scale of 2 make 118.
            EXPECT_EQ(shown->size().width * shown->scale(), 118) << "its 59-point thumbnail";
        }
    }
}

TEST_F(MyPrizesTest, OddOrFailedRepliesLeaveTheListAndOneRequestRunsAtATime) {
    // Here awards is an object where a list is expected; it must count as no prizes, leaving one
    // section without rows and the table visible.
    answerJSON(kMyPrizes, R"({"code":200,"awards":{"log_id":1}})");
    const auto screen = showList();
    EXPECT_EQ(screen->numberOfSectionsInTableView(*screen->tableView()), 1);
    EXPECT_EQ(screen->numberOfRowsInSection(*screen->tableView(), 0), 0);
    EXPECT_FALSE(screen->tableView()->isHidden());

    answerJSON(kMyPrizes, R"({"code":200,"awards":[{"log_id":1,"award_level":"Third prize"}]})");
    screen->refreshData();
    settle();
    EXPECT_EQ(screen->numberOfRowsInSection(*screen->tableView(), 0), 1);
    answerJSON(kMyPrizes, R"({"code":500,"message":"asleep"})");
    screen->refreshData();
    settle();
    EXPECT_EQ(screen->numberOfRowsInSection(*screen->tableView(), 0), 1) << "a failed reply keeps the list";
    // The server's message is not shown either: a failed load passes without a tip.
    EXPECT_EQ(tipText(), "");

    // The 2-second delay keeps the first refresh out while the second is called, so the second
    // must be dropped: the count rises by one, not two.
    standIn.on(kMyPrizes, [](const StandInRequest&) { return Reply::json(R"({"code":200,"awards":[]})").delayedOnClock(2.0); });
    const size_t before = standIn.requestsTo(kMyPrizes).size();
    screen->refreshData();
    EXPECT_TRUE(screen->isLoading());
    screen->refreshData();
    ASSERT_TRUE(waitForHeld(1));
    EXPECT_EQ(standIn.requestsTo(kMyPrizes).size(), before + 1);
    // Longer than the reply's 2 seconds, so the load can end and the loading state clear.
    driver.pump(2.5);
    settle();
    EXPECT_FALSE(screen->isLoading());
}

}  // namespace
