#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

class InterfaceAddressTables;
struct ifaddrs;

// What the app tells the service and the in-store Wi-Fi portal about the device: a stable
// identifier, the Wi-Fi interface's IPv4 address and the name of the joined Wi-Fi network.
class KZDeviceHelper {
public:
    // The keychain item (service) that keeps the identifier across runs, with the empty account.
    static constexpr std::string_view keychainIdentifier = "DeviceIdentifierKeyChain";

    // 32 lower-case hex digits, made on first use and kept in the keychain. When the keychain cannot
    // keep it, a fresh one each time.
    static std::string deviceIdentifier();

    // The dotted IPv4 address of "en0" (its last one); "error" when the interface list cannot be
    // read or "en0" has no IPv4 address.
    static std::string localWiFiIPAddress();
    // localWiFiIPAddress over a given interface list.
    static std::string wifiAddressInList(const ifaddrs* list);

    // Refills the shared interface tables, then their first address that is not loopback, private
    // 192.x or broadcast; nothing when there is none.
    static std::optional<std::string> deviceIPAdress();
    // The rule deviceIPAdress applies to the tables.
    static std::optional<std::string> firstUsableIPAddress(const InterfaceAddressTables& tables);

    // The information dictionary of the first Wi-Fi interface that has one; nil otherwise.
    static Value SSIDInfo();
    // Its "SSID", or the empty text.
    static std::string SSIDName();
};
