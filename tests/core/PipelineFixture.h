#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZRequestEngine.h"
#include "app/AppDelegate.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/Settings.h"
#include "platform/uikit/UIApplication.h"
#include "service/BaseModel.h"
#include "tests/support/ServiceStandInFixture.h"
#include "tests/support/TestHome.h"

// An application delegate that records what the request pipeline hands it and answers the sign-in
// question as the test says; everything else is the base's.
class PipelineAppDelegate : public AppDelegate {
public:
    bool checkIsLoginAndShowLogin(bool showLogin) override {
        loginQuestions.push_back(showLogin);
        return signedIn;
    }
    void logoutAndShowLogin() override {
        ++forcedLogouts;
        touchesBlockedAtLogout = UIApplication::sharedApplication()->isIgnoringInteractionEvents();
        AppDelegate::logoutAndShowLogin();
    }
    void setCartNumInfo(const Value& info) override {
        cartNumCalls.push_back(info);
        AppDelegate::setCartNumInfo(info);
    }
    void setVersionInfo(const Value& info) override {
        versionCalls.push_back(info);
        AppDelegate::setVersionInfo(info);
    }

    bool signedIn = false;
    std::vector<bool> loginQuestions;
    int forcedLogouts = 0;
    bool touchesBlockedAtLogout = false;
    std::vector<Value> cartNumCalls;
    std::vector<Value> versionCalls;
};

// What a service call reported back.
struct ServiceOutcome {
    int responses = 0;
    int failures = 0;
    Value reply;
    std::optional<NSError> error;

    BaseModel::ResponseBlock response() {
        return [this](const Value& value) {
            ++responses;
            reply = value;
        };
    }
    BaseModel::FailureBlock failure() {
        return [this](const NSError& e) {
            ++failures;
            error = e;
        };
    }
    bool ended() const { return responses + failures > 0; }
};

// The service stand-in as the service (at 127.0.0.1), the portal and the recognition service (at
// "localhost", a host of their own); a fresh home; a manual clock; and a recording delegate
// installed as the shared application's delegate.
class PipelineFixture : public ServiceStandInFixture {
protected:
    void SetUp() override {
        ServiceStandInFixture::SetUp();
        app.setDelegate(delegate);
        Settings::shared().set("server_public_key", Value(standIn.publicKeyHex()));
        Settings::shared().set("service_base_url", Value(standIn.baseURL() + "/v2.1"));
        Settings::shared().set("wifi_portal_base_url", Value(outsideBaseURL()));
        Settings::shared().set("wifi_portal_namespace", Value("http://portal.ws.example/"));
        Settings::shared().set("image_recognition_base_url", Value(outsideBaseURL()));
    }

    void TearDown() override {
        // Requests still on their way end before the stand-in stops, so none fails into a callback.
        KZRequestEngine::sharedRequestQueue().cancelAllOperations();
        EXPECT_TRUE(loop.runUntil([] { return KZRequestEngine::sharedRequestQueue().operationCount() == 0; }));
        ServiceStandInFixture::TearDown();
    }

    // Pumps the main run loop until the call has reported back.
    bool waitFor(const ServiceOutcome& outcome) {
        return loop.runUntil([&] { return outcome.ended(); }, 10.0);
    }

    // The stand-in under another host name than the service's.
    std::string outsideBaseURL() const { return "http://localhost:" + std::to_string(standIn.port()); }

    static std::shared_ptr<NSUserDefaults> defaults() { return NSUserDefaults::standardUserDefaults(); }

    void signIn(long long userId, const std::string& token) {
        delegate->signedIn = true;
        defaults()->setPersistentDomain(
            Value::dictionary({{"user_id", Value(userId)}, {"access_token", Value(token)}, {"phone", "13800138000"}}),
            "user");
    }

    TestHome home;
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    UIApplication& app = *UIApplication::sharedApplication();
    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
    std::shared_ptr<PipelineAppDelegate> delegate = make<PipelineAppDelegate>();
};
