#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "KZLibraries/KZRequestEngine.h"
#include "KZLibraries/KZScrollViewDelegate.h"
#include "common/BadgeButton.h"
#include "common/BaseViewController_iPhone.h"
#include "goods/CategoriesFilterView_iPhone.h"
#include "goods/CategoriesViewController_iPhone.h"
#include "goods/FilterView_iPhone.h"
#include "goods/GoodsBlockInfoView_iPhone.h"
#include "goods/GoodsInfoTableViewCell_iPhone.h"
#include "goods/GoodsListViewController_iPhone.h"
#include "goods/ThemesInfoTableViewCell_iPhone.h"
#include "goods/ThemesViewController_iPhone.h"
#include "orders/GoodsSKUView_iPhone.h"
#include "orders/ShoppingCartNotifications.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UITableView.h"
#include "tests/core/WebScreenFixture.h"
#include "tests/support/ui/UIDriver.h"

// What the keyword, category and theme lists share: the tiles' cart buttons, the mall's cart badge and
// the quick-delivery cart bar.
namespace {

// A goods with a 64-bit id, one without an id and one with id 0, all in stock.
const std::string kGoods =
    R"([{"goods_id":"9000000001","goods_name":"Kettle","sale_price":"12.50","total_stock":5},)"
    R"({"goods_name":"No id","sale_price":"3.00","total_stock":5},)"
    R"({"goods_id":0,"goods_name":"Zero","sale_price":"4.00","total_stock":5}])";

// What a test needs to handle a list through the common base class. Only make and table know the
// concrete screen.
struct ListCase {
    const char* name;
    const char* path;
    std::string reply;
    // The table section that holds the goods rows: 1 in the category list, 0 in the other two.
    NSInteger goodsSection;
    std::function<std::shared_ptr<BaseViewController_iPhone>()> make;
    std::function<std::shared_ptr<UITableView>(const std::shared_ptr<BaseViewController_iPhone>&)> table;
};

// Sales, Newest and Price of a list's sort bar.
template <class Screen>
std::vector<std::shared_ptr<UIButton>> sortButtons(const std::shared_ptr<BaseViewController_iPhone>& screen) {
    // Screen must be the class the case really made. For another class the cast gives null, and
    // the next line would dereference it.
    const auto list = std::dynamic_pointer_cast<Screen>(screen);
    return {list->salesButton(), list->newestButton(), list->priceButton()};
}

// The order is part of the contract: keyword 0, category 1, theme 2. The sort bar test and the
// roads of the last test use these indexes.
std::vector<ListCase> listCases() {
    // Begins with a comma and ends with the outer closing brace, because it is appended right
    // after the goods array to finish the reply.
    const std::string paged = R"(,"pagination":{"page_index":0,"has_next":0}})";
    return {
        {"keyword list", "/v2.1/plumora/searchv11/search", R"({"code":200,"total":3,"matches":)" + kGoods + "}", 0,
         [] {
             auto screen = make<GoodsListViewController_iPhone>();
             // The keyword, like the ids below, is set before the screen is pushed, so the first
             // request can carry it.
             screen->setKeyword("kettle");
             return std::static_pointer_cast<BaseViewController_iPhone>(screen);
         },
         [](const std::shared_ptr<BaseViewController_iPhone>& screen) {
             return std::dynamic_pointer_cast<GoodsListViewController_iPhone>(screen)->tableView();
         }},
        {"category list", "/v2.1/plumora/categories", R"({"code":200,"goodses":)" + kGoods + paged, 1,
         [] {
             auto screen = make<CategoriesViewController_iPhone>();
             screen->setCategoryId(7);
             return std::static_pointer_cast<BaseViewController_iPhone>(screen);
         },
         [](const std::shared_ptr<BaseViewController_iPhone>& screen) {
             return std::dynamic_pointer_cast<CategoriesViewController_iPhone>(screen)->tableView();
         }},
        {"theme list", "/v2.1/plumora/themes", R"({"code":200,"goodses":)" + kGoods + paged, 0,
         [] {
             auto screen = make<ThemesViewController_iPhone>();
             screen->setThemeId(9);
             return std::static_pointer_cast<BaseViewController_iPhone>(screen);
         },
         [](const std::shared_ptr<BaseViewController_iPhone>& screen) {
             return std::dynamic_pointer_cast<ThemesViewController_iPhone>(screen)->tableView();
         }},
    };
}

class GoodsTileListsTest : public WebScreenFixture {
protected:
    void SetUp() override {
        WebScreenFixture::SetUp();
        delegate->setWindow(driver.window());
        delegate->setNetworkStatus(2);
        delegate->setGoodsSourceType(1);
        for (const auto& c : listCases()) {
            // The handler outlives this loop and the temporary vector that c refers to, so it
            // needs its own copy of the text.
            const std::string reply = c.reply;
            standIn.on(c.path, [reply](const StandInRequest&) { return Reply::json(reply); });
        }
        // The chooser asks for the goods it opens with; a goods it can show keeps it open for the test
        // however soon the answer comes.
        standIn.on("goods/detail", [](const StandInRequest& request) {
            // The id asked for is echoed back, so the chooser gets details for the goods it was
            // opened with, whichever that is.
            return Reply::json(R"({"code":200,"goods":{"goods_id":)" + request.parameters["goods_id"] +
                               R"(,"goods_name":"Kettle","sku":[{"sku_code":"K-1","sku_num":3,"sale_price":"99","skuspec_data":"color:red;"}]}})");
        });
    }
    std::shared_ptr<BaseViewController_iPhone> show(const ListCase& c) {
        // The shell is made on the first call and shared by the later ones, so several lists can
        // be shown in turn within one test.
        if (!shell) shell = showShell({make<BaseViewController_iPhone>()});
        auto screen = c.make();
        push(stackOf(shell, 0), screen);
        // Once the request queue is empty the first page has been answered, and callers may look
        // at rows straight away.
        EXPECT_TRUE(driver.runUntil([] { return KZRequestEngine::sharedRequestQueue().operationCount() == 0; }));
        driver.runUntilIdle();
        driver.pump(1);
        return screen;
    }
    void leave() {
        // Going to the root also drops any screen that a test pushed on top of the list.
        stackOf(shell, 0)->popToRootViewControllerAnimated(false);
        driver.pump(1);
    }
    // The goods tile at a position of the list (two to a row, left first).
    static std::shared_ptr<GoodsBlockInfoView_iPhone> tile(const std::shared_ptr<UITableView>& table, NSInteger section,
                                                           NSInteger position) {
        // Position 2 is row 1 on the left, position 1 is row 0 on the right.
        const auto cell = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(position / 2, section));
        if (const auto goods = std::dynamic_pointer_cast<GoodsInfoTableViewCell_iPhone>(cell))
            return position % 2 ? goods->rightGoodsView() : goods->leftGoodsView();
        if (const auto theme = std::dynamic_pointer_cast<ThemesInfoTableViewCell_iPhone>(cell))
            return position % 2 ? theme->rightGoodsView() : theme->leftGoodsView();
        // Also reached when the table has no cell for that row, as both casts of a null cell fail.
        // Callers must check the result.
        return nullptr;
    }
    std::vector<std::shared_ptr<GoodsSKUView_iPhone>> sheets() const {
        std::vector<std::shared_ptr<GoodsSKUView_iPhone>> found;
        // Only direct subviews of the shell's view are searched, so a chooser placed inside the
        // list's own view would not be counted.
        for (const auto& view : shell->view()->subviews())
            if (auto sheet = std::dynamic_pointer_cast<GoodsSKUView_iPhone>(view)) found.push_back(sheet);
        return found;
    }

