/*
 * Runs the category browser against canned server replies and checks what it shows, requests and
 * opens. The fixture answers the top list and the sub lists, pushes the screen into a tab shell
 * and waits until requests and their follow-ups have ended. Choosing a top-level row fetches its
 * groups for the grid on the right, and items, banners and searches push further screens on the
 * same stack. Tests change the replies between visits, so the order of replying, showing and
 * settling matters.
 */
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "KZLibraries/KZBannerView.h"
#include "KZLibraries/KZButton.h"
#include "common/TipsHUD_iPhone.h"
#include "common/WebViewController_iPhone.h"
#include "goods/CategoriesViewController_iPhone.h"
#include "goods/ClassificationViewController_iPhone.h"
#include "goods/MainClassificationTableViewCell_iPhone.h"
#include "goods/SearchHistoryDao.h"
#include "goods/SearchPromptView_iPhone.h"
#include "goods/SubClassificationTableViewCell_iPhone.h"
#include "platform/clients/LocalAnalytics.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "tests/core/SavedScreen.h"
#include "tests/core/WebScreenFixture.h"

namespace {

// The same constants register the replies and count the requests, so both refer to one path.
constexpr const char* kTopList = "goods_category/toplist";
constexpr const char* kSubList = "goods_category/sublist";

// The first id is 2^32 + 1 and would turn into 1 if it were cut to 32 bits. The third category has
// no sub list of its own below and gets the refusal.
const char* const kTop = R"({"code":200,"catelist":[{"cate_id":4294967297,"catename":"Home"},{"cate_id":2,"catename":"Food"},
    {"cate_id":3,"catename":"Toys"}]})";
// Two groups (four lamps and a chair) under four banners, one of each kind of tap.
const char* const kHomeGroups = R"({"code":200,"catelist":[
    {"catename":"Lamps","cate_id":11,"subcates":[{"cate_id":111,"catename":"L1","images":""},{"cate_id":112,"catename":"L2"},
        {"cate_id":113,"catename":"L3"},{"cate_id":4294967411,"catename":"L4"}]},
    {"catename":"Chairs","cate_id":12,"subcates":[{"cate_id":121,"catename":"C1"}]}],
  "banners":[{"banner_id":1,"title":"Sale","content_type":"goods_category","content":"77"},
    {"banner_id":2,"title":"Page","content_type":"link","content":"http://127.0.0.1:1/p"},
    {"banner_id":3,"title":"Picture","content_type":"image","content":"http://127.0.0.1:1/i"},
    {"banner_id":4,"title":"Else","content_type":"goods","content":"5"}]})";
// Items straight in the list: one group without a name.
const char* const kFoodItems = R"({"code":200,"catelist":[{"cate_id":21,"catename":"Tea"},{"cate_id":22,"catename":"Rice"}]})";

