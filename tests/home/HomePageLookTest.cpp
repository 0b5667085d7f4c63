/*
 * These tests check the drawn home page by its pixels. The set-up builds nine modules whose
 * pictures are single-colour images, and remembers which colour belongs to which picture URL. A
 * test scrolls with shotAt(), which waits for the new pictures and saves the screen, then looks up
 * views with cell() and compares pixels at their frames with the expected colours. Cells are
 * looked up after scrolling, since the frames have to match the saved picture. A module's place in
 * the set-up is its section number in the table.
 */
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "goods/GoodsBlockInfoView_iPhone.h"
#include "home/GoodsInfoView_iPhone.h"
#include "home/HomeViewController_iPhone.h"
#include "home/ImageTextModuleView_iPhone.h"
#include "home/ModuleTableViewCell_iPhone.h"
#include "home/TabModuleView_iPhone.h"
#include "KZLibraries/KZButton.h"
#include "KZLibraries/KZImageView.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITableView.h"
#include "tests/core/SavedScreen.h"
#include "tests/home/HomeScreenFixture.h"

namespace {

// Channels run from 0 to 255. The same value serves both ends of a check: ui() paints the picture
// that is served, pixel() is what the screen should then show.
struct Colour {
    int red, green, blue;
    std::shared_ptr<UIColor> ui() const { return UIColor::colorWithRed(red / 255.0, green / 255.0, blue / 255.0, 1); }
    Pixel pixel() const { return {red, green, blue, 255}; }
};

// One colour per picture of the page, far apart from each other and from the page's greys and red.
const Colour kPalette[] = {{30, 90, 200}, {20, 160, 90}, {230, 160, 20}, {120, 50, 170}, {0, 150, 160},
                           {200, 90, 140}, {90, 120, 30}, {40, 40, 120}, {160, 110, 70}, {60, 180, 220},
                           {150, 200, 60}, {240, 120, 80}, {100, 100, 220}, {30, 120, 60}, {210, 200, 90},
                           {130, 30, 60}};

class HomePageLookTest : public HomeScreenFixture {
protected:
    // A picture record whose picture the stand-in serves in the next colour of the palette.
    std::string picture(const std::string& name, int width = 640, int height = 320, const std::string& link = "") {
        // Starts again at the first colour after sixteen pictures. The path uses the same index,
        // so a repeated URL still stands for the same colour. The page takes eleven, so no colour
        // occurs twice.
        const size_t index = served_++ % std::size(kPalette);
        const std::string path = "/pictures/" + std::to_string(index) + ".png";
        // The image has a quarter of the declared size in the same proportions, for example 160 by
        // 80 for 640 by 320; as it is one flat colour, scaling it up changes nothing.
        servePicture(path, kPalette[index].ui(), CGSizeMake(width / 4.0, height / 4.0));
        // Stored under the very URL that goes into the record, so a check can go from a module's
        // data to the colour.
        colours_[pictureURL(path)] = kPalette[index];
        std::string record = R"({"pic_url":")" + pictureURL(path) + R"(","width":)" + std::to_string(width) +
                             R"(,"height":)" + std::to_string(height) + R"(,"pic_name":")" + name + R"(")";
        // The record is still open here; a link is added as its type field only when there is one,
        // and the closing brace follows in both cases.
        if (!link.empty()) record += R"(,"type":")" + link + R"(")";
        return record + "}";
    }
    std::string pictures(const std::string& name, int count, int width = 640, int height = 320) {
        std::string list = "[";
        for (int i = 0; i < count; ++i) {
            if (i) list += ",";
            list += picture(name + " " + std::to_string(i + 1), width, height);
        }
        return list + "]";
    }
    // Ids count up from the first one, so goods(2, 10) makes 10 and 11. The modules use separate
    // ranges, and all goods share one picture.
    std::string goods(int count, int first) {
        std::string list = "[";
        for (int i = 0; i < count; ++i) {
            const int id = first + i;
            list += (i ? "," : "") + std::string(R"({"goods_id":)") + std::to_string(id) + R"(,"goods_name":"Wool coat )" +
                    std::to_string(id) + R"(","goods_sale_price":1299,"goods_market_price":"1899.00","goods_stock":5,)" +
                    R"("sale_type_name":"Import","goods_img_url":")" + pictureURL("/goods.png") + R"("})";
        }
        return list + "]";
    }
    // These items use the shared goods picture, which has no entry in the colour map, so
    // expectPicturesInPlace() is not meant for the navigation module.
    std::string navItems() {
        std::string list = "[";
        int i = 0;
        for (const char* caption : {"Women", "Men", "Kids", "Home"})
            list += (i++ ? "," : "") + std::string(R"({"img":")") + pictureURL("/goods.png") + R"(","text":")" + caption + R"("})";
        return list + "]";
    }

    void SetUp() override {
        HomeScreenFixture::SetUp();
        servePicture("/goods.png", UIColor::colorWithRed(0.85, 0.8, 0.7, 1), CGSizeMake(80, 80));
        // Built one module after the other, so that each picture gets its colour in page order.
        std::vector<std::string> modules;
        // The second picture is added in a statement of its own. C++ leaves open which operand of
        // + is evaluated first, so two calls in one expression could swap their colours.
        std::string banner = picture("Winter", 640, 300);
        banner += "," + picture("Spring", 640, 300);
        modules.push_back(R"({"type":"pic:2","data":{"pictures":[)" + banner + "]}}");
        modules.push_back(R"({"type":"navbar:1","data":{"pictures":)" + navItems() + "}}");
        // Only the first picture of the pair carries a link; the tap test relies on it.
        std::string pairs = picture("Pair 1", 320, 320, "good&goods_id=501");
        pairs += "," + picture("Pair 2", 320, 320);
        modules.push_back(R"({"type":"pic:5","data":{"module_title":"Two by two","more_link":"type=home","pictures":[)" +
                          pairs + "]}}");
        modules.push_back(R"({"type":"pic:6","data":{"pictures":)" + pictures("Trio", 3, 200, 200) + "}}");
        modules.push_back(R"({"type":"pic:4","data":{"module_title":"Four across","pictures":)" +
                          pictures("Quad", 4, 160, 160) + "}}");
        modules.push_back(R"({"type":"goods:7","data":{"module_title":"New arrivals","goods":)" + goods(2, 1) + "}}");
        // Five groups make five tabs, but goods are given only for the first two: two for group 1
        // and four for group 2, so that changing the tab changes the number of rows.
        modules.push_back(R"({"type":"goods:3","data":{"module_title":"Picked for you","groups":[)"
                          R"({"group_id":1,"name":"Coats"},{"group_id":2,"name":"Boots"},{"group_id":3,"name":"Bags"},)"
                          R"({"group_id":4,"name":"Scarves"},{"group_id":5,"name":"Hats"}],"goods":{"1":)" +
                          goods(2, 10) + R"(,"2":)" + goods(4, 20) + "}}}");
        modules.push_back(R"({"type":"goods:2","data":{"module_title":"Deal of the day","goods":)" + goods(2, 40) + "}}");
        modules.push_back(R"({"type":"goods:1","data":{"module_title":"Keep scrolling","goods":)" + goods(5, 50) + "}}");
        std::string page = "[";
        // The order here fixes the sections the tests use: 0 banner, 1 navigation, 2 to 4 picture
        // grids, 5 two-column goods, 6 goods with tabs, 7 and 8 further goods. A module put in
        // between shifts them all.
        for (size_t i = 0; i < modules.size(); ++i) page += (i ? "," : "") + modules[i];
        answerModules(page + "]");
        screen = showHome();
        // A fatal failure during set-up keeps the test body from running, so the tests use the
        // screen without checking it again.
        ASSERT_TRUE(screen);
        waitForPictures();
    }

    // The page scrolled to the offset, its new rows' pictures in, saved for a person to look at.
    SavedScreen shotAt(CGFloat offset, const std::string& name) {
        screen->tableView()->setContentOffset(CGPointMake(0, offset));
        // The new offset brings in new rows, and those ask for their pictures; the loop has to run
        // before waiting, or there might be nothing to wait for yet.
        driver.runUntilIdle();
        waitForPictures();
        return SavedScreen(driver.savePNG(name));
    }
    // Gives null when the table has no cell at that place or the cell is of another class, so a
    // section should be scrolled into view first.
    std::shared_ptr<ModuleTableViewCell_iPhone> cell(NSInteger section, NSInteger row = 0) {
        return std::dynamic_pointer_cast<ModuleTableViewCell_iPhone>(
            screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, section)));
    }
    // Each picture button of the module in its row sits where its picture shows on screen.
    void expectPicturesInPlace(const SavedScreen& shot, NSInteger section) {
        const auto row = cell(section);
        ASSERT_TRUE(row) << section;
        const auto pictures = std::dynamic_pointer_cast<ImageTextModuleView_iPhone>(row->moduleView());
        ASSERT_TRUE(pictures) << section;
        // Without a button the loop below would check nothing and pass.
        ASSERT_FALSE(pictures->imageButtonList().empty());
        const Value list = row->moduleData()["data"]["pictures"];
        for (size_t i = 0; i < pictures->imageButtonList().size(); ++i) {
            const auto& button = pictures->imageButtonList()[i];
            const CGRect onScreen = SavedScreen::frameOf(button);
            // Button i is matched with picture i of the module's data. A URL that picture() did
            // not make would yield black, which is none of the palette's colours.
            const Colour expected = colours_[list[i]["pic_url"].stringValue()];
            SCOPED_TRACE("section " + std::to_string(section) + " picture " + std::to_string(i));
            // Inside, near both edges and in the middle, the picture's colour; just outside, not.
            for (const CGPoint p : {CGPointMake(CGRectGetMidX(onScreen), CGRectGetMidY(onScreen)),
                                    CGPointMake(CGRectGetMinX(onScreen) + 2, CGRectGetMidY(onScreen)),
                                    CGPointMake(CGRectGetMaxX(onScreen) - 2, CGRectGetMidY(onScreen))})
                EXPECT_TRUE(near(shot.at(p), expected.pixel(), 12)) << p.x << "," << p.y;
            // The point outside lies 1.5 points left of the button, so a button at the screen's
            // left edge is skipped, as the sample would fall off the picture.
            if (CGRectGetMinX(onScreen) > 2) {
                EXPECT_FALSE(near(shot.at(CGRectGetMinX(onScreen) - 1.5, CGRectGetMidY(onScreen)), expected.pixel(), 12));
            }
        }
    }

    std::shared_ptr<HomeViewController_iPhone> screen;
    // Counts the pictures made so far and so picks the next colour.
    size_t served_ = 0;
    std::map<std::string, Colour> colours_;
};

