/*
 * Archives values to bytes and reads them back, checking that a graph returns with its kinds,
 * order and sharing, and that damaged bytes give nil and a stated reason. Sound values go through
 * roundTrip() and are compared by sameValue(). Faulty archives go through failureOf(), with
 * sealed() putting a correct header before a hand-written body so that the reader's checks of the
 * body itself are reached. An archive is a 20-byte header, then a body that lists the objects,
 * members ahead of their containers, and after them the top-level keys, which name objects by
 * index.
 */
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSKeyedUnarchiver.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/KeyedArchiveFormat.h"

namespace {

// Same kinds all the way down (isEqual alone takes 1 for YES and an immutable array for a mutable
// one), same values, reals by their bits.
::testing::AssertionResult sameValue(const Value& a, const Value& b, const std::string& path = "root") {
    // Kind and mutability are settled first, so the accessors below work on two values of one
    // kind. A difference is reported with its path: a wrong title in the second tab reads
    // "root.navs[1].title".
    if (a.type() != b.type()) return ::testing::AssertionFailure() << path << ": kinds differ";
    if (a.isMutable() != b.isMutable()) return ::testing::AssertionFailure() << path << ": mutability differs";
    switch (a.type()) {
    case Value::Type::Floating: {
        const double x = a.doubleValue(), y = b.doubleValue();
        // The bits are compared because == would fail a NaN that came back intact and would take
        // 0.0 for -0.0.
        if (std::memcmp(&x, &y, sizeof x) != 0) return ::testing::AssertionFailure() << path << ": reals differ";
        return ::testing::AssertionSuccess();
    }
    case Value::Type::Array:
        if (a.count() != b.count()) return ::testing::AssertionFailure() << path << ": counts differ";
        for (NSUInteger i = 0; i < a.count(); ++i)
            if (auto r = sameValue(a[i], b[i], path + "[" + std::to_string(i) + "]"); !r) return r;
        return ::testing::AssertionSuccess();
    case Value::Type::Dictionary:
        // The key lists are compared in order; once they match, each key looked up below is
        // present in both.
        if (a.allKeys() != b.allKeys()) return ::testing::AssertionFailure() << path << ": keys or their order differ";
        for (const auto& key : a.allKeys())
            if (auto r = sameValue(a[key], b[key], path + "." + key); !r) return r;
        return ::testing::AssertionSuccess();
    default:
        if (!a.isEqual(b) || a.stringValue() != b.stringValue() || a.dataValue() != b.dataValue())
            return ::testing::AssertionFailure() << path << ": " << a.description() << " ≠ " << b.description();
        return ::testing::AssertionSuccess();
    }
}

Value roundTrip(const Value& value) {
    // The code starts at 0 and a failed read changes it. That tells an archive of nil, which also
    // returns nil, from a failure.
    NSError error("", 0);
    const Value back = NSKeyedUnarchiver::unarchiveObjectWithData(NSKeyedArchiver::archivedDataWithRootObject(value), &error);
    EXPECT_EQ(error.code(), 0) << error.localizedDescription();
    return back;
}

// An archive around a body written by hand, with a correct header and checksum: what a faulty
// writer, or someone crafting a file, could leave behind.
NSData sealed(const NSData& body) {
    NSData out{'P', 'L', 'K', 'A', 1, 0, 0, 0};
    // The length goes least significant byte first: 17 is written as 17 and seven zeros. Widening
    // to 64 bits keeps the shift by 56 defined where size_t has 32.
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(uint64_t(body.size()) >> (8 * i)));
    // The checksum covers the body alone; 0x8cb35d30 is written as 30 5d b3 8c.
    const uint32_t crc = KeyedArchiveFormat::crc32(body.data(), body.size());
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(crc >> (8 * i)));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Checks what the failures have in common, the nil result, the domain and the code, and hands back
// the text, which is what tells one kind of damage from another.
std::string failureOf(const NSData& data) {
    NSError error("", 0);
    const Value value = NSKeyedUnarchiver::unarchiveObjectWithData(data, &error);
    EXPECT_TRUE(value.isNil());
    EXPECT_EQ(error.domain(), NSCocoaErrorDomain);
    EXPECT_EQ(error.code(), NSCoderReadCorruptError);
    return error.localizedDescription();
}

