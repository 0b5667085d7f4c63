#include "platform/webcontent/WebTextSplitter.h"

#include <unicode/uchar.h>

#include <algorithm>

#include "platform/foundation/UTF8.h"

namespace {

// White space as litehtml reads it.
bool isSpace(char32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Marks no line starts with: they stay with the ideograph before them.
bool isClosing(char32_t c) {
    switch (c) {
        case ',': case '.': case ';': case ':': case '?': case '!': case ')': case ']': case '}': case '%':
        case 0x3001: case 0x3002: case 0x3005: case 0x3009: case 0x300B: case 0x300D: case 0x300F: case 0x3011:
        case 0x3015: case 0x3017: case 0x3019: case 0x301B: case 0x301E: case 0x301F: case 0x30FB: case 0x30FC:
        case 0x2019: case 0x201D: case 0x2025: case 0x2026:
        case 0xFF01: case 0xFF05: case 0xFF09: case 0xFF0C: case 0xFF0E: case 0xFF1A: case 0xFF1B: case 0xFF1F:
        case 0xFF3D: case 0xFF5D: case 0xFF65:
            return true;
        default:
            return false;
    }
}

// Marks no line ends with: they stay with the ideograph after them.
bool isOpening(char32_t c) {
    switch (c) {
        case '(': case '[': case '{':
        case 0x2018: case 0x201C: case 0x3008: case 0x300A: case 0x300C: case 0x300E: case 0x3010: case 0x3014:
        case 0x3016: case 0x3018: case 0x301A: case 0x301D: case 0xFF08: case 0xFF3B: case 0xFF5B:
            return true;
        default:
            return false;
    }
}

constexpr char32_t kVariationSelectorEmoji = 0xFE0F;
constexpr char32_t kCombiningKeycap = 0x20E3;
constexpr char32_t kFirstPictograph = 0xA9;   // ©: no pictograph or regional indicator lies below it

// A combining mark, a variation selector or a joiner: part of the character before it.
bool marksTheOneBefore(char32_t c) {
    const auto kind = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK);
    return kind == U_GCB_EXTEND || kind == U_GCB_SPACING_MARK || kind == U_GCB_ZWJ;
}

bool isPictograph(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EXTENDED_PICTOGRAPHIC); }
bool isRegionalIndicator(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_REGIONAL_INDICATOR); }

}  // namespace

size_t WebTextSplitter::emojiEnd(std::string_view text, size_t at) {
    size_t next = at;
    const char32_t first = UTF8::decode(text, next);
    const auto peek = [&](size_t from) { return from < text.size() ? UTF8::decode(text, from) : U'\0'; };
    if (first == '#' || first == '*' || (first >= '0' && first <= '9')) {
        // A keycap: the key's character, its variation selector if any, and the keycap around it.
        size_t after = next;
        if (peek(after) == kVariationSelectorEmoji) UTF8::decode(text, after);
        if (peek(after) != kCombiningKeycap) return at;
        UTF8::decode(text, after);
        next = after;
    } else if (first < kFirstPictograph) {
        return at;
    } else if (isRegionalIndicator(first)) {
        // A flag is a pair of them; a third starts the next flag.
        size_t after = next;
        if (after < text.size() && isRegionalIndicator(UTF8::decode(text, after))) next = after;
    } else if (isPictograph(first)) {
        // A symbol drawn as text (©, ™, ▶) stays with its word, as Unicode's line breaking keeps it.
        const auto lineBreak = u_getIntPropertyValue(static_cast<UChar32>(first), UCHAR_LINE_BREAK);
        const bool asEmoji = lineBreak == U_LB_IDEOGRAPHIC || lineBreak == U_LB_E_BASE ||
                             u_hasBinaryProperty(static_cast<UChar32>(first), UCHAR_EMOJI_PRESENTATION) ||
                             peek(next) == kVariationSelectorEmoji;
        if (!asEmoji) return at;
    } else {
        return at;
    }
    // Its skin tone, variation selector, keycap or tags, and each joiner with the pictograph it joins.
    while (next < text.size()) {
        size_t after = next;
        const auto kind = u_getIntPropertyValue(static_cast<UChar32>(UTF8::decode(text, after)), UCHAR_GRAPHEME_CLUSTER_BREAK);
        if (kind == U_GCB_EXTEND) {
            next = after;
        } else if (kind == U_GCB_ZWJ) {
            next = after;
            size_t joined = after;
            if (joined < text.size() && isPictograph(UTF8::decode(text, joined))) next = joined;
        } else {
            break;
        }
    }
    return next;
}

bool WebTextSplitter::isIdeographic(char32_t c) {
    return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3134F) || c == 0x3000;
}

size_t WebTextSplitter::split(std::string_view text, const Piece& piece) {
    size_t start = 0;          // of the piece being gathered
    size_t at = 0;             // of the next character
    int ideographs = 0;        // in the piece
    bool breaksAfter = false;  // the piece ends with an ideograph or what closes one: a line may end here
    bool opensOnly = false;    // the piece is nothing but opening marks so far
    bool going = true;

    const auto give = [&](size_t end, bool space) {
        if (going && end > start) going = piece(text.substr(start, end - start), space);
        if (going) start = end;
        ideographs = 0;
        breaksAfter = opensOnly = false;
    };

    while (going && at < text.size()) {
        size_t next = at;
        const char32_t c = UTF8::decode(text, next);
        size_t length = next - at;
        size_t emoji = at;   // where an emoji starting here ends
        if (at > start && marksTheOneBefore(c)) {
            // Drawn on the character before it (an ideograph's variant, an accent on a closing mark):
            // a line never starts with it.
        } else if (isSpace(c)) {
            // One space between two words goes with the first; any other white space is pieces of its own.
            size_t after = next;
            const bool wordFollows = after < text.size() && !isSpace(UTF8::decode(text, after));
            if (c == ' ' && at > start && wordFollows) {
                give(at + 1, false);
            } else {
                give(at, false);
                give(at + length, true);
            }
        } else if (isIdeographic(c) || (emoji = emojiEnd(text, at)) > at) {
            // An emoji is broken around as an ideograph is, and never inside.
            if (at > start && !opensOnly && !(breaksAfter && ideographs < ideographsPerPiece)) give(at, false);
            ++ideographs;
            breaksAfter = true;
            opensOnly = false;
            length = std::max(length, emoji - at);
        } else if (isClosing(c) && breaksAfter) {
            // Stays with its ideograph; the next one starts a piece of its own.
            ideographs = ideographsPerPiece;
        } else {
            if (breaksAfter) give(at, false);
            opensOnly = isOpening(c) && (opensOnly || at == start);
        }
        at += length;
    }
    give(at, false);
    return start;
}
