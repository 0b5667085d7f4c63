/*
 * Checks that a simulated set of network interfaces stands in for the machine's own in a
 * getifaddrs-style listing. The tests set the simulation through static calls, then read it back
 * through listing() or straight from the raw list. The simulated state outlives each call: a list
 * stays in force until another replaces it or reset() is called.
 */
#include "platform/device/NetworkInterfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The names and IPv4 texts of a listing ("" for an entry without an address), as a reader sees them.
std::vector<std::pair<std::string, std::string>> listing() {
    std::vector<std::pair<std::string, std::string>> seen;
    ifaddrs* list = nullptr;
    // A failed call and an empty list both come back as an empty vector, so tests that must tell
    // them apart check the return code themselves.
    if (NetworkInterfaces::getInterfaceAddresses(&list) != 0) return seen;
    for (const ifaddrs* item = list; item; item = item->ifa_next) {
        std::string address;
        if (item->ifa_addr && item->ifa_addr->sa_family == AF_INET) {
            char text[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(item->ifa_addr)->sin_addr, text, sizeof text);
            address = text;
        }
        EXPECT_TRUE(item->ifa_flags & IFF_UP);
        seen.emplace_back(item->ifa_name, address);
    }
    // The texts were copied into strings above, so nothing in the result points into the released
    // list.
    NetworkInterfaces::freeInterfaceAddresses(list);
    return seen;
}

TEST(NetworkInterfacesTest, ASimulatedListReplacesTheMachinesUntilReset) {
    NetworkInterfaces::setSimulatedInterfaces(std::vector<NetworkInterfaces::Interface>{
        {"lo0", "127.0.0.1"}, {"en0", "10.20.30.40"}, {"en1", ""}, {"en2", "not an address"}});
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"lo0", "127.0.0.1"}, {"en0", "10.20.30.40"}, {"en1", ""}, {"en2", ""}};
    EXPECT_EQ(listing(), expected);

    NetworkInterfaces::setSimulatedInterfaces(std::vector<NetworkInterfaces::Interface>{});
    // Starts as a non-null dummy, so the null seen below must have been written by the call.
    ifaddrs* list = reinterpret_cast<ifaddrs*>(1);
    EXPECT_EQ(NetworkInterfaces::getInterfaceAddresses(&list), 0);
    EXPECT_EQ(list, nullptr) << "no interfaces: an empty list";

    NetworkInterfaces::reset();
    ASSERT_EQ(NetworkInterfaces::getInterfaceAddresses(&list), 0) << "the machine's own listing";
    NetworkInterfaces::freeInterfaceAddresses(list);
}

TEST(NetworkInterfacesTest, ASimulatedFailureListsNothing) {
    NetworkInterfaces::setSimulatedInterfaces(std::vector<NetworkInterfaces::Interface>{{"en0", "10.0.0.2"}});
    NetworkInterfaces::setSimulatedFailure(true);
    ifaddrs* list = nullptr;
    EXPECT_EQ(NetworkInterfaces::getInterfaceAddresses(&list), -1);
    EXPECT_EQ(list, nullptr);
    // Failure is a separate switch: turning it off brings back the one interface set above.
    NetworkInterfaces::setSimulatedFailure(false);
    EXPECT_EQ(listing().size(), 1u);
}

}  // namespace
