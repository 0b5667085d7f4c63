#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZRequestEngine.h"
#include "common/BaseViewController_iPhone.h"
#include "common/ProgressHUD_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "goods/CategoriesFilterView_iPhone.h"
#include "goods/CategoriesViewController_iPhone.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITableView.h"
#include "tests/core/PipelineFixture.h"
#include "tests/core/SavedScreen.h"
#include "tests/support/ui/UIDriver.h"

namespace {

constexpr const char* kCategories = "/v2.1/plumora/categories";

std::string categoryPage(int page, bool subcates) {
    std::string goods = "[";
    for (int i = 0; i < 40; ++i) {
        if (i) goods += ",";
        goods += R"({"goods_id":)" + std::to_string(6000000000LL + page * 40 + i) + R"(,"goods_name":"Lamp )" +
                 std::to_string(page * 40 + i) + R"("})";
    }
    goods += "]";
    return R"({"code":200,"banners":[{"banner_id":1,"title":"Lights","type":"category","content":"12"}],"goodses":)" + goods +
           (subcates ? R"(,"subcates":[{"category_id":7,"catename":"All"},{"category_id":71,"catename":"Desk"}])" : "") +
           R"(,"pagination":{"page_index":)" + std::to_string(page) + R"(,"has_next":)" + (page < 2 ? "1" : "0") + "}}";
}

class CategoriesTest : public PipelineFixture {
protected:
    void SetUp() override {
        PipelineFixture::SetUp();
        delegate->setWindow(driver.window());
        delegate->setNetworkStatus(2);
        delegate->setGoodsSourceType(1);
        answer(true);
    }
    void TearDown() override {
        TipsHUD_iPhone::resetForTesting();
        ProgressHUD_iPhone::resetForTesting();
        PipelineFixture::TearDown();
    }
    void answer(bool subcates) {
        standIn.on(kCategories, [subcates](const StandInRequest& request) {
            return Reply::json(categoryPage(std::stoi(request.parameters["page_index"]), subcates));
        });
    }
    std::shared_ptr<CategoriesViewController_iPhone> show() {
        auto screen = make<CategoriesViewController_iPhone>();
        screen->setCategoryId(7);
        screen->setIsIndexCate(1);
        screen->setWebParams(Value::dictionary({{"type", "category"}, {"sort", "x"}}));
        screen->setTitle("T");
        navigation = make<UINavigationController>(&UINavigationController::initWithRootViewController,
                                                  make<BaseViewController_iPhone>());
        driver.showController(navigation);
        navigation->pushViewController(screen, false);
        settle();
        return screen;
    }
    void settle() {
        EXPECT_TRUE(driver.runUntil([] { return KZRequestEngine::sharedRequestQueue().operationCount() == 0; }));
        driver.runUntilIdle();
        driver.pump(1.6);
    }
    void scrollTo(const std::shared_ptr<CategoriesViewController_iPhone>& screen, CGFloat shortBy) {
        const auto table = screen->tableView();
        table->setContentOffset(CGPointZero);
        driver.runUntilIdle();
        table->layoutIfNeeded();
        table->setContentOffset(CGPointMake(0, table->contentSize().height - 3.5 * table->bounds().size.height - shortBy));
        driver.runUntilIdle();
        settle();
    }
    StandInParameters last() const { return standIn.requestsTo(kCategories).back().parameters; }

    UIDriver driver;
    std::shared_ptr<UINavigationController> navigation;
};

TEST_F(CategoriesTest, TheLinkSendsItsValuesAndSubCategoriesSwitchTheIndexFlag) {
    const auto screen = show();
    ASSERT_EQ(standIn.requestsTo(kCategories).size(), 1u);
    EXPECT_EQ(last()["category_id"], "7");
    EXPECT_EQ(last()["is_index_cate"], "1");
    EXPECT_EQ(last()["sort"], "sort_totalsales_desc") << "the named parameter wins over the link's";
    EXPECT_EQ(last()["type"], "category");
    EXPECT_FALSE(screen->filterButton()->isHidden());
    EXPECT_DOUBLE_EQ(screen->tableView()->rectForHeaderInSection(0).size.height, 128);

    ASSERT_TRUE(driver.tap(screen->filterButton()));
    driver.pump(0.5);
    const auto sheet = screen->filterView();
    ASSERT_TRUE(sheet);
    sheet->rightTableView()->delegate()->didSelectRowAtIndexPath(*sheet->rightTableView(), NSIndexPath::indexPathForRow(1, 0));
    driver.pump(0.5);
    settle();
    EXPECT_EQ(last()["category_id"], "71");
    EXPECT_EQ(last()["is_index_cate"], "0");
    EXPECT_EQ(last()["page_index"], "0");

    ASSERT_TRUE(driver.tap(screen->filterButton()));
    driver.pump(0.5);
    sheet->rightTableView()->delegate()->didSelectRowAtIndexPath(*sheet->rightTableView(), NSIndexPath::indexPathForRow(0, 0));
    driver.pump(0.5);
    settle();
    EXPECT_EQ(last()["category_id"], "7");
    EXPECT_EQ(last()["is_index_cate"], "1");
}

TEST_F(CategoriesTest, PagesAreAskedThreeAndAHalfScreensBeforeTheEndAndAFailedOneAgain) {
    const auto screen = show();
    scrollTo(screen, 1);
    EXPECT_EQ(standIn.requestsTo(kCategories).size(), 1u);
    standIn.on(kCategories, [](const StandInRequest&) { return Reply::closeConnection(); });
    scrollTo(screen, 0);
    EXPECT_EQ(last()["page_index"], "1");
    EXPECT_EQ(screen->pageIndex(), 0);
    EXPECT_EQ(screen->categoriesList().count(), 40u);
    answer(true);
    scrollTo(screen, 0);
    EXPECT_EQ(last()["page_index"], "1");
    EXPECT_EQ(screen->categoriesList().count(), 80u);

    const std::string path = driver.savePNG("category-list");
    SavedScreen shot(path);
    ASSERT_TRUE(shot.loaded());
    EXPECT_NEAR(SavedScreen::frameOf(screen->sortBar()).origin.y, 64, 0.5) << "the sort bar stays pinned";
}

TEST_F(CategoriesTest, WithoutSubCategoriesTheFilterGoesForGood) {
    answer(false);
    const auto screen = show();
    EXPECT_TRUE(screen->filterButton()->isHidden());
    const double xs[] = {35, 130, 225};
    const std::shared_ptr<UIButton> sorts[] = {screen->salesButton(), screen->newestButton(), screen->priceButton()};
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(sorts[i]->frame().origin.x, xs[i]);
    answer(true);
    ASSERT_TRUE(driver.tap(screen->newestButton()));
    settle();
    EXPECT_EQ(last()["sort"], "sort_time_desc");
    EXPECT_TRUE(screen->filterButton()->isHidden());
}

}  // namespace
