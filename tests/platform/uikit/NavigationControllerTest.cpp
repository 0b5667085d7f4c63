/*
 * Drives a navigation controller through pushes, pops, bar taps and edge swipes, then checks its
 * stack, its views, the frames it lays out and the pixels its bar draws. Controllers and the
 * navigation delegate write to one shared log, so tests can check the order of calls between them
 * as well as the calls themselves. Time moves only when a test advances the fixture's clock, which
 * separates what a transition does at once from what it does at its end. Layout and swipe rules
 * are tables of cases, each with its expected result.
 */
#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ViewControllerTestSupport.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UIView.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The suffix of the logged appearance calls: an animated push expects "A viewWillDisappear(1)", an
// immediate one "A viewWillDisappear(0)".
std::string flag(bool animated) { return animated ? "(1)" : "(0)"; }

// Draws at scale 1, so a size in points is also the size in pixels: 320 by 64 gives 320 by 64
// pixels. The image has to be fetched before the context ends, and each begin needs its end so
// that no context stays current for later drawing.
std::shared_ptr<UIImage> solidImage(CGSize size, const std::shared_ptr<UIColor>& color) {
    UIGraphicsBeginImageContextWithOptions(size, false, 1);
    auto context = UIGraphicsGetCurrentContext();
    context->setFillColor(color);
    context->fillRect(CGRectMake(0, 0, size.width, size.height));
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

class NavigationTest : public ControllerTest {
protected:
    // A shown navigation controller with A at the root and a logging delegate, the log cleared.
    void SetUp() override {
        // The base fixture comes first, since the steps after it use what it sets up. The delegate
        // is in place before the controller is shown, and takeLog() then throws away the calls
        // that showing made, so each test starts from an empty log with A already loaded.
        ControllerTest::SetUp();
        root = controller("A");
        navigation = make<UINavigationController>(&UINavigationController::initWithRootViewController, root);
        navigation->setDelegate(delegate);
        show(navigation);
        takeLog();
    }

    std::shared_ptr<LoggingController> root;
    std::shared_ptr<UINavigationController> navigation;
    // Writes to the same log as the controllers, which is what lets a test see a delegate call
    // fall between two appearance calls.
    std::shared_ptr<LoggingNavigationDelegate> delegate = std::make_shared<LoggingNavigationDelegate>(log);
};

// The parameter says whether the push and the pop are animated.
class PushPopTest : public NavigationTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PushPopTest, PushAndPopCallTheWillHalvesAtOnceAndTheDidHalvesWhenTheTransitionEnds) {
    const bool animated = GetParam();
    const std::string a = flag(animated);
    auto second = controller("B");

    navigation->pushViewController(second, animated);
    EXPECT_THAT(navigation->viewControllers(), ElementsAre(root, second));
    EXPECT_EQ(second->navigationController(), navigation);
    // Only B logs viewDidLoad: A's view was loaded when the fixture showed it.
    CallLog expected = {"B viewDidLoad", "A viewWillDisappear" + a, "delegate willShow B" + a, "B viewWillAppear" + a};
    const CallLog didHalf = {"A viewDidDisappear" + a, "B viewDidAppear" + a, "delegate didShow B" + a};
    if (animated) {
        // With animation the log stops after the "will" half until the clock reaches the
        // transition's length. Without it both halves are there as soon as the push returns, so
        // the two lists are joined and compared in one go.
        EXPECT_EQ(takeLog(), expected);
        EXPECT_EQ(root->view()->superview(), navigation->view());   // both show while it slides
        clock->advance(UIViewController::kTransitionDuration);
        EXPECT_EQ(takeLog(), didHalf);
    } else {
        expected.insert(expected.end(), didHalf.begin(), didHalf.end());
        EXPECT_EQ(takeLog(), expected);
    }
    EXPECT_EQ(root->view()->superview(), nullptr);
    EXPECT_EQ(second->view()->superview(), navigation->view());

