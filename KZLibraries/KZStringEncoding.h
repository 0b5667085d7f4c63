#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

// The platform's text encodings that the kit's request builders and forms write (the phone's values).
enum : NSUInteger {
    KZASCIIStringEncoding = 1,
    KZUTF8StringEncoding = 4,
    KZISOLatin1StringEncoding = 5,
};

// Turning the app's UTF-8 texts into the bytes of one of those encodings.
class KZStringEncoding {
public:
    // The bytes of the text (for UTF-8 the text's own bytes); nothing when a character has no place
    // in the encoding, or when the encoding is not one of the above.
    static std::optional<NSData> dataUsingEncoding(std::string_view text, NSUInteger encoding);
    // The IANA charset name ("utf-8", "us-ascii", "iso-8859-1"); empty for another encoding.
    static std::string IANACharsetName(NSUInteger encoding);
};
