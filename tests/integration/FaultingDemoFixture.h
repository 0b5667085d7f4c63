#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/NSURLConnection.h"
#include "platform/foundation/Settings.h"
#include "tests/integration/Faults.h"
#include "tests/integration/WholeAppFixture.h"
#include "tests/support/StandInReply.h"
#include "tools/demo_service/DemoService.h"

// The whole app against both stand-ins answering as the demo service does (its pictures and pages
// moved to the outside stand-in, so that every request of the app is seen here), but for the requests
// a test faults once it is armed: the first one whose path starts with the armed prefix, or, off the
// network, every one.
class FaultingDemoFixture : public WholeAppFixture {
protected:
    void SetUp() override {
        WholeAppFixture::SetUp();
        std::string error;
        ASSERT_TRUE(demo.start(error)) << error;
        Settings& settings = Settings::shared();
        settings.set("queue_service_token", Value(DemoService::kQueueToken));
        settings.set("queue_service_secret", Value(DemoService::kQueueSecret));
        service.setFallback([this](const StandInRequest& r) { return answer(r); });
        outside.setFallback([this](const StandInRequest& r) { return answer(r); });
    }
    void TearDown() override {
        WholeAppFixture::TearDown();
        NSURLConnection::setTimeoutIntervalLimit(0);
        demo.stop();
    }

    StandInReply answer(const StandInRequest& r) {
        StandInReply normal = demo.answer(r);
        // The asset server is not the demo's: its QR text names one of the demo's pictures, and any
        // picture of the right kind stands for its own.
        if (r.path == "/qrcode") normal = StandInReply::text("/pictures/banner-1.png");
        if (r.path.starts_with("/images/")) {
            StandInRequest picture = r;
            picture.path = "/pictures/banner-1.png";
            normal = demo.answer(picture);
        }
        if (normal.contentType().starts_with("application/json") || normal.contentType().starts_with("text/html")) {
            std::string body = normal.body();
            const std::string from = demo.baseURL(), to = outsideBaseURL();
            for (size_t at = body.find(from); at != std::string::npos; at = body.find(from, at + to.size()))
                body.replace(at, from.size(), to);
            normal = StandInReply::text(body, normal.contentType(), normal.statusCode());
        }
        normal = reshaped(r, normal);
        std::lock_guard lock(mutex);
        if (armed && (faultsEvery || faultedRequests.empty()) && r.path.starts_with(faultedPathPrefix)) {
            faultedRequests.push_back(r);
            return armedFault.reply(normal);
        }
        return normal;
    }

    // What a test makes of the demo's answer before any fault, from the stand-ins' threads.
    virtual StandInReply reshaped(const StandInRequest&, const StandInReply& normal) { return normal; }

    // From now on the first request whose path starts with the prefix (every such request, when
    // `every`) meets the fault.
    void arm(const Fault& fault, const std::string& pathPrefix, bool every = false) {
        std::lock_guard lock(mutex);
        armedFault = fault;
        faultedPathPrefix = pathPrefix;
        faultsEvery = every;
        armed = true;
    }
    void disarm() {
        std::lock_guard lock(mutex);
        armed = false;
    }
    std::vector<StandInRequest> faultedSoFar() {
        std::lock_guard lock(mutex);
        return faultedRequests;
    }
    std::vector<std::string> faulted() {
        std::vector<std::string> paths;
        for (const auto& r : faultedSoFar()) paths.push_back(r.path);
        return paths;
    }
    size_t requestsTo(const std::string& path) const {
        return service.requestsTo(path).size() + outside.requestsTo(path).size();
    }
    // How often any of the paths was asked.
    size_t requestsTo(const std::vector<std::string>& paths) const {
        size_t count = 0;
        for (const auto& path : paths) count += requestsTo(path);
        return count;
    }

    // Read once for the whole suite: every test starts a service of its own on the same data.
    static std::shared_ptr<const DemoData> demoData() {
        static const std::shared_ptr<const DemoData> data = [] {
            std::string error;
            auto loaded = DemoData::load(PLUMORA_DEMO_DIRECTORY, error);
            EXPECT_TRUE(loaded) << error;
            return loaded ? std::make_shared<const DemoData>(std::move(*loaded)) : nullptr;
        }();
        return data;
    }

    DemoService demo{{PLUMORA_DEMO_DIRECTORY, home.path() + "/demo-service", 0, demoData()}};

private:
    std::mutex mutex;
    bool armed = false;
    Fault armedFault;
    std::string faultedPathPrefix;
    bool faultsEvery = false;
    std::vector<StandInRequest> faultedRequests;
};