    // The stack shrinks and the popped controller is returned at once in both variants; only the
    // views and the "did" calls wait for the clock.
    EXPECT_EQ(navigation->popViewControllerAnimated(animated), second);
    EXPECT_THAT(navigation->viewControllers(), ElementsAre(root));
    // The leaving top keeps its navigation controller until it has disappeared.
    EXPECT_EQ(second->navigationController() == navigation, animated);
    // Ends the animated pop. The immediate one is already over, so advancing here lets both
    // variants share the checks below.
    clock->advance(UIViewController::kTransitionDuration);
    EXPECT_EQ(second->parentViewController(), nullptr);
    EXPECT_THAT(takeLog(), ElementsAre("B viewWillDisappear" + a, "delegate willShow A" + a, "A viewWillAppear" + a,
                                       "B viewDidDisappear" + a, "A viewDidAppear" + a, "delegate didShow A" + a));
    EXPECT_EQ(second->view()->superview(), nullptr);
    // With one controller left there is nothing to pop, and the call returns null.
    EXPECT_EQ(navigation->popViewControllerAnimated(animated), nullptr);   // the root stays
}

INSTANTIATE_TEST_SUITE_P(Animation, PushPopTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Animated" : "Immediate"; });

// The A entries come from the fixture's own stack leaving the window. Both stacks share the
// delegate, yet it hears only about R, because being replaced in the window is no navigation
// within A's stack.
TEST_F(NavigationTest, ShowingTheStackTellsTheDelegateAroundTheRootsAppearance) {
    auto fresh = controller("R");
    auto stack = make<UINavigationController>(&UINavigationController::initWithRootViewController, fresh);
    stack->setDelegate(delegate);
    show(stack);
    EXPECT_THAT(takeLog(), ElementsAre("A viewWillDisappear(0)", "A viewDidDisappear(0)", "R viewDidLoad",
                                       "delegate willShow R(0)", "R viewWillAppear(0)", "R viewDidAppear(0)",
                                       "delegate didShow R(0)"));
}

TEST_F(NavigationTest, PopToRootOnlyTellsTheLeavingTopAndReturnsThePoppedInOrder) {
    auto second = controller("B");
    auto third = controller("C");
    // Replaces the whole stack in one call. A stays at the bottom, and the log shows a single
    // transition from A straight to C, with B passed over in silence.
    navigation->setViewControllers({root, second, third}, false);
    EXPECT_THAT(takeLog(), ElementsAre("C viewDidLoad", "A viewWillDisappear(0)", "delegate willShow C(0)",
                                       "C viewWillAppear(0)", "A viewDidDisappear(0)", "C viewDidAppear(0)",
                                       "delegate didShow C(0)"));
    EXPECT_FALSE(second->isViewLoaded());   // never on top, never loaded

    // Neither a controller outside the stack nor the one already on top gives anything to pop:
    // both calls return an empty list, and the log stays empty.
    EXPECT_THAT(navigation->popToViewController(controller("X"), true), IsEmpty());
    EXPECT_THAT(navigation->popToViewController(third, true), IsEmpty());
    EXPECT_THAT(takeLog(), IsEmpty());

    // The popped controllers come back from the bottom up, B before C, though only C was showing
    // and only C gets the disappearance calls.
    EXPECT_THAT(navigation->popToRootViewControllerAnimated(true), ElementsAre(second, third));
    clock->advance(UIViewController::kTransitionDuration);
    EXPECT_THAT(takeLog(), ElementsAre("C viewWillDisappear(1)", "delegate willShow A(1)", "A viewWillAppear(1)",
                                       "C viewDidDisappear(1)", "A viewDidAppear(1)", "delegate didShow A(1)"));
    EXPECT_FALSE(second->isViewLoaded());
    EXPECT_EQ(navigation->topViewController(), root);
}

TEST_F(NavigationTest, SeveralTransitionsInOneTurnLeaveTheLastStackWithEveryWillMatched) {
    auto second = controller("B");
    auto third = controller("C");
    navigation->pushViewController(second, true);
    navigation->pushViewController(third, true);
    EXPECT_THAT(navigation->viewControllers(), ElementsAre(root, second, third));
    EXPECT_EQ(navigation->topViewController(), third);
    // One transition's length is enough for both pushes. The log has B's transition finish, down
    // to its didShow, before C's first entry, so every "will" call is followed by its "did".
    clock->advance(UIViewController::kTransitionDuration);
    EXPECT_THAT(takeLog(),
                ElementsAre("B viewDidLoad", "A viewWillDisappear(1)", "delegate willShow B(1)", "B viewWillAppear(1)",
                            "A viewDidDisappear(1)", "B viewDidAppear(1)", "delegate didShow B(1)", "C viewDidLoad",
                            "B viewWillDisappear(1)", "delegate willShow C(1)", "C viewWillAppear(1)",
                            "B viewDidDisappear(1)", "C viewDidAppear(1)", "delegate didShow C(1)"));
    // Counts the views themselves, to show that C's was put in once and that B's was not left
    // behind when its transition was overtaken.
    const auto shown = navigation->view()->subviews();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), third->view()), 1);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), second->view()), 0);

    // The router's way: back to the root at once, then a push, in one turn.
    navigation->popToRootViewControllerAnimated(false);
    auto fourth = controller("D");
    navigation->pushViewController(fourth, true);
    clock->advance(UIViewController::kTransitionDuration);
    // After the unanimated pop and the animated push only D may count as appearing, and the views
    // of both A and C have to be out of the hierarchy.
    EXPECT_THAT(navigation->viewControllers(), ElementsAre(root, fourth));
    EXPECT_TRUE(fourth->isAppearing());
    EXPECT_FALSE(root->isAppearing());
    EXPECT_FALSE(third->isAppearing());
    EXPECT_EQ(root->view()->superview(), nullptr);
    EXPECT_EQ(third->view()->superview(), nullptr);
}

