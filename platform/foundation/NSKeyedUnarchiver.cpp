/*
 * Rebuilds values from archive bytes in a single pass made by the constructor. read checks the
 * header, then runs a BodyReader over the body: readObjects fills a table in index order, and the
 * top-level keys after it pick their values from that table. Problems travel up as strings, where
 * an empty one means success, and fail turns a non-empty one into the stored error. The lookup
 * methods afterwards only search topLevel_, so they need neither the bytes nor any further
 * decoding.
 */
#include "platform/foundation/NSKeyedUnarchiver.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_set>

#include "platform/foundation/KeyedArchiveFormat.h"
#include "platform/foundation/NSKeyedArchiver.h"

namespace {

using namespace KeyedArchiveFormat;

// Reads the body front to back; every read checks what is left, so no length in the bytes can make
// it read past them.
class BodyReader {
public:
    BodyReader(const uint8_t* bytes, size_t size) : bytes_(bytes), left_(size) {}

    size_t left() const { return left_; }

    bool byte(uint8_t& out) {
        if (left_ < 1) return false;
        out = *bytes_;
        advance(1);
        return true;
    }
    // Undoes putVarint: AC 02 gives 0x2C + (2 << 7) = 300. A tenth byte that still has its high
    // bit set ends the loop and fails, since no 64-bit value needs an eleventh. A failed read may
    // already have consumed bytes, so callers give up instead of trying again.
    bool varint(uint64_t& out) {
        out = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            uint8_t b = 0;
            if (!byte(b)) return false;
            // The tenth byte holds the 64th bit only.
            if (shift == 63 && (b & 0x7E)) return false;
            out |= static_cast<uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) return true;
        }
        return false;
    }
    bool fixed64(uint64_t& out) {
        if (left_ < 8) return false;
        out = 0;
        for (int i = 0; i < 8; ++i) out |= static_cast<uint64_t>(bytes_[i]) << (8 * i);
        advance(8);
        return true;
    }
    bool real(double& out) {
        uint64_t bits = 0;
        if (!fixed64(bits)) return false;
        std::memcpy(&out, &bits, sizeof out);
        return true;
    }
    bool bytes(NSData& out) {
        uint64_t size = 0;
        // The size is compared as a 64-bit number before it is narrowed to size_t or added to the
        // pointer, so a huge length is refused rather than wrapped. A size of 0 is valid and gives
        // an empty result.
        if (!varint(size) || size > left_) return false;
        out.assign(bytes_, bytes_ + size);
        advance(static_cast<size_t>(size));
        return true;
    }
    bool text(std::string& out) {
        uint64_t size = 0;
        if (!varint(size) || size > left_) return false;
        out.assign(reinterpret_cast<const char*>(bytes_), static_cast<size_t>(size));
        advance(static_cast<size_t>(size));
        return true;
    }

private:
    void advance(size_t n) {
        bytes_ += n;
        left_ -= n;
    }

    const uint8_t* bytes_;
    size_t left_;
};

// Reads lowest byte first, as putFixed writes. It does no bounds check of its own: the caller must
// know that offset + bytes lies within the data, which read ensures by comparing with kHeaderSize
// first.
uint64_t fixedAt(const NSData& data, size_t offset, int bytes) {
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= static_cast<uint64_t>(data[offset + i]) << (8 * i);
    return value;
}

// The objects of the body, or the reason they cannot be read.
struct ObjectTable {
    std::vector<Value> objects;
    std::string problem;
};

// A member index of an object: one of the objects before it.
bool memberIndex(BodyReader& reader, size_t before, size_t& out) {
    uint64_t index = 0;
    // Because an object may name only smaller indexes, the table can be built in one pass and no
    // decoded graph can contain itself. For object 3 the indexes 0 to 2 pass and 3 fails; the
    // first object can have no members at all.
    if (!reader.varint(index) || index >= before) return false;
    out = static_cast<size_t>(index);
    return true;
}

// Every object and member takes at least one byte, so a count above the bytes left is damage, and
// nothing is reserved for counts the bytes cannot back.
bool readCount(BodyReader& reader, uint64_t& count) { return reader.varint(count) && count <= reader.left(); }

