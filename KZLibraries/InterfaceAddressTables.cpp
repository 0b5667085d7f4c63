/*
 * Collects the IPv4 and hardware addresses of the machine's network interfaces into one table
 * shared by the process. Each collector opens a socket, reads the kernel's interface list into a
 * stack buffer and hands it to a FromList function, which walks the entries and asks a callback
 * for flags or hardware address. The IP collection creates the rows and the hardware collection
 * fills in rows of the same name, so the IP collection has to run first. The table's methods lock
 * its mutex themselves.
 */
#include "KZLibraries/InterfaceAddressTables.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include <arpa/inet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/foundation/NSString.h"

// ---------------------------------------------------------------------------------------------------
// Tables

InterfaceAddressTables& InterfaceAddressTables::shared() {
    // Made on the first call; the language makes that first construction thread-safe.
    static InterfaceAddressTables tables;
    return tables;
}

// Each half takes the lock by itself, so another thread can read the table between the two.
void InterfaceAddressTables::reset() {
    resetIPAddresses();
    resetHardwareAddresses();
}

void InterfaceAddressTables::resetIPAddresses() {
    std::lock_guard lock(mutex_);
    names_.fill({});
    addressTexts_.fill({});
    addresses_.fill(0);
    // Hardware texts are left in place here, so a new IP collection has to be followed by a new
    // hardware collection for the rows to match.
    count_ = 0;
}

void InterfaceAddressTables::resetHardwareAddresses() {
    std::lock_guard lock(mutex_);
    hardwareAddresses_.fill({});
}

bool InterfaceAddressTables::addIPAddress(std::string name, std::string addressText, uint32_t address) {
    std::lock_guard lock(mutex_);
    // A full table refuses the row, and the false ends the collector's walk over the list.
    if (count_ >= capacity) return false;
    names_[count_] = std::move(name);
    addressTexts_[count_] = std::move(addressText);
    addresses_[count_] = address;
    ++count_;
    return true;
}

bool InterfaceAddressTables::setHardwareAddress(std::string_view name, std::string text) {
    std::lock_guard lock(mutex_);
    for (size_t i = 0; i < count_; ++i) {
        // Fills the first row of that name that has no text yet. A name without a row, such as an
        // interface that was down, gives false, and so does a repeated entry whose row is already
        // filled.
        if (names_[i] == name && hardwareAddresses_[i].empty()) {
            hardwareAddresses_[i] = std::move(text);
            return true;
        }
    }
    return false;
}

size_t InterfaceAddressTables::count() const {
    std::lock_guard lock(mutex_);
    return count_;
}

// Returns copies made under one lock, so the caller's list stays as it is when the table is reset
// or filled again.
std::vector<InterfaceAddressTables::Entry> InterfaceAddressTables::entries() const {
    std::lock_guard lock(mutex_);
    std::vector<Entry> filled;
    filled.reserve(count_);
    for (size_t i = 0; i < count_; ++i) {
        filled.push_back(Entry{names_[i], addressTexts_[i], hardwareAddresses_[i], addresses_[i]});
    }
    return filled;
}

// ---------------------------------------------------------------------------------------------------
// Walks over an interface configuration list

namespace {

// Bytes for the interface list. An ifreq takes 40 bytes on 64-bit Linux, so 100 entries fit; the
// kernel leaves out what does not.
constexpr size_t kListBufferSize = 4000;

// The entry's name; the kernel does not terminate one that fills the whole field.
std::string nameOf(const ifreq& entry) {
    return std::string(entry.ifr_name, strnlen(entry.ifr_name, IFNAMSIZ));
}

// Linux lays the list out as whole ifreq records, without the BSD address length. Entries are
// copied out, since the buffer carries no alignment promise.
template <class Visit>
void forEachEntry(const char* list, size_t length, Visit visit) {
    // An incomplete record at the end is not read: with 40-byte records, a length of 100 gives
    // offsets 0 and 40, since 80 + 40 is past the end. A visitor ends the walk by returning false.
    for (size_t offset = 0; offset + sizeof(ifreq) <= length; offset += sizeof(ifreq)) {
        ifreq entry;
        std::memcpy(&entry, list + offset, sizeof entry);
        if (!visit(entry)) return;
    }
}

// An IPv4 datagram socket and the interface list into the caller's buffer; the socket, or -1
// after printing why there is none.
int openInterfaceList(char (&buffer)[kListBufferSize], size_t& length) {
    const int socketDescriptor = socket(AF_INET, SOCK_DGRAM, 0);
    if (socketDescriptor < 0) {
        perror("socket failed");
        return -1;
    }
    ifconf configuration{};
    configuration.ifc_len = int(sizeof buffer);
    configuration.ifc_buf = buffer;
    if (ioctl(socketDescriptor, SIOCGIFCONF, &configuration) < 0) {
        perror("ioctl error");
        close(socketDescriptor);
        return -1;
    }
    // The call has replaced the buffer's size with the number of bytes it filled. The caller now
    // owns the socket and must close it.
    length = size_t(configuration.ifc_len);
    return socketDescriptor;
}

ifreq requestFor(const std::string& name) {
    ifreq request{};
    // Copies at most 15 bytes, so the zeroed field keeps its terminating null even for a longer
    // name.
    std::memcpy(request.ifr_name, name.data(), std::min(name.size(), size_t(IFNAMSIZ - 1)));
    return request;
}

}  // namespace

