/*
 * Checks the card that lists delivery ways over a dimmed screen. The tests build a card with a
 * title, a list and up to two buttons, then either call prepareForShow to check the layout alone
 * or call show and pump the driver through the pop-in. From there they follow a tap to the
 * listener, watch when the application ignores touches, and compare a saved picture with the
 * computed frames. The text shown for a way is also tested by itself, through the static function
 * that turns markup into plain text.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/StyleGuide_iPhone.h"
#include "common/TouchBlock.h"
#include "goods/GoodsFreightView_iPhone.h"
#include "goods/GoodsFreightView_iPhoneDelegate.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UIWindow.h"
#include "tests/core/SavedScreen.h"
#include "tests/core/ScreenUnderneathTest.h"

namespace {

// Keeps each index in the order it is told, so a test sees a wrong button as well as a second,
// unwanted call.
struct FreightListener : GoodsFreightView_iPhoneDelegate {
    void didDismissWithButtonIndex(GoodsFreightView_iPhone& /*view*/, NSInteger index) override { heard.push_back(index); }
    std::vector<NSInteger> heard;
};

// The first way carries tags and quote entities and the second is plain text, so one card covers
// both kinds.
Value twoWays() {
    return Value::array({Value::dictionary({{"disPlayName", "<p>Express, <b>free</b> over &quot;99&quot;</p>"}}),
                         Value::dictionary({{"disPlayName", "Pick up in store"}})});
}

class GoodsFreightViewTest : public ScreenUnderneathTest {
protected:
    // A card left up holds the overlay it sits on, and the overlay the card: taken apart here, while
    // the driver's window still holds them.
    void TearDown() override {
        // Clears what each of the window's own subviews contains and leaves those subviews in
        // place for the base class to deal with.
        for (const auto& view : driver.window()->subviews()) takeApart(view);
        ScreenUnderneathTest::TearDown();
    }
    static void takeApart(const std::shared_ptr<UIView>& view) {
        for (const auto& subview : view->subviews()) {
            // Goes down before it removes, so a deep view has let go of its children by the time
            // it leaves its parent.
            takeApart(subview);
            subview->removeFromSuperview();
        }
    }
    // Builds a card that is not yet on screen. The zero frame is fine, as prepareForShow gives the
    // parts their places; layout tests call it themselves, and shownCard goes through show.
    std::shared_ptr<GoodsFreightView_iPhone> card(const Value& ways, const std::vector<std::string>& buttons) {
        auto view = make<GoodsFreightView_iPhone>(&GoodsFreightView_iPhone::initWithFrame, CGRectZero);
        view->setTitle("Delivery ways");
        view->setDataSource(ways);
        for (const auto& title : buttons) view->addButtonWithTitle(title);
        view->setDelegate(listener);
        return view;
    }
    std::shared_ptr<GoodsFreightView_iPhone> shownCard(const Value& ways, const std::vector<std::string>& buttons) {
        auto view = card(ways, buttons);
        view->show();
        // 0.35 seconds takes the card past its pop-in: after 0.2 it is still moving and touches
        // are still ignored.
        driver.pump(0.35);
        return view;
    }
    // Gives the buttons in subview order, which the layout test checks against their tags, so
    // position 0 is the button added first.
    static std::vector<std::shared_ptr<UIButton>> buttons(const std::shared_ptr<GoodsFreightView_iPhone>& view) {
        std::vector<std::shared_ptr<UIButton>> found;
        for (const auto& sub : view->containerView()->subviews())
            if (auto button = std::dynamic_pointer_cast<UIButton>(sub)) found.push_back(button);
        return found;
    }
    // Answers for the whole application, so it is also true while somebody other than the card is
    // blocking touches.
    static bool touchesIgnored() { return UIApplication::sharedApplication()->isIgnoringInteractionEvents(); }

    std::shared_ptr<FreightListener> listener = std::make_shared<FreightListener>();
};

// Layout.

struct CardCase {
    // buttonX has one entry per button and so also sets how many are expected; buttonY goes unread
    // when there are none.
    bool ways;
    std::vector<std::string> buttons;
    double height;
    std::vector<double> buttonX;
    double buttonY;
};

