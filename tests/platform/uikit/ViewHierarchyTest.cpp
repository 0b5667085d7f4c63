/*
 * Checks the view tree as a structure: the order and ownership of subviews and their layers, the
 * hooks fired on moves, layout passes, the responder chain and the first responder. Small view
 * subclasses log or count the calls they get, and the tests compare those records with what is
 * expected. Layout is driven either directly on a tree or by running the fixture's loop, which
 * carries out a window's pending work. Counts and tree order carry over from step to step, so an
 * expected value depends on the steps before it.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UIKitTestFixture.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIApplicationDelegate.h"
#include "platform/uikit/UIEvent.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"

namespace {

using ViewHierarchyTest = UIKitTest;

// Lists the subviews in the order of their layers. Layers that belong to no subview are skipped,
// so the result can be compared with subviews() even when the view has extra sublayers.
std::vector<std::shared_ptr<UIView>> layerOrder(const UIView& view) {
    std::vector<std::shared_ptr<UIView>> order;
    for (const auto& layer : view.layer()->sublayers()) {
        for (const auto& subview : view.subviews()) {
            if (subview->layer() == layer) order.push_back(subview);
        }
    }
    return order;
}

TEST_F(ViewHierarchyTest, OrderOperationsKeepSubviewsAndLayersInStep) {
    auto parent = make<UIView>();
    auto a = make<UIView>(), b = make<UIView>(), c = make<UIView>(), d = make<UIView>();
    using Views = std::vector<std::shared_ptr<UIView>>;

    parent->addSubview(a);
    parent->addSubview(b);
    // Index 0 is the back of the stack; the end of the list is the front.
    parent->insertSubview(c, 0);
    EXPECT_EQ(parent->subviews(), (Views{c, a, b}));
    parent->insertSubviewAboveSubview(d, c);
    EXPECT_EQ(parent->subviews(), (Views{c, d, a, b}));
    parent->insertSubviewBelowSubview(b, d);   // already a subview: only moves
    EXPECT_EQ(parent->subviews(), (Views{c, b, d, a}));
    parent->bringSubviewToFront(c);
    EXPECT_EQ(parent->subviews(), (Views{b, d, a, c}));
    parent->sendSubviewToBack(a);
    EXPECT_EQ(parent->subviews(), (Views{a, b, d, c}));
    parent->exchangeSubviewAtIndex(0, 3);
    EXPECT_EQ(parent->subviews(), (Views{c, b, d, a}));
    EXPECT_EQ(layerOrder(*parent), parent->subviews());

    // A sublayer of the view's own stays where it was put.
    auto extra = CALayer::layer();
    parent->layer()->insertSublayer(extra, 1);
    // Adding a view that is already a subview moves it to the end: c, b, d, a becomes c, d, a, b.
    // Its layer has to come last too, with the extra sublayer counted.
    parent->addSubview(b);
    EXPECT_EQ(parent->subviews(), (Views{c, d, a, b}));
    EXPECT_EQ(layerOrder(*parent), parent->subviews());
    EXPECT_EQ(parent->layer()->sublayers().back(), b->layer());
}

TEST_F(ViewHierarchyTest, ReparentingTakesTheViewFromItsOldSuperviewAndCyclesAreRefused) {
    auto first = make<UIView>();
    auto second = make<UIView>();
    auto child = make<UIView>();
    first->addSubview(child);
    // No removal comes first: adding to second must itself take the child, and its layer, out of
    // first.
    second->addSubview(child);
    EXPECT_TRUE(first->subviews().empty());
    EXPECT_TRUE(first->layer()->sublayers().empty());
    EXPECT_EQ(child->superview(), second);
    EXPECT_EQ(child->layer()->superlayer(), second->layer());

    // Either call would make a view its own ancestor, so the tree stays as it was.
    child->addSubview(second);   // its own parent
    child->addSubview(child);
    EXPECT_TRUE(child->subviews().empty());
    EXPECT_TRUE(child->isDescendantOfView(second));
    EXPECT_FALSE(second->isDescendantOfView(child));

    // The superview is not owned.
    second.reset();
    EXPECT_EQ(child->superview(), nullptr);

    first->addSubview(child);
    child->removeFromSuperview();
    EXPECT_EQ(child->superview(), nullptr);
    EXPECT_TRUE(first->subviews().empty());
}

// Writes its hooks as "name.hook" to a log and counts layouts. The log is held by plain pointer
// and shared by the views of a test, so it has to outlive them; the tests declare it before the
// views, which destroys it after them.
class HierarchyView : public UIView {
public:
    void initWithName(std::string name, std::vector<std::string>& log) {
        UIView::init();
        name_ = std::move(name);
        log_ = &log;
    }
    void willMoveToSuperview(const std::shared_ptr<UIView>& s) override { log(s ? "willMoveToSuperview" : "willMoveToSuperview(nil)"); }
    void didMoveToSuperview() override { log("didMoveToSuperview"); }
    void willMoveToWindow(const std::shared_ptr<UIWindow>& w) override { log(w ? "willMoveToWindow" : "willMoveToWindow(nil)"); }
    void didMoveToWindow() override { log("didMoveToWindow"); }
    void didAddSubview(const std::shared_ptr<UIView>&) override { log("didAddSubview"); }
    void willRemoveSubview(const std::shared_ptr<UIView>&) override { log("willRemoveSubview"); }
    void layoutSubviews() override { ++layouts; }
    int layouts = 0;

private:
    void log(const std::string& what) { log_->push_back(name_ + "." + what); }
    std::string name_;
    std::vector<std::string>* log_ = nullptr;
};

TEST_F(ViewHierarchyTest, MovingIntoAndOutOfAWindowCallsTheHooksInOrderDownTheTree) {
    std::vector<std::string> log;
    auto window = make<UIWindow>();
    auto parent = make<HierarchyView>(&HierarchyView::initWithName, "parent", log);
    auto child = make<HierarchyView>(&HierarchyView::initWithName, "child", log);
    parent->addSubview(child);
    window->addSubview(parent);
    log.clear();

    // The new view is in no window, so parent and child leave theirs. Both are told beforehand,
    // then both afterwards, parent before child each time, and the superview hooks enclose the
    // window ones. The old superview is a plain window that logs nothing, hence no
    // willRemoveSubview.
    auto other = make<HierarchyView>(&HierarchyView::initWithName, "other", log);
    other->addSubview(parent);
    EXPECT_EQ(log, (std::vector<std::string>{"parent.willMoveToSuperview", "parent.willMoveToWindow(nil)",
                                             "child.willMoveToWindow(nil)", "parent.didMoveToWindow",
                                             "child.didMoveToWindow", "parent.didMoveToSuperview", "other.didAddSubview"}));
    log.clear();
    // There is no window to leave this time, so the window hooks stay silent.
    parent->removeFromSuperview();
    EXPECT_EQ(log, (std::vector<std::string>{"parent.willMoveToSuperview(nil)", "other.willRemoveSubview",
                                             "parent.didMoveToSuperview"}));
}

TEST_F(ViewHierarchyTest, ViewWithTagSearchesDepthFirstFromTheViewItself) {
    auto root = make<UIView>();
    auto first = make<UIView>(), deep = make<UIView>(), second = make<UIView>();
    root->addSubview(first);
    first->addSubview(deep);
    root->addSubview(second);
    deep->setTag(7);
    second->setTag(7);
    // The match under first lies a level deeper than second but in an earlier branch, so it wins.
    EXPECT_EQ(root->viewWithTag(7), deep);
    EXPECT_EQ(second->viewWithTag(7), second);
    EXPECT_EQ(root->viewWithTag(8), nullptr);
    root->setTag(7);
    EXPECT_EQ(root->viewWithTag(7), root);
}

TEST_F(ViewHierarchyTest, LayoutSubviewsRunsOncePerLayoutIfNeededAfterSetNeedsLayout) {
    std::vector<std::string> log;
    auto parent = make<HierarchyView>(&HierarchyView::initWithName, "parent", log);
    auto child = make<HierarchyView>(&HierarchyView::initWithName, "child", log);
    parent->addSubview(child);
    parent->layoutIfNeeded();   // a new view has never been laid out
    EXPECT_EQ(parent->layouts, 1);
    EXPECT_EQ(child->layouts, 1);

    parent->layoutIfNeeded();
    EXPECT_EQ(parent->layouts, 1);
    // Two marks before a layout cost one run, and the unmarked parent is passed through without
    // running its own.
    child->setNeedsLayout();
    child->setNeedsLayout();
    parent->layoutIfNeeded();
    EXPECT_EQ(parent->layouts, 1);
    EXPECT_EQ(child->layouts, 2);

    // A new size lays out the view and its superview again; a move alone does not.
    child->setFrame(CGRectMake(0, 0, 10, 10));
    parent->layoutIfNeeded();
    EXPECT_EQ(parent->layouts, 2);
    EXPECT_EQ(child->layouts, 3);
    child->setCenter(CGPointMake(50, 50));
    parent->layoutIfNeeded();
    EXPECT_EQ(child->layouts, 3);
}

TEST_F(ViewHierarchyTest, TheWindowLaysOutAndClearsDisplayMarksOnTheNextMainQueueTurn) {
    std::vector<std::string> log;
    auto window = make<UIWindow>();
    auto view = make<HierarchyView>(&HierarchyView::initWithName, "view", log);
    window->addSubview(view);
    EXPECT_EQ(view->layouts, 0);
    // Adding the view leaves its layout pending; it runs when the loop does.
    loop.runUntilIdle();
    EXPECT_EQ(view->layouts, 1);

    view->setNeedsLayout();
    view->setNeedsDisplayInRect(CGRectMake(1, 2, 3, 4));
    EXPECT_TRUE(view->needsDisplay());
    EXPECT_EQ(view->dirtyRect(), CGRectMake(1, 2, 3, 4));
    EXPECT_EQ(view->layouts, 1);
    loop.runUntilIdle();
    EXPECT_EQ(view->layouts, 2);
    EXPECT_FALSE(view->needsDisplay());

    // Outside a window nothing is laid out by itself.
    auto loose = make<HierarchyView>(&HierarchyView::initWithName, "loose", log);
    loop.runUntilIdle();
    EXPECT_EQ(loose->layouts, 0);
}

class ReLayoutView : public UIView {
public:
    // Its layout resizes its superview's other child, which lays the superview out once more.
    void layoutSubviews() override {
        ++layouts;
        // The width is 10, then 20, then 30, so each run is a real change of size and marks the
        // superview again. Without a living sibling the view just counts.
        if (auto sibling = sibling_.lock()) sibling->setFrame(CGRectMake(0, 0, 10.0 * layouts, 10));
    }
    std::weak_ptr<UIView> sibling_;
    int layouts = 0;
};

TEST_F(ViewHierarchyTest, TheUpdatePassSettlesWhenLayoutMarksViewsAlreadyLaidOut) {
    std::vector<std::string> log;
    auto window = make<UIWindow>();
    auto parent = make<HierarchyView>(&HierarchyView::initWithName, "parent", log);
    auto sibling = make<UIView>();
    auto relayout = make<ReLayoutView>();
    relayout->sibling_ = sibling;
    window->addSubview(parent);
    parent->addSubview(sibling);
    parent->addSubview(relayout);
    loop.runUntilIdle();
    // The pass stops after a few rounds instead of chasing a layout that never settles.
    EXPECT_GE(parent->layouts, 2);
    EXPECT_LE(relayout->layouts, 4);
    // Nothing is left queued, so the unsettled layout has not scheduled another pass.
    EXPECT_FALSE(loop.runOnce());
}

TEST_F(ViewHierarchyTest, AssociatedValuesAndObjectsShareOneKeySpace) {
    auto view = make<UIView>();
    view->setAssociatedValue("__pull_down_refresh_key__", "1");
    EXPECT_EQ(view->associatedValue("__pull_down_refresh_key__").stringValue(), "1");
    EXPECT_TRUE(view->associatedValue("missing").isNil());

    auto record = std::make_shared<std::vector<int>>(std::vector<int>{1, 2});
    view->setAssociatedObject("record", record);
    EXPECT_EQ(view->associatedObject<std::vector<int>>("record"), record);
    // One key holds one thing: while that is an object, reading it as a value gives nil.
    EXPECT_TRUE(view->associatedValue("record").isNil());

    view->setAssociatedValue("record", 5);   // replaces the object, which is released
    EXPECT_EQ(view->associatedObject("record"), nullptr);
    // The local record is the vector's sole owner again, which shows that the view let go of it.
    EXPECT_EQ(record.use_count(), 1);
    EXPECT_EQ(view->associatedValue("record").integerValue(), 5);

    // An empty Value leaves the key reading as nil, like one that was never set.
    view->setAssociatedValue("record", Value());
    EXPECT_TRUE(view->associatedValue("record").isNil());
}

// Stands in for a controller in the chain. It counts touches, not calls, and does not pass them on
// to the base, so they stop here.
class ResponderProbe : public UIResponder {
public:
    void touchesBegan(const UITouchSet& touches, UIEvent*) override { began += static_cast<int>(touches.size()); }
    std::shared_ptr<UIResponder> nextResponder() const override { return next.lock(); }
    std::weak_ptr<UIResponder> next;
    int began = 0;
};

// The test expects the chain to go on from the application to its delegate, so this delegate is a
// responder as well.
class DelegateResponder : public UIResponder, public UIApplicationDelegate {};

TEST_F(ViewHierarchyTest, TheResponderChainRunsThroughControllersWindowAndApplication) {
    auto delegate = make<DelegateResponder>();
    app.setDelegate(delegate);
    auto window = make<UIWindow>();
    auto root = make<UIView>();
    auto leaf = make<UIView>();
    window->addSubview(root);
    root->addSubview(leaf);

    EXPECT_EQ(leaf->nextResponder(), root);
    EXPECT_EQ(root->nextResponder(), window);
    EXPECT_EQ(window->nextResponder(), UIApplication::sharedApplication());
    EXPECT_EQ(app.nextResponder(), delegate);

    // A controller's root view hands on to the controller, which hands on as it likes.
    auto controller = make<ResponderProbe>();
    controller->next = window;
    // Puts the controller between root and its superview: the path from leaf is now root,
    // controller, then whatever next holds.
    root->setViewDelegate(controller);
    EXPECT_EQ(root->nextResponder(), controller);

    auto touch = std::make_shared<UITouch>();
    leaf->touchesBegan({touch}, nullptr);   // not handled by the views: reaches the controller
    EXPECT_EQ(controller->began, 1);
}

class Field : public UIView {
public:
    bool canBecomeFirstResponder() const override { return true; }
    bool canResignFirstResponder() const override { return resignable; }
    bool resignable = true;
};

TEST_F(ViewHierarchyTest, FirstResponderBelongsToTheWindowAndMovesOnlyWhenAllowed) {
    auto window = make<UIWindow>();
    auto first = make<Field>(), second = make<Field>();
    auto plain = make<UIView>();
    int changes = 0;
    // Naming the window as sender limits the count to changes in this window.
    const auto token = NSNotificationCenter::defaultCenter().addObserverForName(
        UIWindowFirstResponderDidChangeNotification, window.get(), [&](const NSNotification&) { ++changes; });

    EXPECT_FALSE(first->becomeFirstResponder());   // not in a window yet
    window->addSubview(first);
    window->addSubview(second);
    window->addSubview(plain);
    EXPECT_FALSE(plain->becomeFirstResponder());
    EXPECT_TRUE(first->becomeFirstResponder());
    EXPECT_TRUE(first->isFirstResponder());
    EXPECT_EQ(window->firstResponder(), first);

    first->resignable = false;
    // The holder refuses to give way, so second is turned down and nothing changes hands.
    EXPECT_FALSE(second->becomeFirstResponder());
    EXPECT_TRUE(first->isFirstResponder());
    first->resignable = true;
    EXPECT_TRUE(second->becomeFirstResponder());
    EXPECT_FALSE(first->isFirstResponder());

    // Leaving the window gives it up.
    second->removeFromSuperview();
    EXPECT_FALSE(second->isFirstResponder());
    EXPECT_EQ(window->firstResponder(), nullptr);
    // One for first taking it, one for the move to second and one for second leaving. Refused
    // attempts post nothing, and the handover counts once, not as a loss plus a gain.
    EXPECT_EQ(changes, 3);
    // The block holds changes by reference, so it must be gone before that local is.
    NSNotificationCenter::defaultCenter().removeObserverToken(token);
}

}  // namespace
