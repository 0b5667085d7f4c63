/*
 * Looks header fields up by a linear pass over headers_. setValue and addValue append only after
 * that pass finds no match, so a name has at most one entry whatever its case, and the first match
 * is the only one.
 */
#include "platform/foundation/NSURLRequest.h"

#include <algorithm>
#include <cctype>

namespace {

bool sameField(std::string_view a, std::string_view b) {
    // Sizes are compared first because std::equal reads b for as long as a runs; tolower is
    // undefined for negative chars, hence the casts.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

std::optional<std::string> NSURLRequest::valueForHTTPHeaderField(std::string_view field) const {
    for (const auto& [name, value] : headers_) {
        if (sameField(name, field)) return value;
    }
    return std::nullopt;
}

void NSURLRequest::setValue(std::optional<std::string> value, std::string_view field) {
    auto it = std::find_if(headers_.begin(), headers_.end(), [&](const auto& h) { return sameField(h.first, field); });
    if (!value) {
        // A field removed and later set again goes to the end.
        if (it != headers_.end()) headers_.erase(it);
    } else if (it != headers_.end()) {
        it->second = std::move(*value);
    } else {
        headers_.emplace_back(std::string(field), std::move(*value));
    }
}

void NSURLRequest::addValue(const std::string& value, std::string_view field) {
    for (auto& [name, existing] : headers_) {
        if (sameField(name, field)) {
            existing += ", " + value;
            return;
        }
    }
    headers_.emplace_back(std::string(field), value);
}

Value NSURLRequest::allHTTPHeaderFields() const {
    Value fields = Value::mutableDictionary();
    for (const auto& [name, value] : headers_) fields.setObject(value, name);
    return fields.copy();
}

void NSURLRequest::setAllHTTPHeaderFields(const Value& fields) {
    headers_.clear();
    for (const auto& [name, value] : fields.entries()) {
        // Going through setValue merges names differing only in case: "Accept" then "accept"
        // leaves one "Accept" with the later value. Other value types are skipped.
        if (value.isString() || value.isNumber()) setValue(value.isString() ? value.stringValue() : value.description(), name);
    }
}
