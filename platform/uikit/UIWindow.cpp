/*
 * Ties a window to the application (registered, key, first responder) and runs the layout its
 * views ask for. Two function-local statics are shared by every window: the hook that installs
 * root view controllers and the update pass. A request goes through scheduleUpdatePass, which
 * queues one block on the main run loop; that block calls updateIfNeeded on each window gathered
 * by then. The shared pass has no lock, so its callers must stay on one thread.
 */
#include "platform/uikit/UIWindow.h"

#include <algorithm>
#include <vector>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIEvent.h"
#include "platform/uikit/UIGestureEnvironment.h"
#include "platform/uikit/UIScreen.h"

const std::string UIWindowDidBecomeKeyNotification = "UIWindowDidBecomeKeyNotification";
const std::string UIWindowDidResignKeyNotification = "UIWindowDidResignKeyNotification";
const std::string UIWindowFirstResponderDidChangeNotification = "UIWindowFirstResponderDidChangeNotification";

namespace {

// Views that keep marking one another for layout stop here instead of holding the main loop
// forever.
constexpr int kLayoutRounds = 4;

UIWindow::RootViewControllerInstaller& installer() {
    static UIWindow::RootViewControllerInstaller hook;
    return hook;
}

struct UpdatePass {
    std::vector<std::weak_ptr<UIWindow>> windows;
    bool scheduled = false;
    bool running = false;
    unsigned generation = 0;
};

UpdatePass& updatePass() {
    static UpdatePass pass;
    return pass;
}

// Lives in the queued block: when the run loop drops the block unrun (a reset between tests), the pass
// may be asked for again.
struct ScheduledMark {
    explicit ScheduledMark(unsigned g) : generation(g) {}
    unsigned generation;
    ~ScheduledMark() {
        auto& pass = updatePass();
        // A block that ran has cleared scheduled already, so nothing happens here. If block 1 is
        // dropped once block 2 is queued, generation is 2 and the windows waiting for block 2
        // stay.
        if (pass.generation == generation && pass.scheduled) {
            pass.scheduled = false;
            pass.windows.clear();
        }
    }
};

}  // namespace

void UIWindow::init() { initWithFrame(UIScreen::mainScreen()->bounds()); }

void UIWindow::initWithFrame(CGRect frame) {
    UIView::initWithFrame(frame);
    UIView::setHidden(true);
}

void UIWindow::setRootViewControllerInstaller(RootViewControllerInstaller hook) { installer() = std::move(hook); }

void UIWindow::setRootViewController(std::shared_ptr<UIViewController> controller) {
    if (controller == rootViewController_) return;
    // Held in a local so that the old controller outlives the swap: the hook gets both, and the
    // member already names the new one.
    auto previous = std::move(rootViewController_);
    rootViewController_ = std::move(controller);
    if (installer()) installer()(*this, previous, rootViewController_);
}

void UIWindow::makeKeyAndVisible() {
    setHidden(false);
    makeKeyWindow();
}

void UIWindow::makeKeyWindow() {
    auto& app = *UIApplication::sharedApplication();
    const auto me = sharedAs<UIWindow>();
    const auto previous = app.keyWindow();
    if (previous == me) return;
    registerWithApplication();
    // The order counts: the old key window resigns first, and becomeKeyWindow comes after
    // setKeyWindow, so its observers run once the application has been given the new window.
    if (previous) previous->resignKeyWindow();
    app.setKeyWindow(me);
    becomeKeyWindow();
}

bool UIWindow::isKeyWindow() const { return UIApplication::sharedApplication()->keyWindow().get() == this; }

void UIWindow::becomeKeyWindow() {
    NSNotificationCenter::defaultCenter().postNotificationName(UIWindowDidBecomeKeyNotification, this);
}

void UIWindow::resignKeyWindow() {
    NSNotificationCenter::defaultCenter().postNotificationName(UIWindowDidResignKeyNotification, this);
}

void UIWindow::setHidden(bool hidden) {
    UIView::setHidden(hidden);
    if (!hidden) registerWithApplication();
}

void UIWindow::registerWithApplication() { UIApplication::sharedApplication()->addWindow(sharedAs<UIWindow>()); }

std::shared_ptr<UIResponder> UIWindow::nextResponder() const { return UIApplication::sharedApplication(); }

void UIWindow::setFirstResponder(const std::shared_ptr<UIResponder>& responder) {
    // A destroyed responder locks to null, so clearing it then counts as no change and posts
    // nothing.
    if (firstResponder_.lock() == responder) return;
    firstResponder_ = responder;
    if (announcesFirstResponder_) {
        NSNotificationCenter::defaultCenter().postNotificationName(UIWindowFirstResponderDidChangeNotification, this);
    }
}

void UIWindow::resignFirstResponderWithin(const UIView& view) {
    const auto responder = std::dynamic_pointer_cast<UIView>(firstResponder());
    if (!responder) return;
    bool inside = responder.get() == &view;
    // Climbs from the responder towards the root, so the cost is its depth, not the size of the
    // view's subtree.
    for (auto up = responder->superview(); up && !inside; up = up->superview()) inside = up.get() == &view;
    if (!inside) return;
    // A refusal does not keep a leaving view as first responder. Where it agrees and another
    // responder has taken over meanwhile, that one stays.
    if (!responder->resignFirstResponder() || firstResponder() == responder) setFirstResponder(nullptr);
}

void UIWindow::sendEvent(UIEvent& event) {
    UIGestureEnvironment::sendTouches(event.touchesForWindow(sharedAs<UIWindow>()), event);
}

void UIWindow::updateIfNeeded() {
    auto& pass = updatePass();
    // Restored at the end, so that an update called from inside a layout does not end the outer
    // one's running state.
    const bool wasRunning = pass.running;
    pass.running = true;
    for (int round = 0; round < kLayoutRounds && subtreeNeedsLayout(); ++round) layoutIfNeeded();
    clearDisplayMarks();
    pass.running = wasRunning;
}

void UIWindow::scheduleUpdatePass(const std::shared_ptr<UIWindow>& window) {
    auto& pass = updatePass();
    if (pass.running) return;   // the pass itself goes on until the window settles
    const bool known = std::any_of(pass.windows.begin(), pass.windows.end(),
                                   [&](const auto& entry) { return entry.lock() == window; });
    if (!known) pass.windows.push_back(window);
    // Three windows asking before the block runs make three entries but a single block.
    if (pass.scheduled) return;
    pass.scheduled = true;
    // The block owns the mark, so its destructor runs when the block goes, whether it ran or not.
    auto mark = std::make_shared<ScheduledMark>(++pass.generation);
    NSRunLoop::mainRunLoop().enqueue([mark] {
        auto& pass = updatePass();
        pass.scheduled = false;
        // The entries are weak and moved out first: a window destroyed since is skipped, and the
        // loop walks a list that no new request can change.
        const auto windows = std::move(pass.windows);
        pass.windows.clear();
        for (const auto& entry : windows) {
            if (auto window = entry.lock()) window->updateIfNeeded();
        }
    });
}
