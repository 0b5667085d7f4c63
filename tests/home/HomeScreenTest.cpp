#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/UIView+KZLibraries.h"
#include "app/AppDelegate.h"
#include "common/TipsHUD_iPhone.h"
#include "home/HomeViewController_iPhone.h"
#include "home/ModuleCaptions.h"
#include "home/ModuleTableViewCell_iPhone.h"
#include "home/TabModuleView_iPhone.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "tests/home/HomeScreenFixture.h"

namespace {

// Picture and homeGoods lists in the JSON text of a module.
std::string homePictures(int count) {
    // The index is pasted between two raw string pieces, so a count of 2 gives an array with
    // "Picture 0" and "Picture 1", and a count of 0 gives a valid empty array.
    std::string list = "[";
    for (int i = 0; i < count; ++i) {
        if (i) list += ",";
        list += R"({"pic_url":"","width":640,"height":320,"pic_name":"Picture )" + std::to_string(i) + R"("})";
    }
    return list + "]";
}

// Ids and names run from `first` to `first + count - 1`: homeGoods(2, 10) yields goods 10 and 11.
// Prices are JSON strings while the id is a number.
std::string homeGoods(int count, int first = 1) {
    std::string list = "[";
    for (int i = 0; i < count; ++i) {
        if (i) list += ",";
        list += R"({"goods_id":)" + std::to_string(first + i) + R"(,"goods_name":"Goods )" + std::to_string(first + i) +
                R"(","sale_price":"19.90","market_price":"29.90","goods_img":""})";
    }
    return list + "]";
}

// A grouped homeGoods module of three groups holding 2, 4 and 6 homeGoods.
std::string groupedGoods() {
    // The goods are keyed by group id written as a string, "1" to "3". The starting ids 10, 20 and
    // 30 keep the groups apart: 10-11, 20-23 and 30-35. The last three braces close the goods, the
    // data and the module.
    return R"({"type":"goods:3","data":{"module_title":"Picked for you","groups":[)"
           R"({"group_id":1,"name":"Shoes"},{"group_id":2,"name":"Bags"},{"group_id":3,"name":"Coats"}],)"
           R"("goods":{"1":)" +
           homeGoods(2, 10) + R"(,"2":)" + homeGoods(4, 20) + R"(,"3":)" + homeGoods(6, 30) + "}}}";
}

class HomeScreenTest : public HomeScreenFixture {
protected:
    // Reads the shared HUD, which outlives a single refresh, so an old message stays readable
    // until the label is cleared. No label counts as no tip.
    static std::string tipText() {
        const auto label = TipsHUD_iPhone::sharedHUD()->tipsLabel();
        return label ? label->text() : std::string();
    }
    static bool ignoringTouches() { return UIApplication::sharedApplication()->isIgnoringInteractionEvents(); }

    // Asks the controller for the footer view directly, while footerHeight reads the height the
    // table really laid out. Both need `screen` to be set first.
    std::shared_ptr<UIView> footer(NSInteger section) { return screen->viewForFooterInSection(*screen->tableView(), section); }
    CGFloat footerHeight(NSInteger section) { return screen->tableView()->rectForFooterInSection(section).size.height; }

    // Empty until the test assigns it, usually from showHome. That returns null if the home tab
    // holds another kind of screen, hence the ASSERT_TRUE that often follows.
    std::shared_ptr<HomeViewController_iPhone> screen;
};

