/*
 * Turns the received header fields into a dictionary with case-insensitive lookup, and derives the
 * content length, MIME type and text encoding from it. The constructor merges repeated fields
 * first, then reads the derived values through the same lookup that callers use. Cache-Control is
 * split on request.
 */
#include "platform/foundation/NSHTTPURLResponse.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <unordered_map>

namespace {

// The unsigned char parameter matters: tolower is undefined for negative values, which bytes above
// 127 can be as plain char.
std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

// Returns a view into the caller's text, so that text must outlive the result.
std::string_view trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

}  // namespace

NSHTTPURLResponse::NSHTTPURLResponse(NSURL url, NSInteger statusCode,
                                     const std::vector<std::pair<std::string, std::string>>& fields)
    : URL_(std::move(url)), statusCode_(statusCode) {
    // Each field once under its first spelling, in the order first received; a repeat is found by
    // its lower-case name and its value joined on at the end, so many fields cost linear time.
    std::vector<std::pair<std::string, std::string>> merged;
    // Maps each lower-case name to the spelling used as the dictionary key, for
    // valueForHTTPHeaderField.
    auto spellings = std::make_shared<std::unordered_map<std::string, std::string>>();
    std::unordered_map<std::string, size_t> position;
    for (const auto& [name, value] : fields) {
        // For "Accept: a" followed by "accept: b", the second insertion fails and finds the first
        // position, giving "a, b" under "Accept".
        auto [known, added] = position.try_emplace(lower(name), merged.size());
        if (added) {
            merged.emplace_back(name, value);
            spellings->emplace(known->first, name);
        } else {
            std::string& joined = merged[known->second].second;
            joined += ", ";
            joined += value;
        }
    }
    Value headers = Value::mutableDictionary();
    for (auto& [name, value] : merged) headers.setObject(Value(std::move(value)), name);
    allHeaderFields_ = headers.copy();
    spellings_ = std::move(spellings);

    // The lookup reads allHeaderFields_ and spellings_, so both must be set before this point.
    if (auto length = valueForHTTPHeaderField("Content-Length")) {
        std::string_view digits = trim(*length);
        // At most 18 digits are accepted, which always fit in 64 bits. A merged value such as "5,
        // 5" fails the digit test, and the length keeps its default.
        if (!digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
            digits.size() < 19) {
            expectedContentLength_ = std::stoll(std::string(digits));
        }
    }
    if (auto type = valueForHTTPHeaderField("Content-Type")) {
        std::string_view text = *type;
        size_t semicolon = text.find(';');
        // Without a semicolon the position is npos and substr takes the whole text.
        MIMEType_ = lower(trim(text.substr(0, semicolon)));
        // Each round cuts off the part already read. For text/html; charset="UTF-8" the type is
        // text/html and the encoding utf-8; if charset occurs twice, the last one wins.
        while (semicolon != std::string_view::npos) {
            text = text.substr(semicolon + 1);
            semicolon = text.find(';');
            std::string_view parameter = trim(text.substr(0, semicolon));
            size_t equals = parameter.find('=');
            if (equals == std::string_view::npos || lower(trim(parameter.substr(0, equals))) != "charset") continue;
            std::string_view charset = trim(parameter.substr(equals + 1));
            // The length check keeps a lone quote from counting as both the opening and the
            // closing one.
            if (charset.size() >= 2 && charset.front() == '"' && charset.back() == '"') {
                charset = charset.substr(1, charset.size() - 2);
            }
            textEncodingName_ = lower(charset);
        }
    }
}

std::optional<std::string> NSHTTPURLResponse::valueForHTTPHeaderField(std::string_view field) const {
    const auto spelling = spellings_->find(lower(field));
    if (spelling == spellings_->end()) return std::nullopt;
    return allHeaderFields_[spelling->second].stringValue();
}

std::vector<std::string> NSHTTPURLResponse::cacheControlDirectives() const {
    std::vector<std::string> directives;
    std::string text = lower(valueForHTTPHeaderField("Cache-Control").value_or(""));
    size_t start = 0;
    // The start may equal the size after a trailing comma; that last piece is empty and is
    // dropped.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        std::string directive = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        directive.erase(0, directive.find_first_not_of(" \t"));
        // For a blank piece the search gives npos, and adding 1 wraps to 0, so the erase is valid
        // and leaves it empty.
        directive.erase(directive.find_last_not_of(" \t") + 1);
        if (!directive.empty()) directives.push_back(directive);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return directives;
}
