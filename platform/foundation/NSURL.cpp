/*
 * Parses URL text into scheme, host, port, path, query and fragment, rejecting it at the first
 * part that breaks the syntax. Parsing cuts the tail off first (fragment, then query), then reads
 * scheme and authority from the front, and what remains is the path. The path, query and fragment
 * are stored still escaped, and path() decodes on request. The functions that build URLs escape
 * their input, assemble text and send it back through URLWithString, so the same checks apply to
 * them.
 */
#include "platform/foundation/NSURL.h"

#include <cctype>
#include <filesystem>

namespace {

// The cast matters: isxdigit is undefined for a negative char, which a non-ASCII byte can be.
bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isUnreserved(char c) {
    return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

bool isSubDelim(char c) {
    switch (c) {
    case '!': case '$': case '&': case '\'': case '(': case ')':
    case '*': case '+': case ',': case ';': case '=':
        return true;
    default:
        return false;
    }
}

// pchar of RFC 3986, without '%' (escapes are checked separately).
bool isPathChar(char c) { return isUnreserved(c) || isSubDelim(c) || c == ':' || c == '@'; }

// Every '%' starts a two-digit escape and every other character is allowed by `allowed`.
template <class Allowed>
bool validPart(std::string_view part, Allowed allowed) {
    for (size_t i = 0; i < part.size(); ++i) {
        char c = part[i];
        if (c == '%') {
            // Both digits must lie inside the part: "%41" passes at i = 0 with size 3, while "%4"
            // fails with size 2.
            if (i + 2 >= part.size()) return false;
            if (!isHex(part[i + 1]) || !isHex(part[i + 2])) return false;
            i += 2;
        } else if (!allowed(c)) {
            return false;
        }
    }
    return true;
}

// Expects a character that isHex accepted; 'F' gives 'f' - 'a' + 10 = 15.
int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    return (std::tolower(static_cast<unsigned char>(c)) - 'a') + 10;
}

std::string percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A malformed escape is copied as it stands rather than dropped. "%2F" becomes 2 * 16 + 15
        // = 47, a '/', which can no longer be told from a real separator.
        if (text[i] == '%' && i + 2 < text.size() && isHex(text[i + 1]) && isHex(text[i + 2])) {
            out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// Escapes every byte a path segment may not hold as it is; '/' is kept, so a component such as
// "a/b" adds two segments.
std::string escapePathComponent(std::string_view text) {
    // '%' is escaped too, so a component that is already escaped is escaped again: "%20" becomes
    // "%2520". '?' and '#' are also escaped and cannot start a query or fragment.
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        if (isPathChar(c) || c == '/') {
            out.push_back(c);
        } else {
            // Unsigned, because a negative char would shift to a negative index. Byte 0xC3 gives
            // digits 12 and 3, so "%C3".
            auto byte = static_cast<unsigned char>(c);
            out.push_back('%');
            out.push_back(digits[byte >> 4]);
            out.push_back(digits[byte & 15]);
        }
    }
    return out;
}

}  // namespace

