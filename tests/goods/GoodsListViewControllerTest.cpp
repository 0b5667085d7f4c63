#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "KZLibraries/KZRequestEngine.h"
#include "app/LinkedGoodsScreen.h"
#include "common/BaseViewController_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "common/ProgressHUD_iPhone.h"
#include "goods/FilterView_iPhone.h"
#include "goods/GoodsBlockInfoView_iPhone.h"
#include "goods/GoodsInfoTableViewCell_iPhone.h"
#include "goods/GoodsListViewController_iPhone.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIWindow.h"
#include "tests/core/PipelineFixture.h"
#include "tests/core/SavedScreen.h"
#include "tests/support/ui/UIDriver.h"

namespace {

constexpr const char* kSearch = "/v2.1/plumora/searchv11/search";

// Takes the place of the goods detail screen and remembers the id it was opened with. A goodsId of
// -1 means that none was set; the other values are ignored.
class RecordingGoodsDetail : public BaseViewController_iPhone, public LinkedGoodsScreen {
public:
    void setGoodsId(int64_t goodsId) override { this->goodsId = goodsId; }
    void setSourceId(int64_t) override {}
    void setSource(const Value&) override {}
    void setMerchantId(int64_t) override {}
    int64_t goodsId = -1;
};

// Goods ids from first on; the page of the request's offset out of total.
std::string goodsPage(int offset, int total, const std::string& extra = "", bool withIds = true) {
    // Ids start at 9000000000, beyond 32 bits, so an id narrowed on its way would come out wrong.
    // Offset 40 of 45 ends at min(45, 60), which gives goods 40 to 44; an offset at or past the
    // total gives an empty list.
    std::string list = "[";
    for (int i = offset; i < std::min(total, offset + 20); ++i) {
        if (i > offset) list += ",";
        list += "{" + (withIds ? R"("goods_id":)" + std::to_string(9000000000LL + i) + "," : std::string()) +
                R"("goods_name":"Kettle )" + std::to_string(i) + R"(","price":"12.50"})";
    }
    // extra is pasted in right behind the list, so unless empty it has to bring its own leading
    // comma.
    return R"({"code":200,"total":)" + std::to_string(total) + R"(,"matches":)" + list + "]" + extra + "}";
}

class GoodsListTest : public PipelineFixture {
protected:
    void SetUp() override {
        PipelineFixture::SetUp();
        delegate->setWindow(driver.window());
        delegate->setNetworkStatus(2);
        delegate->setGoodsSourceType(1);
        Class::registerClass<RecordingGoodsDetail>("GoodsDetailViewController_iPhone");
        answerTotal(45);
    }
    // The HUDs are shared objects that outlive a test, so a tip left by one test could otherwise
    // show up in the next.
    void TearDown() override {
        TipsHUD_iPhone::resetForTesting();
        ProgressHUD_iPhone::resetForTesting();
        PipelineFixture::TearDown();
    }
    // Takes the place of the current answer, so a test may call it again midway to change the
    // results. Both arguments are captured by value because the handler runs after this method has
    // returned. A request without a numeric offset would make stoi throw.
    void answerTotal(int total, const std::string& extra = "") {
        standIn.on(kSearch, [total, extra](const StandInRequest& request) {
            return Reply::json(goodsPage(std::stoi(request.parameters["offset"]), total, extra));
        });
    }
    // The answer must be set up beforehand, because settling waits for the first page. The keyword
    // is set before the push, which brings the screen up. Each call replaces navigation, so later
    // steps of a test act on the newest one.
    std::shared_ptr<GoodsListViewController_iPhone> show(const std::string& keyword = "kettle") {
        auto screen = make<GoodsListViewController_iPhone>();
        screen->setKeyword(keyword);
        auto root = make<BaseViewController_iPhone>();
        navigation = make<UINavigationController>(&UINavigationController::initWithRootViewController, root);
        driver.showController(navigation);
        navigation->pushViewController(screen, false);
        settle();
        return screen;
    }
    // Waits for the request queue to drain, then for the work the answers caused, then lets pump
    // seconds pass. The order matters: going idle before the answer is in would leave the screen
    // unchanged.
    void settle(double pump = 1.6) {
        EXPECT_TRUE(driver.runUntil([] { return KZRequestEngine::sharedRequestQueue().operationCount() == 0; }));
        driver.runUntilIdle();
        driver.pump(pump);
    }
    // Goes to the top first, so that the jump to the bottom is a real move even if the list was
    // already there, as after a failed page. Layout is forced before contentSize is read, so that
    // new rows count. A list shorter than the table would give a negative offset, which is raised
    // to 0.
    void scrollToEnd(const std::shared_ptr<GoodsListViewController_iPhone>& screen, double pump = 1.6) {
        const auto table = screen->tableView();
        table->setContentOffset(CGPointZero);
        driver.runUntilIdle();
        table->layoutIfNeeded();
        const CGFloat bottom = std::max<CGFloat>(table->contentSize().height - table->bounds().size.height, 0);
        table->setContentOffset(CGPointMake(0, bottom));
        driver.runUntilIdle();
        settle(pump);
    }
    std::vector<std::string> offsets() const {
        std::vector<std::string> list;
        for (const auto& request : standIn.requestsTo(kSearch)) list.push_back(request.parameters["offset"]);
        return list;
    }
    // Reads the latest request, so at least one must have been sent: back() on an empty vector is
    // undefined.
    std::string lastParameter(const std::string& name) const { return standIn.requestsTo(kSearch).back().parameters[name]; }
    // Compares pixels, so the two images need not be the same object. If either image is missing
    // the answer is false.
    static bool shows(const std::shared_ptr<UIButton>& button, const std::string& name) {
        const auto image = button->imageForState(UIControlStateNormal);
        const auto named = UIImage::imageNamed(name);
        return image && named && image->bgraPixels() == named->bgraPixels();
    }
    static std::string localized(const std::string& key) { return NSBundle::mainBundle()->localizedStringForKey(key, std::string()); }

