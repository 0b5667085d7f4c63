/*
 * Takes the pull-down header through pull, arming, release, refresh and the mascot's exit, on a
 * manual clock. The list's delegate passes scroll events to the kit, and the header answers by
 * placing the mascot, changing its text and sliding the strip; some tests call the header's
 * methods directly to single out one step. Position, scale and frame carry over between pulls
 * within a test, so the order of the holds matters. The last test looks for the expected colours
 * in a saved picture.
 */
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "KZLibraries/Additions/UIView+KZLibraries.h"
#include "KZLibraries/KZRefreshViewClass.h"
#include "KZLibraries/KZScrollViewDelegate.h"
#include "common/PullDownRefreshView_iPhone.h"
#include "common/StyleGuide_iPhone.h"
#include "platform/foundation/Clock.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CAAnimation.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScrollView.h"
#include "tests/support/ui/PixelReading.h"
#include "tests/support/ui/UIDriver.h"

using namespace KZLibraries;

namespace {

// A list screen as the kit expects one, that reloads whenever asked.
class ReloadingList : public KZScrollViewDelegate {
public:
    // The kit has no other source of scroll events here: without these two calls a drag would move
    // the list and leave the header as it was.
    void scrollViewDidScroll(UIScrollView& scrollView) override { detectScrolling(scrollView); }
    void scrollViewDidEndDragging(UIScrollView& scrollView, bool) override { detectDragging(scrollView); }
    std::optional<bool> scrollViewIsLoading(UIScrollView&) override { return loading; }
    // Loading stays true until a test clears it, which lets the test decide how long a refresh
    // lasts.
    void scrollViewDidRefresh(UIScrollView&) override { loading = true; }

    bool loading = false;
};

// A 320-wide list on screen with the application's header, on the manual clock. The mascot is 36 × 40
// and the strip's pattern a screen wide, 320 × 8 (resources/images).
class PullDownRefreshViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        scrollView->setContentSize(CGSizeMake(320, 1000));
        scrollView->setBackgroundColor(StyleGuide_iPhone::themeBackgroundColor());
        scrollView->setDelegate(list);
        // The header's class is named before pulling is enabled, so that the kit puts in this
        // header, which is then fetched and cast below.
        setRefreshClass(*scrollView, PullDownRefreshView_iPhone::kClassName);
        setPullDownRefreshEnabled(*scrollView, true);
        driver.showView(scrollView);
        header = std::dynamic_pointer_cast<PullDownRefreshView_iPhone>(refreshView(*scrollView));
        // A failed assertion here ends the set-up and skips the test body, so nothing goes on with
        // a null header.
        ASSERT_TRUE(header);
        mascot = header->mascotView();
    }

    // The finger pulls the list down to `distance` in steps (each a scroll event), and stays down.
    void holdPulledTo(CGFloat distance, CGFloat stepLength = 5) {
        // Calls in a row continue one drag, as the finger goes down only if it is not down yet.
        if (!dragging) scrollView->beginDrag();
        dragging = true;
        // The offset is negative while the list is pulled down. The last step is cut to what
        // remains: from 0 to 7 the steps are 5 and 2. A distance already reached gives no step, so
        // this only ever pulls further down.
        while (-scrollView->contentOffset().y < distance) {
            const CGFloat step = std::min<CGFloat>(stepLength, distance + scrollView->contentOffset().y);
            scrollView->dragBy(0, step);
        }
        driver.runUntilIdle();
    }
    void release() {
        scrollView->endDrag(CGPointZero);
        dragging = false;
        driver.runUntilIdle();
    }
    // The strip counts as sliding while its layer carries any animation, wherever it stands at the
    // moment.
    bool stripSlides() const { return !header->scrollBgView()->layer()->animationKeys().empty(); }
    // The first matrix entry is the scale across, as long as the view is not rotated.
    CGFloat scaleOf(const std::shared_ptr<UIView>& view) const { return view->transform().a; }

    // The clock is declared first so that it is installed before the views and the driver are
    // built.
    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
    std::shared_ptr<UIScrollView> scrollView = make<UIScrollView>(&UIScrollView::initWithFrame,
                                                                  CGRectMake(0, 0, 320, 568));
    std::shared_ptr<ReloadingList> list = std::make_shared<ReloadingList>();
    UIDriver driver;
    std::shared_ptr<PullDownRefreshView_iPhone> header;
    std::shared_ptr<UIImageView> mascot;
    bool dragging = false;
};

