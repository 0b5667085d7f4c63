#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/UIImage+KZLibraries.h"
#include "KZLibraries/KZBannerInfo.h"
#include "KZLibraries/KZBannerView.h"
#include "KZLibraries/KZBannerViewDelegate.h"
#include "KZLibraries/KZImageCache.h"
#include "KZLibraries/KZImageView.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/ServiceStandInFixture.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/PixelReading.h"
#include "tests/support/ui/UIDriver.h"

namespace {

// Keeps the reported indices in order of arrival, so one comparison checks which items were tapped
// and that no tap was reported twice. The numbers are item indices, not slots: a tap on slot 4 of
// a three-item banner is recorded as 1.
class RecordingDelegate : public KZBannerViewDelegate {
public:
    void didSelectBannerAtIndex(KZBannerView&, NSInteger index) override { selected.push_back(index); }
    std::vector<NSInteger> selected;
};

std::shared_ptr<UIImage> solid(double r, double g, double b, CGSize size) {
    return KZLibraries::imageWithSolidColor(UIColor::colorWithRed(r, g, b, 1), size, 1);
}

std::string pngText(const std::shared_ptr<UIImage>& image) {
    NSData png = UIImagePNGRepresentation(image);
    return std::string(png.begin(), png.end());
}

// A controller whose view holds the banner inside a plain container, so that the chain from the
// banner to its controller passes a view that is not the controller's.
class BannerScreen : public UIViewController {
public:
    // The banner is only stored here; it enters the view tree in viewDidLoad, once the
    // controller's view exists.
    void initWithBanner(std::shared_ptr<KZBannerView> banner) {
        UIViewController::init();
        banner_ = std::move(banner);
    }
    void viewDidLoad() override {
        auto container = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 320, 400));
        container->addSubview(banner_);
        view()->addSubview(container);
    }

private:
    std::shared_ptr<KZBannerView> banner_;
};

// Shared ground for the banner tests. Member order matters: the manual clock is installed before
// its reading is stored in start, and the driver is made after both. The expected frames and
// offsets in the helpers are built from kWidth and kHeight, so they fit banners of the default
// size alone.
class BannerViewTest : public ServiceStandInFixture {
protected:
    static constexpr CGFloat kWidth = 320;
    static constexpr CGFloat kHeight = 160;

    void TearDown() override {
        // Downloads still on their way back hold pages; let them finish before the stand-in goes.
        loop.runUntil([] { return KZImageView::downloadQueue()->operationCount() == 0; });
        loop.runUntilIdle();
        ServiceStandInFixture::TearDown();
    }