TEST_F(GoodsFreightViewTest, TheCardGrowsByTitleListAndButtonRow) {
    // The title takes 40, the list 160 and the space under it 15, which makes 215; a row of
    // buttons adds 50, giving 265. Without a list the buttons move up to 40 and the card is 40 +
    // 50 = 90 high. One button is centred at (290 - 100) / 2 = 95. Two stand at 25 and 165, with
    // 40 between them and 25 at either side.
    const CardCase cases[] = {
        {false, {}, 40, {}, 0},
        {true, {"Cancel", "OK"}, 265, {25, 165}, 215},
        {true, {}, 215, {}, 0},
        {false, {"OK"}, 90, {95}, 40},
        {true, {"OK"}, 265, {95}, 215},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "ways " << c.ways << ", buttons " << c.buttons.size());
        auto view = card(c.ways ? twoWays() : Value(), c.buttons);
        // Lays the card out without showing it, so no animation or touch block is involved and the
        // frames can be read at once.
        view->prepareForShow();
        EXPECT_EQ(view->containerView()->bounds(), CGRectMake(0, 0, 290, c.height));
        EXPECT_EQ(view->containerView()->center(), CGPointMake(160, 284));
        EXPECT_EQ(view->contentTableView()->isHidden(), !c.ways);
        if (c.ways) {
            EXPECT_EQ(view->contentTableView()->frame(), CGRectMake(0, 40, 290, 160));
        }
        const auto shown = buttons(view);
        ASSERT_EQ(shown.size(), c.buttonX.size());
        for (size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i]->frame(), CGRectMake(c.buttonX[i], c.buttonY, 100, 35));
            EXPECT_EQ(shown[i]->tag(), static_cast<NSInteger>(i));
        }
    }
}

TEST_F(GoodsFreightViewTest, AThirdButtonIsRefusedAndAShowingAgainKeepsTwo) {
    auto view = card(twoWays(), {"Cancel", "OK"});
    // The refused title must leave no trace: the count stays at two, and the height below stays
    // that of a single button row.
    EXPECT_FALSE(view->addButtonWithTitle("Later"));
    EXPECT_EQ(view->numberOfButtons(), 2);
    view->prepareForShow();
    // The second call stands for showing the card again. It must not add the buttons or their row
    // a second time, which would give four buttons or a height above 265.
    view->prepareForShow();
    EXPECT_EQ(buttons(view).size(), 2u);
    EXPECT_EQ(view->containerView()->bounds().size.height, 265);
}

TEST_F(GoodsFreightViewTest, AnEmptyTitleIsHiddenButKeepsItsRow) {
    auto view = card(twoWays(), {"OK"});
    view->setTitle("");
    view->prepareForShow();
    EXPECT_TRUE(view->titleLabel()->isHidden());
    EXPECT_EQ(view->titleLabel()->text(), "");
    // The separator and the list stay at 40, so an empty title does not pull the rest of the card
    // up.
    EXPECT_EQ(view->separatorView()->frame().origin.y, 40);
    EXPECT_EQ(view->contentTableView()->frame().origin.y, 40);
}

TEST_F(GoodsFreightViewTest, TheFirstButtonIsTheGreyOneUnlessAnotherIsNamed) {
    auto view = card(Value(), {"Cancel", "OK"});
    view->prepareForShow();
    // Which button is grey is read from the title colour: dark text belongs to the cancel button,
    // light text to the other. With no index set, the cancel button is the first.
    auto shown = buttons(view);
    EXPECT_TRUE(shown[0]->titleColorForState(UIControlStateNormal)->isEqual(*StyleGuide_iPhone::darkTextColor()));
    EXPECT_TRUE(shown[1]->titleColorForState(UIControlStateNormal)->isEqual(*StyleGuide_iPhone::lightTextColor()));
    view->setCancelButtonIndex(1);
    view->prepareForShow();
    // Reads the buttons again after the new layout, so the check does not depend on whether
    // prepareForShow recolours the old ones or makes new ones.
    shown = buttons(view);
    EXPECT_TRUE(shown[0]->titleColorForState(UIControlStateNormal)->isEqual(*StyleGuide_iPhone::lightTextColor()));
    EXPECT_TRUE(shown[1]->titleColorForState(UIControlStateNormal)->isEqual(*StyleGuide_iPhone::darkTextColor()));
}