    // Null until the first show; leave and sheets must not be called before that.
    std::shared_ptr<UITabbarController_iPhone> shell;
};

TEST_F(GoodsTileListsTest, OnlyAGoodsWithAnIdOpensTheChooserOfItsCart) {
    for (const auto& c : listCases()) {
        SCOPED_TRACE(c.name);
        const auto screen = show(c);
        const auto table = c.table(screen);
        // Three goods at two to a row make two rows, the second with a left tile only.
        ASSERT_EQ(table->numberOfRowsInSection(c.goodsSection), 2);
        // The goods without a usable id are tapped first, while no chooser has been opened for
        // this list. The last id, 9000000001, does not fit in 32 bits, so a narrowed id would show
        // up here.
        const struct {
            NSInteger position;
            int64_t opened;   // 0: no chooser
        } taps[] = {{1, 0}, {2, 0}, {0, 9000000001LL}};
        for (const auto& t : taps) {
            SCOPED_TRACE(t.position);
            // A table hands out cells only for rows on screen, and a tap needs the tile there too,
            // so the row is scrolled into view first.
            table->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(t.position / 2, c.goodsSection),
                                          UITableViewScrollPosition::Bottom, false);
            driver.runUntilIdle();
            const auto goods = tile(table, c.goodsSection, t.position);
            ASSERT_TRUE(goods);
            ASSERT_TRUE(driver.tap(goods->operationButton()));
            driver.pump(0.5);
            const auto opened = sheets();
            if (t.opened == 0) {
                EXPECT_TRUE(opened.empty());
                continue;
            }
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0]->goodsId(), t.opened);
            EXPECT_TRUE(opened[0]->isAddToShoppingCart());
            // The chooser hangs on the shell, which stays for the next list, so leave would not
            // take it away and the next count would start wrong.
            for (const auto& sheet : opened) sheet->removeFromSuperview();
        }
        EXPECT_EQ(stackOf(shell, 0)->topViewController(), screen) << "the cart button opens no goods";
        leave();
    }
}

