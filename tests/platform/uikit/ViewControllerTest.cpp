/*
 * Checks how view controllers load their views, nest, present each other and drive the status bar,
 * as seen through the calls they get and the state they leave. The tests share a fixture that
 * supplies a window and a call log; controllers write their appearance calls to the log, and
 * takeLog hands over the lines and empties it, so each expectation covers just the steps since the
 * last take. Small subclasses record what the log does not show, such as parents and layout
 * widths. Animated transitions move only when a test advances the manual clock, while unanimated
 * ones finish within the call.
 */
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ViewControllerTestSupport.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITabBarItem.h"
#include "platform/uikit/UIView.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Builds its own view in place of the default one. The 100 by 50 size differs from the application
// frame, so the test can tell which of the two was used.
class OwnViewController : public UIViewController {
public:
    int loads = 0;
    // The override has to hand a view to setView itself, since it does not call the base version.
    // The counter shows whether a later view() call loads again.
    void loadView() override {
        ++loads;
        setView(make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 100, 50)));
    }
};

// Keeps each parent passed to the two move calls, in order, with a null entry for leaving a
// parent. The pointers are only compared, never followed.
class MovingController : public LoggingController {
public:
    // By address: holding the parent would keep it alive.
    std::vector<const UIViewController*> willMoveTo, didMoveTo;
    void willMoveToParentViewController(const std::shared_ptr<UIViewController>& parent) override { willMoveTo.push_back(parent.get()); }
    void didMoveToParentViewController(const std::shared_ptr<UIViewController>& parent) override { didMoveTo.push_back(parent.get()); }
};

// Answers differently from the defaults on both points, light content and hidden, so a status bar
// that follows this controller can be told from one that does not.
class StatusBarController : public UIViewController {
public:
    UIStatusBarStyle preferredStatusBarStyle() const override { return UIStatusBarStyle::LightContent; }
    bool prefersStatusBarHidden() const override { return true; }
};

// Records the top's width at each end of its layout pass.
class LayingOutStack : public UINavigationController {
public:
    std::vector<std::pair<std::string, CGFloat>> passes;
    // Neither hook calls the base class, and the top controller is still resized between them, so
    // the container's layout does not rest on these hooks.
    void viewWillLayoutSubviews() override { passes.emplace_back("will", topWidth()); }
    void viewDidLayoutSubviews() override { passes.emplace_back("did", topWidth()); }

private:
    // Needs a controller on the stack, since the top is used without a null check. Asking for its
    // view would also load it if it were not loaded yet.
    CGFloat topWidth() { return topViewController()->view()->frame().size.width; }
};

using ViewControllerTest = ControllerTest;

TEST_F(ViewControllerTest, LayoutOfTheViewIsWrappedInTheWillAndDidLayoutCalls) {
    auto stack = make<LayingOutStack>(&UINavigationController::initWithRootViewController, controller("A"));
    show(stack);
    // Showing the stack may lay it out already. Those passes are dropped so that exactly one pass,
    // two entries, is counted below.
    stack->passes.clear();
    stack->view()->setFrame(CGRectMake(0, 0, 200, 400));
    stack->view()->layoutIfNeeded();
    // The container's own layout happens between the two: the top follows the new width.
    ASSERT_EQ(stack->passes.size(), 2u);
    // The new frame is 200 wide, but the top still has the window's 320 when the first hook runs.
    // It has 200 by the second.
    EXPECT_EQ(stack->passes[0], std::make_pair(std::string("will"), CGFloat(320)));
    EXPECT_EQ(stack->passes[1], std::make_pair(std::string("did"), CGFloat(200)));
}

TEST_F(ViewControllerTest, LoadsTheViewOnceOnFirstAccessAndPassesTheResponderChainOn) {
    auto screen = controller("A");
    // Asking whether the view is loaded must not load it, which the empty log confirms.
    EXPECT_FALSE(screen->isViewLoaded());
    EXPECT_THAT(*log, IsEmpty());

    auto view = screen->view();
    // The second access returns the same object, and the single viewDidLoad line below shows that
    // nothing was loaded twice.
    EXPECT_EQ(screen->view(), view);
    EXPECT_TRUE(screen->isViewLoaded());
    EXPECT_THAT(takeLog(), ElementsAre("A viewDidLoad"));
    // The application frame: the screen less the status bar.
    EXPECT_EQ(view->frame(), CGRectMake(0, 20, 320, 548));

    auto holder = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 320, 568));
    holder->addSubview(view);
    // The chain runs from the view to its controller, then from the controller to the view's
    // superview, so a controller sits between its view and the holder.
    EXPECT_EQ(view->nextResponder(), screen);
    EXPECT_EQ(screen->nextResponder(), holder);

    auto own = make<OwnViewController>();
    EXPECT_EQ(own->view()->frame(), CGRectMake(0, 0, 100, 50));
    // view() is called again on purpose: however often it is asked for, loadView runs once.
    own->view();
    EXPECT_EQ(own->loads, 1);
    EXPECT_EQ(own->view()->nextResponder(), own);
}

