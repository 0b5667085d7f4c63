#include "platform/foundation/NSHTTPURLResponse.h"

#include <algorithm>
#include <cctype>

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

}  // namespace

NSHTTPURLResponse::NSHTTPURLResponse(NSURL url, NSInteger statusCode,
                                     const std::vector<std::pair<std::string, std::string>>& fields)
    : URL_(std::move(url)), statusCode_(statusCode) {
    Value headers = Value::mutableDictionary();
    std::vector<std::string> names;   // first spelling of each field
    for (const auto& [name, value] : fields) {
        std::string key = lower(name);
        auto known = std::find_if(names.begin(), names.end(), [&](const std::string& n) { return lower(n) == key; });
        if (known == names.end()) {
            names.push_back(name);
            headers.setObject(value, name);
        } else {
            headers.setObject(headers[*known].stringValue() + ", " + value, *known);
        }
    }
    allHeaderFields_ = headers.copy();

    if (auto length = valueForHTTPHeaderField("Content-Length")) {
        std::string_view digits = trim(*length);
        if (!digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
            digits.size() < 19) {
            expectedContentLength_ = std::stoll(std::string(digits));
        }
    }
    if (auto type = valueForHTTPHeaderField("Content-Type")) {
        std::string_view text = *type;
        size_t semicolon = text.find(';');
        MIMEType_ = lower(trim(text.substr(0, semicolon)));
        while (semicolon != std::string_view::npos) {
            text = text.substr(semicolon + 1);
            semicolon = text.find(';');
            std::string_view parameter = trim(text.substr(0, semicolon));
            size_t equals = parameter.find('=');
            if (equals == std::string_view::npos || lower(trim(parameter.substr(0, equals))) != "charset") continue;
            std::string_view charset = trim(parameter.substr(equals + 1));
            if (charset.size() >= 2 && charset.front() == '"' && charset.back() == '"') {
                charset = charset.substr(1, charset.size() - 2);
            }
            textEncodingName_ = lower(charset);
        }
    }
}

std::optional<std::string> NSHTTPURLResponse::valueForHTTPHeaderField(std::string_view field) const {
    std::string wanted = lower(field);
    for (const auto& [name, value] : allHeaderFields_.entries()) {
        if (lower(name) == wanted) return value.stringValue();
    }
    return std::nullopt;
}
