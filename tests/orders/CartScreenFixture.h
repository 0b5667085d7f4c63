#pragma once

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "KZLibraries/KZRequestEngine.h"
#include "common/OrderConfirmScreen.h"
#include "common/TipsHUD_iPhone.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UIWindow.h"
#include "tests/core/PipelineFixture.h"
#include "tests/support/ui/UIDriver.h"

// Order confirmation as the cart and the SKU chooser open it by name: what it was handed.
class RecordingConfirmScreen : public UIViewController, public OrderConfirmScreen {
public:
    void setDataSource(const Value& dataSource) override { dataSource_ = dataSource; }
    void setTipsContent(const std::string& tipsContent) override { tipsContent_ = tipsContent; }
    Value dataSource_;
    std::string tipsContent_;
};

// The request queue as on a mobile link, two requests at once, with both places taken until open()
// (or the end of its scope): what is asked meanwhile waits in the queue.
class FullRequestQueue {
public:
    FullRequestQueue() {
        queue_.setMaxConcurrentOperationCount(2);
        for (int busy = 0; busy < 2; ++busy) queue_.addOperationWithBlock([opened = opened_] { opened.wait(); });
    }
    ~FullRequestQueue() {
        open();
        queue_.setMaxConcurrentOperationCount(slots_);
    }
    FullRequestQueue(const FullRequestQueue&) = delete;
    FullRequestQueue& operator=(const FullRequestQueue&) = delete;
    void open() {
        if (isOpen_) return;
        isOpen_ = true;
        gate_.set_value();
    }

private:
    NSOperationQueue& queue_ = KZRequestEngine::sharedRequestQueue();
    const NSInteger slots_ = queue_.maxConcurrentOperationCount();
    std::promise<void> gate_;
    std::shared_future<void> opened_ = gate_.get_future().share();
    bool isOpen_ = false;
};

// The request pipeline against the stand-in, under a tab bar shell (the root of the application
// delegate's window, which is the driver's) with one navigation controller, as the cart's sheets and
// bars find it; order confirmation is a recording screen.
class CartScreenFixture : public PipelineFixture {
protected:
    void SetUp() override {
        PipelineFixture::SetUp();
        Class::registerClass<RecordingConfirmScreen>("OrderConfirmViewController_iPhone");
        delegate->setWindow(driver.window());
        navigation = make<UINavigationController>(&UINavigationController::initWithRootViewController, rootScreen);
        rootScreen->view()->setBackgroundColor(UIColor::whiteColor());
        shell->setViewControllers({navigation});
        driver.showController(shell);
    }

    static std::string localized(const std::string& key) {
        return NSBundle::mainBundle()->localizedStringForKey(key, std::string());
    }
    // The text of the application's tip as last shown.
    static std::string tipText() {
        const auto label = TipsHUD_iPhone::sharedHUD()->tipsLabel();
        return label ? label->text() : std::string();
    }
    bool ignoring() const { return app.isIgnoringInteractionEvents(); }
    // Runs the loop, network included, until the test holds or a few seconds have passed.
    bool waitUntil(const std::function<bool()>& done) { return driver.runUntil(done); }
    std::shared_ptr<RecordingConfirmScreen> pushedConfirmation() const {
        return std::dynamic_pointer_cast<RecordingConfirmScreen>(navigation->topViewController());
    }

    UIDriver driver;
    std::shared_ptr<UIViewController> rootScreen = make<UIViewController>();
    std::shared_ptr<UINavigationController> navigation;
    std::shared_ptr<UITabBarController> shell = make<UITabBarController>();
};