TEST_F(ViewControllerTest, TitleNamesTheNavigationAndTabBarItems) {
    auto screen = controller("A");
    // The navigation item is fetched before a title exists, so setTitle has to update an item
    // already handed out. The tab bar item is first asked for after the title is set, and then has
    // to follow the second change too.
    const auto item = screen->navigationItem();
    screen->setTitle("Cart");
    EXPECT_EQ(item->title(), "Cart");
    EXPECT_EQ(screen->tabBarItem()->title(), "Cart");
    screen->setTitle("Orders");
    EXPECT_EQ(screen->tabBarItem()->title(), "Orders");
}

TEST_F(ViewControllerTest, WindowShowsItsRootAtItsBoundsOnceMadeKeyAndVisible) {
    auto first = controller("A");
    window->setRootViewController(first);
    // Setting the root loads its view and puts it in the window, but no appearance call comes
    // until the window is made visible.
    EXPECT_THAT(takeLog(), ElementsAre("A viewDidLoad"));
    EXPECT_EQ(first->view()->superview(), window);
    EXPECT_EQ(first->view()->frame(), window->bounds());

    window->makeKeyAndVisible();
    EXPECT_THAT(takeLog(), ElementsAre("A viewWillAppear(0)", "A viewDidAppear(0)"));
    // A window that already shows must not send the appearance calls a second time.
    window->makeKeyAndVisible();
    EXPECT_THAT(takeLog(), IsEmpty());

    // A new root on a window that shows: the old one goes, the new one comes, at once.
    auto second = controller("B");
    window->setRootViewController(second);
    EXPECT_THAT(takeLog(), ElementsAre("A viewWillDisappear(0)", "A viewDidDisappear(0)", "B viewDidLoad",
                                       "B viewWillAppear(0)", "B viewDidAppear(0)"));
    EXPECT_EQ(first->view()->superview(), nullptr);
    EXPECT_EQ(second->view()->superview(), window);
}

TEST_F(ViewControllerTest, ChildrenMoveBetweenParentsAndGetTheAppearanceCallsWhileTheirViewIsInside) {
    auto parent = controller("P");
    auto shownChild = make<MovingController>(&LoggingController::initWithName, "C", log);
    auto hiddenChild = make<MovingController>(&LoggingController::initWithName, "H", log);
    parent->addChildViewController(shownChild);
    parent->view()->addSubview(shownChild->view());
    // addChildViewController sends the will call by itself, but the did call is left to the
    // caller, once the child's view is in place.
    shownChild->didMoveToParentViewController(parent);
    parent->addChildViewController(hiddenChild);
    // This child's view is loaded but not added to the parent's view, so H must be absent from the
    // appearance calls below although it is a child.
    hiddenChild->view();

    EXPECT_EQ(shownChild->parentViewController(), parent);
    EXPECT_THAT(shownChild->willMoveTo, ElementsAre(parent.get()));
    EXPECT_THAT(shownChild->didMoveTo, ElementsAre(parent.get()));
    EXPECT_THAT(parent->childViewControllers(), ElementsAre(shownChild, hiddenChild));

    takeLog();
    show(parent);
    // The parent comes before the child in each phase, and both will calls come before either did
    // call.
    EXPECT_THAT(takeLog(), ElementsAre("P viewWillAppear(0)", "C viewWillAppear(0)", "P viewDidAppear(0)",
                                       "C viewDidAppear(0)"));

    // Another parent takes the child from the first.
    auto other = controller("O");
    other->addChildViewController(hiddenChild);
    EXPECT_THAT(parent->childViewControllers(), ElementsAre(shownChild));
    EXPECT_EQ(hiddenChild->parentViewController(), other);

    // Leaving mirrors joining: the caller sends the will call with null, and
    // removeFromParentViewController sends the did call with null.
    shownChild->willMoveToParentViewController(nullptr);
    shownChild->removeFromParentViewController();
    EXPECT_EQ(shownChild->parentViewController(), nullptr);
    EXPECT_THAT(shownChild->didMoveTo, ElementsAre(parent.get(), nullptr));
    EXPECT_THAT(parent->childViewControllers(), IsEmpty());
}