TEST_F(PullDownRefreshViewTest, TheHeaderIsTallAndItsPartsSitAtTheBottom) {
    EXPECT_EQ(PullDownRefreshView_iPhone::dragDistance(), 70);
    EXPECT_EQ(PullDownRefreshView_iPhone::contentHeight(), 405);
    // The lookup by name must give the same two measures as the class itself.
    const auto registered = KZRefreshViewClass::classNamed("PullDownRefreshView_iPhone");
    ASSERT_TRUE(registered);
    EXPECT_EQ(registered->dragDistance(), 70);
    EXPECT_EQ(registered->contentHeight(), 405);

    // Made at no size by the kit, then widened to the list: the centred parts follow the width.
    EXPECT_EQ(header->frame(), CGRectMake(0, -405, 320, 405));
    EXPECT_FALSE(header->isUserInteractionEnabled());
    // The strip is twice the list's width and its last 8 points end at 405, the header's bottom.
    EXPECT_EQ(header->scrollBgView()->frame(), CGRectMake(0, 397, 640, 8));
    ASSERT_TRUE(header->scrollBgView()->backgroundColor());
    EXPECT_TRUE(header->scrollBgView()->backgroundColor()->patternImage());
    // The backdrop is centred, (320 - 200) / 2 = 60, and begins far above the header's top.
    EXPECT_EQ(header->backdropView()->frame(), CGRectMake(60, -525, 200, 862));
    // The box is centred, (320 - 170) / 2 = 75.
    EXPECT_EQ(header->labelBox()->frame(), CGRectMake(75, 373, 170, 20));
    EXPECT_EQ(header->statusLabel()->frame(), CGRectMake(20, 0, 150, 20));
    EXPECT_EQ(header->statusLabel()->text(), "Pull down for a surprise");
    EXPECT_EQ(header->statusLabel()->textAlignment(), NSTextAlignment::Center);
    EXPECT_TRUE(header->statusLabel()->textColor()->isEqual(*StyleGuide_iPhone::darkTextColor()));
    EXPECT_EQ(header->statusLabel()->font()->pointSize(), StyleGuide_iPhone::smallFontStyle()->pointSize());

    // The mascot stands in the middle of the bottom 70 points, scaled about its feet.
    EXPECT_EQ(mascot->layer()->anchorPoint(), CGPointMake(0.5, 1));
    // The bottom 70 points run from 335 to 405 with their middle at 370, so a mascot 40 high
    // stands from 350 to 390.
    EXPECT_EQ(mascot->frame(), CGRectMake(0, 350, 36, 40));
    ASSERT_EQ(header->mascotFrames().size(), 4u);
    EXPECT_EQ(mascot->image(), header->mascotFrames()[0]);
    EXPECT_EQ(mascot->animationImages(), header->mascotFrames());
    EXPECT_DOUBLE_EQ(mascot->animationDuration(), 0.3);
    EXPECT_EQ(header->mascotFrames()[3], UIImage::imageNamed("icon_refresh_04"));
}

TEST_F(PullDownRefreshViewTest, AnyGivenHeightBecomesTheHeadersOwn) {
    auto made = make<PullDownRefreshView_iPhone>(&PullDownRefreshView_iPhone::initWithFrame,
                                                 CGRectMake(0, 0, 300, 60));
    // The width of 300 is kept while the height of 60 gives way to 405; the label box is centred
    // anew at (300 - 170) / 2 = 65.
    EXPECT_EQ(made->frame(), CGRectMake(0, 0, 300, 405));
    EXPECT_EQ(made->labelBox()->frame(), CGRectMake(65, 373, 170, 20));
}

