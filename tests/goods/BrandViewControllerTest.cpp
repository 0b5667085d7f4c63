#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZBannerInfo.h"
#include "KZLibraries/KZBannerView.h"
#include "KZLibraries/KZButton.h"
#include "app/CategoryScreen.h"
#include "app/ThemeScreen.h"
#include "app/UITabbarController_iPhone.h"
#include "common/WebViewController_iPhone.h"
#include "app/PageManager.h"
#include "goods/BrandGoodsListViewController_iPhone.h"
#include "goods/BrandHeaderView_iPhone.h"
#include "goods/BrandListTableViewCell_iPhone.h"
#include "goods/BrandViewController_iPhone.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableView.h"
#include "tests/core/SavedScreen.h"
#include "tests/goods/BrandScreensFixture.h"

namespace {

constexpr const char* kBrandList = "/v2.1/plumora/brandstreet/list";

// Stands in for the category list and keeps only the id it is handed. The -1 it starts with
// differs from the id a banner carries, so a page that was opened without its id is noticed.
class RecordingCategoryList : public BaseViewController_iPhone, public CategoryScreen {
public:
    void setCategoryId(int64_t id) override { categoryId = id; }
    void setIsIndexCate(int64_t) override {}
    void setWebParams(const Value&) override {}
    int64_t categoryId = -1;
};

// Does the same for the theme list: the id stays -1 until the router sets it.
class RecordingThemeList : public BaseViewController_iPhone, public ThemeScreen {
public:
    void setThemeId(int64_t id) override { themeId = id; }
    int64_t themeId = -1;
};

// A street of count brands (ids from street × 100 on, each of store 4294967297) with the banners.
std::string street(int index, int count, const std::string& banners) {
    std::string brands = "[";
    for (int i = 0; i < count; ++i) {
        if (i) brands += ",";
        // The ids start at 2 to the power of 32, so one cut to 32 bits on its way would change:
        // brand 5 of street 3 is 4294967601, which would shrink to 305. The {base} marker is
        // filled in later by answer().
        brands += R"({"brand_logo":"{base}/logo.png","brand_id":)" + std::to_string(4294967296LL + index * 100 + i) +
                  R"(,"store_id":4294967297})";
    }
    return R"({"cover_img":"{base}/cover.png","brandlist":)" + brands + "],\"banners\":" + banners + "}";
}

// One banner for each kind of link the tests follow. The category and theme ids are text, so they
// have to be turned into numbers on the way to the opened screen; only the first banner has a
// cover.
const char* const kBanners =
    R"([{"title":"Winter","cover_url":"{base}/cover.png","banner_id":3,"type":"category","content":"12"},)"
    R"({"title":"Theme","banner_id":4,"type":"theme","content":"7"},)"
    R"({"title":"Page","banner_id":5,"type":"link","content":"{base}/page.html"}])";

class BrandStreetTest : public BrandScreensFixture {
protected:
    void SetUp() override {
        BrandScreensFixture::SetUp();
        // The names are the real screens' class names, so whatever is looked up by them in these
        // tests becomes a recording page that can be questioned afterwards.
        Class::registerClass<RecordingBrandPage>("BrandGoodsListViewController_iPhone");
        Class::registerClass<RecordingCategoryList>("CategoriesViewController_iPhone");
        Class::registerClass<RecordingThemeList>("ThemesViewController_iPhone");
        // The served pictures are the app's own images encoded as PNG, so their colours are known
        // when the saved screen is searched for them.
        const NSData cover = UIImagePNGRepresentation(UIImage::imageNamed("image_brand_bg"));
        const NSData logo = UIImagePNGRepresentation(UIImage::imageNamed("icon_favorites_default"));
        standIn.on("/cover.png", [cover](const StandInRequest&) { return Reply::bytes(std::string(cover.begin(), cover.end()), "image/png"); });
        standIn.on("/logo.png", [logo](const StandInRequest&) { return Reply::bytes(std::string(logo.begin(), logo.end()), "image/png"); });
        standIn.on("/page.html", [](const StandInRequest&) { return Reply::text("<html><body>page</body></html>", "text/html"); });
        // The sizes cover the cases of the layout: 7 brands leave a last row with one logo, 3 fill
        // one row, 0 give none, and 6 fill two rows. Only the first street has banners.
        answer({street(0, 7, kBanners), street(1, 3, "[]"), street(2, 0, "[]"), street(3, 6, "[]")});
    }
    // Joins the streets into one reply and serves it for the list. A later handler for the same
    // path takes over, which is how tests change the reply between two loads.
    void answer(const std::vector<std::string>& streets) {
        std::string list = "[";
        for (size_t i = 0; i < streets.size(); ++i) list += (i ? "," : "") + streets[i];
        list += "]";
        const std::string base = standIn.baseURL();
        std::string reply = R"({"code":200,"streetlist":)" + list + "}";
        // The server's address is known only at run time, so each marker is replaced here. The
        // search starts again from the front after every replacement and ends when no marker is
        // left.
        for (size_t at = reply.find("{base}"); at != std::string::npos; at = reply.find("{base}")) reply.replace(at, 6, base);
        // The handler holds its own copy of the reply, because it is called after this method has
        // returned.
        standIn.on(kBrandList, [reply](const StandInRequest&) { return Reply::json(reply); });
    }
    // The brand street on the home tab of the app's own tab shell, where links are routed.
    std::shared_ptr<BrandViewController_iPhone> show() {
        shell = ::make<UITabbarController_iPhone>();
        shell->loadPageControllersWithConfig(Value());
        driver.showController(shell);
        // The first tab's stack becomes the one the tests watch; the router's pages are expected
        // on top of it.
        navigation = std::dynamic_pointer_cast<UINavigationController>(shell->viewControllers()[0]);
        auto screen = ::make<BrandViewController_iPhone>();
        navigation->pushViewController(screen, false);
        settle();
        return screen;
    }
    // Compares pixels and not pointers, so two separately loaded copies of one picture count as
    // equal. A view without a picture, or a name without an image, gives false.
    static bool showsImage(const std::shared_ptr<UIImageView>& view, const std::string& name) {
        const auto named = UIImage::imageNamed(name);
        return view->image() && named && view->image()->bgraPixels() == named->bgraPixels();
    }
    // Reads the height from the table's layout, so the row need not be in sight, but its street
    // must be open for the row to exist.
    static CGFloat rowHeight(const std::shared_ptr<BrandViewController_iPhone>& screen, NSInteger row, NSInteger section) {
        return screen->tableView()->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(row, section)).size.height;
    }
    // The row is scrolled into sight first, because a table hands out cells only for visible rows.
    // The result is null when the row holds another kind of cell, such as the banners, so callers
    // check it.
    std::shared_ptr<BrandListTableViewCell_iPhone> logoRow(const std::shared_ptr<BrandViewController_iPhone>& screen, NSInteger row, NSInteger section) {
        const auto table = screen->tableView();
        const auto path = NSIndexPath::indexPathForRow(row, section);
        reveal(table, table->rectForRowAtIndexPath(path));
        driver.runUntilIdle();
        return std::dynamic_pointer_cast<BrandListTableViewCell_iPhone>(table->cellForRowAtIndexPath(path));
    }
    // Scrolls the table so that the rectangle of its content lies at the top, as far as it can go.
    void reveal(const std::shared_ptr<UITableView>& table, CGRect rect) {
        // The content height is read right after this, and it must already include rows opened
        // just before.
        table->layoutIfNeeded();
        // Content shorter than the table would give a negative limit; zero keeps such a table at
        // its top.
        const CGFloat bottom = std::max<CGFloat>(table->contentSize().height - table->bounds().size.height, 0);
        // Leaves 64 points above the rectangle and stays between zero and the end of the content.
        // A rectangle at 500 gives 436, one at 40 gives 0, and with an end at 300 both 436 and
        // anything larger become 300.
        table->setContentOffset(CGPointMake(0, std::min<CGFloat>(std::max<CGFloat>(rect.origin.y - 64, 0), bottom)));
        driver.runUntilIdle();
    }
    // Scrolls the street's header into sight and taps it.
    bool tapHeader(const std::shared_ptr<BrandViewController_iPhone>& screen, NSInteger section) {
        const auto table = screen->tableView();
        reveal(table, table->rectForHeaderInSection(section));
        driver.runUntilIdle();
        const bool tapped = driver.tap(screen->headerViewOfStreet(section));
        driver.runUntilIdle();
        return tapped;
    }

