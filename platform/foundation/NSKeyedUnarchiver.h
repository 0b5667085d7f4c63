#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/NSError.h"
#include "platform/foundation/Value.h"

// Reads a keyed archive made by NSKeyedArchiver. Archives live in files (caches, the database), where
// they can be cut short, overwritten or replaced, so they are read like outside bytes: the whole
// archive is checked (its header, its length and its checksum, then every object and reference)
// before any value is handed out, and anything wrong gives no values at all and an error that says
// what was wrong, in the domain NSCocoaErrorDomain with the code NSCoderReadCorruptError. Reading
// never raises and never trusts a length or count in the bytes further than the bytes reach.
class NSKeyedUnarchiver {
public:
    // The value under NSKeyedArchiveRootObjectKey; nil for an archive without one, and nil with the
    // reason in *error for data that is no intact archive.
    static Value unarchiveObjectWithData(const NSData& data, NSError* error = nullptr);

    // Reads and checks the whole archive at once.
    explicit NSKeyedUnarchiver(const NSData& data);

    // Whether the data was an intact archive; the reason when it was not.
    bool isValid() const { return !error_; }
    const std::optional<NSError>& error() const { return error_; }

    // The top-level entries; none for damaged data.
    bool containsValueForKey(std::string_view key) const;
    // nil for a missing key.
    Value decodeObjectForKey(std::string_view key) const;
    std::vector<std::string> allKeys() const;

private:
    // Takes in the top-level entries; the reason when the data is no intact archive.
    std::string read(const NSData& data);
    void fail(const std::string& reason);

    std::vector<std::pair<std::string, Value>> topLevel_;
    std::optional<NSError> error_;
};
