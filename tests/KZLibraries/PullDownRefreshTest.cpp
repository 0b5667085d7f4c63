/*
 * Follows pull-to-refresh on a scroll view from the drag to the end of the refresh, with the
 * driver's pumps moving time to just before and just after a step is due. Switching it on makes a
 * header from the class stored on the scroll view. A long enough release sets a top inset to hold
 * the header, and the end of that animation asks the delegate for a refresh. refreshCompleted
 * takes the inset back, stores the time and refuses touches for a while. RecordingRefreshHeader
 * logs the calls it gets, so the tests can check their order.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "KZLibraries/KZPullDownRefreshView.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UILabel.h"
#include "tests/KZLibraries/ListRefreshFixture.h"

namespace {

using Log = std::vector<std::string>;
using namespace KZLibraries;

class PullDownRefreshTest : public ListRefreshTest {
protected:
    // The class goes first: the header is made when refreshing is switched on, and an existing one
    // keeps its class.
    void enableWith(const std::string& headerClass) {
        setRefreshClass(*scrollView, headerClass);
        setPullDownRefreshEnabled(*scrollView, true);
    }
    // The fallback text makes a missing or different header show up as a failed comparison instead
    // of a null access.
    std::string headerStatus() {
        auto header = std::dynamic_pointer_cast<KZPullDownRefreshView>(refreshView(*scrollView));
        return header ? header->statusLabel()->text() : "(no default header)";
    }
    // This state belongs to the whole application, not to the scroll view.
    bool touchesRefused() const { return UIApplication::sharedApplication()->isIgnoringInteractionEvents(); }
    // Gives 0 as long as no time is stored, which is how doubleForKey answers for a missing key.
    double storedRefreshTime() const {
        return NSUserDefaults::standardUserDefaults()->doubleForKey(kLastRefreshDateKey);
    }
};

TEST_F(PullDownRefreshTest, SwitchingOnPlacesTheHeaderOfTheClassAboveTheContentAndKeepsTheSettingsAsTexts) {
    EXPECT_EQ(refreshClass(*scrollView), "KZPullDownRefreshView");
    setPullDownRefreshEnabled(*scrollView, true);
    auto header = refreshView(*scrollView);
    ASSERT_TRUE(std::dynamic_pointer_cast<KZPullDownRefreshView>(header));
    EXPECT_EQ(header->tag(), kRefreshViewTag);
    EXPECT_EQ(header->superview(), scrollView);
    // Placed at minus its own height, so it ends where the content begins and comes into view when
    // the content is pulled down.
    EXPECT_EQ(header->frame(), CGRectMake(0, -50, 320, 50));
    EXPECT_EQ(scrollView->associatedValue(kPullDownRefreshKey).stringValue(), "1");

    // Only a change acts, and a header that exists keeps its class.
    setRefreshClass(*scrollView, RecordingRefreshHeader::kName);
    // The new name is stored at once, though the header on screen is still of the old class.
    EXPECT_EQ(scrollView->associatedValue(kRefreshClassKey).stringValue(), RecordingRefreshHeader::kName);
    setPullDownRefreshEnabled(*scrollView, true);
    EXPECT_EQ(refreshView(*scrollView), header);

    setPullDownRefreshEnabled(*scrollView, false);
    EXPECT_EQ(refreshView(*scrollView), nullptr);
    // The test's own pointer keeps the removed header alive, so its lost parent can be checked.
    EXPECT_EQ(header->superview(), nullptr);
    EXPECT_EQ(scrollView->associatedValue(kPullDownRefreshKey).stringValue(), "0");

    // Made anew from the class now stored, with that class's height.
    setPullDownRefreshEnabled(*scrollView, true);
    auto recording = refreshView(*scrollView);
    ASSERT_TRUE(std::dynamic_pointer_cast<RecordingRefreshHeader>(recording));
    // This class is 70 points high but needs a drag of 60, so the height must not be taken for the
    // drag distance.
    EXPECT_EQ(recording->frame(), CGRectMake(0, -70, 320, 70));

    setNetworkRequiredToRefresh(*scrollView, true);
    EXPECT_TRUE(networkRequiredToRefresh(*scrollView));
    EXPECT_EQ(scrollView->associatedValue(kNetworkRequiredToRefreshKey).stringValue(), "1");
}

TEST_F(PullDownRefreshTest, AReleasePastTheDistanceHoldsTheHeaderAndAsksForARefreshOnlyOnceTheInsetAnimationFinished) {
    enableWith(RecordingRefreshHeader::kName);
    pull(70);

    // Held in view at once; the content stays where the finger left it and then settles on the inset.
    EXPECT_EQ(scrollView->contentInset().top, 60);
    EXPECT_EQ(scrollView->contentOffset().y, -70);
    EXPECT_TRUE(delegate->refreshTimes.empty());
    // The inset animation starts with the release, so the half second is counted from here.
    const double released = now();

    // One hundredth short of the half second. The offset already reads its final value, while the
    // request still waits for the animation to finish.
    driver.pump(0.49);
    EXPECT_TRUE(delegate->refreshTimes.empty());
    EXPECT_EQ(scrollView->contentOffset().y, -60);
    driver.pump(0.02);
    ASSERT_EQ(delegate->refreshTimes.size(), 1u);
    // The request came between 0.49 and 0.51 seconds after the release, which is about what the
    // tolerance of 0.011 spans.
    EXPECT_NEAR(delegate->refreshTimes[0], released + 0.5, 0.011);
    // The first entry comes with the release, the other two after the animation. A test below
    // interrupts the animation and finds willRefresh alone.
    EXPECT_EQ(listLog(), (Log{"willRefresh", "didRefresh", "inRefresh"}));
}

TEST_F(PullDownRefreshTest, RefreshCompletedReturnsTheInsetAfterASecondAndRefusesTouchesUntilHalfASecondLater) {
    enableWith(RecordingRefreshHeader::kName);
    pull(70);
    // Longer than the inset animation, so the refresh has been asked for and the header is held.
    driver.pump(1);
    ASSERT_EQ(delegate->refreshTimes.size(), 1u);
    // Drops the entries of the pull, so that the log shows just what completing adds.
    listLog().clear();

    const double completed = now();
    refreshCompleted(*scrollView);
    EXPECT_TRUE(touchesRefused());
    EXPECT_EQ(listLog(), (Log{"endRefresh"}));

    driver.pump(0.99);
    EXPECT_EQ(scrollView->contentInset().top, 60);
    // The time is stored when the inset goes back, not when completion is reported.
    EXPECT_EQ(storedRefreshTime(), 0);
    EXPECT_TRUE(touchesRefused());

    driver.pump(0.02);
    EXPECT_EQ(scrollView->contentInset().top, 0);
    EXPECT_EQ(scrollView->contentOffset().y, 0);
    EXPECT_NEAR(storedRefreshTime(), completed + 1.0, 0.011);
    EXPECT_EQ(listLog(), (Log{"endRefresh", "canRefresh"}));
    // Now 1.48 seconds after completion. Touches return half a second after the inset went back at
    // 1.0, so at 1.5, and the next pump ends at 1.51.
    driver.pump(0.47);
    EXPECT_TRUE(touchesRefused());
    EXPECT_FALSE(driver.tapAt(CGPointMake(160, 300)));
    driver.pump(0.03);
    EXPECT_FALSE(touchesRefused());

    // The next pull can refresh again once the screen reports the load over.
    delegate->loading = false;
    // Proves that completing leaves the control ready for use, with the inset and touches back to
    // normal.
    pull(70);
    driver.pump(1);
    EXPECT_EQ(delegate->refreshTimes.size(), 2u);
}

TEST_F(PullDownRefreshTest, WithoutAHeldHeaderRefreshCompletedRefusesTouchesForHalfASecondAndStoresTheTimeAtOnce) {
    // Switched off, it does nothing at all.
    refreshCompleted(*scrollView);
    EXPECT_FALSE(touchesRefused());
    EXPECT_EQ(storedRefreshTime(), 0);

    enableWith(RecordingRefreshHeader::kName);
    // The header exists but no pull holds it, so there is no inset to return and no second to
    // wait.
    const double completed = now();
    refreshCompleted(*scrollView);
    EXPECT_TRUE(touchesRefused());
    // Compared exactly, because no time is pumped between reading the clock and the call.
    EXPECT_EQ(storedRefreshTime(), completed);
    EXPECT_EQ(listLog(), (Log{"endRefresh", "canRefresh"}));
    driver.pump(0.49);
    EXPECT_TRUE(touchesRefused());
    driver.pump(0.02);
    EXPECT_FALSE(touchesRefused());
}

// One release: the header class, the distance that class needs, how far the finger pulls, and
// whether a refresh must follow.
struct ReleaseCase {
    const char* headerClass;
    // Also the inset at which a refreshing header is held.
    CGFloat dragDistance;
    CGFloat pull;
    bool refreshes;
};

class PullDownReleaseTest : public PullDownRefreshTest, public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(PullDownReleaseTest, OnlyAReleaseAtLeastTheClassesDragDistanceRefreshes) {
    const auto& c = GetParam();
    enableWith(c.headerClass);
    pull(c.pull);
    driver.pump(1);
    EXPECT_EQ(delegate->refreshTimes.size(), c.refreshes ? 1u : 0u);
    // The held inset is the class's distance, however far the pull went: a pull of 80 with a
    // distance of 50 settles at 50.
    EXPECT_EQ(scrollView->contentInset().top, c.refreshes ? c.dragDistance : 0);
    EXPECT_EQ(scrollView->contentOffset().y, c.refreshes ? -c.dragDistance : 0);
    // The default header writes no log, so it is judged by its status text and the recording one
    // by its calls.
    if (std::string(c.headerClass) == "KZPullDownRefreshView") {
        EXPECT_EQ(headerStatus(), c.refreshes ? "Refreshing…" : "Pull down to refresh");
    } else {
        EXPECT_EQ(listLog(), c.refreshes ? (Log{"willRefresh", "didRefresh", "inRefresh"})
                                         : (Log{"canRefresh", "cancelRefresh", "canRefresh"}));
    }
}

// The rows sit one point below the distance and exactly on it, so they tell "at least" from "more
// than".
INSTANTIATE_TEST_SUITE_P(Distances, PullDownReleaseTest,
                         ::testing::Values(ReleaseCase{"KZPullDownRefreshView", 50, 49, false},
                                           ReleaseCase{"KZPullDownRefreshView", 50, 50, true},
                                           ReleaseCase{"KZPullDownRefreshView", 50, 80, true},
                                           ReleaseCase{RecordingRefreshHeader::kName, 60, 59, false},
                                           ReleaseCase{RecordingRefreshHeader::kName, 60, 60, true}));

TEST_F(PullDownRefreshTest, ADelegateThatDoesNotAnswerWhetherItIsLoadingShowsTheHeaderButNeverRefreshes) {
    // The delegate now gives no answer about loading, so neither pulling down nor pulling up may
    // start anything.
    delegate->answersLoading = false;
    enableWith(RecordingRefreshHeader::kName);
    setPullUpShowMoreEnabled(*scrollView, true);

    // The drag is done in steps instead of with pull(), so the header can be seen while the finger
    // is still down.
    scrollView->beginDrag();
    // Well past the 60 points this class needs, so a short drag can't be the reason that nothing
    // refreshes.
    scrollView->dragBy(0, 100);
    EXPECT_TRUE(driver.isOnScreen(refreshView(*scrollView)));
    scrollView->endDrag();
    driver.pump(1);
    // A negative distance drags the other way, towards the trigger for showing more.
    pull(-600);
    driver.pump(1);

    EXPECT_TRUE(delegate->refreshTimes.empty());
    EXPECT_EQ(delegate->showMores, 0);
    EXPECT_EQ(scrollView->contentInset().top, 0);
    EXPECT_TRUE(listLog().empty());
}

TEST_F(PullDownRefreshTest, WhileARefreshLoadsAnotherPullStartsNothing) {
    enableWith(RecordingRefreshHeader::kName);
    pull(70);
    driver.pump(1);
    // The rest of the test depends on the delegate reporting a load in progress.
    ASSERT_TRUE(delegate->loading);
    listLog().clear();

    pull(100);
    driver.pump(1);
    EXPECT_EQ(delegate->refreshTimes.size(), 1u);
    // The header stays held from the first refresh, and the content settles back on the same inset
    // after the second pull.
    EXPECT_EQ(scrollView->contentInset().top, 60);
    EXPECT_EQ(scrollView->contentOffset().y, -60);
    EXPECT_TRUE(listLog().empty());
}

TEST_F(PullDownRefreshTest, AnInterruptedInsetAnimationAsksForNoRefresh) {
    enableWith(RecordingRefreshHeader::kName);
    pull(70);
    // Without a running animation there would be nothing to interrupt, and the test would prove
    // nothing.
    ASSERT_FALSE(scrollView->layer()->animationKeys().empty());
    // Removing an animation ends it as not finished, and the request for a refresh depends on its
    // finishing.
    scrollView->layer()->removeAllAnimations();
    driver.pump(1);
    EXPECT_TRUE(delegate->refreshTimes.empty());
    EXPECT_EQ(listLog(), (Log{"willRefresh"}));
}

TEST_F(PullDownRefreshTest, BeforeSystem8TheNewInsetMovesTheContentAtOnce) {
    // Must be in place before the pull, because the release is where the behaviour differs.
    UIDevice::currentDevice()->setSystemVersion("7.1");
    enableWith(RecordingRefreshHeader::kName);
    pull(70);
    // Read without pumping first. After the same pull, the test with the default system version
    // still finds -70 here.
    EXPECT_EQ(scrollView->contentOffset().y, -60);
    driver.pump(1);
    EXPECT_EQ(delegate->refreshTimes.size(), 1u);
}

TEST_F(PullDownRefreshTest, AClassNobodyRegisteredGivesNoHeaderAndNoRefresh) {
    // Switching on with an unknown class must simply leave the scroll view without a header.
    enableWith("NoSuchHeader");
    EXPECT_EQ(refreshView(*scrollView), nullptr);
    // Far enough for either header class used in these tests, so it is the missing header that
    // prevents the refresh.
    pull(100);
    driver.pump(1);
    EXPECT_TRUE(delegate->refreshTimes.empty());
    EXPECT_EQ(scrollView->contentInset().top, 0);
}

// One combination of the network setting and the simulated status, with the outcome of a pull that
// is long enough.
struct NetworkCase {
    // Becomes the suffix of the test's name, so it must be unique and hold letters, digits or
    // underscores only.
    const char* name;
    bool required;
    NetworkStatus status;
    bool refreshes;
};

class PullDownNetworkTest : public PullDownRefreshTest, public ::testing::WithParamInterface<NetworkCase> {};

TEST_P(PullDownNetworkTest, ARequiredNetworkThatCannotBeReachedHoldsEverythingBack) {
    const auto& c = GetParam();
    // Simulated before the features are switched on, so the status is in place for whatever they
    // do first.
    Reachability::setSimulatedStatus(c.status);
    enableWith(RecordingRefreshHeader::kName);
    setPullUpShowMoreEnabled(*scrollView, true);
    setNetworkRequiredToRefresh(*scrollView, c.required);

    // Past the class's 60 points, which leaves the network as the one thing that can hold the
    // refresh back.
    pull(70);
    driver.pump(1);
    EXPECT_EQ(delegate->refreshTimes.size(), c.refreshes ? 1u : 0u);
    if (!c.refreshes) {
        // The header is left in whatever state it had; the show-more trigger is held back too.
        EXPECT_TRUE(listLog().empty());
        pull(-600);
        EXPECT_EQ(delegate->showMores, 0);
    }
}

// The last row is as unreachable as the first but still refreshes, which shows that the status
// counts only when a network is required.
INSTANTIATE_TEST_SUITE_P(Reachability, PullDownNetworkTest,
                         ::testing::Values(NetworkCase{"RequiredAndUnreachable", true, NotReachable, false},
                                           NetworkCase{"RequiredOverWiFi", true, ReachableViaWiFi, true},
                                           NetworkCase{"RequiredOverMobileData", true, ReachableViaWWAN, true},
                                           NetworkCase{"NotRequired", false, NotReachable, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
