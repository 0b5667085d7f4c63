#include "stores/GoodTasteDetailViewController_iPhone.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZLabel.h"
#include "common/AlertView_iPhone.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "stores/GoodTasteDetailTableViewCell_iPhone.h"
#include "stores/QueueNotificationNames.h"
#include "stores/RatingStarsView.h"
#include "stores/RestaurantDetailView_iPhone.h"
#include "tests/core/SavedScreen.h"
#include "tests/stores/StoresScreenFixture.h"

namespace {

// The restaurant as the list hands it over.
Value listed() {
    // The figures are easy to tell from the detail's own: 1234 reads 1.23km, 3000 reads 3km, and a
    // score of 4 fills 0.8 of the stars.
    return Value::dictionary({{"sid", "8801"}, {"name", "小杨生煎(南京东路店)"}, {"style", "Snacks"}, {"score", 4},
                              {"avg", 50}, {"distant", 1234}, {"limit", 3000}});
}

// Wraps a result as the server does, with errno 0 for success.
std::string detailReply(const Value& result) {
    return Value::dictionary({{"errno", 0}, {"result", result}}).JSONString();
}

// A plain answer with a number on offer. The extras are set last, so one with the same key
// replaces the default: {"state", 3} turns the open restaurant into one that gives no numbers.
Value restaurant(std::initializer_list<std::pair<std::string, Value>> extra) {
    Value result = Value::mutableDictionary({{"state", 0}, {"name", "小杨生煎(南京东路店)"}, {"addr", "720 Nanjing Road East"},
                                             {"open", "10:00-22:00"}});
    for (const auto& [key, value] : extra) result.setObject(value, key);
    return result;
}

class GoodTasteDetailTest : public StoresScreenFixture {
protected:
    void SetUp() override {
        StoresScreenFixture::SetUp();
        // The member is needed because taking a number sends the member's telephone number along.
        signInMember();
        // The block holds a bare pointer to the fixture, so the token is kept and TearDown removes
        // the observer before the fixture goes.
        updates = NSNotificationCenter::defaultCenter().addObserverForName(kQueueOrdersDidUpdateNotificationName, nullptr,
                                                                         [this](const NSNotification&) {
                                                                             ++updateCount;
                                                                             // The moment is kept because the delay before the
                                                                             // screen closes runs from the answer, not from when
                                                                             // a test notices it.
                                                                             updatedAt = clock->now();
                                                                         });
    }
    void TearDown() override {
        NSNotificationCenter::defaultCenter().removeObserverToken(updates);
        StoresScreenFixture::TearDown();
    }

    std::shared_ptr<GoodTasteDetailViewController_iPhone> open(const Value& result, const Value& record = listed()) {
        onQueue("detail", detailReply(result));
        auto detail = make<GoodTasteDetailViewController_iPhone>();
        // The record has to be set before the push, since the request made on showing takes its
        // sid from it.
        detail->setShopQueueInfo(record);
        push(detail);
        // The footer is the real sign that the answer was taken in. In a second call within one
        // test the request count is already above zero from the first.
        EXPECT_TRUE(waitUntil([&] { return queueRequestCount("detail") > 0 && detail->tableView()->tableFooterView(); }));
        driver.runUntilIdle();
        return detail;
    }
    // The party-size alert with the text typed, confirmed.
    void takeNumberFor(const std::shared_ptr<GoodTasteDetailViewController_iPhone>& detail, const std::string& people) {
        // A failed ASSERT in here leaves only this helper; the test that called it goes on.
        ASSERT_TRUE(driver.tap(detail->receiveButton()));
        driver.pump(0.5);
        const auto field = driver.find<UITextField>(ViewQuery::textContaining(localized("PleaseInputRepastNumberOfPeople")));
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(driver.tap(field));
        // An empty text leaves the field untouched, to confirm the alert with nothing typed.
        if (!people.empty()) {
            ASSERT_TRUE(driver.type(people));
        }
        ASSERT_TRUE(driver.tapText(localized("Confirm")));
        // The keyboard goes down, then the alert.
        driver.pump(0.3);
        driver.pump(0.5);
    }

