/*
 * Runs the message list against scripted pages and checks its paging, its footer and buttons, what
 * a tap on a message opens, deleting and clearing, the look of a row, the back swipe and the
 * signed-out state. A test queues its pages, opens the screen and waits until the request has been
 * logged and loading is over. The list changes at once on a tap or a delete, while the change
 * notification follows the server's reply, so the two are checked at different moments. The
 * fixture keeps the opened screen, and its helpers read from that one.
 */
#include "account/MessageListViewController_iPhone.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "KZLibraries/KZImageView.h"
#include "KZLibraries/KZLabel.h"
#include "account/MessageListTableViewCell_iPhone.h"
#include "common/AlertView_iPhone.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableView.h"
#include "tests/account/SignInFixture.h"
#include "tests/core/SavedScreen.h"
#include "tests/support/ui/PixelReading.h"

namespace {

// Heard after the reply to a read or a delete, but not after clearing the box.
const std::string kChanged = "userMessagesDidChangeNotificationName";

// A page of messages numbered from `first`, "have_read" alternating unread, read.
std::string page(int first, int count, int pageIndex, int hasNext) {
    // The id also sets the read state: page(1, 3, 0, 0) gives the ids 1, 2 and 3 with "have_read"
    // 1, 0 and 1, so a page that starts at an odd id begins with a read message. A count of 0
    // gives an empty list.
    std::string messages;
    for (int i = first; i < first + count; ++i) {
        if (!messages.empty()) messages += ",";
        messages += R"({"id":)" + std::to_string(i) + R"(,"have_read":)" + std::to_string(i % 2) +
                    R"(,"create_date":"2016-12-11 23:59:00","content":"Message )" + std::to_string(i) + "\"}";
    }
    return R"({"code":200,"msg":[)" + messages + R"(],"pagination":{"page_index":)" + std::to_string(pageIndex) +
           R"(,"has_next":)" + std::to_string(hasNext) + "}}";
}

class MessageListTest : public SignInFixture {
protected:
    // The base class is set up first because the session and the answers build on it. Delete and
    // clear are refused on purpose: the tests show that the list does not wait for the server's
    // consent and does not take a change back.
    void SetUp() override {
        SignInFixture::SetUp();
        signIn();
        answer("message_read", R"({"code":200})");
        answer("message_delete", R"({"code":500,"message":"ignored"})");
        answer("message_clear", R"({"code":500})");
    }
    void signIn() {
        // This domain is the whole session for the screen. The last test signs out by removing it.
        defaults()->setPersistentDomain(Value::dictionary({{"user_id", Value("4711")}, {"access_token", Value("T")},
                                                           {"login_type", Value(1)}}),
                                        "user");
    }
    // The replies to "message_list_v2" in turn; the last one stays.
    void answerPages(std::vector<std::string> replies) {
        // The handler is called long after this function has returned and has to remember its
        // place between calls, so the queue is shared with it instead of living here.
        auto queue = std::make_shared<std::vector<std::string>>(std::move(replies));
        standIn.on("message_list_v2", [queue](const StandInRequest&) {
            // The reply is copied before its entry is erased. The queue must hold at least one
            // reply, as the front of an empty one is undefined. With A and B queued, the requests
            // get A, B, B and so on.
            const std::string reply = queue->front();
            if (queue->size() > 1) queue->erase(queue->begin());
            return Reply::json(reply);
        });
    }
    std::shared_ptr<MessageListViewController_iPhone> open() {
        screen = make<MessageListViewController_iPhone>();
        screen->setHidesBottomBarWhenPushed(true);
        homeStack()->pushViewController(screen, false);
        settle();
        return screen;
    }
    bool loaded(size_t pages) {
        // The number counts all list requests since the log was last cleared, not those of one
        // screen. The loading check matters too, since a request is logged before its reply has
        // reached the list.
        return waitUntil([&] { return standIn.requestsTo("message_list_v2").size() >= pages && !screen->isLoading(); });
    }
    std::string askedPage(size_t n) const {
        // Counted from 0, so the second request is askedPage(1). It throws when that request was
        // never made.
        return standIn.requestsTo("message_list_v2").at(n).parameters["page_index"];
    }
    std::shared_ptr<MessageListTableViewCell_iPhone> cell(NSInteger section) {
        // Every message is a section of its own with a single row. A table gives no cell for a row
        // that is out of sight, so the result can be null.
        return std::dynamic_pointer_cast<MessageListTableViewCell_iPhone>(
            screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, section)));
    }
    bool footerSays(const std::string& key) const {
        const auto footer = screen->tableView()->tableFooterView();
        // False also when there is no footer, or one without a label.
        return footer && driver.find<UILabel>(footer) && driver.find<UILabel>(footer)->text() == localized(key);
    }
    bool pressAlert(const std::string& title) {
        driver.pump(0.5);   // the alert's entrance holds touches
        const auto alert = driver.find<AlertView_iPhone>();
        // The search is limited to the alert, as the same word may stand on the screen behind it.
        if (!alert || !driver.tap(ViewQuery::text(title).within(std::static_pointer_cast<UIView>(alert)))) return false;
        driver.pump(0.5);
        return true;
    }
    bool offersClearAll() const { return screen->navigationItem()->rightBarButtonItem() != nullptr; }

    // Null until open() is called, and replaced by each further call.
    std::shared_ptr<MessageListViewController_iPhone> screen;
};

