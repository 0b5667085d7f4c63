/*
 * Shows a delivery section built from a dictionary row on a simulated screen and checks its
 * heights, frames, red words, taps and painted pixels. The row supplies the keywords, the summary
 * line and the list of ways, while the delivery text comes in separately through
 * modifyButtonTitle; the fixture's showSection does both in that order. A tap on the text travels
 * up to a recording screen, which stores the selector and the sender, while a tap on the summary
 * line opens a panel in the tab bar shell's view instead. Time stands on a manual clock, so a test
 * must pump the driver before it looks at anything that animates.
 */
#include "goods/GoodsDeliveryInfoView_iPhone.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZLabel.h"
#include "app/AppDelegate.h"
#include "common/StyleGuide_iPhone.h"
#include "goods/GoodsDeliveryTipViewCell_iPhone.h"
#include "goods/GoodsDeliveryTipView_iPhone.h"
#include "platform/foundation/Clock.h"
#include "platform/graphics/NSParagraphStyle.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITableView.h"
#include "tests/core/SavedScreen.h"
#include "tests/goods/SectionReportRecorder.h"
#include "tests/support/ui/UIDriver.h"

namespace {

// The height the section's label needs for a text, as the label measures it.
double textHeight(const std::string& text) {
    // The width is the screen's less 113, so 207 on a 320 point screen, the same width the layout
    // test expects of the label. The other arguments must match the section's own measuring too,
    // or every expected height built on this helper drifts from the real one. Rounding up keeps
    // the last line from being cut by a fraction of a point.
    return std::ceil(KZLabel::textSizeWithText(text, StyleGuide_iPhone::summaryFontStyle(), {}, 0,
                                               static_cast<NSInteger>(NSLineBreakMode::ByTruncatingTail), 0, 2, 0, 0,
                                               UIScreen::mainScreen()->bounds().size.width - 113)
                         .height);
}

// Starts from an address row and lays the extra pairs over it. They are set after the defaults, so
// a pair that names "type" or "source" replaces the default value.
Value addressRow(std::initializer_list<std::pair<std::string, Value>> more = {}) {
    Value row = Value::mutableDictionary({{"type", "address"}, {"source", "ht"}});
    for (const auto& [key, value] : more) row.setObject(value, key);
    return row;
}

// The pair has to differ in height at the label's width; the height test asserts this before it
// relies on it.
const char* const kShortText = "Ships to Pudong today";
const char* const kLongText =
    "Ships to Pudong, Shanghai: ordered before 16:00, delivered tomorrow; heavy goods may take two more days";

// The section two views below a screen that answers every section protocol; the screen is the only
// tab of a plain tab bar shell, the root of the application delegate's window.
class DeliverySectionTest : public ::testing::Test {
protected:
    // The delegate gets the driver's window before the shell is shown in it, so the delegate and
    // the driver speak of the same window. The panel test relies on this setup when it expects the
    // panel in the shell's view.
    void SetUp() override {
        appDelegate->setWindow(driver.window());
        UIApplication::sharedApplication()->setDelegate(appDelegate);
        shell->setViewControllers({screen});
        driver.showController(shell);
        // White behind everything lets the picture test count dark and red pixels without the
        // background adding to either.
        screen->view()->setBackgroundColor(UIColor::whiteColor());
    }