TEST_F(PullDownRefreshViewTest, TheMascotWalksInAndGrowsWithThePull) {
    // Its right end: just left of the status text (label box left 75 + 20), less its own 36.
    struct Case {
        CGFloat pull;
        CGFloat scale;
        CGFloat left;
    };
    // The scale is the pull divided by 70 but at least 0.1, so a pull of 2 still gives 0.1. The
    // left edge is 59 × pull / 70 rounded up: for 56 that is 47.2, so 48. The pulls must rise from
    // case to case, because they are all one drag.
    for (const Case& c : {Case{2, 0.1, 2}, Case{7, 0.1, 6}, Case{35, 0.5, 30}, Case{56, 0.8, 48}, Case{69, 69.0 / 70, 59}}) {
        SCOPED_TRACE(c.pull);
        holdPulledTo(c.pull);
        EXPECT_NEAR(scaleOf(mascot), c.scale, 1e-9);
        EXPECT_NEAR(left(*mascot), c.left, 1e-9);
        // Still standing on the same ground, in the middle of the bottom 70 points.
        EXPECT_NEAR(bottom(*mascot), 390, 1e-9);
        EXPECT_EQ(header->statusLabel()->text(), "Pull down for a surprise");
    }
}

TEST_F(PullDownRefreshViewTest, APullPastTheDragDistanceArmsTheHeaderWithTheMascotAtItsEnd) {
    // The mascot is placed by pulls short of 70, so 69 is the last whole point that moves it.
    holdPulledTo(69);
    const CGRect atFullPull = mascot->frame();
    holdPulledTo(120);
    EXPECT_EQ(header->statusLabel()->text(), "Let go and I'll refresh");
    // Pulling on to 120 must not carry the mascot into the status text.
    EXPECT_EQ(mascot->frame(), atFullPull);
    EXPECT_TRUE(stripSlides());
}

TEST_F(PullDownRefreshViewTest, TheMascotStepsOneFrameEveryTenScrollEventsRoundAndRound) {
    std::vector<NSInteger> shown;
    for (int event = 0; event < 100; ++event) {
        // Both calls, below the drag distance and past it, count towards the same ten events, so
        // alternating them must not disturb the rhythm.
        event % 2 == 0 ? header->canRefresh() : header->willRefresh();
        shown.push_back(header->currentFrameIndex());
        // The index and the picture on show must agree after each event, and the assertion stops
        // at the first mismatch.
        ASSERT_EQ(mascot->image(), header->mascotFrames()[static_cast<size_t>(header->currentFrameIndex())]);
    }
    // Runs of one frame: 0, 1, 2, 3, 0, 1, … each about ten events long, never stuck on one frame.
    std::vector<std::pair<NSInteger, int>> runs;
    for (const NSInteger frame : shown) {
        if (runs.empty() || runs.back().first != frame) runs.push_back({frame, 0});
        ++runs.back().second;
    }
    // A hundred events in runs of about ten give ten runs; nine leaves room for a run that is an
    // event longer.
    ASSERT_GE(runs.size(), 9u);
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].first, static_cast<NSInteger>(i % 4)) << "run " << i;
        // The first and the last run may be cut short by the start and end of the counting, so
        // only those between are measured.
        if (i > 0 && i + 1 < runs.size()) {
            EXPECT_NEAR(runs[i].second, 10, 1) << "run " << i;
        }
    }
}

TEST_F(PullDownRefreshViewTest, TheStripSlidesHalfItsWidthEvery25SecondsOnceStarted) {
    EXPECT_FALSE(stripSlides());
    header->canRefresh();
    ASSERT_TRUE(stripSlides());
    const auto layer = header->scrollBgView()->layer();
    const auto keys = layer->animationKeys();
    for (const auto& key : keys) {
        EXPECT_DOUBLE_EQ(layer->animationForKey(key)->duration(), 25) << key;
        // An endless active duration means that the slide repeats without limit.
        EXPECT_TRUE(std::isinf(layer->animationForKey(key)->activeDuration())) << key;
    }
    // The layer's own position jumps to the end of the slide at once, while the animation shows
    // the way there. The 320 points are one width of the pattern, so each new round starts on the
    // same picture.
    EXPECT_EQ(left(*header->scrollBgView()), -320);

    header->willRefresh();
    header->canRefresh();
    // Further scroll events must not put a second animation on top of the first.
    EXPECT_EQ(layer->animationKeys(), keys);
    // Four rounds of 25 seconds pass, and it still slides.
    driver.pump(100);
    EXPECT_TRUE(stripSlides());
}

