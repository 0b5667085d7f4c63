/*
 * Checks how a table row lays out, styles and marks a set of word buttons and reports taps on
 * them. A fixture builds the row with a recording delegate; the parameterized test feeds it a
 * screen width, an item width and words, then compares the button frames with worked ones. The
 * other tests measure text widths and follow the mark and the taps. Item width and font are set
 * before the words, so they are in place when the buttons are laid out.
 */
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/StyleGuide_iPhone.h"
#include "common/UIImage+Addition.h"
#include "goods/SearchItemTableViewCell_iPhone.h"
#include "goods/SearchItemTableViewCell_iPhoneDelegate.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableViewCellContentView.h"
#include "tests/support/ui/WhiteScreenTest.h"

namespace {

// Keeps the reported positions in the order they come, so a test can compare the whole sequence
// and notice a missing or doubled report.
class RecordingWordDelegate : public SearchItemTableViewCell_iPhoneDelegate {
public:
    void didSelectCellWithIndex(SearchItemTableViewCell_iPhone&, NSInteger index) override { taps.push_back(index); }
    std::vector<NSInteger> taps;
};

// Four words, because three third-width buttons fill a line and the fourth shows the wrap.
const std::vector<std::string> kItemWords{"Milk", "Rice", "Tea", "Coffee"};

class SearchItemTableViewCellTest : public WhiteScreenTest<> {
protected:
    std::shared_ptr<SearchItemTableViewCell_iPhone> makeRow() {
        auto row = make<SearchItemTableViewCell_iPhone>(&SearchItemTableViewCell_iPhone::initWithStyle,
                                                        UITableViewCellStyle::Default, "words");
        row->setDelegate(delegate);
        return row;
    }
    // Copies the frames in the order of buttons(), which the tests match against the order of the
    // words.
    std::vector<CGRect> frames(const SearchItemTableViewCell_iPhone& row) const {
        std::vector<CGRect> found;
        for (const auto& button : row.buttons()) found.push_back(button->frame());
        return found;
    }