    // Puts a section on the screen with its row, its frame and its text, and returns it ready to
    // be read or tapped. The section's top ends up at y 74 on the screen: 64 for the holder and 10
    // inside it.
    std::shared_ptr<GoodsDeliveryInfoView_iPhone> showSection(const Value& row, const std::optional<std::string>& text) {
        // No title is passed, so the height comes from the row's delivery_message and not from the
        // text argument. A test whose text differs from the message gets a section whose frame
        // does not fit its label, which is fine as long as it reads only the label and the tap
        // area.
        const double height = GoodsDeliveryInfoView_iPhone::addressButtonHeightWithTitle(std::nullopt, row, "address");
        auto holder = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 64, 320, 300));
        holder->setBackgroundColor(UIColor::whiteColor());
        screen->view()->addSubview(holder);
        auto section = make<GoodsDeliveryInfoView_iPhone>(&UIView::initWithFrame, CGRectMake(0, 0, 320, 44));
        // The row goes in before the text, so that its keywords are known when the text is
        // coloured. The final frame follows the row, and the summary line must still end up placed
        // from the bottom of that new height.
        section->setGoodsInfo(row);
        section->setFrame(CGRectMake(0, 10, 320, height));
        section->modifyButtonTitle(text);
        holder->addSubview(section);
        // Lets pending layout finish before a test reads frames or taps.
        driver.runUntilIdle();
        return section;
    }
    // Returns location and length pairs in the order the label holds them, without sorting, so
    // expected lists must follow that order as well. A wrong colour fails the test but does not
    // stop the collecting, so the ranges are still compared.
    static std::vector<std::pair<NSUInteger, NSUInteger>> redRanges(const std::shared_ptr<GoodsDeliveryInfoView_iPhone>& section) {
        std::vector<std::pair<NSUInteger, NSUInteger>> ranges;
        for (const auto& entry : section->deliveryLabel()->otherTextColorInRanges()) {
            EXPECT_TRUE(entry.color->isEqual(*StyleGuide_iPhone::redTextColor()));
            ranges.emplace_back(entry.range.location, entry.range.length);
        }
        return ranges;
    }

    // Declared first because members are built in order: the manual clock is in place before the
    // driver and the views exist, and it is released after them.
    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
    UIDriver driver;
    std::shared_ptr<AppDelegate> appDelegate = make<AppDelegate>();
    std::shared_ptr<UITabBarController> shell = make<UITabBarController>();
    std::shared_ptr<SectionReportRecorder> screen = make<SectionReportRecorder>();
};

// Heights.

TEST_F(DeliverySectionTest, HeightIsTheTextWith14AboveAndBelowAnd22MoreForTheSummaryLine) {
    // Without this difference the cases below could not tell which of the two texts was measured.
    ASSERT_GT(textHeight(kLongText), textHeight(kShortText)) << "the long text takes more lines";
    // A title that is present wins over the row's delivery_message; without one the message is
    // measured.
    struct Case {
        std::optional<std::string> title;
        Value row;
        std::string type;
        double height;
    };
    // The plain rows add 14 above and 14 below, 28 in all, and a set free_flag adds 22 for the
    // summary line, which gives 50. The flag counts as set for true and for the text "1". A
    // missing or null message, an empty Value and an array in place of the row all measure as the
    // empty text, so the height never drops to the bare 28 by a special case of their own.
    const Case cases[] = {
        {std::nullopt, addressRow({{"delivery_message", kShortText}}), "address", textHeight(kShortText) + 28},
        {std::nullopt, addressRow({{"delivery_message", kLongText}}), "address", textHeight(kLongText) + 28},
        {std::nullopt, addressRow({{"delivery_message", kShortText}, {"free_flag", true}}), "address",
         textHeight(kShortText) + 50},
        {std::string(kLongText), addressRow({{"delivery_message", kShortText}}), "address", textHeight(kLongText) + 28},
        {std::nullopt, addressRow({{"free_flag", false}}), "address", textHeight("") + 28},
        {std::nullopt, addressRow({{"delivery_message", Value::null()}, {"free_flag", "1"}}), "address",
         textHeight("") + 50},
        {std::nullopt, Value(), "address", textHeight("") + 28},
        {std::nullopt, Value::array({"x"}), "address", textHeight("") + 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row.description());
        EXPECT_EQ(GoodsDeliveryInfoView_iPhone::addressButtonHeightWithTitle(c.title, c.row, c.type), c.height);
        // cellHeightWithGoodsInfo takes no title, so it can agree only in the cases that leave the
        // title out.
        if (!c.title) {
            EXPECT_EQ(GoodsDeliveryInfoView_iPhone::cellHeightWithGoodsInfo(c.row, "address"), c.height);
        }
    }
    // The message would need room in an address row; asked for as "integral", the same row takes
    // no height at all.
    EXPECT_EQ(GoodsDeliveryInfoView_iPhone::cellHeightWithGoodsInfo(addressRow({{"delivery_message", kShortText}}),
                                                                    "integral"),
              0);
}