    UIDriver driver;
    std::shared_ptr<UINavigationController> navigation;
};

// 45 goods take pages of 20, 20 and 5. The first comes with show(), the others with the first two
// scrolls, and the third scroll must send nothing because all 45 are loaded.
TEST_F(GoodsListTest, PagesOfTwentyUntilTheTotalIsReached) {
    const auto screen = show();
    auto requests = standIn.requestsTo(kSearch);
    ASSERT_EQ(requests.size(), 1u);
    // Comparing the whole text also pins the order of the parameters, and shows that itemsource is
    // sent empty rather than left out.
    EXPECT_EQ(requests[0].parameterText, "keyword=kettle&source=1&itemsource=&offset=0&limit=20&sort=sort_totalsales_desc");
    EXPECT_EQ(screen->navigationItem()->title(), "kettle");
    EXPECT_FALSE(screen->tableView()->isHidden());
    EXPECT_TRUE(KZLibraries::pullUpShowMoreEnabled(*screen->tableView()));
    scrollToEnd(screen);
    scrollToEnd(screen);
    scrollToEnd(screen);
    EXPECT_EQ(offsets(), (std::vector<std::string>{"0", "20", "40"}));
    EXPECT_EQ(screen->goodsList().count(), 45u);
    EXPECT_FALSE(KZLibraries::pullUpShowMoreEnabled(*screen->tableView()));
    EXPECT_TRUE(driver.find<UILabel>(ViewQuery::text(localized("NoAnyMore")))) << "the end-of-list footer";
    // 23 rows of 241 points at 320 wide; the odd last row hides its right tile.
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 23);
    EXPECT_DOUBLE_EQ(screen->tableView()->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)).size.height, 241);
    // A table keeps cells for rows on screen, so the last row is scrolled into view before its
    // cell is fetched. Row 22 starts at goods 44, the last of the 45.
    screen->tableView()->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(22, 0), UITableViewScrollPosition::Bottom, false);
    driver.runUntilIdle();
    const auto last = std::dynamic_pointer_cast<GoodsInfoTableViewCell_iPhone>(
        screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(22, 0)));
    ASSERT_TRUE(last);
    EXPECT_FALSE(last->leftGoodsView()->isHidden());
    EXPECT_TRUE(last->rightGoodsView()->isHidden());
}