TEST_F(HomeScreenTest, APageReplyBuildsOneSectionPerModuleWithItsRowsHeightsAndGaps) {
    answerModules("[" R"({"type":"pic:2","data":{"pictures":)" + homePictures(3) + "}}," +
                  R"({"type":"navbar:1","data":{"pictures":)" + homePictures(5) + "}}," +
                  R"({"type":"pic:5","data":{"module_title":"Two by two","pictures":)" + homePictures(4) + "}}," +
                  R"({"type":"goods:7","data":{"goods":)" + homeGoods(4) + "}}," +
                  R"({"type":"video:1","data":{"pictures":)" + homePictures(2) + "}}," +
                  R"({"type":"goods:2","data":{"goods":)" + homeGoods(2) + "}}" + "]");
    // A second controller that is never shown, used only to check the flag's starting value. In
    // this test its name hides the fixture's `home` member.
    auto home = make<HomeViewController_iPhone>();
    EXPECT_TRUE(home->needRefreshMessages());
    screen = showHome();
    ASSERT_TRUE(screen);
    const auto table = screen->tableView();
    EXPECT_FALSE(table->isHidden());
    EXPECT_EQ(AppDelegate::sharedAppDelegate()->goodsSourceType(), 1);

    const auto page = standIn.requestsTo(kModulePage);
    ASSERT_EQ(page.size(), 1u);
    EXPECT_EQ(page[0].parameterText, "position=APP_INDEX");
    EXPECT_EQ(standIn.requestsTo(kPlaceholder).size(), 1u);
    EXPECT_EQ(standIn.requestsTo(kPlaceholder)[0].parameterText, "text_id=1");

    ASSERT_EQ(table->numberOfSections(), 6);
    // Three pictures of pic:2 and five of navbar:1 fit one row each, pic:5 and goods:7 place their
    // four items two to a row, goods:2 takes a row per item, and video:1 gets a section without
    // rows.
    const std::vector<NSInteger> rows = {1, 1, 2, 2, 0, 2};
    for (NSInteger s = 0; s < 6; ++s) {
        SCOPED_TRACE(s);
        const Value module = screen->dataSource()[static_cast<NSUInteger>(s)];
        EXPECT_EQ(table->numberOfRowsInSection(s), rows[static_cast<size_t>(s)]);
        for (NSInteger r = 0; r < rows[static_cast<size_t>(s)]; ++r) {
            // The expected height comes from the cell class, not from a fixed number, so the check
            // is that table and cells agree; a mismatch would leave cells cut off or with empty
            // space.
            EXPECT_DOUBLE_EQ(table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(r, s)).size.height,
                             ModuleTableViewCell_iPhone::cellHeightForModuleData(module, static_cast<NSUInteger>(r), 0));
        }
        // Headers take practically no height, so the visible space between modules comes from the
        // footers checked below.
        EXPECT_NEAR(table->rectForHeaderInSection(s).size.height, 0.01, 1e-9);
    }
    // A navigation bar sits flush under the banner; two-column homeGoods bring their own gap; the module of
    // no known kind keeps its gap; the last module has none.
    const std::vector<CGFloat> gaps = {0.01, 8, 8, 0.01, 8, 0.01};
    for (NSInteger s = 0; s < 6; ++s) EXPECT_NEAR(footerHeight(s), gaps[static_cast<size_t>(s)], 1e-9) << s;

    // A gap of 8 carries a hairline at its top and at its bottom; the thin ones carry none.
    const auto lined = footer(1);
    // An assertion that stops the test, because the next lines index both hairlines.
    ASSERT_EQ(lined->subviews().size(), 2u);
    EXPECT_EQ(lined->subviews()[0]->frame(), CGRectMake(0, 0, 320, 0.5));
    // The lower line starts at 8 - 0.5 = 7.5, so it ends exactly on the footer's bottom edge.
    EXPECT_EQ(lined->subviews()[1]->frame(), CGRectMake(0, 7.5, 320, 0.5));
    EXPECT_TRUE(footer(0)->subviews().empty());
    EXPECT_TRUE(footer(5)->subviews().empty());

    // Row 0 of the titled grid is dequeued by its own identifier and carries the title.
    const auto cell = std::dynamic_pointer_cast<ModuleTableViewCell_iPhone>(
        table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 2)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->reuseIdentifier(), "pic:5_0001");
    EXPECT_TRUE(cell->titleView());
    EXPECT_TRUE(screen->currentControllerImage()) << "a snapshot for the screens pushed on top";
}

