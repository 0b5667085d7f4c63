/*
 * Checks the wheel's rules sheet from four sides: the text it builds, the height it takes, how it
 * opens and closes, and a saved picture. The fixture shows a plain yellow screen, and present()
 * puts a sheet with two given texts over it, returning while the sheet still waits below the
 * screen. The tests then pump the driver to a chosen moment and read frames, colours and the app's
 * touch blocking. Opening and closing are each over within 0.8 seconds, so a pump of 1 second
 * passes either one.
 */
#include "coupons/WheelRulesViewController_iPhone.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZLabel.h"
#include "common/StyleGuide_iPhone.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIScrollView.h"
#include "tests/coupons/CouponViewFixture.h"

namespace {

// The wheel as far as the sheet sees it: a screen that stays visible under it.
class RulesWheelScreen : public BaseViewController_iPhone {
public:
    void viewDidLoad() override {
        BaseViewController_iPhone::viewDidLoad();
        view()->setBackgroundColor(UIColor::colorWithHex(0xFFD54F));
    }
};

class WheelRulesTest : public CouponViewFixture {
protected:
    // Sets both texts before presenting, so they are in place whenever the view loads. The
    // presentation itself is not animated: the sheet runs its own slide, which later pumps move
    // on.
    std::shared_ptr<WheelRulesViewController_iPhone> present(const std::string& rules, const std::string& prizes) {
        auto sheet = make<WheelRulesViewController_iPhone>();
        sheet->setActivityRules(rules);
        sheet->setActivityPrizes(prizes);
        wheel->presentViewController(sheet, false);
        driver.runUntilIdle();
        return sheet;
    }
    bool touchesBlocked() const { return app.isIgnoringInteractionEvents(); }

    // Built after the base fixture, whose driver it needs, and so already on screen when a test
    // body starts.
    std::shared_ptr<RulesWheelScreen> wheel = driver.show<RulesWheelScreen>();
};

TEST_F(WheelRulesTest, TheTextHasBothHeadingsAndSmallGapsInOrder) {
    auto sheet = make<WheelRulesViewController_iPhone>();
    sheet->setActivityRules("One spin a day.");
    sheet->setActivityPrizes("1st:Rice cooker\n2nd:Umbrella");
    std::vector<WheelRulesViewController_iPhone::TextRange> ranges;
    const std::string rules = localized("ActivityRules");
    const std::string prizes = localized("ActivityPrizes");
    const std::string text = sheet->contentString(&ranges);
    EXPECT_EQ(text, rules + "\n \nOne spin a day.\n \n" + prizes + "\n \n1st:Rice cooker\n2nd:Umbrella");

    ASSERT_EQ(ranges.size(), 5u);
    // Lengths come from NSString::length rather than the string's byte size, because the ranges
    // count in NSString's units and a localized heading may hold characters of several bytes.
    const NSUInteger r = NSString::length(rules);
    // The first heading with its newline takes r + 1, its gap " \n" takes 2, and the 15 characters
    // of the rules with their newline take 16, so the second gap starts at r + 19. The two body
    // texts get no range of their own.
    const NSUInteger afterRules = r + 1 + 2 + NSString::length("One spin a day.") + 1;
    const NSRange expected[] = {NSMakeRange(0, r + 1), NSMakeRange(r + 1, 2), NSMakeRange(afterRules, 2),
                                NSMakeRange(afterRules + 2, NSString::length(prizes) + 1),
                                NSMakeRange(afterRules + 2 + NSString::length(prizes) + 1, 2)};
    const bool heading[] = {true, false, false, true, false};
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ranges[i].range.location, expected[i].location);
        EXPECT_EQ(ranges[i].range.length, expected[i].length);
        if (heading[i]) {
            EXPECT_EQ(ranges[i].font->pointSize(), StyleGuide_iPhone::normalFontStyle()->pointSize());
            EXPECT_TRUE(ranges[i].color->isEqual(*StyleGuide_iPhone::redTextColor()));
        } else {
            EXPECT_EQ(ranges[i].font->pointSize(), 5);
            EXPECT_TRUE(ranges[i].color->isEqual(*UIColor::clearColor()));
        }
    }

    // Nothing to say still shows both headings with their gaps.
    auto empty = make<WheelRulesViewController_iPhone>();
    // The ranges pointer may be null when just the text is wanted. An empty body still adds its
    // newline, which is why three newlines and two single spaces stand between the headings.
    EXPECT_EQ(empty->contentString(nullptr), rules + "\n \n\n \n" + prizes + "\n \n");
}

