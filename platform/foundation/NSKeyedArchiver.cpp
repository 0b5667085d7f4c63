/*
 * Turns value graphs into one flat run of bytes. encodeObject passes a graph to encode, which
 * walks it and gives each object to writeObject once its members are written, so references in
 * objects_ point back to smaller indexes. written_ carries those indexes from one graph to the
 * next, and topLevel_ ties keys to them. finishEncoding joins the object count, the objects and
 * the keys into a body and puts a header with its length and checksum in front. From then on
 * further encoding is ignored.
 */
#include "platform/foundation/NSKeyedArchiver.h"

#include <cstdint>
#include <cstring>
#include <unordered_set>

#include "platform/foundation/KeyedArchiveFormat.h"

const std::string NSKeyedArchiveRootObjectKey = "root";

namespace {

using namespace KeyedArchiveFormat;

// Seven bits go into a byte, lowest first, with the high bit set on every byte but the last: 300
// becomes AC 02, and 0 still takes one byte. The cast drops what lies above the low eight bits.
void putVarint(NSData& out, uint64_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<uint8_t>(value));
}

void putFixed(NSData& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Copies the bit pattern instead of converting the number, so the reader gets back the same
// double, down to the sign of -0.0.
void putReal(NSData& out, double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    putFixed(out, bits, 8);
}

void putBytes(NSData& out, const void* bytes, size_t size) {
    putVarint(out, size);
    const auto* begin = static_cast<const uint8_t*>(bytes);
    out.insert(out.end(), begin, begin + size);
}

void putText(NSData& out, std::string_view text) { putBytes(out, text.data(), text.size()); }

// The members a container refers to, in its order; none for anything else.
std::vector<Value> membersOf(const Value& value) {
    if (value.isArray()) return value.allValues();
    if (value.isDictionary()) return value.allValues();
    return {};
}

}  // namespace

NSData NSKeyedArchiver::archivedDataWithRootObject(const Value& rootObject) {
    NSKeyedArchiver archiver;
    archiver.encodeObject(rootObject, NSKeyedArchiveRootObjectKey);
    return archiver.encodedData();
}

void NSKeyedArchiver::encodeObject(const Value& object, std::string_view key) {
    if (finished_) return;
    // Erasing comes before the nil check, so that nil removes the key. A key encoded again moves
    // to the end of the list, and the replaced object's bytes stay in objects_, where other graphs
    // may refer to them.
    std::erase_if(topLevel_, [&](const auto& entry) { return entry.first == key; });
    if (object.isNil() || failed_) return;
    size_t index = 0;
    if (!encode(object, index)) {
        failed_ = true;
        return;
    }
    topLevel_.emplace_back(std::string(key), index);
}

bool NSKeyedArchiver::encode(const Value& root, size_t& index) {
    if (const auto found = written_.find(root.identity()); found != written_.end()) {
        index = found->second;
        return true;
    }
    // Depth first without recursion, so a deep graph cannot exhaust the stack: an object is written
    // once all its members have indexes.
    struct Pending {
        Value value;
        std::vector<Value> members;
        size_t next = 0;
        std::vector<size_t> indexes;
    };
    std::vector<Pending> pending;
    std::unordered_set<const void*> open;
    auto begin = [&](const Value& value) {
        pending.push_back({value, membersOf(value), 0, {}});
        open.insert(value.identity());
    };
    begin(root);
    while (true) {
        Pending& top = pending.back();
        if (top.next < top.members.size()) {
            Value member = top.members[top.next++];
            if (const auto found = written_.find(member.identity()); found != written_.end()) {
                top.indexes.push_back(found->second);
            } else if (open.contains(member.identity())) {
                return false;   // the graph reaches itself
            } else {
                // This can move the elements of pending and leave top dangling, so the loop starts
                // over and fetches it again. The parent resumes only after this member is written,
                // which keeps its indexes in member order.
                begin(member);
            }
            continue;
        }
        // In a new archiver, an array [a, [b]] of distinct objects gives a index 0, b index 1, the
        // inner array 2 and the outer array 3.
        writeObject(top.value, top.indexes);
        const size_t written = objectCount_ - 1;
        written_.emplace(top.value.identity(), written);
        retained_.push_back(top.value);
        // Only objects on the current path count as open. Meeting this one again later is sharing,
        // not a cycle, and written_ supplies its index.
        open.erase(top.value.identity());
        pending.pop_back();
        if (pending.empty()) {
            index = written;
            return true;
        }
        pending.back().indexes.push_back(written);
    }
}

void NSKeyedArchiver::writeObject(const Value& value, const std::vector<size_t>& members) {
    NSData& out = objects_;
    switch (value.type()) {
    // A nil held by a container shares the tag of null, so it reads back as null.
    case Value::Type::Nil:
    case Value::Type::Null:
        out.push_back(kNull);
        break;
    case Value::Type::Integer:
        out.push_back(kInteger);
        putFixed(out, static_cast<uint64_t>(value.longLongValue()), 8);
        break;
    case Value::Type::Floating:
        out.push_back(kReal);
        putReal(out, value.doubleValue());
        break;
    case Value::Type::Boolean:
        out.push_back(value.boolValue() ? kTrue : kFalse);
        break;
    case Value::Type::String:
        out.push_back(kString);
        putText(out, value.stringValue());
        break;
    case Value::Type::Data:
        out.push_back(kData);
        putBytes(out, value.dataValue().data(), value.dataValue().size());
        break;
    case Value::Type::Date:
        out.push_back(kDate);
        putReal(out, value.dateValue().timeIntervalSince1970);
        break;
    case Value::Type::Array:
        out.push_back(value.isMutable() ? kMutableArray : kArray);
        putVarint(out, members.size());
        for (const size_t member : members) putVarint(out, member);
        break;
    case Value::Type::Dictionary: {
        out.push_back(value.isMutable() ? kMutableDictionary : kDictionary);
        // Keys and member indexes are paired by position, so allKeys must follow the same order as
        // the allValues that membersOf took.
        const auto keys = value.allKeys();
        putVarint(out, keys.size());
        for (size_t i = 0; i < keys.size() && i < members.size(); ++i) {
            putText(out, keys[i]);
            putVarint(out, members[i]);
        }
        break;
    }
    }
    ++objectCount_;
}

void NSKeyedArchiver::finishEncoding() {
    if (finished_) return;
    finished_ = true;
    archive_.clear();
    if (failed_) return;

    NSData body;
    putVarint(body, objectCount_);
    body.insert(body.end(), objects_.begin(), objects_.end());
    putVarint(body, topLevel_.size());
    for (const auto& [key, index] : topLevel_) {
        putText(body, key);
        putVarint(body, index);
    }

    archive_.reserve(kHeaderSize + body.size());
    archive_.insert(archive_.end(), kMagic.begin(), kMagic.end());
    // The unarchiver looks for the version at offset 4, the flags at 6, the body length at 8 and
    // the checksum at 16, so order and widths must change on both sides together.
    putFixed(archive_, kVersion, 2);
    putFixed(archive_, 0, 2);
    putFixed(archive_, body.size(), 8);
    putFixed(archive_, crc32(body.data(), body.size()), 4);
    archive_.insert(archive_.end(), body.begin(), body.end());
    objects_.clear();
    written_.clear();
    retained_.clear();
}

const NSData& NSKeyedArchiver::encodedData() {
    finishEncoding();
    return archive_;
}