    // Held by the fixture so that the shell is still there after show() has returned the screen
    // alone.
    std::shared_ptr<UITabbarController_iPhone> shell;
};

TEST_F(BrandStreetTest, OnlyTheFirstStreetOpensAndATapOpensAnotherWithoutShuttingIt) {
    const auto screen = show();
    const auto table = screen->tableView();
    EXPECT_FALSE(table->isHidden());
    EXPECT_EQ(screen->navigationItem()->title(), localized("BrandStreet"));
    ASSERT_EQ(table->numberOfSections(), 4);
    // Banners, three logo rows (3, 3, 1) and the spacer.
    EXPECT_EQ(table->numberOfRowsInSection(0), 5);
    // A closed street keeps its header but has no rows at all, not even the spacer.
    for (NSInteger s = 1; s < 4; ++s) EXPECT_EQ(table->numberOfRowsInSection(s), 0) << s;
    EXPECT_TRUE(showsImage(screen->headerViewOfStreet(0)->arrowImageView(), "icon_extension_up"));
    EXPECT_TRUE(showsImage(screen->headerViewOfStreet(1)->arrowImageView(), "icon_extension_down"));

    // Three brands fill one logo row, so the opened street has three rows: banner row, logos and
    // spacer. The first street still having five shows that opening one leaves the others alone,
    // and the second tap takes the rows away again.
    ASSERT_TRUE(tapHeader(screen, 1));
    driver.runUntilIdle();
    EXPECT_EQ(table->numberOfRowsInSection(0), 5);
    EXPECT_EQ(table->numberOfRowsInSection(1), 3);
    EXPECT_TRUE(showsImage(screen->headerViewOfStreet(1)->arrowImageView(), "icon_extension_up"));
    ASSERT_TRUE(tapHeader(screen, 1));
    driver.runUntilIdle();
    EXPECT_EQ(table->numberOfRowsInSection(1), 0);
}

