/*
 * Drives a UIScrollView inside a window on a test clock and checks its offsets, its modes and the
 * order of its delegate calls. Input comes either from beginDrag, dragBy and endDrag, or from
 * simulated fingers that go through the window and the gesture recognizers. Nothing that takes
 * time moves until clock->advance runs, so a test sets up, moves, advances and then compares. The
 * recorder is the delegate in each test: it logs calls, keeps the offsets and also feeds answers
 * back, such as a new rest point or the view to zoom. Finger distances and content offsets have
 * opposite signs throughout.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TouchSimulation.h"
#include "UIKitTestFixture.h"
#include "platform/foundation/NSTimer.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIScrollViewDelegate.h"
#include "platform/uikit/UIWindow.h"

namespace {

// Writes every call down, with the offset it saw.
class Recorder : public UIScrollViewDelegate {
public:
    // Reads the offset during the call, so offsets holds one entry for each didScroll in the log,
    // in the same order.
    void scrollViewDidScroll(UIScrollView& s) override {
        log.push_back("didScroll");
        offsets.push_back(s.contentOffset());
        if (onScroll) onScroll(s);
    }
    void scrollViewWillBeginDragging(UIScrollView&) override { log.push_back("willBeginDragging"); }
    // target goes both ways: it arrives with the rest point the scroll view worked out and leaves
    // with the one to use. The proposal is copied before it is overwritten, so a test can still
    // check it after a retarget.
    void scrollViewWillEndDragging(UIScrollView&, CGPoint v, CGPoint& target) override {
        log.push_back("willEndDragging");
        velocity = v;
        proposedTarget = target;
        if (retarget) target = *retarget;
    }
    void scrollViewDidEndDragging(UIScrollView& s, bool decelerate) override {
        log.push_back(decelerate ? "didEndDragging(decelerate)" : "didEndDragging");
        // Sampled inside the callback, because the drag must already count as over by the time the
        // delegate hears of its end.
        draggingAtEnd = s.isDragging();
        // Runs last, while the release is still being handled, so a test can change the inset
        // before the content settles.
        if (onEndDragging) onEndDragging(s);
    }
    void scrollViewWillBeginDecelerating(UIScrollView&) override { log.push_back("willBeginDecelerating"); }
    void scrollViewDidEndDecelerating(UIScrollView&) override { log.push_back("didEndDecelerating"); }
    void scrollViewDidEndScrollingAnimation(UIScrollView&) override { log.push_back("didEndScrollingAnimation"); }
    bool scrollViewShouldScrollToTop(UIScrollView&) override {
        log.push_back("shouldScrollToTop");
        return allowScrollToTop;
    }
    void scrollViewDidScrollToTop(UIScrollView&) override { log.push_back("didScrollToTop"); }
    std::shared_ptr<UIView> viewForZoomingInScrollView(UIScrollView&) override { return zoomView; }
    void scrollViewDidZoom(UIScrollView&) override { log.push_back("didZoom"); }
    void scrollViewDidEndZooming(UIScrollView&, const std::shared_ptr<UIView>&, CGFloat scale) override {
        log.push_back("didEndZooming");
        endScale = scale;
    }

    // The calls without the repeated didScrolls: how the order reads.
    std::vector<std::string> steps() const {
        std::vector<std::string> out;
        for (const auto& entry : log) {
            // Only neighbouring didScrolls fold together: didScroll, didScroll, didEndDragging,
            // didScroll gives three entries. Other calls are kept even when doubled, so a repeated
            // willBeginDragging would fail a comparison. Testing for empty first keeps back() off
            // an empty vector.
            if (out.empty() || entry != "didScroll" || out.back() != "didScroll") out.push_back(entry);
        }
        return out;
    }
    // Empties the two lists only. Velocity, targets, endScale, the answers and the hooks keep
    // their values between the parts of a test.
    void clear() {
        log.clear();
        offsets.clear();
    }

    std::vector<std::string> log;
    std::vector<CGPoint> offsets;
    CGPoint velocity;
    CGPoint proposedTarget;
    // While empty, the proposed rest point stands.
    std::optional<CGPoint> retarget;
    // Starts as true so that a check for false also fails if the callback never came.
    bool draggingAtEnd = true;
    bool allowScrollToTop = true;
    std::shared_ptr<UIView> zoomView;
    CGFloat endScale = 0;
    std::function<void(UIScrollView&)> onScroll;
    std::function<void(UIScrollView&)> onEndDragging;
};

// A 320 by 568 view over content 2000 high, so without insets the offset runs from 0 to 2000 - 568
// = 1432 and there is no room to scroll sideways. The fixture shares ownership of the recorder,
// which therefore lives through the whole test whatever hold the scroll view has on its delegate.
class ScrollViewTest : public UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        window = make<UIWindow>();
        scroll = make<UIScrollView>(&UIScrollView::initWithFrame, CGRectMake(0, 0, 320, 568));
        scroll->setContentSize(CGSizeMake(320, 2000));
        scroll->setDelegate(recorder);
        window->addSubview(scroll);
        window->makeKeyAndVisible();
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIScrollView> scroll;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(ScrollViewTest, ADragHoldsTheTrackingModeAndReportsInThePlatformOrder) {
    bool timerFired = false;
    // Due after 0.05 s, yet 0.6 s go by with the finger down. It can only run once the loop is
    // back in the default mode.
    NSTimer::scheduledTimerWithTimeInterval(0.05, false, [&](NSTimer&) { timerFired = true; });

    scroll->beginDrag();
    EXPECT_TRUE(scroll->isTracking());
    EXPECT_TRUE(scroll->isDragging());
    EXPECT_EQ(loop.currentMode(), UITrackingRunLoopMode);
    scroll->dragBy(0, -100);   // the finger goes up, the content with it
    clock->advance(0.1);
    scroll->dragBy(0, -100);
    clock->advance(0.5);
    EXPECT_FALSE(timerFired) << "a default-mode timer waits while the finger is down";
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 200));
    EXPECT_EQ(scroll->bounds().origin, CGPointMake(0, 200));

    // The release speed is the finger's, in points per second: -1000 upwards becomes +1 point per
    // millisecond for the content.
    scroll->endDrag(CGPointMake(0, -1000));
    EXPECT_EQ(loop.currentMode(), NSDefaultRunLoopMode);
    EXPECT_FALSE(recorder->draggingAtEnd);
    EXPECT_TRUE(scroll->isDecelerating());
    // Content velocity in points per millisecond; the rest point is where that speed carries it.
    EXPECT_EQ(recorder->velocity, CGPointMake(0, 1));
    // 200 + 499 = 699, well short of the end at 1432, so neither the edge nor a bounce plays a
    // part in this slow-down.
    EXPECT_NEAR(recorder->proposedTarget.y, 200 + 1000 * 0.499, 1e-6);
    EXPECT_EQ(recorder->steps(), (std::vector<std::string>{"willBeginDragging", "didScroll", "willEndDragging",
                                                           "didEndDragging(decelerate)", "willBeginDecelerating"}));

    // Advancing by nothing lets the overdue timer run without spending any of the slow-down, which
    // the next steps measure from the release.
    clock->advance(0);
    EXPECT_TRUE(timerFired);

    // 3 × 499 ÷ 1000 s: still moving just before, at rest just after.
    clock->advance(1.45);
    EXPECT_TRUE(scroll->isDecelerating());
    const CGFloat late = scroll->contentOffset().y;
    EXPECT_GT(late, 650);
    EXPECT_LT(late, 699);
    clock->advance(0.1);
    EXPECT_FALSE(scroll->isDecelerating());
    EXPECT_NEAR(scroll->contentOffset().y, 699, 1e-6);
    EXPECT_EQ(recorder->steps().back(), "didEndDecelerating");
    // Uses the raw log, since steps() would fold the whole run of didScrolls into one entry.
    EXPECT_GT(recorder->log.size(), 60u) << "a didScroll for every step of the slow-down";
    for (size_t i = 1; i < recorder->offsets.size(); ++i) EXPECT_GE(recorder->offsets[i].y, recorder->offsets[i - 1].y);
}

// Offset 50 lies inside 0 to 1432 and there is no speed, so there is nothing to slow down or
// spring back from. The second at the end shows that no late call follows.
TEST_F(ScrollViewTest, AReleaseWithoutSpeedInsideTheRangeEndsAtOnce) {
    scroll->beginDrag();
    scroll->dragBy(0, -50);
    scroll->endDrag();
    EXPECT_EQ(recorder->steps(), (std::vector<std::string>{"willBeginDragging", "didScroll", "willEndDragging", "didEndDragging"}));
    EXPECT_FALSE(scroll->isDecelerating());
    EXPECT_FALSE(scroll->isTracking());
    clock->advance(1);
    EXPECT_EQ(recorder->steps().back(), "didEndDragging");
}

TEST_F(ScrollViewTest, TheDelegateMayChooseWhereTheContentComesToRest) {
    // Left alone, the content would head for about 100 + 2000 * 0.499 = 1098. The delegate's 300
    // replaces that, and the content must land on it exactly while still reporting the end of a
    // deceleration.
    recorder->retarget = CGPointMake(0, 300);
    scroll->beginDrag();
    scroll->dragBy(0, -100);
    scroll->endDrag(CGPointMake(0, -2000));
    clock->advance(2.5);
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 300));
    EXPECT_EQ(recorder->steps().back(), "didEndDecelerating");
}

// One pull on the content: pull is the finger's way down, whilePulled the vertical offset before
// the release, and atRest the offset 0.35 s after it. From offset 0, a pull of 70 gives -70 if the
// content may bounce.
struct PullCase {
    const char* name;
    std::function<void(UIScrollView&, Recorder&)> setUp;
    CGFloat pull;
    CGFloat whilePulled;
    CGFloat atRest;
};

// GoogleTest finds this by argument lookup and prints the name of a failing case instead of its
// raw bytes.
void PrintTo(const PullCase& c, std::ostream* os) { *os << c.name; }

class ScrollViewPullTest : public ScrollViewTest, public ::testing::WithParamInterface<PullCase> {};

// Pulling the content down past its top, then letting go.
TEST_P(ScrollViewPullTest, SpringsBackIntoTheValidRange) {
    // Runs after the fixture's SetUp and before the drag, so a case can change the insets, the
    // content or the recorder's hooks.
    GetParam().setUp(*scroll, *recorder);
    scroll->beginDrag();
    scroll->dragBy(0, GetParam().pull);
    EXPECT_EQ(scroll->contentOffset().y, GetParam().whilePulled);
    scroll->endDrag();
    // Long enough for the whole spring back; a slower bounce would fail the next two checks.
    clock->advance(0.35);
    EXPECT_EQ(scroll->contentOffset().y, GetParam().atRest);
    EXPECT_FALSE(scroll->isDecelerating());
    // Where the pull did not move the content, there is no deceleration whose end could be
    // reported.
    if (GetParam().whilePulled != GetParam().atRest) {
        EXPECT_EQ(recorder->steps().back(), "didEndDecelerating");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScrollViewPullTest,
    ::testing::Values(
        PullCase{"BouncesBackToTheTop", [](UIScrollView&, Recorder&) {}, 70, -70, 0},
        // A refresh header: on release past its height the delegate keeps it in view with the top inset.
        PullCase{"HeldByAnInsetSetOnRelease",
                 [](UIScrollView&, Recorder& r) {
                     r.onEndDragging = [](UIScrollView& s) {
                         // A pull that ends short of the header's 50 points leaves the inset
                         // alone. Here the offset is -70, so the hook goes on.
                         if (s.contentOffset().y > -50) return;
                         const CGPoint before = s.contentOffset();
                         s.setContentInset(UIEdgeInsetsMake(50, 0, 0, 0));
                         // Changing the inset may itself move the content. Putting the offset back
                         // to -70 makes the spring start from where the finger let go, and the new
                         // top of the range, -50, is where it ends.
                         s.setContentOffset(before);
                     };
                 },
                 70, -70, -50},
        PullCase{"AlreadyInsetRestsAtTheInset",
                 [](UIScrollView& s, Recorder&) {
                     // An inset of 50 moves the top of the range from 0 to -50. The pull starts
                     // there: -50 - 30 = -80, then back to -50.
                     s.setContentInset(UIEdgeInsetsMake(50, 0, 0, 0));
                     s.setContentOffset(CGPointMake(0, -50));
                 },
                 30, -80, -50},
        PullCase{"WithoutBouncingStopsAtTheEdge", [](UIScrollView& s, Recorder&) { s.setBounces(false); }, 70, 0, 0},
        PullCase{"ShortContentDoesNotMove", [](UIScrollView& s, Recorder&) { s.setContentSize(CGSizeMake(320, 100)); },
                 70, 0, 0},
        PullCase{"ShortContentThatAlwaysBounces",
                 [](UIScrollView& s, Recorder&) {
                     // 100 points of content in a view 568 high leave no range to scroll. Only the
                     // bounce flag below lets the pull move it, and it still rests at 0.
                     s.setContentSize(CGSizeMake(320, 100));
                     s.setAlwaysBounceVertical(true);
                 },
                 70, -70, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScrollViewTest, ShrinkingTheInsetBringsTheContentBackAtOnce) {
    scroll->setContentInset(UIEdgeInsetsMake(50, 0, 0, 0));
    scroll->setContentOffset(CGPointMake(0, -50));
    // Drops the calls made by the set-up above, so the log shows what the smaller inset does
    // alone.
    recorder->clear();
    // The top of the range goes from -50 back to 0, which leaves the offset outside it. The
    // correction is immediate, with a single didScroll and no clock step.
    scroll->setContentInset(UIEdgeInsetsZero);
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 0));
    EXPECT_EQ(recorder->log, std::vector<std::string>{"didScroll"});

    // While the finger holds the content, nothing moves it.
    scroll->setContentInset(UIEdgeInsetsMake(50, 0, 0, 0));
    scroll->beginDrag();
    scroll->dragBy(0, 80);
    // -80 is now far outside the range, but the correction has to wait for the release, or the
    // content would slip away under the finger.
    scroll->setContentInset(UIEdgeInsetsZero);
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, -80));
    scroll->endDrag();
}

// One horizontal drag that starts on page 1. drag and velocity follow the finger, so negative
// values lead to later pages; page is the index, counted from 0, where the content must stop.
struct PageCase {
    const char* name;
    CGFloat drag;
    CGFloat velocity;
    CGFloat page;
};

void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class ScrollViewPagingTest : public ScrollViewTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(ScrollViewPagingTest, ComesToRestOnAPage) {
    // Four pages, each as wide as the view, give rest offsets 0, 320, 640 and 960. The height
    // equals the view's, so only sideways movement is possible.
    scroll->setContentSize(CGSizeMake(320 * 4, 568));
    scroll->setPagingEnabled(true);
    scroll->setContentOffset(CGPointMake(320, 0));
    scroll->beginDrag();
    scroll->dragBy(GetParam().drag, 0);
    scroll->endDrag(CGPointMake(GetParam().velocity, 0));
    clock->advance(2.5);
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(320 * GetParam().page, 0));
}

// Without speed the nearest page wins: 320 + 100 = 420 is 1.31 pages and goes back to 1, while 320
// + 200 = 520 is 1.63 and goes on to 2. With speed the direction decides, but by one page at most,
// even at 20000 points per second. The last case drags to 1020, past the last page at 960, and
// must come back to page 3.
INSTANTIATE_TEST_SUITE_P(Cases, ScrollViewPagingTest,
                         ::testing::Values(PageCase{"ShortSlowDragStays", -100, 0, 1},
                                           PageCase{"PastHalfwayGoesOn", -200, 0, 2},
                                           PageCase{"AFlickGoesOnePage", -40, -300, 2},
                                           PageCase{"AFlickBack", 40, 300, 0},
                                           PageCase{"AStrongFlickStillGoesOnlyOnePage", -100, -20000, 2},
                                           PageCase{"NotPastTheLastPage", -700, -500, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScrollViewTest, ScrollsMadeInCodeReportOnlyDidScroll) {
    scroll->setContentOffset(CGPointMake(0, 100));
    EXPECT_EQ(recorder->log, std::vector<std::string>{"didScroll"});
    scroll->setContentOffset(CGPointMake(0, 100));
    EXPECT_EQ(recorder->log.size(), 1u) << "no change, no call";

    recorder->clear();
    scroll->setContentOffset(CGPointMake(0, 400), true);
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 100)) << "moves on the clock";
    // Two steps, 0.15 s and 0.35 s in all: the first must catch the animation on its way, the
    // second must find it finished.
    clock->advance(0.15);
    EXPECT_GT(scroll->contentOffset().y, 100);
    EXPECT_LT(scroll->contentOffset().y, 400);
    clock->advance(0.2);
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 400));
    EXPECT_EQ(recorder->steps(), (std::vector<std::string>{"didScroll", "didEndScrollingAnimation"}));

    // A new offset set directly stops an animation on its way, which then reports nothing.
    recorder->clear();
    scroll->setContentOffset(CGPointMake(0, 0), true);
    clock->advance(0.1);
    scroll->setContentOffset(CGPointMake(0, 50));
    // Gives the stopped animation ample time to show itself, either by moving the offset off 50 or
    // by reporting an end.
    clock->advance(1);
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 50));
    EXPECT_EQ(recorder->steps(), std::vector<std::string>{"didScroll"});
}

TEST_F(ScrollViewTest, AStatusBarTapScrollsTheOnlyScrollsToTopViewToTheTop) {
    scroll->setContentInset(UIEdgeInsetsMake(20, 0, 0, 0));
    scroll->setContentOffset(CGPointMake(0, 900));
    // A second scroll view in the same window, taking part by default. With two candidates the tap
    // is ambiguous, so the result is null and the delegate is not even asked.
    auto other = make<UIScrollView>(&UIScrollView::initWithFrame, CGRectMake(0, 0, 100, 100));
    window->addSubview(other);
    recorder->clear();

    EXPECT_EQ(UIScrollView::scrollToTopForStatusBarTap(), nullptr) << "two candidates: neither scrolls";
    EXPECT_TRUE(recorder->log.empty());

    other->setScrollsToTop(false);
    EXPECT_EQ(UIScrollView::scrollToTopForStatusBarTap(), scroll);
    clock->advance(0.35);
    // The top is the start of the inset range, -20, and not 0.
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, -20));
    EXPECT_EQ(recorder->steps(), (std::vector<std::string>{"shouldScrollToTop", "didScroll", "didScrollToTop"}));

    recorder->clear();
    scroll->setContentOffset(CGPointMake(0, 300));
    recorder->allowScrollToTop = false;
    // The delegate's refusal gives null, just as having no single candidate does, and the content
    // stays at 300 however long the clock runs.
    EXPECT_EQ(UIScrollView::scrollToTopForStatusBarTap(window), nullptr);
    clock->advance(1);
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 300));

    // A hidden scroll view does not count.
    recorder->allowScrollToTop = true;
    other->setScrollsToTop(true);
    // The other view wants the tap again, so being hidden is the one thing that leaves a single
    // candidate.
    other->setHidden(true);
    EXPECT_EQ(UIScrollView::scrollToTopForStatusBarTap(window), scroll);
}

TEST_F(ScrollViewTest, ObserversSeeOffsetAndSizeChangesUntilTheyAreRemoved) {
    // The owner serves only as a key and a lifetime: observers are removed by its address, and
    // they fall silent once it is freed.
    auto owner = std::make_shared<int>(0);
    std::vector<std::pair<CGPoint, CGPoint>> offsets;
    std::vector<CGSize> sizes;
    scroll->addContentOffsetObserver(owner, [&](CGPoint from, CGPoint to) { offsets.push_back({from, to}); });
    scroll->addContentSizeObserver(owner, [&](CGSize, CGSize to) { sizes.push_back(to); });
    scroll->setContentOffset(CGPointMake(0, 10));
    scroll->setContentSize(CGSizeMake(320, 3000));
    ASSERT_EQ(offsets.size(), 1u);
    EXPECT_EQ(offsets[0].first, CGPointMake(0, 0));
    EXPECT_EQ(offsets[0].second, CGPointMake(0, 10));
    EXPECT_EQ(sizes, std::vector<CGSize>{CGSizeMake(320, 3000)});

    scroll->removeObserver(owner.get());
    scroll->setContentOffset(CGPointMake(0, 20));
    EXPECT_EQ(offsets.size(), 1u);

    auto shortLived = std::make_shared<int>(0);
    // If this observer still ran, it would add an entry and the count checked below would be 2.
    scroll->addContentOffsetObserver(shortLived, [&](CGPoint, CGPoint) { offsets.push_back({}); });
    shortLived.reset();
    scroll->setContentOffset(CGPointMake(0, 30));
    EXPECT_EQ(offsets.size(), 1u) << "a freed owner hears nothing";
}

// Stands in for the content under the finger and shows which touch phases reach it before the pan
// takes the touch over.
class ScrollTouchLog : public UIView {
public:
    void touchesBegan(const UITouchSet&, UIEvent*) override { log.push_back("began"); }
    void touchesMoved(const UITouchSet&, UIEvent*) override { log.push_back("moved"); }
    void touchesEnded(const UITouchSet&, UIEvent*) override { log.push_back("ended"); }
    void touchesCancelled(const UITouchSet&, UIEvent*) override { log.push_back("cancelled"); }
    std::vector<std::string> log;
};

TEST_F(ScrollViewTest, AFingerDragsTheContentThroughThePanRecognizer) {
    auto content = make<ScrollTouchLog>(&ScrollTouchLog::initWithFrame, CGRectMake(0, 0, 320, 2000));
    scroll->addSubview(content);

    SimulatedFinger finger(window, CGPointMake(160, 400));
    // A finger on the content counts as tracking at once; dragging has to wait until the pan
    // recognizes the movement.
    EXPECT_TRUE(scroll->isTracking());
    EXPECT_FALSE(scroll->isDragging());
    finger.moveBy(0, -4);   // under the pan's threshold: the content's own touch
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 0));
    clock->advance(0.05);
    // 20 points from the start in all, enough for the pan. That distance is used up in recognizing
    // it, so the offset is still 0, and the content view loses its touch with a cancel.
    finger.moveBy(0, -16);   // the drag begins here, without jumping
    EXPECT_TRUE(scroll->isDragging());
    EXPECT_EQ(loop.currentMode(), UITrackingRunLoopMode);
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 0));
    EXPECT_EQ(content->log, (std::vector<std::string>{"began", "moved", "cancelled"}));
    clock->advance(0.05);
    finger.moveBy(0, -50);
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 50));
    // The clock's seconds since 1970 leave a few microseconds of play in a 0.05 s step.
    EXPECT_NEAR(scroll->panGestureRecognizer()->velocityInView(scroll).y, -1000, 0.01);
    // Lifted without a clock step, so the speed of the last move is still the release speed.
    finger.lift();
    EXPECT_EQ(loop.currentMode(), NSDefaultRunLoopMode);
    EXPECT_EQ(recorder->velocity.x, 0);
    EXPECT_NEAR(recorder->velocity.y, 1, 1e-5) << "released at 50 points in 0.05 s";
    EXPECT_EQ(recorder->steps(), (std::vector<std::string>{"willBeginDragging", "didScroll", "willEndDragging",
                                                           "didEndDragging(decelerate)", "willBeginDecelerating"}));
    EXPECT_EQ(content->log.size(), 3u) << "a cancelled touch gets nothing more";

    // A finger on the moving content stops it where it is.
    clock->advance(0.2);
    const CGPoint stopped = scroll->contentOffset();
    SimulatedFinger again(window, CGPointMake(160, 300));
    EXPECT_FALSE(scroll->isDecelerating());
    clock->advance(1);
    EXPECT_EQ(scroll->contentOffset(), stopped);
    again.lift();
    EXPECT_FALSE(scroll->isTracking());
}

TEST_F(ScrollViewTest, ASidewaysMoveOnAVerticalListIsNotADrag) {
    auto content = make<ScrollTouchLog>(&ScrollTouchLog::initWithFrame, CGRectMake(0, 0, 320, 2000));
    scroll->addSubview(content);
    SimulatedFinger finger(window, CGPointMake(100, 300));
    // The content is no wider than the view, so a mostly sideways move gives the pan nothing to
    // scroll. The content view therefore keeps its touch right through to the end.
    finger.moveBy(60, 5);
    finger.lift();
    EXPECT_TRUE(recorder->log.empty());
    EXPECT_EQ(content->log, (std::vector<std::string>{"began", "moved", "ended"}));
}

TEST_F(ScrollViewTest, ZoomsTheDelegatesViewWithinItsLimits) {
    auto picture = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 320, 320));
    scroll->addSubview(picture);
    scroll->setContentSize(CGSizeMake(320, 320));
    recorder->zoomView = picture;
    scroll->setMinimumZoomScale(1);
    scroll->setMaximumZoomScale(3);

    // Held to the limit of 3, which makes the 320 point picture and the content size 960 each way.
    // Below, 0.5 is raised to 1 in the same manner.
    scroll->setZoomScale(5);
    EXPECT_EQ(scroll->zoomScale(), 3);
    EXPECT_EQ(scroll->contentSize(), CGSizeMake(960, 960));
    EXPECT_EQ(picture->frame(), CGRectMake(0, 0, 960, 960));
    EXPECT_EQ(recorder->log.front(), "didZoom");

    scroll->setZoomScale(0.5);
    EXPECT_EQ(scroll->zoomScale(), 1);
    EXPECT_EQ(scroll->contentSize(), CGSizeMake(320, 320));

    // A double tap at (100, 120): the rectangle half the page's size around it.
    recorder->clear();
    // Both sides ask for the same scale: 320 / 160 = 2 and 568 / 284 = 2. The tapped point lands
    // at (200, 240), and taking off half the view gives (40, -44). The vertical part is outside
    // the range 0 to 640 - 568 = 72, so it becomes 0.
    scroll->zoomToRect(CGRectMake(100 - 80, 120 - 142, 160, 284), true);
    EXPECT_EQ(scroll->zoomScale(), 1) << "animated on the clock";
    clock->advance(0.35);
    EXPECT_EQ(scroll->zoomScale(), 2);
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(40, 0)) << "centred on the point, kept inside the content";
    EXPECT_EQ(recorder->steps().back(), "didEndZooming");
    EXPECT_EQ(recorder->endScale, 2);
}

TEST_F(ScrollViewTest, PinchingZoomsAboutTheFingersAndStopsAtTheLimits) {
    auto picture = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 320, 320));
    scroll->addSubview(picture);
    scroll->setContentSize(CGSizeMake(320, 320));
    recorder->zoomView = picture;
    scroll->setMaximumZoomScale(3);

    SimulatedFinger a(window, CGPointMake(100, 100)), b(window, CGPointMake(200, 100));
    // With false the move is only stored; deliver then sends both touches as one event. Sent one
    // by one, the first move alone would already change the distance between the fingers.
    a.moveTo(CGPointMake(50, 100), false);
    b.moveTo(CGPointMake(250, 100), false);
    SimulatedFinger::deliver({a.touch(), b.touch()});
    EXPECT_TRUE(scroll->isZooming());
    EXPECT_EQ(scroll->zoomScale(), 2);
    // The point between the fingers stays under them (as far as the content reaches down).
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(150, 72));

    // 400 points apart against 100 at the start would be a scale of 4; the maximum holds it at 3,
    // and that is also the scale reported at the end.
    a.moveTo(CGPointMake(0, 100), false);
    b.moveTo(CGPointMake(400, 100), false);
    SimulatedFinger::deliver({a.touch(), b.touch()});
    EXPECT_EQ(scroll->zoomScale(), 3);
    a.lift(false);
    b.lift(false);
    SimulatedFinger::deliver({a.touch(), b.touch()});
    EXPECT_FALSE(scroll->isZooming());
    EXPECT_EQ(recorder->endScale, 3);
}

}  // namespace