// A tab configuration as the start-up chain caches it, with every other kind of value around it.
Value everyKind() {
    // The explicit length of 7 keeps the zero byte and the "tail" after it; built from the pointer
    // alone, the string would end after two bytes.
    const std::string notUtf8("\xff\xfe\0tail", 7);
    return Value::mutableDictionary({
        {"version", Value("20160503")},
        {"navs", Value::mutableArray({Value::mutableDictionary({{"type", Value("home")}}),
                                      Value::mutableDictionary({{"type", Value("web")},
                                                                {"url", Value("http://m.example/event?a=1&b=2")},
                                                                {"title", Value("活动")}})})},
        {"background_color", Value("#F9F9F9")},
        {"img", Value("")},
        {"integers", Value::array({Value(0), Value(-1), Value(std::numeric_limits<long long>::max()),
                                   Value(std::numeric_limits<long long>::min())})},
        {"reals", Value::array({Value(30.5), Value(-0.0), Value(std::nan("")),
                                Value(std::numeric_limits<double>::infinity()), Value(1e-310)})},
        {"booleans", Value::array({Value(true), Value(false), Value(1)})},
        {"null", Value::null()},
        {"data", Value::data(NSData{0, 1, 0, 255})},
        {"date", Value(NSDate::dateWithTimeIntervalSince1970(1462204800.25))},
        {"bytes", Value(notUtf8)},
        {"empty", Value::dictionary({{"array", Value::array()}, {"dictionary", Value::mutableDictionary()}})},
    });
}

TEST(KeyedArchiveTest, EveryKindOfValueComesBackAsItWas) {
    const Value original = everyKind();
    EXPECT_TRUE(sameValue(roundTrip(original), original));
    for (const Value& scalar : {Value(7), Value(2.5), Value(false), Value("text"), Value::null(), Value::array()})
        EXPECT_TRUE(sameValue(roundTrip(scalar), scalar)) << scalar.description();

    // "bottom" sits in one array and 1000 more are wrapped around it, so stepping inward while the
    // first member is an array takes 1000 steps and stops at the array that holds the text.
    const Value deep = [] {
        Value inner = Value::mutableArray({Value("bottom")});
        for (int i = 0; i < 1000; ++i) inner = Value::mutableArray({inner});
        return inner;
    }();
    Value back = roundTrip(deep);
    int depth = 0;
    while (back.isArray() && back[0].isArray()) back = back[0], ++depth;
    EXPECT_EQ(depth, 1000) << "members are written before the containers that hold them, at any depth";
    EXPECT_EQ(back[0].stringValue(), "bottom");
}

TEST(KeyedArchiveTest, SharedObjectsComeBackSharedAndEqualOnesStayApart) {
    // shared and twin are equal in content but separate objects, so an archiver that merged
    // objects by value would fail the second identity check.
    const Value shared = Value::mutableDictionary({{"count", Value(1)}});
    const Value twin = Value::mutableDictionary({{"count", Value(1)}});
    const Value back = roundTrip(Value::array({shared, shared, twin}));
    ASSERT_EQ(back.count(), 3u);
    EXPECT_TRUE(back[0].isIdenticalTo(back[1]));
    EXPECT_FALSE(back[0].isIdenticalTo(back[2]));
    // back is const, so setObject() is called on a copy of its member; the copy still refers to
    // the same object, as the next line shows.
    Value(back[0]).setObject(Value(2), "count");
    EXPECT_EQ(back[1]["count"].integerValue(), 2) << "one object, changed through either place";
    EXPECT_EQ(back[2]["count"].integerValue(), 1);
}