TEST_F(BrandStreetTest, RowsAreLaidOutForTheScreenWidth) {
    const auto screen = show();
    // Streets 1 and 2 start closed, and the heights below are asked for their rows, so both are
    // opened first.
    ASSERT_TRUE(tapHeader(screen, 1));
    ASSERT_TRUE(tapHeader(screen, 2));
    driver.runUntilIdle();
    const auto table = screen->tableView();
    EXPECT_DOUBLE_EQ(table->rectForHeaderInSection(0).size.height, 90);
    struct Case {
        NSInteger section, row;
        CGFloat height;
    };
    // The banner height is traced as 304 × 0.545 = 165.68, rounded to 166, plus 38 = 204. A logo
    // row is a sixth of 304, about 50.67.
    const Case cases[] = {
        {0, 0, 204},            // banners: round(304 × 0.545) + 38
        {0, 1, 304.0 / 6},      // a logo row
        {0, 3, 304.0 / 6},
        {0, 4, 8},              // the spacer
        {1, 0, 8},              // brands without banners: an empty first row
        {2, 0, 8},              // no brands: the banner row and the spacer only
        {2, 1, 8},
    };
    // The cases name the section first while rowHeight() takes the row first, so the two are
    // swapped here.
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(rowHeight(screen, c.row, c.section), c.height) << c.section << "/" << c.row;
    EXPECT_EQ(table->numberOfRowsInSection(2), 2);

    // The seventh brand alone on the last row: its line to the right stays, none runs under it.
    const auto full = logoRow(screen, 1, 0);
    const auto last = logoRow(screen, 3, 0);
    ASSERT_TRUE(full && last);
    EXPECT_FALSE(last->firstBrandButton()->isHidden());
    EXPECT_TRUE(last->secondBrandButton()->isHidden());
    EXPECT_TRUE(last->thirdBrandButton()->isHidden());
    EXPECT_FALSE(last->lines()[0]->isHidden());
    EXPECT_TRUE(last->lines()[1]->isHidden());
    for (size_t i = 2; i < 5; ++i) EXPECT_TRUE(last->lines()[i]->isHidden()) << i;
    for (size_t i = 0; i < 5; ++i) EXPECT_FALSE(full->lines()[i]->isHidden()) << i;
    // Three columns share 304 points after a margin of 8, so the second starts at 8 + 101.33 =
    // 109.33.
    EXPECT_DOUBLE_EQ(full->secondBrandButton()->frame().origin.x, 8 + 304.0 / 3);
    EXPECT_DOUBLE_EQ(full->secondBrandButton()->frame().size.height, 304.0 / 6);
}