// The ways.

TEST_F(GoodsFreightViewTest, EachWayIsARow90HighShowingTheTextOfItsMarkup) {
    auto view = shownCard(twoWays(), {"OK"});
    const auto table = view->contentTableView();
    ASSERT_EQ(table->numberOfRowsInSection(0), 2);
    // The row comes first in NSIndexPath and the section second. Row 1 begins at 90 and would end
    // at 180, while the list is 160 high, so the second way shows its upper 70 points until the
    // list is scrolled.
    EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath(1, 0)), CGRectMake(0, 90, 290, 90));
    const auto first = table->cellForRowAtIndexPath(NSIndexPath(0, 0));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->reuseIdentifier(), "couponCellIdentifier");
    EXPECT_EQ(first->selectionStyle(), UITableViewCellSelectionStyle::None);
    EXPECT_EQ(first->textLabel()->text(), "Express, free over \"99\"");
    EXPECT_EQ(first->textLabel()->numberOfLines(), 0);
    EXPECT_FALSE(first->imageView()->image());
    EXPECT_TRUE(driver.isOnScreen(driver.findText("Pick up in store")));
}

TEST_F(GoodsFreightViewTest, MarkupShowsAsTextOnly) {
    // Closing a block and a line break each give one new line, with none left at the ends, and
    // runs of blanks shrink to one. Entities are decoded once and after the tags are gone:
    // "&lt;b&gt;" stays visible as text, and "&amp;lt;" becomes "&lt;" and no further. Script and
    // style lose their contents too, in any case of letters, and an unclosed script swallows the
    // rest. A quoted ">" does not end a tag, and a "<" before a blank is plain text.
    const struct {
        std::string html, text;
    } cases[] = {
        {"<div><p>Free over <b>99</b></p><p>Else 8</p></div>", "Free over 99\nElse 8"},
        {"a<br>b<br/>c", "a\nb\nc"},
        {"  many \n\t  blanks  ", "many blanks"},
        {"&lt;b&gt; stays &amp; &quot;shows&quot;", "<b> stays & \"shows\""},
        {"&amp;lt;", "&lt;"},
        {"<img src=\"http://127.0.0.1:1/track.png\">Fast<link rel=\"stylesheet\" href=\"x.css\">", "Fast"},
        {"<script>document.write('x')</script>One<STYLE>p{color:red}</STYLE>Two", "OneTwo"},
        {"Up<!-- hidden <b>x</b> -->front", "Upfront"},
        {"<a title=\"a>b\">Link</a>", "Link"},
        {"3 < 5 and 7>6", "3 < 5 and 7>6"},
        {"Open <b", "Open"},
        {"<script>never closed", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GoodsFreightView_iPhone::displayTextFromHTML(c.html), c.text) << c.html;
    }
}

