// The kit's data helpers on outside bytes: lenient Base64 decoding of any text, and AES-256 of any
// data under any key. Whatever is decoded encodes and decodes back to itself; whatever is encrypted
// under a key that fits decrypts back to itself.
//
// Input: a key length byte, the key, then the data (also read as Base64 text).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "KZLibraries/Additions/NSData+KZLibraries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view whole(reinterpret_cast<const char*>(data), size);
    const NSData decoded = KZLibraries::initWithBase64EncodedString(whole);
    if (KZLibraries::dataWithBase64EncodedString(KZLibraries::base64Encoding(decoded)) != decoded) std::abort();
    const NSUInteger lineLength = size > 0 ? data[0] % 80 : 0;
    if (KZLibraries::initWithBase64EncodedString(KZLibraries::base64EncodingWithLineLength(decoded, lineLength)) !=
        decoded) {
        std::abort();
    }

    if (size == 0) return 0;
    const size_t keyLength = std::min<size_t>(data[0] % 48, size - 1);
    const std::string_view key = whole.substr(1, keyLength);
    const NSData plain(data + 1 + keyLength, data + size);
    (void)KZLibraries::AES256DecryptWithKey(plain, key);
    const auto sealed = KZLibraries::AES256EncryptWithKey(plain, key);
    if (sealed.has_value() != (key.size() <= 32)) std::abort();
    if (sealed && KZLibraries::AES256DecryptWithKey(*sealed, key) != plain) std::abort();
    return 0;
}