std::optional<NSURL> NSURL::URLWithString(std::string_view text) {
    if (text.empty()) return std::nullopt;
    NSURL url;
    url.text_ = std::string(text);
    std::string_view rest = text;

    // Fragment and query first: '#' ends everything before it, and only one may appear.
    if (size_t hash = rest.find('#'); hash != std::string_view::npos) {
        std::string_view fragment = rest.substr(hash + 1);
        if (fragment.find('#') != std::string_view::npos) return std::nullopt;
        if (!validPart(fragment, [](char c) { return isPathChar(c) || c == '/' || c == '?'; })) return std::nullopt;
        url.fragment_ = std::string(fragment);
        rest = rest.substr(0, hash);
    }
    if (size_t question = rest.find('?'); question != std::string_view::npos) {
        std::string_view query = rest.substr(question + 1);
        if (!validPart(query, [](char c) { return isPathChar(c) || c == '/' || c == '?'; })) return std::nullopt;
        url.query_ = std::string(query);
        rest = rest.substr(0, question);
    }
    url.pathEnd_ = rest.size();

    // A scheme is whatever precedes the first ':' that comes before any '/'.
    size_t colon = rest.find(':');
    // With no '/', find gives npos, which is greater than any colon position. "a/b:c" has its
    // colon after the slash and stays a plain path; "localhost:80" reads as scheme "localhost"
    // with path "80".
    if (colon != std::string_view::npos && colon < rest.find('/')) {
        std::string_view scheme = rest.substr(0, colon);
        if (scheme.empty() || !isAlpha(scheme[0])) return std::nullopt;
        for (char c : scheme) {
            if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
        }
        url.scheme_ = std::string(scheme);
        rest = rest.substr(colon + 1);
    }

    if (rest.starts_with("//")) {
        rest = rest.substr(2);
        size_t authorityEnd = rest.find('/');
        std::string_view authority = rest.substr(0, authorityEnd);
        // The npos case is handled apart because substr(npos) would throw.
        rest = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);

        // User information is checked and then dropped. Splitting at the last '@' leaves an
        // earlier one in the checked part, where it is refused.
        if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
            if (!validPart(authority.substr(0, at), [](char c) { return isUnreserved(c) || isSubDelim(c) || c == ':'; }))
                return std::nullopt;
            authority = authority.substr(at + 1);
        }
        std::string_view portText;
        bool hasPort = false;
        // A bracketed literal contains colons of its own, so the port is looked for only after the
        // ']'. "[::1]:80" gives host "::1", without brackets, and port 80.
        if (authority.starts_with('[')) {
            size_t close = authority.find(']');
            if (close == std::string_view::npos) return std::nullopt;
            std::string_view literal = authority.substr(1, close - 1);
            for (char c : literal) {
                if (!isHex(c) && c != ':' && c != '.') return std::nullopt;
            }
            url.host_ = std::string(literal);
            std::string_view after = authority.substr(close + 1);
            if (!after.empty()) {
                if (after[0] != ':') return std::nullopt;
                hasPort = true;
                portText = after.substr(1);
            }
        } else {
            size_t portColon = authority.rfind(':');
            std::string_view host = authority.substr(0, portColon);
            if (portColon != std::string_view::npos) {
                hasPort = true;
                portText = authority.substr(portColon + 1);
            }
            // The port was split at the last ':', so any other colon is still in the host and
            // fails here.
            if (!validPart(host, [](char c) { return isUnreserved(c) || isSubDelim(c); })) return std::nullopt;
            url.host_ = percentDecode(host);
        }
        if (hasPort) {
            // Five digits reach at most 99999, so the sum below cannot overflow an int.
            if (portText.size() > 5) return std::nullopt;
            int port = 0;
            for (char c : portText) {
                if (!isDigit(c)) return std::nullopt;
                port = port * 10 + (c - '0');
            }
            // "host:" is accepted and leaves port_ as it was.
            if (!portText.empty()) url.port_ = port;
        }
    }

    if (!validPart(rest, [](char c) { return isPathChar(c) || c == '/'; })) return std::nullopt;
    url.path_ = std::string(rest);
    return url;
}

NSURL NSURL::fileURLWithPath(std::string_view path) {
    // An empty path is the current folder (the throwing forms of absolute() refuse it); should even
    // that be gone, the path is taken from the root.
    std::error_code error;
    std::filesystem::path absolute = path.empty() ? std::filesystem::current_path(error)
                                                  : std::filesystem::absolute(std::filesystem::path(path), error);
    if (error) absolute = std::filesystem::path("/") / std::filesystem::path(path);
    // On POSIX the optional always holds a value: the path starts with '/', so the authority is
    // empty, and every byte the path check would refuse has been escaped.
    return *URLWithString("file://" + escapePathComponent(absolute.string()));
}

std::string NSURL::path() const {
    std::string decoded = percentDecode(path_);
    // Drops one trailing slash, but the root "/" stays.
    if (decoded.size() > 1 && decoded.back() == '/') decoded.pop_back();
    return decoded;
}

// The scheme is stored as written, so the comparison ignores case and "FILE" matches too.
bool NSURL::isFileURL() const {
    static constexpr std::string_view file = "file";
    if (scheme_.size() != file.size()) return false;
    for (size_t i = 0; i < file.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(scheme_[i])) != file[i]) return false;
    }
    return true;
}

std::optional<NSURL> NSURL::URLByAppendingPathComponent(std::string_view component) const {
    std::string head = text_.substr(0, pathEnd_);
    if (head.empty() || head.back() != '/') head.push_back('/');
    std::string escaped = escapePathComponent(component);
    if (!escaped.empty() && escaped.front() == '/') escaped.erase(0, 1);
    return URLWithString(head + escaped + text_.substr(pathEnd_));
}