TEST_F(MessageListTest, TheFirstPageDecidesTheFooterAndTheClearAllButton) {
    const struct {
        const char* what;
        std::string reply;
        NSUInteger count;
        bool noMessage, clearAll, showMore;
    } cases[] = {
        {"nothing at all", page(0, 0, 0, 0), 0, true, false, false},
        {"one page only", page(1, 3, 0, 0), 3, false, true, false},
        {"more to come", page(1, 10, 0, 1), 10, false, true, true},
        {"a message list that is no list", R"({"code":200,"msg":{"id":1},"pagination":{"page_index":0,"has_next":0}})", 0,
         true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // With the log cleared, loaded(1) and at(0) refer to this case and not to the one before.
        standIn.clearRequests();
        answerPages({c.reply});
        open();
        ASSERT_TRUE(loaded(1));
        EXPECT_EQ(standIn.requestsTo("message_list_v2").at(0).parameterText, "user_id=4711&access_token=T&page_index=0&page_size=10");
        EXPECT_EQ(screen->dataSource().count(), c.count);
        EXPECT_EQ(screen->tableView()->numberOfSections(), static_cast<NSInteger>(c.count));
        EXPECT_EQ(footerSays("NoMessage"), c.noMessage);
        EXPECT_EQ(offersClearAll(), c.clearAll);
        // Only the "has_next" of the reply decides this, not the number of messages.
        EXPECT_EQ(KZLibraries::pullUpShowMoreEnabled(*screen->tableView()), c.showMore);
        EXPECT_FALSE(screen->tableView()->isHidden());
        // The end-of-list footer belongs to a list that has messages and no further page. An empty
        // list shows the "NoMessage" text in that place instead.
        if (c.count > 0 && !c.showMore) {
            EXPECT_DOUBLE_EQ(screen->tableView()->tableFooterView()->bounds().size.height, BaseViewController_iPhone::kNoMoreViewHeight)
                << "the list's end";
        }
        homeStack()->popViewControllerAnimated(false);
        settle();
    }
}

TEST_F(MessageListTest, PagesFollowTheAnsweredIndexAndAFailedPageIsAskedAgain) {
    // The pages add 10, 1, 0 and 2 messages, which gives the counts 10, 11, 11 and 13 checked
    // along the way.
    answerPages({page(0, 10, 0, 1),
                 // No "pagination": the page asked for stands, so the next one is not the first again.
                 R"({"code":200,"msg":[{"id":"s-1","have_read":0}]})",
                 R"({"code":500,"message":"Busy"})",
                 page(20, 2, 2, 0)});
    open();
    ASSERT_TRUE(loaded(1));
    // The pull-up callback is called directly, so paging is tested apart from any scrolling.
    screen->scrollViewDidShowMore(*screen->tableView());
    ASSERT_TRUE(loaded(2));
    EXPECT_EQ(askedPage(1), "1");
    // The reply names no index, so the 1 that was asked for is kept and the next request asks for
    // 2.
    EXPECT_EQ(screen->pageIndex(), 1u);
    EXPECT_EQ(screen->dataSource().count(), 11u);

    screen->scrollViewDidShowMore(*screen->tableView());
    ASSERT_TRUE(loaded(3));
    EXPECT_EQ(askedPage(2), "2");
    EXPECT_EQ(tipText(), "Busy");
    // The index had gone up to 2 for the request and returns to 1 on the refusal. Without that
    // step the next pull would ask for page 3 and skip a page.
    EXPECT_EQ(screen->pageIndex(), 1u) << "stepped back";
    EXPECT_EQ(screen->dataSource().count(), 11u);

    screen->scrollViewDidShowMore(*screen->tableView());
    ASSERT_TRUE(loaded(4));
    EXPECT_EQ(askedPage(3), "2") << "the failed page again";
    EXPECT_EQ(screen->dataSource().count(), 13u);
    EXPECT_FALSE(KZLibraries::pullUpShowMoreEnabled(*screen->tableView()));

    // Coming back rebuilds the list from the first page.
    answerPages({page(0, 2, 0, 0)});
    // Any screen pushed on top and popped again makes the list appear anew, which is what triggers
    // the reload.
    homeStack()->pushViewController(make<LinkTarget<"OnTop">>(), false);
    homeStack()->popViewControllerAnimated(false);
    ASSERT_TRUE(loaded(5));
    EXPECT_EQ(askedPage(4), "0");
    // Two and not fifteen: the first page replaces the old messages instead of being added to
    // them.
    EXPECT_EQ(screen->dataSource().count(), 2u);

    settle();
    ASSERT_TRUE(driver.tap(screen->navigationItem()->leftBarButtonItem()->customView()));
    settle();
    EXPECT_NE(top(), screen) << "the back button pops the screen";
}

TEST_F(MessageListTest, ScrollingNearTheEndAsksForTheNextPageOnce) {
    answerPages({page(0, 10, 0, 1), page(10, 10, 1, 1)});
    open();
    ASSERT_TRUE(loaded(1));
    const auto table = screen->tableView();
    // The visible top is placed 4.0 table heights before the end of the content, which must not
    // load anything yet. Nothing limits this offset, so it is negative when the content is shorter
    // than that.
    table->setContentOffset(CGPointMake(0, table->contentSize().height - 4.0 * table->bounds().size.height));
    driver.runUntilIdle();
    EXPECT_EQ(standIn.requestsTo("message_list_v2").size(), 1u) << "not near enough";
    // Both moves come straight after each other, before a reply can be handled. The first must
    // start the request, and the second must find the screen loading and send none. The maximum
    // keeps the offset from going above the top of a short list.
    table->setContentOffset(CGPointMake(0, std::max<CGFloat>(0, table->contentSize().height - 3.5 * table->bounds().size.height)));
    table->setContentOffset(CGPointMake(0, std::max<CGFloat>(0, table->contentSize().height - 3.4 * table->bounds().size.height)));
    ASSERT_TRUE(loaded(2));
    // A second request would have been logged by the time everything is quiet, so only then does
    // the count prove anything.
    driver.runUntilQuiet();
    EXPECT_EQ(standIn.requestsTo("message_list_v2").size(), 2u) << "one request while loading";
    EXPECT_EQ(askedPage(1), "1");
}

TEST_F(MessageListTest, ATapMarksTheMessageReadAndOpensWhatItNames) {
    struct Case {
        const char* what;
        std::string extras;            // JSON members added to the record
        const char* opened;            // class name of the screen pushed, or nullptr
        Value received;                // what that screen was given
    };
    // The codes in "ext" choose the screen. One code opens a detail screen, for a merchant
    // ("shanghu") or for a store. Several codes or an empty text open the coupon list, with type 1
    // for a merchant and 0 otherwise. Without "ext" nothing opens. Ids arrive as text whether the
    // JSON held 77 or "78", and a missing order becomes "0".
    const std::vector<Case> cases = {
        {"one code of a merchant", R"("ext":"A1","source":"shanghu","cp_id":77,"order_id":9000000001)",
         "NearbyCouponDetailViewController_iPhone",
         Value::dictionary({{"setCouponId", Value("77")}, {"setOrderId", Value("9000000001")}, {"setCouponCode", Value("A1")}})},
        {"one code of a store", R"("ext":"A1","source":"offline","cp_id":"78")", "CouponDetailViewController_iPhone",
         Value::dictionary({{"setCouponId", Value("78")}, {"setOrderId", Value("0")}, {"setCouponCode", Value("A1")}})},
        {"two codes of a merchant", R"("ext":"a,b","source":"shanghu")", "MyCouponListViewController_iPhone",
         Value::dictionary({{"setListType", Value(1)}})},
        {"an empty code, any source", R"("ext":"","source":"online")", "MyCouponListViewController_iPhone",
         Value::dictionary({{"setListType", Value(0)}})},
        {"no code", R"("source":"shanghu")", nullptr, Value()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        standIn.clearRequests();
        answerPages({R"({"code":200,"msg":[{"id":5,"have_read":0,"content":"Hi",)" + c.extras +
                     R"(}],"pagination":{"page_index":0,"has_next":0}})"});
        open();
        ASSERT_TRUE(loaded(1));
        // The dot has to be visible first, or finding it hidden after the tap would prove nothing.
        ASSERT_FALSE(cell(0)->redDotView()->isHidden());
        HeardNotifications heard(kChanged);

        screen->didSelectRowAtIndexPath(*screen->tableView(), NSIndexPath::indexPathForRow(0, 0));
        // Checked before any reply can have been handled, and the mark is the text "1" although
        // the record came with a number.
        EXPECT_EQ(screen->dataSource()[0]["have_read"], Value("1")) << "marked at once";
        EXPECT_TRUE(cell(0)->redDotView()->isHidden());
        settle();
        if (c.opened) {
            // The screens behind the links are replaced by recording ones that keep what they were
            // given under the setter's name. The cast is null if some other screen was opened.
            const auto target = std::dynamic_pointer_cast<RecordingLinkTarget>(top());
            ASSERT_TRUE(target && top()->isKindOfClass(c.opened));
            EXPECT_EQ(target->received, c.received);
            EXPECT_TRUE(top()->hidesBottomBarWhenPushed());
            homeStack()->popViewControllerAnimated(false);
        } else {
            EXPECT_EQ(top(), screen) << "nothing opens";
        }
        // This wait also keeps the reply from reaching into the next case.
        ASSERT_TRUE(waitUntil([&] { return !heard.infos.empty(); })) << "the read reply tells the badges";
        EXPECT_EQ(standIn.requestsTo("message_read").at(0).parameters["id"], "5");
        homeStack()->popViewControllerAnimated(false);
        settle();
    }
}

TEST_F(MessageListTest, DeletingAndClearingEmptyTheScreenAtOnce) {
    answerPages({page(1, 2, 0, 0)});
    open();
    ASSERT_TRUE(loaded(1));
    HeardNotifications heard(kChanged);
    screen->commitEditingStyle(*screen->tableView(), UITableViewCellEditingStyle::Delete, NSIndexPath::indexPathForRow(0, 0));
    EXPECT_EQ(screen->dataSource().count(), 1u);
    EXPECT_EQ(screen->tableView()->numberOfSections(), 1);
    EXPECT_EQ(cell(0)->contentLabel()->text(), "Message 2");
    EXPECT_TRUE(offersClearAll());
    // Section 0 again: the second message moved up when the first was deleted.
    screen->commitEditingStyle(*screen->tableView(), UITableViewCellEditingStyle::Delete, NSIndexPath::indexPathForRow(0, 0));
    EXPECT_TRUE(footerSays("NoMessage"));
    EXPECT_FALSE(offersClearAll());
    // Both deletes were answered with 500, and each must still post its notification.
    ASSERT_TRUE(waitUntil([&] { return heard.infos.size() == 2; })) << "a refused delete still tells the badges";
    std::vector<std::string> deleted;
    for (const auto& r : standIn.requestsTo("message_delete")) deleted.push_back(r.parameters["id"]);
    // The two requests may be logged in either order, so the ids are sorted before they are
    // compared.
    std::sort(deleted.begin(), deleted.end());
    EXPECT_EQ(deleted, (std::vector<std::string>{"1", "2"}));
    // Still the single request of the opening: deleting works on the list in memory and does not
    // load it again.
    EXPECT_EQ(standIn.requestsTo("message_list_v2").size(), 1u);

    // Clearing, after a refresh.
    answerPages({page(1, 3, 0, 0)});
    screen->refreshData();
    ASSERT_TRUE(loaded(2));
    // The two notifications of the deletes are dropped, so that the last check is about clearing
    // alone.
    heard.infos.clear();
    settle();
    ASSERT_TRUE(driver.tap(screen->navigationItem()->rightBarButtonItem()->customView()));
    ASSERT_TRUE(pressAlert(localized("Cancel")));
    // Cancelling must leave all three messages in place. The second tap then shows that the
    // question is asked again.
    EXPECT_EQ(screen->dataSource().count(), 3u);
    ASSERT_TRUE(driver.tap(screen->navigationItem()->rightBarButtonItem()->customView()));
    ASSERT_TRUE(pressAlert(localized("Confirm")));
    EXPECT_EQ(screen->dataSource().count(), 0u);
    EXPECT_EQ(screen->tableView()->numberOfSections(), 0);
    EXPECT_TRUE(footerSays("NoMessage"));
    EXPECT_FALSE(offersClearAll());
    ASSERT_TRUE(waitForRequests("message_clear"));
    // The refusal has to be handled before the checks that nothing was posted and nothing came
    // back.
    driver.runUntilQuiet();
    EXPECT_TRUE(heard.infos.empty()) << "clearing posts nothing";
    EXPECT_EQ(screen->dataSource().count(), 0u) << "a refused clear is not undone";
}

TEST_F(MessageListTest, RowsTellWhenAMessageCame) {
    // The clock stands at 2016-12-12 00:00.
    const NSDate now = NSDate::date();
    // The calendar day counts and not the hours passed: 23:59 is one minute before the clock's
    // time and already "Yesterday". Older days show the date, and text that is no date shows
    // nothing.
    const struct {
        const char* created;
        std::string shown;
    } cases[] = {
        {"2016-12-12 00:00:00", localized("Today") + " 00:00"},
        {"2016-12-11 23:59:00", localized("Yesterday") + " 23:59"},
        {"2016-12-10 08:05:00", "2016.12.10 08:05"},
        {"", ""},
        {"yesterday", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.created);
        EXPECT_EQ(MessageListTableViewCell_iPhone::timeText(c.created, now), c.shown);
    }

    // The second record has a number for its date and null for its content, and both must come out
    // as empty labels. The third has a read state that is neither 0 nor 1.
    answerPages({R"({"code":200,"msg":[{"id":1,"have_read":0,"create_date":"2016-12-11 23:59:00","content":"Your coupon is ready"},
        {"id":2,"have_read":1,"create_date":12,"content":null},{"id":3,"have_read":"7"}],
        "pagination":{"page_index":0,"has_next":0}})"});
    open();
    ASSERT_TRUE(loaded(1));
    const auto unread = cell(0);
    EXPECT_EQ(unread->titleLabel()->text(), localized("Coupon"));
    EXPECT_EQ(unread->timeLabel()->text(), localized("Yesterday") + " 23:59");
    EXPECT_FALSE(unread->redDotView()->isHidden());
    EXPECT_TRUE(cell(1)->redDotView()->isHidden());
    EXPECT_EQ(cell(1)->timeLabel()->text(), "");
    EXPECT_EQ(cell(1)->contentLabel()->text(), "");
    EXPECT_TRUE(cell(2)->redDotView()->isHidden()) << "an unknown read state keeps the dot as it was";
    EXPECT_DOUBLE_EQ(screen->tableView()->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)).size.height, 70);

    // Colours and lines can be judged only from the drawn picture, so the screen is saved and its
    // pixels are read back.
    SavedScreen shot(driver.savePNG("account_messages"));
    ASSERT_TRUE(shot.loaded());
    const CGRect dot = SavedScreen::frameOf(unread->redDotView());
    const Pixel middle = shot.at(CGRectGetMidX(dot), CGRectGetMidY(dot));
    // Loose bounds, since the shade itself is not the point: the middle of the dot has to be
    // plainly red.
    EXPECT_GT(middle.red, 200);
    EXPECT_LT(middle.green, 120);
    const CGRect icon = SavedScreen::frameOf(unread->iconView());
    EXPECT_DOUBLE_EQ(icon.origin.x, 16);
    EXPECT_DOUBLE_EQ(icon.size.width, 50);
    // The row's line runs from the very left edge, not from the table's usual inset.
    const CGRect row = SavedScreen::frameOf(unread);
    // The points at 0.5 and 10 lie left of the icon, which begins at 16. A line with an inset
    // would be missing there and show only at 150.
    for (const double x : {0.5, 10.0, 150.0}) {
        SCOPED_TRACE(x);
        // A quarter of a point above the row's lower edge falls inside the thin line.
        const Pixel line = shot.at(x, CGRectGetMaxY(row) - 0.25);
        EXPECT_NEAR(line.red, 217, 3);
        EXPECT_NEAR(line.blue, 217, 3);
    }
    EXPECT_DOUBLE_EQ(unread->separatorInset().left, 0);
}