    // n items whose pictures the stand-in serves: item i is "/banner/i.png", in colour i.
    std::vector<std::shared_ptr<KZBannerInfo>> items(int n) {
        std::vector<std::shared_ptr<KZBannerInfo>> made;
        for (int i = 0; i < n; ++i) {
            const std::string path = "/banner/" + std::to_string(i) + ".png";
            // The bytes are captured by value, since the handler answers requests long after this
            // pass of the loop has ended.
            standIn.on(path, [png = pngText(colourOf(i))](const StandInRequest&) {
                return StandInReply::bytes(png, "image/png");
            });
            auto info = std::make_shared<KZBannerInfo>();
            info->setIdString(std::to_string(i));
            info->setImageUrl(standIn.url(path));
            made.push_back(info);
        }
        return made;
    }
    // Red, green and blue repeat every three items, so item 3 is red again. At 64 by 32 the
    // picture has the 2:1 shape of the default 320 by 160 banner and fills it without cropping.
    static std::shared_ptr<UIImage> colourOf(int i) {
        static const double rgb[][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        const auto& c = rgb[i % 3];
        return solid(c[0], c[1], c[2], CGSizeMake(64, 32));
    }

    std::shared_ptr<KZBannerView> makeBanner(CGRect frame = CGRectMake(0, 0, kWidth, kHeight)) {
        auto banner = make<KZBannerView>(&KZBannerView::initWithFrame, frame);
        banner->setDelegate(delegate);
        return banner;
    }
    // A banner of n items on screen.
    std::shared_ptr<KZBannerView> showBanner(int n, CGRect frame = CGRectMake(0, 0, kWidth, kHeight)) {
        // The banner is put on screen before it gets its items, and the loop is run afterwards so
        // that layout and page creation are done when the caller starts checking.
        auto banner = makeBanner(frame);
        driver.showView(banner);
        banner->setDataSource(items(n));
        driver.runUntilIdle();
        return banner;
    }

    // Every page that exists has its picture.
    void waitForPictures(const std::shared_ptr<KZBannerView>& banner) {
        // Both conditions are needed: the queue must be empty and the pictures must have reached
        // the page views. Slots without a page are null and are skipped. A timeout fails the test
        // but returns only from this helper, so the calling test carries on.
        ASSERT_TRUE(driver.runUntil([&] {
            if (KZImageView::downloadQueue()->operationCount() != 0) return false;
            for (const auto& page : banner->pageList()) {
                if (page && !page->image()) return false;
            }
            return true;
        }));
    }

    // Reads the banner's own page list, which has an entry for every slot and null where no page
    // exists. Compare pageViewCount, which looks at the view tree.
    static std::vector<NSInteger> slotsWithPages(const KZBannerView& banner) {
        std::vector<NSInteger> slots;
        for (size_t slot = 0; slot < banner.pageList().size(); ++slot) {
            if (banner.pageList()[slot]) slots.push_back(static_cast<NSInteger>(slot));
        }
        return slots;
    }
    // Counts the image views really inside the scroll view. A page dropped from the list but left
    // in the tree shows up here and not in slotsWithPages.
    static size_t pageViewCount(const KZBannerView& banner) {
        size_t count = 0;
        for (const auto& view : banner.scrollView()->subviews()) count += std::dynamic_pointer_cast<KZImageView>(view) != nullptr;
        return count;
    }
    // The dot shown as current (the faint one of the default dots); -1 when none or several are.
    static NSInteger currentDot(const KZBannerView& banner) {
        NSInteger found = -1;
        int faint = 0;
        for (const auto& view : banner.pageControl()->subviews()) {
            auto dot = std::dynamic_pointer_cast<UIImageView>(view);
            if (!dot || !dot->image()) continue;
            const NSData pixels = dot->image()->bgraPixels();
            // Pixels are stored blue, green, red, alpha, so index 3 is the alpha of the first
            // pixel. A dot drawn at 0.2 has alpha of about 51 and falls under 128; an opaque one
            // has 255.
            if (pixels[3] < 128) {
                found = dot->tag();
                ++faint;
            }
        }
        return faint == 1 ? found : -1;
    }
    // The page the scroll view rests on is the current slot's, and it shows the slot's item.
    void expectRestingOn(const KZBannerView& banner, NSInteger slot, NSInteger n) {
        EXPECT_EQ(banner.scrollPageIndex(), slot);
        EXPECT_DOUBLE_EQ(banner.scrollView()->contentOffset().x, kWidth * static_cast<CGFloat>(slot));
        EXPECT_EQ(currentDot(banner), slot % n);
        EXPECT_EQ(slotsWithPages(banner), (std::vector<NSInteger>{slot - 1, slot, slot + 1}));
        EXPECT_EQ(pageViewCount(banner), 3u);
        for (NSInteger s = slot - 1; s <= slot + 1; ++s) {
            const auto& page = banner.pageList()[static_cast<size_t>(s)];
            // Recorded as a failure and skipped, since the checks below would dereference a null
            // page.
            if (!page) {
                ADD_FAILURE() << "no page in slot " << s;
                continue;
            }
            EXPECT_EQ(page->tag(), ((s % n) + n) % n) << "slot " << s;
            EXPECT_TRUE(CGRectEqualToRect(page->frame(), CGRectMake(kWidth * static_cast<CGFloat>(s), 0, kWidth, kHeight)))
                << "slot " << s;
        }
    }
    // Lets a turn (or any 0.3 s scroll) run to its end, frame by frame, noting the most pages alive.
    size_t runScroll(const KZBannerView& banner, double seconds) {
        size_t most = pageViewCount(banner);
        // Adding 1/60 repeatedly is inexact; the small margin prevents an extra frame when the sum
        // ends just short of the target.
        for (double t = 0; t < seconds - 1e-9; t += 1.0 / 60) {
            driver.pump(1.0 / 60);
            most = std::max(most, pageViewCount(banner));
        }
        return most;
    }
    // Takes an absolute time and pumps the difference, so time spent in earlier scrolls does not
    // shift later deadlines. The target must not lie before the clock's present reading.
    void advanceTo(double t) { driver.pump(t - clock->now()); }

    TestHome home;
    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
    const double start = clock->now();
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    UIApplication& app = *UIApplication::sharedApplication();
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    UIDriver driver;
};

// Checks the defaults before the banner is shown, then the parts it builds, then the result of
// giving it three items. It rests on slot 3, the first slot of the middle copy, so there is a page
// on either side to swipe to.
TEST_F(BannerViewTest, ANewBannerStartsOnTheFirstItemInTheMiddleOfTheStrip) {
    auto banner = makeBanner();
    EXPECT_TRUE(banner->scrollEnabled());
    EXPECT_TRUE(banner->autoScroll());
    EXPECT_DOUBLE_EQ(banner->delay(), 5.0);
    EXPECT_TRUE(banner->pageControlVisible());
    EXPECT_TRUE(banner->pageControlEnabled());
    EXPECT_TRUE(CGRectEqualToRect(banner->pageControlRect(), CGRectMake(0, 130, 320, 20)));
    EXPECT_EQ(banner->loadFailedContentMode(), UIViewContentMode::ScaleAspectFill);
    EXPECT_FALSE(banner->pageIndicatorImageName());
    EXPECT_FALSE(banner->pageIndicatorHighlightedImageName());
    EXPECT_FALSE(banner->loadFailedImageName());

    driver.showView(banner);
    const auto& scroll = banner->scrollView();
    EXPECT_EQ(scroll->superview(), banner);
    EXPECT_EQ(banner->pageControl()->superview(), banner);
    EXPECT_TRUE(scroll->isPagingEnabled());
    EXPECT_FALSE(scroll->showsHorizontalScrollIndicator());
    EXPECT_FALSE(scroll->showsVerticalScrollIndicator());
    EXPECT_FALSE(scroll->scrollsToTop());
    EXPECT_TRUE(scroll->isExclusiveTouch());

    banner->setDataSource(items(3));
    driver.runUntilIdle();
    // Three copies of three items make nine page widths, 9 * 320 = 2880.
    EXPECT_EQ(scroll->contentSize(), CGSizeMake(9 * kWidth, kHeight));
    EXPECT_TRUE(scroll->isScrollEnabled());
    expectRestingOn(*banner, 3, 3);
    // The dot row: three dots 16 apart, centred, rounded.
    const auto& row = banner->pageControl();
    EXPECT_FALSE(row->isHidden());
    EXPECT_TRUE(CGRectEqualToRect(row->frame(), CGRectMake(0, 130, 320, 20)));
    const auto dots = row->subviews();
    ASSERT_EQ(dots.size(), 3u);
    for (size_t i = 0; i < dots.size(); ++i) {
        EXPECT_EQ(dots[i]->tag(), static_cast<NSInteger>(i));
        // Three 8-point dots with 8 points between them take 40 points, so the first starts at
        // (320 - 40) / 2 = 140 and the others at 156 and 172. In the 20-point row they start 6
        // down. A radius of 4 on an 8-point square makes a circle.
        EXPECT_TRUE(CGRectEqualToRect(dots[i]->frame(), CGRectMake(140 + 16.0 * static_cast<CGFloat>(i), 6, 8, 8)));
        EXPECT_DOUBLE_EQ(dots[i]->layer()->cornerRadius(), 4);
        EXPECT_TRUE(dots[i]->clipsToBounds());
    }
    // Each page asks for its item's picture and shows it filled.
    waitForPictures(banner);
    // The live slots 2, 3 and 4 show items 2, 0 and 1, so each picture is asked for exactly once.
    EXPECT_EQ(standIn.requestsTo("/banner/0.png").size(), 1u);
    EXPECT_EQ(standIn.requestsTo("/banner/1.png").size(), 1u);
    EXPECT_EQ(standIn.requestsTo("/banner/2.png").size(), 1u);
    for (const auto slot : slotsWithPages(*banner)) {
        const auto& page = banner->pageList()[static_cast<size_t>(slot)];
        EXPECT_EQ(page->imageUrl(), standIn.url("/banner/" + std::to_string(slot % 3) + ".png"));
        EXPECT_EQ(page->contentMode(), UIViewContentMode::ScaleAspectFill);
        EXPECT_TRUE(page->isUserInteractionEnabled());
    }
}

// Turn after turn, for a few item counts: the banner moves one page a delay, comes back into the
// middle copy after the last item, and keeps three pages at rest (five at most while moving).
class BannerTurnTest : public BannerViewTest, public ::testing::WithParamInterface<int> {};

// Runs one turn past the wrap, so that leaving the first item again is covered too. Deadlines are
// multiples of 5 s from the start, not from the end of the previous scroll: the 0.3 s a scroll
// takes must not add up from turn to turn.
TEST_P(BannerTurnTest, TurnsEveryDelayAndWrapsFromTheLastItemToTheFirst) {
    const int n = GetParam();
    auto banner = showBanner(n);
    waitForPictures(banner);
    expectRestingOn(*banner, n, n);

    advanceTo(start + 4.9);
    EXPECT_EQ(banner->scrollPageIndex(), n);
    for (int turn = 1; turn <= n + 1; ++turn) {
        SCOPED_TRACE("turn " + std::to_string(turn));
        const double due = start + 5.0 * turn;
        advanceTo(due - 0.01);
        // The page list is saved just before the turn. At rest on the last item, slot 2n - 1, the
        // neighbour in slot 2n already exists, and that page is the one followed through the wrap.
        const auto before = banner->pageList();
        advanceTo(due);
        // The dots move on at once; the scroll takes 0.3 s.
        EXPECT_EQ(currentDot(*banner), turn % n);
        EXPECT_LE(runScroll(*banner, 0.35), 5u);
        const NSInteger item = turn % n;
        // For three items, turns 1 and 2 end on slots 4 and 5. Turn 3 scrolls on to slot 6, which
        // shows item 0, and the banner is then set back to slot 3 without a visible change.
        expectRestingOn(*banner, n + item, n);
        if (item == 0) {
            // From the last item on into the first of the next copy, then moved back: the page that
            // showed it is the one now in the middle.
            ASSERT_TRUE(before[static_cast<size_t>(2 * n)]);
            EXPECT_EQ(banner->pageList()[static_cast<size_t>(n)], before[static_cast<size_t>(2 * n)]);
        }
    }
}

// Two is the smallest count that pages, and there both neighbours of a page show the same item.
// Three gives each live page its own item, and with ten most items have no page at a given moment.
INSTANTIATE_TEST_SUITE_P(ItemCounts, BannerTurnTest, ::testing::Values(2, 3, 10));

// The drag runs from 3 s to 9 s, across the turn due at 5 s. That the banner then rests on slot 4
// and not 5 shows that the swipe alone moved it.
TEST_F(BannerViewTest, ASwipeChangesPageAndRestartsTheFullDelayFromItsEnd) {
    auto banner = showBanner(3);
    advanceTo(start + 3);
    // A slow swipe to the left lasting six seconds: no turn comes while the finger is down.
    ASSERT_TRUE(driver.dragTouch(CGPointMake(300, 80), CGPointMake(40, 80), 6.0, 30));
    // Read before the scroll view settles, because the new wait is counted from the finger's
    // release and not from the end of the paging movement.
    const double released = clock->now();
    driver.settle(banner->scrollView());
    expectRestingOn(*banner, 4, 3);
    EXPECT_TRUE(banner->autoScroll());

    advanceTo(released + 4.95);
    EXPECT_EQ(banner->scrollPageIndex(), 4);
    advanceTo(released + 5.0);
    runScroll(*banner, 0.35);
    expectRestingOn(*banner, 5, 3);
}

// Swiping right from slot 3 leads to slot 2, which shows item 2 in the first copy. The banner then
// moves to the same item in the middle copy, slot 5.
TEST_F(BannerViewTest, ASwipeBackFromTheFirstItemShowsTheLast) {
    auto banner = showBanner(3);
    ASSERT_TRUE(driver.dragTouch(CGPointMake(40, 80), CGPointMake(300, 80)));
    driver.settle(banner->scrollView());
    expectRestingOn(*banner, 5, 3);
}

// A drag restarts the wait when it ends, as the swipe test shows, so it could switch timed paging
// back on by mistake. Thirty seconds leave room for several turns; the banner must still be on the
// slot the drag reached.
TEST_F(BannerViewTest, TimedPagingSwitchedOffStaysOffAfterADrag) {
    auto banner = showBanner(3);
    banner->setAutoScroll(false);
    ASSERT_TRUE(driver.dragTouch(CGPointMake(300, 80), CGPointMake(40, 80)));
    driver.settle(banner->scrollView());
    EXPECT_FALSE(banner->autoScroll());
    advanceTo(start + 30);
    expectRestingOn(*banner, 4, 3);
}

// The taps are at y = 60, well above the dot row that starts at 130. Between them the banner moves
// from slot 3 to slot 4, then over 5 and 6 back to 3, which gives items 0, 1 and 0.
TEST_F(BannerViewTest, ATapOnAPageReportsItsItem) {
    auto banner = showBanner(3);
    ASSERT_TRUE(driver.tapAt(CGPointMake(160, 60)));
    advanceTo(start + 5.35);
    ASSERT_TRUE(driver.tapAt(CGPointMake(160, 60)));
    advanceTo(start + 10.35);
    advanceTo(start + 15.35);   // wrapped round: item 0 again, on the page moved back
    ASSERT_TRUE(driver.tapAt(CGPointMake(160, 60)));
    EXPECT_EQ(delegate->selected, (std::vector<NSInteger>{0, 1, 0}));
}

// The row covers y from 130 to 150 and its halves meet at x = 160, so the taps at 40 and 300 fall
// clearly on either side. Going back from slot 3 reaches slot 2 and ends on 5; going on from 5
// reaches 6 and ends on 3.
TEST_F(BannerViewTest, ATapOnTheDotRowGoesOneBackOnItsLeftHalfAndOneOnOnItsRight) {
    auto banner = showBanner(3);
    advanceTo(start + 3);
    // Left half, from the first item: the last.
    ASSERT_TRUE(driver.tapAt(CGPointMake(40, 140)));
    runScroll(*banner, 0.35);
    expectRestingOn(*banner, 5, 3);
    // The tap started the wait over: no turn at 5 s, the next at 8 s.
    advanceTo(start + 7.9);
    EXPECT_EQ(banner->scrollPageIndex(), 5);
    ASSERT_TRUE(driver.tapAt(CGPointMake(300, 140)));   // right half, at 7.9 s: the first again
    runScroll(*banner, 0.35);
    expectRestingOn(*banner, 3, 3);
    // The second tap came at 7.9 s, so the next turn is due at 12.9 s, and the one set for 8 s
    // must not happen.
    advanceTo(start + 12.8);
    EXPECT_EQ(banner->scrollPageIndex(), 3);
    advanceTo(start + 12.9);
    runScroll(*banner, 0.35);
    expectRestingOn(*banner, 4, 3);
    // The row kept both taps for itself: none reached the page underneath as a selection.
    EXPECT_TRUE(delegate->selected.empty());
}

// Taps the same point that turns the page back in the previous test. With the row disabled the
// banner stays on slot 3 and the page below reports item 0.
TEST_F(BannerViewTest, ADotRowThatTakesNoTapsLetsThemThroughToThePage) {
    auto banner = showBanner(3);
    banner->setPageControlEnabled(false);
    EXPECT_FALSE(banner->pageControl()->isUserInteractionEnabled());
    ASSERT_TRUE(driver.tapAt(CGPointMake(40, 140)));
    driver.pump(0.35);
    EXPECT_EQ(banner->scrollPageIndex(), 3);
    EXPECT_EQ(delegate->selected, std::vector<NSInteger>{0});
}

TEST_F(BannerViewTest, TheFirstViewControllerIsFoundUpTheResponderChain) {
    auto banner = makeBanner();
    // Without a superview the responder chain ends at the banner, so there is no controller to
    // find.
    EXPECT_EQ(banner->firstViewController(), nullptr);
    auto screen = driver.show<BannerScreen>(&BannerScreen::initWithBanner, banner);
    EXPECT_EQ(banner->firstViewController(), screen);

    // Inside a child controller's view, the child is the first one.
    auto child = make<UIViewController>();
    // Follows UIKit's containment order: add the child, add its view, then tell it that the move
    // is complete. Adding the banner to the child's view afterwards takes it out of its old
    // container.
    screen->addChildViewController(child);
    screen->view()->addSubview(child->view());
    child->didMoveToParentViewController(screen);
    child->view()->addSubview(banner);
    EXPECT_EQ(banner->firstViewController(), child);
}

// Whether a turn is taken, by where the banner is and what covers its screen.
struct CoverCase {
    std::string name;
    std::function<void(BannerViewTest&, UIDriver&, const std::shared_ptr<KZBannerView>&)> place;
    bool turns;
};
// GoogleTest finds this by argument type and prints the name in a failure, not the raw bytes of
// the struct.
void PrintTo(const CoverCase& c, std::ostream* os) { *os << c.name; }

class BannerCoverTest : public BannerViewTest, public ::testing::WithParamInterface<CoverCase> {};

// Looks at 5.35 s, when the turn due at 5 s would be finished: slot 4 means it was taken, slot 3
// that it was skipped.
TEST_P(BannerCoverTest, TakesTheTurnOnlyWhenItsScreenIsOnTopAndItIsInTheKeyWindow) {
    auto banner = makeBanner();
    GetParam().place(*this, driver, banner);
    banner->setDataSource(items(3));
    driver.runUntilIdle();
    advanceTo(start + 5.35);
    EXPECT_EQ(banner->scrollPageIndex(), GetParam().turns ? 4 : 3);
}

std::shared_ptr<UIViewController> screenWith(const std::shared_ptr<KZBannerView>& banner) {
    return make<BannerScreen>(&BannerScreen::initWithBanner, banner);
}

// The cases fall into three groups: no controller or no window, where the banner turns; screens on
// top or covered by a presented or pushed one; and frames at the edges of the 568-point window.
// Covering is done without animation and the loop is run, so it is complete before any time
// passes.
INSTANTIATE_TEST_SUITE_P(
    Places, BannerCoverTest,
    ::testing::Values(
        CoverCase{"NoController", [](auto&, UIDriver& d, const auto& b) { d.showView(b); }, true},
        CoverCase{"NoKeyWindow", [](auto&, UIDriver&, const auto&) {}, true},
        CoverCase{"ScreenOnTop", [](auto&, UIDriver& d, const auto& b) { d.showController(screenWith(b)); }, true},
        CoverCase{"ScreenPresenting",
                  [](auto&, UIDriver& d, const auto& b) {
                      auto screen = screenWith(b);
                      d.showController(screen);
                      screen->presentViewController(make<UIViewController>(), false);
                      d.runUntilIdle();
                  },
                  false},
        CoverCase{"TopOfNavigation",
                  [](auto&, UIDriver& d, const auto& b) {
                      d.showController(make<UINavigationController>(&UINavigationController::initWithRootViewController,
                                                                    screenWith(b)));
                  },
                  true},
        CoverCase{"PushedOver",
                  [](auto&, UIDriver& d, const auto& b) {
                      auto navigation =
                          make<UINavigationController>(&UINavigationController::initWithRootViewController, screenWith(b));
                      d.showController(navigation);
                      navigation->pushViewController(make<UIViewController>(), false);
                      d.runUntilIdle();
                  },
                  false},
        CoverCase{"NavigationPresenting",
                  [](auto&, UIDriver& d, const auto& b) {
                      // Here the navigation controller presents, while the banner's screen is
                      // still the top of its stack. A check of the stack alone, or of the banner's
                      // own controller alone, would miss the cover.
                      auto navigation =
                          make<UINavigationController>(&UINavigationController::initWithRootViewController, screenWith(b));
                      d.showController(navigation);
                      navigation->presentViewController(make<UIViewController>(), false);
                      d.runUntilIdle();
                  },
                  false},
        CoverCase{"PartlyAboveTheWindow",
                  [](auto&, UIDriver& d, const auto& b) {
                      // From -150 a height of 160 leaves the lowest 10 points inside the window,
                      // which is enough to turn.
                      b->setFrame(CGRectMake(0, -150, 320, 160));
                      d.showView(b);
                  },
                  true},
        CoverCase{"WhollyAboveTheWindow",
                  [](auto&, UIDriver& d, const auto& b) {
                      // The bottom edge lies at -161 + 160 = -1, one point short of the window.
                      b->setFrame(CGRectMake(0, -161, 320, 160));
                      d.showView(b);
                  },
                  false},
        CoverCase{"BelowTheWindow",
                  [](auto&, UIDriver& d, const auto& b) {
                      b->setFrame(CGRectMake(0, 569, 320, 160));
                      d.showView(b);
                  },
                  false},
        CoverCase{"TouchingTheWindowsBottom",
                  [](auto&, UIDriver& d, const auto& b) {
                      // The banner's top edge lies exactly on the window's bottom edge. No area
                      // overlaps, yet touching counts as inside; one point lower, at 569 in the
                      // case above, it does not.
                      b->setFrame(CGRectMake(0, 568, 320, 160));
                      d.showView(b);
                  },
                  true}),
    [](const ::testing::TestParamInfo<CoverCase>& info) { return info.param.name; });

// The turn due at 5 s falls while the screen is covered and is skipped, but the chain goes on
// waiting. After uncovering at 9 s the next turn comes at 10 s. Slot 4 and not 5 at the end shows
// that the missed turn is not made up for.
TEST_F(BannerViewTest, ACoveredBannerKeepsItsChainAndTurnsAgainOnceUncovered) {
    auto banner = makeBanner();
    auto screen = screenWith(banner);
    driver.showController(screen);
    banner->setDataSource(items(3));
    screen->presentViewController(make<UIViewController>(), false);
    driver.runUntilIdle();
    advanceTo(start + 9);
    EXPECT_EQ(banner->scrollPageIndex(), 3);
    screen->dismissViewControllerAnimated(false);
    driver.runUntilIdle();
    advanceTo(start + 10.35);
    EXPECT_EQ(banner->scrollPageIndex(), 4);
}

// An empty list must leave no pages, no dots and a strip of zero width. The resize forces a layout
// with no items, and 20 s cover several delays in which a running chain would show itself.
TEST_F(BannerViewTest, WithoutItemsThereIsNothingToShowTurnOrTap) {
    auto banner = showBanner(0);
    EXPECT_TRUE(banner->pageList().empty());
    EXPECT_EQ(pageViewCount(*banner), 0u);
    EXPECT_TRUE(banner->pageControl()->subviews().empty());
    EXPECT_TRUE(banner->pageControl()->isHidden());
    EXPECT_FALSE(banner->scrollView()->isScrollEnabled());
    EXPECT_EQ(banner->scrollView()->contentSize(), CGSizeMake(0, kHeight));
    banner->setFrame(CGRectMake(0, 0, 300, 100));   // a layout pass with no items
    driver.runUntilIdle();
    advanceTo(start + 20);
    ASSERT_TRUE(driver.tapAt(CGPointMake(100, 50)));
    EXPECT_EQ(banner->scrollPageIndex(), 0);
    EXPECT_TRUE(delegate->selected.empty());
}

// One item still gets three copies, so the banner rests on slot 1 with pages showing item 0 on
// both sides, though neither hand nor timer can reach them.
TEST_F(BannerViewTest, OneItemHasNoDotsNoHandPagingNoTimedPagingButTakesTaps) {
    auto banner = showBanner(1);
    expectRestingOn(*banner, 1, 1);
    EXPECT_TRUE(banner->pageControl()->isHidden());
    EXPECT_FALSE(banner->scrollView()->isScrollEnabled());
    ASSERT_TRUE(driver.dragTouch(CGPointMake(300, 80), CGPointMake(40, 80)));
    advanceTo(start + 20);
    expectRestingOn(*banner, 1, 1);
    ASSERT_TRUE(driver.tapAt(CGPointMake(160, 60)));
    EXPECT_EQ(delegate->selected, std::vector<NSInteger>{0});

    // The chain stopped with one item; new items start it again, a full delay from then.
    const double set = clock->now();
    banner->setDataSource(items(2));
    driver.runUntilIdle();
    EXPECT_FALSE(banner->pageControl()->isHidden());
    EXPECT_TRUE(banner->scrollView()->isScrollEnabled());
    advanceTo(set + 4.9);
    expectRestingOn(*banner, 2, 2);
    advanceTo(set + 5.35);
    expectRestingOn(*banner, 3, 2);
}

TEST_F(BannerViewTest, TheSameItemsAgainKeepThePagesAndThePosition) {
    auto banner = showBanner(3);
    advanceTo(start + 5.35);
    waitForPictures(banner);
    const auto pages = banner->pageList();
    // A copy of the list that holds the same item objects, which is what makes the next call count
    // as no change. Pages are compared by pointer, so even an equal page built anew would fail.
    const auto data = banner->dataSource();
    const size_t requests = standIn.requestCount();
    banner->setDataSource(data);
    driver.runUntilIdle();
    EXPECT_EQ(banner->pageList(), pages);
    expectRestingOn(*banner, 4, 3);
    EXPECT_EQ(standIn.requestCount(), requests);
    // The turn after it still comes on time: nothing restarted the wait.
    advanceTo(start + 10.35);
    expectRestingOn(*banner, 5, 3);

    // Other items, even with the same addresses, start over on the first.
    std::vector<std::shared_ptr<KZBannerInfo>> copies;
    // New objects with equal contents: items are matched by identity, so the banner treats these
    // as a different list. It returns from slot 5 to slot 3 and builds a new page there.
    for (const auto& info : data) copies.push_back(std::make_shared<KZBannerInfo>(*info));
    banner->setDataSource(copies);
    driver.runUntilIdle();
    expectRestingOn(*banner, 3, 3);
    EXPECT_NE(banner->pageList()[3], pages[3]);
}

// Setters that change nothing must leave the pending turn alone. A restart by the delay at 1 s
// would put the turn at 6 s, and one by the switch at 4.9 s would put it at 9.9 s; either way slot
// 4 would not be reached by 5.35 s.
TEST_F(BannerViewTest, DelayAndAutoScrollRestartTheWaitOnlyWhenTheyChange) {
    auto banner = showBanner(3);
    advanceTo(start + 1);
    banner->setDelay(5.0);   // unchanged: the first turn stays at 5 s
    advanceTo(start + 4.9);
    banner->setAutoScroll(true);   // unchanged too
    advanceTo(start + 5.35);
    EXPECT_EQ(banner->scrollPageIndex(), 4);

    banner->setDelay(2);   // at 5.35 s: turns at 7.35 s and 9.35 s
    advanceTo(start + 7.3);
    EXPECT_EQ(banner->scrollPageIndex(), 4);
    // The scroll that begins at 7.35 s ends at 7.65 s, so by now the page has settled. Switching
    // off here also cancels the turn that would come at 9.35 s.
    advanceTo(start + 7.7);
    EXPECT_EQ(banner->scrollPageIndex(), 5);
    banner->setAutoScroll(false);
    advanceTo(start + 30);
    EXPECT_EQ(banner->scrollPageIndex(), 5);
    banner->setAutoScroll(true);   // at 30 s: the next turn at 32 s
    advanceTo(start + 31.9);
    EXPECT_EQ(banner->scrollPageIndex(), 5);
    advanceTo(start + 32.35);
    // From slot 5 the turn leads to slot 6, and the banner is set back to slot 3.
    expectRestingOn(*banner, 3, 3);
}

// The row's frame and visibility are read right after each setter with no run of the loop between,
// so the changes must take effect at once.
TEST_F(BannerViewTest, TheDotRowAndHandPagingFollowTheirSwitches) {
    auto banner = showBanner(3);
    const auto& row = banner->pageControl();
    banner->setPageControlRect(CGRectMake(10, 20, 100, 30));
    EXPECT_TRUE(CGRectEqualToRect(row->frame(), CGRectMake(10, 20, 100, 30)));
    banner->setPageControlVisible(false);
    EXPECT_TRUE(row->isHidden());
    banner->setPageControlVisible(true);
    EXPECT_FALSE(row->isHidden());
    banner->setScrollEnabled(false);
    EXPECT_FALSE(banner->scrollView()->isScrollEnabled());
    ASSERT_TRUE(driver.dragTouch(CGPointMake(300, 80), CGPointMake(40, 80)));
    EXPECT_EQ(banner->scrollPageIndex(), 3);
    banner->setScrollEnabled(true);
    EXPECT_TRUE(banner->scrollView()->isScrollEnabled());

    // With a single item the row stays hidden and the scroll view still, whatever the switches say.
    banner->setDataSource(items(1));
    // Each switch goes off and on again, so that its setter sees a real change. Switching on must
    // still respect the item count: with one item there is nothing to page to.
    banner->setPageControlVisible(false);
    banner->setPageControlVisible(true);
    banner->setScrollEnabled(false);
    banner->setScrollEnabled(true);
    EXPECT_TRUE(row->isHidden());
    EXPECT_FALSE(banner->scrollView()->isScrollEnabled());
}

TEST_F(BannerViewTest, NamedPicturesShowUntilThePageLoadsAndWhenItFails) {
    std::filesystem::create_directories(home.path() + "/images");
    // The resources directory is shared by the whole process, so the old one is kept and put back
    // at the end for the tests that follow.
    const std::string previous = UIImage::resourcesDirectory();
    auto failed = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 4, 4));
    failed->setBackgroundColor(UIColor::yellowColor());
    ASSERT_TRUE(failed->renderToPNG(home.path() + "/images/banner_failed@2x.png"));
    UIImage::setResourcesDirectory(home.path());

    standIn.on("/held.png", [png = pngText(colourOf(0))](const StandInRequest&) {
        return StandInReply::bytes(png, "image/png").delayedOnClock(2);
    });
    // Every answer is held until the placeholders have been seen; the held picture a second longer.
    standIn.on("/missing.png", [](const StandInRequest&) { return StandInReply::status(404).delayedOnClock(1); });
    std::vector<std::shared_ptr<KZBannerInfo>> data;
    for (const std::string path : {"/held.png", "/missing.png", "/with space.png"}) {
        data.push_back(std::make_shared<KZBannerInfo>());
        data.back()->setImageUrl(standIn.url(path));
    }
    // The address goes out escaped.
    for (const std::string path : {"/with%20space.png", "/with space.png"}) {
        // Registered under both spellings, so the picture is served whether the path is matched
        // escaped or plain. The check of the page's imageUrl further down is what proves the
        // escaping.
        standIn.on(path, [png = pngText(colourOf(2))](const StandInRequest&) {
            return StandInReply::bytes(png, "image/png").delayedOnClock(1);
        });
    }

    auto banner = makeBanner();
    banner->setLoadFailedImageName("banner_failed");
    // Differs from the fill mode used for loaded pictures, so a page's content mode tells which of
    // the two it is showing.
    banner->setLoadFailedContentMode(UIViewContentMode::Center);
    driver.showView(banner);
    banner->setDataSource(data);
    driver.runUntilIdle();
    // The checks compare image pointers, so they rely on a second lookup of the same name giving
    // the same object the pages received.
    const auto placeholder = UIImage::imageNamed("banner_failed");
    ASSERT_TRUE(placeholder);
    // Slot 3 shows the held picture, slot 4 the missing one, slot 2 the one with the space.
    auto pageOf = [&](size_t slot) { return banner->pageList()[slot]; };
    for (const size_t slot : {2, 3, 4}) {
        EXPECT_EQ(pageOf(slot)->image(), placeholder) << slot;
        EXPECT_EQ(pageOf(slot)->contentMode(), UIViewContentMode::Center) << slot;
    }

    // All three requests must be waiting before the clock moves, so that one step of a second
    // releases the two shorter replies together and leaves only the held picture.
    ASSERT_TRUE(standIn.waitForHeldReplies(3));
    clock->advance(1);
    ASSERT_TRUE(driver.runUntil([&] {
        // One operation left is the held picture's. The queue count alone is not enough, since the
        // downloaded picture must also have reached its page.
        return KZImageView::downloadQueue()->operationCount() == 1 && pageOf(2)->image() != placeholder;
    }));
    EXPECT_EQ(pageOf(3)->image(), placeholder);
    clock->advance(1);
    ASSERT_TRUE(driver.runUntil([&] {
        return KZImageView::downloadQueue()->operationCount() == 0 && pageOf(3)->image() != placeholder;
    }));
    EXPECT_EQ(pageOf(3)->contentMode(), UIViewContentMode::ScaleAspectFill);
    EXPECT_EQ(pageOf(2)->contentMode(), UIViewContentMode::ScaleAspectFill);
    EXPECT_EQ(pageOf(2)->imageUrl(), standIn.url("/with%20space.png"));
    // The picture that failed leaves the placeholder as it was.
    EXPECT_EQ(standIn.requestsTo("/missing.png").size(), 1u);
    EXPECT_EQ(pageOf(4)->image(), placeholder);
    EXPECT_EQ(pageOf(4)->contentMode(), UIViewContentMode::Center);
    UIImage::setResourcesDirectory(previous);
}