// The text and its red words.

TEST_F(DeliverySectionTest, KeywordsAndTheOutOfStockWordTurnRed) {
    // The red list is in the label's order: keywords in the order of their array, then the
    // out-of-stock word.
    struct Case {
        std::string text;
        Value keywords;
        std::vector<std::pair<NSUInteger, NSUInteger>> red;
    };
    // In the first text "today" starts at 14 and again at 28, "Pudong" at 0 and again at 21; only
    // 14 and 0 are expected, with "today" first because the array names it first. In the text with
    // the van, the two Chinese characters take one unit each, the van takes a surrogate pair of
    // two and the space one, so "today" starts at 5 and not at 4. A dictionary or a plain text in
    // place of the keyword array counts as no keywords.
    const Case cases[] = {
        // Both first occurrences of two keywords, nothing else.
        {"Pudong: ships today, Pudong today", Value::array({"today", "Pudong"}), {{14, 5}, {0, 6}}},
        // The out-of-stock word is coloured whole, wherever it stands.
        {"Shanghai: Out of stock", Value(), {{10, 12}}},
        {"Out of stock in Pudong", Value(), {{0, 12}}},
        {"Pudong\nOut of stock", Value::array({"Pudong"}), {{0, 6}, {7, 12}}},
        // Named as a keyword itself, it is not coloured twice.
        {"Pudong: Out of stock", Value::array({"Out of stock"}), {{8, 12}}},
        // Keywords the text lacks, empty ones and ones of another kind colour nothing.
        {"Ships today", Value::array({"tomorrow", "", Value::null()}), {}},
        {"Ships today", Value::dictionary({{"today", 1}}), {}},
        {"Ships today", "today", {}},
        // Places count in the text's UTF-16 units.
        {"浦东🚚 today", Value::array({"today"}), {{5, 5}}},
        {"", Value::array({"today"}), {}},
    };
    // Each case gets a section of its own, so no red range can be left over from the text before
    // it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto section = showSection(addressRow({{"redKeyWord", c.keywords}}), c.text);
        EXPECT_EQ(section->deliveryLabel()->text(), c.text);
        EXPECT_EQ(redRanges(section), c.red);
    }
}

TEST_F(DeliverySectionTest, TheLabelAndItsTapAreaTakeTheTextsHeightAndNoTextChangesNothing) {
    // The section's frame is made for the short message while the long text is shown, which proves
    // that the label takes its height from the text and not from the section.
    auto section = showSection(addressRow({{"delivery_message", kShortText}}), std::string(kLongText));
    const double labelHeight = textHeight(kLongText);
    // The label spans x 84 to 291 and starts 14 down. The tap area starts at the section's top and
    // is 14 higher than the label, so both end at the same bottom edge; it is 18 wider, up to x
    // 309.
    EXPECT_EQ(section->deliveryLabel()->frame(), CGRectMake(84, 14, 320 - 113, labelHeight));
    EXPECT_EQ(section->deliveryButton()->frame(), CGRectMake(84, 0, 320 - 95, labelHeight + 14));

    // A missing text leaves the label as it is, unlike an empty text, which the keyword cases show
    // being set.
    section->modifyButtonTitle(std::nullopt);
    EXPECT_EQ(section->deliveryLabel()->text(), kLongText);
    EXPECT_EQ(section->deliveryLabel()->frame().size.height, labelHeight);

    // The way back to a lower height matters as well: neither the label nor the tap area may keep
    // the larger size.
    section->modifyButtonTitle(std::string(kShortText));
    EXPECT_EQ(section->deliveryLabel()->frame().size.height, textHeight(kShortText));
    EXPECT_EQ(section->deliveryButton()->frame().size.height, textHeight(kShortText) + 14);
}

