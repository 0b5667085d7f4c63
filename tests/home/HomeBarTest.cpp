#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "goods/SearchHistoryDao.h"
#include "goods/SearchHistoryEntity.h"
#include "goods/SearchPromptView_iPhone.h"
#include "home/HomeViewController_iPhone.h"
#include "platform/clients/AnalyticsClient.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "tests/core/SavedScreen.h"
#include "tests/home/HomeScreenFixture.h"

namespace {

// Returns -1, which is no valid alpha, when there is no colour or its components can't be read. A
// missing background therefore fails a check for 0 instead of passing as a clear one.
CGFloat alphaOf(const std::shared_ptr<UIColor>& colour) {
    CGFloat r = 0, g = 0, b = 0, a = 0;
    if (!colour || !colour->getRed(&r, &g, &b, &a)) return -1;
    return a;
}

// Each test gets its own page and screen; nothing is shown until the test calls open(), which
// leaves room to sign in or queue answers first.
class HomeBarTest : public HomeScreenFixture {
protected:
    void SetUp() override {
        // The base set-up comes first, since answerModules() below works on what the fixture has
        // prepared.
        HomeScreenFixture::SetUp();
        // A page tall enough to scroll 400 points and more.
        std::string goods = "[";
        for (int i = 1; i <= 12; ++i) {
            if (i > 1) goods += ",";
            goods += R"({"goods_id":)" + std::to_string(i) + R"(,"goods_name":"Goods","sale_price":"9.90","goods_img":""})";
        }
        // The goods list is still open here: the tail closes in turn the goods array, the data
        // object, the module and the list of modules.
        answerModules(R"([{"type":"goods:2","data":{"goods":)" + goods + "]}}]");
    }

    std::shared_ptr<HomeViewController_iPhone> open() {
        screen = showHome();
        return screen;
    }
    // The keywords stored for the user, newest first.
    static std::vector<std::string> history(int64_t userId) {
        std::vector<std::string> words;
        // A null result from the DAO gives an empty list, so callers can compare or test the
        // result without a null check.
        if (const auto records = SearchHistoryDao::dao()->selectSearchHistoryWithUserId(userId)) {
            for (const auto& entry : *records) words.push_back(entry->content());
        }
        return words;
    }
    // True only if the tap landed and the field then took the focus. The 0.3 s pass in either
    // case, so the bar's change to its editing layout is over when the caller goes on.
    bool beginSearch() {
        const bool tapped = driver.tap(screen->searchTextField());
        driver.pump(0.3);
        return tapped && screen->searchTextField()->isFirstResponder();
    }

