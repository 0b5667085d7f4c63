// JSON as the app reads it (replies, stored settings, link and module records): any bytes give a
// value or nil, and a value read can be described, written and compared; what is written reads back
// as the same value. A value read is also kept as a stored document, as replies are cached, which
// reads back and stays within a few times the text's size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/foundation/PropertyListJSON.h"
#include "platform/foundation/Value.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const NSUInteger options : {NSUInteger(0), NSUInteger(NSJSONReadingAllowFragments)}) {
        const Value value = Value::JSONObjectWithData(text, options);
        if (value.isNil()) continue;
        (void)value.description();
        (void)value.JSONString(NSJSONWritingPrettyPrinted);
        const std::string written = value.JSONString();
        if (!written.empty() && !Value::JSONObjectWithData(written, options).isEqual(value)) std::abort();
        if (!value.mutableCopy().isEqual(value)) std::abort();
        // Each value costs at most 7 times its text ("0," is kept as {"integer":0},), and the
        // document's own frame about 60 bytes.
        const std::string document = PropertyListJSON::document(value);
        if (document.size() > 64 + 8 * size || !PropertyListJSON::parseDocument(document)) std::abort();
    }
    return 0;
}