TEST_F(MessageListTest, OnlyASwipeOnTheLeftHalfGoesBack) {
    answerPages({page(1, 3, 0, 0)});
    open();
    ASSERT_TRUE(loaded(1));
    settle();   // the loading view fades out
    screen->setPreviousControllerImage(UIImage::imageNamed("icon_more_home"));
    // A quick swipe to the right from x, which goes back wherever the base screen lets it begin.
    const auto swipeFrom = [&](CGFloat x) {
        auto finger = driver.press(CGPointMake(x, 300));
        driver.pump(0.05);
        finger->moveTo(CGPointMake(x + 40, 300));
        driver.pump(0.0625);
        finger->moveTo(CGPointMake(x + 100, 300));
        finger->lift();
        driver.runUntilIdle();
        settle();
    };
    // The refused swipe is tried first, because the accepted one takes the screen away. With 200
    // in the right half and 40 in the left, the screen has to be narrower than 400 points.
    swipeFrom(200);
    EXPECT_EQ(top(), screen) << "the right half is the rows' own";
    swipeFrom(40);
    EXPECT_NE(top(), screen);
}

TEST_F(MessageListTest, SignedOutTheScreenOffersTheLoginAndAsksNothing) {
    answerPages({page(1, 2, 0, 0)});
    open();
    ASSERT_TRUE(loaded(1));
    // The session ends while the list is loaded, so the screen has old messages to drop when it
    // appears again.
    defaults()->removePersistentDomainForName("user");
    homeStack()->pushViewController(make<LinkTarget<"OnTop">>(), false);
    homeStack()->popViewControllerAnimated(false);
    settle();
    // Only the request made while signed in is there; the return to the screen added none.
    EXPECT_EQ(standIn.requestsTo("message_list_v2").size(), 1u);
    EXPECT_EQ(screen->dataSource().count(), 0u);
    EXPECT_FALSE(offersClearAll());
    // Pulling down has to be off as well, since it would ask for a page without a member.
    EXPECT_FALSE(KZLibraries::pullDownRefreshEnabled(*screen->tableView()));
    driver.savePNG("account_messages_signed_out");
    ASSERT_TRUE(driver.tapText(localized("LoginNow")));
    settle();
    EXPECT_TRUE(topAs<LoginViewController_iPhone>());
}

}  // namespace