// Starts from an empty frame, so nothing may depend on the size given at creation. At 300 by 120
// the row's top is 120 - 30 = 90, the strip is 9 * 300 = 2700 wide and slot 3 begins at 900.
TEST_F(BannerViewTest, ABannerSizedAfterItWasMadeLaysItsPartsOutToItsSize) {
    auto banner = makeBanner(CGRectZero);
    banner->setFrame(CGRectMake(0, 0, 300, 120));
    driver.showView(banner);
    banner->setDataSource(items(3));
    driver.runUntilIdle();
    EXPECT_TRUE(CGRectEqualToRect(banner->scrollView()->frame(), CGRectMake(0, 0, 300, 120)));
    EXPECT_TRUE(CGRectEqualToRect(banner->pageControl()->frame(), CGRectMake(0, 90, 300, 20)));
    EXPECT_EQ(banner->scrollView()->contentSize(), CGSizeMake(2700, 120));
    EXPECT_DOUBLE_EQ(banner->scrollView()->contentOffset().x, 900);
    EXPECT_TRUE(CGRectEqualToRect(banner->pageList()[3]->frame(), CGRectMake(900, 0, 300, 120)));

    // A later resize: the strip, the offset, the pages and the dots follow at the next layout.
    banner->setFrame(CGRectMake(0, 0, 200, 100));
    driver.runUntilIdle();
    EXPECT_EQ(banner->scrollView()->contentSize(), CGSizeMake(1800, 100));
    EXPECT_DOUBLE_EQ(banner->scrollView()->contentOffset().x, 600);
    EXPECT_TRUE(CGRectEqualToRect(banner->pageList()[4]->frame(), CGRectMake(800, 0, 200, 100)));
    EXPECT_TRUE(CGRectEqualToRect(banner->pageControl()->subviews()[0]->frame(), CGRectMake(80, 6, 8, 8)));
}

