#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "app/UITabbarController_iPhone.h"
#include "common/BaseViewController_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "platform/device/CLLocation.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/Settings.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationControllerDelegate.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UIWindow.h"
#include "tests/core/PipelineFixture.h"
#include "tests/support/StandInParameters.h"
#include "tests/support/ui/UIDriver.h"

// The pipeline's delegate, placed where a test says, as a location fix would place it.
class StoresAppDelegate : public PipelineAppDelegate {
public:
    void placeAt(CLLocationCoordinate2D coordinate) { setCurrentCoordinate(coordinate); }
};

// What the application delegate does for the app's stacks: no bar over a tab bar controller (the
// queueing section brings its own), a bar over every other screen.
class StackBarKeeper : public UINavigationControllerDelegate {
public:
    void willShowViewController(UINavigationController& navigationController,
                                const std::shared_ptr<UIViewController>& viewController, bool animated) override {
        navigationController.setNavigationBarHidden(std::dynamic_pointer_cast<UITabBarController>(viewController) != nullptr,
                                                    animated);
    }
};

// One request the queueing service received: its form, and whether its digest matched its time stamp.
struct QueueRequest {
    std::string path;
    StandInParameters fields;
    bool signedRight = false;
};

// The service stand-in as the chain's service and as the queueing service (under "/api/"), the UI
// driver's window holding the app's tab bar shell with one stack, and the pipeline's delegate that a
// test can place.
class StoresScreenFixture : public PipelineFixture {
protected:
    static constexpr const char* kQueueToken = "0123456789abcdef0123456789abcdef01234567";
    static constexpr const char* kQueueSecret = "00112233445566778899aabbccddeeff";

    StoresScreenFixture() { delegate = storesDelegate; }

    void SetUp() override {
        PipelineFixture::SetUp();
        Settings::shared().set("queue_service_base_url", Value(standIn.baseURL() + "/api/"));
        Settings::shared().set("queue_service_token", Value(kQueueToken));
        Settings::shared().set("queue_service_secret", Value(kQueueSecret));
        storesDelegate->setNetworkStatus(2);
        storesDelegate->setWindow(driver.window());
        rootScreen->view()->setBackgroundColor(UIColor::whiteColor());
        stack = make<UINavigationController>(&UINavigationController::initWithRootViewController, rootScreen);
        stack->setDelegate(barKeeper);
        shell->setViewControllers({stack});
        driver.showController(shell);
    }

    // The queueing service's answer to a request path ("near", "detail", "req", "user", "cancel"): the
    // reply's JSON text, percent-encoded as a whole as that service sends it. Every request is recorded.
    void onQueue(const std::string& name, std::function<std::string(const QueueRequest&)> answer) {
        standIn.on("/api/queue/" + name + "/", [this, name, answer](const StandInRequest& r) {
            QueueRequest request{name, StandInParameters::parse(r.body), false};
            request.signedRight = KZLibraries::MD5String(request.fields["t"] + kQueueSecret) == request.fields["sn"] &&
                                  request.fields["token"] == kQueueToken;
            {
                std::lock_guard lock(queueMutex_);
                queueRequests_.push_back(request);
            }
            return Reply::text(percentEncoded(answer(request)));
        });
    }
    void onQueue(const std::string& name, const std::string& json) {
        onQueue(name, [json](const QueueRequest&) { return json; });
    }
    std::vector<QueueRequest> queueRequests(const std::string& name) const {
        std::lock_guard lock(queueMutex_);
        std::vector<QueueRequest> found;
        for (const auto& r : queueRequests_)
            if (r.path == name) found.push_back(r);
        return found;
    }
    size_t queueRequestCount(const std::string& name) const { return queueRequests(name).size(); }
    void clearQueueRequests() {
        std::lock_guard lock(queueMutex_);
        queueRequests_.clear();
    }

    // Every byte but letters and digits as %XX.
    static std::string percentEncoded(const std::string& text) {
        static constexpr char hex[] = "0123456789ABCDEF";
        std::string out;
        for (const unsigned char c : text) {
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
                out += static_cast<char>(c);
            } else {
                out += '%';
                out += hex[c >> 4];
                out += hex[c & 0xF];
            }
        }
        return out;
    }

    static std::string localized(const std::string& key) { return NSBundle::mainBundle()->localizedStringForKey(key, std::string()); }
    static std::string tipText() {
        const auto hud = TipsHUD_iPhone::sharedHUD();
        const auto label = hud->tipsLabel();
        return label ? label->text() : std::string();
    }
    bool ignoring() const { return app.isIgnoringInteractionEvents(); }
    bool waitUntil(const std::function<bool()>& done) { return driver.runUntil(done); }
    // Pushes a screen on the shell's stack and lets the push finish.
    void push(const std::shared_ptr<UIViewController>& screen) {
        screen->setHidesBottomBarWhenPushed(true);
        stack->pushViewController(screen, false);
        driver.runUntilIdle();
    }
    void signInMember(long long userId = 42, const std::string& token = "t0k") { signIn(userId, token); }

    std::shared_ptr<StoresAppDelegate> storesDelegate = make<StoresAppDelegate>();
    UIDriver driver;
    std::shared_ptr<BaseViewController_iPhone> rootScreen = make<BaseViewController_iPhone>();
    std::shared_ptr<UINavigationController> stack;
    std::shared_ptr<StackBarKeeper> barKeeper = std::make_shared<StackBarKeeper>();
    std::shared_ptr<UITabbarController_iPhone> shell = make<UITabbarController_iPhone>();

private:
    mutable std::mutex queueMutex_;
    std::vector<QueueRequest> queueRequests_;
};
