/*
 * Drives the screen of a member's queue numbers from the reply of the service to the drawn rows. A
 * test scripts the replies with onQueue, pushes the screen, then checks the recorded requests, the
 * table's cells and, in the first test, the pixels of a saved picture. SetUp signs a member in
 * with a phone, because the screen sends no list request without both. The reply has to be
 * scripted before open(), since opening the screen already asks for the list. Later steps swap the
 * reply, the session or the network status under the open screen and look at what it keeps.
 */
#include "stores/MyQueueViewController_iPhone.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "KZLibraries/KZLabel.h"
#include "platform/device/Reachability.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "stores/GoodTasteDetailViewController_iPhone.h"
#include "stores/OrderTableViewCell_iPhone.h"
#include "stores/QueueNotificationNames.h"
#include "tests/core/SavedScreen.h"
#include "tests/stores/StoresScreenFixture.h"

namespace {

// The extra pairs are written after the defaults and so replace a key of the same name: ticket(4,
// {{"wait", -1}}) still has the number "A04" and the order id "O-4", but waits -1. Number and ids
// come from the state, so two tickets of one state would be alike.
Value ticket(NSInteger state, std::initializer_list<std::pair<std::string, Value>> extra = {}) {
    Value record = Value::mutableDictionary({{"name", "小杨生煎(南京东路店)"}, {"sname", "Waiting"}, {"state", state},
                                             {"num", "A0" + std::to_string(state)}, {"wait", 3}, {"nowwait", "20 min"},
                                             {"orderid", "O-" + std::to_string(state)}, {"serialid", "S-" + std::to_string(state)}});
    for (const auto& [key, value] : extra) record.setObject(value, key);
    return record;
}

// With no tickets this is still a successful answer, errno 0 with an empty queues array, which the
// screen treats differently from a refusal.
std::string numbersReply(std::vector<Value> tickets) {
    return Value::dictionary({{"errno", 0}, {"result", Value::dictionary({{"queues", Value::array(std::move(tickets))}})}})
        .JSONString();
}

class MyQueueTest : public StoresScreenFixture {
protected:
    void SetUp() override {
        StoresScreenFixture::SetUp();
        signInMember();
    }
    // EXPECT is used because an ASSERT can only stand in a function returning void. A test
    // therefore goes on with the screen even when loading timed out.
    std::shared_ptr<MyQueueViewController_iPhone> open() {
        auto mine = make<MyQueueViewController_iPhone>();
        push(mine);
        EXPECT_TRUE(settled(mine));
        return mine;
    }
    // The list's answer has come and the pull-down header has gone back.
    bool settled(const std::shared_ptr<MyQueueViewController_iPhone>& mine) {
        // Taken before the pump, so the result says whether the answer came, whatever the header
        // does afterwards.
        const bool done = waitUntil([&] { return !mine->isLoading(); });
        driver.pump(0.5);
        return done;
    }
    // Null when the table gives no cell for the row or one of another class; a test that loops
    // over rows should assert on it first.
    std::shared_ptr<OrderTableViewCell_iPhone> ticketAt(const std::shared_ptr<MyQueueViewController_iPhone>& mine, NSInteger row) {
        return std::dynamic_pointer_cast<OrderTableViewCell_iPhone>(
            mine->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0)));
    }
};

}  // namespace