TEST_F(DeliverySectionTest, TheStandingPartsAndTheTitleOfAnAddressRow) {
    auto section = showSection(addressRow(), std::string(kShortText));
    // The five trailing spaces are part of the title and are compared exactly.
    EXPECT_EQ(section->titleLabel()->text(), "Delivery     ");
    EXPECT_EQ(section->titleLabel()->frame(), CGRectMake(15, 14, 65, 20));
    EXPECT_TRUE(section->titleLabel()->textColor()->isEqual(*UIColor::colorWithRed(0x74 / 255.0, 0x74 / 255.0, 0x74 / 255.0, 1)));
    const CGRect arrow = section->arrowImageView()->frame();
    EXPECT_EQ(section->arrowImageView()->image(), UIImage::imageNamed("icon_extension"));
    // Two missing images would also compare equal in the line above, so this makes sure that there
    // is a picture at all.
    ASSERT_TRUE(section->arrowImageView()->image());
    // The middle is checked instead of the left edge, so the expectation does not depend on the
    // picture's width.
    EXPECT_EQ(CGRectGetMidX(arrow), 300);
    EXPECT_EQ(arrow.origin.y, 14);
    // This row has no free_flag, and without it the summary label is not even created.
    EXPECT_FALSE(section->summaryLabel());

    // Another row type leaves the title empty; the title keeps its top however the section grows.
    auto other = make<GoodsDeliveryInfoView_iPhone>(&UIView::initWithFrame, CGRectMake(0, 0, 320, 44));
    other->setGoodsInfo(Value::dictionary({{"type", "integral"}}));
    // The title is read without showing the view, so setGoodsInfo has to set it directly and not
    // wait for a layout on screen.
    EXPECT_EQ(other->titleLabel()->text(), "");
    section->setFrame(CGRectMake(0, 10, 320, 120));
    driver.runUntilIdle();
    EXPECT_EQ(section->titleLabel()->frame().origin.y, 14);
}

// The summary line and the panel.

TEST_F(DeliverySectionTest, ASummaryLineShowsTheWaysTitleWithAQuestionMarkThatOpensThePanel) {
    // One code is a number and the other a text, so the list passes through the section with mixed
    // kinds and must arrive in the panel unchanged.
    const Value ways = Value::array({Value::dictionary({{"deliverTypeCode", 54}, {"deliverTypeTitle", "Express"}}),
                                     Value::dictionary({{"deliverTypeCode", "53"}, {"deliverTypeTitle", "Pick up"}})});
    const Value row = addressRow({{"delivery_message", kShortText}, {"free_flag", true},
                                  {"appMsgsTitle", "Express or pick up"}, {"appMsgs", ways}});
    auto section = showSection(row, std::string(kShortText));
    // 28 around the text and 22 for the summary line. The frames below are all counted up from
    // this bottom edge.
    const double height = textHeight(kShortText) + 50;
    EXPECT_EQ(section->frame().size.height, height);

    const auto line = section->summaryLabel();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text(), "Express or pick up");
    // Measured with a limit of 240 and rounded up, the width the line is expected to shrink to.
    const double fitted = std::ceil(KZLabel::textSizeWithText("Express or pick up", StyleGuide_iPhone::summaryFontStyle(), {},
                                                              0, 4, 0, 0, 0, 0, 240)
                                        .width);
    // The line is 18 high and starts 32 above the bottom, which leaves the usual 14 beneath it.
    EXPECT_EQ(line->frame(), CGRectMake(84, height - 32, fitted, 18));
    EXPECT_LT(fitted, 240) << "shrunk to the text";
    ASSERT_TRUE(section->questionImageView());
    // The mark stands 3 to the right of the text. At 12 high and 3 below the line's top it sits in
    // the middle of the 18 point line.
    EXPECT_EQ(section->questionImageView()->frame(), CGRectMake(84 + fitted + 3, height - 29, 12, 12));
    EXPECT_EQ(section->questionImageView()->image(), UIImage::imageNamed("icon_details_question"));
    ASSERT_TRUE(section->tipButton());
    // The tap area covers the text, the gap of 3, the mark of 12 and 4 more beyond it, so it is 19
    // wider than the text.
    EXPECT_EQ(section->tipButton()->frame(), CGRectMake(84, height - 32, fitted + 3 + 12 + 4, 18));

    ASSERT_TRUE(driver.tap(section->tipButton()));
    auto panel = driver.find<GoodsDeliveryTipView_iPhone>();
    ASSERT_TRUE(panel);
    // The panel belongs to the shell's view and not to the screen's, so it can cover the tab bar
    // too.
    EXPECT_EQ(panel->superview(), shell->view());
    EXPECT_EQ(panel->dataSource(), ways);
    // Longer than the panel's fade of 0.1 and slide of 0.3 together, so the sheet has come to rest
    // before its rows are looked up.
    driver.pump(0.45);
    const auto second = std::dynamic_pointer_cast<GoodsDeliveryTipViewCell_iPhone>(
        panel->tableView()->cellForRowAtIndexPath(NSIndexPath(1, 0)));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->titleLabel()->text(), "Pick up");
    EXPECT_TRUE(driver.isOnScreen(second->titleLabel()));
    EXPECT_TRUE(screen->reports.empty()) << "the summary line is not the delivery text";
}