TEST_F(HomePageLookTest, TheTopOfThePageShowsTheBannerUnderAClearBar) {
    const SavedScreen top = shotAt(0, "home-page-top");
    ASSERT_TRUE(top.loaded());
    // The bar is clear: above the search field the bar shows the banner's picture, the one it shows
    // below the bar too.
    const Pixel banner = top.at(160, 100);
    EXPECT_TRUE(near(banner, kPalette[0].pixel(), 12) || near(banner, kPalette[1].pixel(), 12));
    EXPECT_TRUE(near(top.at(160, 12), banner, 3));
    EXPECT_TRUE(near(top.at(4, 60), banner, 3));
    // The navigation bar sits flush under the banner: no gap line between them.
    const CGRect bannerFrame = SavedScreen::frameOf(cell(0)->moduleView());
    const CGRect nav = SavedScreen::frameOf(cell(1)->moduleView());
    EXPECT_NEAR(CGRectGetMaxY(bannerFrame), nav.origin.y, 0.02);
    EXPECT_TRUE(near(top.at(40, CGRectGetMaxY(bannerFrame) - 1), banner, 3));
}

TEST_F(HomePageLookTest, ScrollingUpTurnsTheBarRedByDegrees) {
    const Pixel red{254, 44, 34, 255};
    const SavedScreen half = shotAt(200, "home-page-bar-half");
    // Half red over what lies under the bar, at the bar's top edge where no button is.
    const Pixel under = half.at(160, 4);
    EXPECT_FALSE(near(under, red, 20));
    // Half of the bar's red alone gives 254 / 2 = 127, and what lies beneath can only add to it,
    // so the value is above 120 over any picture.
    EXPECT_GT(under.red, 120);
    // By 450 points the bar is solid, so the page no longer shows through and the tolerance can be
    // tight.
    const SavedScreen full = shotAt(450, "home-page-bar-red");
    EXPECT_TRUE(near(full.at(160, 4), red, 4));
    EXPECT_TRUE(near(full.at(5, 60), red, 4));
}