TEST_F(MyQueueTest, TicketsShowTheirStateByTheirButtonAndStamp) {
    // Rows 0 to 3 get the states 1, 7, 4 and 2. Row 0 alone has a notice, row 2 a negative wait
    // and row 3 an empty nowwait, so each special text is checked on one row.
    onQueue("user", numbersReply({ticket(1, {{"notice", "Please arrive within 15 minutes"}}), ticket(7), ticket(4, {{"wait", -1}}),
                                  ticket(2, {{"nowwait", ""}})}));
    const auto mine = open();
    // An ASSERT, because the next lines read element 0 of the recorded requests.
    ASSERT_EQ(queueRequestCount("user"), 1u);
    EXPECT_EQ(queueRequests("user")[0].fields["m"], "13800138000");
    EXPECT_TRUE(queueRequests("user")[0].signedRight);
    EXPECT_EQ(mine->title(), localized("MyOrders"));
    ASSERT_EQ(mine->dataSource().count(), 4u);

    // cancelEnabled is compared only where cancelShown is true, so its value for a hidden button
    // has no effect.
    struct Expectation {
        bool cancelShown;
        bool cancelEnabled;
        bool stamp;
        CGFloat height;
    };
    // State 7 keeps its button but disabled, and adds the stamp; state 4 has neither. The row with
    // the notice is 161 high, 20 more than the 141 of the others, which leaves room for the
    // remark.
    const Expectation expected[] = {{true, true, false, 161}, {true, false, true, 141}, {false, false, false, 141},
                                    {true, true, false, 141}};
    for (NSInteger row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        const auto cell = ticketAt(mine, row);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(!cell->cancelButton()->isHidden(), expected[row].cancelShown);
        if (expected[row].cancelShown) {
            EXPECT_EQ(cell->cancelButton()->isEnabled(), expected[row].cancelEnabled);
        }
        EXPECT_EQ(!cell->stampImageView()->isHidden(), expected[row].stamp);
        EXPECT_EQ(mine->tableView()->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0)).size.height, expected[row].height);
        // The tag carries the row to cancelButtonAction, which is handed nothing but the button. A
        // cell whose tag fell out of step with its row would give back another number.
        EXPECT_EQ(cell->cancelButton()->tag(), row);
    }
    // The cell puts the asterisk before the notice itself; the record has none.
    EXPECT_EQ(ticketAt(mine, 0)->remarkLabel()->text(), "*Please arrive within 15 minutes");
    EXPECT_EQ(ticketAt(mine, 0)->waitLabel()->text(), "3" + localized("Desk"));
    // The record says -1, and a negative wait is shown as 0 tables.
    EXPECT_EQ(ticketAt(mine, 2)->waitLabel()->text(), "0" + localized("Desk"));
    EXPECT_EQ(ticketAt(mine, 3)->nowWaitLabel()->text(), "--");
    EXPECT_EQ(ticketAt(mine, 1)->numberLabel()->text(), "A07");
    // The stamp of a number given back leaves the number readable.
    const auto givenBack = ticketAt(mine, 1);
    const auto& number = givenBack->numberLabel();
    // The width the text fills, not the width of the label. Against the label's whole frame the
    // check would also fail for a stamp lying on the blank space beside the number.
    const CGRect numberText = number->textRectForBounds(number->bounds(), 1);
    EXPECT_FALSE(CGRectIntersectsRect(givenBack->stampImageView()->frame(),
                                      CGRectMake(number->frame().origin.x, number->frame().origin.y, numberText.size.width,
                                                 number->frame().size.height)));

    // The picture: the red button of a number in force, the stamp of one given back.
    const SavedScreen screen(driver.savePNG("stores-queue-tickets"));
    ASSERT_TRUE(screen.loaded());
    // Strong red with little green and blue: (230, 60, 50) counts, while a light grey such as
    // (210, 210, 210) fails on green and blue, and white does too.
    const auto red = [](const Pixel& p) { return p.red > 200 && p.green < 120 && p.blue < 120; };
    EXPECT_GT(screen.count(SavedScreen::frameOf(ticketAt(mine, 0)->cancelButton()), red), 30);
    EXPECT_GT(screen.count(SavedScreen::frameOf(ticketAt(mine, 1)->stampImageView()), red), 100);
    const CGRect disabled = SavedScreen::frameOf(ticketAt(mine, 1)->cancelButton());
    const CGRect enabled = SavedScreen::frameOf(ticketAt(mine, 0)->cancelButton());
    // The left border, where the stamp does not reach: red in force, grey given back.
    EXPECT_GT(screen.count(CGRectMake(enabled.origin.x, enabled.origin.y + 6, 2, enabled.size.height - 12), red), 5);
    EXPECT_EQ(screen.count(CGRectMake(disabled.origin.x, disabled.origin.y + 6, 2, disabled.size.height - 12), red), 0);
    EXPECT_GT(screen.count(SavedScreen::frameOf(ticketAt(mine, 0)->nameLabel()), [](const Pixel& p) { return isDarkTextPixel(p); }), 30);
}

