// JSON as the app reads it (replies, stored settings, link and module records): any bytes give a
// value or nil, and a value read can be described, written and compared; what is written reads back
// as the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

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
    }
    return 0;
}