void CollectInterfaceIPAddressesFromList(InterfaceAddressTables& tables, const char* list, size_t length,
                                         const InterfaceIsUp& isUp) {
    tables.resetIPAddresses();
    std::string lastName;
    forEachEntry(list, length, [&](const ifreq& entry) {
        if (entry.ifr_addr.sa_family != AF_INET) return true;
        std::string name = nameOf(entry);
        // An alias counts as its interface: "eth0:1" becomes "eth0" and is skipped when it
        // directly follows "eth0". A name without a colon stays whole.
        name = name.substr(0, name.find(':'));
        // An interface with several addresses is listed once per address; its first one counts.
        if (name == lastName) return true;
        // Remembered before the check for being up, so the further entries of an interface that is
        // down are skipped without asking again.
        lastName = name;
        if (!isUp(name)) return true;

        sockaddr_in address;
        std::memcpy(&address, &entry.ifr_addr, sizeof address);
        char text[INET_ADDRSTRLEN] = {};
        if (!inet_ntop(AF_INET, &address.sin_addr, text, sizeof text)) return true;
        try {
            // The number stays in network byte order, as the socket structure holds it. False from
            // a full table stops the walk.
            return tables.addIPAddress(std::move(name), text, address.sin_addr.s_addr);
        } catch (const std::bad_alloc&) {
            return false;   // keep what was collected so far
        }
    });
}

void CollectInterfaceHardwareAddressesFromList(InterfaceAddressTables& tables, const char* list, size_t length,
                                               const InterfaceHardwareAddress& hardwareAddress) {
    tables.resetHardwareAddresses();
    forEachEntry(list, length, [&](const ifreq& entry) {
        const std::string name = nameOf(entry);
        // Asked with the full name, alias part included, whereas the rows hold names cut at the
        // colon; an alias entry therefore finds no row.
        const auto bytes = hardwareAddress(name);
        if (!bytes) return true;
        const auto& b = *bytes;
        try {
            // The bytes 0, 26, 43, 60, 77, 94 become "00:1A:2B:3C:4D:5E". The result is ignored,
            // because an entry without a free row must not end the walk.
            tables.setHardwareAddress(name, NSString::stringWithFormat("%02X:%02X:%02X:%02X:%02X:%02X", b[0], b[1],
                                                                       b[2], b[3], b[4], b[5]));
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    });
}

// ---------------------------------------------------------------------------------------------------
// The machine's interfaces

void ResetInterfaceAddressTables() {
    InterfaceAddressTables::shared().reset();
}

void CollectInterfaceIPAddresses() {
    InterfaceAddressTables& tables = InterfaceAddressTables::shared();
    tables.resetIPAddresses();
    char buffer[kListBufferSize] = {};
    size_t length = 0;
    const int socketDescriptor = openInterfaceList(buffer, length);
    // Without a list the table stays empty, as it was reset above.
    if (socketDescriptor < 0) return;
    // The socket is captured for the flag queries, so it has to stay open until the walk is over.
    CollectInterfaceIPAddressesFromList(tables, buffer, length, [socketDescriptor](const std::string& name) {
        ifreq request = requestFor(name);
        // Flags that cannot be read say nothing about the interface being up.
        return ioctl(socketDescriptor, SIOCGIFFLAGS, &request) == 0 && (request.ifr_flags & IFF_UP) != 0;
    });
    close(socketDescriptor);
}

void CollectInterfaceHardwareAddresses() {
    InterfaceAddressTables& tables = InterfaceAddressTables::shared();
    tables.resetHardwareAddresses();
    char buffer[kListBufferSize] = {};
    size_t length = 0;
    const int socketDescriptor = openInterfaceList(buffer, length);
    if (socketDescriptor < 0) return;
    CollectInterfaceHardwareAddressesFromList(
        tables, buffer, length, [socketDescriptor](const std::string& name) -> std::optional<std::array<uint8_t, 6>> {
            // A fresh request for each name, since the kernel writes its answer into the same
            // structure.
            ifreq request = requestFor(name);
            if (ioctl(socketDescriptor, SIOCGIFHWADDR, &request) != 0) return std::nullopt;
            // Only Ethernet-style link-level addresses have the six bytes; loopback has none.
            if (request.ifr_hwaddr.sa_family != ARPHRD_ETHER) return std::nullopt;
            std::array<uint8_t, 6> bytes{};
            std::memcpy(bytes.data(), request.ifr_hwaddr.sa_data, bytes.size());
            return bytes;
        });
    close(socketDescriptor);
}
