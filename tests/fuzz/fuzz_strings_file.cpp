// Localisation tables (.strings) in any bytes: UTF-8 or UTF-16, well formed or not.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/foundation/StringsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)StringsFile::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
