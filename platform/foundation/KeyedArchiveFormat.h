#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/foundation/Value.h"

// The byte layout shared by NSKeyedArchiver and NSKeyedUnarchiver. All numbers are little-endian.
//
//   header (20 bytes)
//     0  "PLKA"                 magic
//     4  u16 format version     1
//     6  u16 flags              0
//     8  u64 body length        in bytes
//    16  u32 body checksum      CRC-32 (the zlib/PNG polynomial) of the body
//   body
//     count N, then N objects; then count K, then K top-level entries (key text, object index)
//
// Counts, lengths and object indexes are unsigned LEB128 varints. An object is a kind byte and its
// payload; containers refer to their members by index, and only to objects written before them, so
// an object shared by several containers is written once and comes back shared, and a reader never
// meets a reference it has not resolved yet. Texts (strings, keys) and data are a length and bytes.
namespace KeyedArchiveFormat {

inline constexpr std::string_view kMagic = "PLKA";
inline constexpr uint16_t kVersion = 1;
inline constexpr size_t kHeaderSize = 20;

enum Kind : uint8_t {
    kNull = 0,
    kInteger = 1,          // 8 bytes, two's complement
    kReal = 2,             // 8 bytes, IEEE 754 binary64
    kFalse = 3,
    kTrue = 4,
    kString = 5,           // text
    kData = 6,             // length and bytes
    kDate = 7,             // 8 bytes, binary64 seconds since 1970
    kArray = 8,            // count, member indexes
    kMutableArray = 9,
    kDictionary = 10,      // count, then (key text, member index) in the dictionary's order
    kMutableDictionary = 11,
};

// CRC-32 of the bytes, continuing from a previous result (0 to start).
uint32_t crc32(const uint8_t* bytes, size_t size, uint32_t crc = 0);

}  // namespace KeyedArchiveFormat
