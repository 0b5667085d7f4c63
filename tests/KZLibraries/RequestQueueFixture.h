#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "KZLibraries/KZRequestEngine.h"
#include "platform/device/Reachability.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "tests/support/ServiceStandInFixture.h"
#include "tests/support/TestHome.h"

// The stand-in and a manual clock (the stand-in holds answers on it), on Wi-Fi as a living engine
// hears it.
class RequestQueueFixture : public ServiceStandInFixture {
protected:
    void SetUp() override {
        ServiceStandInFixture::SetUp();
        auto engine = startedEngine();
        ASSERT_TRUE(engine);
        report(ReachableViaWiFi);
    }

    void TearDown() override {
        // Requests still on their way end before the stand-in stops, so none fails into a callback.
        KZRequestEngine::sharedRequestQueue().cancelAllOperations();
        EXPECT_TRUE(pumpUntil([] { return KZRequestEngine::sharedRequestQueue().operationCount() == 0; }));
        ServiceStandInFixture::TearDown();
    }

    bool pumpUntil(const std::function<bool()>& done, double realTimeout = 60.0) {
        return loop.runUntil(done, realTimeout);
    }

    // An engine whose monitor already listens (it starts listening on a background queue).
    std::shared_ptr<KZRequestEngine> startedEngine() {
        auto engine = KZRequestEngine::engine();
        if (!pumpUntil([&] { return engine->reachability()->isNotifying(); })) return nullptr;
        return engine;
    }

    // A change of network as the monitors report it, heard by every living engine.
    void report(NetworkStatus status) {
        Reachability::setSimulatedStatus(status);
        loop.runUntilIdle();
    }

    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
    TestHome home;
};