TEST_F(GoodsFreightViewTest, WaysOfAnyShapeNeverBreakTheCard) {
    // One entry that is a number, one null, one whose name is a number and one whose name is an
    // array. Each still gets a row, so the row count matches the list; the numeric name is shown
    // as "12.5" and the others as empty text.
    auto view = card(Value::array({Value(7), Value::null(), Value::dictionary({{"disPlayName", 12.5}}),
                                   Value::dictionary({{"disPlayName", Value::array()}})}),
                     {"OK"});
    view->show();
    driver.pump(0.35);
    const auto table = view->contentTableView();
    ASSERT_EQ(table->numberOfRowsInSection(0), 4);
    EXPECT_EQ(table->cellForRowAtIndexPath(NSIndexPath(0, 0))->textLabel()->text(), "");
    EXPECT_EQ(table->cellForRowAtIndexPath(NSIndexPath(1, 0))->textLabel()->text(), "");
    // Four rows of 90 make 360, and the list shows 160 of them. At offset 200 it shows 200 to 360,
    // which brings rows 2 and 3 into view; a table gives no cell for a row that is out of view.
    table->setContentOffset(CGPointMake(0, 200));
    table->layoutIfNeeded();
    EXPECT_EQ(table->cellForRowAtIndexPath(NSIndexPath(2, 0))->textLabel()->text(), "12.5");
    EXPECT_EQ(table->cellForRowAtIndexPath(NSIndexPath(3, 0))->textLabel()->text(), "");

    // Something that is no list at all is no ways.
    view->setDataSource(Value::dictionary({{"disPlayName", "x"}}));
    // A new data source takes effect at the next layout. With the list gone, the card shrinks to
    // its title and button row, 40 + 50.
    view->prepareForShow();
    EXPECT_TRUE(view->contentTableView()->isHidden());
    EXPECT_EQ(view->containerView()->bounds().size.height, 90);
}

// Showing, buttons and touches.

TEST_F(GoodsFreightViewTest, AButtonClosesTheCardTellsItsIndexAndLeavesTouchesFree) {
    auto view = shownCard(twoWays(), {"Cancel", "OK"});
    EXPECT_TRUE(view->isVisible());
    EXPECT_FALSE(touchesIgnored());
    EXPECT_FALSE(tapReachesTheScreen()) << "the mask takes every touch";

    ASSERT_TRUE(driver.tapText("OK"));
    // The listener is told at the tap, while the card is still on its way out, so code that reacts
    // to the index can't count on the card being gone.
    EXPECT_EQ(listener->heard, std::vector<NSInteger>{1});
    EXPECT_TRUE(touchesIgnored()) << "popping out";
    driver.pump(0.35);
    EXPECT_FALSE(view->isVisible());
    EXPECT_FALSE(view->overlayView()->superview());
    EXPECT_FALSE(touchesIgnored());
    EXPECT_TRUE(tapReachesTheScreen());
}

TEST_F(GoodsFreightViewTest, ShowAndDismissEachBlockOnceAndLeaveOthersBlocks) {
    auto view = card(twoWays(), {"OK"});
    // The block has to begin with show itself, before any frame has run, so that no touch gets in
    // while the card is still moving.
    view->show();
    EXPECT_TRUE(touchesIgnored());
    driver.pump(0.2);
    EXPECT_TRUE(touchesIgnored()) << "still popping in";
    driver.pump(0.15);
    EXPECT_FALSE(touchesIgnored());
    EXPECT_DOUBLE_EQ(view->containerView()->alpha(), 1);

    // Another owner's block, begun before the card goes and kept after: the card's end leaves it.
    TouchBlock other;
    // Blocks nest in the application, so touches come back when the last one ends. The card must
    // end exactly the blocks it began: one end too many would lift this one, and one too few would
    // leave touches dead after other.end().
    other.begin();
    view->dismiss();
    driver.pump(0.35);
    EXPECT_FALSE(view->isVisible());
    EXPECT_TRUE(touchesIgnored());
    view->show();
    driver.pump(0.35);
    EXPECT_TRUE(touchesIgnored());
    other.end();
    EXPECT_FALSE(touchesIgnored());

    // Dismissed half-way through its pop-in: one block, lifted when the pop-out ends.
    view->dismiss();
    driver.pump(0.35);
    view->show();
    // Stops 0.1 into the pop-in, so the dismissal overlaps an animation that has not finished.
    // Both have a claim on the touch block, and it still has to come out even once the pop-out is
    // over.
    driver.pump(0.1);
    view->dismiss();
    driver.pump(0.35);
    EXPECT_FALSE(view->isVisible());
    EXPECT_FALSE(touchesIgnored());

    // Taken out of its window while it pops in: its block goes at once.
    auto loose = card(Value(), {});
    loose->show();
    ASSERT_TRUE(touchesIgnored());
    // No time is pumped before the check, so the block must be lifted by the removal itself and
    // not by the end of the animation, which may not come for a view outside its window.
    loose->removeFromSuperview();
    EXPECT_FALSE(touchesIgnored());
    // Runs past the time the pop-in would have ended, to show that a late finish does not disturb
    // the blocks again.
    driver.pump(0.35);
    EXPECT_FALSE(touchesIgnored());
}