TEST(KeyedArchiveTest, TopLevelKeysShareTheirObjects) {
    const Value navs = Value::mutableArray({Value("home")});
    NSKeyedArchiver archiver;
    archiver.encodeObject(navs, "navs");
    archiver.encodeObject(Value::dictionary({{"navs", navs}}), "config");
    archiver.encodeObject(Value("dropped"), "later");
    // Encoding nil under a key already used withdraws the earlier value: neither allKeys() nor
    // containsValueForKey() knows "later" afterwards.
    archiver.encodeObject(Value(), "later");
    // This call finishes the archive, so the object encoded next is left out and a second call
    // gives the same bytes.
    const NSData data = archiver.encodedData();
    archiver.encodeObject(Value("too late"), "late");
    EXPECT_EQ(archiver.encodedData(), data) << "a finished archive takes nothing more";

    const NSKeyedUnarchiver unarchiver(data);
    ASSERT_TRUE(unarchiver.isValid());
    EXPECT_EQ(unarchiver.allKeys(), (std::vector<std::string>{"navs", "config"}));
    EXPECT_FALSE(unarchiver.containsValueForKey("later"));
    EXPECT_TRUE(unarchiver.decodeObjectForKey("missing").isNil());
    EXPECT_TRUE(unarchiver.decodeObjectForKey("navs").isIdenticalTo(unarchiver.decodeObjectForKey("config")["navs"]));

    NSError error("", 0);
    EXPECT_TRUE(NSKeyedUnarchiver::unarchiveObjectWithData(NSKeyedArchiver::archivedDataWithRootObject(Value()), &error)
                    .isNil());
    EXPECT_EQ(error.code(), 0) << "an archive of nothing is an intact archive";
}

TEST(KeyedArchiveTest, TheBytesAreTheDocumentedLayout) {
    // Magic, version 1, no flags, a 17-byte body and its CRC-32; the body holds one integer object
    // and the key "root" naming it.
    const NSData expected{'P', 'L', 'K', 'A', 1, 0, 0, 0, 17, 0, 0, 0, 0, 0, 0, 0, 0x30, 0x5d, 0xb3, 0x8c,
                          1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 4, 'r', 'o', 'o', 't', 0};
    // The 17 bytes of the body are 1 for the object count, 1 for the kind, 8 for the integer, 1
    // for the key count, 1 for the key's length, 4 for "root" and 1 for the object index.
    EXPECT_EQ(NSKeyedArchiver::archivedDataWithRootObject(Value(1)), expected);
}

// Members have to be written ahead of their container, and here the array and the dictionary hold
// each other, so no such order exists. The archiver answers with empty data, which the reader
// refuses in turn.
TEST(KeyedArchiveTest, AGraphThatContainsItselfIsNotArchived) {
    Value loop = Value::mutableArray({Value("first")});
    const Value holder = Value::mutableDictionary({{"loop", loop}});
    loop.addObject(holder);
    EXPECT_TRUE(NSKeyedArchiver::archivedDataWithRootObject(holder).empty());
    EXPECT_EQ(failureOf({}), "The keyed archive is empty.");
    loop.removeLastObject();   // frees the loop for the leak checker
}