    // Must stay declared before row: members are initialized in declaration order, and row's
    // initializer calls makeRow(), which hands this pointer over.
    std::shared_ptr<RecordingWordDelegate> delegate = std::make_shared<RecordingWordDelegate>();
    std::shared_ptr<SearchItemTableViewCell_iPhone> row = makeRow();
};

// One layout to try. The frames stand in the order of the words, one for each, and name becomes
// part of the test's name, so it may hold only letters, digits and underscores.
struct LayoutCase {
    const char* name;
    CGFloat screenWidth;
    CGFloat itemWidth;   // 0: each word its own width
    std::vector<std::string> words;
    std::vector<CGRect> frames;
    CGFloat height;
};
// GoogleTest finds this by argument lookup and prints the case's name on a failure instead of the
// raw bytes of the struct.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class SearchItemLayoutTest : public SearchItemTableViewCellTest, public ::testing::WithParamInterface<LayoutCase> {};

// Each row is 320 wide; only the main screen's width breaks the lines.
TEST_P(SearchItemLayoutTest, ButtonsWrapAgainstTheMainScreensWidth) {
    const auto& c = GetParam();
    // Set before the words are handed over, so that the wanted width is in place when the buttons
    // are laid out.
    UIScreen::mainScreen()->setBounds(CGRectMake(0, 0, c.screenWidth, 568));
    row->setItemWith(c.itemWidth);
    row->setDataSource(c.words);
    const auto laidOut = frames(*row);
    // Stops here on a different count, as the loop below would otherwise index past the end of the
    // expected frames.
    ASSERT_EQ(laidOut.size(), c.frames.size());
    for (size_t i = 0; i < laidOut.size(); ++i) {
        // Thirds such as 256 / 3 have no exact binary value, so the same sum added in another
        // order may differ in its last bits.
        EXPECT_NEAR(laidOut[i].origin.x, c.frames[i].origin.x, 1e-9) << "button " << i;
        EXPECT_NEAR(laidOut[i].origin.y, c.frames[i].origin.y, 1e-9) << "button " << i;
        EXPECT_NEAR(laidOut[i].size.width, c.frames[i].size.width, 1e-9) << "button " << i;
        EXPECT_EQ(laidOut[i].size.height, 30);
    }
    // The static height needs no row but has to agree with the layout: one line gives 16 + 30 + 16
    // = 62, two lines give 62 + 30 + 16 = 108, and no words give 0.01.
    EXPECT_DOUBLE_EQ(SearchItemTableViewCell_iPhone::cellHeightForData(c.words, c.itemWidth, nullptr), c.height);
    // Counted in the content view itself, since a button could be listed by buttons() and yet
    // never be added, or be added twice.
    size_t shownButtons = 0;
    for (const auto& view : row->contentView()->subviews())
        shownButtons += std::dynamic_pointer_cast<UIButton>(view) ? 1 : 0;
    EXPECT_EQ(shownButtons, c.words.size());
}

// A third of what four gaps of 16 leave: (320 - 64) / 3 is about 85.33, and the third button then
// ends at 304, exactly 16 before the edge.
constexpr CGFloat kThird320 = (320.0 - 64) / 3;
constexpr CGFloat kThird375 = (375.0 - 64) / 3;

// Buttons start at 16 with gaps of 16, so a second line lies at 16 + 30 + 16 = 62. With 64-wide
// items a fourth button would span 256 to 320: on a 320 screen that leaves no right margin and it
// wraps, on 375 it stays on the first line.
INSTANTIATE_TEST_SUITE_P(
    Layouts, SearchItemLayoutTest,
    ::testing::Values(
        LayoutCase{"EmptyHasNoButtons", 320, 0, {}, {}, 0.01},
        LayoutCase{"ThirdsMakeThreeALine",
                   320,
                   kThird320,
                   kItemWords,
                   {CGRectMake(16, 16, kThird320, 30), CGRectMake(32 + kThird320, 16, kThird320, 30),
                    CGRectMake(48 + 2 * kThird320, 16, kThird320, 30), CGRectMake(16, 62, kThird320, 30)},
                   62 + 30 + 16},
        LayoutCase{"ThirdsOfAWiderScreen",
                   375,
                   kThird375,
                   kItemWords,
                   {CGRectMake(16, 16, kThird375, 30), CGRectMake(32 + kThird375, 16, kThird375, 30),
                    CGRectMake(48 + 2 * kThird375, 16, kThird375, 30), CGRectMake(16, 62, kThird375, 30)},
                   108},
        LayoutCase{"SixtyFourLeavesNoRoomForAFourth",
                   320,
                   64,
                   kItemWords,
                   {CGRectMake(16, 16, 64, 30), CGRectMake(96, 16, 64, 30), CGRectMake(176, 16, 64, 30),
                    CGRectMake(16, 62, 64, 30)},
                   108},
        LayoutCase{"SixtyFourFitsFourOnAWiderScreen",
                   375,
                   64,
                   kItemWords,
                   {CGRectMake(16, 16, 64, 30), CGRectMake(96, 16, 64, 30), CGRectMake(176, 16, 64, 30),
                    CGRectMake(256, 16, 64, 30)},
                   62},
        LayoutCase{"ALongWordIsCutToTheScreenLess32",
                   320,
                   0,
                   {std::string(80, 'W'), std::string(60, 'W')},
                   {CGRectMake(16, 16, 288, 30), CGRectMake(16, 62, 288, 30)},
                   108}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

// Words take their own width plus 32: the case above leaves the second one's width to measure here.
TEST_F(SearchItemTableViewCellTest, AWordsButtonIsItsTextRoundedUpPlus32InTheRowsFont) {
    const auto font = UIFont::systemFontOfSize(13);
    row->setTextFont(font);
    row->setDataSource({"Tea", "Green tea"});
    const auto laidOut = frames(*row);
    ASSERT_EQ(laidOut.size(), 2u);
    // The cast to float comes before rounding up, so a width a hair above a whole number in double
    // does not gain a point. A width of 20.3 gives 21 + 32 = 53.
    const CGFloat tea = std::ceil(static_cast<float>(sizeWithFont("Tea", font).width)) + 32;
    const CGFloat greenTea = std::ceil(static_cast<float>(sizeWithFont("Green tea", font).width)) + 32;
    EXPECT_EQ(laidOut[0], CGRectMake(16, 16, tea, 30));
    EXPECT_EQ(laidOut[1], CGRectMake(16 + tea + 16, 16, greenTea, 30));
    EXPECT_EQ(row->buttons()[1]->titleLabel()->font(), font);
    EXPECT_DOUBLE_EQ(SearchItemTableViewCell_iPhone::cellHeightForData({"Tea", "Green tea"}, 0, font), 62);

    // A fresh row, because the first one already has a font set.
    auto plain = makeRow();
    plain->setDataSource({"Tea"});
    const auto normal = StyleGuide_iPhone::normalFontStyle();
    EXPECT_EQ(plain->buttons()[0]->titleLabel()->font()->fontName(), normal->fontName()) << "no font: the normal one";
    EXPECT_EQ(plain->buttons()[0]->titleLabel()->font()->pointSize(), normal->pointSize());
}

TEST_F(SearchItemTableViewCellTest, ButtonsAreRoundedWordsGreyOrRedMarked) {
    // A word far too long for its button, so the truncation mode asserted below matters.
    row->setDataSource({std::string(80, 'W')});
    const auto& button = row->buttons().at(0);
    EXPECT_EQ(button->tag(), 0);
    EXPECT_TRUE(button->isExclusiveTouch());
    EXPECT_EQ(button->titleLabel()->lineBreakMode(), NSLineBreakMode::ByTruncatingTail);
    EXPECT_TRUE(button->titleColorForState(UIControlStateNormal)->isEqual(*StyleGuide_iPhone::darkTextColor()));
    EXPECT_TRUE(button->titleColorForState(UIControlStateHighlighted)
                    ->isEqual(*StyleGuide_iPhone::highlightedDarkTextColor()));
    EXPECT_TRUE(button->titleColorForState(UIControlStateSelected)->isEqual(*UIColor::redColor()));
    // Both images must exist first, as one missing image would also count as different from the
    // other.
    ASSERT_TRUE(button->backgroundImageForState(UIControlStateNormal));
    ASSERT_TRUE(button->backgroundImageForState(UIControlStateSelected));
    EXPECT_NE(button->backgroundImageForState(UIControlStateNormal),
              button->backgroundImageForState(UIControlStateSelected));
    EXPECT_TRUE(row->backgroundColor()->isEqual(*UIColor::clearColor()));
    EXPECT_TRUE(row->contentView()->backgroundColor()->isEqual(*UIColor::clearColor()));
    EXPECT_EQ(row->selectedIndex(), -1);
}

TEST_F(SearchItemTableViewCellTest, OneButtonAtMostIsMarkedAndTheMarkSurvivesANewList) {
    row->setDataSource(kItemWords);
    // Reads the buttons anew at each call, so it also sees those made for a later list.
    const auto marked = [&] {
        std::vector<bool> flags;
        for (const auto& button : row->buttons()) flags.push_back(button->isSelected());
        return flags;
    };
    EXPECT_EQ(marked(), std::vector<bool>(4, false));
    row->setSelectedIndex(2);
    EXPECT_EQ(marked(), (std::vector<bool>{false, false, true, false}));
    // The last position is 3, so 4 names no word, and the mark on 2 has to go as well.
    row->setSelectedIndex(4);
    EXPECT_EQ(marked(), std::vector<bool>(4, false)) << "a position past the words marks none";
    row->setSelectedIndex(1);
    // The index belongs to the row and not to a button: position 1 is marked again among the new
    // words.
    row->setDataSource({"Bread", "Cheese", "Eggs"});
    EXPECT_EQ(marked(), (std::vector<bool>{false, true, false}));
}

TEST_F(SearchItemTableViewCellTest, TheSameWordsAgainKeepTheButtonsAndNoWordsRemoveThem) {
    row->setDataSource(kItemWords);
    const auto buttons = row->buttons();
    // A separate vector with equal contents, so the row has to compare the words themselves to
    // keep its buttons.
    row->setDataSource(std::vector<std::string>(kItemWords));
    EXPECT_EQ(row->buttons(), buttons);
    row->setDataSource({});
    EXPECT_TRUE(row->contentView()->subviews().empty());
}

TEST_F(SearchItemTableViewCellTest, ATapReportsItsWordsPositionAndLeavesTheMarkToTheOwner) {
    // 108 is the height of two lines, which four third-width words need.
    row->setFrame(CGRectMake(0, 100, 320, 108));
    row->setItemWith(kThird320);
    row->setDataSource(kItemWords);
    row->setSelectedIndex(3);
    root->addSubview(row);

    ASSERT_TRUE(driver.tapText("Tea"));
    ASSERT_TRUE(driver.tapText("Coffee"));
    EXPECT_EQ(delegate->taps, (std::vector<NSInteger>{2, 3})) << "the marked one too";
    EXPECT_EQ(row->selectedIndex(), 3);
    // The tap on Tea was reported, yet the mark stays on 3 until the owner moves it.
    EXPECT_FALSE(row->buttons()[2]->isSelected());

    // Drops the fixture's reference while the row stays on screen; the tap on Milk still has to
    // land without a recorder to report to.
    delegate.reset();
    EXPECT_TRUE(driver.tapText("Milk")) << "nobody listening";
}

}  // namespace
