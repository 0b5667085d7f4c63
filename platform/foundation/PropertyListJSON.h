#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

// The app's stored values as JSON text that keeps every kind apart, so integers, floating numbers,
// booleans, data and dates come back as what they were (plain JSON would merge the numbers and
// lose data and dates). Every value is an object with one member naming its kind:
//     {"integer": 42}   {"real": 0.5}   {"boolean": true}   {"string": "text"}   {"null": null}
//     {"data": "<Base64>"}   {"date": <seconds since 1970>}
//     {"array": [<value>, …]}   {"dictionary": {"key": <value>, …}}   (keys in insertion order)
// A real that JSON cannot write (NaN, ±infinity) is the text "nan", "inf" or "-inf".
// A document is {"format": "plumora-plist", "version": 1, "root": <value>}. Bytes of a text that
// are not UTF-8 are written as U+FFFD.
class PropertyListJSON {
public:
    static std::string document(const Value& root);
    // Nothing for text that is not such a document (truncated, corrupt, of a later version).
    static std::optional<Value> parseDocument(std::string_view text);
};
