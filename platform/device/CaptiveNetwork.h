#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Value.h"

// The network configuration service's captive-network functions: which interfaces are Wi-Fi, and
// what the network each one has joined says about itself ("SSID", "BSSID", "SSIDDATA").
//
// A Linux machine running the app has no such service, so the answers come from a source that a
// deployment or a test sets; until one is set there is no Wi-Fi interface and no network. Safe to
// use from any thread.
class CaptiveNetwork {
public:
    static std::vector<std::string> supportedInterfaces();
    // The information dictionary of the network joined on the interface; nil when there is none.
    static Value currentNetworkInfo(std::string_view interfaceName);

    static void setSupportedInterfaces(std::vector<std::string> interfaceNames);
    // A nil info takes the interface off its network.
    static void setCurrentNetworkInfo(std::string_view interfaceName, Value info);
    // Back to no interfaces and no networks.
    static void reset();
};