// Returns an empty string on success, otherwise a clause without capital or full stop that read
// sets into its own sentence. After a failure objects may be partly filled, and read drops it.
std::string readObjects(BodyReader& reader, std::vector<Value>& objects) {
    uint64_t count = 0;
    if (!readCount(reader, count)) return "the object count runs past the end";
    objects.reserve(static_cast<size_t>(count));
    for (size_t i = 0; i < count; ++i) {
        uint8_t kind = 0;
        if (!reader.byte(kind)) return "it ends inside its objects";
        switch (kind) {
        case kNull:
            objects.push_back(Value::null());
            break;
        case kInteger: {
            uint64_t bits = 0;
            if (!reader.fixed64(bits)) return "it ends inside a number";
            // The reverse of the archiver's cast to unsigned, so negative numbers survive: -1 is
            // stored as eight FF bytes and comes back as -1.
            objects.emplace_back(static_cast<long long>(bits));
            break;
        }
        case kReal:
        case kDate: {
            double number = 0;
            if (!reader.real(number)) return "it ends inside a number";
            objects.push_back(kind == kReal ? Value(number) : Value(NSDate::dateWithTimeIntervalSince1970(number)));
            break;
        }
        case kFalse:
        case kTrue:
            objects.emplace_back(kind == kTrue);
            break;
        case kString: {
            std::string text;
            if (!reader.text(text)) return "a text runs past the end";
            objects.emplace_back(std::move(text));
            break;
        }
        case kData: {
            NSData bytes;
            if (!reader.bytes(bytes)) return "a data block runs past the end";
            objects.push_back(Value::data(std::move(bytes)));
            break;
        }
        case kArray:
        case kMutableArray: {
            uint64_t members = 0;
            if (!readCount(reader, members)) return "an array's count runs past the end";
            std::vector<Value> items;
            items.reserve(static_cast<size_t>(members));
            for (uint64_t m = 0; m < members; ++m) {
                size_t index = 0;
                if (!memberIndex(reader, i, index)) return "an array refers to an object that is not before it";
                // Members that name the same index take the same table entry, which is how an
                // object written once turns up in several places.
                items.push_back(objects[index]);
            }
            objects.push_back(kind == kArray ? Value::array(std::move(items)) : Value::mutableArray(std::move(items)));
            break;
        }
        case kDictionary:
        case kMutableDictionary: {
            uint64_t members = 0;
            if (!readCount(reader, members)) return "a dictionary's count runs past the end";
            std::vector<std::pair<std::string, Value>> entries;
            entries.reserve(static_cast<size_t>(members));
            std::unordered_set<std::string> keys;
            for (uint64_t m = 0; m < members; ++m) {
                std::string key;
                size_t index = 0;
                if (!reader.text(key)) return "a dictionary key runs past the end";
                if (!memberIndex(reader, i, index)) return "a dictionary refers to an object that is not before it";
                // The set takes a copy of the key, since the key is still needed for the message
                // here and is moved into entries just after.
                if (!keys.insert(key).second) return "a dictionary repeats the key \"" + key + "\"";
                entries.emplace_back(std::move(key), objects[index]);
            }
            objects.push_back(kind == kDictionary ? Value::dictionary(std::move(entries))
                                                  : Value::mutableDictionary(std::move(entries)));
            break;
        }
        default:
            return "object " + std::to_string(i) + " is of unknown kind " + std::to_string(kind);
        }
    }
    return "";
}

}  // namespace

// On success *error is left as it was, so an old error in it says nothing about this call. A nil
// result without a new error means that the archive is intact but has no root key.
Value NSKeyedUnarchiver::unarchiveObjectWithData(const NSData& data, NSError* error) {
    const NSKeyedUnarchiver unarchiver(data);
    if (!unarchiver.isValid()) {
        if (error) *error = *unarchiver.error();
        return {};
    }
    return unarchiver.decodeObjectForKey(NSKeyedArchiveRootObjectKey);
}

NSKeyedUnarchiver::NSKeyedUnarchiver(const NSData& data) {
    if (const std::string problem = read(data); !problem.empty()) fail(problem);
}