    // Set by open() and null before it; beginSearch() dereferences it unchecked.
    std::shared_ptr<HomeViewController_iPhone> screen;
};

// The bar and its fade

TEST_F(HomeBarTest, ScanFieldAndMessageButtonShareTheBarAndTheBadgeSitsOnTheMessageButton) {
    open();
    const auto bar = screen->navigationBar();
    EXPECT_EQ(bar->frame(), CGRectMake(0, 0, 320, 64));
    const auto scan = screen->scanButton();
    const auto message = screen->messageButton();
    const auto field = screen->searchTextField();
    ASSERT_TRUE(scan && message);
    EXPECT_EQ(scan->frame().origin.x, 0);
    // The three controls are checked as a chain: each starts where the one before ends, from 0 to
    // the full 320 points, so neither a gap nor an overlap can slip in.
    EXPECT_EQ(field->frame().origin.x, CGRectGetMaxX(scan->frame()));
    EXPECT_EQ(message->frame().origin.x, CGRectGetMaxX(field->frame()));
    EXPECT_EQ(CGRectGetMaxX(message->frame()), 320);
    EXPECT_EQ(field->frame().origin.y, 27);
    EXPECT_EQ(field->frame().size.height, 30);
    // With a top of 27 and a height of 30 the field's middle is at 42, and the scan button has to
    // be centred there whatever its own height.
    EXPECT_DOUBLE_EQ(CGRectGetMidY(scan->frame()), CGRectGetMidY(field->frame()));
    EXPECT_EQ(scan->currentTitle(), "Scan");
    EXPECT_EQ(message->currentTitle(), "Messages");
    EXPECT_EQ(screen->messageCountContainer()->superview(), message);
    // A centre is given in the superview's coordinates, so it is compared with the button's bounds
    // and not its frame: 8 points right of the button's middle.
    EXPECT_DOUBLE_EQ(screen->messageCountContainer()->center().x, message->bounds().size.width / 2 + 8);
    EXPECT_FALSE(screen->backButton()) << "the first screen of its stack has no back button";

    // Pushed onto a stack, the screen gets a back button before the scan button, which pops it.
    auto second = make<HomeViewController_iPhone>();
    homeStack()->pushViewController(second, false);
    waitForPage(second);
    ASSERT_TRUE(second->backButton());
    EXPECT_EQ(second->scanButton()->frame().origin.x, CGRectGetMaxX(second->backButton()->frame()));
    ASSERT_TRUE(driver.tap(second->backButton()));
    // The pop is animated, so the transition has to run its length before the top of the stack is
    // compared.
    driver.pump(UIViewController::kTransitionDuration);
    EXPECT_EQ(homeStack()->topViewController(), screen);
}

TEST_F(HomeBarTest, TheBarIsClearAtTheTopTurnsRedScrollingUpAndFadesOutWhenPulledDown) {
    open();
    const auto bar = screen->navigationBar();
    const auto field = screen->searchTextField();
    const auto table = screen->tableView();
    EXPECT_EQ(bar->alpha(), 1);
    EXPECT_EQ(alphaOf(bar->backgroundColor()), 0);
    EXPECT_NEAR(field->alpha(), 0.85, 1e-9);

    // The red follows offset / 400, capped at 1: 100 gives 0.25, 360 gives 0.9 and 600 stays at 1.
    // The field keeps 0.85 until the red passes it, so at 360 it is 0.9 too. The step from 200
    // back to 100 checks that the fade also runs backwards.
    const struct {
        CGFloat offset;
        CGFloat barRed;
        CGFloat fieldAlpha;
    } steps[] = {{200, 0.5, 0.85}, {100, 0.25, 0.85}, {360, 0.9, 0.9}, {400, 1, 1}, {600, 1, 1}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.offset);
        table->setContentOffset(CGPointMake(0, step.offset));
        EXPECT_EQ(bar->alpha(), 1);
        EXPECT_NEAR(alphaOf(bar->backgroundColor()), step.barRed, 1e-6);
        EXPECT_NEAR(field->alpha(), step.fieldAlpha, 1e-6);
    }

    // Pulled below the top, the bar fades out over 0.3 s; back at the top it fades in, still clear.
    table->setContentOffset(CGPointMake(0, -30));
    // Slightly longer than the 0.3 s fade, so that the alpha is read at its end value and not on
    // the way.
    driver.pump(0.31);
    EXPECT_EQ(bar->alpha(), 0);
    // Only the bar's own alpha went to 0; the field's property stays at its resting value, ready
    // for the bar's return.
    EXPECT_NEAR(field->alpha(), 0.85, 1e-9);
    table->setContentOffset(CGPointMake(0, 0));
    driver.pump(0.31);
    EXPECT_EQ(bar->alpha(), 1);
    EXPECT_EQ(alphaOf(bar->backgroundColor()), 0);

    // While a search is edited the bar stays red whatever the offset.
    ASSERT_TRUE(beginSearch());
    // By offset alone the red would be 10 / 400 = 0.025 here, so a full 1 can only come from the
    // editing state.
    table->setContentOffset(CGPointMake(0, 10));
    EXPECT_EQ(alphaOf(bar->backgroundColor()), 1);
}

// Unread messages