TEST_F(BrandStreetTest, ALogoOpensItsBrandByTag) {
    const auto screen = show();
    // Street 3 is closed at first and has no logo rows until its header is tapped.
    ASSERT_TRUE(tapHeader(screen, 3));
    driver.runUntilIdle();
    // Row 0 is the banner row and row 1 holds brands 0 to 2, so row 2 holds brands 3 to 5 and its
    // third button stands for brand 5.
    const auto row = logoRow(screen, 2, 3);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->thirdBrandButton()->tag(), 30012);

    // Tags naming no brand of a street: past its brands, past the streets.
    for (NSInteger tag : {30020, 40000, -1}) {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setTag(tag);
        // No button on the screen carries such a tag, so the action is called directly with a made
        // one. These calls come before the good one, which puts a page on top and would spoil the
        // comparison with the screen.
        screen->brandButtonAction(*button);
        EXPECT_EQ(navigation->topViewController(), screen) << tag;
    }
    screen->brandButtonAction(*row->thirdBrandButton());
    settle();
    const auto page = top<RecordingBrandPage>();
    ASSERT_TRUE(page);
    // Street 3 starts at 300 past the base and the button is brand 5, hence 305.
    EXPECT_EQ(page->brandId, 4294967296LL + 305);
    EXPECT_EQ(page->storeId, 4294967297LL);
    EXPECT_TRUE(page->hidesBottomBarWhenPushed());
}

TEST_F(BrandStreetTest, BannersGoThroughTheRouterWithTheirContentAsIds) {
    const auto screen = show();
    // Only the first street is open and only it has banners, so the banner view found is the one
    // with the three entries.
    const auto banner = driver.find<KZBannerView>();
    ASSERT_TRUE(banner);
    ASSERT_EQ(banner->dataSource().size(), 3u);
    EXPECT_EQ(banner->dataSource()[0]->idString(), "3");
    EXPECT_FALSE(banner->autoScroll());

    // The selection is reported to the screen directly, by index, without a touch on the banner.
    // The text "12" must arrive as the number 12.
    screen->didSelectBannerAtIndex(*banner, 0);
    settle();
    const auto category = top<RecordingCategoryList>();
    ASSERT_TRUE(category);
    EXPECT_EQ(category->categoryId, 12);
    // Going back to the street after each banner makes sure the next page found on top was opened
    // by the next selection.
    navigation->popToViewController(screen, false);

    screen->didSelectBannerAtIndex(*banner, 1);
    settle();
    const auto theme = top<RecordingThemeList>();
    ASSERT_TRUE(theme);
    EXPECT_EQ(theme->themeId, 7);
    navigation->popToViewController(screen, false);

    screen->didSelectBannerAtIndex(*banner, 2);
    settle();
    const auto web = top<WebViewController_iPhone>();
    ASSERT_TRUE(web);
    EXPECT_EQ(web->linkUrl(), standIn.baseURL() + "/page.html");
    navigation->popToViewController(screen, false);

    // Index 3 is one past the last banner and must leave the stack as it is.
    screen->didSelectBannerAtIndex(*banner, 3);
    EXPECT_EQ(navigation->topViewController(), screen);
}

