/*
 * Records which lifecycle and navigation callbacks fire, in what order and with which animated
 * flag, so that tests can compare them as plain strings. Controllers and the navigation delegate
 * append to one shared log, so their calls interleave in the order they happened. The fixture
 * holds that log and a window: a test makes controllers, shows a root or taps a point, then takes
 * the log. Taking it also empties it, so the next check starts afresh.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "UIKitTestFixture.h"
#include "platform/uikit/UIEvent.h"
#include "platform/uikit/UIImagePickerController.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationControllerDelegate.h"
#include "platform/uikit/UITouch.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"

// The calls controllers and delegates get, in order, as "name call(animated)".
using CallLog = std::vector<std::string>;

class LoggingController : public UIViewController {
public:
    // Has to run before the view loads, as viewDidLoad and the appearance calls write through log_
    // without a null test.
    void initWithName(std::string name, std::shared_ptr<CallLog> log) {
        UIViewController::init();
        name_ = std::move(name);
        log_ = std::move(log);
    }

    const std::string& name() const { return name_; }
    void viewDidLoad() override { log_->push_back(name_ + " viewDidLoad"); }
    void viewWillAppear(bool animated) override { record("viewWillAppear", animated); }
    void viewDidAppear(bool animated) override { record("viewDidAppear", animated); }
    void viewWillDisappear(bool animated) override { record("viewWillDisappear", animated); }
    void viewDidDisappear(bool animated) override { record("viewDidDisappear", animated); }

private:
    // A controller named "root" that appears animated gives "root viewWillAppear(1)".
    void record(const char* call, bool animated) {
        log_->push_back(name_ + " " + call + "(" + (animated ? "1" : "0") + ")");
    }

    std::string name_;
    std::shared_ptr<CallLog> log_;
};

class LoggingNavigationDelegate : public UINavigationControllerDelegate {
public:
    explicit LoggingNavigationDelegate(std::shared_ptr<CallLog> log) : log_(std::move(log)) {}
    void willShowViewController(UINavigationController&, const std::shared_ptr<UIViewController>& shown,
                                bool animated) override {
        log_->push_back("delegate willShow " + nameOf(shown) + "(" + (animated ? "1" : "0") + ")");
    }
    void didShowViewController(UINavigationController&, const std::shared_ptr<UIViewController>& shown,
                               bool animated) override {
        log_->push_back("delegate didShow " + nameOf(shown) + "(" + (animated ? "1" : "0") + ")");
    }

private:
    // The cast fails for null and for controllers of other types, which then show up in the log as
    // "?".
    static std::string nameOf(const std::shared_ptr<UIViewController>& controller) {
        auto logging = std::dynamic_pointer_cast<LoggingController>(controller);
        return logging ? logging->name() : "?";
    }
    std::shared_ptr<CallLog> log_;
};

// A window on a manual clock.
class ControllerTest : public UIKitTest {
protected:
    std::shared_ptr<LoggingController> controller(const std::string& name) {
        return make<LoggingController>(&LoggingController::initWithName, name, log);
    }
    void show(const std::shared_ptr<UIViewController>& root) {
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
    }
    // The log since the last call.
    CallLog takeLog() {
        // A moved-from vector has no promised content, hence the clear. The vector object itself
        // stays, as controllers already made point to it.
        CallLog taken = std::move(*log);
        log->clear();
        return taken;
    }
    // A finger down and up at a point of the window, through hit-testing.
    void tap(CGPoint point) {
        auto touch = std::make_shared<UITouch>();
        touch->setWindow(window);
        touch->setLocationInWindow(point);
        // The view is looked up once, before the finger goes down; the same touch object then
        // carries it through both phases.
        touch->setView(window->hitTest(point, nullptr));
        touch->setPhase(UITouchPhase::Began);
        UIEvent down({touch});
        window->sendEvent(down);
        touch->setPhase(UITouchPhase::Ended);
        UIEvent up({touch});
        window->sendEvent(up);
    }

    std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
    std::shared_ptr<UIWindow> window = make<UIWindow>();
};