TEST(KeyedArchiveTest, DamagedArchivesFailWithTheirReason) {
    const NSData good = NSKeyedArchiver::archivedDataWithRootObject(everyKind());
    // With more than 100 bytes the middle one lies past the 20-byte header, so flipping it leads
    // to the checksum's message, and the subtractions of 20 and 25 below cannot wrap.
    ASSERT_GT(good.size(), 100u);

    // Bytes 4 and 6 are the two numbers of the format in the message: 2 in the first gives "2.0",
    // 1 in the second gives "1.1".
    NSData later = good;
    later[4] = 2;
    NSData flagged = good;
    flagged[6] = 1;
    NSData longer = good;
    longer.push_back(0);
    NSData flipped = good;
    flipped[good.size() / 2] ^= 0x10;
    const std::string json = R"({"format": "plumora-plist", "version": 1, "root": {"integer": 1}})";

    struct Case {
        const char* name;
        NSData data;
        std::string reason;
    };
    for (const Case& c : {
             Case{"text", NSData(json.begin(), json.end()), "The data is not a keyed archive."},
             Case{"magic only", NSData{'P', 'L', 'K', 'A'}, "The keyed archive is cut short inside its header."},
             Case{"later version", later, "The keyed archive is of format 2.0, which this program cannot read."},
             Case{"unknown flags", flagged, "The keyed archive is of format 1.1, which this program cannot read."},
             Case{"cut short", NSData(good.begin(), good.end() - 5),
                  "The keyed archive is cut short: " + std::to_string(good.size() - 25) + " of its " +
                      std::to_string(good.size() - 20) + " bytes are present."},
             Case{"stray bytes", longer, "The keyed archive has 1 stray bytes after its end."},
             Case{"flipped bit", flipped, "The keyed archive is damaged: its checksum does not match its contents."},
         })
        EXPECT_EQ(failureOf(c.data), c.reason) << c.name;

    // Whatever the place, a cut or a changed bit is found.
    for (size_t size = 0; size < good.size(); ++size)
        EXPECT_TRUE(NSKeyedUnarchiver::unarchiveObjectWithData(NSData(good.begin(), good.begin() + size)).isNil())
            << size;
    // One bit is changed in each byte, header and body alike. The reason differs with the place,
    // so just the nil result is asked for.
    for (size_t at = 0; at < good.size(); ++at) {
        NSData damaged = good;
        damaged[at] ^= 0x01;
        EXPECT_TRUE(NSKeyedUnarchiver::unarchiveObjectWithData(damaged).isNil()) << at;
    }
}

TEST(KeyedArchiveTest, ABodyThatDoesNotHoldTogetherFailsEvenWithItsChecksumRight) {
    using namespace KeyedArchiveFormat;
    const uint8_t r = 4;   // the length of "root"
    struct Case {
        const char* name;
        NSData body;
        std::string problem;
    };
    // In the first case the array is object 0 and names object 1, which comes after it; in the
    // second the dictionary is object 0 and names itself. Counts hold seven bits to a byte, low
    // bits first: FF FF FF 7F claims 268435455 members with no bytes behind them. In the overlong
    // varint the tenth byte, 02, would be shifted by 63 and no longer fits in 64 bits.
    for (const Case& c : {
             Case{"member after its container", {2, kArray, 1, 1, kNull, 1, r, 'r', 'o', 'o', 't', 0},
                  "an array refers to an object that is not before it"},
             Case{"member is the container", {1, kMutableDictionary, 1, 1, 'k', 0, 1, r, 'r', 'o', 'o', 't', 0},
                  "a dictionary refers to an object that is not before it"},
             Case{"unknown kind", {1, 42, 0}, "object 0 is of unknown kind 42"},
             Case{"huge count", {0xFF, 0xFF, 0xFF, 0xFF, 0x0F, kNull}, "the object count runs past the end"},
             Case{"huge array", {1, kArray, 0xFF, 0xFF, 0xFF, 0x7F}, "an array's count runs past the end"},
             Case{"text past the end", {1, kString, 50, 'a'}, "a text runs past the end"},
             Case{"overlong varint", {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x02},
                  "the object count runs past the end"},
             Case{"short number", {1, kInteger, 1, 2}, "it ends inside a number"},
             Case{"repeated key", {2, kNull, kDictionary, 2, 1, 'a', 0, 1, 'a', 0, 0},
                  "a dictionary repeats the key \"a\""},
             Case{"key names nothing", {1, kNull, 1, r, 'r', 'o', 'o', 't', 1}, "the key \"root\" names no object"},
             Case{"repeated top-level key", {1, kNull, 2, 1, 'k', 0, 1, 'k', 0}, "it repeats the key \"k\""},
             Case{"trailing bytes", {1, kNull, 0, 7}, "bytes follow its last key"},
         })
        EXPECT_EQ(failureOf(sealed(c.body)), "The keyed archive is damaged: " + c.problem + ".") << c.name;

    // A sound body under the same kind of header is accepted, which shows that the refusals above
    // come from the bodies and not from what sealed() puts before them.
    EXPECT_TRUE(sameValue(NSKeyedUnarchiver::unarchiveObjectWithData(sealed({1, kTrue, 1, r, 'r', 'o', 'o', 't', 0})),
                          Value(true)))
        << "the hand-written form of a good body reads";
}

}  // namespace