// One arrangement of bars and edges, with the frame the content view should get inside a 320 by
// 568 screen.
struct LayoutCase {
    const char* name;
    UIRectEdge edges;
    bool barHidden;
    bool translucent;
    bool inTabs;
    CGRect content;
};

// GoogleTest finds this overload and prints the case's name in failure messages instead of the
// struct's raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class NavigationLayoutTest : public ControllerTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(NavigationLayoutTest, TheBarSitsUnderTheStatusBarAndTheContentWhereTheEdgesAllow) {
    const auto& param = GetParam();
    auto screen = controller("A");
    // Edges, translucency and bar visibility are all set before anything is shown, so the first
    // layout already has to respect them.
    screen->setEdgesForExtendedLayout(param.edges);
    auto stack = make<UINavigationController>(&UINavigationController::initWithRootViewController, screen);
    stack->navigationBar()->setTranslucent(param.translucent);
    stack->setNavigationBarHidden(param.barHidden, false);
    if (param.inTabs) {
        auto tabs = make<UITabBarController>();
        tabs->setViewControllers({stack});
        show(tabs);
    } else {
        show(stack);
    }
    // The bar keeps the same frame in each case, even when hidden: 20 points down, under the
    // status bar, and 44 high, so it ends at 64.
    EXPECT_EQ(stack->navigationBar()->frame(), CGRectMake(0, 20, 320, 44));
    EXPECT_EQ(stack->navigationBar()->isHidden(), param.barHidden);
    EXPECT_EQ(screen->view()->frame(), param.content);
}

