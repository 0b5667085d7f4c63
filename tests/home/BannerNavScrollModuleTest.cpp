/*
 * Checks three families of home page modules built from records: the paging banner (pic:2), the
 * icon bars (navbar:1 and navbar:2) and the sideways strips (theme:1 and category:5). Heights and
 * row counts are asked of the module's class, found through the record's type, so those checks
 * need no view. Other tests show the record through showModule and then read frames, captions and
 * picture addresses from the views. The last test stacks the modules on one screen and samples the
 * saved picture. The fixture aliases name the same class and only give each family its own suite
 * name.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZBannerInfo.h"
#include "KZLibraries/KZBannerView.h"
#include "KZLibraries/KZButton.h"
#include "home/BannerImageTextModuleView_iPhone.h"
#include "home/FourAndGroupsNavBarImageTextModuleView_iPhone.h"
#include "home/NavBarImageTextModuleView_iPhone.h"
#include "home/ScrollImageTextModuleView_iPhone.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIFont.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScrollView.h"
#include "tests/core/SavedScreen.h"
#include "tests/home/ModuleFixture.h"

namespace {

Value pic(std::vector<std::pair<std::string, Value>> fields = {}) { return Value::mutableDictionary(std::move(fields)); }
Value sized(double width, double height) { return pic({{"width", width}, {"height", height}}); }
Value spaced(NSInteger space) { return pic({{"space", space}}); }

// The type read from the record picks the class, and the class answers for the row, so a test can
// ask for a height without building a view. The record has to carry a type that has a class, as
// the result is used unchecked.
double rowHeight(const Value& record, NSUInteger row) {
    return ModuleViewClass::classForType(ModuleView_iPhone::moduleTypeForData(record))->moduleHeightForData(record, row);
}
NSUInteger rowCount(const Value& record) {
    return ModuleViewClass::classForType(ModuleView_iPhone::moduleTypeForData(record))->moduleRowCountForData(record);
}
// Gives null when the view is not an image and text module; the callers use the result at once, so
// they pass only records of such modules.
std::shared_ptr<ImageTextModuleView_iPhone> pictures(const std::shared_ptr<ModuleView_iPhone>& view) {
    return std::dynamic_pointer_cast<ImageTextModuleView_iPhone>(view);
}
// The visible hairlines among a view's own subviews, by their left edge.
std::vector<CGFloat> lineLefts(const std::shared_ptr<UIView>& view, bool vertical) {
    // The lines come back in the order of the subviews, which the expected lists have to follow.
    // Only direct subviews count, so the lines of a strip are looked up in its scroll view and not
    // in the strip itself.
    std::vector<CGFloat> lefts;
    for (const auto& subview : view->subviews()) {
        if (!std::dynamic_pointer_cast<UIImageView>(subview) || subview->isHidden()) continue;
        if ((subview->frame().size.width == 0.5) == vertical) lefts.push_back(subview->frame().origin.x);
    }
    return lefts;
}

using BannerModuleTest = ModuleFixture;

TEST_F(BannerModuleTest, TheBannerIsAsHighAsItsFirstSizedPictureWantsElseFourTenthsOfTheWidth) {
    // Without sizes the height is 320 × 0.4 = 128. In the next record the unsized picture is
    // passed over and 640 × 320 gives 320 × 320 / 640 = 160; the later square, which would give
    // 320, has no say.
    EXPECT_DOUBLE_EQ(rowHeight(pictureModule("pic:2", {pic(), pic()}), 0), 128);
    EXPECT_DOUBLE_EQ(rowHeight(pictureModule("pic:2", {pic(), sized(640, 320), sized(100, 100)}), 0), 160);
    EXPECT_EQ(rowCount(pictureModule("pic:2", {pic()})), 1u);
    EXPECT_EQ(rowCount(pictureModule("pic:2", {})), 0u);
    // Data that is not a list counts as no pictures, so the module takes no row.
    EXPECT_EQ(rowCount(moduleRecord("pic:2", Value::dictionary({{"data", "none"}}))), 0u);
}

TEST_F(BannerModuleTest, EveryPictureIsAPageAndATappedPageOpensItsLink) {
    const std::string red = picture("red", UIColor::redColor(), CGSizeMake(64, 32));
    const std::string blue = picture("blue", UIColor::blueColor(), CGSizeMake(64, 32));
    const Value record = pictureModule(
        "pic:2", {pic({{"pic_url", red}, {"width", 640}, {"height", 320}, {"urlParam", "type=good&goods_id=8"}}),
                  pic({{"pic_url", blue}, {"href_value", outsidePage("/fair.html")}}), pic({{"pic_name", "no address"}})});
    const auto views = showModule(record);
    ASSERT_EQ(views.size(), 1u);
    const auto banner = std::dynamic_pointer_cast<BannerImageTextModuleView_iPhone>(views[0]);
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->frame(), CGRectMake(0, 0, 320, 160));
    const auto& items = banner->bannerView()->dataSource();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]->imageUrl(), red);
    EXPECT_EQ(items[2]->imageUrl(), "");
    // Each page carries its own record along, which is where a tapped page finds its link.
    EXPECT_EQ(items[1]->userInfo(), record["data"]["data"][1]);
    EXPECT_EQ(banner->bannerView()->frame(), banner->bounds());
    EXPECT_FALSE(banner->bannerView()->pageControlEnabled());
    EXPECT_EQ(banner->bannerView()->pageIndicatorImageName(), "icon_banner_default");
    EXPECT_EQ(banner->bannerView()->loadFailedImageName(), "no_picture");
    waitForPictures();
    driver.savePNG("home-banner");

    // The banner covers the top 160 points, so this lands on the first page, whose urlParam names
    // goods 8.
    ASSERT_TRUE(driver.tapAt(CGPointMake(160, 60)));
    const auto goods = std::dynamic_pointer_cast<RecordingGoodsScreen>(topScreen());
    ASSERT_NE(goods, nullptr);
    EXPECT_EQ(goods->goodsId, 8);
    // Going back to the root leaves the banner's screen on top again, so the next selection starts
    // from the same place.
    stackOf(shell, 0)->popToRootViewControllerAnimated(false);

    // The second page is not the one in view, so the selection is reported to the module directly
    // instead of by a tap.
    banner->didSelectBannerAtIndex(*banner->bannerView(), 1);
    const auto web = std::dynamic_pointer_cast<WebViewController_iPhone>(topScreen());
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->linkUrl(), outsidePage("/fair.html"));
    EXPECT_TRUE(waitForPage(web));
    stackOf(shell, 0)->popToRootViewControllerAnimated(false);

    const size_t before = depth();
    // None of these may open a screen: page 2 has no link, 3 is one past the last page, and -1
    // lies before the first.
    banner->didSelectBannerAtIndex(*banner->bannerView(), 2);
    banner->didSelectBannerAtIndex(*banner->bannerView(), 3);
    banner->didSelectBannerAtIndex(*banner->bannerView(), -1);
    topScreen();
    EXPECT_EQ(depth(), before);
}

TEST_F(BannerModuleTest, TimedPagingStopsWhenTheModuleGoes) {
    // Held outside the block so that the banner can still be asked about its paging after the test
    // has let go of the module view that owned it.
    std::shared_ptr<KZBannerView> bannerView;
    {
        auto views = showModule(pictureModule("pic:2", {pic(), pic()}));
        bannerView = std::dynamic_pointer_cast<BannerImageTextModuleView_iPhone>(views.at(0))->bannerView();
        EXPECT_TRUE(bannerView->autoScroll());
        views[0]->removeFromSuperview();
    }
    EXPECT_FALSE(bannerView->autoScroll());
}

using NavBarModuleTest = ModuleFixture;

TEST_F(NavBarModuleTest, IconsShareTheRowInEqualColumnsWithCaptionsBelow) {
    const Value record = pictureModule("navbar:1", {pic({{"title", "Fresh"}, {"desc", "daily"}}), pic(), pic(), pic(),
                                                    pic({{"text", "Only"}, {"title", "Hidden"}, {"desc", "Hidden"}})});
    ASSERT_EQ(rowCount(record), 1u);
    // The height is 8 above the picture, 40 for a picture without sizes, 25 for the title and 20
    // for the description.
    EXPECT_DOUBLE_EQ(rowHeight(record, 0), 93);
    const auto bar = pictures(showModule(record).at(0));
    const auto& buttons = bar->imageButtonList();
    ASSERT_EQ(buttons.size(), 5u);
    // Five columns with gaps of 8 leave (320 - 6 × 8) / 5 = 54.4 for each, rounded up to 55. A
    // step is therefore 63, and the last column ends at 315.
    const CGFloat lefts[] = {8, 71, 134, 197, 260};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(buttons[i]->frame().origin.x, lefts[i]) << i;
        EXPECT_EQ(buttons[i]->frame().size.width, 55) << i;
    }
    EXPECT_EQ(buttons[0]->frame(), CGRectMake(8, 8, 55, 93 - 8 - 25 - 20));
    EXPECT_EQ(buttons[1]->frame(), CGRectMake(71, 8, 55, 85)) << "an item without captions fills the column";
    EXPECT_EQ(bar->titleLabelList()[0]->frame(), CGRectMake(8, 48, 55, 25));
    EXPECT_EQ(bar->descLabelList()[0]->frame(), CGRectMake(8, 73, 55, 20));
    EXPECT_EQ(bar->titleLabelList()[4]->text(), "Only");
    EXPECT_EQ(bar->descLabelList()[4]->text(), "") << "\"text\" is the only caption";
    EXPECT_EQ(buttons[0]->beforeContentMode(), UIViewContentMode::ScaleAspectFit);

    const Value bare = pictureModule("navbar:1", {sized(100, 50), pic()});
    // The first picture is twice as wide as high and gets 20, half of the 40 that an unsized one
    // gets. The other 8 is the space above it, and no caption adds to it.
    EXPECT_DOUBLE_EQ(rowHeight(bare, 0), 20 + 8);
    EXPECT_DOUBLE_EQ(rowHeight(pictureModule("navbar:1", {pic({{"text", ""}, {"title", "t"}})}), 0), 48)
        << "an empty \"text\" still rules out the title";
}

TEST_F(NavBarModuleTest, IconsComeFromImgWheneverTheRecordHasIt) {
    const std::string red = picture("red", UIColor::redColor());
    // The presence of "img" decides, not its content: the second item's empty "img" leaves it
    // without an address although its "image" is good. Only the third item, which has no "img",
    // falls back to "image".
    const Value record = pictureModule("navbar:1", {pic({{"img", red}, {"image", "x"}}), pic({{"img", ""}, {"image", red}}),
                                                    pic({{"image", red}})});
    const auto bar = pictures(showModule(record).at(0));
    EXPECT_EQ(bar->imageButtonList()[0]->imageUrl(), red);
    EXPECT_EQ(bar->imageButtonList()[1]->imageUrl(), std::nullopt);
    EXPECT_EQ(bar->imageButtonList()[2]->imageUrl(), red);
}

TEST_F(NavBarModuleTest, TheFourColumnBarWrapsDoubleItemsAndRulesItsCells) {
    // The row has four columns of 80, and an item's space is the number of columns it takes. A
    // vertical line stands at the right edge of each item unless that edge is the screen's own at
    // 320: spaces 1 and 2 end at 80 and 240, so both get a line and the fourth column stays empty.
    struct Case {
        const char* what;
        std::vector<NSInteger> spaces;
        NSUInteger rows;
        std::vector<std::vector<CGRect>> buttonFrames;   // per row, without the heights
        std::vector<std::vector<CGFloat>> verticals;     // per row
    } cases[] = {
        {"a double item met in the fourth column is drawn single",
         {1, 1, 1, 2, 1},
         2,
         {{CGRectMake(0, 0, 80, 0), CGRectMake(80, 0, 80, 0), CGRectMake(160, 0, 80, 0), CGRectMake(240, 0, 80, 0)},
          {CGRectMake(0, 0, 80, 0)}},
         {{80, 160, 240}, {80}}},
        {"two double items", {2, 2}, 1, {{CGRectMake(0, 0, 160, 0), CGRectMake(160, 0, 160, 0)}}, {{160}}},
        {"a double item ends the row", {1, 2}, 1, {{CGRectMake(0, 0, 80, 0), CGRectMake(80, 0, 160, 0)}}, {{80, 240}}},
        {"three double items", {2, 2, 2}, 2, {{CGRectMake(0, 0, 160, 0), CGRectMake(160, 0, 160, 0)}, {CGRectMake(0, 0, 160, 0)}},
         {{160}, {160}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Value> items;
        for (const NSInteger space : c.spaces) items.push_back(spaced(space));
        const Value record = pictureModule("navbar:2", items);
        ASSERT_EQ(rowCount(record), c.rows);
        const auto views = showModule(record);
        ASSERT_EQ(views.size(), c.rows);
        for (size_t row = 0; row < views.size(); ++row) {
            const auto& buttons = pictures(views[row])->imageButtonList();
            ASSERT_EQ(buttons.size(), c.buttonFrames[row].size()) << row;
            for (size_t i = 0; i < buttons.size(); ++i) {
                // The height is checked on its own and then cleared in this copy, because the
                // table gives its frames with height 0. Without sizes it is 80 for single and
                // double items alike.
                CGRect frame = buttons[i]->frame();
                EXPECT_EQ(frame.size.height, 80);
                frame.size.height = 0;
                EXPECT_EQ(frame, c.buttonFrames[row][i]) << row << "/" << i;
            }
            EXPECT_EQ(lineLefts(views[row], true), c.verticals[row]) << row;
            // Each row after the first has horizontal lines over all four columns, even where a
            // column holds no item. The first row has none.
            EXPECT_EQ(lineLefts(views[row], false), row == 0 ? std::vector<CGFloat>{} : (std::vector<CGFloat>{0, 80, 160, 240}));
        }
        // Taken off the screen so that the views of one case do not lie under those of the next.
        for (const auto& view : views) view->removeFromSuperview();
    }
}

TEST_F(NavBarModuleTest, TheFourColumnBarsHeightFollowsItsFirstItemAndItsCaptions) {
    // Only the first item of the row counts here: it has no sizes, so the row keeps 80 and the
    // second item's 100 × 50 is ignored. Alone, that picture gives 80 × 50 / 100 = 40.
    EXPECT_DOUBLE_EQ(rowHeight(pictureModule("navbar:2", {pic(), sized(100, 50)}), 0), 80);
    EXPECT_DOUBLE_EQ(rowHeight(pictureModule("navbar:2", {sized(100, 50)}), 0), 40);
    EXPECT_DOUBLE_EQ(rowHeight(pictureModule("navbar:2", {pic({{"width", 200}, {"height", 50}, {"space", 2}})}), 0), 40)
        << "a double item's picture spans two columns";
    // The fifth item opens row 1, so its captions set that row's height. "text" adds 20 and shuts
    // out the description, while a title with a description, as below, adds 35.
    EXPECT_DOUBLE_EQ(rowHeight(pictureModule("navbar:2", {pic(), pic(), pic(), pic(), pic({{"text", "t"}, {"desc", "d"}})}), 1),
                     100);
    EXPECT_DOUBLE_EQ(rowHeight(pictureModule("navbar:2", {pic({{"title", "t"}, {"desc", "d"}})}), 0), 115);
}

using ScrollPictureModuleTest = ModuleFixture;

TEST_F(ScrollPictureModuleTest, CardsOfAFifthOverAThirdScrollAndLoadOnlyInView) {
    const std::string red = picture("red", UIColor::redColor());
    std::vector<Value> items;
    // The query gives each card an address of its own for the same picture, so a check on an
    // address shows which card it belongs to.
    for (int i = 0; i < 5; ++i) items.push_back(pic({{"cover", red + "?n=" + std::to_string(i)}, {"title", "Theme"}}));
    const Value record = pictureModule("theme:1", items);
    ASSERT_EQ(rowCount(record), 1u);
    // 288 / 3.2 = 90; no sizes: 5/6 of that, 75, then the title and 8.
    EXPECT_DOUBLE_EQ(rowHeight(record, 0), 75 + 20 + 8);
    const auto strip = std::dynamic_pointer_cast<ScrollImageTextModuleView_iPhone>(showModule(record).at(0));
    ASSERT_NE(strip, nullptr);
    // Cards of 90 with gaps of 8 make steps of 98, so five cards need 8 + 5 × 98 = 498. The height
    // of 0 leaves only sideways scrolling.
    EXPECT_EQ(strip->scrollView()->contentSize(), CGSizeMake(498, 0));
    const auto& buttons = strip->imageButtonList();
    ASSERT_EQ(buttons.size(), 5u);
    EXPECT_EQ(buttons[1]->frame(), CGRectMake(106, 0, 90, 75));
    EXPECT_EQ(buttons[1]->superview(), strip->scrollView());
    // Each line stands in the middle of a gap: the first card ends at 98, and half the gap puts
    // the line at 102. Five cards have four lines, with none after the last.
    EXPECT_EQ(lineLefts(strip->scrollView(), true), (std::vector<CGFloat>{102, 200, 298, 396}));
    // The address is escaped when it is set, so the equals sign in the query comes back as %3D.
    const auto escaped = [&](int i) { return red + "?n%3D" + std::to_string(i); };
    EXPECT_EQ(buttons[2]->imageUrl(), escaped(2));
    // Card 3 starts at 8 + 3 × 98 = 302, inside the 320 points in view, while card 4 starts at
    // 400.
    EXPECT_EQ(buttons[3]->imageUrl(), escaped(3)) << "a card partly in view loads";
    EXPECT_EQ(buttons[4]->imageUrl(), std::nullopt) << "out of view: the placeholder";
    waitForPictures();
    driver.savePNG("home-scroll-pictures");

    // 178 is the whole way, 498 - 320. Card 4 then starts at 222 on the screen, and card 0, which
    // ends at 98, lies wholly to the left.
    driver.drag(strip->scrollView(), CGPointMake(-178, 0));
    driver.settle(strip->scrollView());
    EXPECT_EQ(buttons[4]->imageUrl(), escaped(4));
    EXPECT_EQ(buttons[0]->imageUrl(), std::nullopt) << "scrolled out: dropped";
}

// Cards are 90 points wide here, but their captions are measured in 85. With the app's faces no more
// than one line fits the 20 points a caption may take, so a face small enough for two shows it: a
// caption one line wide in 90 but not in 85 takes two.
TEST_F(ScrollPictureModuleTest, CaptionsAreMeasuredFivePointsInsideTheirCard) {
    const auto face = UIFont::systemFontOfSize(8);
    const CGFloat twoLines = sizeWithFont("i\ni", face, CGSizeMake(90, 20), NSLineBreakMode::ByCharWrapping).height;
    // A single line gets a height of 15, so two lines must come out higher to be told apart, and
    // must still fit the limit of 20.
    ASSERT_GT(twoLines, 15);
    ASSERT_LE(twoLines, 20);
    // The text grows until it is just wider than 86, a point more than the 85 it is measured in,
    // and the check after the loop makes sure that it still fits in 90.
    std::string desc = "i";
    while (sizeWithFont(desc, face).width <= 86) desc += "i";
    ASSERT_LE(sizeWithFont(desc, face).width, 90) << "one line in the card's width";
    const auto strip = std::dynamic_pointer_cast<ScrollImageTextModuleView_iPhone>(
        showModule(pictureModule("category:5", {pic({{"desc", desc}}), pic({{"desc", "d"}})})).at(0));
    ASSERT_NE(strip, nullptr);
    // The labels were measured with their own font when the strip was built, so the captions have
    // to be loaded again for the new font to count.
    for (const auto& label : strip->descLabelList()) label->setFont(face);
    strip->loadModuleTextData();
    EXPECT_DOUBLE_EQ(strip->imageButtonList()[0]->frame().size.width, 90);
    EXPECT_DOUBLE_EQ(strip->descLabelList()[0]->frame().size.height, twoLines) << "two lines in 85";
    EXPECT_DOUBLE_EQ(strip->descLabelList()[1]->frame().size.height, 15);
}

TEST_F(ScrollPictureModuleTest, AStripWithoutPicturesHasNoRowAndSizedPicturesSetTheHeight) {
    EXPECT_EQ(rowCount(pictureModule("category:5", {})), 0u);
    // Unlike in the four column bar, the first item with sizes sets the height, not the first
    // item: 90 × 180 / 90 = 180, and 8 more.
    EXPECT_DOUBLE_EQ(rowHeight(pictureModule("category:5", {pic(), sized(90, 180)}), 0), 180 + 8);
    EXPECT_DOUBLE_EQ(rowHeight(pictureModule("category:5", {pic({{"desc", "d"}})}), 0), 75 + 15 + 8);
}

TEST_F(ScrollPictureModuleTest, ModulesOfThisFamilyRenderTogether) {
    const std::string red = picture("red", UIColor::redColor(), CGSizeMake(64, 32));
    const std::string blue = picture("blue", UIColor::blueColor());
    const std::string green = picture("green", UIColor::greenColor());
    const std::string orange = picture("orange", UIColor::orangeColor());
    // showModule places each module at top and moves top on to its lower edge. The saved values
    // are the tops of the modules that follow, and the samples are taken relative to them.
    CGFloat top = 0;
    showModule(pictureModule("pic:2", {pic({{"pic_url", red}, {"width", 640}, {"height", 256}}), pic({{"pic_url", blue}})}), top);
    const CGFloat navTop = top;
    showModule(pictureModule("navbar:1", {pic({{"img", blue}, {"text", "Fresh"}}), pic({{"img", green}, {"text", "Fruit"}}),
                                          pic({{"img", orange}, {"text", "Meat"}}), pic({{"img", red}, {"text", "Wine"}})}),
               top);
    const CGFloat gridTop = top;
    showModule(pictureModule("navbar:2", {pic({{"img", green}, {"space", 2}, {"title", "Garden"}}), pic({{"img", blue}, {"title", "Home"}}),
                                          pic({{"img", orange}, {"title", "Toys"}}), pic({{"img", red}, {"title", "Books"}})}),
               top);
    const CGFloat stripTop = top;
    std::vector<Value> cards;
    for (const auto& url : {orange, blue, green, red, blue}) cards.push_back(pic({{"cover", url}, {"title", "Theme"}}));
    showModule(pictureModule("category:5", cards), top);
    // A module beyond the bottom of the screen would be missing from the saved picture and could
    // not be sampled.
    ASSERT_LE(top, 568);
    waitForPictures();
    const SavedScreen screen(driver.savePNG("home-banner-navigation-strip"));
    ASSERT_TRUE(screen.loaded());
    EXPECT_TRUE(near(screen.at(160, 60), Pixel{255, 0, 0, 255}, 8)) << "the banner's first page";
    // 28 is the 8 above the icon and half of its 40. The caption below starts at 8 + 40 = 48.
    EXPECT_TRUE(near(screen.at(35, navTop + 28), Pixel{0, 0, 255, 255}, 8)) << "the first icon";
    EXPECT_GT(screen.count(CGRectMake(8, navTop + 48, 55, 25), isDarkTextPixel), 5) << "its caption";
    // The middle of the double item, which is 160 wide with a picture 80 high.
    EXPECT_TRUE(near(screen.at(80, gridTop + 40), Pixel{0, 255, 0, 255}, 8)) << "the double item";
    // The first card starts at 8 and is 90 wide, so 53 is its middle, and 37 is about half of the
    // picture's 75.
    EXPECT_TRUE(near(screen.at(53, stripTop + 37), Pixel{255, 127, 0, 255}, 8)) << "the strip's first card";
}

}  // namespace