TEST_F(HomePageLookTest, GridsShowTheirColumnsAndModulesAreEightPointsApartWithHairlines) {
    const auto table = screen->tableView();
    // The grids' rows in view below the bar.
    const CGFloat offset = table->rectForSection(2).origin.y - 64;
    const SavedScreen grids = shotAt(offset, "home-page-grids");
    for (NSInteger section : {2, 3, 4}) expectPicturesInPlace(grids, section);

    // The gap below the two-by-two grid: hairlines at its top and bottom, the page's grey between.
    const CGRect gap = table->convertRectToView(table->rectForFooterInSection(2), nullptr);
    // Fatal, because the sample points below are chosen for a gap of exactly this height.
    ASSERT_NEAR(gap.size.height, 8, 1e-9);
    // The two greys are only 4 apart in each channel, so the tolerance of 3 is what keeps one from
    // passing for the other.
    const Pixel hairline{242, 242, 242, 255};
    const Pixel page{246, 246, 246, 255};
    EXPECT_TRUE(near(grids.at(100, gap.origin.y + 0.25), hairline, 3));
    EXPECT_TRUE(near(grids.at(100, gap.origin.y + 4), page, 3));
    EXPECT_TRUE(near(grids.at(100, CGRectGetMaxY(gap) - 0.25), hairline, 3));
    // The next module starts right below it.
    EXPECT_NEAR(SavedScreen::frameOf(cell(3)).origin.y, CGRectGetMaxY(gap), 0.01);
}

