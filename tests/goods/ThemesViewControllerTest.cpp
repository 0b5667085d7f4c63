#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "KZLibraries/KZBannerView.h"
#include "KZLibraries/KZRequestEngine.h"
#include "app/LinkedGoodsScreen.h"
#include "common/BaseViewController_iPhone.h"
#include "common/ProgressHUD_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "goods/ThemesViewController_iPhone.h"
#include "platform/foundation/Class.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableView.h"
#include "tests/core/PipelineFixture.h"
#include "tests/core/SavedScreen.h"
#include "tests/support/ui/UIDriver.h"

namespace {

constexpr const char* kThemes = "/v2.1/plumora/themes";

// A page of the theme: forty goods per page out of pages, banners only when asked for.
std::string themePage(int page, int pages, bool withBanners) {
    // Ids and names run on across pages, so page 1 begins with id 8000000040 and Scarf 40. The ids
    // do not fit in 32 bits, hence the LL.
    std::string goods = "[";
    for (int i = 0; i < 40; ++i) {
        if (i) goods += ",";
        goods += R"({"goods_id":)" + std::to_string(8000000000LL + page * 40 + i) + R"(,"goods_name":"Scarf )" +
                 std::to_string(page * 40 + i) + R"("})";
    }
    goods += "]";
    const std::string banners = withBanners ? R"([{"banner_id":3,"title":"Winter","type":"category","content":"12"}])" : "[]";
    // Pages count from 0: out of three, page 1 has a next one because 2 < 3, and page 2 has none.
    return R"({"code":200,"banners":)" + banners + R"(,"goodses":)" + goods + R"(,"pagination":{"page_index":)" +
           std::to_string(page) + R"(,"has_next":)" + (page + 1 < pages ? "1" : "0") + "}}";
}

class ThemesTest : public PipelineFixture {
protected:
    // The window can be handed over only after the base set-up. Three pages with banners are the
    // default answer, which a test may replace before show().
    void SetUp() override {
        PipelineFixture::SetUp();
        delegate->setWindow(driver.window());
        delegate->setNetworkStatus(2);
        delegate->setGoodsSourceType(1);
        answer(3, true);
    }
    // Both HUDs are reset through static calls, so that nothing they keep is carried into the next
    // test.
    void TearDown() override {
        TipsHUD_iPhone::resetForTesting();
        ProgressHUD_iPhone::resetForTesting();
        PipelineFixture::TearDown();
    }
    void answer(int pages, bool withBanners) {
        // Captures both values by copy, because the handler runs long after answer() has returned.
        standIn.on(kThemes, [pages, withBanners](const StandInRequest& request) {
            return Reply::json(themePage(std::stoi(request.parameters["page_index"]), pages, withBanners));
        });
    }
    // The screen is pushed on top of a plain root instead of being the root itself. A second call
    // replaces the navigation controller held by the fixture.
    std::shared_ptr<ThemesViewController_iPhone> show() {
        auto screen = make<ThemesViewController_iPhone>();
        screen->setThemeId(7000000001LL);
        screen->setTitle("Winter");
        navigation = make<UINavigationController>(&UINavigationController::initWithRootViewController,
                                                  make<BaseViewController_iPhone>());
        driver.showController(navigation);
        navigation->pushViewController(screen, false);
        settle();
        return screen;
    }
    // The order matters: first the request queue empties, then the main loop handles what came
    // back, and last the pump gives timed work a chance to end.
    void settle() {
        EXPECT_TRUE(driver.runUntil([] { return KZRequestEngine::sharedRequestQueue().operationCount() == 0; }));
        driver.runUntilIdle();
        driver.pump(1.6);
    }
    // Scrolls to where the next page is due: content height − 4 view heights, or one point short of it.
    void scrollTo(const std::shared_ptr<ThemesViewController_iPhone>& screen, CGFloat shortBy) {
        const auto table = screen->tableView();
        // Goes back to the top first, so that the offset set below is a real move even if it
        // equals the previous one. The layout pass then brings the content height up to date. With
        // a content of 4000 and a view of 500 the target is 4000 - 2000 = 2000, or 1999 when one
        // point short.
        table->setContentOffset(CGPointZero);
        driver.runUntilIdle();
        table->layoutIfNeeded();
        table->setContentOffset(CGPointMake(0, table->contentSize().height - 4 * table->bounds().size.height - shortBy));
        driver.runUntilIdle();
        settle();
    }
    // Reads the newest request, so at least one must have been sent.
    std::string lastParameter(const std::string& name) const { return standIn.requestsTo(kThemes).back().parameters[name]; }

    UIDriver driver;
    std::shared_ptr<UINavigationController> navigation;
};