class ClassificationTest : public WebScreenFixture {
protected:
    void SetUp() override {
        WebScreenFixture::SetUp();
        delegate->setNetworkStatus(2);
        delegate->setGoodsSourceType(1);
        standIn.on(kTopList, [](const StandInRequest&) { return Reply::json(kTop); });
        // The reply depends on the requested id: groups with banners for the first category, a
        // flat list for 2, and for other ids a body with code 500. That last one still arrives as
        // a normal reply, so it tests a refusal and not a lost connection.
        standIn.on(kSubList, [](const StandInRequest& request) {
            const std::string id = request.parameters["cate_id"];
            if (id == "4294967297") return Reply::json(kHomeGroups);
            if (id == "2") return Reply::json(kFoodItems);
            return Reply::json(R"({"code":500,"message":"Busy"})");
        });
        standIn.on("searchv11/match", [](const StandInRequest&) { return Reply::json(R"({"code":200,"matches":[]})"); });
    }
    // The tips box is shared by the whole process. Without the reset a tip such as "Busy" could
    // still be there when the next test reads it.
    void TearDown() override {
        TipsHUD_iPhone::resetForTesting();
        WebScreenFixture::TearDown();
    }
    // The shell is made once per test, while each call pushes a new screen onto the same stack. A
    // second call is therefore a later visit, with the earlier screen still underneath.
    std::shared_ptr<ClassificationViewController_iPhone> show() {
        if (!shell) shell = showShell({make<BaseViewController_iPhone>()});
        auto screen = make<ClassificationViewController_iPhone>();
        push(stackOf(shell, 0), screen);
        settle();
        return screen;
    }
    // A reply may start the next request (the sub list after the top list): settled once nothing is
    // on its way after the loop has run on.
    void settle() {
        // Stops at the first round that ends with an empty request queue, and after ten rounds at
        // the latest. One round is not enough when a reply that has just been handled queues
        // another request.
        for (int round = 0; round < 10; ++round) {
            // Quiet includes the cache's disk writes, which a later visit reads back.
            EXPECT_TRUE(driver.runUntilQuiet());
            driver.runUntilIdle();
            driver.pump(1);
            if (KZRequestEngine::sharedRequestQueue().operationCount() == 0) break;
        }
    }
    std::shared_ptr<UIViewController> top() const { return stackOf(shell, 0)->topViewController(); }
    // Gives null when the table has no cell for that row or the cell is of another class, so
    // callers assert on the result before they use it.
    std::shared_ptr<SubClassificationTableViewCell_iPhone> gridRow(const std::shared_ptr<ClassificationViewController_iPhone>& screen,
                                                                  NSInteger section, NSInteger row) {
        return std::dynamic_pointer_cast<SubClassificationTableViewCell_iPhone>(
            screen->subTableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, section)));
    }
    void tapTopLevelRow(const std::shared_ptr<ClassificationViewController_iPhone>& screen, NSInteger row) {
        ASSERT_TRUE(driver.tap(screen->mainTableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0))));
        settle();
    }

    std::shared_ptr<UITabbarController_iPhone> shell;
};

