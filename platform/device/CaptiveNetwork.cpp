#include "platform/device/CaptiveNetwork.h"

#include <map>
#include <mutex>

namespace {

struct Source {
    std::mutex mutex;
    std::vector<std::string> interfaces;
    std::map<std::string, Value, std::less<>> networks;
};

Source& source() {
    // Never destroyed: jobs on background queues may still use it while the process exits.
    static Source& shared = *new Source;
    return shared;
}

}  // namespace

std::vector<std::string> CaptiveNetwork::supportedInterfaces() {
    std::lock_guard lock(source().mutex);
    return source().interfaces;
}

Value CaptiveNetwork::currentNetworkInfo(std::string_view interfaceName) {
    std::lock_guard lock(source().mutex);
    const auto it = source().networks.find(interfaceName);
    // A copy, so that a caller changing its answer never changes what the next caller reads.
    return it == source().networks.end() ? Value() : it->second.copy();
}

void CaptiveNetwork::setSupportedInterfaces(std::vector<std::string> interfaceNames) {
    std::lock_guard lock(source().mutex);
    source().interfaces = std::move(interfaceNames);
}

void CaptiveNetwork::setCurrentNetworkInfo(std::string_view interfaceName, Value info) {
    std::lock_guard lock(source().mutex);
    if (info.isNil()) {
        source().networks.erase(std::string(interfaceName));
    } else {
        source().networks.insert_or_assign(std::string(interfaceName), std::move(info));
    }
}

void CaptiveNetwork::reset() {
    std::lock_guard lock(source().mutex);
    source().interfaces.clear();
    source().networks.clear();
}
