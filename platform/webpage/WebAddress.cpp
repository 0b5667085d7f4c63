/*
 * Turns a page's reference into a full URL: trims it, escapes what a URL may not hold, and has
 * libxml2 resolve it against the base, which is passed on as it is.
 */
#include "platform/webpage/WebAddress.h"

#include <libxml/uri.h>

namespace {

bool isSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && isSpace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// What a URL may not hold as it stands; a browser escapes it when it follows a link.
std::string escapeForURL(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so bytes from 0x80 up index hex properly: "é" in UTF-8 becomes "%C3%A9". A "%"
    // passes unchanged, so "%20" is not escaped twice.
    for (unsigned char c : text) {
        if (c <= 0x20 || c >= 0x7F || std::string_view("\"<>\\^`{|}").find(static_cast<char>(c)) != std::string_view::npos) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace

std::optional<NSURL> WebAddress::resolve(std::string_view reference, const std::string& base) {
    const std::string escaped = escapeForURL(trimmed(reference));
    xmlChar* built = xmlBuildURI(BAD_CAST escaped.c_str(), BAD_CAST base.c_str());
    if (!built) return std::nullopt;
    // Copied because the string libxml2 built is the caller's to free.
    const std::string text(reinterpret_cast<const char*>(built));
    xmlFree(built);
    return NSURL::URLWithString(text);
}