TEST_F(HomeBarTest, TheBadgeCountsUpToNineAndShowsDotsForMore) {
    signIn(42, "t0k3n");
    // The count may come as a number or as a string; zero, a negative number and a missing one all
    // hide the badge and empty its text. The cases share one screen, so the row after the dots
    // also checks that the font goes back from 6 to 8.
    const struct {
        const char* reply;
        bool shown;
        const char* text;
        CGFloat fontSize;
    } cases[] = {
        {R"({"code":200,"num":9})", true, "9", 8},
        {R"({"code":200,"num":"3"})", true, "3", 8},
        {R"({"code":200,"num":10})", true, "\u00B7\u00B7\u00B7", 6},
        {R"({"code":200,"num":0})", false, "", 8},
        {R"({"code":200,"num":-2})", false, "", 8},
        {R"({"code":200})", false, "", 8},
    };
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        // The answer is replaced before the request goes out, and the labels are read only after
        // the reply is in.
        answerJSON(kUnreadCount, c.reply);
        screen->unreadMessageQuantity();
        waitForRequests();
        EXPECT_EQ(screen->messageCountContainer()->isHidden(), !c.shown);
        EXPECT_EQ(screen->messageCountLabel()->text(), c.text);
        EXPECT_EQ(screen->messageCountLabel()->font()->pointSize(), c.fontSize);
        // A reply with code 200 settles the refresh even when it carries no count.
        EXPECT_FALSE(screen->needRefreshMessages());
    }
    const auto request = standIn.requestsTo(kUnreadCount).back();
    EXPECT_EQ(request.parameters["user_id"], "42");
    EXPECT_EQ(request.parameters["access_token"], "t0k3n");

    // Another code, or no reply at all, leaves the badge and the need to ask again as they were.
    answerJSON(kUnreadCount, R"({"code":200,"num":4})");
    // This puts a known 4 on the badge. The notification then marks the count as due, so the
    // failing reply below has both a text and a flag that it could wrongly change.
    screen->unreadMessageQuantity();
    waitForRequests();
    NSNotificationCenter::defaultCenter().postNotificationName("userMessagesDidChangeNotificationName");
    EXPECT_TRUE(screen->needRefreshMessages());
    answerJSON(kUnreadCount, R"({"code":500,"num":1})");
    screen->unreadMessageQuantity();
    waitForRequests();
    EXPECT_EQ(screen->messageCountLabel()->text(), "4");
    EXPECT_TRUE(screen->needRefreshMessages());
    // At 400 points the bar is fully red, which gives the white badge a background it stands out
    // from in the picture.
    screen->tableView()->setContentOffset(CGPointMake(0, 400));
    const SavedScreen shot(driver.savePNG("home-bar-badge"));
    // A white dot with the red count at the message icon's upper right.
    const CGRect badge = SavedScreen::frameOf(screen->messageCountLabel());
    // The sample is taken 1.5 points below the label's top edge, at its horizontal middle, where
    // the badge's white has to show above the digit.
    EXPECT_TRUE(isWhitePixel(shot.at(CGRectGetMidX(badge), CGRectGetMinY(badge) + 1.5)));
    // White has a green of 255 and fails the second condition, so the badge's own background is
    // not counted.
    EXPECT_GT(shot.count(badge, [](const Pixel& p) { return p.red > 200 && p.green < 120; }), 4) << "the red digit";
}

// The number of requests tells the story: one at the first appearance, none for a plain
// reappearance, one for each of the two notifications, which makes three, and no more once signed
// out.
TEST_F(HomeBarTest, TheCountIsAskedAtTheFirstAppearanceAndAgainOnlyAfterAChange) {
    signIn();
    answerJSON(kUnreadCount, R"({"code":200,"num":2})");
    open();
    waitForRequests();
    EXPECT_EQ(standIn.requestsTo(kUnreadCount).size(), 1u);
    EXPECT_EQ(screen->messageCountLabel()->text(), "2");

    // Covers the home screen with an empty controller and uncovers it again without animation,
    // which makes it disappear and appear; then waits for the requests this may have started.
    auto reappear = [&] {
        homeStack()->pushViewController(make<BaseViewController_iPhone>(), false);
        homeStack()->popViewControllerAnimated(false);
        waitForRequests();
    };
    reappear();
    EXPECT_EQ(standIn.requestsTo(kUnreadCount).size(), 1u);
    // Reappearing after each notification separately shows that either one alone makes the count
    // due.
    for (const char* change : {"applicationLoginStateDidChangeNotificationName", "userMessagesDidChangeNotificationName"}) {
        NSNotificationCenter::defaultCenter().postNotificationName(change);
        reappear();
    }
    EXPECT_EQ(standIn.requestsTo(kUnreadCount).size(), 3u);

    // Signed out: no request, the badge goes, and the count stays due.
    NSUserDefaults::standardUserDefaults()->removePersistentDomainForName("user");
    // The stored user is removed before this is posted, so whatever the notification sets off
    // already finds nobody signed in.
    NSNotificationCenter::defaultCenter().postNotificationName("applicationLoginStateDidChangeNotificationName");
    reappear();
    EXPECT_EQ(standIn.requestsTo(kUnreadCount).size(), 3u);
    EXPECT_TRUE(screen->messageCountContainer()->isHidden());
    EXPECT_EQ(screen->messageCountLabel()->text(), "");
    EXPECT_TRUE(screen->needRefreshMessages());
}