TEST_F(MyQueueTest, GivingANumberBackSendsBothIdsAndReloads) {
    int lists = 0;
    onQueue("user", [&lists](const QueueRequest&) {
        ++lists;
        // The second record has a state that shows the cancel button but neither orderid nor
        // serialid, to see what is sent when the ids are absent.
        return numbersReply({ticket(1), Value::dictionary({{"name", "No ids"}, {"state", 2}})});
    });
    onQueue("cancel", R"({"errno":0})");
    const auto mine = open();
    ASSERT_EQ(mine->dataSource().count(), 2u);

    // Cancel in the alert sends nothing.
    ASSERT_TRUE(driver.tap(ticketAt(mine, 1)->cancelButton()));
    driver.pump(0.5);
    ASSERT_TRUE(driver.tapText(localized("Cancel")));
    driver.pump(0.5);
    EXPECT_EQ(queueRequestCount("cancel"), 0u);

    ASSERT_TRUE(driver.tap(ticketAt(mine, 1)->cancelButton()));
    driver.pump(0.5);
    EXPECT_NE(driver.findText(localized("ConfirmCancelQueue")), nullptr);
    ASSERT_TRUE(driver.tapText(localized("Confirm")));
    driver.pump(0.5);
    // Waiting for isLoading alone could end before the reload has begun. The second "user" request
    // proves that the accepted cancellation asked for the list again.
    ASSERT_TRUE(waitUntil([&] { return queueRequestCount("cancel") == 1 && queueRequestCount("user") == 2 && !mine->isLoading(); }));
    const auto given = queueRequests("cancel")[0];
    // Absent ids go out as empty fields; the contains checks below make sure that the keys
    // themselves are in the form. The form key is spelled orderied, although the record's key is
    // orderid.
    EXPECT_EQ(given.fields["orderied"], "");
    EXPECT_EQ(given.fields["serialid"], "");
    EXPECT_TRUE(given.fields.contains("orderied"));
    EXPECT_TRUE(given.fields.contains("serialid"));
    EXPECT_TRUE(given.signedRight);

    // A refusal shows the service's words; a button whose row has gone does nothing.
    onQueue("cancel", R"({"errno":9,"errmsg":"Already called"})");
    driver.pump(0.5);
    ASSERT_TRUE(driver.tap(ticketAt(mine, 0)->cancelButton()));
    driver.pump(0.5);
    ASSERT_TRUE(driver.tapText(localized("Confirm")));
    ASSERT_TRUE(waitUntil([&] { return tipText() == "Already called"; }));
    // Index 1, as the cancellation of the other row is still recorded at 0. The id comes from
    // ticket(1).
    EXPECT_EQ(queueRequests("cancel")[1].fields["orderied"], "O-1");
    // Still the opening request and one reload: a refused cancellation does not ask for the list
    // again.
    EXPECT_EQ(queueRequestCount("user"), 2u);
    auto stray = UIButton::buttonWithType(UIButtonType::Custom);
    // The list has rows 0 and 1, so tag 7 points past its end; the action has to check the range
    // before it reads the record or shows the alert.
    stray->setTag(7);
    mine->cancelButtonAction(*stray);
    driver.pump(0.5);
    EXPECT_EQ(driver.findText(localized("ConfirmCancelQueue")), nullptr);
}

