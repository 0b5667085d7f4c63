/*
 * Hands out linked ifaddrs lists, either straight from getifaddrs or built from interfaces set
 * beforehand. One mutex-guarded state holds that setting, the failure flag and the heads of built
 * lists still out. Freeing looks the head up there, so a list is released the way it was made even
 * if the setting has changed since.
 */
#include "platform/device/NetworkInterfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <memory>
#include <mutex>
#include <set>

namespace {

// One entry of a simulated list, with the storage its pointers reach.
struct SimulatedEntry {
    ifaddrs entry{};
    sockaddr_in address{};
    std::string name;
};

struct State {
    std::mutex mutex;
    std::optional<std::vector<NetworkInterfaces::Interface>> simulated;
    bool fails = false;
    // Lists handed out from a simulation, so that freeing tells them from the system's.
    std::set<const ifaddrs*> simulatedLists;
};

State& state() {
    static State* shared = new State;
    return *shared;
}

ifaddrs* buildList(const std::vector<NetworkInterfaces::Interface>& interfaces) {
    ifaddrs* head = nullptr;
    ifaddrs** tail = &head;
    for (const auto& interface : interfaces) {
        auto* made = new SimulatedEntry;
        made->name = interface.name;
        // Points into the entry's own copy of the name, so the list outlives a change of the
        // simulated interfaces.
        made->entry.ifa_name = made->name.data();
        made->entry.ifa_flags = IFF_UP | IFF_RUNNING;
        // Text that inet_pton cannot parse counts as no address: ifa_addr stays null and the entry
        // is still listed.
        if (!interface.ipv4Address.empty() && inet_pton(AF_INET, interface.ipv4Address.c_str(), &made->address.sin_addr) == 1) {
            made->address.sin_family = AF_INET;
            made->entry.ifa_addr = reinterpret_cast<sockaddr*>(&made->address);
        }
        // The entry is the first member, so the list's pointer is the entry's own.
        *tail = &made->entry;
        tail = &made->entry.ifa_next;
    }
    return head;
}

void freeList(ifaddrs* list) {
    while (list) {
        ifaddrs* next = list->ifa_next;
        delete reinterpret_cast<SimulatedEntry*>(list);
        list = next;
    }
}

}  // namespace

int NetworkInterfaces::getInterfaceAddresses(ifaddrs** list) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    *list = nullptr;
    if (s.fails) return -1;
    if (!s.simulated) return getifaddrs(list);
    *list = buildList(*s.simulated);
    // An empty simulation succeeds with a null list, which needs no record because freeing null
    // returns at once.
    if (*list) s.simulatedLists.insert(*list);
    return 0;
}

void NetworkInterfaces::freeInterfaceAddresses(ifaddrs* list) {
    if (!list) return;
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (s.simulatedLists.erase(list)) {
        freeList(list);
    } else {
        freeifaddrs(list);
    }
}

void NetworkInterfaces::setSimulatedInterfaces(std::optional<std::vector<Interface>> interfaces) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.simulated = std::move(interfaces);
    // A failure left set would hide the new interfaces, since it is checked first.
    s.fails = false;
}

void NetworkInterfaces::setSimulatedFailure(bool fails) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.fails = fails;
}

void NetworkInterfaces::reset() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // simulatedLists stays, as lists still out must reach freeList rather than freeifaddrs.
    s.simulated.reset();
    s.fails = false;
}
