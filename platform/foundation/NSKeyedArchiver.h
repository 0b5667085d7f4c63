#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/foundation/Value.h"

// The key under which archivedDataWithRootObject keeps its value: "root".
extern const std::string NSKeyedArchiveRootObjectKey;

// Writes values into a keyed archive: top-level keys naming value graphs, in a byte format of the
// platform's own (platform/foundation/KeyedArchiveFormat.h) that NSKeyedUnarchiver reads back. Every
// kind of value comes back as what it was (integer, real or boolean; mutable or immutable containers;
// dictionaries in their order), and a container or text reached twice is written once and comes back
// as one shared object, as on the phone.
//
// A graph that contains itself (a mutable container holding itself, directly or deeper) cannot be
// archived: the archive is then empty, which no reader takes for an archive.
class NSKeyedArchiver {
public:
    // The archive of one value under NSKeyedArchiveRootObjectKey; nil archives as nothing under it.
    // Empty when the graph contains itself.
    static NSData archivedDataWithRootObject(const Value& rootObject);

    // Encodes the graph under the key; nil encodes nothing (and drops an earlier value of the key).
    // Objects already encoded under another key are shared, not written again.
    void encodeObject(const Value& object, std::string_view key);
    // Ends the archive: nothing more can be encoded. Called by encodedData when not called before.
    void finishEncoding();
    // The finished archive; empty when a graph contained itself.
    const NSData& encodedData();

private:
    // The index of the value's object, writing its members first; false for a graph that reaches
    // itself.
    bool encode(const Value& value, size_t& index);
    void writeObject(const Value& value, const std::vector<size_t>& members);

    NSData objects_;        // the objects' bytes, in index order
    size_t objectCount_ = 0;
    std::unordered_map<const void*, size_t> written_;     // object identity → index
    std::vector<Value> retained_;   // what written_ names stays alive, so no address is reused
    std::vector<std::pair<std::string, size_t>> topLevel_;
    bool failed_ = false;
    bool finished_ = false;
    NSData archive_;
};