// A caption anywhere in a picture module gives every row of it the captions' room, and the table asks
// every row's height at each reload: the module is read for its captions once, not once a row.
TEST_F(HomeScreenTest, APictureModuleIsReadForCaptionsOncePerPageHoweverManyRowsItHas) {
    // The counts are chosen to give 1000 rows each: 4000 / 4 for pic:4 and navbar:2, and 3000 / 3
    // for pic:13.
    answerModules("[" R"({"type":"pic:4","data":{"pictures":)" + homePictures(4000) + "}}," +
                  R"({"type":"pic:13","data":{"pictures":)" + homePictures(3000) + "}}," +
                  R"({"type":"navbar:2","data":{"pictures":)" + homePictures(4000) + "}}]");
    // The counter is static and keeps counting across tests, so only differences from this
    // starting value mean anything.
    const size_t before = ModuleCaptions::readCount();
    screen = showHome();
    ASSERT_TRUE(screen);
    const auto table = screen->tableView();
    ASSERT_EQ(table->numberOfSections(), 3);
    for (NSInteger s = 0; s < 3; ++s) EXPECT_EQ(table->numberOfRowsInSection(s), 1000) << s;
    EXPECT_EQ(ModuleCaptions::readCount() - before, 3u) << "each module once";

    table->reloadData();
    // Forces the layout now, so that any reading the reload causes has happened before the count
    // is checked.
    table->layoutIfNeeded();
    EXPECT_EQ(ModuleCaptions::readCount() - before, 3u) << "the same modules are not read again";

    // A new page brings modules of its own, read once each.
    screen->refreshData();
    waitForPage(screen);
    // Three reads for the first page and three for the second. Both replies have the same text, so
    // the remembered result belongs to the loaded modules and not to their content.
    EXPECT_EQ(ModuleCaptions::readCount() - before, 6u);
    // Row 999 is the last of the 1000, and its height must still match a direct calculation on the
    // new page's module.
    EXPECT_DOUBLE_EQ(table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(999, 1)).size.height,
                     ModuleTableViewCell_iPhone::cellHeightForModuleData(screen->dataSource()[1], 999, 0));
}

TEST_F(HomeScreenTest, ARecordThatIsNoModuleTakesNoSectionAndOddModulesNeverCrash) {
    // Of the nine records, 12, "pic:1" and null are not dictionaries and are dropped. The other
    // six each get a section, even the one without a type and those whose goods or pictures have
    // the wrong shape.
    answerModules(R"([12, "pic:1", null, {"type":"goods:3","data":{"groups":"x","goods":[1,2]}},)"
                  R"({"type":"pic:4"}, {"data":{"module_title":"untyped"}}, {"type":"goods:2","data":{"goods":{"x":1}}},)"
                  R"({"type":"goods:7","data":{"goods":[null, "g", {"goods_id":"x"}]}}, {"type":"pic:1","data":{"pictures":[7]}}])");
    screen = showHome();
    ASSERT_TRUE(screen);
    const auto table = screen->tableView();
    EXPECT_EQ(table->numberOfSections(), 6);
    // The list of chosen tabs must stay as long as the list of sections, since it is indexed by
    // section.
    EXPECT_EQ(screen->selectedTabIndexList().count(), 6u);
    driver.savePNG("home-odd-modules");
    // Scrolling through every row lays out every cell.
    driver.drag(table, CGPointMake(0, -2000), 4);
    driver.settle(table);
}

TEST_F(HomeScreenTest, AReplyWithoutModulesClearsThePage) {
    answerModules("[" R"({"type":"goods:2","data":{"goods":)" + homeGoods(2) + "}}]");
    screen = showHome();
    ASSERT_EQ(screen->tableView()->numberOfSections(), 1);
    for (const char* reply : {R"({"code":200})", R"({"code":200,"pageinfo":{"modules":[]}})",
                              R"({"code":200,"pageinfo":{"modules":"none"}})", R"({"code":200,"pageinfo":[1,2]})"}) {
        SCOPED_TRACE(reply);
        // Each round loads a filled page first, because the previous round left the table empty;
        // otherwise the zero sections checked below would prove nothing.
        answerModules("[" R"({"type":"goods:2","data":{"goods":)" + homeGoods(2) + "}}]");
        screen->refreshData();
        waitForPage(screen);
        ASSERT_EQ(screen->tableView()->numberOfSections(), 1);
        answerJSON(kModulePage, reply);
        screen->refreshData();
        waitForPage(screen);
        EXPECT_EQ(screen->tableView()->numberOfSections(), 0);
        // An empty page still leaves the table visible.
        EXPECT_FALSE(screen->tableView()->isHidden());
    }
}