TEST_F(BrandStreetTest, AFailedReloadKeepsTheListQuietlyAndOddRepliesShowNothing) {
    const auto screen = show();
    // Opens a second street so that the failed reload has a state to lose.
    ASSERT_TRUE(tapHeader(screen, 1));
    driver.runUntilIdle();
    // The request itself succeeds here; the failure is told by the code inside the reply.
    standIn.on(kBrandList, [](const StandInRequest&) { return Reply::json(R"({"code":500,"message":"busy"})"); });
    screen->refreshData();
    settle();
    EXPECT_EQ(screen->tableView()->numberOfSections(), 4);
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(1), 3) << "the open streets stay open";
    EXPECT_FALSE(driver.find<TipsHUD_iPhone>());
    EXPECT_FALSE(screen->isLoading());

    // The first reply has a record where a list belongs and gives no street. In the second, the
    // number and the text are dropped and the record stays as one street, although its brands and
    // banners are not lists.
    const char* const replies[] = {
        R"({"code":200,"streetlist":{"a":1}})",
        R"({"code":200,"streetlist":[1,"x",{"brandlist":"many","banners":7}]})",
    };
    // Each count belongs to the reply at the same index.
    const NSInteger sections[] = {0, 1};
    for (int i = 0; i < 2; ++i) {
        const std::string reply = replies[i];
        standIn.on(kBrandList, [reply](const StandInRequest&) { return Reply::json(reply); });
        screen->refreshData();
        settle();
        ASSERT_EQ(screen->tableView()->numberOfSections(), sections[i]) << reply;
    }
    // The one street left: open, with the banner row and the spacer only.
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 2);
    EXPECT_DOUBLE_EQ(rowHeight(screen, 0, 0), 8);

    // Brands and banners that are not records are left out; the records' odd values show nothing.
    standIn.on(kBrandList, [](const StandInRequest&) {
        return Reply::json(R"({"code":200,"streetlist":[{"brandlist":[1,{"brand_logo":5,"brand_id":"77"}],
                                                          "banners":[2,{"cover_url":9,"banner_id":null}]}]})");
    });
    screen->refreshData();
    settle();
    // One brand is left, so there is one logo row between the banner row and the spacer.
    ASSERT_EQ(screen->tableView()->numberOfRowsInSection(0), 3);
    const auto banner = driver.find<KZBannerView>();
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->dataSource().size(), 1u);
    const auto row = logoRow(screen, 1, 0);
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->firstBrandButton()->isHidden());
    EXPECT_TRUE(row->secondBrandButton()->isHidden());
    const auto navigation = screen->navigationController();
    ASSERT_TRUE(driver.tap(row->firstBrandButton()));
    driver.pump(1);
    const auto page = std::dynamic_pointer_cast<RecordingBrandPage>(navigation->topViewController());
    ASSERT_TRUE(page);
    // An id sent as text is read as a number, and a missing store id arrives as 0.
    EXPECT_EQ(page->brandId, 77);
    EXPECT_EQ(page->storeId, 0);
}