TEST_F(ThemesTest, PagesComeFourScreensBeforeTheEndAndSortsAreSent) {
    const auto screen = show();
    ASSERT_EQ(standIn.requestsTo(kThemes).size(), 1u);
    EXPECT_EQ(standIn.requestsTo(kThemes)[0].parameterText, "page_index=0&theme_id=7000000001&sort=sort_totalsales_desc");
    EXPECT_EQ(screen->navigationItem()->title(), "Winter");
    EXPECT_EQ(screen->themesList().count(), 40u);
    EXPECT_EQ(screen->tableView()->tableHeaderView(), std::static_pointer_cast<UIView>(screen->bannerView()));
    const auto showMore = KZLibraries::showMoreView(*screen->tableView());
    ASSERT_TRUE(showMore);
    EXPECT_DOUBLE_EQ(showMore->frame().origin.y, screen->tableView()->contentSize().height) << "under the goods, not over the banner";
    const double xs[] = {35, 130, 225};
    const std::shared_ptr<UIButton> sorts[] = {screen->salesButton(), screen->newestButton(), screen->priceButton()};
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(sorts[i]->frame().origin.x, xs[i]);

    scrollTo(screen, 1);
    EXPECT_EQ(standIn.requestsTo(kThemes).size(), 1u) << "a point short of four screens before the end";
    scrollTo(screen, 0);
    EXPECT_EQ(lastParameter("page_index"), "1");
    scrollTo(screen, 0);
    EXPECT_EQ(lastParameter("page_index"), "2");
    EXPECT_EQ(screen->themesList().count(), 120u);
    // Page 2 said that there is no next page, so pulling up is switched off at 3 * 40 = 120 goods.
    EXPECT_FALSE(KZLibraries::pullUpShowMoreEnabled(*screen->tableView()));

    // The first tap on Price sorts upwards and the second turns the order round; each starts again
    // from page 0.
    const char* sortsSent[] = {"sort_price_asc", "sort_price_desc"};
    for (const char* sort : sortsSent) {
        ASSERT_TRUE(driver.tap(screen->priceButton()));
        settle();
        EXPECT_EQ(lastParameter("sort"), sort);
        EXPECT_EQ(lastParameter("page_index"), "0");
    }
    // Noted before the two taps on Newest, of which only the first changes the sort and adds a
    // request.
    const size_t sent = standIn.requestsTo(kThemes).size();
    ASSERT_TRUE(driver.tap(screen->newestButton()));
    settle();
    ASSERT_TRUE(driver.tap(screen->newestButton()));
    settle();
    EXPECT_EQ(standIn.requestsTo(kThemes).size(), sent + 1) << "Newest again sends nothing";
}

TEST_F(ThemesTest, NoBannersNoHeaderAndNoGoodsNoSortBar) {
    answer(1, false);
    const auto screen = show();
    ASSERT_TRUE(screen->tableView()->tableHeaderView());
    // A header view is still set without banners, but it is less than a point high.
    EXPECT_LT(screen->tableView()->tableHeaderView()->frame().size.height, 1);
    EXPECT_DOUBLE_EQ(screen->tableView()->rectForHeaderInSection(0).size.height, 34);

    standIn.on(kThemes, [](const StandInRequest&) {
        return Reply::json(R"({"code":200,"banners":[],"goodses":[],"pagination":{"page_index":0,"has_next":0}})");
    });
    // A second screen, so the empty answer is its first page and no earlier goods are left in it.
    const auto empty = show();
    EXPECT_EQ(empty->tableView()->numberOfRowsInSection(0), 0);
    EXPECT_LT(empty->tableView()->rectForHeaderInSection(0).size.height, 1);
    EXPECT_FALSE(empty->sortBar()->superview());
}

TEST_F(ThemesTest, AFailedPageKeepsTheGoodsAndIsAskedForAgain) {
    const auto screen = show();
    standIn.on(kThemes, [](const StandInRequest&) { return Reply::closeConnection(); });
    scrollTo(screen, 0);
    EXPECT_EQ(lastParameter("page_index"), "1");
    // The request for page 1 went out, but the index stays at 0 until a page has arrived; that is
    // why the next scroll asks for 1 again.
    EXPECT_EQ(screen->pageIndex(), 0);
    EXPECT_EQ(screen->themesList().count(), 40u);
    answer(3, true);
    scrollTo(screen, 0);
    EXPECT_EQ(lastParameter("page_index"), "1");
    // The forty goods kept from page 0 plus the forty of the repeated page 1.
    EXPECT_EQ(screen->themesList().count(), 80u);

    const std::string path = driver.savePNG("theme-list");
    SavedScreen shot(path);
    ASSERT_TRUE(shot.loaded());
    // Scrolled far down, the sort bar stays pinned under the navigation bar with Sales in red.
    const CGRect bar = SavedScreen::frameOf(screen->sortBar());
    EXPECT_NEAR(bar.origin.y, 64, 0.5);
    // The limits accept edge pixels blended with white as long as red dominates: at 60 percent
    // coverage green and blue are 102 and count, at 50 percent they are about 128 and do not.
    EXPECT_GT(shot.count(SavedScreen::frameOf(screen->salesButton()),
                         [](const Pixel& p) { return p.red > 200 && p.green < 110 && p.blue < 110; }),
              20);
}

}  // namespace
