/*
 * Computes the CRC-32 that guards an archive's body, one byte at a time through a table built at
 * compile time.
 */
#include "platform/foundation/KeyedArchiveFormat.h"

#include <array>

namespace KeyedArchiveFormat {

namespace {

constexpr std::array<uint32_t, 256> makeTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr auto kTable = makeTable();

}  // namespace

uint32_t crc32(const uint8_t* bytes, size_t size, uint32_t crc) {
    // Undoes the previous call's closing inversion, so a body fed in pieces gives the checksum of
    // the whole.
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) crc = kTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

}  // namespace KeyedArchiveFormat
