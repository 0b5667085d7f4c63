#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>
#include <optional>
#include <string>
#include <utility>

#include "tools/demo_service/DemoAddressSearch.h"
#include "tools/demo_service/DemoClock.h"
#include "tools/demo_service/DemoData.h"
#include "tools/demo_service/DemoGoods.h"
#include "tools/demo_service/DemoMallCart.h"
#include "tools/demo_service/DemoMalls.h"
#include "tools/demo_service/DemoOrders.h"
#include "tools/demo_service/DemoOrderStates.h"
#include "tools/demo_service/DemoQueueNumbers.h"
#include "tools/demo_service/DemoStoreCart.h"
#include "tools/demo_service/DemoStorePages.h"
#include "tools/demo_service/DemoTakenCoupons.h"
#include "tools/service_stand_in/ServiceStandIn.h"

// The service the app talks to in a demo: the service stand-in on 127.0.0.1 with the demo service's
// own key pair (DemoKeys), answering from the demo data (DemoData). It opens every sealed request and
// answers it from the first route that fits, serves the pictures and pages of the demo, and gives every
// service request it has no data for its own error envelope ({"code": 404, "message": ...}), at once.
//
// It also stands in for the outside restaurant-queueing service under /queue/: form posts signed with
// the queueing token and secret of the demo (refused when the digest does not match the time stamp),
// answered from the routes of those paths as that service answers, JSON percent-encoded as a whole.
// A merchant's web page (/bbc/app.html?storeId=ID) is the demo's pages/merchant-ID.html, or
// pages/merchant.html for a merchant without one; a merchant the demo has no home for gets a page
// reading the service's "no data" message. The mobile site's free Wi-Fi page (/wifi.html) is
// pages/wifi.html, and the help pages the app opens at the service's address are pages of their own
// (kServicePages). An order's tracking page is made from its detail
// (DemoTrackingPage), and the store nearest the phone is the chooser's store nearest its fix (DemoMalls).
//
// Once listening it writes the app's settings into its data folder (app-settings.json): the service's
// address and public key, the queueing token and secret, and every outside address of the app pointed
// at itself, so that the app, given that file through PLUMORA_SETTINGS, reaches nothing but the demo
// service.
class DemoService {
public:
    struct Options {
        std::string demoDirectory;   // the repository's demo/
        std::string dataDirectory;   // the service's own: its key pair and the app's settings
        int port = 0;                // 0: a free port
        // The demo's data as already read from demoDirectory, shared instead of read again: a suite
        // that starts a service for every test reads it once.
        std::shared_ptr<const DemoData> data = nullptr;
    };
    using Log = std::function<void(const std::string& line)>;

    static constexpr const char* kSettingsFileName = "app-settings.json";
    static constexpr const char* kVersionPath = "/v2.1";
    static constexpr const char* kQueuePath = "/queue/";
    // The pages the app opens at the service's own address (under kVersionPath): Me's Contact us, and
    // the settings' About us and Service policy; each with its page of the demo.
    static constexpr std::pair<const char*, const char*> kServicePages[] = {
        {"/plumora/customer_service", "contact-us.html"},
        {"/aboutus.html", "about-us.html"},
        {"/service_policy.html", "service-policy.html"},
    };
    // The demo's own queueing credentials, handed to the app with its settings.
    static constexpr const char* kQueueToken = "d3m0a1b2c3d4e5f60718293a4b5c6d7e8f901234";
    static constexpr const char* kQueueSecret = "5e7d0c9b8a7f6e5d4c3b2a1908f7e6d5";

    explicit DemoService(Options options);
    ~DemoService();
    DemoService(const DemoService&) = delete;
    DemoService& operator=(const DemoService&) = delete;

    // One line for each request answered, from the service's threads; none by default.
    void setLog(Log log) { log_ = std::move(log); }

    // Reads the data and the key pair, listens and writes the app's settings. False with error when any
    // of it fails (nothing listens then).
    bool start(std::string& error);
    void stop();

    int port() const { return standIn_ ? standIn_->port() : 0; }
    std::string baseURL() const { return standIn_ ? standIn_->baseURL() : std::string(); }
    std::string publicKeyHex() const { return standIn_ ? standIn_->publicKeyHex() : std::string(); }
    std::string settingsPath() const;

    // What the service answers to one request, as it arrived.
    StandInReply answer(const StandInRequest& request) const;

    // The service's time, which a test moves on to see what runs out with it.
    DemoClock& clock() { return clock_; }

    // The requests, as "METHOD PATH", that the demo has no data for: answered with the service's or the
    // queueing service's "no data" envelope, or a picture or page that is not there. A screen that
    // meets one in a demo shows an error instead of itself.
    std::vector<std::string> unanswered() const;

private:
    // For the person whose carts the request is for (DemoCartsOfPeople).
    StandInReply routeReply(const DemoData::Route& route, const StandInParameters& parameters, const std::string& person) const;
    // A reply with the placeholders put in and its time stamp.
    StandInReply finishedReply(nlohmann::ordered_json reply) const;
    // Each placeholder of the demo's replies ("{service}", "{placed}", "{deadline}") and its text.
    std::vector<std::pair<std::string, std::string>> placeholders() const;
    std::optional<std::string> fileText(const std::string& folder, const std::string& name) const;
    StandInReply fileReply(const std::string& folder, const std::string& name) const;
    // The tracking page of the order its "order_id" names.
    StandInReply trackingPage(const StandInRequest& request) const;
    StandInReply queueReply(const StandInRequest& request) const;
    void noteUnanswered(std::string what) const;
    std::string appSettings() const;

    Options options_;
    DemoClock clock_;
    std::shared_ptr<const DemoData> data_;
    // When the service started, and half an hour after it: the placing and payment deadline of the
    // demo's orders waiting for payment.
    std::string placedAt_;
    std::string deadline_;
    // The member's orders paid, cancelled, refunded, received or deleted while the service runs read so
    // from then on.
    std::unique_ptr<DemoOrderStates> orderStates_;
    // Each goods answered as itself, with its shop and the freight of its parcel.
    std::unique_ptr<DemoGoods> goods_;
    // The store nearest the phone, of the stores the chooser lists.
    std::unique_ptr<DemoMalls> malls_;
    // The quick-delivery address search answers the addresses that hold the keyword typed.
    std::unique_ptr<DemoAddressSearch> addressSearch_;
    // Coupons taken or paid for while the service runs are the member's from then on.
    std::unique_ptr<DemoTakenCoupons> takenCoupons_;
    // Each quick-delivery store's page with its own shelves, or as a store that does not deliver there.
    std::unique_ptr<DemoStorePages> storePages_;
    // The quick-delivery carts and the mall carts as each person changes them.
    std::unique_ptr<DemoStoreCart> storeCart_;
    std::unique_ptr<DemoMallCart> mallCart_;
    // Orders submitted while the service runs, priced from what was settled.
    std::unique_ptr<DemoOrders> orders_;
    // Queue numbers taken while the service runs are the member's, and those given back read as given
    // back, from then on.
    std::unique_ptr<DemoQueueNumbers> queueNumbers_;
    std::unique_ptr<ServiceStandIn> standIn_;
    Log log_;
    mutable std::mutex unansweredMutex_;
    mutable std::vector<std::string> unanswered_;
};
