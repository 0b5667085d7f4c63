#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "tools/demo_service/DemoData.h"
#include "tools/service_stand_in/ServiceStandIn.h"

// The service the app talks to in a demo: the service stand-in on 127.0.0.1 with the demo service's
// own key pair (DemoKeys), answering from the demo data (DemoData). It opens every sealed request and
// answers it from the first route that fits, serves the pictures and pages of the demo, and gives every
// service request it has no data for its own error envelope ({"code": 404, "message": ...}), at once.
//
// Once listening it writes the app's settings into its data folder (app-settings.json): the service's
// address and public key, and every outside address of the app pointed at itself, so that the app,
// given that file through PLUMORA_SETTINGS, reaches nothing but the demo service.
class DemoService {
public:
    struct Options {
        std::string demoDirectory;   // the repository's demo/
        std::string dataDirectory;   // the service's own: its key pair and the app's settings
        int port = 0;                // 0: a free port
    };
    using Log = std::function<void(const std::string& line)>;

    static constexpr const char* kSettingsFileName = "app-settings.json";
    static constexpr const char* kVersionPath = "/v2.1";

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

private:
    StandInReply routeReply(const DemoData::Route& route, const StandInParameters& parameters) const;
    StandInReply fileReply(const std::string& folder, const std::string& name) const;
    std::string appSettings() const;

    Options options_;
    std::optional<DemoData> data_;
    std::unique_ptr<ServiceStandIn> standIn_;
    Log log_;
};