TEST_F(ViewControllerTest, AnimatedPresentationAndDismissalFinishOnTheClock) {
    auto root = controller("R");
    show(root);
    auto presented = controller("M");
    takeLog();

    // A counter rather than a flag, so a completion that ran twice would be noticed.
    int presentedDone = 0;
    root->presentViewController(presented, true, [&] { ++presentedDone; });
    // The trailing 1 marks an animated change. The will calls and the new view's place in the
    // window come at once, and the did calls wait for the clock.
    EXPECT_THAT(takeLog(), ElementsAre("M viewDidLoad", "R viewWillDisappear(1)", "M viewWillAppear(1)"));
    EXPECT_EQ(root->presentedViewController(), presented);
    EXPECT_EQ(presented->presentingViewController(), root);
    EXPECT_EQ(presented->view()->superview(), window);
    EXPECT_EQ(presented->view()->frame(), window->bounds());
    EXPECT_FALSE(presented->view()->layer()->animationKeys().empty());

    // Stops 0.01 short of the end, where nothing may have finished yet. The next 0.01 completes
    // the transition.
    clock->advance(UIViewController::kTransitionDuration - 0.01);
    EXPECT_THAT(takeLog(), IsEmpty());
    EXPECT_EQ(presentedDone, 0);
    clock->advance(0.01);
    EXPECT_THAT(takeLog(), ElementsAre("R viewDidDisappear(1)", "M viewDidAppear(1)"));
    EXPECT_EQ(presentedDone, 1);
    EXPECT_EQ(root->view()->superview(), nullptr);   // full screen covers the presenter

    int dismissedDone = 0;
    presented->dismissViewControllerAnimated(true, [&] { ++dismissedDone; });
    EXPECT_THAT(takeLog(), ElementsAre("M viewWillDisappear(1)", "R viewWillAppear(1)"));
    // The presenter's view is back in the window as soon as the dismissal starts, while the did
    // calls and the completion still wait.
    EXPECT_EQ(root->view()->superview(), window);
    EXPECT_EQ(dismissedDone, 0);
    clock->advance(UIViewController::kTransitionDuration);
    EXPECT_THAT(takeLog(), ElementsAre("M viewDidDisappear(1)", "R viewDidAppear(1)"));
    EXPECT_EQ(dismissedDone, 1);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(presented->presentingViewController(), nullptr);
    EXPECT_EQ(presented->view()->superview(), nullptr);
}

TEST_F(ViewControllerTest, PresentationFromAChildGoesToTheOutermostParentAndOneAtATime) {
    auto inner = controller("A");
    auto navigation = make<UINavigationController>(&UINavigationController::initWithRootViewController, inner);
    show(navigation);
    auto login = controller("L");
    int done = 0;
    inner->presentViewController(login, false, [&] { ++done; });
    EXPECT_EQ(done, 1);
    // The child asked, but its container is the one that presents. The child still reports the
    // login as presented, because it answers for its container.
    EXPECT_EQ(login->presentingViewController(), navigation);
    EXPECT_EQ(inner->presentedViewController(), login);
    EXPECT_EQ(navigation->visibleViewController(), login);

    // A second presentation while one shows is ignored.
    auto other = controller("O");
    navigation->presentViewController(other, false, [&] { ++done; });
    // The count stays at 1: an ignored presentation does not run its completion, and the refused
    // controller's view is not even loaded.
    EXPECT_EQ(done, 1);
    EXPECT_EQ(other->presentingViewController(), nullptr);
    EXPECT_FALSE(other->isViewLoaded());
}

TEST_F(ViewControllerTest, DismissingFromInsideAPresentedStackDismissesItWithEverythingAbove) {
    auto root = controller("R");
    show(root);
    auto page = controller("W");
    auto pageStack = make<UINavigationController>(&UINavigationController::initWithRootViewController, page);
    root->presentViewController(pageStack, false);
    auto sheet = controller("S");
    page->presentViewController(sheet, false);
    // The page sits inside the stack, so the stack presents the sheet, giving the chain root,
    // stack, sheet. Dismissing from the root has to take down both upper levels.
    EXPECT_EQ(sheet->presentingViewController(), pageStack);
    EXPECT_EQ(page->presentingViewController(), root);
    takeLog();

    bool done = false;
    root->dismissViewControllerAnimated(false, [&] { done = true; });
    EXPECT_TRUE(done);
    // The page under the sheet leaves without showing again.
    EXPECT_THAT(takeLog(), ElementsAre("S viewWillDisappear(0)", "S viewDidDisappear(0)", "R viewWillAppear(0)",
                                       "R viewDidAppear(0)"));
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(pageStack->presentedViewController(), nullptr);
    EXPECT_EQ(sheet->view()->superview(), nullptr);
    EXPECT_EQ(pageStack->view()->superview(), nullptr);

    // The page's own close: a controller inside the presented stack dismisses the stack.
    root->presentViewController(pageStack, false);
    // The page has presented nothing itself at this point, so the request goes up to the root,
    // which presented its container.
    page->dismissViewControllerAnimated(false);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(root->view()->superview(), window);
}