TEST_F(HomePageLookTest, GoodsModulesShowTheirHeadingsTabsAndCards) {
    const auto table = screen->tableView();
    const SavedScreen goods = shotAt(table->rectForSection(5).origin.y - 64, "home-page-goods");
    const auto pairs = cell(5);
    ASSERT_TRUE(pairs && pairs->sectionView());
    const auto grouped = cell(6);
    ASSERT_TRUE(grouped && grouped->tabView());
    // The first tab is chosen and drawn red; the others white.
    const auto chosen = SavedScreen::frameOf(grouped->tabView()->tabButtons()[0]);
    const auto other = SavedScreen::frameOf(grouped->tabView()->tabButtons()[1]);
    EXPECT_TRUE(near(goods.at(CGRectGetMidX(chosen), CGRectGetMinY(chosen) + 3), Pixel{254, 44, 34, 255}, 12));
    EXPECT_TRUE(isWhitePixel(goods.at(CGRectGetMidX(other), CGRectGetMinY(other) + 3)));
    // Two cards side by side in the first two-column row, 8 points from the screen's edges.
    const auto cards = pairs->moduleView()->subviews();
    std::vector<CGRect> tiles;
    // The module view may hold other subviews such as a heading, so only the goods cards are
    // gathered, in the order of the subviews.
    for (const auto& view : cards) {
        if (std::dynamic_pointer_cast<GoodsBlockInfoView_iPhone>(view)) tiles.push_back(SavedScreen::frameOf(view));
    }
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_NEAR(tiles[0].origin.x, 8, 0.5);
    // The screen is 320 points wide, so 8 points of margin put the right card's edge at 312.
    EXPECT_NEAR(CGRectGetMaxX(tiles[1]), 312, 0.5);

    // The next group: its goods come in, only that module changes.
    ASSERT_TRUE(driver.tap(grouped->tabView()->tabButtons()[1]));
    driver.pump(0.35);
    waitForPictures();
    // Group 2 has four goods at two to a row, which makes two rows.
    EXPECT_EQ(table->numberOfRowsInSection(6), 2);
    driver.savePNG("home-page-goods-second-group");
    // Content height less visible height is the largest offset, the very end of the page. This
    // picture is only saved to be looked at; nothing is checked on it.
    shotAt(table->contentSize().height - table->bounds().size.height, "home-page-bottom");
}

TEST_F(HomePageLookTest, APictureTapBecomesItsLinkAndReachesTheRouter) {
    // The page is not scrolled first, so this grid has to be in view as the page opens.
    const auto pairs = std::dynamic_pointer_cast<ImageTextModuleView_iPhone>(cell(2)->moduleView());
    ASSERT_TRUE(pairs);
    ASSERT_FALSE(pairs->imageButtonList().empty());
    ASSERT_TRUE(driver.tap(pairs->imageButtonList()[0]));
    driver.pump(UIViewController::kTransitionDuration);
    const auto goods = homeStack()->topViewController();
    ASSERT_TRUE(goods->isMemberOfClass("GoodsDetailViewController_iPhone"));
    // The picture's type was "good&goods_id=501"; the goods page must receive the 501 out of it.
    EXPECT_EQ(dynamic_cast<RecordingLinkTarget&>(*goods).received["setGoodsId"], Value(501));
}

}  // namespace