TEST_F(GoodsTileListsTest, TheMallCountsTheCartAndQuickDeliveryShowsItsBarOverAShorterTable) {
    // The category list has its own test of the same; here the keyword and theme lists.
    for (const auto& c : listCases()) {
        if (std::string(c.name) == "category list") continue;
        SCOPED_TRACE(c.name);
        // The round before ended with source type 2 and a count of 12, so both are put back before
        // the next list is made.
        delegate->setGoodsSourceType(1);
        delegate->setCartNumInfo(Value::dictionary({{"cart_num_mall", 3}}));
        {
            const auto screen = show(c);
            const auto items = screen->navigationItem()->rightBarButtonItems();
            ASSERT_EQ(items.size(), 1u);
            const auto badge = std::dynamic_pointer_cast<BadgeButton>(items[0]->customView());
            ASSERT_TRUE(badge);
            EXPECT_EQ(badge->badgeValue(), "3");
            // The count is changed first and announced second, so that it is already 12 when the
            // notification arrives.
            delegate->setCartNumInfo(Value::dictionary({{"cart_num_mall", 12}}));
            NSNotificationCenter::defaultCenter().postNotificationName(userShoppingCartDidChangeNotificationName, nullptr);
            driver.runUntilIdle();
            EXPECT_EQ(badge->badgeValue(), "12");
            EXPECT_FALSE(RecordingCartBar::shared()->shown);
            leave();
        }
        // Set before show, since the screen is made and laid out under the source type in force at
        // that time.
        delegate->setGoodsSourceType(2);
        const auto screen = show(c);
        EXPECT_TRUE(screen->navigationItem()->rightBarButtonItems().empty()) << "no badge in quick delivery";
        EXPECT_TRUE(RecordingCartBar::shared()->shown);
        const auto table = c.table(screen);
        const CGFloat full = screen->view()->bounds().size.height;
        // The table gives up 50 at the bottom for the cart bar: with a view 504 high it would be
        // 454.
        EXPECT_DOUBLE_EQ(table->frame().size.height, full - 50);
        // Covering the list with another screen must hide the cart bar and give the table its full
        // height back, although the list is still on the stack.
        push(stackOf(shell, 0), make<BaseViewController_iPhone>());
        driver.pump(1);
        EXPECT_FALSE(RecordingCartBar::shared()->shown);
        EXPECT_DOUBLE_EQ(table->frame().size.height, full);
        leave();
    }
}

}  // namespace

