/*
 * Checks how the device helper makes and keeps an identifier, picks IP addresses and names the
 * Wi-Fi network. The identifier tests run on a temporary home and a manual clock, and read the
 * keychain directly to compare what was returned with what was saved. The address tests build the
 * system's own list structures in memory, so that the walking and filtering code runs on known
 * interfaces; two tests use the real machine and check only what holds on it. The network tests
 * set the captive network state and read it back through the helper.
 */
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/InterfaceAddressTables.h"
#include "KZLibraries/KZDeviceHelper.h"
#include "platform/device/CaptiveNetwork.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/KeychainItemStore.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "tests/support/TestHome.h"

namespace {

// Accepts the shape of an MD5 digest in text: 32 characters, none outside 0-9 and a-f. It is used
// where the exact value is not predicted.
bool isLowerHex32(const std::string& text) {
    return text.size() == 32 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

class DeviceIdentifierTest : public ::testing::Test {
protected:
    // Reads the keychain item without going through the helper, so a test can tell a saved
    // identifier from one that was merely returned. A missing item gives nullopt, which differs
    // from an item holding no bytes.
    std::optional<std::string> stored() const {
        const auto data = KeychainItemStore::shared()->item("DeviceIdentifierKeyChain", "");
        if (!data) return std::nullopt;
        return std::string(data->begin(), data->end());
    }

    TestHome home;
    // The time is part of the identifier, so it stands still until a test advances it. The
    // fraction .123 makes the millisecond part visible: 1481500800.123 s becomes 1481500800123.
    std::shared_ptr<ManualClock> clock = ManualClock::installNew(1481500800.123);
};

TEST_F(DeviceIdentifierTest, IsMadeOnceFromBundleTimeAndRandomDigitsAndKeptAcrossRuns) {
    // The recipe: bundle identifier, milliseconds since 1970 ("%f"), then four random digits
    // from the C generator seeded with the whole seconds.
    std::srand(1481500800);
    // The test draws its number from the same seed before the helper runs. The two can agree only
    // if the helper seeds the generator again, since this call has already used up the first
    // number. "%.4d" pads with zeros, so 7 would be written as 0007.
    const std::string expected = KZLibraries::MD5String(
        NSBundle::mainBundle()->bundleIdentifier() + "1481500800123.000000" +
        NSString::stringWithFormat("%.4d", std::rand() % 10000));

    const std::string identifier = KZDeviceHelper::deviceIdentifier();
    EXPECT_EQ(identifier, expected);
    EXPECT_EQ(stored(), identifier);

    // A newly made identifier would contain a later time and so differ; equality after the advance
    // shows that the saved one was returned.
    clock->advance(5);
    EXPECT_EQ(KZDeviceHelper::deviceIdentifier(), identifier);
    KeychainItemStore::resetShared();   // a later run reads it back from the file
    EXPECT_EQ(KZDeviceHelper::deviceIdentifier(), identifier);
}

TEST_F(DeviceIdentifierTest, ARemovedOrDamagedItemIsReplacedByANewIdentifier) {
    const std::string first = KZDeviceHelper::deviceIdentifier();
    ASSERT_TRUE(KeychainItemStore::shared()->removeItem("DeviceIdentifierKeyChain", ""));
    // One millisecond is enough for a new value. The whole second, and with it the seed and the
    // four digits, stays the same, so without this step the replacement would equal the first
    // identifier.
    clock->advance(0.001);
    const std::string second = KZDeviceHelper::deviceIdentifier();
    EXPECT_TRUE(isLowerHex32(second));
    EXPECT_NE(second, first);
    EXPECT_EQ(stored(), second);

    // Whatever else the item holds would go out in a request header as it stands.
    const std::string damaged = "0123\r\nx-http-token: forged";
    // This item is present and readable but is not 32 hex digits, so presence alone must not be
    // enough for the helper to return it.
    KeychainItemStore::shared()->setItem("DeviceIdentifierKeyChain", "", NSData(damaged.begin(), damaged.end()));
    clock->advance(0.001);
    const std::string third = KZDeviceHelper::deviceIdentifier();
    EXPECT_TRUE(isLowerHex32(third));
    EXPECT_EQ(stored(), third);
}

TEST_F(DeviceIdentifierTest, AKeychainThatCannotBeWrittenGivesAFreshIdentifierEachTime) {
    // A file where the keychain's folder belongs: nothing can be saved.
    const auto folder = std::filesystem::path(home.path()) / "Library" / "Keychains";
    // The folder has to go first, because a file cannot be created under a name that a directory
    // holds.
    std::filesystem::remove_all(folder);
    std::ofstream(folder) << "not a folder";
    // Drops the shared store, so that the next use starts from the blocked path rather than from
    // state set up before it.
    KeychainItemStore::resetShared();

    const std::string first = KZDeviceHelper::deviceIdentifier();
    clock->advance(0.001);
    const std::string second = KZDeviceHelper::deviceIdentifier();
    EXPECT_TRUE(isLowerHex32(first));
    EXPECT_TRUE(isLowerHex32(second));
    // With nothing saved, the second call makes its own identifier from the advanced clock.
    EXPECT_NE(first, second);
    EXPECT_EQ(stored(), std::nullopt);
}

// ---------------------------------------------------------------------------------------------------
// Interface addresses

// A getifaddrs-style list built by the test.
class FakeInterfaceList {
public:
    // Appends one entry and returns the list for chaining. AF_INET needs an address text; AF_INET6
    // gets an address structure with only its family set; another family, such as 0, leaves
    // ifa_addr null, as getifaddrs may do for an interface without an address.
    FakeInterfaceList& add(const char* name, int family, const char* address = nullptr) {
        auto node = std::make_unique<Node>();
        // Copies at most IFNAMSIZ - 1 characters into a zeroed buffer, so the name stays
        // terminated even when it is cut.
        std::strncpy(node->name, name, sizeof node->name - 1);
        node->item.ifa_name = node->name;
        if (family == AF_INET) {
            node->address.sin_family = AF_INET;
            inet_pton(AF_INET, address, &node->address.sin_addr);
            node->item.ifa_addr = reinterpret_cast<sockaddr*>(&node->address);
        } else if (family == AF_INET6) {
            node->address6.sin6_family = AF_INET6;
            node->item.ifa_addr = reinterpret_cast<sockaddr*>(&node->address6);
        }
        // Must come before the push_back, while back() is still the previous node.
        if (!nodes_.empty()) nodes_.back()->item.ifa_next = &node->item;
        nodes_.push_back(std::move(node));
        return *this;
    }
    // The first entry, or null for an empty list. The entries belong to this object and are valid
    // only while it lives.
    const ifaddrs* head() const { return nodes_.empty() ? nullptr : &nodes_.front()->item; }

private:
    // Keeps an entry together with the name and address its pointers refer to.
    struct Node {
        ifaddrs item{};
        char name[IFNAMSIZ] = {};
        sockaddr_in address{};
        sockaddr_in6 address6{};
    };
    // Nodes are allocated one by one because they point into themselves and at each other; growing
    // the vector moves the owning pointers but not the nodes.
    std::vector<std::unique_ptr<Node>> nodes_;
};

TEST(WiFiAddressTest, TheLastIPv4AddressOfEn0OrError) {
    FakeInterfaceList list;
    list.add("lo0", AF_INET, "127.0.0.1")
        .add("en0", AF_INET6)
        .add("en0", AF_INET, "10.0.0.2")
        .add("en1", AF_INET, "10.9.9.9")
        .add("en0", 0)   // an entry without an address
        .add("en0", AF_INET, "10.0.0.3")
        .add("en00", AF_INET, "10.0.0.4");
    EXPECT_EQ(KZDeviceHelper::wifiAddressInList(list.head()), "10.0.0.3");

    FakeInterfaceList noWiFi;
    // en0 is present here, but only with IPv6, which is not enough.
    noWiFi.add("lo0", AF_INET, "127.0.0.1").add("en0", AF_INET6).add("pdp_ip0", AF_INET, "10.1.1.1");
    EXPECT_EQ(KZDeviceHelper::wifiAddressInList(noWiFi.head()), "error");
    EXPECT_EQ(KZDeviceHelper::wifiAddressInList(nullptr), "error");
}

TEST(WiFiAddressTest, AMachineWithoutEn0AnswersError) {
    // if_nametoindex gives 0 when no interface has that name. On a machine with an en0 the answer
    // depends on its network, so the test is skipped.
    if (if_nametoindex("en0") != 0) GTEST_SKIP() << "this machine has an en0";
    EXPECT_EQ(KZDeviceHelper::localWiFiIPAddress(), "error");
}

// An interface configuration list as the socket request fills it.
class FakeConfigurationList {
public:
    // Appends one fixed-size record. The address is stored in IPv4 form whatever the family says,
    // so an entry marked AF_INET6 still holds a readable IPv4 address and is left out only if the
    // reader checks the family.
    FakeConfigurationList& add(const char* name, const char* address, int family = AF_INET) {
        ifreq entry{};
        std::strncpy(entry.ifr_name, name, IFNAMSIZ);   // a 16-character name fills the field
        sockaddr_in in{};
        in.sin_family = sa_family_t(family);
        inet_pton(AF_INET, address, &in.sin_addr);
        std::memcpy(&entry.ifr_addr, &in, sizeof in);
        entries_.push_back(entry);
        return *this;
    }
    // Points into the vector, so take it after the last add: a further one may move the records.
    const char* data() const { return reinterpret_cast<const char*>(entries_.data()); }
    // In bytes, not in records.
    size_t length() const { return entries_.size() * sizeof(ifreq); }

private:
    std::vector<ifreq> entries_;
};

std::vector<std::string> names(const InterfaceAddressTables& tables) {
    std::vector<std::string> result;
    for (const auto& entry : tables.entries()) result.push_back(entry.name);
    return result;
}

TEST(InterfaceAddressTablesTest, CollectsTheFirstIPv4AddressOfEachInterfaceThatIsUp) {
    FakeConfigurationList list;
    list.add("lo", "127.0.0.1")
        .add("eth0", "10.2.3.4")
        .add("eth0", "10.2.3.5")          // the same interface again
        .add("eth0:1", "10.2.3.6")        // an alias counts as its interface
        .add("docker0", "172.17.0.1")     // down
        .add("tun0", "10.8.0.1", AF_INET6)
        .add("wlan0", "192.168.1.20")
        .add("averyveryverylong", "10.7.7.7");
    InterfaceAddressTables tables;
    // The callback takes the place of the system's flag request, so the test decides which
    // interface is up.
    CollectInterfaceIPAddressesFromList(tables, list.data(), list.length(),
                                        [](const std::string& name) { return name != "docker0"; });

    const auto entries = tables.entries();
    ASSERT_EQ(entries.size(), 4u);
    // Eight records leave four names: the repeated eth0 and its alias fold into one entry, docker0
    // is down and tun0 has the wrong family. The 17-character name was cut to 16 and fills its
    // field without a terminator, so the reader must stop at the field's end.
    EXPECT_EQ(names(tables), (std::vector<std::string>{"lo", "eth0", "wlan0", "averyveryverylon"}));
    EXPECT_EQ(entries[1].addressText, "10.2.3.4");
    EXPECT_EQ(entries[1].address, inet_addr("10.2.3.4"));   // network byte order
    EXPECT_EQ(entries[2].addressText, "192.168.1.20");
    EXPECT_EQ(entries[3].addressText, "10.7.7.7");
}

TEST(InterfaceAddressTablesTest, MoreInterfacesThanTheTablesHoldStopAtTheLastEntry) {
    FakeConfigurationList list;
    for (int i = 0; i < 40; ++i) {
        list.add(("if" + std::to_string(i)).c_str(), ("10.0.0." + std::to_string(i + 1)).c_str());
    }
    InterfaceAddressTables tables;
    int flagRequests = 0;
    const auto isUp = [&](const std::string&) { ++flagRequests; return true; };
    CollectInterfaceIPAddressesFromList(tables, list.data(), list.length(), isUp);
    ASSERT_EQ(tables.count(), InterfaceAddressTables::capacity);
    // Counting from if0, the 32nd and last entry is if31.
    EXPECT_EQ(tables.entries().back().name, "if31");
    EXPECT_EQ(flagRequests, 33);   // the walk ends at the first entry that no longer fits

    // A second collection starts again rather than adding to the first.
    CollectInterfaceIPAddressesFromList(tables, list.data(), list.length(), isUp);
    EXPECT_EQ(tables.count(), InterfaceAddressTables::capacity);
    EXPECT_EQ(tables.entries().front().name, "if0");
    // A full table refuses the entry and says so instead of overwriting one.
    EXPECT_FALSE(tables.addIPAddress("extra", "10.0.0.99", 0));
}

TEST(InterfaceAddressTablesTest, HardwareAddressesJoinTheirInterfacesAndStayEmptyWithoutOne) {
    FakeConfigurationList list;
    list.add("lo", "127.0.0.1").add("eth0", "10.2.3.4").add("wlan0", "10.0.0.7").add("eth0", "10.2.3.5");
    InterfaceAddressTables tables;
    CollectInterfaceIPAddressesFromList(tables, list.data(), list.length(), [](const std::string&) { return true; });
    // Filled in beforehand to show that collecting replaces old values. Setting an address only
    // fills an empty one, so this text would stay if the collection did not clear it first.
    tables.setHardwareAddress("wlan0", "stale");
    CollectInterfaceHardwareAddressesFromList(
        tables, list.data(), list.length(), [](const std::string& name) -> std::optional<std::array<uint8_t, 6>> {
            if (name == "eth0") return std::array<uint8_t, 6>{0x00, 0x1b, 0xa2, 0x0c, 0xde, 0xff};
            if (name == "wlan0") return std::array<uint8_t, 6>{0xf0, 0x18, 0x98, 0x01, 0x02, 0x03};
            return std::nullopt;
        });
    // eth0 is listed again after wlan0, so it has two entries, and each gets the address once.
    const auto entries = tables.entries();
    ASSERT_EQ(entries.size(), 4u);
    // The lookup has no address for lo, which leaves its text empty.
    EXPECT_EQ(entries[0].hardwareAddress, "");
    // Each byte becomes two upper-case digits: 0x0c gives 0C and 0x1b gives 1B.
    EXPECT_EQ(entries[1].hardwareAddress, "00:1B:A2:0C:DE:FF");
    EXPECT_EQ(entries[2].hardwareAddress, "F0:18:98:01:02:03");
    EXPECT_EQ(entries[3].hardwareAddress, "00:1B:A2:0C:DE:FF");
    EXPECT_FALSE(tables.setHardwareAddress("eth0", "11:11:11:11:11:11"));   // none left empty
}

TEST(InterfaceAddressTablesTest, TheDeviceAddressIsTheFirstThatIsNotLoopbackPrivate192OrBroadcast) {
    FakeConfigurationList list;
    list.add("lo", "127.0.0.1").add("wlan0", "192.168.1.20").add("bcast", "255.255.255.255")
        .add("eth0", "10.2.3.4").add("eth1", "8.8.8.8");
    InterfaceAddressTables tables;
    const auto allUp = [](const std::string&) { return true; };
    CollectInterfaceIPAddressesFromList(tables, list.data(), list.length(), allUp);
    // Three entries are passed over, then eth0 wins over eth1 by order. A 10.x address is
    // accepted, although it is private too.
    EXPECT_EQ(KZDeviceHelper::firstUsableIPAddress(tables), "10.2.3.4");

    FakeConfigurationList none;
    none.add("lo", "127.0.0.1").add("wlan0", "192.168.1.20");
    CollectInterfaceIPAddressesFromList(tables, none.data(), none.length(), allUp);
    EXPECT_EQ(KZDeviceHelper::firstUsableIPAddress(tables), std::nullopt);
}

TEST(InterfaceAddressTablesTest, TheMachinesOwnInterfacesFillTheSharedTables) {
    // Must come first, as this call fills the shared tables read below. What they hold depends on
    // the machine, so the checks compare text with number and the answer with the tables, and
    // accept an empty result.
    const std::optional<std::string> address = KZDeviceHelper::deviceIPAdress();
    const auto entries = InterfaceAddressTables::shared().entries();
    EXPECT_LE(entries.size(), InterfaceAddressTables::capacity);
    for (const auto& entry : entries) {
        in_addr parsed{};
        EXPECT_EQ(inet_pton(AF_INET, entry.addressText.c_str(), &parsed), 1) << entry.addressText;
        EXPECT_EQ(parsed.s_addr, entry.address);
    }
    EXPECT_EQ(address, KZDeviceHelper::firstUsableIPAddress(InterfaceAddressTables::shared()));
}

// ---------------------------------------------------------------------------------------------------
// Wi-Fi network name

class NetworkNameTest : public ::testing::Test {};

TEST_F(NetworkNameTest, WithoutWiFiThereIsNoInformationAndAnEmptyName) {
    EXPECT_TRUE(KZDeviceHelper::SSIDInfo().isNil());
    EXPECT_EQ(KZDeviceHelper::SSIDName(), "");

    // Information is set for en0 without listing it as a supported interface, so the helper does
    // not look at it.
    CaptiveNetwork::setCurrentNetworkInfo("en0", Value::dictionary({{"SSID", "Parlowind"}}));
    EXPECT_EQ(KZDeviceHelper::SSIDName(), "") << "a network on an interface that is not Wi-Fi";
}

TEST_F(NetworkNameTest, TheFirstWiFiInterfaceWithInformationNamesTheNetwork) {
    CaptiveNetwork::setSupportedInterfaces({"en0", "en1", "en2"});
    // An empty dictionary counts as no information, so the search goes on to en1. en2 has a name
    // as well but comes later.
    CaptiveNetwork::setCurrentNetworkInfo("en0", Value::dictionary());
    CaptiveNetwork::setCurrentNetworkInfo("en1", Value::dictionary({{"BSSID", "0:1b:2:c:de:ff"}, {"SSID", "Molvane_Free_WIFI"}}));
    CaptiveNetwork::setCurrentNetworkInfo("en2", Value::dictionary({{"SSID", "Parlowind"}}));
    EXPECT_EQ(KZDeviceHelper::SSIDInfo()["BSSID"], Value("0:1b:2:c:de:ff"));
    EXPECT_EQ(KZDeviceHelper::SSIDName(), "Molvane_Free_WIFI");

    CaptiveNetwork::setCurrentNetworkInfo("en1", Value());   // left the network
    EXPECT_EQ(KZDeviceHelper::SSIDName(), "Parlowind");
    // The choice depends on there being any information, not on a name, so this network is still
    // reported while its name is empty.
    CaptiveNetwork::setCurrentNetworkInfo("en2", Value::dictionary({{"BSSID", "0:1b:2:c:de:ff"}}));
    EXPECT_FALSE(KZDeviceHelper::SSIDInfo().isNil());
    EXPECT_EQ(KZDeviceHelper::SSIDName(), "") << "information without a name";
}

}  // namespace