// Content kept clear of the bar starts at 20 + 44 = 64 and has 568 - 64 = 504 points left. Above
// the tab bar it gets 455, which leaves 49 for the tabs; allowing the bottom edge brings back the
// full 504. An opaque bar holds the content at 64 even with all edges allowed, while a hidden one
// frees all 568 points, the status bar's 20 included.
INSTANTIATE_TEST_SUITE_P(
    Cases, NavigationLayoutTest,
    ::testing::Values(LayoutCase{"NoEdgesUnderTheBar", UIRectEdgeNone, false, true, false, CGRectMake(0, 64, 320, 504)},
                      LayoutCase{"AllEdgesUnderATranslucentBar", UIRectEdgeAll, false, true, false, CGRectMake(0, 0, 320, 568)},
                      LayoutCase{"AllEdgesStopAtAnOpaqueBar", UIRectEdgeAll, false, false, false, CGRectMake(0, 64, 320, 504)},
                      LayoutCase{"HiddenBarLeavesTheWholeView", UIRectEdgeNone, true, true, false, CGRectMake(0, 0, 320, 568)},
                      LayoutCase{"AboveTheTabBar", UIRectEdgeNone, false, true, true, CGRectMake(0, 64, 320, 455)},
                      LayoutCase{"UnderATranslucentTabBar", UIRectEdgeBottom, false, true, true, CGRectMake(0, 64, 320, 504)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NavigationTest, HidingTheBarGivesTheContentItsRoomAndBack) {
    root->setEdgesForExtendedLayout(UIRectEdgeNone);
    // The edges change after the controller is already on screen, so a layout pass is asked for
    // and run before the frame is read.
    navigation->view()->setNeedsLayout();
    navigation->view()->layoutIfNeeded();
    EXPECT_EQ(root->view()->frame(), CGRectMake(0, 64, 320, 504));
    // The new frame is read without a layout call or any move of the clock, so even an animated
    // hide must place the content before it returns.
    navigation->setNavigationBarHidden(true, true);
    EXPECT_TRUE(navigation->navigationBar()->isHidden());
    EXPECT_EQ(root->view()->frame(), CGRectMake(0, 0, 320, 568));
    navigation->setNavigationBarHidden(false, false);
    EXPECT_EQ(root->view()->frame(), CGRectMake(0, 64, 320, 504));
}

TEST_F(NavigationTest, TheBackButtonPopsUnlessTheTopHidesItOrHasLeftItems) {
    root->setTitle("Home");
    auto second = controller("B");
    navigation->pushViewController(second, false);
    // The bar is laid out first so that the button is in place for the tap. Its point, (30, 42),
    // lies near the left edge and halfway down the bar, which spans 20 to 64.
    window->layoutIfNeeded();
    tap(CGPointMake(30, 42));
    EXPECT_THAT(navigation->viewControllers(), ElementsAre(root));   // the stack follows at once
    // Lets the pop finish before the loop below starts pushing on the same stack.
    clock->advance(UIViewController::kTransitionDuration);
    EXPECT_TRUE(root->isAppearing());

    // Two ways to lose the back button: hiding it outright, or giving the item a left item of its
    // own. Even a bare fixed space with no target or action is enough for the second.
    for (auto hide : std::vector<std::function<void(UINavigationItem&)>>{
             [](UINavigationItem& item) { item.setHidesBackButton(true, false); },
             [](UINavigationItem& item) { item.setLeftBarButtonItem(std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::FixedSpace, std::weak_ptr<void>(), nullptr)); }}) {
        auto top = controller("C");
        hide(*top->navigationItem());
        navigation->pushViewController(top, false);
        window->layoutIfNeeded();
        tap(CGPointMake(30, 42));
        EXPECT_EQ(navigation->topViewController(), top);
        // Leaves the root alone on the stack, so the second way starts from the same state as the
        // first.
        navigation->popViewControllerAnimated(false);
    }
}

// One horizontal drag, in window points, with the state of the top controller and of the
// recognizer, and whether the stack should end up popped.
struct BackSwipeCase {
    const char* name;
    CGFloat startX;
    CGFloat endX;
    double seconds;      // from the first move to the lift
    bool hidesBack;
    bool enabled;
    bool pops;
};

void PrintTo(const BackSwipeCase& c, std::ostream* os) { *os << c.name; }

class EdgeSwipeTest : public NavigationTest, public ::testing::WithParamInterface<BackSwipeCase> {
protected:
    // A finger down at startX, moved in ten steps to endX over the time, then lifted where it rests.
    void swipe(CGFloat startX, CGFloat endX, double seconds) {
        auto touch = std::make_shared<UITouch>();
        touch->setWindow(window);
        touch->setLocationInWindow(CGPointMake(startX, 300));
        // The view under the starting point is set once and kept for the whole touch, however far
        // the finger then moves.
        touch->setView(window->hitTest(CGPointMake(startX, 300), nullptr));
        touch->setPhase(UITouchPhase::Began);
        UIEvent down({touch});
        window->sendEvent(down);
        touch->setPhase(UITouchPhase::Moved);
        for (int step = 1; step <= 10; ++step) {
            // Time passes before each move, so the drag has a real speed. From 5 to 80 each step
            // is 7.5 points: in 0.1 seconds overall that makes 750 points a second, in 1.0 second
            // only 75.
            clock->advance(seconds / 10);
            touch->setLocationInWindow(CGPointMake(startX + (endX - startX) * step / 10, 300));
            UIEvent move({touch});
            window->sendEvent(move);
        }
        // The lift falls at the same clock time as the last move, so the drag lasts exactly the
        // given seconds.
        touch->setPhase(UITouchPhase::Ended);
        UIEvent up({touch});
        window->sendEvent(up);
    }
};

TEST_P(EdgeSwipeTest, PopsOnlyFromTheEdgeWhileTheTopOffersToGoBack) {
    const auto& param = GetParam();
    auto top = controller("B");
    top->navigationItem()->setHidesBackButton(param.hidesBack);
    // Pushed without animation, so no transition is still running when the finger goes down.
    navigation->pushViewController(top, false);
    navigation->interactivePopGestureRecognizer()->setEnabled(param.enabled);
    window->layoutIfNeeded();

    swipe(param.startX, param.endX, param.seconds);
    // The clock is not advanced after the lift, so the stack must already have changed by the time
    // the swipe returns.
    EXPECT_EQ(navigation->topViewController() == root, param.pops);
}

// Of the drags that start at 5, one ends at 200, past the middle at 160, and pops at an easy pace;
// one ends at 80 and pops only when fast. The last three cover 210 or 245 points in 0.2 seconds,
// so distance and speed would both do, and only the condition in the case's name holds them back.
INSTANTIATE_TEST_SUITE_P(
    Cases, EdgeSwipeTest,
    ::testing::Values(BackSwipeCase{"PastHalfTheWidth", 5, 200, 1.0, false, true, true},
                      BackSwipeCase{"ShortButFast", 5, 80, 0.1, false, true, true},
                      BackSwipeCase{"ShortAndSlow", 5, 80, 1.0, false, true, false},
                      BackSwipeCase{"AwayFromTheEdge", 40, 250, 0.2, false, true, false},
                      BackSwipeCase{"BackButtonHidden", 5, 250, 0.2, true, true, false},
                      BackSwipeCase{"SwitchedOff", 5, 250, 0.2, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NavigationTest, BarItemsSitInFromTheEdgesAndSendTheirActionsWhileTheTargetLives) {
    auto item = root->navigationItem();
    auto custom = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 30, 30));
    // The value is never read: what matters is how long the object lives, since the item's action
    // depends on its target still being there.
    auto target = std::make_shared<int>(0);
    int sent = 0;
    auto save = std::make_shared<UIBarButtonItem>("Save", UIBarButtonItemStyle::Plain, target,
                                                  [&sent](UIBarButtonItem&) { ++sent; });
    auto spacer = std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::FixedSpace, std::weak_ptr<void>(), nullptr);
    spacer->setWidth(-10);
    // Right items are laid out from the right edge inwards: the spacer first, then the custom
    // view, then Save furthest left.
    item->setRightBarButtonItems({spacer, std::make_shared<UIBarButtonItem>(custom), save});
    // Wider than the 320 point bar, so the bar has no choice but to narrow it.
    auto titleView = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 400, 30));
    item->setTitleView(titleView);
    window->layoutIfNeeded();

    const auto bar = navigation->navigationBar();
    // The negative space pulls the custom view 10 points nearer the right edge than the usual 16.
    EXPECT_EQ(custom->superview(), bar);
    // The left edge comes to 320 - 16 + 10 - 30 = 284, and 7 centres the 30 point view in the 44
    // point bar.
    EXPECT_EQ(custom->frame(), CGRectMake(320 - 16 + 10 - 30, 7, 30, 30));
    // The title view is narrowed to the room the items leave.
    EXPECT_EQ(titleView->superview(), bar);
    // A loose bound of 288 that counts the side margins alone; the check against Save's left edge
    // further down is the tighter one.
    EXPECT_LE(titleView->frame().size.width, 320 - 16 * 2);

    // The drawn item: the bar's one subview besides its background, the custom view and the title view.
    std::shared_ptr<UIView> saveView;
    // Relies on the background being the bar's first subview. Were there more than one other view,
    // the last would be picked.
    for (const auto& view : bar->subviews()) {
        if (view != bar->subviews().front() && view != custom && view != titleView) saveView = view;
    }
    ASSERT_NE(saveView, nullptr);
    EXPECT_LT(CGRectGetMaxX(saveView->frame()), custom->frame().origin.x);
    EXPECT_LE(CGRectGetMaxX(titleView->frame()), saveView->frame().origin.x);
    // Converting to a null view gives window coordinates, which is what both hitTest() and tap()
    // take here.
    const auto savePoint = saveView->convertPointToView(CGPointMake(5, 5), nullptr);
    EXPECT_EQ(window->hitTest(savePoint, nullptr), saveView);
    tap(savePoint);
    EXPECT_EQ(sent, 1);
    save->setEnabled(false);
    tap(savePoint);
    EXPECT_EQ(sent, 1);
    // Enabled again before the target goes, so the last tap can fail to send for one reason only.
    save->setEnabled(true);
    // The test holds the target's owning reference. Once it is dropped the tap sends nothing,
    // which also shows that the item does not keep its target alive.
    target.reset();
    tap(savePoint);
    EXPECT_EQ(sent, 1);

    // Items that leave the bar take their views with them.
    item->setRightBarButtonItems({});
    item->setTitleView(nullptr);
    EXPECT_EQ(custom->superview(), nullptr);
    EXPECT_EQ(titleView->superview(), nullptr);
}