// Member 42's count is slow to come; whoever is signed in by then decides whether it shows.
TEST_F(HomeBarTest, ALateCountShowsOnlyWhileTheMemberWhoAskedIsSignedIn) {
    // The reply depends on the member header of the request. 42's count of 5 is held for 30 s of
    // the driver's clock, while anybody else gets 0 at once, so a 5 on the badge can only be 42's.
    standIn.on(kUnreadCount, [](const StandInRequest& r) {
        if (r.header("x-http-member") == "42") return Reply::json(R"({"code":200,"num":5})").delayedOnClock(30);
        return Reply::json(R"({"code":200,"num":0})");
    });
    open();
    const auto reappear = [&] {
        homeStack()->pushViewController(make<BaseViewController_iPhone>(), false);
        homeStack()->popViewControllerAnimated(false);
        // A fatal check inside a lambda leaves only the lambda, not the test. The loop's own check
        // of the held replies is what stops the test if a request was not made.
        ASSERT_TRUE(driver.runUntilQuiet());
    };
    // Removes the stored user, signs in the new member if there is one, and only then posts the
    // notification and reappears, so the request that follows carries the new member's header.
    // Without a member it is a plain sign-out.
    const auto memberChanges = [&](std::optional<long long> member) {
        NSUserDefaults::standardUserDefaults()->removePersistentDomainForName("user");
        if (member) signIn(*member, "t-" + std::to_string(*member));
        NSNotificationCenter::defaultCenter().postNotificationName("applicationLoginStateDidChangeNotificationName");
        reappear();
    };
    struct Case {
        const char* what;
        // Two levels of optional keep three cases apart: an empty outer one means no change, a set
        // outer one with nothing inside means signed out, and a number inside means that member
        // signed in.
        std::optional<std::optional<long long>> meanwhile;   // who is signed in when the count comes
        std::string shown;                                    // "" for no badge
    };
    const Case cases[] = {
        {"still signed in", std::nullopt, "5"},
        {"signed out since", std::optional<long long>(), ""},
        {"another member signed in since", std::optional<long long>(43), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        memberChanges(42);
        ASSERT_EQ(standIn.heldReplies(), 1u) << "42's count is on its way";
        // This must happen while 42's reply is still held; otherwise the count would arrive before
        // the change and not after it.
        if (c.meanwhile) memberChanges(*c.meanwhile);

        driver.pump(30);
        ASSERT_TRUE(driver.runUntilQuiet());
        // Shows that the late reply was really delivered. Without this, an empty badge would prove
        // nothing in the two cases that expect none.
        ASSERT_EQ(standIn.heldReplies(), 0u);
        EXPECT_EQ(screen->messageCountContainer()->isHidden(), c.shown.empty());
        EXPECT_EQ(screen->messageCountLabel()->text(), c.shown);
    }
}

TEST_F(HomeBarTest, MessagesNeedASignedInUserAndScanningOpensTheScannerForThisScreen) {
    open();
    ASSERT_TRUE(driver.tap(screen->messageButton()));
    driver.pump(UIViewController::kTransitionDuration);
    EXPECT_EQ(delegate->loginsShown, 1);
    // Signed out, the tap asks for a login and pushes nothing.
    EXPECT_EQ(homeStack()->topViewController(), screen);

    signIn();
    ASSERT_TRUE(driver.tap(screen->messageButton()));
    driver.pump(UIViewController::kTransitionDuration);
    const auto messages = homeStack()->topViewController();
    EXPECT_TRUE(messages->isMemberOfClass("MessageListViewController_iPhone"));
    EXPECT_TRUE(messages->hidesBottomBarWhenPushed());
    homeStack()->popToRootViewControllerAnimated(false);
    waitForRequests();

    ASSERT_TRUE(driver.tap(screen->scanButton()));
    driver.pump(UIViewController::kTransitionDuration);
    const auto scanner = std::dynamic_pointer_cast<RecordingQRScanner>(homeStack()->topViewController());
    ASSERT_TRUE(scanner);
    // The cast turns the screen into the delegate interface first, because a base class pointer
    // may differ from the object's own address under multiple inheritance.
    EXPECT_EQ(scanner->detectDelegate().get(), static_cast<QRDetectViewController_iPhoneDelegate*>(screen.get()));
    EXPECT_TRUE(scanner->hidesBottomBarWhenPushed());
}

// Search

TEST_F(HomeBarTest, HotListsAndThePlaceholderComeFromTheServer) {
    // The recommendations come as a string on purpose: the screen has to drop whatever is not a
    // list instead of storing it.
    answerJSON(kHotSearch, R"({"code":200,"goods":["coat","boots"],"channel":[{"word":"Sale","href":"type=home"}],"like":"none"})");
    answerJSON(kPlaceholder, R"({"code":200,"text":"Search winter coats","url":"type=theme&theme_id=3"})");
    open();
    EXPECT_EQ(screen->hotSearchDataInfo()["goodsList"], Value::array({"coat", "boots"}));
    EXPECT_EQ(screen->hotSearchDataInfo()["channelsList"].count(), 1u);
    EXPECT_FALSE(screen->hotSearchDataInfo()["recommendList"]) << "only lists are kept";
    EXPECT_EQ(screen->searchTextField()->placeholder(), "Search winter coats");
    EXPECT_EQ(screen->placeholderLink(), "type=theme&theme_id=3");

    // An empty text keeps the placeholder; another code changes nothing.
    answerJSON(kPlaceholder, R"({"code":200,"text":""})");
    screen->loadSearchPhaceholder();
    waitForRequests();
    EXPECT_EQ(screen->searchTextField()->placeholder(), "Search winter coats");
    answerJSON(kHotSearch, R"({"code":300,"goods":["x"]})");
    screen->refreshHotSearchData();
    waitForRequests();
    EXPECT_EQ(screen->hotSearchDataInfo()["goodsList"], Value::array({"coat", "boots"}));
}

TEST_F(HomeBarTest, EditingLaysThePromptOverThePageWithTheHotListsAndACancelButton) {
    answerJSON(kHotSearch, R"({"code":200,"goods":["coat","boots"]})");
    open();
    const auto prompt = screen->searchPromptView();
    ASSERT_TRUE(beginSearch());
    EXPECT_EQ(prompt->superview(), screen->view());
    EXPECT_EQ(prompt->frame().origin.y, 64);
    EXPECT_EQ(prompt->hotGoodsList(), Value::array({"coat", "boots"}));
    // Editing takes the scan button out of the view tree, which frees its place: the field moves
    // to 10 and reaches up to the cancel button.
    EXPECT_FALSE(screen->scanButton()->superview());
    ASSERT_TRUE(screen->cancelButton());
    EXPECT_EQ(screen->searchTextField()->frame().origin.x, 10);
    EXPECT_DOUBLE_EQ(CGRectGetMaxX(screen->searchTextField()->frame()), screen->cancelButton()->frame().origin.x);
    EXPECT_EQ(screen->searchTextField()->alpha(), 1);
    EXPECT_EQ(alphaOf(screen->navigationBar()->backgroundColor()), 1);
    // The prompt ends at the keyboard.
    EXPECT_LT(CGRectGetMaxY(prompt->frame()), 568);
    driver.savePNG("home-search-prompt");

    driver.type("boot");
    EXPECT_EQ(prompt->keyword(), "boot");

    // No swipe back while searching.
    const auto pan = std::make_shared<UIPanGestureRecognizer>();
    // The same recogniser is asked again after cancelling, so the two different answers can only
    // come from the screen's search state.
    EXPECT_FALSE(screen->gestureRecognizerShouldBegin(*pan));

    ASSERT_TRUE(driver.tap(screen->cancelButton()));
    driver.pump(0.3);
    EXPECT_FALSE(prompt->superview());
    // Cancelling drops the typed text and brings back the resting bar, with the cancel button gone
    // altogether and not just hidden.
    EXPECT_EQ(screen->searchTextField()->text(), "");
    EXPECT_TRUE(screen->scanButton()->superview());
    EXPECT_FALSE(screen->cancelButton());
    EXPECT_TRUE(screen->gestureRecognizerShouldBegin(*pan));
}

TEST_F(HomeBarTest, AConfirmedKeywordIsKeptInTheHistoryAndOpensTheGoodsList) {
    signIn(7);
    open();
    // Slashes are removed and outer spaces trimmed, and the result must not be empty. "/ /" fixes
    // the order: without its slashes it is a single space, which has to be trimmed afterwards to
    // count as nothing.
    const struct {
        const char* typed;
        const char* searched;   // nothing: no search
    } cases[] = {
        {"  wool coat ", "wool coat"},
        {"a/b", "ab"},
        {"///", nullptr},
        {"/ /", nullptr},
        {"   ", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(beginSearch());
        driver.type(c.typed);
        driver.pressReturn();
        driver.pump(UIViewController::kTransitionDuration);
        if (c.searched) {
            const auto list = std::dynamic_pointer_cast<RecordingKeywordList>(homeStack()->topViewController());
            ASSERT_TRUE(list);
            EXPECT_EQ(list->keyword, c.searched);
            EXPECT_TRUE(list->hidesBottomBarWhenPushed());
            EXPECT_EQ(history(7).empty() ? "" : history(7).front(), c.searched);
            EXPECT_EQ(screen->searchTextField()->text(), "");
            // Back to the home screen, or the next round's beginSearch() would find its field
            // covered.
            homeStack()->popToRootViewControllerAnimated(false);
            waitForRequests();
        } else {
            EXPECT_EQ(homeStack()->topViewController(), screen);
            // A keyword that comes to nothing leaves the user in the field, so the round has to be
            // ended with the cancel button before the next one starts.
            EXPECT_TRUE(screen->searchTextField()->isFirstResponder());
            ASSERT_TRUE(driver.tap(screen->cancelButton()));
            driver.pump(0.3);
        }
    }
    // The rejected inputs left no entry, and the two searched words stand newest first.
    EXPECT_EQ(history(7), (std::vector<std::string>{"ab", "wool coat"}));
}

TEST_F(HomeBarTest, AnEmptyFieldOpensThePlaceholderLinkAndAChosenWordIsSearched) {
    answerJSON(kPlaceholder, R"({"code":200,"text":"Boots week","url":"downloadPage/view/download.html?type=good&goods_id=88"})");
    open();
    ASSERT_TRUE(beginSearch());
    // Nothing was typed, so Return follows the placeholder's link: its query names type good and
    // id 88, which arrive as a goods page given 88.
    driver.pressReturn();
    driver.pump(UIViewController::kTransitionDuration);
    const auto goods = homeStack()->topViewController();
    ASSERT_TRUE(goods->isMemberOfClass("GoodsDetailViewController_iPhone"));
    EXPECT_EQ(dynamic_cast<RecordingLinkTarget&>(*goods).received["setGoodsId"], Value(88));
    homeStack()->popToRootViewControllerAnimated(false);
    waitForRequests();

    // A word chosen in the prompt loses its slashes and is searched.
    ASSERT_TRUE(beginSearch());
    screen->searchPromptView()->setKeyword("red/scarf");
    // Calls the delegate method directly in place of a tap on a row. The keyword has to be set
    // before it, since the call passes only the prompt itself.
    screen->searchPromptViewDidSelect(*screen->searchPromptView());
    driver.pump(UIViewController::kTransitionDuration);
    const auto list = std::dynamic_pointer_cast<RecordingKeywordList>(homeStack()->topViewController());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->keyword, "redscarf");
    EXPECT_FALSE(screen->searchTextField()->isFirstResponder());
}

}  // namespace
