/*
 * Checks the picture modules of the home page, from row counts and heights to frames, hairlines
 * and drawn pixels. The size tests go through the class object for the record's type and need no
 * view. The layout tests show a module and read the buttons, labels and lines of its row views,
 * and the render tests save the screen and sample colours at points worked out from those same
 * sizes. The expected numbers hold for a width of 320 points. PictureGridTest covers the even
 * columns, MixedPictureTest the layouts that mix large and small pictures.
 */
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZButton.h"
#include "common/StyleGuide_iPhone.h"
#include "home/DoubleImageTextModuleView_iPhone.h"
#include "home/FourAndSingleImageTextModuleView_iPhone.h"
#include "home/FourImageTextModuleView_iPhone.h"
#include "home/ImageTextModuleView_iPhone.h"
#include "home/OneLeftAndTwoRightImageTextModuleView_iPhone.h"
#include "home/SingleAndDoubleImageTextModuleView_iPhone.h"
#include "home/SingleImageTextModuleView_iPhone.h"
#include "home/ThreeImageTextModuleView_iPhone.h"
#include "home/TwoLeftAndOneRightImageTextModuleView_iPhone.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "tests/core/SavedScreen.h"
#include "tests/home/ModuleFixture.h"

namespace {

// A picture record with an optional pixel size.
Value gridPic(double width = 0, double height = 0) {
    Value p = Value::mutableDictionary();
    // A size of zero or less leaves the key out. A record that really holds such a value is made
    // by setting it through with().
    if (width > 0) p.setObject(Value(width), "width");
    if (height > 0) p.setObject(Value(height), "height");
    return p;
}
// Returns the record it has changed, so that calls can be nested to set several keys. The record
// has to be mutable, as those from gridPic are.
Value with(Value p, const char* key, const Value& value) {
    p.setObject(value, key);
    return p;
}
std::vector<Value> pics(int n, double width = 0, double height = 0) {
    std::vector<Value> made;
    for (int i = 0; i < n; ++i) made.push_back(gridPic(width, height));
    return made;
}

std::shared_ptr<ImageTextModuleView_iPhone> gridPictures(const std::shared_ptr<ModuleView_iPhone>& view) {
    return std::dynamic_pointer_cast<ImageTextModuleView_iPhone>(view);
}

// The hairlines a picture module laid on itself (image views among its own subviews).
std::vector<CGRect> hairlines(const std::shared_ptr<UIView>& view) {
    std::vector<CGRect> lines;
    // Only direct subviews are looked at, so an image view inside a picture button does not count
    // as a line. The frames come in subview order, and the tests compare them in that order.
    for (const auto& subview : view->subviews()) {
        if (std::dynamic_pointer_cast<UIImageView>(subview) && !subview->isHidden()) lines.push_back(subview->frame());
    }
    return lines;
}

// Takes the same way as a table would: type text to code, code to class object, and that object's
// answer for the row.
double gridRowHeight(const Value& record, NSUInteger row) {
    return ModuleViewClass::classForType(ModuleView_iPhone::moduleTypeForData(record))->moduleHeightForData(record, row);
}
NSUInteger gridRowCount(const Value& record) {
    return ModuleViewClass::classForType(ModuleView_iPhone::moduleTypeForData(record))->moduleRowCountForData(record);
}

using PictureGridTest = ModuleFixture;

TEST_F(PictureGridTest, RowsAndHeightsFollowColumnsSizesAndCaptions) {
    // A row is its picture height rounded up, plus 20 if the module has a title, 15 if it has a
    // description, and the gaps: 8 for one to three columns, 16 for four. Column widths are 304,
    // 148, 96 and 70. So "pic:9" gives 304 / 3 = 101.33, rounded up to 102, plus 8; "pic:10" gives
    // 96 * 1.5 = 144, plus 8; and a captioned "pic:4" gives 70 + 20 + 15 + 16 = 121.
    const struct {
        const char* what;
        Value record;
        std::vector<double> heights;
    } cases[] = {
        // A one-column picture without size is half as high as wide; the other grids square.
        {"one column, no sizes", pictureModule("pic:1", pics(2)), {152 + 8, 152 + 8}},
        {"one column, 2:1", pictureModule("pic:9", pics(1, 600, 200)), {std::ceil(304.0 / 3) + 8}},
        {"two columns of 5", pictureModule("pic:5", pics(5)), {156, 156, 156}},
        {"three columns", pictureModule("pic:6", pics(4)), {104, 104}},
        {"three columns, pic:10", pictureModule("pic:10", pics(1, 100, 150)), {144 + 8}},
        {"four columns", pictureModule("pic:4", pics(5)), {86, 86}},
        // Each row takes its ratio from its own first sized picture.
        {"four columns, ratio per row", pictureModule("pic:8", {gridPic(), gridPic(100, 50), gridPic(), gridPic(), gridPic(), gridPic(200, 300)}),
         {35 + 16, 105 + 16}},
        // Captions anywhere in the module make every row taller.
        {"a title in the last row", pictureModule("category:1", {gridPic(), gridPic(), gridPic(), gridPic(), with(gridPic(), "pic_name", "Tea")}),
         {106, 106}},
        {"a fall-back title and description",
         pictureModule("pic:4", {with(gridPic(), "title", "Tea"), with(gridPic(), "desc", "Green")}), {121}},
        {"fall-backs belong to the four-column grid only",
         pictureModule("pic:5", {with(gridPic(), "title", "Tea"), with(gridPic(), "desc", "Green")}), {156}},
        {"a description only", pictureModule("pic:6", {with(gridPic(), "pic_desc", "d")}), {119}},
        {"empty captions count for nothing", pictureModule("pic:1", {with(with(gridPic(), "pic_name", ""), "pic_desc", "")}), {160}},
        {"sizes in text", pictureModule("pic:5", {with(with(gridPic(), "width", "296"), "height", "148")}), {74 + 8}},
        {"a zero or negative size is no size", pictureModule("pic:5", {with(gridPic(100, 0), "height", -5)}), {156}},
        // Past what a float holds, a size or the ratio of two would make the row of no height or endless.
        {"a size past a float is no size", pictureModule("pic:5", {with(with(gridPic(), "width", "1e39"), "height", "1e39")}), {156}},
        {"a height past a float is no size", pictureModule("pic:5", {with(with(gridPic(), "width", 1), "height", "1e39")}), {156}},
        {"a ratio past a float is no size", pictureModule("pic:5", {with(with(gridPic(), "width", "1e-30"), "height", "1e30")}), {156}},
        {"a ratio below a float is no size", pictureModule("pic:5", {with(with(gridPic(), "width", "1e30"), "height", "1e-30")}), {156}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The list has one height per row, so its length is the expected row count as well. The
        // check has to stop the case here, since the loop would otherwise ask for rows that do not
        // exist.
        ASSERT_EQ(gridRowCount(c.record), c.heights.size());
        for (NSUInteger row = 0; row < c.heights.size(); ++row) EXPECT_DOUBLE_EQ(gridRowHeight(c.record, row), c.heights[row]) << row;
    }
}

TEST_F(PictureGridTest, PicturesComeFromDataElsePicturesAndAModuleWithoutThemHasNoRows) {
    // One picture under "data" against five under "pictures" makes the source visible in the row
    // count: one row of four columns for the first, two for the second.
    const Value both = moduleRecord("pic:4", Value::dictionary({{"data", Value::array({gridPic()})},
                                                                 {"pictures", Value::array({gridPic(), gridPic(), gridPic(), gridPic(), gridPic()})}}));
    EXPECT_EQ(gridRowCount(both), 1u) << "\"data\" wins over \"pictures\"";
    const Value fallback = moduleRecord("pic:4", Value::dictionary({{"pictures", Value::array({gridPic(), gridPic(), gridPic(), gridPic(), gridPic()})}}));
    EXPECT_EQ(gridRowCount(fallback), 2u);

    for (const char* type : {"pic:1", "pic:5", "pic:6", "pic:4", "pic:8", "pic:3", "pic:11", "pic:13", "pic:14"}) {
        // Covers "data" that is missing, an empty list, text or null, and a module whose content
        // is itself unset, text or a list.
        for (const Value& data : {Value(), Value::dictionary(), Value::dictionary({{"data", Value::array()}}),
                                  Value::dictionary({{"data", "pictures"}}), Value::dictionary({{"data", Value::null()}}),
                                  Value("data"), Value::array({gridPic()})}) {
            SCOPED_TRACE(std::string(type) + " " + data.description());
            const Value record = moduleRecord(type, data);
            EXPECT_EQ(gridRowCount(record), 0u);
            // Shown anyway (a table asks a row that was there a moment ago): blank, and taps do nothing.
            auto view = ModuleViewClass::classForType(ModuleView_iPhone::moduleTypeForData(record))
                            ->makeViewWithFrame(CGRectMake(0, 0, 320, 100));
            // Row 2 lies past any picture, so the view has to end up with no items instead of
            // reading beyond the list.
            view->setRowIndex(2);
            view->setModuleInfo(record);
            // The view was not added to a screen, so its layout is run by hand.
            view->layoutSubviews();
            EXPECT_EQ(gridPictures(view)->itemCount(), 0);
            EXPECT_TRUE(gridPictures(view)->imageButtonList().empty());
            EXPECT_EQ(gridPictures(view)->pictureCount(), 0u);
        }
    }
}

TEST_F(PictureGridTest, PictureRecordsOfAnyShapeNeverBreakARow) {
    // Elements that are no dictionary, and values of every wrong kind.
    const std::vector<Value> odd = {Value("x"), Value(3), Value::null(), Value::array({gridPic()}),
                                    Value::dictionary({{"pic_url", 5}, {"pic_name", Value::array()}, {"width", "wide"},
                                                       {"height", 1e300}, {"type", Value::dictionary()}, {"href_value", 1.5}}),
                                    Value::dictionary({{"width", 1e-300}, {"height", 1e300}})};
    for (const char* type : {"pic:1", "pic:5", "pic:6", "pic:4", "pic:8", "pic:3", "pic:11", "pic:13", "pic:14"}) {
        SCOPED_TRACE(type);
        const Value record = pictureModule(type, odd);
        const auto views = showModule(record);
        // The number of shown views has to match the class object's count even for such records,
        // because a table relies on both agreeing.
        EXPECT_EQ(views.size(), gridRowCount(record));
        for (const auto& view : views) {
            // The actions are sent straight to the buttons, so they arrive even if a button has an
            // odd or empty frame.
            for (const auto& button : gridPictures(view)->imageButtonList()) button->sendActionsForControlEvents(UIControlEventTouchUpInside);
        }
        driver.runUntilIdle();
        // Clears the screen before the next type is shown.
        for (const auto& view : views) view->removeFromSuperview();
    }
    // Only the root is left on the stack, so none of the taps opened a screen.
    EXPECT_EQ(depth(), 1u) << "no record here names a link";
}

TEST_F(PictureGridTest, TheFourColumnGridPlacesPicturesAndCaptionsAndShortensOnlyCaptionedPictures) {
    const Value record = pictureModule("pic:4", {with(gridPic(), "pic_name", "Tea"), gridPic(),
                                                 with(with(gridPic(), "pic_name", "Rice"), "pic_desc", "Fresh"), gridPic(),
                                                 with(gridPic(), "desc", "Old")});
    const auto views = showModule(record);
    ASSERT_EQ(views.size(), 2u);
    const auto row = gridPictures(views[0]);
    ASSERT_EQ(row->imageButtonList().size(), 4u);
    EXPECT_EQ(row->itemCount(), 4);
    // The sum is 121. The row keeps room for a title and a description because the module has both
    // somewhere, but a picture gives up only the height of its own captions: of the 105 points
    // between the margins the four pictures keep 85, 105, 70 and 105.
    const double height = 70 + 20 + 15 + 16;
    EXPECT_DOUBLE_EQ(row->frame().size.height, height);
    const auto& buttons = row->imageButtonList();
    EXPECT_EQ(buttons[0]->frame(), CGRectMake(8, 8, 70, height - 16 - 20));
    EXPECT_EQ(buttons[1]->frame(), CGRectMake(86, 8, 70, height - 16)) << "a picture without captions fills the room";
    EXPECT_EQ(buttons[2]->frame(), CGRectMake(164, 8, 70, height - 16 - 35));
    EXPECT_EQ(buttons[3]->frame(), CGRectMake(242, 8, 70, height - 16));
    // The title starts where its picture ends: 8 + 85 = 93, which is the same as 8 + height - 36.
    EXPECT_EQ(row->titleLabelList()[0]->frame(), CGRectMake(8, 8 + height - 36, 70, 20));
    EXPECT_EQ(row->titleLabelList()[2]->text(), "Rice");
    EXPECT_EQ(row->descLabelList()[2]->frame(), CGRectMake(164, CGRectGetMaxY(row->titleLabelList()[2]->frame()), 70, 15));
    // The first picture has a title but no description, so its description label takes no height.
    EXPECT_EQ(row->descLabelList()[0]->frame().size.height, 0);

    // The second row: one picture whose only caption is the fall-back description.
    const auto second = gridPictures(views[1]);
    ASSERT_EQ(second->imageButtonList().size(), 1u);
    // This record has "desc" and no "pic_desc"; the four-column grid falls back to the plain key.
    EXPECT_EQ(second->descLabelList()[0]->text(), "Old");
    EXPECT_EQ(second->descLabelList()[0]->frame().origin.y, CGRectGetMaxY(second->imageButtonList()[0]->frame()))
        << "a lone description sits right under its picture";
}

// A description takes at most 20 points, and two lines of the small face need more: a long one keeps
// to the one line of a short one, and the picture above keeps its height.
TEST_F(PictureGridTest, ALongDescriptionStaysWithinTwentyPoints) {
    const std::string text = "A description long enough for two lines or more";
    // Makes sure that the text really needs more than 20 points at the column width of 148. If the
    // font ever changed so that it fitted, the checks below would pass without testing anything,
    // so the test stops here instead.
    ASSERT_GT(sizeWithFont(text, StyleGuide_iPhone::smallFontStyle(), CGSizeMake(148, 100), NSLineBreakMode::ByCharWrapping).height,
              20);
    const Value record = pictureModule("pic:5", {with(gridPic(), "pic_desc", text), with(gridPic(), "pic_desc", "Short")});
    const auto row = gridPictures(showModule(record).at(0));
    // Two square columns of 148, 15 for the descriptions and 8 below.
    EXPECT_DOUBLE_EQ(row->frame().size.height, 148 + 15 + 8);
    EXPECT_DOUBLE_EQ(row->descLabelList()[0]->frame().size.height, 15);
    EXPECT_DOUBLE_EQ(row->descLabelList()[1]->frame().size.height, 15);
    EXPECT_DOUBLE_EQ(row->imageButtonList()[0]->frame().size.height, 148);
}

TEST_F(PictureGridTest, OnlyTheLinedFourColumnGridDrawsHairlines) {
    // Six pictures fill the first row and leave two in the second. The gutter between columns 0
    // and 1 runs from 78 to 86, so its middle is 82. The four pieces of the line across, 82 + 78 +
    // 78 + 82, cover all 320 points, although the second row has just two pictures.
    const auto lined = showModule(pictureModule("pic:8", pics(6)));
    ASSERT_EQ(lined.size(), 2u);
    // Columns 70 wide: the gutters' middles lie at 82, 160 and 238.
    EXPECT_EQ(hairlines(lined[0]), (std::vector<CGRect>{CGRectMake(82, 0, 0.5, 86), CGRectMake(160, 0, 0.5, 86),
                                                        CGRectMake(238, 0, 0.5, 86)}));
    // Below the first row a line across the row's top, in four pieces, and lines left of columns 1 and 2.
    EXPECT_EQ(hairlines(lined[1]), (std::vector<CGRect>{CGRectMake(0, 0, 82, 0.5), CGRectMake(82, 0, 78, 0.5),
                                                        CGRectMake(82, 0, 0.5, 86), CGRectMake(160, 0, 78, 0.5),
                                                        CGRectMake(160, 0, 0.5, 86), CGRectMake(238, 0, 82, 0.5)}));
    // The first module is taken off the screen before the next one is shown in its place.
    for (const auto& view : lined) view->removeFromSuperview();
    // The class is the same as for "pic:8", so it must be the module's code that turns the lines
    // on.
    for (const auto& view : showModule(pictureModule("pic:4", pics(6)))) EXPECT_TRUE(hairlines(view).empty());
}

TEST_F(PictureGridTest, PicturesLoadFromTheirAddressesEscapedWithThePlaceholderFirst) {
    const std::string red = picture("red", UIColor::redColor());
    // The four records differ in where the address comes from: "pic_url", an empty "pic_url"
    // beside a "cover", a "cover" alone, and neither of them.
    const Value record = pictureModule(
        "pic:4", {with(gridPic(), "pic_url", red), with(with(gridPic(), "cover", red), "pic_url", ""), with(gridPic(), "cover", red + "?a=1 2"),
                  gridPic()});
    const auto row = gridPictures(showModule(record).at(0));
    const auto& buttons = row->imageButtonList();
    EXPECT_EQ(buttons[0]->imageUrl(), red);
    EXPECT_EQ(buttons[1]->imageUrl(), std::nullopt) << "\"cover\" stands in only for a missing \"pic_url\"";
    // In a picture address "=" is escaped along with the space, while ModuleLink::URLForLink
    // leaves "=" alone. The two ways of escaping are not interchangeable.
    EXPECT_EQ(buttons[2]->imageUrl(), red + "?a%3D1%202");
    EXPECT_EQ(buttons[3]->imageUrl(), std::nullopt);
    EXPECT_EQ(buttons[3]->beforeContentMode(), UIViewContentMode::Center);
    EXPECT_EQ(buttons[3]->endContentMode(), UIViewContentMode::ScaleAspectFill);
    EXPECT_TRUE(buttons[3]->imageForState(UIControlStateNormal)) << "the placeholder shows";
}

TEST_F(PictureGridTest, GridsRenderWithTheirPicturesAndGaps) {
    const std::string red = picture("red", UIColor::redColor(), CGSizeMake(60, 30));
    const std::string blue = picture("blue", UIColor::blueColor());
    const std::string green = picture("green", UIColor::greenColor());
    const std::string orange = picture("orange", UIColor::orangeColor());
    // An empty description counts as none, so titled() with two arguments makes a record that has
    // a title only.
    auto titled = [](const std::string& url, const char* name, const char* desc = "") {
        return with(with(with(gridPic(), "pic_url", url), "pic_name", name), "pic_desc", desc);
    };
    // showModule moves this on by the height of what it shows, so the modules stack without
    // overlapping. The copies taken between the calls are the tops that the samples below start
    // from.
    CGFloat top = 0;
    const auto single = showModule(pictureModule("pic:1", {with(with(with(gridPic(600, 150), "pic_url", red), "pic_name", "Spring fair"),
                                                               "pic_desc", "Everything for the garden")}),
                                   top);
    const CGFloat doubleTop = top;
    showModule(pictureModule("pic:5", {titled(blue, "Tea"), titled(green, "Rice")}), top);
    const CGFloat threeTop = top;
    showModule(pictureModule("pic:6", {with(gridPic(), "pic_url", orange), with(gridPic(), "pic_url", blue), with(gridPic(), "pic_url", green)}), top);
    const CGFloat fourTop = top;
    showModule(pictureModule("pic:8", {titled(blue, "Fruit", "fresh"), titled(green, "Fish", "daily"), titled(orange, "Meat", "aged"),
                                       titled(red, "Bread", "baked"), titled(green, "Milk", "cold")}),
               top);
    // The pictures arrive after the layout; a screen saved earlier could still show placeholders
    // instead of the colours sampled below.
    waitForPictures();
    const SavedScreen screen(driver.savePNG("home-picture-grids"));
    ASSERT_TRUE(screen.loaded());

    // The picture is 304 wide with a ratio of 150 / 600, so it is 76 high and y 38 is its middle.
    // Each colour check allows a difference of 8.
    EXPECT_TRUE(near(screen.at(160, 38), Pixel{255, 0, 0, 255}, 8)) << "the one-column picture";
    EXPECT_TRUE(isWhitePixel(screen.at(4, 38))) << "8-point margins";
    EXPECT_TRUE(near(screen.at(80, doubleTop + 70), Pixel{0, 0, 255, 255}, 8));
    EXPECT_TRUE(near(screen.at(240, doubleTop + 70), Pixel{0, 255, 0, 255}, 8));
    // The columns run from 8 to 156 and from 164 to 312, which leaves x 160 in the middle of the
    // gap.
    EXPECT_TRUE(isWhitePixel(screen.at(160, doubleTop + 70))) << "the gap between the columns";
    // Three columns are 96 wide, so the first has its middle at 8 + 48 = 56. In the four-column
    // row below, the middle of the first is 8 + 35 = 43.
    EXPECT_TRUE(near(screen.at(56, threeTop + 48), Pixel{255, 127, 0, 255}, 8));
    EXPECT_TRUE(near(screen.at(43, fourTop + 40), Pixel{0, 0, 255, 255}, 8)) << "four columns, 8 below the top";
    EXPECT_TRUE(isWhitePixel(screen.at(43, fourTop + 4)));
    // All of these pictures have a title and a description, so they keep 70 points of height and
    // the title begins at 8 + 70 = 78. Dark pixels are counted, as the exact shape of the letters
    // does not matter here.
    EXPECT_GT(screen.count(CGRectMake(8, fourTop + 78, 70, 20), isDarkTextPixel), 5) << "the title under the picture";
    EXPECT_EQ(single.size(), 1u);
}

using MixedPictureTest = ModuleFixture;

TEST_F(MixedPictureTest, AWidePictureAboveAPairKeepsThePairsBandEvenAlone) {
    // A row takes three pictures, so the fourth stands alone in a second one. That row still keeps
    // the 148 points of the missing pair, but has 8 points of gaps where the full row has 16.
    const Value record = pictureModule("pic:3", pics(4));
    ASSERT_EQ(gridRowCount(record), 2u);
    EXPECT_DOUBLE_EQ(gridRowHeight(record, 0), 152 + 148 + 16);
    EXPECT_DOUBLE_EQ(gridRowHeight(record, 1), 152 + 148 + 8);
    const Value captioned = pictureModule("pic:3", {with(gridPic(608, 152), "pic_name", "Wide"), with(gridPic(), "pic_desc", "left"),
                                                    with(gridPic(296, 148), "pic_name", "right")});
    // The wide picture is 304 * 152 / 608 = 76 high and has a title of 20; the pair is 74 high,
    // with 20 for the right title and 15 for the left description; with 16 of gaps this makes 221.
    EXPECT_DOUBLE_EQ(gridRowHeight(captioned, 0), 76 + 20 + 20 + 15 + 74 + 16);

    const auto views = showModule(captioned);
    const auto& buttons = gridPictures(views.at(0))->imageButtonList();
    ASSERT_EQ(buttons.size(), 3u);
    // The wide picture has margins at its sides but none above: it starts at y 0, and the pair
    // follows 8 points below its title.
    EXPECT_EQ(buttons[0]->frame(), CGRectMake(8, 0, 304, 76));
    EXPECT_EQ(buttons[1]->frame(), CGRectMake(8, 76 + 20 + 8, 148, 74)) << "the pair takes its ratio from its first sized picture";
    // Both pictures of the pair stay 74 high, although the row keeps 35 points for captions and
    // neither uses them all. The four-column grid would stretch its pictures into such spare room.
    EXPECT_EQ(buttons[2]->frame(), CGRectMake(164, 104, 148, 74));
    EXPECT_EQ(gridPictures(views[0])->titleLabelList()[0]->frame(), CGRectMake(8, 76, 304, 20));
}

TEST_F(MixedPictureTest, FourSmallPicturesAboveAWideOne) {
    // Small gridPictures without size: (320 − 40) × 0.12 = 33.6, rounded up.
    const Value four = pictureModule("pic:11", pics(4));
    ASSERT_EQ(gridRowCount(four), 1u);
    EXPECT_DOUBLE_EQ(gridRowHeight(four, 0), 34 + 16);
    // A fifth picture adds its own 140 points and 4 more of gap. Without a size it is half as high
    // as 280, the width left after five gutters of 8, and not half of the 304 it is drawn with.
    const Value five = pictureModule("pic:11", pics(5));
    EXPECT_DOUBLE_EQ(gridRowHeight(five, 0), 34 + 140 + 20);
    const Value captioned = pictureModule("pic:11", {with(gridPic(100, 50), "pic_name", "a"), gridPic(), gridPic(), gridPic(),
                                                     with(with(gridPic(280, 70), "pic_name", "w"), "pic_desc", "d"), gridPic()});
    // A row takes five pictures, so the sixth starts a second one.
    ASSERT_EQ(gridRowCount(captioned), 2u);
    // The heights are worked from 280 here too: 280 * 0.5 * 0.12 = 16.8, rounded up to 17, for the
    // small pictures, and 280 * 70 / 280 = 70 for the wide one. The captions add 20 for the small
    // title, and 20 and 15 for the wide picture's title and description.
    EXPECT_DOUBLE_EQ(gridRowHeight(captioned, 0), 17 + 20 + 20 + 15 + 70 + 20);
    // The captions of the first row do not make the second one taller, which differs from the even
    // grids, where a caption anywhere counts for all rows.
    EXPECT_DOUBLE_EQ(gridRowHeight(captioned, 1), 34 + 16);

    const auto views = showModule(five);
    const auto& buttons = gridPictures(views.at(0))->imageButtonList();
    ASSERT_EQ(buttons.size(), 5u);
    EXPECT_EQ(buttons[0]->frame(), CGRectMake(8, 8, 70, 34));
    EXPECT_EQ(buttons[3]->frame(), CGRectMake(242, 8, 70, 34));
    // The wide picture starts at 46: a margin of 8, the small row of 34 and a gap of 4.
    EXPECT_EQ(buttons[4]->frame(), CGRectMake(8, 12 + 34, 304, 140));
    EXPECT_EQ(buttons[4]->beforeContentMode(), UIViewContentMode::ScaleAspectFit);
}

TEST_F(MixedPictureTest, HalvesLayoutsSplitTheRowEdgeToEdge) {
    // One tall picture on the left; the row's ratio is that of its first sized picture, undoubled.
    const Value oneLeft = pictureModule("pic:13", {gridPic(), gridPic(320, 240), gridPic(), with(gridPic(), "title", "T"), gridPic(), gridPic()});
    // Both layouts take three pictures to a row and give each half 160 points. Here the first row
    // is 160 * 240 / 320 = 120 high, from its second picture, as the first has no size. The second
    // row has no sizes and is square. The one title in the module adds 20 to both rows.
    ASSERT_EQ(gridRowCount(oneLeft), 2u);
    EXPECT_DOUBLE_EQ(gridRowHeight(oneLeft, 0), 120 + 20);
    EXPECT_DOUBLE_EQ(gridRowHeight(oneLeft, 1), 160 + 20);
    const auto left = showModule(oneLeft);
    const auto& first = gridPictures(left.at(0))->imageButtonList();
    ASSERT_EQ(first.size(), 3u);
    // This picture has no title, so it also takes the 20 points kept for one and fills all 140.
    // The two on the right share that height, 70 each.
    EXPECT_EQ(first[0]->frame(), CGRectMake(0, 0, 160, 140));
    EXPECT_EQ(first[1]->frame(), CGRectMake(160, 0, 160, 70));
    EXPECT_EQ(first[2]->frame(), CGRectMake(160, 70, 160, 70));
    // The line across covers the right half alone, where two pictures meet; the upright one runs
    // the full height between the halves.
    EXPECT_EQ(hairlines(left[0]), (std::vector<CGRect>{CGRectMake(160, 70, 160, 0.5), CGRectMake(160, 0, 0.5, 140)}));
    EXPECT_EQ(gridPictures(left[1])->imageButtonList()[0]->frame(), CGRectMake(0, 0, 160, 180 - 20)) << "titled: shortened";
    for (const auto& view : left) view->removeFromSuperview();

    // Two stacked on the left: each row doubles the ratio of its own first picture, a half-height one.
    const Value twoLeft = pictureModule("pic:14", {gridPic(320, 80), gridPic(320, 80), gridPic(160, 160), gridPic(400, 100), gridPic(), gridPic()});
    // The first picture has a ratio of 80 / 320 = 0.25 and fills half the row's height, so the row
    // is 160 * 0.25 * 2 = 80 high. The square third picture is not asked, since a sized one came
    // before it. The second row gets the same 80 from 100 / 400.
    EXPECT_DOUBLE_EQ(gridRowHeight(twoLeft, 0), 80);
    EXPECT_DOUBLE_EQ(gridRowHeight(twoLeft, 1), 80);
    const auto right = showModule(twoLeft);
    const auto& mirrored = gridPictures(right.at(1))->imageButtonList();
    // The mirror image of the layout above: two pictures of 40 stacked on the left and one of 80
    // on the right, so the line across moves to the left half.
    EXPECT_EQ(mirrored[0]->frame(), CGRectMake(0, 0, 160, 40));
    EXPECT_EQ(mirrored[1]->frame(), CGRectMake(0, 40, 160, 40));
    EXPECT_EQ(mirrored[2]->frame(), CGRectMake(160, 0, 160, 80));
    EXPECT_EQ(hairlines(right[1]), (std::vector<CGRect>{CGRectMake(0, 40, 160, 0.5), CGRectMake(160, 0, 0.5, 80)}));
    // A third picture's own size counts undoubled.
    EXPECT_DOUBLE_EQ(gridRowHeight(pictureModule("pic:14", {gridPic(), gridPic(), gridPic(160, 80)}), 0), 80);
}

TEST_F(MixedPictureTest, HalvesLayoutsCaptionOnlyFromTitleAndDesc) {
    const Value record = pictureModule("pic:14", {with(gridPic(), "pic_name", "Ignored"), with(gridPic(), "title", "Shown"), gridPic()});
    // Only the "title" of the second picture counts, adding 20 to the square 160. The even grids
    // would have taken "pic_name" as a title, but these layouts leave it out of both the height
    // and the label.
    EXPECT_DOUBLE_EQ(gridRowHeight(record, 0), 160 + 20);
    const auto row = gridPictures(showModule(record).at(0));
    EXPECT_EQ(row->titleLabelList()[0]->text(), "");
    EXPECT_EQ(row->titleLabelList()[1]->text(), "Shown");
}

TEST_F(MixedPictureTest, MixedLayoutsRender) {
    const std::string red = picture("red", UIColor::redColor(), CGSizeMake(60, 20));
    const std::string blue = picture("blue", UIColor::blueColor());
    const std::string green = picture("green", UIColor::greenColor(), CGSizeMake(40, 80));
    const std::string orange = picture("orange", UIColor::orangeColor());
    // The two small helpers wrap with(), so a record can be read from the inside out: address
    // first, then captions, then size.
    auto at = [&](const std::string& url) { return with(gridPic(), "pic_url", url); };
    CGFloat top = 0;
    auto sized = [](Value p, double w, double h) { return with(with(p, "width", w), "height", h); };
    showModule(pictureModule("pic:3", {sized(with(at(red), "pic_name", "Wide"), 600, 150),
                                       sized(with(at(blue), "pic_name", "Left"), 100, 50), with(at(orange), "pic_name", "Right")}),
               top);
    const CGFloat fourTop = top;
    showModule(pictureModule("pic:11", {at(blue), at(orange), at(blue), at(orange)}), top);
    const CGFloat halvesTop = top;
    showModule(pictureModule("pic:13", {with(at(green), "title", "Tall"), at(blue), at(orange)}), top);
    // Samples can only be taken from what is on the screen. The rows are 76 + 20 + 20 + 74 + 16 =
    // 206, 34 + 16 = 50 and 160 + 20 = 180 high, 436 together, so they fit into 568.
    ASSERT_LE(top, 568);
    waitForPictures();
    const SavedScreen screen(driver.savePNG("home-picture-mixed"));
    ASSERT_TRUE(screen.loaded());
    EXPECT_TRUE(near(screen.at(160, 38), Pixel{255, 0, 0, 255}, 8)) << "the wide picture";
    // The pair begins at 76 + 20 + 8 = 104 and is 74 high, so 37 further down is its middle.
    EXPECT_TRUE(near(screen.at(80, 76 + 20 + 8 + 37), Pixel{0, 0, 255, 255}, 8)) << "the pair's left picture";
    EXPECT_TRUE(near(screen.at(43, fourTop + 20), Pixel{0, 0, 255, 255}, 8)) << "a small picture";
    EXPECT_TRUE(near(screen.at(80, halvesTop + 80), Pixel{0, 255, 0, 255}, 8)) << "the tall left picture";
    // The last row is 180 high, which gives each picture on the right 90 points: y 40 falls into
    // the upper one and y 130 into the lower.
    EXPECT_TRUE(near(screen.at(240, halvesTop + 40), Pixel{0, 0, 255, 255}, 8));
    EXPECT_TRUE(near(screen.at(240, halvesTop + 130), Pixel{255, 127, 0, 255}, 8));
}

}  // namespace