TEST_F(DeliverySectionTest, ASummaryLineWithoutItsTitleStaysEmptyAndCannotBeTapped) {
    // The list of ways is not empty, so it is the missing appMsgsTitle alone that keeps the mark
    // and the tap area away. The label is still made and keeps its full 240, as there is no text
    // to shrink it to.
    auto section = showSection(addressRow({{"free_flag", true}, {"appMsgs", Value::array({Value::dictionary()})}}),
                               std::string(kShortText));
    ASSERT_TRUE(section->summaryLabel());
    EXPECT_EQ(section->summaryLabel()->text(), "");
    EXPECT_EQ(section->summaryLabel()->frame().size.width, 240);
    EXPECT_FALSE(section->questionImageView());
    EXPECT_FALSE(section->tipButton());
}

TEST_F(DeliverySectionTest, WithoutATabBarShellTheWaysOpenNowhere) {
    // Replaces the shell as the shown controller, so the section is on screen as usual but there
    // is no tab bar controller to hold a panel.
    driver.showController(screen);
    auto section = showSection(addressRow({{"free_flag", true}, {"appMsgsTitle", "Ways"},
                                           {"appMsgs", Value::array({Value::dictionary({{"deliverTypeTitle", "Express"}})})}}),
                               std::string(kShortText));
    // The tap has to land: otherwise the missing panel would prove nothing. The wait after it
    // covers the whole opening, so a panel that came late would be found too.
    ASSERT_TRUE(driver.tap(section->tipButton()));
    driver.pump(0.45);
    EXPECT_FALSE(driver.find<GoodsDeliveryTipView_iPhone>());
}

// Reports.

TEST_F(DeliverySectionTest, ATapOnTheTextAsksTheScreenForAnotherArea) {
    auto section = showSection(addressRow(), std::string(kShortText));
    ASSERT_TRUE(driver.tap(section->deliveryButton()));
    EXPECT_EQ(screen->reports, std::vector<std::string>{"goodsDeliveryContent:button:"});
    // Compared by address: the sender handed on is the section itself and not the button that was
    // tapped.
    EXPECT_EQ(screen->senders, std::vector<const void*>{section.get()});

    // Only its own selector, and only with a button, goes on.
    section->delegateWithSelector("callTel:phoneNumber:", section->deliveryButton());
    // Here the selector is the right one and only the argument is of the wrong kind; in the call
    // before it is the other way round. The count of 1 from the real tap must survive both.
    section->delegateWithSelector("goodsDeliveryContent:button:", Value("not a button"));
    EXPECT_EQ(screen->reports.size(), 1u);

    // Nobody up the chain adopts the protocol: nothing is reported, nothing breaks.
    auto loose = make<GoodsDeliveryInfoView_iPhone>(&UIView::initWithFrame, CGRectMake(0, 0, 320, 44));
    // The action is called directly because a view outside a window cannot be tapped. It has no
    // superview, so its way up the chain ends at once.
    loose->deliveryButtonAction(*loose->deliveryButton());
    EXPECT_EQ(screen->reports.size(), 1u);
}

