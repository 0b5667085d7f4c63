/*
 * Turns the bytes of a table into a map of keys to values, or into nothing when the input is
 * malformed. toUTF8 first brings the bytes to UTF-8, and Parser then reads that text in one
 * forward pass. run() drives the pass: it alternates between skipping and taking tokens, and these
 * steps share the position i_, which ends up past whatever was taken. A failure at any step comes
 * back as an empty optional and drops the entries read so far.
 */
#include "platform/foundation/StringsFile.h"

#include <cstdint>

namespace {

// Surrogates and values past U+10FFFF have no UTF-8 form, so they become U+FFFD first; callers
// rely on this for unpaired halves. The size of c then picks one to four bytes: U+4E2D falls in
// the three-byte range and gives E4 B8 AD.
void appendUTF8(std::string& out, uint32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// UTF-16 with a byte-order mark becomes UTF-8; anything else is taken as UTF-8.
std::optional<std::string> toUTF8(std::string_view bytes) {
    auto u8 = [&](size_t i) { return uint8_t(bytes[i]); };
    if (bytes.size() >= 3 && u8(0) == 0xEF && u8(1) == 0xBB && u8(2) == 0xBF) return std::string(bytes.substr(3));
    bool little = bytes.size() >= 2 && u8(0) == 0xFF && u8(1) == 0xFE;
    bool big = bytes.size() >= 2 && u8(0) == 0xFE && u8(1) == 0xFF;
    if (!little && !big) return std::string(bytes);
    // UTF-16 units are two bytes, so an odd length means a cut unit. Refusing it also keeps u8(at
    // + 1) inside the text.
    if (bytes.size() % 2 != 0) return std::nullopt;
    std::string out;
    for (size_t i = 2; i < bytes.size(); i += 2) {
        auto unit = [&](size_t at) -> uint32_t { return little ? u8(at) | (u8(at + 1) << 8) : (u8(at) << 8) | u8(at + 1); };
        uint32_t c = unit(i);
        // The bound asks for a whole second unit. A high half at the very end falls through and
        // becomes U+FFFD below.
        if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size()) {
            uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                // The extra step of i then passes over the low half.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        appendUTF8(out, c);
    }
    return out;
}

class Parser {
public:
    // Keeps only a view, so the text must outlive the parser.
    explicit Parser(std::string_view text) : s_(text) {}

    std::optional<std::map<std::string, std::string>> run() {
        std::map<std::string, std::string> table;
        for (;;) {
            if (!skipSpaceAndComments()) return std::nullopt;
            if (atEnd()) return table;
            auto key = token();
            if (!key || !skipSpaceAndComments() || atEnd()) return std::nullopt;
            if (s_[i_] == ';') {
                ++i_;
                table[*key] = *key;
                continue;
            }
            if (s_[i_] != '=') return std::nullopt;
            ++i_;
            if (!skipSpaceAndComments()) return std::nullopt;
            auto value = token();
            // The semicolon is required after the last entry too, so a table cut short there is
            // refused.
            if (!value || !skipSpaceAndComments() || atEnd() || s_[i_] != ';') return std::nullopt;
            ++i_;
            table[*key] = std::move(*value);
        }
    }

private:
    bool atEnd() const { return i_ >= s_.size(); }

    // False on an unterminated block comment.
    bool skipSpaceAndComments() {
        while (!atEnd()) {
            char c = s_[i_];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
                ++i_;
            } else if (s_.compare(i_, 2, "//") == 0) {
                while (!atEnd() && s_[i_] != '\n') ++i_;
            } else if (s_.compare(i_, 2, "/*") == 0) {
                // The search starts past the opening mark, so the opener's own star cannot also
                // serve as the closing one.
                size_t end = s_.find("*/", i_ + 2);
                if (end == std::string_view::npos) return false;
                i_ = end + 2;
            } else {
                break;
            }
        }
        return true;
    }

    static bool isBareCharacter(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
               c == '+' || c == '/' || c == ':' || c == '.' || c == '-';
    }

    std::optional<std::string> token() {
        if (atEnd()) return std::nullopt;
        if (s_[i_] == '"') return quoted();
        size_t start = i_;
        // A bare word stops before "//" or "/*" so that a comment may follow it directly.
        while (!atEnd() && isBareCharacter(s_[i_]) && s_.compare(i_, 2, "//") != 0 && s_.compare(i_, 2, "/*") != 0)
            ++i_;
        // Nothing taken means a character that cannot begin a token, such as a stray '='. A quoted
        // empty string differs: it returns an empty text, not a failure.
        if (i_ == start) return std::nullopt;
        return std::string(s_.substr(start, i_ - start));
    }

    // Reads exactly count digits. i_ moves only once all of them have been accepted.
    std::optional<uint32_t> hex(size_t count) {
        if (i_ + count > s_.size()) return std::nullopt;
        uint32_t v = 0;
        for (size_t k = 0; k < count; ++k) {
            char c = s_[i_ + k];
            int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
            if (d < 0) return std::nullopt;
            v = v * 16 + uint32_t(d);
        }
        i_ += count;
        return v;
    }

    std::optional<std::string> quoted() {
        ++i_;   // opening quote
        std::string out;
        uint32_t pendingHigh = 0;   // a high surrogate waiting for its low half
        // Runs before anything else is appended, so an unpaired high half leaves its U+FFFD at its
        // own place in the text. Zero can mean "none waiting" because high halves start at 0xD800.
        auto flushHigh = [&] {
            if (pendingHigh) appendUTF8(out, 0xFFFD);
            pendingHigh = 0;
        };
        while (!atEnd()) {
            char c = s_[i_++];
            if (c == '"') {
                flushHigh();
                return out;
            }
            if (c != '\\') {
                flushHigh();
                out += c;
                continue;
            }
            if (atEnd()) return std::nullopt;
            char e = s_[i_++];
            if (e == 'U' || e == 'u') {
                auto unit = hex(4);
                if (!unit) return std::nullopt;
                if (*unit >= 0xD800 && *unit <= 0xDBFF) {
                    flushHigh();
                    pendingHigh = *unit;
                } else if (*unit >= 0xDC00 && *unit <= 0xDFFF && pendingHigh) {
                    appendUTF8(out, 0x10000 + ((pendingHigh - 0xD800) << 10) + (*unit - 0xDC00));
                    pendingHigh = 0;
                } else {
                    flushHigh();
                    appendUTF8(out, *unit);
                }
                continue;
            }
            flushHigh();
            switch (e) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'a': out += '\a'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'v': out += '\v'; break;
            case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': {
                uint32_t v = uint32_t(e - '0');
                // Takes at most three octal digits in all. The number is a code point, not a raw
                // byte: \351 is 3*64 + 5*8 + 1 = 233, appended as the two bytes of U+00E9.
                for (int k = 0; k < 2 && !atEnd() && s_[i_] >= '0' && s_[i_] <= '7'; ++k) v = v * 8 + uint32_t(s_[i_++] - '0');
                appendUTF8(out, v);
                break;
            }
            default: out += e; break;   // \" \' \\ and any other character stand for themselves
            }
        }
        return std::nullopt;   // unterminated
    }

    std::string_view s_;
    size_t i_ = 0;
};

}  // namespace

std::optional<std::map<std::string, std::string>> StringsFile::parse(std::string_view bytes) {
    auto text = toUTF8(bytes);
    if (!text) return std::nullopt;
    return Parser(*text).run();
}