TEST_F(PullDownRefreshViewTest, ReleasingEarlyStopsTheStripAndLeavesTheMascot) {
    holdPulledTo(35);
    // A pull of 35 is half the drag distance, so letting go springs the list back without a
    // refresh.
    release();
    EXPECT_TRUE(stripSlides());
    // The list springs back within 0.3 s; each of its scroll steps places the mascot.
    driver.pump(0.29);
    EXPECT_TRUE(stripSlides());
    const CGRect lastPlace = mascot->frame();
    // Near the top the pull is below 7 points, where the scale stays at its least, 0.1.
    EXPECT_NEAR(scaleOf(mascot), 0.1, 1e-9);
    // The clock now stands at 0.31 s, just past the spring back, and the strip has been stopped
    // and put back to 0.
    driver.pump(0.02);
    EXPECT_FALSE(stripSlides());
    EXPECT_EQ(left(*header->scrollBgView()), 0);
    driver.pump(5);
    // Nothing resets the mascot after the list is at rest: it stays where the last scroll step
    // left it.
    EXPECT_EQ(mascot->frame(), lastPlace);
    EXPECT_EQ(scrollView->contentOffset(), CGPointZero);
    EXPECT_FALSE(list->loading);
}

TEST_F(PullDownRefreshViewTest, ARefreshRunsTheMascotInPlaceThenOffToTheRight) {
    holdPulledTo(90);
    release();
    driver.pump(0.6);   // the kit holds the header in view, then asks for the refresh
    ASSERT_TRUE(list->loading);
    EXPECT_EQ(header->statusLabel()->text(), "Refreshing, hang on…");
    EXPECT_TRUE(mascot->isAnimating());
    const CGFloat standing = left(*mascot);
    driver.pump(2);
    EXPECT_TRUE(mascot->isAnimating());
    // While the refresh runs only the pictures change, not the place.
    EXPECT_EQ(left(*mascot), standing);

    // The list stops answering that it is loading before the kit is told that the refresh is over.
    list->loading = false;
    refreshCompleted(*scrollView);
    // Touches are held off while the header finishes, and the check at the end shows that they
    // come back.
    EXPECT_TRUE(UIApplication::sharedApplication()->isIgnoringInteractionEvents());
    // Off to the screen's right edge in a second, then it stops running.
    EXPECT_EQ(left(*mascot), 320);
    EXPECT_TRUE(mascot->isAnimating());
    // A hair more than the one second of the exit, so its completion has run; the strip goes on
    // until a little later.
    driver.pump(1.01);
    EXPECT_FALSE(mascot->isAnimating());
    EXPECT_TRUE(stripSlides());
    driver.pump(0.3);
    EXPECT_FALSE(stripSlides());
    EXPECT_EQ(left(*header->scrollBgView()), 0);
    driver.pump(1);
    EXPECT_FALSE(UIApplication::sharedApplication()->isIgnoringInteractionEvents());

    // The next pull brings it back from the left.
    scrollView->setContentOffset(CGPointZero);
    // Two holds are needed: after a refresh the first scroll event only stops the mascot, and
    // later ones place it.
    holdPulledTo(35);
    holdPulledTo(40);
    EXPECT_LT(left(*mascot), 40);
    EXPECT_NEAR(scaleOf(mascot), 40.0 / 70, 1e-9);
}

TEST_F(PullDownRefreshViewTest, AMascotAtTheLeftEdgeStaysThereAndTheNextPullStopsIt) {
    // The refresh starts without a pull, so the mascot was never moved away from 0.
    header->inRefresh();
    ASSERT_EQ(left(*mascot), 0);
    header->endRefresh();
    // Longer than the one-second exit: at the left edge there is no run to the right, and so no
    // end of one that would stop the pictures.
    driver.pump(1.5);
    EXPECT_EQ(left(*mascot), 0);
    EXPECT_TRUE(mascot->isAnimating());

    // The first pull after a refresh only stops it; the one after places it.
    const CGAffineTransform before = mascot->transform();
    // A step length of 35 makes the whole pull a single scroll event; with the usual steps of 5
    // the later ones would already have placed the mascot.
    holdPulledTo(35, 35);
    EXPECT_FALSE(mascot->isAnimating());
    EXPECT_TRUE(CGAffineTransformEqualToTransform(mascot->transform(), before));
    holdPulledTo(40);
    EXPECT_NEAR(scaleOf(mascot), 40.0 / 70, 1e-9);
}

