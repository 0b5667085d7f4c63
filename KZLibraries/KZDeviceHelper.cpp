/*
 * Answers questions about the device from the keychain, the interface list and the Wi-Fi
 * information. The identifier is read from the keychain or made and stored there, while addresses
 * and network names are looked up anew on each call. Two functions keep a static mutex of their
 * own, because each does several steps that must not interleave with another caller's.
 */
#include "KZLibraries/KZDeviceHelper.h"

#include <cstdlib>
#include <mutex>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/InterfaceAddressTables.h"
#include "platform/device/CaptiveNetwork.h"
#include "platform/device/NetworkInterfaces.h"
#include "platform/foundation/KeychainItemStore.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"

namespace {

// What this helper has ever stored; anything else in the item (a damaged or edited keychain) would
// otherwise travel in a request header as it stands.
bool isIdentifier(std::string_view text) {
    if (text.size() != 32) return false;
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// Hashes the bundle identifier, the time in milliseconds and a four-digit number into the 32 hex
// digits that isIdentifier accepts. The number is zero-padded, so 42 is added as 0042.
std::string makeIdentifier() {
    const double now = NSDate::date().timeIntervalSince1970;
    std::string seed = NSBundle::mainBundle()->bundleIdentifier();
    seed += NSString::stringWithFormat("%f", now * 1000);
    std::srand(static_cast<unsigned>(static_cast<long long>(now)));
    seed += NSString::stringWithFormat("%.4d", std::rand() % 10000);
    return KZLibraries::MD5String(seed);
}

}  // namespace

std::string KZDeviceHelper::deviceIdentifier() {
    // Two first calls at once must not make two identifiers.
    static std::mutex mutex;
    std::lock_guard lock(mutex);

    const std::string service(keychainIdentifier);
    const std::shared_ptr<KeychainItemStore> keychain = KeychainItemStore::shared();
    if (keychain) {
        if (const auto stored = keychain->item(service, "")) {
            std::string text(stored->begin(), stored->end());
            // Text that fails the check falls through, and the new identifier below is stored over
            // it.
            if (isIdentifier(text)) return text;
        }
    }
    std::string identifier = makeIdentifier();
    if (keychain) keychain->setItem(service, "", NSData(identifier.begin(), identifier.end()));
    return identifier;
}

std::string KZDeviceHelper::localWiFiIPAddress() {
    ifaddrs* list = nullptr;
    if (NetworkInterfaces::getInterfaceAddresses(&list) != 0) return "error";
    // The address is copied into a string here because the list it comes from is freed next.
    std::string address = wifiAddressInList(list);
    NetworkInterfaces::freeInterfaceAddresses(list);
    return address;
}

std::string KZDeviceHelper::wifiAddressInList(const ifaddrs* list) {
    std::string address = "error";
    for (const ifaddrs* item = list; item; item = item->ifa_next) {
        // An interface can be listed without an address, and once per address family, so null and
        // non-IPv4 entries are passed over before the cast to sockaddr_in.
        if (!item->ifa_addr || item->ifa_addr->sa_family != AF_INET || !item->ifa_name) continue;
        if (std::string_view(item->ifa_name) != "en0") continue;
        const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(item->ifa_addr);
        char text[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &ipv4->sin_addr, text, sizeof text)) address = text;
    }
    return address;
}

std::optional<std::string> KZDeviceHelper::deviceIPAdress() {
    // The tables are the process's: one refill and read at a time.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    // The tables are shared, so they are emptied before both collectors fill them; the search then
    // sees this call's entries.
    ResetInterfaceAddressTables();
    CollectInterfaceIPAddresses();
    CollectInterfaceHardwareAddresses();
    return firstUsableIPAddress(InterfaceAddressTables::shared());
}

std::optional<std::string> KZDeviceHelper::firstUsableIPAddress(const InterfaceAddressTables& tables) {
    for (const InterfaceAddressTables::Entry& entry : tables.entries()) {
        const std::string& text = entry.addressText;
        // Text this short cannot hold a dotted address.
        if (text.size() < 4) continue;
        if (text.starts_with("127.") || text.starts_with("192.") || text.starts_with("255.")) continue;
        return text;
    }
    return std::nullopt;
}

Value KZDeviceHelper::SSIDInfo() {
    for (const std::string& interfaceName : CaptiveNetwork::supportedInterfaces()) {
        Value info = CaptiveNetwork::currentNetworkInfo(interfaceName);
        // An empty dictionary counts as no information, so the search goes on to the next
        // interface.
        if (info.isDictionary() && info.count() > 0) return info;
    }
    return Value();
}

std::string KZDeviceHelper::SSIDName() {
    const Value info = SSIDInfo();
    const Value name = info["SSID"];
    return name.isString() ? name.stringValue() : std::string();
}