TEST_F(HomeScreenTest, AFailedRefreshKeepsThePageAndOnlyAServerMessageIsShown) {
    answerModules("[" R"({"type":"goods:2","data":{"goods":)" + homeGoods(3) + "}}]");
    screen = showHome();
    // A copy, so that the later comparisons are with the page as it was first shown even if the
    // screen's own data changed.
    const Value shown = screen->dataSource().copy();

    answerJSON(kModulePage, R"({"code":500,"message":"The page is being rebuilt"})");
    screen->refreshData();
    EXPECT_TRUE(screen->isLoading());
    screen->refreshData();   // a second refresh while one runs asks for nothing
    waitForPage(screen);
    // One request came from showHome and one from the first refreshData; a third would mean the
    // call made during loading was sent as well.
    EXPECT_EQ(standIn.requestsTo(kModulePage).size(), 2u);
    EXPECT_EQ(tipText(), "The page is being rebuilt");
    EXPECT_EQ(screen->dataSource(), shown);
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 3);

    // Clears the earlier message, so that an empty tip after the next failure shows that a broken
    // connection, which brings no server text, puts up nothing.
    TipsHUD_iPhone::sharedHUD()->tipsLabel()->setText("");
    standIn.on(kModulePage, [](const StandInRequest&) { return Reply::closeConnection(); });
    screen->refreshData();
    waitForPage(screen);
    EXPECT_FALSE(screen->isLoading());
    EXPECT_EQ(tipText(), "");
    EXPECT_EQ(screen->dataSource(), shown);
    EXPECT_FALSE(screen->loadingView()) << "the loading view went";
}

TEST_F(HomeScreenTest, APageIsFetchedOnAppearanceOnlyWhileNoneIsHeld) {
    // A successful reply without modules leaves nothing held, which is the state that makes the
    // next appearance fetch again.
    answerJSON(kModulePage, R"({"code":200,"pageinfo":{}})");
    screen = showHome();
    EXPECT_EQ(standIn.requestsTo(kModulePage).size(), 1u);
    // Nothing held: coming back asks again.
    homeStack()->pushViewController(make<BaseViewController_iPhone>(), false);
    homeStack()->popViewControllerAnimated(false);
    waitForPage(screen);
    EXPECT_EQ(standIn.requestsTo(kModulePage).size(), 2u);

    answerModules("[" R"({"type":"goods:2","data":{"goods":)" + homeGoods(1) + "}}]");
    screen->refreshData();
    // Waits only for the load to end. waitForPage would also pump 1.6 seconds, long enough to hide
    // a touch block that had been wrongly set.
    EXPECT_TRUE(driver.runUntil([&] { return !screen->isLoading(); }));
    EXPECT_FALSE(ignoringTouches()) << "a load no pull started keeps the user's touches";
    waitForPage(screen);
    EXPECT_EQ(standIn.requestsTo(kModulePage).size(), 3u);
    homeStack()->pushViewController(make<BaseViewController_iPhone>(), false);
    homeStack()->popViewControllerAnimated(false);
    waitForRequests();
    EXPECT_EQ(standIn.requestsTo(kModulePage).size(), 3u) << "modules held: no request";
    // Three appearances asked for the hot lists: the first showing and the two pops. The three
    // page requests add up differently: two appearances and one explicit refresh.
    EXPECT_EQ(standIn.requestsTo(kHotSearch).size(), 3u) << "the hot lists are still empty at every appearance";
}

TEST_F(HomeScreenTest, APullDownRefreshesWithTouchesBlockedUntilItHasEnded) {
    answerModules("[" R"({"type":"goods:2","data":{"goods":)" + homeGoods(2) + "}}]");
    screen = showHome();
    const auto table = screen->tableView();
    // The new page comes a while after it was asked for.
    const std::string fresh = R"({"code":200,"pageinfo":{"modules":[{"type":"goods:2","data":{"goods":)" + homeGoods(5) + "}}]}}";
    standIn.on(kModulePage, [fresh](const StandInRequest&) { return Reply::json(fresh).delayedOnClock(2); });
    // Forgets the first load, so that the single request counted below is the one the pull caused.
    standIn.clearRequests();

    driver.drag(table, CGPointMake(0, 150), 6);
    driver.pump(0.5);   // the header settles into view, then asks for the refresh
    EXPECT_TRUE(screen->isLoading());
    // The reply's two seconds must have begun before the clock is pumped by 2, or the page would
    // still be held afterwards.
    EXPECT_TRUE(driver.runUntil([&] { return standIn.heldReplies() == 1; }));
    EXPECT_TRUE(ignoringTouches());
    driver.pump(2);
    EXPECT_TRUE(driver.runUntil([&] { return !screen->isLoading(); }));
    EXPECT_EQ(standIn.requestsTo(kModulePage).size(), 1u);
    EXPECT_EQ(table->numberOfRowsInSection(0), 5);
    driver.pump(HomeScreenFixture::kRefreshSettles);
    EXPECT_FALSE(ignoringTouches()) << "the refresh's block is lifted";
    waitForRequests();
}