TEST_F(MyQueueTest, ANotificationWhileLoadingSendsNothingAndATakenNumberReloadsTheList) {
    // Set on the server directly because the reply must be held back on the clock; the encoding is
    // therefore done here as well.
    standIn.on("/api/queue/user/", [this](const StandInRequest&) {
        return Reply::text(percentEncoded(numbersReply({ticket(1)}))).delayedOnClock(1);
    });
    // Not open(), which waits for the answer: the notification has to arrive while the first
    // request is still out.
    auto mine = make<MyQueueViewController_iPhone>();
    push(mine);
    ASSERT_TRUE(waitUntil([&] { return standIn.heldReplies() == 1; }));
    NSNotificationCenter::defaultCenter().postNotificationName(kQueueOrdersDidUpdateNotificationName);
    // Gives a wrongly started second request the time to reach the server before the count is
    // read.
    driver.runUntilQuiet();
    EXPECT_EQ(standIn.requestsTo("/api/queue/user/").size(), 1u);
    // Moves the clock by the one second the reply is held for, which lets it go.
    driver.pump(1);
    ASSERT_TRUE(settled(mine));
    EXPECT_EQ(mine->dataSource().count(), 1u);

    // A number taken on a restaurant's page reloads the list, shown or not.
    onQueue("user", numbersReply({ticket(1), ticket(3)}));
    onQueue("detail", R"({"errno":0,"result":{"state":0,"name":"Tea"}})");
    onQueue("req", R"({"errno":0,"result":{"msg":"A02"}})");
    auto detail = make<GoodTasteDetailViewController_iPhone>();
    detail->setShopQueueInfo(Value::dictionary({{"sid", "5"}}));
    push(detail);
    ASSERT_TRUE(waitUntil([&] { return detail->tableView()->tableFooterView() != nullptr; }));
    detail->reqCodeRequestWithPeoples(2);
    // The list screen lies beneath the detail page at this point and nothing here calls it, so the
    // new count can only come from its being told of the number.
    ASSERT_TRUE(waitUntil([&] { return mine->dataSource().count() == 2; }));
    driver.pump(3);
}

TEST_F(MyQueueTest, RefusalsKeepTheTicketsAndAnEmptyListOffersANumber) {
    int calls = 0;
    onQueue("user", [&calls](const QueueRequest&) {
        // The first request, made on opening, gets a ticket; later ones are refused with an errno
        // other than 0.
        return ++calls == 1 ? numbersReply({ticket(1)}) : std::string(R"({"errno":5})");
    });
    const auto mine = open();
    mine->refreshData();
    ASSERT_TRUE(settled(mine));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(mine->dataSource().count(), 1u) << "a refused list keeps what it showed";

    // An accepted answer without rows does empty the list, unlike the refusal before it. This
    // handler replaces the counting one.
    onQueue("user", numbersReply({}));
    mine->refreshData();
    ASSERT_TRUE(settled(mine));
    EXPECT_EQ(mine->dataSource().count(), 0u);
    EXPECT_NE(driver.findText(localized("NoQueueOrdersTip")), nullptr);
    EXPECT_NE(driver.findText(localized("OfferNumber")), nullptr);

    // Offline: the reload offer.
    storesDelegate->setNetworkStatus(0);
    // Has the table build its empty state again, now under the changed network status.
    mine->tableView()->reloadData();
    driver.runUntilIdle();
    const auto reload = driver.findText(localized("Reload"));
    ASSERT_NE(reload, nullptr);
    ASSERT_TRUE(driver.tap(reload));
    // Opening, the refused refresh and the empty one made three requests, so the tap on the reload
    // offer makes the fourth.
    ASSERT_TRUE(waitUntil([&] { return calls >= 3 || queueRequestCount("user") >= 4; }));

    // Signed out, or without a mobile number: nothing is asked.
    ASSERT_TRUE(settled(mine));
    clearQueueRequests();
    storesDelegate->signedIn = false;
    mine->refreshData();
    storesDelegate->signedIn = true;
    // Setting the domain replaces it whole, so leaving out the phone here removes the one
    // signInMember stored.
    defaults()->setPersistentDomain(Value::dictionary({{"user_id", 42}, {"access_token", "t"}}), "user");
    mine->refreshData();
    driver.runUntilQuiet();
    EXPECT_EQ(queueRequestCount("user"), 0u);
}

