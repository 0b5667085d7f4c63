#pragma once

#include <cstddef>
#include <string_view>

// Reading UTF-8 text a code point at a time, as the strings of the platform read it.
class UTF8 {
public:
    static constexpr char32_t replacement = 0xFFFD;

    // Reads one code point at s[i] and moves i past it. Anything that is not well-formed UTF-8 (stray
    // continuation bytes, overlong forms, surrogates, values past U+10FFFF, cut sequences) reads as
    // U+FFFD and consumes one byte, so every byte of any input is accounted for.
    static char32_t decode(std::string_view s, size_t& i);
};