// The page asked for a member who signs out before it comes comes to nothing (the reply handling hands
// it over as a failure): the page is asked for again rather than left as it was.
TEST_F(HomeScreenTest, APageAskedForAMemberWhoLeftMeanwhileIsAskedForAgain) {
    signIn();
    answerModules("[" R"({"type":"goods:2","data":{"goods":)" + homeGoods(2) + "}}]");
    screen = showHome();
    const std::string fresh = R"({"code":200,"pageinfo":{"modules":[{"type":"goods:2","data":{"goods":)" + homeGoods(5) + "}}]}}";
    // Counts requests across calls of the handler. It is shared because the handler is a copyable
    // function object and an atomic cannot be copied.
    const auto answered = std::make_shared<std::atomic<int>>(0);
    standIn.on(kModulePage, [fresh, answered](const StandInRequest&) {
        const auto reply = Reply::json(fresh);
        // fetch_add returns the old value, so only the first request after the handler is
        // installed sees 0 and is held; the repeated one is answered at once.
        return answered->fetch_add(1) == 0 ? reply.delayedOnClock(2) : reply;
    });
    standIn.clearRequests();
    screen->refreshData();
    ASSERT_TRUE(driver.runUntil([&] { return standIn.heldReplies() == 1; }));
    // The sign-out has to fall between the request and its reply, which is why the test first
    // waits until the reply is held.
    NSUserDefaults::standardUserDefaults()->removePersistentDomainForName("user");

    driver.pump(2);
    waitForPage(screen);
    const auto asked = standIn.requestsTo(kModulePage);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].header("x-http-member"), "42");
    // The repeated request goes out under member 0, as the user data is gone by then.
    EXPECT_EQ(asked[1].header("x-http-member"), "0");
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 5);
}

TEST_F(HomeScreenTest, ATabChangeReloadsOnlyItsModuleAndHoldsTouchesForAMoment) {
    answerModules("[" R"({"type":"pic:1","data":{"pictures":)" + homePictures(1) + "}}," + groupedGoods() + "," +
                  R"({"type":"goods:2","data":{"goods":)" + homeGoods(1) + "}}]");
    screen = showHome();
    const auto table = screen->tableView();
    ASSERT_EQ(table->numberOfSections(), 3);
    // The first group's two goods share one row; the third group's six goods make 6 / 2 = 3 rows
    // after the tap.
    EXPECT_EQ(table->numberOfRowsInSection(1), 1);
    // Kept to compare by identity later: a full reload could hand out another cell for this row.
    const auto above = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0));
    const auto grouped = std::dynamic_pointer_cast<ModuleTableViewCell_iPhone>(
        table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 1)));
    ASSERT_TRUE(grouped && grouped->tabView());

    ASSERT_TRUE(driver.tap(grouped->tabView()->tabButtons()[2]));
    EXPECT_TRUE(ignoringTouches());
    EXPECT_EQ(screen->selectedTabIndexList()[1], Value(2));
    EXPECT_EQ(screen->selectedTabIndexList()[0], Value(0));
    EXPECT_EQ(table->numberOfRowsInSection(1), 3) << "six goods of the third group";
    EXPECT_EQ(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)), above) << "other modules stay";
    // The cell is fetched anew after the reload, because the one tapped before may no longer be
    // the one in the table.
    const auto regrouped = std::dynamic_pointer_cast<ModuleTableViewCell_iPhone>(
        table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 1)));
    ASSERT_TRUE(regrouped && regrouped->tabView());
    EXPECT_EQ(regrouped->selectedTabIndex(), 2);
    EXPECT_TRUE(regrouped->tabView()->tabButtons()[2]->isSelected());
    // Together with the next pump this brackets the hold: touches are still refused at 0.29
    // seconds and accepted again at 0.31.
    driver.pump(0.29);
    EXPECT_TRUE(ignoringTouches());
    driver.pump(0.02);
    EXPECT_FALSE(ignoringTouches());

    // The chosen tab again: nothing reloads, touches are still held for the moment.
    ASSERT_TRUE(driver.tap(regrouped->tabView()->tabButtons()[2]));
    EXPECT_EQ(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 1)), regrouped);
    EXPECT_TRUE(ignoringTouches());
    driver.pump(0.31);
    EXPECT_FALSE(ignoringTouches());
}