namespace {

// Nobody to ask for: signed out, or signed in without a phone.
struct NobodyCase {
    const char* name;
    bool signedIn;
    Value session;
};
// Each case lacks one thing only: the first still has a phone in its session, the second is signed
// in. Were both absent, a screen checking just one of them would pass. The list is built on the
// first call.
const std::vector<NobodyCase>& nobodyCases() {
    static const std::vector<NobodyCase> cases = {
        {"signed out", false, Value::dictionary({{"user_id", 42}, {"access_token", "t"}, {"phone", "13800138000"}})},
        {"no phone", true, Value::dictionary({{"user_id", 42}, {"access_token", "t"}})},
    };
    return cases;
}

}  // namespace

TEST_F(MyQueueTest, APullDownWithNobodyOrNoPhoneAsksNothingAndTheHeaderGoesBack) {
    Reachability::setSimulatedStatus(ReachableViaWiFi);
    onQueue("user", numbersReply({ticket(1)}));
    // Opened while the member is still signed in with a phone, so that there is one row to keep
    // when the session changes in the loop.
    const auto mine = open();
    const auto table = mine->tableView();
    for (const auto& c : nobodyCases()) {
        SCOPED_TRACE(c.name);
        clearQueueRequests();
        storesDelegate->signedIn = c.signedIn;
        defaults()->setPersistentDomain(c.session, "user");
        driver.drag(table, CGPointMake(0, 160), 8);
        driver.pump(2);
        EXPECT_EQ(queueRequestCount("user"), 0u);
        EXPECT_DOUBLE_EQ(table->contentInset().top, 0) << "the header went back";
        // A pull blocks touches for the time of a refresh. When no request is made no answer will
        // lift the block, so the screen has to do that itself.
        EXPECT_FALSE(UIApplication::sharedApplication()->isIgnoringInteractionEvents());
        EXPECT_EQ(mine->dataSource().count(), 1u) << "the list keeps what it showed";
    }
}

// Opened, or told of a number, with nobody signed in or no phone: nothing is asked and nothing happens
// to the pull-down either (no touch block, no refresh time kept for a refresh that never ran).
TEST_F(MyQueueTest, WithoutAPullNobodyOrNoPhoneLeavesTheHeaderAlone) {
    for (const auto& c : nobodyCases()) {
        SCOPED_TRACE(c.name);
        storesDelegate->signedIn = c.signedIn;
        defaults()->setPersistentDomain(c.session, "user");
        // Removed so that a date found at the end can only have been stored by this screen.
        defaults()->removeObjectForKey(KZLibraries::kLastRefreshDateKey);
        auto mine = make<MyQueueViewController_iPhone>();
        push(mine);
        // Read straight after the push, before the driver runs, so a block that is put on and soon
        // lifted is noticed too.
        EXPECT_FALSE(UIApplication::sharedApplication()->isIgnoringInteractionEvents()) << "opened";
        NSNotificationCenter::defaultCenter().postNotificationName(kQueueOrdersDidUpdateNotificationName);
        EXPECT_FALSE(UIApplication::sharedApplication()->isIgnoringInteractionEvents()) << "told of a number";
        driver.runUntilQuiet();
        EXPECT_EQ(queueRequestCount("user"), 0u);
        EXPECT_TRUE(defaults()->objectForKey(KZLibraries::kLastRefreshDateKey).isNil());
        driver.pump(1);
    }
}
