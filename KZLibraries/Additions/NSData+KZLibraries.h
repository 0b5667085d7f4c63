#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/Value.h"

// The kit's byte-buffer helpers: Base64 in both directions and AES-256. None keeps state, raises or
// logs.
namespace KZLibraries {

// Standard alphabet, "=" padding, no line breaks.
std::string base64Encoding(const NSData& data);
// As base64Encoding; with a length other than 0, a "\n" follows every group of four characters that
// brings the line to that length or beyond (the last line included).
std::string base64EncodingWithLineLength(const NSData& data, NSUInteger lineLength);

// Lenient decoding: characters outside the alphabet are skipped (line breaks, spaces), the first "="
// ends the input, and an unfinished group without padding is dropped. A text that is not ASCII gives
// no bytes.
NSData initWithBase64EncodedString(std::string_view text);
inline NSData dataWithBase64EncodedString(std::string_view text) { return initWithBase64EncodedString(text); }

// AES-256, CBC, PKCS #7 padding, an all-zero initialisation vector. The key is the text's UTF-8
// bytes in a zero-filled 32-byte block; a key of more than 32 bytes does not fit and gives nothing,
// as does any failure (a cipher text that is not whole blocks, a wrong key's padding).
std::optional<NSData> AES256EncryptWithKey(const NSData& data, std::string_view key);
std::optional<NSData> AES256DecryptWithKey(const NSData& data, std::string_view key);

}  // namespace KZLibraries