    uint64_t updates = 0;
    int updateCount = 0;
    double updatedAt = 0;   // on the clock, when the number was given
};

}  // namespace

TEST_F(GoodTasteDetailTest, WhatTheDetailLeavesOutComesFromTheList) {
    struct Case {
        const char* name;
        Value result;
        const char* distance;
        const char* limit;
    };
    // A missing distance reads as 0m, and only a negative one falls back to the list. A missing
    // limit does take the list's 3000. The text 999.6 gives 1000m and not 1km, because metres are
    // settled on before rounding.
    const Case cases[] = {
        {"nothing given", restaurant({}), "0m", "3km"},
        {"distant -1", restaurant({{"distant", -1}}), "1.23km", "3km"},
        {"own figures", restaurant({{"distant", "999.6"}, {"limit", 1000}, {"avg", 0}, {"style", "Tea"}}), "1000m", "1km"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto detail = open(c.result);
        // Requests of earlier rounds stay on record, so the newest one is this round's.
        EXPECT_EQ(queueRequests("detail").back().fields["sid"], "8801");
        EXPECT_TRUE(queueRequests("detail").back().signedRight);
        EXPECT_EQ(detail->title(), localized("QueueDetail"));
        EXPECT_EQ(detail->distanceLabel()->text(), c.distance);
        EXPECT_EQ(detail->limitLabel()->text(), c.limit);
        const auto& info = detail->restaurantDetailView();
        EXPECT_DOUBLE_EQ(info->starsView()->fraction(), 0.8);
        // The kind always comes from the list; the price from the detail when it gives one.
        EXPECT_EQ(info->styleLabel()->text(), "Snacks");
        // An avg of 0 from the detail counts as given and leaves the price empty. The other two
        // rows have no avg and show the list's 50.
        EXPECT_EQ(info->priceLabel()->text(), std::string(c.name) == std::string("own figures") ? "" : "￥50/" + localized("People"));
        stack->popToRootViewControllerAnimated(false);
        driver.runUntilIdle();
    }
    // A record without "sid" is known by its "id".
    const auto byId = open(restaurant({}), Value::dictionary({{"id", 77}, {"name", "Tea"}}));
    EXPECT_EQ(byId->merchantId(), "77");
    EXPECT_EQ(queueRequests("detail").back().fields["sid"], "77");
}

TEST_F(GoodTasteDetailTest, TheStateDecidesBetweenTheTakeBoxAndTheNotice) {
    struct Case {
        NSInteger state;
        bool takeBox;
        bool friendLine;
    };
    // Only state 0 offers a number. States 3 and 8 show the notice with the friend line, and the
    // remaining ones, -1 among them, the notice alone.
    const Case cases[] = {{0, true, false}, {3, false, true}, {8, false, true}, {6, false, false}, {-1, false, false}, {1, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        // State 0 far beyond the limit still offers a number: the screen never compares the two.
        const auto detail = open(restaurant({{"state", c.state}, {"distant", 90000}, {"limit", 500}, {"notice", "Full today"}}));
        EXPECT_EQ(detail->queueNumberView()->isHidden(), !c.takeBox);
        EXPECT_EQ(detail->noQueueNumberView()->isHidden(), c.takeBox);
        if (c.takeBox) {
            EXPECT_TRUE(driver.isOnScreen(detail->receiveButton()));
            EXPECT_EQ(detail->receiveButton()->titleForState(UIControlStateNormal), localized("TakeNumberNow"));
        } else {
            EXPECT_EQ(detail->noticeLabel()->text(), "Full today");
            EXPECT_EQ(detail->friendLabel()->isHidden(), !c.friendLine);
            // The friend line adds 10 points to the notice, which moves everything below it.
            EXPECT_EQ(detail->noQueueNumberView()->frame().size.height, c.friendLine ? 40 : 30);
        }
        // The information view starts 8 below the box in view, and the footer ends with it.
        const auto& box = c.takeBox ? detail->queueNumberView() : detail->noQueueNumberView();
        // With the friend line that is 40 + 8 = 48, without it 38. A gap left for the hidden box
        // would show here.
        EXPECT_EQ(detail->restaurantDetailView()->frame().origin.y, box->frame().size.height + 8);
        EXPECT_EQ(detail->footView()->frame().size.height,
                  CGRectGetMaxY(detail->restaurantDetailView()->frame()));
        stack->popToRootViewControllerAnimated(false);
        driver.runUntilIdle();
    }
}

TEST_F(GoodTasteDetailTest, QueueTypesHeaderRowsAndThePicture) {
    // The rows differ on purpose: a name with a bracketed part, a negative wait without a waiting
    // time, and a wait given as text.
    const Value queues = Value::array({
        Value::dictionary({{"qname", "小桌(1-2人)"}, {"qattr", "1-2 people"}, {"wait", 3}, {"waittime", "15 min"}}),
        Value::dictionary({{"qname", "Big"}, {"qattr", "3-6 people"}, {"wait", -3}}),
        Value::dictionary({{"qname", "Room"}, {"wait", "12"}, {"waittime", "1 h"}}),
    });
    const auto detail = open(restaurant({{"queues", queues}, {"qnotice", "Numbers are kept for 3 tables"},
                                         {"discount", "10% off lunch\t2 drinks free"}, {"tel", "5551 6662"}}));
    ASSERT_EQ(detail->dataSource().count(), 3u);
    const auto row = [&](NSInteger r) {
        return std::dynamic_pointer_cast<GoodTasteDetailTableViewCell_iPhone>(
            detail->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(r, 0)));
    };
    // The name is cut at its bracket, so 小桌(1-2人) shows as 小桌.
    EXPECT_EQ(row(0)->typeLabel()->text(), "小桌");
    EXPECT_EQ(row(0)->waitTimeLabel()->text(), "15 min");
    // A wait of -3 shows as 0, and the missing waiting time as two dashes.
    EXPECT_EQ(row(1)->waitingLabel()->text(), "0" + localized("Desk"));
    EXPECT_EQ(row(1)->waitTimeLabel()->text(), "--");
    EXPECT_EQ(row(2)->waitingLabel()->text(), "12" + localized("Desk"));
    EXPECT_EQ(detail->remarkLabel()->text(), "*Numbers are kept for 3 tables");
    // A tab in the discount text separates offers and becomes a line break.
    EXPECT_EQ(detail->restaurantDetailView()->discountLabel()->text(), "10% off lunch\n2 drinks free");

    const SavedScreen screen(driver.savePNG("stores-restaurant-detail"));
    ASSERT_TRUE(screen.loaded());
    // The red header band of the queue types and the red take button.
    const CGRect header = detail->tableView()->convertRectToView(detail->tableView()->rectForHeaderInSection(0), nullptr);
    EXPECT_GT(screen.count(header, [](const Pixel& p) { return p.red > 230 && p.green < 100; }), 1000);
    const CGRect button = SavedScreen::frameOf(detail->receiveButton());
    EXPECT_GT(screen.count(button, [](const Pixel& p) { return p.red > 230 && p.green < 100; }), 1000);
    // The information view is white under the grey gap after the box.
    const CGRect info = SavedScreen::frameOf(detail->restaurantDetailView());
    // The point lies 4 below the view's own top, so grey running into the view, or a view drawn
    // lower than its frame says, would be caught.
    EXPECT_TRUE(isWhitePixel(screen.at(info.origin.x + 300, info.origin.y + 4)));
}

TEST_F(GoodTasteDetailTest, APartySizeIsAskedForAndOnlyAPositiveOneIsSent) {
    // The answer is ready from the start, so a refused size that was sent after all would go
    // through and show in the count.
    onQueue("req", R"({"errno":0,"result":{"msg":"Your number is A012"}})");
    const auto detail = open(restaurant({}));
    struct Case {
        const char* typed;
        const char* tip;
    };
    // Blanks alone count as nothing typed. 0 and -2 are read as numbers and refused with a tip of
    // their own.
    const Case refused[] = {{"", "PleaseInputRepastNumberOfPeople"}, {"  ", "PleaseInputRepastNumberOfPeople"},
                            {"0", "PeopleNumberCanNotLessThanOne"}, {"-2", "PeopleNumberCanNotLessThanOne"}};
    for (const Case& c : refused) {
        SCOPED_TRACE(c.typed);
        takeNumberFor(detail, c.typed);
        EXPECT_EQ(tipText(), localized(c.tip));
        EXPECT_FALSE(ignoring());
    }
    // Gives a request that was wrongly sent time to arrive before the count is taken.
    driver.runUntilQuiet();
    EXPECT_EQ(queueRequestCount("req"), 0u);

    takeNumberFor(detail, "12");
    EXPECT_TRUE(ignoring()) << "touches held while the number is taken";
    // The notification marks the moment the number was given, and the 2 s start there.
    ASSERT_TRUE(waitUntil([&] { return updateCount == 1; }));
    const auto taken = queueRequests("req").at(0);
    EXPECT_EQ(taken.fields["p"], "12");
    EXPECT_EQ(taken.fields["m"], "13800138000");
    EXPECT_EQ(taken.fields["sid"], "8801");
    EXPECT_TRUE(taken.signedRight);
    EXPECT_EQ(tipText(), "Your number is A012");
    // The answer may have come while the alert went: the 2 s count from then.
    const double sinceAnswer = clock->now() - updatedAt;
    // With more than 1.9 s gone the pump below would be asked for a negative time.
    ASSERT_LT(sinceAnswer, 1.9);
    EXPECT_TRUE(ignoring()) << "and for the 2 s the words show";
    // Brings the clock to 1.9 s after the answer: if 0.5 s have passed, 1.4 s are added. The 0.2 s
    // further down then cross the 2 s mark.
    driver.pump(1.9 - sinceAnswer);
    EXPECT_TRUE(ignoring());
    EXPECT_EQ(stack->topViewController(), detail);
    driver.pump(0.2);
    EXPECT_FALSE(ignoring());
    // Time for the screen to finish closing before the top of the stack is looked at.
    driver.pump(1.0);
    EXPECT_EQ(stack->topViewController(), rootScreen);
}

TEST_F(GoodTasteDetailTest, ARefusedOrFailedNumberFreesTheTouchesAtOnce) {
    const auto detail = open(restaurant({}));
    onQueue("req", R"({"errno":17,"errmsg":"Too far away"})");
    takeNumberFor(detail, "2");
    // Both conditions are needed: the count shows that the request went out, the other that its
    // answer let the touches go.
    ASSERT_TRUE(waitUntil([&] { return queueRequestCount("req") == 1 && !ignoring(); }));
    EXPECT_EQ(tipText(), "Too far away");
    EXPECT_EQ(updateCount, 0);
    // Longer than the 2 s after which a given number closes the screen, so a close started by
    // mistake would show.
    driver.pump(3);
    EXPECT_EQ(stack->topViewController(), detail);

    standIn.on("/api/queue/req/", [](const StandInRequest&) { return Reply::closeConnection(); });
    // Clears the words of the refusal above, so that an empty tip at the end means the broken
    // connection showed none.
    TipsHUD_iPhone::sharedHUD()->tipsLabel()->setText("");
    takeNumberFor(detail, "3");
    ASSERT_TRUE(waitUntil([&] { return !ignoring(); }));
    EXPECT_EQ(tipText(), "");
    EXPECT_EQ(stack->topViewController(), detail);
}

TEST_F(GoodTasteDetailTest, LeavingBeforeTheCloseLetsTheTouchesGo) {
    onQueue("req", R"({"errno":0,"result":{"msg":"A013"}})");
    {
        // The screen is held only within this block, and the pop comes while the 2 s are still
        // running.
        const auto detail = open(restaurant({}));
        takeNumberFor(detail, "4");
        ASSERT_TRUE(waitUntil([&] { return updateCount == 1; }));
        EXPECT_TRUE(ignoring());
        stack->popToRootViewControllerAnimated(false);
    }
    driver.runUntilIdle();
    EXPECT_FALSE(ignoring());
    // Goes past the time the close was due. It must neither disturb the touches nor move the root
    // screen.
    driver.pump(3);
    EXPECT_FALSE(ignoring());
    EXPECT_EQ(stack->topViewController(), rootScreen);
}

TEST_F(GoodTasteDetailTest, TheTelephoneButtonOffersEachNumberEscaped) {
    struct Case {
        const char* tel;
        std::vector<std::string> numbers;
    };
    // Blanks and commas both separate numbers, and a text of separators alone gives none. 555#1
    // stays one number, shown as it is and escaped only for dialling.
    const Case cases[] = {{"5551 6662", {"5551", "6662"}}, {"5551,6662", {"5551", "6662"}}, {", ,", {}}, {"555#1", {"555#1"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tel);
        const auto detail = open(restaurant({{"tel", c.tel}}));
        TipsHUD_iPhone::sharedHUD()->tipsLabel()->setText("");
        ASSERT_TRUE(driver.tap(detail->restaurantDetailView()->phoneButton()));
        const auto sheet = driver.find<UIActionSheet>();
        if (c.numbers.empty()) {
            EXPECT_EQ(sheet, nullptr);
            EXPECT_EQ(tipText(), localized("MerchantDoesNotProvideTelephone"));
        } else {
            ASSERT_NE(sheet, nullptr);
            // Cancel has index 0 and the numbers follow from 1, hence one more button than
            // numbers.
            ASSERT_EQ(sheet->numberOfButtons(), static_cast<NSInteger>(c.numbers.size()) + 1);
            EXPECT_EQ(sheet->buttonTitleAtIndex(0), localized("Cancel"));
            for (size_t i = 0; i < c.numbers.size(); ++i) EXPECT_EQ(sheet->buttonTitleAtIndex(static_cast<NSInteger>(i) + 1), c.numbers[i]);
            ASSERT_TRUE(driver.pressAlertButton(1));
            driver.pump(0.5);
        }
        stack->popToRootViewControllerAnimated(false);
        driver.runUntilIdle();
    }
    std::vector<std::string> dialled;
    for (const auto& url : app.openedURLs()) dialled.push_back(url.absoluteString());
    // Each sheet had its first number pressed, so 6662 is never dialled and the text without
    // numbers adds nothing. The # goes out as %23.
    EXPECT_EQ(dialled, (std::vector<std::string>{"tel:5551", "tel:5551", "tel:555%231"}));

    // A device that cannot call says so.
    app.setOpenableSchemes({"http", "https"});
    // With only http and https openable, the sheet still comes up; the refusal follows when a
    // number is pressed.
    const auto detail = open(restaurant({{"tel", "5551"}}));
    ASSERT_TRUE(driver.tap(detail->restaurantDetailView()->phoneButton()));
    ASSERT_TRUE(driver.pressAlertButton(1));
    EXPECT_EQ(tipText(), localized("CanNotCallDirect"));
}

TEST_F(GoodTasteDetailTest, ARefusedDetailShowsItsWordsAndNothingElse) {
    // Set up by hand instead of through open(), which would wait for a footer that a refused
    // answer never brings.
    onQueue("detail", R"({"errno":2,"errmsg":"Unknown restaurant"})");
    auto detail = make<GoodTasteDetailViewController_iPhone>();
    detail->setShopQueueInfo(listed());
    push(detail);
    ASSERT_TRUE(waitUntil([&] { return tipText() == "Unknown restaurant"; }));
    // The footer holds the take button, so without it no number can be asked for.
    EXPECT_EQ(detail->tableView()->tableFooterView(), nullptr);
    EXPECT_EQ(detail->dataSource().count(), 0u);
}
