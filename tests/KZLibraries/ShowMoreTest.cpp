/*
 * Drives a scroll view through the pull-up footer's life: switched on, scrolled to its trigger,
 * loading, completed and switched off. The scroll position decides when the delegate is asked for
 * more, and the delegate's own loading state decides whether asking is allowed. The view is 568
 * high, so the trigger lies at content height minus 44 minus 568. Pulls add up within a test,
 * negative ones moving towards the bottom, so the order of the steps matters.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "KZLibraries/KZPullUpShowMoreView.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UILabel.h"
#include "tests/KZLibraries/ListRefreshFixture.h"

namespace {

using namespace KZLibraries;

class ShowMoreTest : public ListRefreshTest {
protected:
    // Looks the footer up afresh on each call, so a test sees a removed or replaced one. The
    // result is null when there is no footer or it is of another class.
    std::shared_ptr<KZPullUpShowMoreView> footer() {
        return std::dynamic_pointer_cast<KZPullUpShowMoreView>(showMoreView(*scrollView));
    }
};

TEST_F(ShowMoreTest, SwitchingOnPlacesTheFooterUnderTheContentOnEveryCallAndOffRemovesIt) {
    EXPECT_EQ(showMoreClass(*scrollView), "KZPullUpShowMoreView");
    setPullUpShowMoreEnabled(*scrollView, true);
    auto view = footer();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->tag(), kShowMoreViewTag);
    EXPECT_EQ(view->superview(), scrollView);
    EXPECT_EQ(view->frame(), CGRectMake(0, 1000, 320, 44));
    EXPECT_EQ(scrollView->contentInset().bottom, 44);
    EXPECT_EQ(scrollView->associatedValue(kPullUpShowMoreKey).stringValue(), "1");

    scrollView->setContentSize(CGSizeMake(320, 1200));
    // Switching on while already on keeps the same view and only moves it, here from 1000 to the
    // new content height of 1200.
    setPullUpShowMoreEnabled(*scrollView, true);
    EXPECT_EQ(footer(), view);
    EXPECT_EQ(view->frame(), CGRectMake(0, 1200, 320, 44));

    setPullUpShowMoreEnabled(*scrollView, false);
    EXPECT_EQ(showMoreView(*scrollView), nullptr);
    EXPECT_EQ(scrollView->contentInset().bottom, 0);
    EXPECT_EQ(scrollView->associatedValue(kPullUpShowMoreKey).stringValue(), "0");
}

TEST_F(ShowMoreTest, ReachingTheBottomAsksForTheNextPageOnceWhileItLoads) {
    setPullUpShowMoreEnabled(*scrollView, true);
    // The trigger lies at 1000 − 44 − 568 = 388.
    pull(-387);
    EXPECT_EQ(delegate->showMores, 0);
    EXPECT_FALSE(footer()->textLabel()->isHidden());

    pull(-1);
    EXPECT_EQ(delegate->showMores, 1);
    EXPECT_TRUE(footer()->activityView()->isAnimating());
    EXPECT_TRUE(footer()->textLabel()->isHidden());
    // Further scrolling past the trigger during the load must not ask for the same page twice.
    pull(-80);
    driver.pump(1);
    EXPECT_EQ(delegate->showMores, 1);

    // The page arrived: the content grew and the footer goes under it, ready again.
    scrollView->setContentSize(CGSizeMake(320, 1500));
    delegate->loading = false;
    // The new content size has to be set before this call, which places the footer under the
    // content as it stands then.
    showMoreCompleted(*scrollView);
    EXPECT_FALSE(footer()->activityView()->isAnimating());
    EXPECT_FALSE(footer()->textLabel()->isHidden());
    EXPECT_EQ(footer()->frame().origin.y, 1500);
    // The trigger is now 1500 − 44 − 568 = 888. The pulls so far add up to 468, this one makes 568
    // and asks nothing, and the next reaches 968 and asks.
    pull(-100);
    EXPECT_EQ(delegate->showMores, 1);
    pull(-400);
    EXPECT_EQ(delegate->showMores, 2);
}

TEST_F(ShowMoreTest, AShortContentAsksOnEveryScrollUntilSwitchedOffAndSwitchingOnAgainRestoresTheInset) {
    delegate->loadsOnRequest = false;
    scrollView->setAlwaysBounceVertical(true);
    // Content of 300 puts the trigger at 300 − 44 − 568 = −312, so even the top position lies past
    // it. Content shorter than the view scrolls only because vertical bouncing is forced on.
    scrollView->setContentSize(CGSizeMake(320, 300));
    setPullUpShowMoreEnabled(*scrollView, true);
    pull(-10, 2);
    EXPECT_GE(delegate->showMores, 2);

    setPullUpShowMoreEnabled(*scrollView, false);
    const int before = delegate->showMores;
    pull(-10, 2);
    driver.pump(1);
    EXPECT_EQ(delegate->showMores, before);

    setPullUpShowMoreEnabled(*scrollView, true);
    EXPECT_EQ(scrollView->contentInset().bottom, 44);
    EXPECT_EQ(footer()->frame(), CGRectMake(0, 300, 320, 44));
}

TEST_F(ShowMoreTest, NothingIsAskedWithoutAnAnswerOrWhileARefreshLoadsAndTheFooterIsLeftAlone) {
    setPullUpShowMoreEnabled(*scrollView, true);
    // A delegate that gives no answer about loading is not asked for more, although 450 lies well
    // past the trigger at 388.
    delegate->answersLoading = false;
    pull(-450);
    EXPECT_EQ(delegate->showMores, 0);

    // A refresh in progress keeps the footer where it was, even when the content changed meanwhile.
    delegate->answersLoading = true;
    delegate->loading = true;
    setPullDownRefreshEnabled(*scrollView, true);
    scrollView->setContentSize(CGSizeMake(320, 900));
    pull(-20);
    EXPECT_EQ(delegate->showMores, 0);
    EXPECT_EQ(footer()->frame().origin.y, 1000);

    // Once the load is over the next scroll asks again and puts the footer under the new content.
    delegate->loading = false;
    // This pull goes back towards the top and still asks: the position counts, not the direction.
    // For a content height of 900 the trigger is 288.
    pull(20);
    EXPECT_EQ(delegate->showMores, 1);
    EXPECT_EQ(footer()->frame().origin.y, 900);
}

TEST_F(ShowMoreTest, TheDefaultFooterSaysLoadMoreAcrossItsWidthAndTurnsItsWheelInTheMiddle) {
    auto view = make<KZPullUpShowMoreView>(&KZPullUpShowMoreView::initWithFrame, CGRectMake(0, 0, 320, 44));
    EXPECT_EQ(KZPullUpShowMoreView::dragDistance(), 44);
    EXPECT_EQ(view->textLabel()->text(), "Load more");
    EXPECT_EQ(view->textLabel()->frame(), CGRectMake(0, 0, 320, 44));
    EXPECT_EQ(view->activityView()->center(), CGPointMake(160, 22));
    EXPECT_TRUE(view->activityView()->isHidden());

    view->setFrame(CGRectMake(0, 0, 300, 60));
    // Runs the pending layout at once, so that the frames can be read on the next lines.
    view->layoutIfNeeded();
    EXPECT_EQ(view->textLabel()->frame(), CGRectMake(0, 0, 300, 60));
    EXPECT_EQ(view->activityView()->center(), CGPointMake(150, 30));

    view->startLoading();
    // Starts are not counted: after two of them a single stop ends the animation and brings the
    // label back.
    view->startLoading();
    EXPECT_TRUE(view->activityView()->isAnimating());
    EXPECT_FALSE(view->activityView()->isHidden());
    view->stopLoading();
    EXPECT_FALSE(view->activityView()->isAnimating());
    EXPECT_TRUE(view->activityView()->isHidden());
    EXPECT_FALSE(view->textLabel()->isHidden());
}

}  // namespace
