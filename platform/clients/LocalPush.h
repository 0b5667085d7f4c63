#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/clients/PushClient.h"
#include "platform/foundation/Value.h"

struct PushRegistration {
    std::string deviceToken;   // hexadecimal text
    std::string account;
};

// The local push service that PushClient talks to: what it was told. The access key is kept in
// memory only, to compare. Main thread.
class LocalPush {
public:
    static bool wasStartedWith(uint64_t accessId, const std::string& accessKey);
    static const std::string& account();
    static std::vector<PushRegistration> registrations();
    static std::vector<Value> launchOptions();
    static std::vector<Value> receivedNotifications();
    static void reset();

private:
    friend class PushClient;
    struct State {
        std::optional<uint64_t> accessId;
        std::string accessKey;
        PushClient::Callback reregister;
        bool unregistered = false;
        std::string account;
        std::vector<PushRegistration> registrations;
        std::vector<Value> launchOptions;
        std::vector<Value> received;
    };
    static State& state();
};