// The picture.

TEST_F(DeliverySectionTest, TheSectionShowsAGreyTitleADarkTextWithItsRedWordsAndTheSummaryLine) {
    // "Pudong" takes the places 0 to 5, "Shanghai" 8 to 15 and "Out of stock" 18 to 29; the pixel
    // counts below use these places.
    const std::string text = "Pudong, Shanghai: Out of stock";
    // The message and the shown text are the same here, so the section's height fits its label and
    // the summary line stays clear of the text.
    auto section = showSection(addressRow({{"delivery_message", text}, {"redKeyWord", Value::array({"Pudong"})},
                                           {"free_flag", true}, {"appMsgsTitle", "Express or pick up"},
                                           {"appMsgs", Value::array({Value::dictionary()})}}),
                               text);
    const SavedScreen shot(driver.savePNG("goods-delivery-section"));
    ASSERT_TRUE(shot.loaded());
    const auto label = section->deliveryLabel();
    // The screen area from the left edge of one character to the right edge of another. It takes
    // its height from the first character only, so both must stand on the same line. Converting to
    // a null view gives window coordinates, which the saved picture uses.
    const auto onScreen = [&](NSInteger from, NSInteger to) {
        const CGRect first = label->convertRectToView(label->rectForCharAtIndex(from), nullptr);
        const CGRect last = label->convertRectToView(label->rectForCharAtIndex(to), nullptr);
        return CGRectMake(first.origin.x, first.origin.y, CGRectGetMaxX(last) - first.origin.x, first.size.height);
    };
    // Red needs more than 200 in the red channel and dark needs less than 150, so no pixel counts
    // as both and the zero counts below are meaningful.
    const auto red = [](const Pixel& p) { return p.red > 200 && p.green < 120 && p.blue < 120; };
    const auto dark = [](const Pixel& p) { return p.red < 150 && p.green < 150 && p.blue < 150 && std::abs(p.red - p.green) < 20; };
    // "Pudong" and the whole of "Out of stock" are red; ", Shanghai: " is dark.
    EXPECT_GT(shot.count(onScreen(0, 5), red), 40);
    EXPECT_EQ(shot.count(onScreen(0, 5), dark), 0);
    EXPECT_GT(shot.count(onScreen(18, 29), red), 80);
    EXPECT_EQ(shot.count(onScreen(18, 29), dark), 0);
    // Only the letters of "Shanghai" are taken, leaving out the comma and the colon, so the area
    // stays away from the red words on both sides.
    EXPECT_GT(shot.count(onScreen(8, 15), dark), 40);
    EXPECT_EQ(shot.count(onScreen(8, 15), red), 0);
    // The grey title, the summary line's dark text, its grey question mark and the grey arrow.
    const CGRect title = section->titleLabel()->convertRectToView(section->titleLabel()->bounds(), nullptr);
    EXPECT_GT(shot.count(title, [](const Pixel& p) { return isColour(p, 0x747474, 40) && p.red < 200; }), 40);
    const CGRect summary = section->summaryLabel()->convertRectToView(section->summaryLabel()->bounds(), nullptr);
    EXPECT_GT(shot.count(summary, dark), 40);
    const CGRect question = section->questionImageView()->convertRectToView(section->questionImageView()->bounds(), nullptr);
    EXPECT_GT(shot.count(question, [](const Pixel& p) { return isColour(p, 0x999999, 20); }), 60);
    const CGRect arrow = section->arrowImageView()->convertRectToView(section->arrowImageView()->bounds(), nullptr);
    EXPECT_GT(shot.count(arrow, [](const Pixel& p) { return isColour(p, 0x999999, 30); }), 10);
}

}  // namespace
