#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZRequestEngine.h"
#include "KZLibraries/KZRequestOperation.h"
#include "app/AppDelegate.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSURL.h"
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

// One row of a service's table of requests: the call on a fresh service object, the path it must
// reach and the opened parameter text it must carry ("" for a request without parameters), and whether
// the method hands back the running operation.
template <class Api>
struct ServiceCase {
    const char* name;
    std::function<std::shared_ptr<KZRequestOperation>(Api&, ServiceOutcome&)> call;
    const char* path;
    const char* parameterText;
    bool returnsOperation;
};

// A call that returns nothing, as a case's call.
template <class Call>
auto noOperation(Call call) {
    return [call](auto& api, ServiceOutcome& outcome) -> std::shared_ptr<KZRequestOperation> {
        call(api, outcome);
        return nullptr;
    };
}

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
        return loop.runUntil([&] { return outcome.ended(); }, 60.0);
    }

    // Runs a case against the stand-in answering its path with the reply. The service object is let go at
    // once, as screens do, and must live until its reply has been handled. Checks the one sealed POST
    // that reached the path with the case's text; the request as the stand-in saw it, or nothing when
    // none came.
    template <class Api>
    std::optional<StandInRequest> runCase(const ServiceCase<Api>& c, ServiceOutcome& outcome, const StandInReply& reply) {
        standIn.clearRequests();
        standIn.on(c.path, [reply](const StandInRequest&) { return reply; });
        auto api = std::make_shared<Api>();
        const auto operation = c.call(*api, outcome);
        api.reset();
        EXPECT_EQ(operation != nullptr, c.returnsOperation);
        if (!waitFor(outcome)) {
            ADD_FAILURE() << "no reply";
            return std::nullopt;
        }
        if (standIn.requestCount() != 1u) {
            ADD_FAILURE() << standIn.requestCount() << " requests";
            return std::nullopt;
        }
        StandInRequest r = standIn.lastRequest();
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.path, c.path);
        if (*c.parameterText) {
            EXPECT_TRUE(r.sealed) << r.sealError;
            EXPECT_EQ(r.parameterText, c.parameterText);
        } else {
            EXPECT_TRUE(r.body.empty());
            EXPECT_FALSE(r.hasHeader("x-client-pubkey"));
        }
        return r;
    }

    // The stand-in under another host name than the service's.
    std::string outsideBaseURL() const { return "http://localhost:" + std::to_string(standIn.port()); }

    // The program's web site on a host of its own, the stand-in as "localhost", listed among the
    // service's hosts where the shipped settings list the shipped web site's host: its pages get what
    // they get as shipped.
    void placeWebSiteAsShipped() {
        Settings& settings = Settings::shared();
        settings.set("web_site_base_url", Value());
        settings.set("service_hosts", Value());
        const auto shipped = NSURL::URLWithString(settings.string("web_site_base_url"));
        const Value listed = settings.value("service_hosts");
        Value hosts = Value::mutableArray();
        for (NSUInteger i = 0; i < listed.count(); ++i) {
            const bool webSite = shipped && !shipped->host().empty() && listed[i].stringValue() == shipped->host();
            hosts.addObject(webSite ? Value("localhost") : listed[i]);
        }
        settings.set("service_hosts", hosts);
        settings.set("web_site_base_url", Value(outsideBaseURL()));
    }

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
