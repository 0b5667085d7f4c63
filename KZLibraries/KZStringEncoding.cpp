/*
 * Encodes UTF-8 text as UTF-8, ASCII or Latin-1 bytes. The two single-byte encodings decode the
 * text one code point at a time and fail as a whole at the first malformed sequence or character
 * above their range.
 */
#include "KZLibraries/KZStringEncoding.h"

namespace {

// The next code point of a UTF-8 text, or nothing for a malformed sequence.
std::optional<char32_t> nextCodePoint(std::string_view text, size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t length = 0;
    char32_t c = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        c = lead & 0x07;
    } else {
        return std::nullopt;
    }
    if (i + length > text.size()) return std::nullopt;
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        // Each continuation byte adds six bits: C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
        c = (c << 6) | (next & 0x3F);
    }
    i += length;
    return c;
}

std::optional<NSData> singleByteData(std::string_view text, char32_t highest) {
    NSData bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto c = nextCodePoint(text, i);
        // The limit must not exceed 0xFF, or the cast below would cut characters short.
        if (!c || *c > highest) return std::nullopt;
        bytes.push_back(static_cast<uint8_t>(*c));
    }
    return bytes;
}

}  // namespace

std::optional<NSData> KZStringEncoding::dataUsingEncoding(std::string_view text, NSUInteger encoding) {
    switch (encoding) {
    case KZUTF8StringEncoding:
        // Copied without a check that the text is well-formed UTF-8.
        return NSData(text.begin(), text.end());
    case KZASCIIStringEncoding:
        return singleByteData(text, 0x7F);
    case KZISOLatin1StringEncoding:
        return singleByteData(text, 0xFF);
    default:
        return std::nullopt;
    }
}

std::string KZStringEncoding::IANACharsetName(NSUInteger encoding) {
    switch (encoding) {
    case KZUTF8StringEncoding:
        return "utf-8";
    case KZASCIIStringEncoding:
        return "us-ascii";
    case KZISOLatin1StringEncoding:
        return "iso-8859-1";
    default:
        return {};
    }
}