TEST_F(PullDownRefreshViewTest, OutsideAScrollViewOnlyTheTextAndStripFollow) {
    auto loose = make<PullDownRefreshView_iPhone>(&PullDownRefreshView_iPhone::initWithFrame,
                                                  CGRectMake(0, 0, 320, 405));
    const CGRect before = loose->mascotView()->frame();
    // Without a scroll view there is no pull distance to place the mascot by. The second call puts
    // the pulling text back, so the text shows the last state.
    loose->willRefresh();
    loose->canRefresh();
    EXPECT_EQ(loose->statusLabel()->text(), "Pull down for a surprise");
    EXPECT_EQ(loose->mascotView()->frame(), before);
    EXPECT_FALSE(loose->scrollBgView()->layer()->animationKeys().empty());
}

TEST_F(PullDownRefreshViewTest, AFreedHeaderLeavesNothingBehindOnTheClock) {
    // These calls leave behind an endless slide and whatever the end of the refresh has set going,
    // which the header must not be kept alive by.
    header->canRefresh();
    header->endRefresh();
    header->cancelRefresh();
    setPullDownRefreshEnabled(*scrollView, false);
    std::weak_ptr<PullDownRefreshView_iPhone> weak = header;
    // The fixture's own references have to go too, or the header would live on whatever the clock
    // holds.
    header.reset();
    mascot.reset();
    // Two seconds are more than the exit takes, so work still waiting on the clock has had its
    // turn.
    driver.pump(2);
    EXPECT_TRUE(weak.expired());
}

TEST_F(PullDownRefreshViewTest, APullShowsTheMascotOnTheGroundUnderTheText) {
    holdPulledTo(60);
    holdPulledTo(69);
    const std::string path = driver.savePNG("pull-down-refresh-header");
    // An empty path means that no picture was written, and there would be nothing to read back.
    ASSERT_FALSE(path.empty());
    const auto picture = UIImage::imageWithContentsOfFile(path);
    ASSERT_TRUE(picture);
    const NSData pixels = picture->bgraPixels();
    const size_t width = picture->pixelWidth();
    // In points at scale 2: the header's bottom 69 points show above the list (0 to 69 on screen).
    auto at = [&](CGFloat x, CGFloat y) {
        return pixelAt(pixels, width, static_cast<size_t>(x * 2), static_cast<size_t>(y * 2));
    };
    auto isPlum = [](const Pixel& p) { return p.red > 110 && p.red < 170 && p.green < 100 && p.blue > 120; };
    // The mascot's body: from its left (59) to the status text (95), standing above the strip.
    const CGRect onScreen = mascot->convertRectToView(mascot->bounds(), nullptr);
    int plum = 0;
    // One sample per point over about 35 × 39 points makes some 1,400 samples, of which more than
    // 200 must be plum.
    for (CGFloat y = onScreen.origin.y; y < CGRectGetMaxY(onScreen); y += 1)
        for (CGFloat x = onScreen.origin.x; x < CGRectGetMaxX(onScreen); x += 1) plum += isPlum(at(x, y)) ? 1 : 0;
    EXPECT_GT(plum, 200);
    int plumElsewhere = 0;
    // At a pull of 69 the screen's top is at 336 in the header, so the strip starts at 397 - 336 =
    // 61, and stopping at 60 leaves it out. The mascot ends before 95, left of this area.
    for (CGFloat y = 0; y < 60; y += 1)
        for (CGFloat x = 100; x < 320; x += 1) plumElsewhere += isPlum(at(x, y)) ? 1 : 0;
    EXPECT_EQ(plumElsewhere, 0);
    // Dark text in the label box, to the right of the mascot.
    const CGRect text = header->statusLabel()->convertRectToView(header->statusLabel()->bounds(), nullptr);
    int dark = 0;
    // Half-point steps read each pixel at scale 2, since the strokes of small letters could slip
    // between whole points.
    for (CGFloat y = text.origin.y; y < CGRectGetMaxY(text); y += 0.5)
        for (CGFloat x = text.origin.x; x < CGRectGetMaxX(text); x += 0.5) {
            const Pixel p = at(x, y);
            dark += (p.red < 120 && p.green < 120 && p.blue < 120) ? 1 : 0;
        }
    EXPECT_GT(dark, 20);
}

}  // namespace