// The boundary case: the total equals the page size of 20, so a full page alone must not be taken
// as a sign that more will follow.
TEST_F(GoodsListTest, ShowMoreStopsWhenTheFirstPageHoldsAll) {
    answerTotal(20);
    const auto screen = show();
    EXPECT_FALSE(KZLibraries::pullUpShowMoreEnabled(*screen->tableView()));
    scrollToEnd(screen);
    EXPECT_EQ(offsets(), (std::vector<std::string>{"0"}));
}

TEST_F(GoodsListTest, SortButtonsSendTheirKeysAndThePriceTriangleFollows) {
    const auto screen = show();
    ASSERT_TRUE(driver.tap(screen->salesButton()));
    settle();
    EXPECT_EQ(standIn.requestsTo(kSearch).size(), 1u) << "sorted by sales already";
    struct Case {
        std::shared_ptr<UIButton> button;
        const char* sort;
        const char* triangle;
    };
    // The cases build on each other and cannot be reordered. The price button starts ascending and
    // flips with each further tap, and choosing another sort puts its triangle back to the
    // default.
    const Case cases[] = {
        {screen->priceButton(), "sort_price_asc", "icon_triangle_selected_up"},
        {screen->priceButton(), "sort_price_desc", "icon_triangle_selected_down"},
        {screen->priceButton(), "sort_price_asc", "icon_triangle_selected_up"},
        {screen->newestButton(), "sort_time_desc", "icon_triangle_default"},
        {screen->salesButton(), "sort_totalsales_desc", "icon_triangle_default"},
    };
    size_t sent = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sort);
        ASSERT_TRUE(driver.tap(c.button));
        settle();
        // A tap must send exactly one more request, and the offset of 0 shows that a new sort
        // starts the list over.
        ASSERT_EQ(standIn.requestsTo(kSearch).size(), ++sent);
        EXPECT_EQ(lastParameter("sort"), c.sort);
        EXPECT_EQ(lastParameter("offset"), "0");
        EXPECT_TRUE(shows(screen->priceButton(), c.triangle));
        EXPECT_TRUE(c.button->isSelected());
    }
    EXPECT_FALSE(screen->priceButton()->isSelected());
}

// Fails the second page in two ways, then lets it succeed. The page index stays at 0 and the 20
// goods remain, so the next try asks for offset 20 again. That the second round sends a request at
// all shows that a failure does not block later ones; the good answer then brings the list to 20 +
// 20 = 40.
TEST_F(GoodsListTest, AFailedPageKeepsTheListAndIsAskedForAgain) {
    const auto screen = show();
    for (const bool closeConnection : {true, false}) {
        SCOPED_TRACE(closeConnection ? "transport failure" : "refused");
        standIn.on(kSearch, [closeConnection](const StandInRequest&) {
            return closeConnection ? Reply::closeConnection() : Reply::json(R"({"code":500,"message":"Busy"})");
        });
        // The short pump lets the tip be read before the longer wait below. A broken connection
        // leaves the tip's text empty, while a refusal shows the server's message.
        scrollToEnd(screen, 0.1);
        EXPECT_EQ(lastParameter("offset"), "20");
        EXPECT_EQ(TipsHUD_iPhone::sharedHUD()->tipsLabel()->text(), closeConnection ? "" : "Busy");
        driver.pump(1.6);
        EXPECT_EQ(screen->pageIndex(), 0);
        EXPECT_EQ(screen->goodsList().count(), 20u);
        EXPECT_FALSE(screen->isLoading());
    }
    answerTotal(45);
    scrollToEnd(screen);
    EXPECT_EQ(lastParameter("offset"), "20");
    EXPECT_EQ(screen->goodsList().count(), 40u);
}