// Pixels of the window as it renders, at points.
struct NavigationPicture {
    std::shared_ptr<UIImage> image;
    NSData pixels;
    // Turns points into pixels by the image's scale and swaps the stored blue, green, red order.
    // In a picture 640 pixels wide at scale 2, (4, 40) is pixel (8, 80), at byte (80 * 640 + 8) *
    // 4 = 204832. Nothing is clamped, so callers must stay inside the image: x = 320 would already
    // land in the next row.
    std::array<int, 4> at(double x, double y) const {   // r, g, b, a (premultiplied source, opaque here)
        const size_t px = static_cast<size_t>(x * image->scale()), py = static_cast<size_t>(y * image->scale());
        const uint8_t* p = pixels.data() + (py * image->pixelWidth() + px) * 4;
        return {p[2], p[1], p[0], p[3]};
    }
    // Samples every half point, which at scale 2 visits each pixel once. A channel may be off by
    // up to 39, so slightly blended edge pixels still count, and the right and bottom edges of the
    // rectangle are left out.
    int countNear(CGRect rect, std::array<int, 3> rgb) const {
        int count = 0;
        for (double y = rect.origin.y; y < CGRectGetMaxY(rect); y += 0.5) {
            for (double x = rect.origin.x; x < CGRectGetMaxX(rect); x += 0.5) {
                const auto c = at(x, y);
                if (std::abs(c[0] - rgb[0]) < 40 && std::abs(c[1] - rgb[1]) < 40 && std::abs(c[2] - rgb[2]) < 40) ++count;
            }
        }
        return count;
    }
};