TEST_F(ClassificationTest, TheChosenCategoryShowsItsGroupsThreeToARowAndAnItemOpensItsList) {
    const auto screen = show();
    ASSERT_EQ(standIn.requestsTo(kTopList).size(), 1u);
    // Nothing has been tapped yet, so this request shows that the screen picks the first category
    // by itself.
    ASSERT_EQ(standIn.requestsTo(kSubList).size(), 1u);
    EXPECT_EQ(standIn.requestsTo(kSubList)[0].parameters["cate_id"], "4294967297") << "category ids keep 64 bits";
    EXPECT_FALSE(screen->loadingView());
    EXPECT_FALSE(screen->mainTableView()->isHidden());
    EXPECT_EQ(screen->mainTableView()->frame().size.width, 80);
    EXPECT_EQ(screen->mainTableView()->indexPathForSelectedRow(), NSIndexPath::indexPathForRow(0, 0));

    const auto grid = screen->subTableView();
    ASSERT_FALSE(grid->isHidden());
    ASSERT_EQ(grid->numberOfSections(), 2);
    // Three items fit in a row and the count is rounded up, so four lamps need two rows and one
    // chair needs one.
    EXPECT_EQ(grid->numberOfRowsInSection(0), 2) << "four items make two rows";
    EXPECT_EQ(grid->numberOfRowsInSection(1), 1);
    EXPECT_DOUBLE_EQ(grid->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)).size.height, 100);
    EXPECT_DOUBLE_EQ(grid->rectForHeaderInSection(0).size.height, 36);
    EXPECT_EQ(grid->tableHeaderView(), screen->bannerContainer());
    // 224 plus a margin of 8 on both sides makes 240, which together with the 80 of the left
    // column fills a width of 320.
    EXPECT_EQ(screen->bannerView()->frame(), CGRectMake(8, 8, 224, 90));

    const auto first = gridRow(screen, 0, 0);
    ASSERT_TRUE(first);
    // The buttons' frames are read next, so any pending layout has to be carried out first.
    first->layoutIfNeeded();
    // Buttons 69 wide with gaps of 8 start 77 apart: 8, 85, 162.
    const double xs[] = {8, 85, 162};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(first->itemButtons()[i]->frame(), CGRectMake(xs[i], 0, 69, 70));
        EXPECT_FALSE(first->itemButtons()[i]->isHidden());
    }
    const auto second = gridRow(screen, 0, 1);
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->firstItemButton()->isHidden());
    EXPECT_EQ(second->itemLabels()[0]->text(), "L4");
    EXPECT_TRUE(second->secondItemButton()->isHidden());
    EXPECT_TRUE(second->thirdItemButton()->isHidden());
    EXPECT_TRUE(second->itemLabels()[2]->isHidden());
    // The tag tells a tap which item it means. L4 is item 3 of section 0 and has tag 3, and the
    // first item of section 1 has 10000, which fits section times 10000 plus the item's index in
    // its group.
    EXPECT_EQ(second->firstItemButton()->tag(), 3);
    EXPECT_EQ(gridRow(screen, 1, 0)->firstItemButton()->tag(), 10000);

    // The chosen row: white with a red bar at its left; the others grey.
    const SavedScreen shot(driver.savePNG("category-tree"));
    ASSERT_TRUE(shot.loaded());
    const CGRect row0 = SavedScreen::frameOf(screen->mainTableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));
    const CGRect row1 = SavedScreen::frameOf(screen->mainTableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0)));
    const auto red = [](const Pixel& p) { return isColour(p, 0xFE2C22, 20); };
    EXPECT_TRUE(red(shot.at(row0.origin.x + 2, CGRectGetMidY(row0))));
    // Sampled near the row's top and 10 points in, clear of the red bar at the edge and above the
    // name, so the pixel is background.
    EXPECT_TRUE(isColour(shot.at(row0.origin.x + 10, row0.origin.y + 4), 0xFFFFFF, 3));
    EXPECT_TRUE(isColour(shot.at(row1.origin.x + 10, row1.origin.y + 4), 0xF2F2F2, 3));
    // Leaves out 10 points at each side, so the red bar is not counted and any red found belongs
    // to the name.
    const CGRect name0 = CGRectMake(row0.origin.x + 10, row0.origin.y, row0.size.width - 20, row0.size.height);
    EXPECT_GT(shot.count(name0, red), 20) << "the chosen name in red";
    EXPECT_EQ(shot.count(row1, red), 0);

    ASSERT_TRUE(driver.tap(second->firstItemButton()));
    driver.pump(1);
    const auto list = std::dynamic_pointer_cast<CategoriesViewController_iPhone>(top());
    ASSERT_TRUE(list);
    // This id is 2^32 + 115. Reading 115 here would mean the upper half was lost between the reply
    // and the new screen.
    EXPECT_EQ(list->categoryId(), 4294967411LL);
    EXPECT_EQ(list->title(), "L4");
    EXPECT_TRUE(list->hidesBottomBarWhenPushed());
    settle();
    ASSERT_FALSE(standIn.requestsTo("plumora/categories").empty());
    // A list opened from the tree sends this parameter. The banner test below checks that a list
    // opened from a banner leaves it out.
    EXPECT_EQ(standIn.requestsTo("plumora/categories").back().parameters["from"], "cate");
}