TEST_F(GoodsTileListsTest, TheCategoryAndThemeSortBarsSendTheirKeysAndThePriceArrowFollows) {
    // The keyword list has its own test of the same bar.
    const std::function<std::vector<std::shared_ptr<UIButton>>(const std::shared_ptr<BaseViewController_iPhone>&)> bars[] = {
        sortButtons<CategoriesViewController_iPhone>, sortButtons<ThemesViewController_iPhone>};
    const auto cases = listCases();
    // Starts at 1 to pass over the keyword list, so bars[i - 1] pairs the category list with the
    // first entry and the theme list with the second.
    for (size_t i = 1; i < cases.size(); ++i) {
        const ListCase& c = cases[i];
        SCOPED_TRACE(c.name);
        const auto screen = show(c);
        const auto buttons = bars[i - 1](screen);
        const auto& sales = buttons[0];
        const auto& newest = buttons[1];
        const auto& price = buttons[2];
        const auto sent = [&] { return standIn.requestsTo(c.path).size(); };
        // Compares pixels, so two separately loaded copies of one image count as equal. A button
        // without an image gives false.
        const auto shows = [&](const char* name) {
            const auto image = price->imageForState(UIControlStateNormal);
            return image && image->bgraPixels() == UIImage::imageNamed(name)->bgraPixels();
        };
        EXPECT_TRUE(sales->isSelected());
        ASSERT_EQ(sent(), 1u);
        // Sales is the sort the list opens with, so touching it must not send a second request.
        ASSERT_TRUE(driver.tap(sales));
        driver.pump(1);
        EXPECT_EQ(sent(), 1u) << "sorted by sales already";
        const struct {
            std::shared_ptr<UIButton> button;
            const char* sort;
            const char* arrow;
        } taps[] = {
            {price, "sort_price_asc", "icon_triangle_selected_up"},
            {price, "sort_price_desc", "icon_triangle_selected_down"},
            {price, "sort_price_asc", "icon_triangle_selected_up"},
            {newest, "sort_time_desc", "icon_triangle_default"},
            {sales, "sort_totalsales_desc", "icon_triangle_default"},
        };
        // Counts the first page. Each tap must add exactly one request, so the five taps end at 6.
        size_t expected = 1;
        for (const auto& t : taps) {
            SCOPED_TRACE(t.sort);
            ASSERT_TRUE(driver.tap(t.button));
            EXPECT_TRUE(driver.runUntil([] { return KZRequestEngine::sharedRequestQueue().operationCount() == 0; }));
            driver.pump(1);
            ASSERT_EQ(sent(), ++expected);
            EXPECT_EQ(standIn.requestsTo(c.path).back().parameters["sort"], t.sort);
            // A new sort starts over at the first page, whatever page was shown before.
            EXPECT_EQ(standIn.requestsTo(c.path).back().parameters["page_index"], "0");
            EXPECT_TRUE(shows(t.arrow));
            for (const auto& button : buttons) EXPECT_EQ(button->isSelected(), button == t.button);
        }
        leave();
    }
}

namespace {

// A page of the list at `path`: ten goods named by the key they were asked by and their page, with
// more pages after it, and what the list narrows by.
std::string keyedPage(const std::string& path, const std::string& key, int page) {
    std::string goods = "[";
    for (int i = 0; i < 10; ++i) {
        if (i) goods += ",";
        // The third goods of page 2 gets id 9000000022. All ten of a page share one name, such as
        // "sort_price_asc 0", so a text found on screen tells both key and page.
        goods += R"({"goods_id":)" + std::to_string(9000000000LL + page * 10 + i) + R"(,"goods_name":")" + key + " " +
                 std::to_string(page) + R"(","sale_price":"1.00","total_stock":5})";
    }
    goods += "]";
    // The keyword list learns from total that more follows, 10 goods out of 100, where the others
    // read has_next. Its filter also supplies the key k2 that one road chooses.
    if (path.ends_with("search")) {
        return R"({"code":200,"total":100,"matches":)" + goods +
               R"(,"filter":[{"key":"k1","val":"Kitchen"},{"key":"k2","val":"Garden"}]})";
    }
    return R"({"code":200,"goodses":)" + goods + R"(,"subcates":[{"cate_id":71,"cate_name":"Kettles"}],"pagination":{"page_index":)" +
           std::to_string(page) + R"(,"has_next":1}})";
}

}  // namespace