// Through a PNG file, as a person looking at the screen would get it.
NavigationPicture render(UIView& view) {
    // The process id keeps test processes running side by side off each other's file, and the
    // "@2x" suffix is UIKit's mark for an image at scale 2.
    const auto path = (std::filesystem::temp_directory_path() / ("uikit-bar-" + std::to_string(::getpid()) + "@2x.png")).string();
    EXPECT_TRUE(view.renderToPNG(path));
    auto image = UIImage::imageWithContentsOfFile(path);
    // The file is gone before the pixels are asked for, so the image must not need it any more
    // after loading.
    std::filesystem::remove(path);
    EXPECT_EQ(image->pixelWidth(), 640u);   // the screen's scale
    return {image, image->bgraPixels()};
}

using NavigationBarTest = ControllerTest;

TEST_F(NavigationBarTest, DrawsTheSharedBackgroundForItsMetricsAndTheTitleInItsAttributes) {
    auto& look = UINavigationBar::appearance();
    // The default image is 64 points high, the status bar's 20 plus the bar's 44, which is why red
    // is expected behind the status bar too. The compact image gets another colour, so using it by
    // mistake would show up.
    look.setBackgroundImage(solidImage(CGSizeMake(320, 64), UIColor::redColor()), UIBarMetrics::Default);
    look.setBackgroundImage(solidImage(CGSizeMake(320, 32), UIColor::greenColor()), UIBarMetrics::Compact);
    look.setShadowImage(nullptr);
    NSTextAttributes attributes;
    attributes.font = UIFont::boldSystemFontOfSize(30);
    attributes.foregroundColor = UIColor::blueColor();
    look.setTitleTextAttributes(attributes);

    auto screen = controller("A");
    screen->setTitle("MMMM");
    auto stack = make<UINavigationController>(&UINavigationController::initWithRootViewController, screen);
    show(stack);
    const auto bar = stack->navigationBar();
    // Nothing was set on this bar itself, so what it reports here comes from the shared
    // appearance.
    EXPECT_EQ(bar->titleTextAttributes().foregroundColor, attributes.foregroundColor);
    EXPECT_EQ(bar->titleTextAttributes().font->pointSize(), 30);
    EXPECT_NE(bar->backgroundImageForBarMetrics(UIBarMetrics::Compact), bar->backgroundImageForBarMetrics(UIBarMetrics::Default));

    const auto picture = render(*window);
    const std::array<int, 4> red{255, 0, 0, 255};
    EXPECT_EQ(picture.at(4, 4), red);     // behind the status bar
    EXPECT_EQ(picture.at(4, 40), red);    // in the bar
    EXPECT_EQ(picture.at(316, 63), red);
    EXPECT_EQ(picture.countNear(CGRectMake(0, 0, 320, 64), {0, 255, 0}), 0);   // the compact image is not for this bar
    // The middle region gives 320 * 88 = 28160 samples, and 50 of them are enough, so the check
    // does not hang on exact letter shapes. The next line finds no blue in the leftmost 60 points,
    // so the title is not drawn from the left edge.
    EXPECT_GT(picture.countNear(CGRectMake(80, 20, 160, 44), {0, 0, 255}), 50);  // the title's ink
    EXPECT_EQ(picture.countNear(CGRectMake(0, 20, 60, 44), {0, 0, 255}), 0);

    // A bar's own look wins over the shared one.
    bar->setBackgroundImage(nullptr, UIBarMetrics::Default);
    bar->setBarTintColor(UIColor::greenColor());
    const auto own = render(*window);
    EXPECT_EQ(own.at(4, 40), (std::array<int, 4>{0, 255, 0, 255}));
}

}  // namespace