TEST_F(ClassificationTest, TopLevelRowsLoadTheirGroupsButTheChosenOneSendsNothing) {
    const auto screen = show();
    // Row 0 is already chosen after loading, so the number of sub list requests has to stay at
    // one.
    tapTopLevelRow(screen, 0);
    EXPECT_EQ(standIn.requestsTo(kSubList).size(), 1u) << "the chosen row again";

    tapTopLevelRow(screen, 1);
    ASSERT_EQ(standIn.requestsTo(kSubList).size(), 2u);
    EXPECT_EQ(standIn.requestsTo(kSubList).back().parameters["cate_id"], "2");
    EXPECT_EQ(screen->currentSelectedIndex(), 1);
    EXPECT_EQ(screen->mainTableView()->indexPathForSelectedRow(), NSIndexPath::indexPathForRow(1, 0));
    const auto grid = screen->subTableView();
    ASSERT_EQ(grid->numberOfSections(), 1) << "items without groups make one group";
    EXPECT_EQ(grid->numberOfRowsInSection(0), 1);
    // The grid works on groups, so a flat list is wrapped into a single group with an empty name.
    EXPECT_EQ(screen->subDataSource()[0]["catename"].stringValue(), "");
    EXPECT_LT(grid->tableHeaderView()->frame().size.height, 1) << "no banners, no banner header";

    // Category 3 gets the code 500 body. Its message appears as a tip and the groups of the
    // category before must not stay beside the new selection.
    tapTopLevelRow(screen, 2);
    EXPECT_EQ(TipsHUD_iPhone::sharedHUD()->tipsLabel()->text(), "Busy");
    EXPECT_EQ(grid->numberOfSections(), 0) << "a refused list empties the right side";
}

TEST_F(ClassificationTest, OfflineAfterOneVisitTheCachedTreeIsShown) {
    // This visit fills the cache that the next one reads. It has to settle completely, disk writes
    // included, before the connections start to fail.
    show();
    standIn.on(kTopList, [](const StandInRequest&) { return Reply::closeConnection(); });
    standIn.on(kSubList, [](const StandInRequest&) { return Reply::closeConnection(); });
    const auto offline = show();
    EXPECT_EQ(offline->mainTableView()->numberOfRowsInSection(0), 3);
    EXPECT_EQ(offline->subTableView()->numberOfSections(), 2);
    EXPECT_FALSE(offline->subTableView()->isHidden());

    // A successful but empty top list is not a failure, so the cached tree must not take its
    // place.
    standIn.on(kTopList, [](const StandInRequest&) { return Reply::json(R"({"code":200,"catelist":[]})"); });
    // Taken after the offline visit, so the later comparison counts only what the empty screen
    // asks for.
    const size_t asked = standIn.requestsTo(kSubList).size();
    const auto empty = show();
    EXPECT_EQ(empty->mainTableView()->numberOfRowsInSection(0), 0);
    EXPECT_EQ(standIn.requestsTo(kSubList).size(), asked) << "no category, no sub list";
    EXPECT_FALSE(empty->loadingView());
    EXPECT_TRUE(empty->subTableView()->isHidden());
}