TEST_F(GoodsListTest, TheFilterSendsItsFirstKeyUntilACategoryIsChosen) {
    answerTotal(45, R"(,"filter":[{"key":"k1","val":"Kitchen"},{"key":"k2","val":"Garden"}])");
    const auto screen = show();
    // The filter keys come with the first answer, so the first request cannot carry one yet. The
    // next request, sent by the price button below, has k1 although no category was chosen.
    EXPECT_EQ(lastParameter("itemsource"), "");
    EXPECT_FALSE(screen->filterButton()->isHidden());
    // The four buttons start 76 points apart after a margin of 16: 16, 92, 168 and 244. The last
    // one ends at 244 + 76 = 320, the right edge.
    const double xs[] = {16, 92, 168};
    const std::shared_ptr<UIButton> sorts[] = {screen->salesButton(), screen->newestButton(), screen->priceButton()};
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(sorts[i]->frame().origin.x, xs[i]);
    EXPECT_DOUBLE_EQ(screen->filterButton()->frame().origin.x, 244);
    EXPECT_DOUBLE_EQ(CGRectGetMaxX(screen->filterButton()->frame()), 320);
    screen->filterButton()->layoutIfNeeded();
    EXPECT_GE(CGRectGetMinX(screen->filterButton()->imageView()->frame()), CGRectGetMaxX(screen->filterButton()->titleLabel()->frame()))
        << "the arrow clear of the title";
    ASSERT_TRUE(driver.tap(screen->priceButton()));
    settle();
    EXPECT_EQ(lastParameter("itemsource"), "k1");

    ASSERT_TRUE(driver.tap(screen->filterButton()));
    driver.pump(0.5);
    const auto panel = screen->filterView();
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->isHidden());
    EXPECT_EQ(panel->categoryList(), (std::vector<std::string>{"Kitchen", "Garden"}));
    EXPECT_TRUE(shows(screen->filterButton(), "icon_arrow_up_default"));
    const std::string path = driver.savePNG("goods-list-filter");
    SavedScreen shot(path);
    ASSERT_TRUE(shot.loaded());
    // The panel darkens the list below the bar and leaves the bar itself as it is.
    const CGRect bar = SavedScreen::frameOf(screen->sortBar());
    EXPECT_GT(shot.at(3, CGRectGetMidY(bar)).red, 230);
    EXPECT_TRUE(isWhitePixel(shot.at(3, CGRectGetMaxY(bar) + 22))) << "the first category row under the bar";
    // Two category rows of 44 points end 88 below the bar, and 60 further down lies the shade. A
    // red value between 120 and 200 means that the list is dimmed, neither left bright nor blacked
    // out.
    const Pixel shaded = shot.at(3, CGRectGetMaxY(bar) + 2 * 44 + 60);
    EXPECT_LT(shaded.red, 200);
    EXPECT_GT(shaded.red, 120);

    // Calls the panel's callback directly. Index 1 is the second category, Garden, whose key is
    // k2.
    screen->didSelectWithCategoryIndex(*panel, 1, 0);
    settle();
    EXPECT_EQ(lastParameter("itemsource"), "k2");
    EXPECT_EQ(lastParameter("offset"), "0");
    EXPECT_EQ(screen->filterButton()->titleForState(UIControlStateNormal).value_or(""), "Garden");
    EXPECT_TRUE(shows(screen->filterButton(), "icon_arrow_down_default"));
}

TEST_F(GoodsListTest, WithoutAFilterTheThreeSortButtonsShareTheBar) {
    const auto screen = show();
    EXPECT_TRUE(screen->filterButton()->isHidden());
    // With the filter button gone the three are 95 points apart instead of 76, starting at 35.
    const double xs[] = {35, 130, 225};
    const std::shared_ptr<UIButton> sorts[] = {screen->salesButton(), screen->newestButton(), screen->priceButton()};
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(sorts[i]->frame().origin.x, xs[i]);
    // A later filter does not bring the button back.
    answerTotal(45, R"(,"filter":[{"key":"k1","val":"Kitchen"}])");
    ASSERT_TRUE(driver.tap(screen->newestButton()));
    settle();
    EXPECT_TRUE(screen->filterButton()->isHidden());
    EXPECT_EQ(lastParameter("itemsource"), "");
}

