/*
 * Drives the app in-process on a manual clock while measuring its work in real time. A launch
 * alternates settle, which lets pending work finish, with jumps of the clock to the next timer,
 * until the first tab's root screen is in front and has something to show. That screen is
 * remembered and is what the table lookup searches later. Opening a link relies on the same settle
 * and clock steps, so it belongs after a successful launch.
 */
#include "bench/support/BenchApp.h"

#include <chrono>
#include <cmath>
#include <limits>

#include "app/PageManager.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/graphics/CGContext.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIApplicationDelegate.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIWindow.h"
#include "tools/runner/PhoneScreen.h"
#include "tools/runner/TourRunner.h"
#include "tools/window/ShownScreen.h"

namespace {

// The longest the launch may take on the app's clock before the home page must show: the splash's
// wait and a slow start configuration are well inside it.
constexpr double kLongestLaunch = 30;

// The key under which the app keeps that the welcome pages were seen.
constexpr const char* kWelcomeSeenKey = "welcome_v2.1.0";

// A navigation controller stands for its root, the first of its stack, not the screen on top; an
// empty stack gives null. Another controller is returned as it is.
std::shared_ptr<UIViewController> topOf(std::shared_ptr<UIViewController> controller) {
    if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(controller)) {
        return navigation->viewControllers().empty() ? nullptr : navigation->viewControllers().front();
    }
    return controller;
}

// Searches depth first, the view itself before its subviews, so a table nested in an earlier
// subview wins over one in a later sibling.
std::shared_ptr<UITableView> firstTableIn(const std::shared_ptr<UIView>& view) {
    if (!view) return nullptr;
    if (auto table = std::dynamic_pointer_cast<UITableView>(view)) return table;
    for (const auto& subview : view->subviews()) {
        if (auto table = firstTableIn(subview)) return table;
    }
    return nullptr;
}

}  // namespace

// The manual clock is installed before the runner is made, and starts at the system's present time
// rather than at zero.
BenchApp::BenchApp() : clock_(ManualClock::installNew(SystemClock().now())), runner_(std::make_unique<TourRunner>("")) {}

BenchApp::~BenchApp() = default;

std::shared_ptr<UIViewController> BenchApp::frontController() { return ShownScreen::frontController(); }

std::string BenchApp::frontControllerName() { return ShownScreen::frontControllerName(); }

std::shared_ptr<UITableView> BenchApp::homeTable() const {
    // Asking isViewLoaded first keeps this query from loading the view as a side effect.
    return homeScreen_ && homeScreen_->isViewLoaded() ? firstTableIn(homeScreen_->view()) : nullptr;
}

bool BenchApp::settle(std::string& why) { return runner_->settle(why); }

bool BenchApp::pass(double seconds, std::string& why) {
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    const double until = clock_->now() + seconds;
    while (clock_->now() < until) {
        // The next stop is held between now and the end: an overdue timer gives a jump of zero,
        // and a distant or infinite one is cut to the end. From 10 with 0.5 seconds and a timer at
        // 10.2, the clock stops at 10.2, settles, then goes on to 10.5.
        const double next = std::min(std::max(loop.nextFireTime(), clock_->now()), until);
        clock_->advance(next - clock_->now());
        if (!settle(why)) return false;
    }
    return true;
}

bool BenchApp::homeIsReady() const {
    if (!homeScreen_ || frontController() != homeScreen_) return false;
    const auto table = homeTable();
    // A home screen without a table counts as ready once in front; one with a table must have a
    // row in some section.
    if (!table) return true;
    for (NSInteger section = 0; section < table->numberOfSections(); ++section) {
        if (table->numberOfRowsInSection(section) > 0) return true;
    }
    return false;
}

double BenchApp::launchToHome(std::string& why) {
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->setBool(true, kWelcomeSeenKey);
    defaults->synchronize();
    const auto delegateClass = NSClassFromString("AppDelegate_iPhone");
    auto delegate = delegateClass ? delegateClass->makeAs<UIApplicationDelegate>() : nullptr;
    if (!delegate) {
        why = "the program has no AppDelegate_iPhone";
        return -1;
    }
    auto& application = *UIApplication::sharedApplication();
    application.setDelegate(delegate);

    // Two clocks are at work: this real one gives the result, while the deadline below is on the
    // manual clock, whose jumps cost no measured time.
    const auto start = std::chrono::steady_clock::now();
    application.launchWithOptions();
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    const double deadline = clock_->now() + kLongestLaunch;
    for (;;) {
        if (!settle(why)) return -1;
        // The tab bar may not be the window's root until later in the launch, so the lookup is
        // repeated each round until it finds a screen.
        if (!homeScreen_) {
            const auto window = application.keyWindow();
            if (const auto tabs = std::dynamic_pointer_cast<UITabBarController>(window ? window->rootViewController() : nullptr);
                tabs && !tabs->viewControllers().empty()) {
                homeScreen_ = topOf(tabs->viewControllers().front());
            }
        }
        if (homeIsReady()) break;
        const double next = loop.nextFireTime();
        // Everything has settled and the home page is still not ready: without a timer before the
        // deadline, moving the clock would not help.
        if (!std::isfinite(next) || next > deadline) {
            why = "the home page did not show (the screen in front: " + frontControllerName() + ")";
            return -1;
        }
        clock_->advance(std::max(0.0, next - clock_->now()));
    }
    // The render comes before the end is taken, so drawing the first frame is part of the measured
    // time.
    const auto frame = PhoneScreen::render();
    const auto end = std::chrono::steady_clock::now();
    if (!frame || frame->pixelWidth() == 0) {
        why = "the home page could not be rendered";
        return -1;
    }
    return std::chrono::duration<double, std::milli>(end - start).count();
}

bool BenchApp::open(const Value& link, std::string& why) {
    PageManager::sharedManager()->processSpecialLinkWithInfo(link);
    // A pushed screen slides in over a third of a second; its page loads meanwhile.
    if (!settle(why) || !pass(0.5, why)) return false;
    return PhoneScreen::render() != nullptr;
}