TEST_F(ClassificationTest, BannersOpenACategoryOrAPageByTheirContentType) {
    const auto screen = show();
    // The index follows the banner order in the Home reply. An empty class name means that nothing
    // may open, as for the fourth banner, whose content type is "goods".
    struct Case {
        NSInteger index;
        std::string opened;
    } cases[] = {{0, "CategoriesViewController_iPhone"}, {1, "WebViewController_iPhone"}, {2, "WebViewController_iPhone"}, {3, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        // Calls the delegate method directly, so the case does not depend on which banner is in
        // view.
        screen->didSelectBannerAtIndex(*screen->bannerView(), c.index);
        driver.pump(1);
        if (c.opened.empty()) {
            EXPECT_EQ(top(), screen);
            // Skips the pop below. Nothing was pushed in this case, and popping would take away
            // the screen under test.
            continue;
        }
        ASSERT_NE(top(), screen);
        EXPECT_TRUE(top()->isKindOfClass(c.opened));
        if (const auto list = std::dynamic_pointer_cast<CategoriesViewController_iPhone>(top())) {
            EXPECT_EQ(list->categoryId(), 77);
            EXPECT_EQ(list->title(), "Sale");
            // Opened with its id and title alone, not as an item of the tree.
            settle();
            const auto asked = standIn.requestsTo("plumora/categories");
            ASSERT_FALSE(asked.empty());
            EXPECT_EQ(asked.back().parameters["category_id"], "77");
            EXPECT_FALSE(asked.back().parameters.contains("from"));
        }
        if (const auto web = std::dynamic_pointer_cast<WebViewController_iPhone>(top())) {
            // Both the link and the image banner open the web screen with their content as the
            // address.
            EXPECT_EQ(web->linkUrl(), c.index == 1 ? "http://127.0.0.1:1/p" : "http://127.0.0.1:1/i");
        }
        stackOf(shell, 0)->popViewControllerAnimated(false);
        driver.pump(1);
    }
}

TEST_F(ClassificationTest, ASearchDropsSlashesKeepsTheHistoryAndBlanksSearchNothing) {
    delegate->signedIn = true;
    // The user id is stored as text and is again above 32 bits. The history is looked up further
    // down by the same number, so a shortened id would find nothing.
    NSUserDefaults::standardUserDefaults()->setPersistentDomain(Value::dictionary({{"user_id", Value("4294967297")}}), "user");
    const auto screen = show();
    const auto field = screen->searchTextField();
    EXPECT_EQ(screen->navigationItem()->titleView()->subviews().front(), field);
    ASSERT_TRUE(driver.tap(field));
    driver.pump(1);
    EXPECT_EQ(screen->searchPromptView()->superview(), screen->view());
    EXPECT_TRUE(screen->navigationItem()->leftBarButtonItems().empty());
    ASSERT_EQ(screen->navigationItem()->rightBarButtonItems().size(), 1u) << "Cancel";
    // The recognizer has no target and no action. It serves only as the argument for asking
    // whether a swipe may begin, once while editing and once after the search.
    auto pan = std::make_shared<UIPanGestureRecognizer>(std::weak_ptr<void>(), nullptr);
    EXPECT_FALSE(screen->gestureRecognizerShouldBegin(*pan)) << "no swipe back while editing";

    ASSERT_TRUE(driver.type("   "));
    ASSERT_TRUE(driver.pressReturn());
    driver.pump(1);
    EXPECT_EQ(top(), screen);
    EXPECT_TRUE(field->isFirstResponder());

    // The blanks typed before are still in the field and would otherwise become part of the
    // keyword.
    field->setText("");
    // Cleared just before the search, so the count of search events below belongs to this search
    // alone.
    LocalAnalytics::reset();
    ASSERT_TRUE(driver.type("a/b"));
    ASSERT_TRUE(driver.pressReturn());
    driver.pump(1);
    const auto list = std::dynamic_pointer_cast<RecordingGoodsList>(top());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->keyword, "ab");
    EXPECT_TRUE(list->hidesBottomBarWhenPushed());
    EXPECT_EQ(field->text(), "");
    const auto history = SearchHistoryDao::dao()->selectSearchHistoryWithUserId(4294967297LL);
    ASSERT_TRUE(history);
    ASSERT_EQ(history->size(), 1u);
    EXPECT_EQ(history->front()->content(), "ab");
    int events = 0;
    // The comparison is evaluated before the +=, so each matching entry adds 1 and the others add
    // 0.
    for (const auto& entry : LocalAnalytics::entries()) events += entry["id"].stringValue() == "EVENT_SEARCH_GOODS";
    EXPECT_EQ(events, 1);
    EXPECT_EQ(screen->searchPromptView()->superview(), nullptr);
    EXPECT_EQ(screen->navigationItem()->leftBarButtonItems().size(), 1u) << "the back item returns";
    EXPECT_TRUE(screen->navigationItem()->rightBarButtonItems().empty());
    EXPECT_TRUE(screen->gestureRecognizerShouldBegin(*pan));
}

}  // namespace
