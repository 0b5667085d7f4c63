/*
 * Checks a popover menu's layout, drawing, taps and fading against exact numbers. A recording menu
 * acts as both data source and delegate: its row heights decide what gets laid out, and its
 * counters and list of choices show what the popover asked and reported. The fixture shows the
 * popover under a button-sized rectangle and then moves a manual clock on by one fade, so that the
 * checks read a settled state and not one halfway through. A popover counts as closed once it has
 * no superview.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/PopoverView.h"
#include "common/PopoverViewDataSource.h"
#include "common/PopoverViewDelegate.h"
#include "platform/foundation/Clock.h"
#include "platform/graphics/CGContext.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/ui/PixelReading.h"
#include "tests/support/ui/UIDriver.h"

namespace {

// A menu whose rows the test sets: button rows unless told otherwise; it records what it is asked
// and told.
class RecordingMenu : public PopoverViewDataSource, public PopoverViewDelegate {
public:
    // The count is the length of heights, so a test changes the whole menu by assigning that one
    // vector.
    NSInteger numberOfRowsInPopoverView(PopoverView&) override {
        ++rowCountQuestions;
        return static_cast<NSInteger>(heights.size());
    }
    // The row must be below the count given above, since the vector is indexed without a bounds
    // check.
    CGFloat heightForRowAtIndex(PopoverView&, NSInteger row) override { return heights[static_cast<size_t>(row)]; }
    std::shared_ptr<UIView> viewForRowAtIndex(PopoverView& popover, NSInteger row) override {
        const CGRect frame = CGRectMake(0, 0, popover.contentSize().width, heightForRowAtIndex(popover, row));
        // A plain view is no control, so this switch lets a test tap rows that have no button
        // behaviour of their own.
        if (plainRows) return make<UIView>(&UIView::initWithFrame, frame);
        auto button = make<UIButton>(&UIButton::initWithFrame, frame);
        button->setTitle("Row " + std::to_string(row), UIControlStateNormal);
        return button;
    }
    void popoverViewDidDismiss(PopoverView&) override { ++dismissals; }
    void didSelectRowAtIndex(PopoverView&, NSInteger row) override { chosen.push_back(row); }

    std::vector<CGFloat> heights;
    bool plainRows = false;
    int rowCountQuestions = 0;
    int dismissals = 0;
    std::vector<NSInteger> chosen;
};

class PopoverViewTest : public ::testing::Test {
protected:
    // The popover needs a window to appear in, so a controller is on screen before any test body
    // runs.
    void SetUp() override { driver.showController(make<UIViewController>()); }

    // Shows the popover under a 30-point button whose left edge is at x, 20 points from the top.
    void showUnderButtonAt(CGFloat x) {
        popover->showWithRect(CGRectMake(x, 20, 30, 30));
        // Without this wait the alpha and the superview would be read in the middle of the fade.
        driver.pump(PopoverView::kFadeDuration);
    }
    bool isShown() const { return popover->superview() != nullptr; }

    // Members are built in the order they are declared: the manual clock is in place before the
    // driver and the views, and the menu exists before the popover's initializer hands it over.
    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
    UIDriver driver;
    std::shared_ptr<RecordingMenu> menu = std::make_shared<RecordingMenu>();
    std::shared_ptr<PopoverView> popover = [this] {
        // The frame is deliberately unlike the window's bounds, so the first test can tell that it
        // was not used.
        auto made = make<PopoverView>(&PopoverView::initWithFrame, CGRectMake(10, 10, 5, 5));
        made->setDelegate(menu);
        made->setDataSource(menu);
        return made;
    }();
};

TEST_F(PopoverViewTest, CoversTheWindowWithTheDefaultLook) {
    EXPECT_EQ(popover->frame(), driver.window()->bounds()) << "the given frame is ignored";
    EXPECT_TRUE(popover->showArrow());
    EXPECT_EQ(popover->borderWidth(), 0.5);
    EXPECT_EQ(popover->contentSize(), CGSizeMake(100, 200));
    EXPECT_EQ(popover->direction(), 1);
    EXPECT_FALSE(popover->contentView()->scrollsToTop());
    EXPECT_TRUE(popover->contentView()->clipsToBounds());
}

TEST_F(PopoverViewTest, LaysRowsAndSeparatorsOutUnderTheButton) {
    menu->heights = {40, 25};
    showUnderButtonAt(100);

    ASSERT_TRUE(isShown());
    EXPECT_EQ(popover->alpha(), 1);
    // Centred under the button's middle (x 115), 5 below its bottom, as high as the rows and the arrow.
    EXPECT_EQ(popover->displayRect(), CGRectMake(65, 55, 100, 75));
    EXPECT_EQ(popover->offsetX(), 0);
    EXPECT_EQ(popover->contentView()->frame(), CGRectMake(65, 65, 100, 65));
    // The height is the sum of the rows, 40 + 25; the separators add nothing to it. The width of 0
    // leaves nothing to scroll sideways.
    EXPECT_EQ(popover->contentView()->contentSize(), CGSizeMake(0, 65));

    const auto views = popover->contentView()->subviews();
    // Two rows give four views, in the order row 0, its separator, row 1, its separator. A
    // separator lies over the first half point below its row, which is why row 1 still starts at
    // 40 and not at 40.5.
    ASSERT_EQ(views.size(), 4u);
    EXPECT_EQ(views[0]->frame(), CGRectMake(0, 0, 100, 40));
    EXPECT_EQ(views[1]->frame(), CGRectMake(0, 40, 100, 0.5));
    EXPECT_NE(std::dynamic_pointer_cast<UIImageView>(views[1]), nullptr);
    EXPECT_EQ(views[2]->frame(), CGRectMake(0, 40, 100, 25));
    EXPECT_EQ(views[3]->frame(), CGRectMake(0, 65, 100, 0.5));
    // A row and the separator below it share the row's number as their tag: 0, 0, 1, 1.
    for (size_t i = 0; i < views.size(); ++i) EXPECT_EQ(views[i]->tag(), static_cast<NSInteger>(i / 2));
}

TEST_F(PopoverViewTest, ABoxPastTheRightEdgeMovesInAndItsArrowStillPointsAtTheButton) {
    menu->heights = {40};
    showUnderButtonAt(280);   // middle at 295: the box would end at 345

    const CGFloat screenWidth = UIScreen::mainScreen()->bounds().size.width;
    EXPECT_EQ(CGRectGetMaxX(popover->displayRect()), screenWidth - 5);
    // The offset is how far the box was moved to the left. On a screen 320 wide the box ends at
    // 315 instead of 345, so the offset is 30, and the box's middle at 265 plus 30 gives the
    // button's 295 again.
    EXPECT_EQ(popover->offsetX(), 345 - screenWidth + 5);
    EXPECT_EQ(CGRectGetMidX(popover->displayRect()) + popover->offsetX(), 295);

    // The arrow's tip is drawn above the button's middle, not above the box's.
    CGContext context(driver.window()->bounds().size, false, 2);
    popover->drawRect(context, popover->bounds());
    // Eight points below the top of the box's rectangle is still within the 10 points kept for the
    // arrow, so only the arrow can have colour there. The factor 2 turns points into pixels of the
    // context made at scale 2.
    const size_t tipRow = static_cast<size_t>((popover->displayRect().origin.y + 8) * 2);
    EXPECT_GT(pixelAt(context, 295 * 2, tipRow).alpha, 100);
    EXPECT_EQ(pixelAt(context, static_cast<size_t>(CGRectGetMidX(popover->displayRect()) * 2), tipRow).alpha, 0);
    // The box is the dark, seven-tenths-opaque grey.
    const Pixel inside = pixelAt(context, 290 * 2, static_cast<size_t>((popover->displayRect().origin.y + 30) * 2));
    // Seven tenths of 255 is 178.5, hence the 179; the tolerance of 3 leaves room for rounding
    // while blending.
    EXPECT_TRUE(near(inside, {18, 18, 18, 179}, 3)) << inside;
}

TEST_F(PopoverViewTest, AnEmptyMenuIsTwentyHighAndAnyTapClosesItAsADismissal) {
    showUnderButtonAt(100);
    // With no rows the box keeps 10 points of content besides the 10 of the arrow.
    EXPECT_EQ(popover->displayRect().size.height, 20);
    EXPECT_EQ(popover->contentView()->frame().size.height, 10);

    // One tap lands outside the box and one in the middle of its empty content. The list is built
    // once before the first round, so the showing above must already have given the content view
    // its frame.
    for (const CGPoint tap : {CGPointMake(10, 400), CGPointMake(CGRectGetMidX(popover->contentView()->frame()), CGRectGetMidY(popover->contentView()->frame()))}) {
        showUnderButtonAt(100);
        menu->dismissals = 0;
        ASSERT_TRUE(driver.tapAt(tap));
        driver.pump(PopoverView::kFadeDuration);
        EXPECT_EQ(menu->dismissals, 1);
        EXPECT_FALSE(isShown());
    }
    EXPECT_TRUE(menu->chosen.empty());
}

TEST_F(PopoverViewTest, ARowTappedIsChosenOnceAndClosesWithoutADismissal) {
    menu->heights = {40, 40, 40};
    for (const bool plainRows : {false, true}) {
        menu->plainRows = plainRows;
        menu->chosen.clear();
        showUnderButtonAt(100);
        // Index 2 is row 1, because the separator of row 0 sits at index 1.
        const auto row = popover->contentView()->subviews()[2];   // row 1
        ASSERT_TRUE(driver.tap(row));
        driver.pump(PopoverView::kFadeDuration);
        // Comparing the whole list also catches a tap that is reported twice.
        EXPECT_EQ(menu->chosen, std::vector<NSInteger>{1}) << (plainRows ? "plain rows" : "button rows");
        // The counter is not reset between the rounds, so a dismissal reported in either of them
        // would show here.
        EXPECT_EQ(menu->dismissals, 0);
        EXPECT_FALSE(isShown());
    }

    // Shown again and closed by a tap outside, it reports the dismissal again.
    showUnderButtonAt(100);
    ASSERT_TRUE(driver.tapAt(CGPointMake(10, 400)));
    driver.pump(PopoverView::kFadeDuration);
    EXPECT_EQ(menu->dismissals, 1);
}

TEST_F(PopoverViewTest, ATapOnASeparatorChoosesTheRowAbove) {
    menu->heights = {40, 40};
    showUnderButtonAt(100);
    const CGRect content = popover->contentView()->frame();
    // The separator runs from 40 to 40.5 below the top of the content, so 40.25 is its middle. Row
    // 1's frame starts at 40 and covers that strip too, yet the choice must be row 0.
    ASSERT_TRUE(driver.tapAt(CGPointMake(CGRectGetMidX(content), content.origin.y + 40.25)));
    driver.pump(PopoverView::kFadeDuration);
    EXPECT_EQ(menu->chosen, std::vector<NSInteger>{0});
}

TEST_F(PopoverViewTest, EachShowingReadsTheRowsAgain) {
    menu->heights = {40};
    showUnderButtonAt(100);
    popover->dismiss();
    driver.pump(PopoverView::kFadeDuration);
    menu->heights = {40, 40, 40};
    showUnderButtonAt(100);
    // One question for each showing: the count is neither kept from the first time nor asked
    // twice.
    EXPECT_EQ(menu->rowCountQuestions, 2);
    // Three rows with their separators make six views, so the two of the first showing must be
    // gone. The height is 3 × 40 + 10.
    EXPECT_EQ(popover->contentView()->subviews().size(), 6u);
    EXPECT_EQ(popover->displayRect().size.height, 130);
}

TEST_F(PopoverViewTest, ShownAgainWhileFadingOutItStaysShown) {
    menu->heights = {40};
    showUnderButtonAt(100);
    popover->dismiss();
    // The clock stops shortly after the fade-out began, and the popover is shown again from there.
    driver.pump(0.1);
    showUnderButtonAt(100);
    // One more full fade gives a completion left over from the dismissal time to run; it must not
    // take the popover away.
    driver.pump(PopoverView::kFadeDuration);
    EXPECT_TRUE(isShown());
    EXPECT_EQ(popover->alpha(), 1);
    EXPECT_EQ(menu->dismissals, 0);
}

}  // namespace
