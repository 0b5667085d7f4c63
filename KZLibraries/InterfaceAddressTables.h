#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The four process-wide tables that a listing of the machine's IPv4 interfaces fills, index by
// index in the order of collection: interface names, dotted address texts, hardware address texts
// and addresses as 32-bit numbers in network byte order. They hold 32 entries; what a machine has
// beyond that is left out, never written past the end. Safe to use from any thread.
class InterfaceAddressTables {
public:
    static constexpr size_t capacity = 32;

    struct Entry {
        std::string name;
        std::string addressText;
        std::string hardwareAddress;   // empty until one is found
        uint32_t address = 0;
    };

    static InterfaceAddressTables& shared();

    void reset();
    // The name, address-text and address tables; the hardware table stays.
    void resetIPAddresses();
    void resetHardwareAddresses();
    // Into the next free entry; false, storing nothing, when the tables are full.
    bool addIPAddress(std::string name, std::string addressText, uint32_t address);
    // Into the first entry of that name whose hardware address is still empty; false when none.
    bool setHardwareAddress(std::string_view name, std::string text);

    size_t count() const;
    std::vector<Entry> entries() const;   // the filled ones, in table order

private:
    mutable std::mutex mutex_;
    size_t count_ = 0;
    std::array<std::string, capacity> names_;
    std::array<std::string, capacity> addressTexts_;
    std::array<std::string, capacity> hardwareAddresses_;
    std::array<uint32_t, capacity> addresses_{};
};

// The C helpers over the shared tables, in the order deviceIPAdress calls them. Each collection
// opens an IPv4 datagram socket and asks for the interface configuration list; when that fails it
// prints "socket failed" or "ioctl error" to the standard error stream and collects nothing.
void ResetInterfaceAddressTables();
// The first IPv4 address of each interface that is up ("eth0:1" counts as "eth0").
void CollectInterfaceIPAddresses();
// "AA:BB:CC:DD:EE:FF" of each collected interface that has a link-level address.
void CollectInterfaceHardwareAddresses();

// The walks behind the two collections, over an interface configuration list as the socket request
// fills it (whole ifreq records). The callbacks answer the per-interface requests: whether the
// interface is up, and its six-byte link-level address when it has one.
using InterfaceIsUp = std::function<bool(const std::string& name)>;
using InterfaceHardwareAddress = std::function<std::optional<std::array<uint8_t, 6>>(const std::string& name)>;
void CollectInterfaceIPAddressesFromList(InterfaceAddressTables& tables, const char* list, size_t length,
                                         const InterfaceIsUp& isUp);
void CollectInterfaceHardwareAddressesFromList(InterfaceAddressTables& tables, const char* list, size_t length,
                                               const InterfaceHardwareAddress& hardwareAddress);