TEST_F(WheelRulesTest, TheSheetIsItsTextPlusThirtyBetweenFortyAndTheScreenLessTwoHundred) {
    struct Case {
        double label, sheet;
    };
    // The height is the label's plus 30, held between 40 and 568 − 200 = 368. A label of 5 gives
    // 35 and is raised to 40, one of 338 meets the upper limit exactly, and one of 2000 is cut to
    // 368.
    for (const Case& c : {Case{0, 40}, Case{5, 40}, Case{10, 40}, Case{100, 130}, Case{338, 368}, Case{2000, 368}}) {
        EXPECT_EQ(WheelRulesViewController_iPhone::sheetHeightForLabelHeight(c.label, 568), c.sheet) << c.label;
    }

    auto empty = present("", "");
    driver.pump(1);
    const double labelHeight = empty->contentLabel()->frame().size.height;
    EXPECT_GT(labelHeight, 10) << "the headings are there";
    EXPECT_EQ(empty->containerView()->frame(), CGRectMake(0, 568 - (labelHeight + 30), 320, labelHeight + 30));
    EXPECT_FALSE(empty->containerView()->frame().size.height > 568 - 200);
    // The first sheet has to be gone before the same wheel can present the second one; the pump
    // covers its slide and its dismissal.
    empty->closeButtonAction(*empty->closeButton());
    driver.pump(1);

    std::string rules;
    // Sixty lines make the label far taller than the 338 points that still fit, so the sheet stops
    // at its limit and the text has to scroll.
    for (int i = 1; i <= 60; ++i) rules += "Rule " + std::to_string(i) + ": every spin needs a signed-in member.\n";
    auto full = present(rules, "1st:Rice cooker");
    driver.pump(1);
    EXPECT_EQ(full->containerView()->frame(), CGRectMake(0, 200, 320, 368));
    EXPECT_EQ(full->scrollView()->frame().size.height, 368);
    EXPECT_GT(full->scrollView()->contentSize().height, 368) << "the rest scrolls";
    EXPECT_EQ(full->scrollView()->contentSize().height, full->contentLabel()->frame().size.height + 30);
    EXPECT_FALSE(full->scrollView()->scrollsToTop());
}

// Follows one sheet through both directions. Opening has finished the backdrop at 0.5 seconds and
// the slide at 0.8; closing has the container below the screen at 0.3 but keeps the sheet
// presented for a while longer, and touches stay held until it is dismissed.
TEST_F(WheelRulesTest, ItDimsTheWheelSlidesUpAndGoesTheWayItCameWithTouchesHeldMeanwhile) {
    auto sheet = present("One spin a day.", "1st:Rice cooker");
    EXPECT_EQ(sheet->modalPresentationStyle(), UIModalPresentationStyle::OverCurrentContext);
    EXPECT_EQ(wheel->presentedViewController(), sheet);
    EXPECT_TRUE(touchesBlocked());
    const double height = sheet->containerView()->frame().size.height;
    EXPECT_EQ(sheet->containerView()->frame().origin.y, 568) << "waits below the screen";
    driver.pump(0.5);
    EXPECT_TRUE(sheet->view()->backgroundColor()->isEqual(*UIColor::colorWithWhite(0, 0.7)));
    EXPECT_TRUE(touchesBlocked());
    driver.pump(0.3);
    EXPECT_EQ(sheet->containerView()->frame().origin.y, 568 - height);
    EXPECT_FALSE(touchesBlocked());

    ASSERT_TRUE(driver.tap(sheet->closeButton()));
    EXPECT_TRUE(touchesBlocked());
    driver.pump(0.3);
    EXPECT_EQ(sheet->containerView()->frame().origin.y, 568);
    EXPECT_EQ(wheel->presentedViewController(), sheet);
    driver.pump(0.5);
    EXPECT_EQ(wheel->presentedViewController(), nullptr);
    EXPECT_FALSE(touchesBlocked());
}

// Blocks are counted, so the test holds one of its own throughout. If the sheet ended one block
// too many, touches would be free before the test lets go; if it left one behind, they would still
// be held afterwards.
TEST_F(WheelRulesTest, ClosingOrGoingEarlyLiftsOnlyTheSheetsOwnBlocks) {
    app.beginIgnoringInteractionEvents();   // someone else's
    auto sheet = present("One spin a day.", "");
    driver.pump(0.2);
    // Calls the action directly in the middle of the opening, when touches are held and a tap
    // could not be relied on to arrive.
    sheet->closeButtonAction(*sheet->closeButton());
    driver.pump(1.5);
    EXPECT_EQ(wheel->presentedViewController(), nullptr);
    EXPECT_FALSE(sheet->isBlockingTouches());

    // Keeps a weak pointer alone, so after the early dismissal nothing in the test holds this
    // sheet. It must be freed at once, with no pending animation or timer keeping it alive, and
    // the later pump lets leftover callbacks show themselves.
    std::weak_ptr<WheelRulesViewController_iPhone> freed = present("One spin a day.", "");
    sheet.reset();
    driver.pump(0.2);
    wheel->dismissViewControllerAnimated(false);
    driver.runUntilIdle();
    EXPECT_TRUE(freed.expired());
    driver.pump(1);
    EXPECT_TRUE(touchesBlocked());
    app.endIgnoringInteractionEvents();
    EXPECT_FALSE(touchesBlocked());
}

TEST_F(WheelRulesTest, TheSheetOnScreen) {
    auto sheet = present("Each signed-in member spins once a day.\nPrizes are kept for 30 days.",
                         "1st:Rice cooker\n2nd:Umbrella\n3rd:Coupon of 20");
    driver.pump(1);
    const SavedScreen saved(driver.savePNG("wheel-rules-sheet"));
    ASSERT_TRUE(saved.loaded());
    const CGRect container = SavedScreen::frameOf(sheet->containerView());
    // The wheel shows through the backdrop, darkened; the sheet is white with red headings.
    const Pixel wheelPixel = saved.at(160, 100);
    // The yellow has red 255 and blue 79. Under black at 0.7 about 30 % is left, so red comes to
    // about 76 and blue to about 24. The point at y = 100 is clear of the sheet, whose top is
    // never above 200.
    EXPECT_TRUE(wheelPixel.red > 60 && wheelPixel.red < 90 && wheelPixel.blue < 40) << wheelPixel.red;
    EXPECT_TRUE(isWhitePixel(saved.at(300, CGRectGetMaxY(container) - 5)));
    EXPECT_GT(saved.count(CGRectMake(0, container.origin.y, 320, 40), isRedPixel), 30);
}

}  // namespace
