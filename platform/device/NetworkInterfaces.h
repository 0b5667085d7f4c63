#pragma once

#include <optional>
#include <string>
#include <vector>

struct ifaddrs;

// The machine's network interfaces as the system lists them (getifaddrs), or a list that a test or
// the demo puts in their place: a Linux machine has no "en0" Wi-Fi interface, so code that looks for
// one finds it only in a simulated list. Safe to use from any thread.
class NetworkInterfaces {
public:
    struct Interface {
        std::string name;
        std::string ipv4Address;   // dotted text; empty gives an entry without an address
    };

    // As getifaddrs: 0 and a list that freeInterfaceAddresses releases, or -1 and no list (also while
    // a simulated failure is set).
    static int getInterfaceAddresses(ifaddrs** list);
    static void freeInterfaceAddresses(ifaddrs* list);

    // Every later listing gives these interfaces (up and running, in this order); nullopt returns to
    // the machine's own.
    static void setSimulatedInterfaces(std::optional<std::vector<Interface>> interfaces);
    // Every later listing fails, until cleared or until interfaces are simulated again.
    static void setSimulatedFailure(bool fails);
    // Back to the machine's own interfaces.
    static void reset();
};