// One row of the table: a style, whether the child defines the context, and whether that context
// is expected to be covered.
struct ContextCase {
    const char* name;
    UIModalPresentationStyle style;
    bool definesContext;
    bool contextCovered;   // the context disappears and its view leaves
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ContextCase. Failures then print the case name.
void PrintTo(const ContextCase& c, std::ostream* os) { *os << c.name; }

// Adds the parameter to the shared fixture, so the cases keep its window and log.
class PresentationContextTest : public ControllerTest, public ::testing::WithParamInterface<ContextCase> {};

// A root holding a child that sits in part of its view; the child presents.
TEST_P(PresentationContextTest, PresentsOverTheContextAsTheStyleSays) {
    const auto& param = GetParam();
    auto root = controller("R");
    auto area = controller("C");
    area->setDefinesPresentationContext(param.definesContext);
    root->addChildViewController(area);
    // The child fills only y 100 to 300 of the root's view, so a sheet over the child and one over
    // the whole window have different frames.
    area->view()->setFrame(CGRectMake(0, 100, 320, 200));
    root->view()->addSubview(area->view());
    show(root);
    takeLog();

    auto sheet = controller("S");
    sheet->setModalPresentationStyle(param.style);
    area->presentViewController(sheet, false);

    // The child is the context if it defines one; otherwise the search ends at the root. The
    // expectations below are worked out from this choice.
    const auto context = param.definesContext ? std::static_pointer_cast<UIViewController>(area) : root;
    EXPECT_EQ(sheet->presentingViewController(), context);
    EXPECT_EQ(sheet->view()->frame(), param.definesContext ? CGRectMake(0, 100, 320, 200) : window->bounds());
    const auto calls = takeLog();
    // Looks for one line instead of comparing the whole log, because the other lines differ with
    // the style. With a defining child the line is "C viewDidDisappear(0)", otherwise it starts
    // with "R".
    const bool contextDisappeared = std::find(calls.begin(), calls.end(), std::string(param.definesContext ? "C" : "R") +
                                                                          " viewDidDisappear(0)") != calls.end();
    EXPECT_EQ(contextDisappeared, param.contextCovered);
    EXPECT_EQ(context->view()->superview() == nullptr, param.contextCovered);

    sheet->dismissViewControllerAnimated(false);
    // Holds for both styles: a covered context is put back at its old frame, and one that was
    // never covered has stayed there.
    EXPECT_NE(context->view()->superview(), nullptr);
    EXPECT_EQ(context->view()->frame(), param.definesContext ? CGRectMake(0, 100, 320, 200) : window->bounds());
    EXPECT_TRUE(context->isAppearing());
}

// Crosses the two styles with and without a defining child. The case names become part of the test
// names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Styles, PresentationContextTest,
    ::testing::Values(ContextCase{"CurrentContextOfTheDefiningChild", UIModalPresentationStyle::CurrentContext, true, true},
                      ContextCase{"OverCurrentContextLeavesItShowing", UIModalPresentationStyle::OverCurrentContext, true, false},
                      ContextCase{"CurrentContextWithoutDefinerUsesTheRoot", UIModalPresentationStyle::CurrentContext, false, true},
                      ContextCase{"OverCurrentContextOfTheRoot", UIModalPresentationStyle::OverCurrentContext, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ViewControllerTest, ControllerBasedStatusBarAppearanceFollowsTheGoverningController) {
    auto root = make<StatusBarController>();
    show(root);
    // With controller-based appearance off, asking for an update leaves the application's own
    // settings alone, whatever the controller prefers.
    root->setNeedsStatusBarAppearanceUpdate();
    EXPECT_EQ(app.statusBarStyle(), UIStatusBarStyle::Default);   // the application sets it itself
    EXPECT_FALSE(app.isStatusBarHidden());

    UIViewController::setViewControllerBasedStatusBarAppearance(true);
    root->setNeedsStatusBarAppearanceUpdate();
    EXPECT_EQ(app.statusBarStyle(), UIStatusBarStyle::LightContent);
    EXPECT_TRUE(app.isStatusBarHidden());

    // A full-screen presentation governs while it shows.
    auto presented = controller("M");
    root->presentViewController(presented, false);
    // The presented controller overrides neither preference, so the bar returns to default and
    // visible although the root below still asks for light and hidden.
    presented->setNeedsStatusBarAppearanceUpdate();
    EXPECT_EQ(app.statusBarStyle(), UIStatusBarStyle::Default);
    EXPECT_FALSE(app.isStatusBarHidden());
}

}  // namespace
