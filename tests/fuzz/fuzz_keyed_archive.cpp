// Keyed archives in any bytes. A checksum guards the body, so random bytes rarely get past the
// header: each input is also read as a body under a correct header, which puts the object reader
// itself in front of the fuzzer. Whatever reads back must archive again and read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/foundation/KeyedArchiveFormat.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSKeyedUnarchiver.h"

namespace {

NSData sealed(const uint8_t* body, size_t size) {
    NSData out{'P', 'L', 'K', 'A', 1, 0, 0, 0};
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(uint64_t(size) >> (8 * i)));
    const uint32_t crc = KeyedArchiveFormat::crc32(body, size);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(crc >> (8 * i)));
    out.insert(out.end(), body, body + size);
    return out;
}

void readBack(const NSData& data) {
    const NSKeyedUnarchiver unarchiver(data);
    if (!unarchiver.isValid()) return;
    NSKeyedArchiver archiver;
    for (const auto& key : unarchiver.allKeys()) archiver.encodeObject(unarchiver.decodeObjectForKey(key), key);
    const NSKeyedUnarchiver again(archiver.encodedData());
    if (!again.isValid() || again.allKeys() != unarchiver.allKeys()) std::abort();
    for (const auto& key : unarchiver.allKeys())
        if (!again.decodeObjectForKey(key).isEqual(unarchiver.decodeObjectForKey(key)) &&
            again.decodeObjectForKey(key).description() != unarchiver.decodeObjectForKey(key).description())
            std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    readBack(NSData(data, data + size));
    readBack(sealed(data, size));
    return 0;
}