// The order of the checks matters: each one makes the next possible. The magic is compared only
// when enough bytes exist, the header fields are read only when the header is complete, and the
// body is parsed only when its length and checksum agree.
std::string NSKeyedUnarchiver::read(const NSData& data) {
    if (data.empty()) return ("The keyed archive is empty.");
    if (data.size() < kMagic.size() || std::memcmp(data.data(), kMagic.data(), kMagic.size()) != 0)
        return ("The data is not a keyed archive.");
    if (data.size() < kHeaderSize) return ("The keyed archive is cut short inside its header.");
    const auto version = fixedAt(data, 4, 2);
    const auto flags = fixedAt(data, 6, 2);
    if (version != kVersion || flags != 0)
        return ("The keyed archive is of format " + std::to_string(version) + "." + std::to_string(flags) +
                    ", which this program cannot read.");
    const uint64_t bodySize = fixedAt(data, 8, 8);
    const uint64_t present = data.size() - kHeaderSize;
    // With 30 bytes after the header and a stated length of 40, the message says that 30 of its 40
    // bytes are present. With 35 bytes and a stated length of 30, the next check reports 5 stray
    // bytes.
    if (bodySize > present)
        return ("The keyed archive is cut short: " + std::to_string(present) + " of its " +
                    std::to_string(bodySize) + " bytes are present.");
    if (bodySize < present)
        return ("The keyed archive has " + std::to_string(present - bodySize) + " stray bytes after its end.");
    const uint8_t* body = data.data() + kHeaderSize;
    // The checksum covers the body alone. Matching bytes can still be badly formed, so the parsing
    // below checks every count and reference again.
    if (crc32(body, present) != fixedAt(data, 16, 4))
        return ("The keyed archive is damaged: its checksum does not match its contents.");

    BodyReader reader(body, present);
    std::vector<Value> objects;
    if (const std::string problem = readObjects(reader, objects); !problem.empty())
        return ("The keyed archive is damaged: " + problem + ".");

    uint64_t count = 0;
    if (!readCount(reader, count)) return ("The keyed archive is damaged: its key count runs past the end.");
    std::vector<std::pair<std::string, Value>> topLevel;
    std::unordered_set<std::string> keys;
    for (uint64_t i = 0; i < count; ++i) {
        std::string key;
        size_t index = 0;
        if (!reader.text(key)) return ("The keyed archive is damaged: a key runs past the end.");
        if (!memberIndex(reader, objects.size(), index))
            return ("The keyed archive is damaged: the key \"" + key + "\" names no object.");
        if (!keys.insert(key).second)
            return ("The keyed archive is damaged: it repeats the key \"" + key + "\".");
        topLevel.emplace_back(std::move(key), objects[index]);
    }
    if (reader.left() != 0) return ("The keyed archive is damaged: bytes follow its last key.");
    // Assigned only after the last check, so a failure part of the way through leaves no entries
    // behind.
    topLevel_ = std::move(topLevel);
    return "";
}

// Setting error_ is what makes isValid false; the entries are cleared with it so that an invalid
// unarchiver answers as an empty one.
void NSKeyedUnarchiver::fail(const std::string& reason) {
    topLevel_.clear();
    error_ = NSError(NSCocoaErrorDomain, NSCoderReadCorruptError,
                     Value::dictionary({{NSLocalizedDescriptionKey, Value(reason)}}));
}

bool NSKeyedUnarchiver::containsValueForKey(std::string_view key) const {
    for (const auto& entry : topLevel_)
        if (entry.first == key) return true;
    return false;
}

// A linear search in archive order. The first match is the only one, because read refuses an
// archive that repeats a key.
Value NSKeyedUnarchiver::decodeObjectForKey(std::string_view key) const {
    for (const auto& [name, value] : topLevel_)
        if (name == key) return value;
    return {};
}

// The names come in the order the archive lists them, and the list is empty after a failed read.
std::vector<std::string> NSKeyedUnarchiver::allKeys() const {
    std::vector<std::string> keys;
    for (const auto& entry : topLevel_) keys.push_back(entry.first);
    return keys;
}