// The picture.

TEST_F(GoodsFreightViewTest, TheCardIsAWhiteBoxWithItsListAndAGreyAndARedButtonOverADimmedScreen) {
    auto view = shownCard(twoWays(), {"Cancel", "OK"});
    const SavedScreen screen(driver.savePNG("goods-freight-card"));
    ASSERT_TRUE(screen.loaded());
    // The positions sampled below are worked out from this frame, so they move along with the
    // card.
    const CGRect box = SavedScreen::frameOf(view->containerView());
    // The card is centred on the 320 by 568 screen: (320 - 290) / 2 = 15 from the left, and half
    // of 265 above the middle, 284 - 132.5 = 151.5.
    EXPECT_EQ(box, CGRectMake(15, 284 - 132.5, 290, 265));

    // Outside the card the screen is dimmed by black at half.
    EXPECT_TRUE(near(screen.at(8, 100), {127, 127, 127, 255}, 3)) << screen.at(8, 100);
    // Black at half over a white screen gives 255 / 2, about 127, here just below the card as well
    // as up in the corner.
    EXPECT_TRUE(near(screen.at(160, CGRectGetMaxY(box) + 5), {127, 127, 127, 255}, 3));
    // Title, separator, the two ways in dark text on white.
    EXPECT_GT(screen.count(CGRectMake(box.origin.x, box.origin.y, 290, 40), isDarkTextPixel), 100);
    // The separator lies at 40 and is thin, so it is sampled a quarter point down; a whole point
    // could already miss it.
    const Pixel separator = screen.at(box.origin.x + 150, box.origin.y + 40.25);
    EXPECT_TRUE(separator.red < 240 && separator.red > 200) << separator;
    EXPECT_GT(screen.count(CGRectMake(box.origin.x, box.origin.y + 41, 290, 89), isDarkTextPixel), 80);
    // The second row starts at 40 + 90 = 130 and the list ends at 200, which leaves 69 points to
    // count from 131.
    EXPECT_GT(screen.count(CGRectMake(box.origin.x, box.origin.y + 131, 290, 69), isDarkTextPixel), 80);
    // 207 lies in the 15 points between the end of the list and the buttons. The second row would
    // reach 220 if it were not cut off, so white here also shows that nothing spills out of the
    // list.
    EXPECT_TRUE(isWhitePixel(screen.at(CGRectGetMaxX(box) - 6, box.origin.y + 207)));

    const auto shown = buttons(view);
    const CGRect cancel = SavedScreen::frameOf(shown[0]);
    const CGRect confirm = SavedScreen::frameOf(shown[1]);
    // Button places inside the card plus the card's own 15: 25 becomes 40, and 165 becomes 180.
    EXPECT_EQ(cancel, CGRectMake(40, box.origin.y + 215, 100, 35));
    EXPECT_EQ(confirm, CGRectMake(180, box.origin.y + 215, 100, 35));
    // Taken 6 points in from the left edge at half height, which keeps clear of the title in the
    // middle and of the button's border.
    const Pixel grey = screen.at(cancel.origin.x + 6, CGRectGetMidY(cancel));
    EXPECT_TRUE(near(grey, {237, 237, 237, 255}, 4)) << grey;
    const Pixel red = screen.at(confirm.origin.x + 6, CGRectGetMidY(confirm));
    EXPECT_TRUE(red.red > 240 && red.green < 60 && red.blue < 50) << red;
    // The titles are checked by counting pixels of their colour, dark on the grey button and white
    // on the red one, so small differences in how glyphs are drawn don't matter.
    EXPECT_GT(screen.count(cancel, isDarkTextPixel), 60);
    EXPECT_GT(screen.count(confirm, isWhitePixel), 60);
}

}  // namespace