TEST_F(BrandStreetTest, TheStreetShowsLogosThreeARowAndTheFooterMark) {
    const auto screen = show();
    // The pictures come on the image views' own queue: the shot waits for the cover and the logos.
    // A logo has come when the button shows the demo logo's grey heart: the placeholder is shown
    // scaled to the button, so comparing with the placeholder's own pixels would not tell them apart.
    const auto showsHeart = [](const std::shared_ptr<UIImage>& image) {
        if (!image) return false;
        const NSData pixels = image->bgraPixels();
        size_t grey = 0;
        for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
            const uint8_t blue = pixels[i], red = pixels[i + 2];
            if (red > 150 && red < 200 && red == blue) ++grey;
        }
        return grey > 20;
    };
    // Each round lets half a second pass and then looks at everything again, because pictures can
    // arrive in any order. A missing cell or picture only means another round until the limit is
    // reached.
    EXPECT_TRUE(driver.runUntil([&] {
        driver.pump(0.5);
        // Every logo of the rows looked at below, each arriving on its own.
        for (const NSInteger r : {1, 3}) {
            const auto cell = std::dynamic_pointer_cast<BrandListTableViewCell_iPhone>(
                screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(r, 0)));
            if (!cell) return false;
            for (const auto& button : {cell->firstBrandButton(), cell->secondBrandButton(), cell->thirdBrandButton()}) {
                // Row 3 has the seventh brand alone; its other two buttons are hidden and would
                // never get a logo, so waiting for them would use up the whole time.
                if (r == 3 && button != cell->firstBrandButton()) break;
                if (!showsHeart(button->imageForState(UIControlStateNormal))) return false;
            }
        }
        return screen->headerViewOfStreet(0)->image() != nullptr;
    }, 30));
    driver.pump(1);
    const std::string path = driver.savePNG("brand-street");
    SavedScreen shot(path);
    ASSERT_TRUE(shot.loaded());
    const auto row = std::dynamic_pointer_cast<BrandListTableViewCell_iPhone>(
        screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0)));
    ASSERT_TRUE(row);
    for (const auto& button : {row->firstBrandButton(), row->secondBrandButton(), row->thirdBrandButton()}) {
        // The grey heart drawn in each logo box.
        EXPECT_GT(shot.count(SavedScreen::frameOf(button), [](const Pixel& p) { return p.red > 150 && p.red < 200 && p.red == p.blue; }), 20);
    }
    // The header's cover picture: the dark red of the brand picture.
    const CGRect header = SavedScreen::frameOf(screen->headerViewOfStreet(0));
    EXPECT_GT(shot.count(header, [](const Pixel& p) { return p.red > 70 && p.green < 80 && p.blue < 90; }), 1000);

    const auto table = screen->tableView();
    // Puts the end of the content at the table's bottom edge, so that the footer is in the second
    // picture. Its frame is taken after the scroll, since it would point elsewhere before.
    table->setContentOffset(CGPointMake(0, table->contentSize().height - table->bounds().size.height));
    driver.runUntilIdle();
    const std::string bottom = driver.savePNG("brand-street-footer");
    SavedScreen footerShot(bottom);
    const CGRect footer = SavedScreen::frameOf(table->tableFooterView());
    EXPECT_DOUBLE_EQ(footer.size.height, 100);
    EXPECT_GT(footerShot.count(footer, [](const Pixel& p) { return p.red < 200 && p.red > 150; }), 30) << "the grey bag mark";
}

TEST_F(BrandStreetTest, TheRouterOpensTheStreetAndABrandPageWithWholeIds) {
    const auto street = show();
    // Set-up put the recording page under this name. The real page takes its place here, because
    // the test reads the ids the real one has kept.
    Class::registerClass<BrandGoodsListViewController_iPhone>("BrandGoodsListViewController_iPhone");
    PageManager::sharedManager()->processSpecialLinkWithInfo(
        Value::dictionary({{"type", Value("brand_street")}, {"title", Value("Brands")}}));
    settle();
    const auto routed = top<BrandViewController_iPhone>();
    ASSERT_TRUE(routed);
    // The street shown at the start has the same type, so only this comparison proves that the
    // router opened a new one.
    EXPECT_NE(routed, street);
    EXPECT_EQ(routed->navigationItem()->title(), "Brands");

    // Both ids come as text and lie above 32 bits; cut short, they would be 2 and 1.
    PageManager::sharedManager()->processSpecialLinkWithInfo(Value::dictionary(
        {{"type", Value("brand")}, {"brand_id", Value("4294967298")}, {"store_id", Value("4294967297")}, {"title", Value("X")}}));
    settle();
    const auto page = top<BrandGoodsListViewController_iPhone>();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->brandId(), 4294967298LL);
    EXPECT_EQ(page->storeId(), 4294967297LL);
    EXPECT_TRUE(page->hidesBottomBarWhenPushed());
}

}  // namespace
