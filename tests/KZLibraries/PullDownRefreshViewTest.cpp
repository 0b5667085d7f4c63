/*
 * Drives a pull-to-refresh header through its layout and its refresh states and reads the result
 * back from its labels, arrow and wheel. SetUp() builds a new 320 by 50 header for each test,
 * after the time zone is set, because the time text depends on both the zone and the stored
 * refresh date. The tests then call the state methods directly, with no scroll view involved, so
 * they cover what the header shows and not when a drag triggers it.
 */
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "KZLibraries/KZPullDownRefreshView.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/Settings.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "tests/support/TestHome.h"

namespace {

// Times show on the local clock: pinned here to UTC+8, so that a missing shift shows.
class PullDownRefreshViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        Settings::shared().set("time_zone", "Asia/Shanghai");
        // Made after the zone is pinned: a new header shows the last refresh time at once.
        header = make<KZPullDownRefreshView>(&KZPullDownRefreshView::initWithFrame, CGRectMake(0, 0, 320, 50));
    }

    TestHome home;
    // Members are built before SetUp() runs, so the manual clock is already installed when the
    // header is made.
    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
    std::shared_ptr<KZPullDownRefreshView> header;
};

TEST_F(PullDownRefreshViewTest, ItsPartsKeepTheirDistanceToTheMiddle) {
    EXPECT_EQ(KZPullDownRefreshView::dragDistance(), 50);
    EXPECT_EQ(KZPullDownRefreshView::contentHeight(), 50);
    EXPECT_EQ(header->statusLabel()->frame(), CGRectMake(69.5, 4.5, 181, 23));
    EXPECT_EQ(header->lastRefreshLabel()->frame(), CGRectMake(69.5, 23.5, 181, 23));
    EXPECT_EQ(header->activityView()->frame(), CGRectMake(53, 15, 20, 20));
    EXPECT_EQ(header->arrowView()->center(), CGPointMake(63, 25));

    // Offsets from the middle are what stays fixed. The status label sits 9 above it (25 - 9 = 16
    // before, 40 - 9 = 31 now), the time label 10 below, and arrow and wheel share a centre 97 to
    // the left (160 - 97 = 63, 150 - 97 = 53).
    header->setFrame(CGRectMake(0, -80, 300, 80));
    header->layoutIfNeeded();
    EXPECT_EQ(header->statusLabel()->center(), CGPointMake(150, 31));
    EXPECT_EQ(header->lastRefreshLabel()->center(), CGPointMake(150, 50));
    EXPECT_EQ(header->activityView()->center(), CGPointMake(53, 40));
    EXPECT_EQ(header->arrowView()->center(), CGPointMake(53, 40));
}

TEST_F(PullDownRefreshViewTest, ANeverRefreshedHeaderShowsTheLocalTimeOf1970) {
    EXPECT_EQ(header->statusLabel()->text(), "Pull down to refresh");
    // Zero seconds since 1970 is 00:00 UTC, which the pinned zone moves to 08:00.
    EXPECT_EQ(header->lastRefreshLabel()->text(), "Last updated: 08:00");
}

TEST_F(PullDownRefreshViewTest, EachStateShowsItsTextArrowAndWheel) {
    // 2016-05-03 04:55 UTC.
    NSUserDefaults::standardUserDefaults()->setDouble(1462251300, KZLibraries::kLastRefreshDateKey);

    header->willRefresh();
    EXPECT_EQ(header->statusLabel()->text(), "Release to refresh");
    // The a component is the cosine of the angle, so -1 means a half turn. The tolerance allows
    // for rounding.
    EXPECT_NEAR(header->arrowView()->transform().a, -1, 1e-9);
    EXPECT_FALSE(header->arrowView()->isHidden());

    header->inRefresh();
    EXPECT_EQ(header->statusLabel()->text(), "Refreshing…");
    EXPECT_TRUE(header->arrowView()->isHidden());
    EXPECT_TRUE(header->activityView()->isAnimating());
    EXPECT_FALSE(header->activityView()->isHidden());

    header->endRefresh();
    EXPECT_EQ(header->statusLabel()->text(), "Pull down to refresh");
    EXPECT_EQ(header->lastRefreshLabel()->text(), "Last updated: 12:55");
    EXPECT_FALSE(header->arrowView()->isHidden());
    EXPECT_TRUE(CGAffineTransformIsIdentity(header->arrowView()->transform()));
    EXPECT_FALSE(header->activityView()->isAnimating());
    EXPECT_TRUE(header->activityView()->isHidden());

    header->willRefresh();
    header->cancelRefresh();
    // Cancelling leaves the status text as willRefresh() set it; only the endRefresh() above
    // brought back the pull-down text.
    EXPECT_EQ(header->statusLabel()->text(), "Release to refresh");
}

}  // namespace
