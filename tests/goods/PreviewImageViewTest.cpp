/*
 * Exercises the full-screen picture preview: where pages lie, which are placed or reused, how the
 * dots follow, and how a pull past the last picture, opening and closing work. Tests give the
 * preview a list of cached pictures, move its paging view by offset, drag or flick, and read back
 * pages, dots, the pull indicator and what the recording host was told. The host's answer about
 * loading decides whether drags move the dots and whether pulls count. The list has to be set
 * before an index, since an index outside the list is refused.
 */
#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZImageView.h"
#include "goods/PageControl_iPhone.h"
#include "platform/foundation/NSBundle.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "tests/core/SavedScreen.h"
#include "tests/goods/PreviewFixture.h"

namespace {

std::string localized(const std::string& key) { return NSBundle::mainBundle()->localizedStringForKey(key, std::string()); }

// The arrow's turn, in half turns.
double arrowTurn(const UIImageView& arrow) {
    // For a pure rotation, b is the sine and a the cosine, so atan2 gives the angle in radians;
    // divided by pi, a quarter turn reads 0.5 and a half turn 1.
    const auto t = arrow.transform();
    return std::atan2(t.b, t.a) / std::numbers::pi;
}

using PreviewImageViewTest = PreviewTest;

struct ContentCase {
    size_t pictures;
    CGFloat contentWidth;
    bool dotsHidden;
};
void PrintTo(const ContentCase& c, std::ostream* os) { *os << c.pictures << " pictures"; }

class PreviewContentTest : public PreviewTest, public ::testing::WithParamInterface<ContentCase> {};

// Each slot is 340 wide and holds a 320 page with 10 points on either side, so two neighbours are
// 20 apart. The paging view starts at -10, which puts the page at x = 10 exactly on the screen's
// left edge. The content is 340 per picture, 5 × 340 = 1700, except that a single picture gets
// 350.
TEST_P(PreviewContentTest, PagesLieSideBySideWithTwentyPointsOfBlackBetween) {
    const auto& c = GetParam();
    preview->setImageURLData(pictures(c.pictures));
    const auto& paging = preview->scrollView();
    EXPECT_EQ(paging->frame(), CGRectMake(-10, 0, 340, 568));
    EXPECT_TRUE(paging->isPagingEnabled());
    EXPECT_FALSE(paging->showsHorizontalScrollIndicator());
    EXPECT_EQ(paging->contentSize(), CGSizeMake(c.contentWidth, 568));
    // Centred and at the bottom: (320 - 200) / 2 = 60 and 568 - 100 = 468.
    EXPECT_EQ(preview->pageControl()->frame(), CGRectMake(60, 468, 200, 100));
    EXPECT_EQ(preview->pageControl()->numberOfPages(), static_cast<NSInteger>(c.pictures));
    EXPECT_EQ(preview->pageControl()->isHidden(), c.dotsHidden);
    EXPECT_EQ(placedIndexes(), c.pictures ? std::vector<NSInteger>{0} : std::vector<NSInteger>{});
    if (c.pictures) {
        EXPECT_EQ(placedPage(0)->frame(), CGRectMake(10, 0, 320, 568));
    }
}

INSTANTIATE_TEST_SUITE_P(Lists, PreviewContentTest,
                         ::testing::Values(ContentCase{0, 0, true},
                                           // 10 wider than the paging view, so that it can be pulled past
                                           ContentCase{1, 350, true}, ContentCase{2, 680, false},
                                           ContentCase{5, 1700, false}));

struct PlacingCase {
    CGFloat offset;
    std::vector<NSInteger> placed;
};
void PrintTo(const PlacingCase& c, std::ostream* os) { *os << "offset " << c.offset; }

class PreviewPlacingTest : public PreviewTest, public ::testing::WithParamInterface<PlacingCase> {};

// A page is placed only when more than 20 points of its slot show.
TEST_P(PreviewPlacingTest, OnlyThePagesInViewArePlaced) {
    preview->setImageURLData(pictures(5));
    preview->scrollView()->setContentOffset(CGPointMake(GetParam().offset, 0));
    EXPECT_EQ(placedIndexes(), GetParam().placed);
    for (NSInteger index : GetParam().placed) {
        EXPECT_EQ(placedPage(index)->frame(), CGRectMake(index * kStride + 10, 0, 320, 568));
        EXPECT_EQ(placedPage(index)->imageName(), preview->imageURLData()[static_cast<size_t>(index)]);
        EXPECT_EQ(placedPage(index)->superview(), preview->scrollView());
    }
}

// The cases below stand outside any fixture, so they need the stride under a name they can reach;
// this is why PreviewTest keeps it public.
constexpr CGFloat kSlot = PreviewTest::kStride;

// The view is as wide as a slot. At 2 × 340 + 20 = 700 it reaches to 1040 and slot 3 starts at
// 1020, so exactly 20 points show and page 3 is not placed; one point further, 21 show and it is.
// The cases at 3 × 340 - 20 and - 21 test the same limit for page 2 on its way out. The last two
// pull past the ends, where no page -1 or 5 may appear.
INSTANTIATE_TEST_SUITE_P(Offsets, PreviewPlacingTest,
                         ::testing::Values(PlacingCase{2 * kSlot, {2}}, PlacingCase{2 * kSlot + 100, {2, 3}},
                                           PlacingCase{2 * kSlot + 20, {2}}, PlacingCase{2 * kSlot + 21, {2, 3}},
                                           PlacingCase{3 * kSlot - 20, {3}}, PlacingCase{3 * kSlot - 21, {2, 3}},
                                           PlacingCase{-60, {0}}, PlacingCase{4 * kSlot + 90, {4}}));

TEST_F(PreviewImageViewTest, PagesThatLeaveTheViewAreReusedAndAtMostTwoAreKeptSpare) {
    preview->setImageURLData(pictures(5));
    // Holds the address of each page object ever seen in view, so its size tells how many were
    // made.
    std::set<ZoomingScrollView_iPhone*> made;
    // Moves to an offset, then checks both sets: a page in view carries the picture of its own
    // index, and a spare one is out of the view tree with its index back at -1 and its picture
    // name cleared, so nothing stale comes along when it is used again.
    const auto step = [&](CGFloat offset) {
        preview->scrollView()->setContentOffset(CGPointMake(offset, 0));
        for (const auto& page : preview->visiblePages()) {
            made.insert(page.get());
            EXPECT_EQ(page->imageName(), preview->imageURLData()[static_cast<size_t>(page->index())]);
        }
        EXPECT_LE(preview->recycledPages().size(), 2u) << "at " << offset;
        for (const auto& spare : preview->recycledPages()) {
            EXPECT_FALSE(spare->superview());
            EXPECT_EQ(spare->index(), -1);
            EXPECT_FALSE(spare->imageName());
        }
    };
    // Steps of 30 forward and 45 back stop at different offsets, so pages enter and leave at
    // varied points. The two calls after the loops jump the whole list at once, where no page in
    // view stays in view.
    for (CGFloat offset = 0; offset <= 4 * kStride; offset += 30) step(offset);
    for (CGFloat offset = 4 * kStride; offset >= 0; offset -= 45) step(offset);
    step(4 * kStride);
    step(0);
    EXPECT_LE(made.size(), 3u) << "pages are reused, not made anew";

    // A new list places its own pictures, on the pages there are.
    preview->scrollView()->setContentOffset(CGPointMake(kStride + 100, 0));
    auto fresh = pictures(3);
    // The suffix makes these addresses differ from the first list's, so a matching name can only
    // come from the new list. At offset 340 + 100 = 440, slots 1 and 2 are in view.
    for (auto& url : fresh) url += "?second";
    preview->setImageURLData(fresh);
    EXPECT_EQ(placedIndexes(), (std::vector<NSInteger>{1, 2}));
    EXPECT_EQ(placedPage(1)->imageName(), fresh[1]);
    preview->setImageURLData({});
    EXPECT_TRUE(preview->visiblePages().empty());
    // The pages that were in view become spares when the list is emptied, and the limit of two
    // still holds.
    EXPECT_EQ(preview->recycledPages().size(), 2u);
    EXPECT_EQ(preview->scrollView()->contentSize().width, 0);
}

TEST_F(PreviewImageViewTest, SettingAnIndexJumpsThereAndShowsItInTheDots) {
    preview->setImageURLData(pictures(5));
    preview->setIndex(3);
    EXPECT_EQ(preview->index(), 3);
    EXPECT_EQ(preview->scrollView()->contentOffset(), CGPointMake(3 * kStride, 0));
    EXPECT_EQ(placedIndexes(), std::vector<NSInteger>{3});
    EXPECT_EQ(preview->pageView(), placedPage(3));
    EXPECT_EQ(preview->pageControl()->currentPage(), 3);
    EXPECT_EQ(preview->pageControl()->displayedPage(), 3);

    // -1 means no picture: it is accepted as the index but does not scroll, unlike -2 in the next
    // test, which is refused.
    preview->setIndex(-1);
    EXPECT_EQ(preview->index(), -1);
    EXPECT_EQ(preview->scrollView()->contentOffset(), CGPointMake(3 * kStride, 0)) << "no jump";
}

// With 5 pictures, 5 is the first index past the end. After the list is emptied even 0 is outside
// it, so the index keeps its old value 2.
TEST_F(PreviewImageViewTest, AnIndexOutsideTheListChangesNothing) {
    preview->setImageURLData(pictures(5));
    preview->setIndex(2);
    for (NSInteger index : {5, 99, -2}) {
        preview->setIndex(index);
        EXPECT_EQ(preview->index(), 2);
        EXPECT_EQ(preview->scrollView()->contentOffset(), CGPointMake(2 * kStride, 0));
        EXPECT_EQ(preview->pageControl()->currentPage(), 2);
    }
    preview->setImageURLData({});
    preview->setIndex(0);
    EXPECT_EQ(preview->index(), 2);
}

// Covers both ways of having no page: before any list is set, and with an empty list. Closing must
// not tell the host then, with or without animation.
TEST_F(PreviewImageViewTest, WithoutAPageOpeningAndClosingDoNothing) {
    preview->display();
    preview->dismissAnimation(true);
    preview->dismissAnimation(false);
    preview->setImageURLData({});
    preview->display();
    preview->dismissAnimation(true);
    driver.pump(1);
    EXPECT_TRUE(preview->isHidden());
    EXPECT_EQ(host->dismissals, 0);
    EXPECT_FALSE(preview->pageView());
}

TEST_F(PreviewImageViewTest, TheDotsFollowADragButAPageReachedAfterLiftingWaitsForTheNextDrag) {
    preview->setImageURLData(pictures(5));
    preview->setIndex(1);
    const auto& dots = preview->pageControl();

    // From 340 this drags 300 on to 640, nearer to page 2 at 680 than to page 1, so the dots
    // change while the finger is still down.
    driver.drag(preview->scrollView(), CGPointMake(-kStride + 40, 0), 4);
    EXPECT_EQ(dots->currentPage(), 2);
    EXPECT_EQ(dots->displayedPage(), 2);
    driver.settle(preview->scrollView());

    // The finger itself only gets from 680 to 780, still nearest to page 2; the speed at lifting
    // carries the view on to page 3 at 1020. The dots' current page follows, but what they show
    // stays until a drag updates it.
    driver.flick(preview->scrollView(), CGPointMake(-100, 0), CGPointMake(-800, 0));
    EXPECT_EQ(preview->scrollView()->contentOffset(), CGPointMake(3 * kStride, 0));
    EXPECT_EQ(dots->currentPage(), 3);
    EXPECT_EQ(dots->displayedPage(), 2) << "reached while nobody dragged";

    driver.drag(preview->scrollView(), CGPointMake(5, 0));
    EXPECT_EQ(dots->displayedPage(), 3);
}

struct PullCase {
    CGFloat pull;
    double turn;   // in half turns
    const char* text;
    int reported;
};
void PrintTo(const PullCase& c, std::ostream* os) { *os << "pulled " << c.pull; }

class PreviewPullTest : public PreviewTest, public ::testing::WithParamInterface<PullCase> {};

// Index 4 of 5 rests at 4 × 340 = 1360, the furthest regular offset of content 1700 wide, so all
// of the pull lies past the end.
TEST_P(PreviewPullTest, APullPastTheLastPictureTurnsTheArrowAndFarEnoughGoesOn) {
    const auto& c = GetParam();
    preview->setShowGraphics(true);
    preview->setImageURLData(pictures(5));
    preview->setIndex(4);
    const auto& paging = preview->scrollView();

    // The drag is split into its parts because the arrow and text are read with the finger still
    // down, while the host is told on lifting.
    paging->beginDrag();
    paging->dragBy(-c.pull, 0);
    EXPECT_NEAR(arrowTurn(*preview->iconImageView()), c.turn, 1e-9);
    EXPECT_EQ(preview->statusLabel()->text(), localized(c.text));
    paging->endDrag();
    EXPECT_EQ(host->pulls, c.reported);
    driver.settle(paging);
}

// The turn is the pull divided by 70 and stops at 1: 35 gives 0.5, 69 falls just short, 70 is
// enough and 120 turns no further. The text changes and the host is told from 70 on, once for a
// pull.
INSTANTIATE_TEST_SUITE_P(Pulls, PreviewPullTest,
                         ::testing::Values(PullCase{35, 0.5, "SlidingViewGraphicDetails", 0},
                                           PullCase{69, 69.0 / 70, "SlidingViewGraphicDetails", 0},
                                           PullCase{70, 1, "ReleaseTheViewGraphicDetails", 1},
                                           PullCase{120, 1, "ReleaseTheViewGraphicDetails", 1}));

TEST_F(PreviewImageViewTest, ThePullIndicatorWaitsBeyondTheLastPage) {
    preview->setShowGraphics(true);
    EXPECT_FALSE(preview->iconImageView()) << "nothing to pull past yet";
    preview->setImageURLData(pictures(3));
    // A copy of the pointer, not a reference, keeps the first arrow alive, so it can be compared
    // with its successor and checked for having left the view.
    const auto arrow = preview->iconImageView();
    ASSERT_TRUE(arrow);
    ASSERT_TRUE(arrow->image());
    // A fourth page would start at 3 × 340 + 10 = 1030; the arrow lies 12 to the left of that, at
    // 1018.
    EXPECT_EQ(arrow->frame().origin, CGPointMake(3 * kStride + 10 - 12, 284));
    EXPECT_EQ(arrow->superview(), preview->scrollView());
    const auto& label = preview->statusLabel();
    // The text column is centred in height, (568 - 320) / 2 = 124. Zero lines means no limit,
    // which lets the text wrap down a column only 20 wide.
    EXPECT_EQ(label->frame(), CGRectMake(CGRectGetMaxX(arrow->frame()) + 8, 124, 20, 320));
    EXPECT_EQ(label->numberOfLines(), 0);
    EXPECT_EQ(label->text(), localized("SlidingViewGraphicDetails"));

    preview->setImageURLData(pictures(2));
    EXPECT_NE(preview->iconImageView(), arrow) << "built again for the new list";
    EXPECT_FALSE(arrow->superview());
    EXPECT_EQ(preview->iconImageView()->frame().origin.x, 2 * kStride - 2);
}

// The content of 350 in a view of 340 leaves 10 points of ordinary scrolling, so a drag of 79 ends
// 69 past the end and one of 80 reaches the 70 that count.
TEST_F(PreviewImageViewTest, OnePictureCanBePulledPastToo) {
    preview->setShowGraphics(true);
    preview->setImageURLData(pictures(1));
    driver.drag(preview->scrollView(), CGPointMake(-79, 0));
    EXPECT_EQ(host->pulls, 0) << "69 past the end";
    driver.settle(preview->scrollView());
    driver.drag(preview->scrollView(), CGPointMake(-80, 0));
    EXPECT_EQ(host->pulls, 1);
}

struct BusyCase {
    const char* name;
    std::optional<bool> loading;
};
void PrintTo(const BusyCase& c, std::ostream* os) { *os << c.name; }

// A host that gives no answer is treated like a busy one: neither lets drags move the dots or
// pulls be reported.
class PreviewBusyHostTest : public PreviewTest, public ::testing::WithParamInterface<BusyCase> {};

TEST_P(PreviewBusyHostTest, PullsAndDotsWaitForAnIdleHost) {
    host->loading = GetParam().loading;
    preview->setShowGraphics(true);
    preview->setImageURLData(pictures(5));
    preview->setIndex(3);

    driver.drag(preview->scrollView(), CGPointMake(-300, 0));
    EXPECT_EQ(preview->pageControl()->currentPage(), 3) << "the dots stay";
    // The drag goes from 1020 to 1320, where page 3 still shows 40 points of its slot and page 4
    // shows 300. Placing pages does not depend on the host.
    EXPECT_EQ(placedIndexes(), (std::vector<NSInteger>{3, 4})) << "the pages follow all the same";
    driver.settle(preview->scrollView());
    // Page 4 is the last, so this pull goes 100 past the end; an idle host would have been told.
    driver.drag(preview->scrollView(), CGPointMake(-100, 0));
    EXPECT_EQ(host->pulls, 0);
    EXPECT_NEAR(arrowTurn(*preview->iconImageView()), 0, 1e-9);
    driver.settle(preview->scrollView());
}

INSTANTIATE_TEST_SUITE_P(Hosts, PreviewBusyHostTest,
                         ::testing::Values(BusyCase{"Busy", true}, BusyCase{"Silent", std::nullopt}),
                         [](const ::testing::TestParamInfo<BusyCase>& info) { return info.param.name; });

TEST_F(PreviewImageViewTest, DisplayFadesInAndSlidesThePictureToTheMiddleATapClosesInFourTenths) {
    preview->setImageURLData(pictures(3));
    preview->setAlpha(0);
    preview->setIndex(1);
    // Lets the cached picture arrive before the preview opens, so the slide is measured on a
    // loaded picture.
    driver.runUntilIdle();
    preview->display();
    const auto page = placedPage(1);
    const auto& picture = page->browserImageView();
    EXPECT_FALSE(preview->isHidden());
    EXPECT_EQ(picture->frame().origin, CGPointMake(0, 64));
    driver.pump(0.1);
    EXPECT_EQ(preview->alpha(), 1);
    driver.pump(0.3);
    // The square picture fills the width of 320 and ends in the middle, at (568 - 320) / 2 = 124,
    // after starting at 64.
    EXPECT_EQ(picture->frame(), CGRectMake(0, 124, 320, 320));

    ASSERT_TRUE(driver.tap(picture));
    // A single tap counts only after the time for a second one has passed, so the closing starts
    // near the end of this wait.
    driver.pump(0.35);   // the second tap of a double tap does not come
    EXPECT_EQ(host->dismissals, 1) << "told at once";
    EXPECT_EQ(preview->index(), -1);
    EXPECT_TRUE(preview->isDismiss());
    // The checks at 0.39 and 0.41 seconds enclose the 0.4 the closing takes. The host is told at
    // its start, so it must not take that call to mean the preview is already hidden.
    driver.pump(0.39);
    EXPECT_FALSE(preview->isHidden());
    driver.pump(0.02);
    EXPECT_TRUE(preview->isHidden());
    EXPECT_EQ(preview->alpha(), 0);
    EXPECT_EQ(picture->frame(), CGRectMake(0, 124, 320, 320)) << "back in the middle for the next time";

    // The host opens it again on another picture.
    preview->setIndex(2);
    // Closing left the index at -1, so the host has to choose one again before it opens the
    // preview.
    preview->display();
    driver.pump(0.4);
    EXPECT_FALSE(preview->isHidden());
    EXPECT_EQ(preview->alpha(), 1);
    preview->dismissAnimation(false);
    EXPECT_EQ(host->dismissals, 2);
}

TEST_F(PreviewImageViewTest, TheOpenPreviewShowsThePictureOnBlackWithItsDots) {
    preview->setImageURLData(pictures(3));
    preview->setIndex(1);
    driver.runUntilIdle();
    preview->display();
    driver.pump(0.4);

    const SavedScreen screen(driver.savePNG("goods-image-preview"));
    ASSERT_TRUE(screen.loaded());
    const auto isBlack = [](const Pixel& p) { return p.red < 10 && p.green < 10 && p.blue < 10; };
    const auto isGreen = [](const Pixel& p) { return p.green > 150 && p.red < 60 && p.blue < 80; };
    // The saved screen has two pixels to a point each way, so an area in points counts four times.
    // The picture covers y from 124 to 444; the areas checked keep a few points away from its
    // edges, where colours may blend.
    EXPECT_EQ(screen.count(CGRectMake(0, 0, 320, 120), isBlack), 320 * 120 * 4) << "black above";
    EXPECT_EQ(screen.count(CGRectMake(0, 448, 320, 20), isBlack), 320 * 20 * 4) << "black below";
    EXPECT_EQ(screen.count(CGRectMake(2, 126, 316, 316), isGreen), 316 * 316 * 4) << "the second picture, filling";
    const auto& dots = preview->pageControl();
    // The dots' frame starts at (60, 468) in the preview, which fills the screen, so adding that
    // origin gives screen points.
    const auto centre = [&](NSInteger i) {
        const CGPoint c = dots->centreOfDot(i);
        return CGPointMake(c.x + 60, c.y + 468);
    };
    EXPECT_TRUE(screen.at(centre(1)).red > 200 && screen.at(centre(1)).green < 80) << "the current dot is red";
    EXPECT_TRUE(isBlack(screen.at(centre(0)))) << "the others are rings";
    EXPECT_FALSE(isBlack(screen.at(centre(0).x + 3.75, centre(0).y)));
}

TEST_F(PreviewImageViewTest, PulledPastTheLastPictureTheTurnedArrowAndItsTextShowOnBlack) {
    preview->setShowGraphics(true);
    preview->setImageURLData(pictures(2));
    preview->setIndex(1);
    // Shown directly instead of through display(), so no fade or slide is running when the screen
    // is saved.
    preview->setHidden(false);
    const auto& paging = preview->scrollView();
    paging->beginDrag();
    paging->dragBy(-80, 0);

    const SavedScreen screen(driver.savePNG("goods-image-preview-pull"));
    // Both frames are read before the finger lifts, because afterwards the view springs back and
    // they would no longer match the saved picture.
    const CGRect arrow = SavedScreen::frameOf(preview->iconImageView());
    const CGRect text = SavedScreen::frameOf(preview->statusLabel());
    paging->endDrag();
    driver.settle(paging);
    ASSERT_TRUE(screen.loaded());
    const auto isGreen = [](const Pixel& p) { return p.green > 150 && p.red < 60; };
    const auto isBlack = [](const Pixel& p) { return p.red < 10 && p.green < 10 && p.blue < 10; };
    // The last page's right edge, then 20 points of black, then the indicator.
    EXPECT_TRUE(isGreen(screen.at(239, 300)));
    // The pull takes the offset from 340 to 420. Page 1 ends at 670 in the content, and 670 - 420
    // - 10 = 240 on the screen. The arrow at 678 comes to 248, which leaves these 8 points black.
    EXPECT_EQ(screen.count(CGRectMake(240, 124, 8, 320), isBlack), 8 * 320 * 4);
    EXPECT_EQ(arrow, CGRectMake(240 + 20 - 12, 284, 24, 24)) << "12 left of where a next page would be";
    // A low count is enough to show that something white was drawn, without tying the test to the
    // exact shape of the arrow or the letters.
    EXPECT_GT(screen.count(arrow, isWhitePixel), 20) << "the arrow";
    EXPECT_EQ(text, CGRectMake(CGRectGetMaxX(arrow) + 8, 124, 20, 320));
    EXPECT_GT(screen.count(text, isWhitePixel), 20) << "its text";
}

}  // namespace