TEST_F(GoodsListTest, TheModeDecidesSourceStoreAndCartButton) {
    {
        const auto screen = show();
        EXPECT_EQ(standIn.requestsTo(kSearch).back().parameterText.find("store="), std::string::npos);
        const auto items = screen->navigationItem()->rightBarButtonItems();
        ASSERT_EQ(items.size(), 1u) << "the cart with its badge";
    }
    // Changed before the second screen is made, which then reports type 2 without having been
    // given it. That screen also has a store code, and its request carries the store parameter
    // that was absent from the first one.
    delegate->setGoodsSourceType(2);
    auto screen = make<GoodsListViewController_iPhone>();
    screen->setKeyword("tea");
    screen->setStoreCode("S77");
    EXPECT_EQ(screen->goodsSourceType(), 2);
    navigation->pushViewController(screen, false);
    settle();
    EXPECT_EQ(lastParameter("source"), "2");
    EXPECT_EQ(lastParameter("store"), "S77");
    EXPECT_TRUE(screen->navigationItem()->rightBarButtonItems().empty());
}

// Two empty screens that must not be confused: a search answered with a total of 0 shows the
// no-result text, while a failed request with network status 0 shows the offline tip and a way to
// reload.
TEST_F(GoodsListTest, AnEmptyResultSaysSoAndOfflineOffersReload) {
    answerTotal(0);
    {
        const auto screen = show("zzz");
        EXPECT_TRUE(driver.find<UILabel>(ViewQuery::text(localized("NoResultSearched"))));
        EXPECT_FALSE(driver.find<UILabel>(ViewQuery::text(localized("NoNetworkTip"))));
    }
    delegate->setNetworkStatus(0);
    standIn.on(kSearch, [](const StandInRequest&) { return Reply::closeConnection(); });
    const auto screen = show("zzz");
    EXPECT_TRUE(driver.find<UILabel>(ViewQuery::text(localized("NoNetworkTip"))));
    // Counted at this point because the log already holds the requests of both screens; the reload
    // has to add exactly one.
    const size_t before = standIn.requestsTo(kSearch).size();
    ASSERT_TRUE(driver.tapText(localized("Reload")));
    settle();
    EXPECT_EQ(standIn.requestsTo(kSearch).size(), before + 1);
    EXPECT_EQ(lastParameter("offset"), "0");
}

// Calls the row's callback with goods of its own, so the cell merely fills the first parameter. A
// missing id, 0 and -3 must leave the list on top, which reads as -1. The valid id comes last
// because it puts the detail screen on top of the stack.
TEST_F(GoodsListTest, AGoodsOpensItsDetailOnlyWithAnId) {
    const auto screen = show();
    const auto cell = std::dynamic_pointer_cast<GoodsInfoTableViewCell_iPhone>(
        screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));
    ASSERT_TRUE(cell);
    const struct {
        Value goods;
        int64_t opened;
    } cases[] = {
        {Value::dictionary({{"goods_name", "No id"}}), -1},
        {Value::dictionary({{"goods_id", "0"}}), -1},
        {Value::dictionary({{"goods_id", "-3"}}), -1},
        {Value::dictionary({{"goods_id", "9000000001"}}), 9000000001LL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opened);
        screen->didSelectGoodsWithData(*cell, c.goods);
        // Gives the push time to finish before the top screen is read.
        driver.pump(0.6);
        const auto detail = std::dynamic_pointer_cast<RecordingGoodsDetail>(navigation->topViewController());
        EXPECT_EQ(detail ? detail->goodsId : -1, c.opened);
    }
}

}  // namespace