TEST_F(BannerViewTest, ABannerLetGoIsFreedAndItsChainEndsWithIt) {
    std::weak_ptr<KZBannerView> weak;
    {
        auto banner = showBanner(3);
        // Downloads in flight can hold pages, so they finish first; otherwise they could blur what
        // keeps the banner alive. Once it is out of the window and the local pointer is gone, no
        // owner may be left.
        waitForPictures(banner);
        weak = banner;
        banner->removeFromSuperview();
    }
    driver.runUntilIdle();
    EXPECT_TRUE(weak.expired());
    // The pending turn went with it: nothing is left to run on a freed banner.
    EXPECT_EQ(loop.nextFireTime(), std::numeric_limits<double>::infinity());
    // Runs past the 5 s at which the first turn was due, so a callback that outlived the banner
    // would have its chance to fire here.
    advanceTo(start + 20);
}

// Compares drawn pixels rather than view properties. The banner sits 100 points down, so its dot
// row begins at y = 230 and the 8-point dots cover 236 to 244, with centres at y = 240 and x =
// 144, 160 and 176.
TEST_F(BannerViewTest, ARenderedBannerShowsTheCurrentPictureWithItsDots) {
    driver.window()->setBackgroundColor(UIColor::whiteColor());
    auto banner = showBanner(3, CGRectMake(0, 100, kWidth, kHeight));
    waitForPictures(banner);

    struct Probe {
        double x, y;   // points of the window
        int r, g, b;
    };
    auto check = [&](std::initializer_list<Probe> probes) {
        auto image = driver.window()->renderedImage();
        ASSERT_TRUE(image);
        ASSERT_EQ(image->pixelWidth(), 640u);
        const NSData pixels = image->bgraPixels();
        for (const auto& p : probes) {
            SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
            // Probes are in points and the image has two pixels a point, hence the factor 2 and
            // the expected width of 640.
            const Pixel pixel = pixelAt(pixels, image->pixelWidth(), static_cast<size_t>(p.x * 2),
                                        static_cast<size_t>(p.y * 2));
            EXPECT_NEAR(pixel.red, p.r, 6);
            EXPECT_NEAR(pixel.green, p.g, 6);
            EXPECT_NEAR(pixel.blue, p.b, 6);
        }
    };
    // Red picture over the whole banner; white window above and below it. The dots lie 6 points down
    // the row at 130: the current one white at 0.2 over red, the others white, red between them and
    // at their rounded-off corners.
    check({{20, 120, 255, 0, 0}, {300, 255, 255, 0, 0}, {160, 95, 255, 255, 255}, {160, 265, 255, 255, 255},
           {144, 240, 255, 51, 51}, {160, 240, 255, 255, 255}, {176, 240, 255, 255, 255}, {152, 240, 255, 0, 0},
           {136, 240, 255, 0, 0}, {184, 240, 255, 0, 0}, {156.25, 236.25, 255, 0, 0}});
    driver.savePNG("banner-first-item");

    advanceTo(start + 5.35);
    waitForPictures(banner);
    // After one turn the second item's green fills the banner and the faint dot is the middle one,
    // 51 in red and blue; the first dot is white again.
    check({{20, 120, 0, 255, 0}, {144, 240, 255, 255, 255}, {160, 240, 51, 255, 51}, {176, 240, 255, 255, 255}});
    driver.savePNG("banner-second-item");
}

}  // namespace