TEST_F(HomeScreenTest, TheEndOfAScrollingAnimationHoldsTouchesAMomentAndTakesANewSnapshot) {
    answerModules("[" R"({"type":"goods:2","data":{"goods":)" + homeGoods(8) + "}}]");
    screen = showHome();
    const auto first = screen->currentControllerImage();
    ASSERT_TRUE(first);
    screen->tableView()->setContentOffset(CGPointMake(0, 300), true);
    // Steps frame by frame, for at most 120 / 60 = 2 seconds, and stops at the first frame that
    // reaches the target. One long pump could run past the short hold that starts there.
    for (int frame = 0; frame < 120 && screen->tableView()->contentOffset().y < 300; ++frame) driver.pump(1.0 / 60);
    ASSERT_EQ(screen->tableView()->contentOffset().y, 300);
    EXPECT_TRUE(ignoringTouches());
    EXPECT_EQ(screen->currentControllerImage(), first);
    driver.pump(0.31);
    EXPECT_FALSE(ignoringTouches());
    // Compares image objects, not pixels: the old snapshot is still in place when the scrolling
    // ends and is replaced by the time the hold is over.
    EXPECT_NE(screen->currentControllerImage(), first);
}

TEST_F(HomeScreenTest, AScreenPushedOverTheHomeSlidesBackOverTheHomeAsItWasLeftNotAsItFirstAppeared) {
    // At launch the home appears while its page is still on its way.
    standIn.on(kModulePage, [](const StandInRequest&) {
        return Reply::json(R"({"code":200,"pageinfo":{"modules":[{"type":"goods:2","data":{"goods":)" + homeGoods(4) +
                           "}}]}}")
            .delayedOnClock(2);
    });
    // Builds the shell by hand because showHome waits for the page, and this test needs the home
    // while it is still loading.
    shell = make<UITabbarController_iPhone>();
    shell->loadPageControllersWithConfig(Value());
    delegate->setTabBarController(shell);
    driver.showController(shell);
    screen = std::dynamic_pointer_cast<HomeViewController_iPhone>(homeStack()->viewControllers().front());
    ASSERT_TRUE(screen);
    ASSERT_TRUE(screen->isLoading());
    // The page is held from its arrival on the clock: the clock moves on only once it is there.
    ASSERT_TRUE(driver.runUntil([&] { return standIn.heldReplies() == 1; }));
    const auto whileLoading = KZLibraries::captureImage(*shell->view());

    driver.pump(2.1);
    waitForPage(screen);
    ASSERT_GT(screen->tableView()->numberOfSections(), 0);
    const auto left = KZLibraries::captureImage(*shell->view());
    // Guards the test itself: if both captures looked alike, the later comparison could not tell a
    // fresh picture from the one of the first appearance.
    ASSERT_FALSE(left->bgraPixels() == whileLoading->bgraPixels()) << "the page changed what the home shows";

    const auto pushed = make<BaseViewController_iPhone>();
    homeStack()->pushViewController(pushed, true);
    const auto under = pushed->previousControllerImage();
    ASSERT_TRUE(under);
    // Compares pixels, since the test's own capture and the picture held by the pushed screen are
    // separate images.
    EXPECT_TRUE(under->bgraPixels() == left->bgraPixels()) << "the picture is of the home as it was left";
    // The next screen pushed without the home having changed gets the same picture, taken once.
    driver.pump(1);
    homeStack()->popViewControllerAnimated(false);
    driver.runUntilIdle();
    const auto again = make<BaseViewController_iPhone>();
    homeStack()->pushViewController(again, false);
    // Compares the snapshots themselves and not their pixels, so a second capture that merely
    // looked the same would be expected to fail here.
    EXPECT_EQ(again->previousControllerSnapshot(), pushed->previousControllerSnapshot());
}

}  // namespace