// A list's rows are of one key (a sort, the filter's category, a sub-category); another is chosen, and
// its first page is refused or lost. No row of the last key stays, neither while that page is on its
// way nor after, and no show-more is offered; the sort bar stays to choose by. The pull-down asks the
// chosen key's first page, whose goods then come; or Newest is chosen from the bar, and its goods come.
TEST_F(GoodsTileListsTest, AKeyChosenWhoseFirstPageFailsLeavesNoRowOfTheLastKey) {
    struct Road {
        const char* name;
        size_t list;                  // in listCases()
        const char* keyParameter;     // the request's parameter that carries the key
        const char* chosen;           // its value once the new key is chosen
        std::function<void(BaseViewController_iPhone&)> choose;
        // After the failure, instead of the pull-down: the key it chooses.
        std::function<void(BaseViewController_iPhone&)> chooseAgain = nullptr;
        // Null on the roads that recover by pull-down; there the key chosen first is also the one
        // listed at the end.
        const char* chosenAgain = nullptr;
    };
    // A failed ASSERT in here leaves only the lambda, not the test; the wait for a held reply that
    // follows then ends the test.
    const auto tapPrice = [this](auto& screen) { ASSERT_TRUE(driver.tap(screen.priceButton())); };
    const auto tapNewest = [this](auto& screen) { ASSERT_TRUE(driver.tap(screen.newestButton())) << "the bar can be touched"; };
    const Road roads[] = {
        {"keyword list, price sort", 0, "sort", "sort_price_asc",
         [&](BaseViewController_iPhone& s) { tapPrice(dynamic_cast<GoodsListViewController_iPhone&>(s)); }},
        {"keyword list, the filter's second category", 0, "itemsource", "k2",
         [](BaseViewController_iPhone& s) {
             // The panel is never shown. It serves as the sender, and the screen's delegate method
             // is called directly. Index 1 is the second category, k2 in the reply.
             auto panel = make<FilterView_iPhone>(&FilterView_iPhone::initWithFrame, CGRectMake(0, 0, 320, 568));
             panel->setCategoryList({"Kitchen", "Garden"});
             dynamic_cast<GoodsListViewController_iPhone&>(s).didSelectWithCategoryIndex(*panel, 1, 0);
         }},
        {"category list, price sort", 1, "sort", "sort_price_asc",
         [&](BaseViewController_iPhone& s) { tapPrice(dynamic_cast<CategoriesViewController_iPhone&>(s)); }},
        {"category list, a sub-category", 1, "category_id", "71",
         [](BaseViewController_iPhone& s) {
             // Again only a sender; 71 is the sub-category id that keyedPage offers.
             auto panel = make<CategoriesFilterView_iPhone>(&CategoriesFilterView_iPhone::initWithFrame, CGRectMake(0, 0, 320, 568));
             dynamic_cast<CategoriesViewController_iPhone&>(s).didSelectWithSubCategoriesId(*panel, 71);
         }},
        {"theme list, price sort", 2, "sort", "sort_price_asc",
         [&](BaseViewController_iPhone& s) { tapPrice(dynamic_cast<ThemesViewController_iPhone&>(s)); }},
        {"theme list, price sort, then Newest", 2, "sort", "sort_price_asc",
         [&](BaseViewController_iPhone& s) { tapPrice(dynamic_cast<ThemesViewController_iPhone&>(s)); },
         [&](BaseViewController_iPhone& s) { tapNewest(dynamic_cast<ThemesViewController_iPhone&>(s)); }, "sort_time_desc"},
    };
    const auto cases = listCases();
    for (const Road& road : roads) {
        // Each road is walked twice: once with a proper answer carrying an error code, once with
        // the connection closed and no answer at all.
        for (const bool lost : {false, true}) {
            SCOPED_TRACE(std::string(road.name) + (lost ? ", the page lost" : ", the page refused"));
            const ListCase& c = cases[road.list];
            const std::string path = c.path;
            const std::string keyParameter = road.keyParameter, chosen = road.chosen;
            // The handler holds this by reference, so clearing it further down turns the same path
            // from failing to answering.
            bool failing = true;
            standIn.on(c.path, [&failing, path, keyParameter, chosen, lost](const StandInRequest& r) {
                const std::string key = r.parameters[keyParameter];
                // The keyword list asks by offset, 20 to a page, so offset 40 is page 2; the
                // others send the page number itself.
                const int page = path.ends_with("search") ? std::stoi(r.parameters["offset"]) / 20 : std::stoi(r.parameters["page_index"]);
                // Only the chosen key fails. The page the list opens with, asked by another key,
                // is answered normally, and that gives the rows that must later vanish.
                if (key != chosen || !failing) return Reply::json(keyedPage(path, key, page));
                // The failure is held back for 5 on the test clock, which leaves a stretch in
                // which the table can be checked with the request still open.
                return (lost ? Reply::closeConnection() : Reply::json(R"({"code":500,"message":"Busy"})")).delayedOnClock(5);
            });
            const auto screen = show(c);
            const auto table = c.table(screen);
            // Without rows and show-more to begin with, finding them gone later would prove
            // nothing.
            ASSERT_GT(table->numberOfRowsInSection(c.goodsSection), 0);
            ASSERT_TRUE(KZLibraries::pullUpShowMoreEnabled(*table));

            road.choose(*screen);
            // One held reply means the request has arrived and its failure is still waiting, so
            // the next checks see the state in between.
            ASSERT_TRUE(driver.runUntil([&] { return standIn.heldReplies() == 1; })) << "the chosen key is asked";
            driver.runUntilIdle();
            EXPECT_EQ(standIn.requestsTo(c.path).back().parameters[keyParameter], chosen);
            EXPECT_EQ(table->numberOfRowsInSection(c.goodsSection), 0) << "the last key's rows while the page is on its way";
            EXPECT_FALSE(KZLibraries::pullUpShowMoreEnabled(*table));
            EXPECT_FALSE(driver.findText(NSLocalizedString("NoResultSearched"))) << "nothing is said before the answer";

            // The answer is an optional. Comparing it with a filled false below means that an
            // empty one does not pass as finished.
            const auto loading = [&] { return std::dynamic_pointer_cast<KZScrollViewDelegate>(screen)->scrollViewIsLoading(*table); };
            // Moves the clock past the delay, so the held failure is let go.
            driver.pump(5);
            ASSERT_TRUE(driver.runUntil([&] { return loading() == std::optional<bool>(false); })) << "the failure comes";
            driver.pump(1);
            EXPECT_EQ(table->numberOfRowsInSection(c.goodsSection), 0) << "the last key's rows after the failure";
            EXPECT_FALSE(KZLibraries::pullUpShowMoreEnabled(*table));
            EXPECT_FALSE(driver.findText(NSLocalizedString("NoAnyMore")));
            EXPECT_GT(table->rectForHeaderInSection(c.goodsSection).size.height, 30) << "the sort bar to choose again by";

            // Has to come before the next request, or that one would be refused or lost as well.
            failing = false;
            if (road.chooseAgain) {
                road.chooseAgain(*screen);
            } else {
                // Calls what a pull-down triggers instead of dragging the table.
                std::dynamic_pointer_cast<KZScrollViewDelegate>(screen)->scrollViewDidRefresh(*table);
            }
            ASSERT_TRUE(driver.runUntil([&] { return table->numberOfRowsInSection(c.goodsSection) > 0; })) << "the chosen key's goods come";
            driver.pump(1);
            const auto asked = standIn.requestsTo(c.path).back();
            const std::string listed = road.chosenAgain ? road.chosenAgain : chosen;
            EXPECT_EQ(asked.parameters[keyParameter], listed);
            // The failed page must not count as loaded: the list asks for the start again, not for
            // the page after it.
            EXPECT_EQ(asked.parameters[path.ends_with("search") ? "offset" : "page_index"], "0");
            ASSERT_GT(table->numberOfRowsInSection(c.goodsSection), 0);
            // The name holds key and page, for example "k2 0", so goods of the former key or of a
            // later page would not match.
            EXPECT_TRUE(driver.findText(listed + " 0"));
            EXPECT_TRUE(KZLibraries::pullUpShowMoreEnabled(*table));
            leave();
            standIn.clearRequests();
        }
    }
}
