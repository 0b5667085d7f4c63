/*
 * Turns a Value tree into tagged JSON text and back, which NSUserDefaults uses to save and load
 * its domains. Writing goes from document() through encode(), which recurses into containers and
 * wraps each value in an object with one member; reading goes from parseDocument() through
 * decode(), which undoes the same wrapping. Reading is all or nothing: the first malformed value
 * empties the result of each decode() above it, so no partly read tree comes out.
 */
#include "platform/foundation/PropertyListJSON.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

namespace {

// parseDocument() accepts only this format and kVersion, so changing either makes files already
// saved unreadable, and NSUserDefaults then starts with empty domains.
constexpr const char* kFormat = "plumora-plist";
constexpr int kVersion = 1;
// A character's position here is its six-bit value. digit() in unbase64() works out the same
// values from character ranges, so the two must agree.
constexpr const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Takes three bytes at a time as a 24-bit number and writes it as four six-bit digits. Bytes
// missing from the last group count as zero, and their digits become '='. The single byte 0x4D
// gives n = 0x4D0000, digits 19 and 16, so "TQ==".
std::string base64(const NSData& bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t n = uint32_t(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= uint32_t(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) n |= bytes[i + 2];
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
    }
    return out;
}

// Refuses line breaks, spaces and text without its padding; empty text gives empty data.
std::optional<NSData> unbase64(const std::string& text) {
    if (text.size() % 4 != 0) return std::nullopt;
    auto digit = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    NSData out;
    for (size_t i = 0; i < text.size(); i += 4) {
        int d[4];
        int padding = 0;
        for (int k = 0; k < 4; ++k) {
            char c = text[i + k];
            // Padding counts only in the last two places of the last group, and once it starts
            // nothing but '=' may follow: "TQ==" passes, "TQ=A" does not.
            if (c == '=' && i + 4 == text.size() && k >= 2) {
                d[k] = 0;
                ++padding;
            } else if (padding > 0 || (d[k] = digit(c)) < 0) {
                return std::nullopt;
            }
        }
        uint32_t n = uint32_t(d[0]) << 18 | uint32_t(d[1]) << 12 | uint32_t(d[2]) << 6 | uint32_t(d[3]);
        // Each '=' takes one byte off the end: "TQ==" has padding 2 and yields 0x4D alone.
        out.push_back(uint8_t(n >> 16));
        if (padding < 2) out.push_back(uint8_t(n >> 8));
        if (padding < 1) out.push_back(uint8_t(n));
    }
    return out;
}

// JSON has no number for these three. dump() would write them as null, which decodeReal() refuses,
// and the whole document would be refused with it.
Json encodeReal(double d) {
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
    return d;
}

Json encode(const Value& v) {
    switch (v.type()) {
    // Nil and Null share one form, so a Nil comes back from decode() as Null.
    case Value::Type::Nil:
    case Value::Type::Null: return Json{{"null", nullptr}};
    case Value::Type::Integer: return Json{{"integer", v.longLongValue()}};
    case Value::Type::Floating: return Json{{"real", encodeReal(v.doubleValue())}};
    case Value::Type::Boolean: return Json{{"boolean", v.boolValue()}};
    case Value::Type::String: return Json{{"string", v.stringValue()}};
    case Value::Type::Data: return Json{{"data", base64(v.dataValue())}};
    case Value::Type::Date: return Json{{"date", encodeReal(v.dateValue().timeIntervalSince1970)}};
    case Value::Type::Array: {
        // Made an array up front: a default Json is null, so an empty list would fail the
        // is_array() check on reading.
        Json items = Json::array();
        for (const Value& item : v.allValues()) items.push_back(encode(item));
        return Json{{"array", std::move(items)}};
    }
    case Value::Type::Dictionary: {
        Json members = Json::object();
        for (const auto& [key, item] : v.entries()) members[key] = encode(item);
        return Json{{"dictionary", std::move(members)}};
    }
    }
    return Json{{"null", nullptr}};
}

std::optional<double> decodeReal(const Json& j) {
    // Whole numbers pass too, so {"real": 2} reads as 2.0.
    if (j.is_number()) return j.get<double>();
    if (!j.is_string()) return std::nullopt;
    const auto& s = j.get_ref<const std::string&>();
    if (s == "nan") return std::numeric_limits<double>::quiet_NaN();
    if (s == "inf") return std::numeric_limits<double>::infinity();
    if (s == "-inf") return -std::numeric_limits<double>::infinity();
    return std::nullopt;
}

// Immutable containers throughout, as stored values are on the phone.
std::optional<Value> decode(const Json& j, int depth) {
    // The root has depth 0, so values down to depth 512 are read and one at 513 refuses the
    // document, which bounds the recursion. Exactly one member is required because its key is the
    // kind.
    if (depth > 512 || !j.is_object() || j.size() != 1) return std::nullopt;
    auto member = j.begin();
    const std::string& kind = member.key();
    const Json& body = member.value();
    if (kind == "null" && body.is_null()) return Value::null();
    // A body of 42.0 is refused, since it parses as floating. A body that does not match its kind
    // ends at the last return, as an unknown kind does.
    if (kind == "integer" && body.is_number_integer()) return Value(body.get<long long>());
    if (kind == "real") {
        if (auto d = decodeReal(body)) return Value(*d);
        return std::nullopt;
    }
    if (kind == "boolean" && body.is_boolean()) return Value(body.get<bool>());
    if (kind == "string" && body.is_string()) return Value(body.get<std::string>());
    if (kind == "data" && body.is_string()) {
        if (auto bytes = unbase64(body.get_ref<const std::string&>())) return Value::data(std::move(*bytes));
        return std::nullopt;
    }
    if (kind == "date") {
        if (auto d = decodeReal(body)) return Value(NSDate{*d});
        return std::nullopt;
    }
    if (kind == "array" && body.is_array()) {
        std::vector<Value> items;
        items.reserve(body.size());
        for (const Json& item : body) {
            auto decoded = decode(item, depth + 1);
            if (!decoded) return std::nullopt;
            items.push_back(std::move(*decoded));
        }
        return Value::array(std::move(items));
    }
    if (kind == "dictionary" && body.is_object()) {
        Value members = Value::mutableDictionary();
        for (const auto& [key, item] : body.items()) {
            auto decoded = decode(item, depth + 1);
            if (!decoded) return std::nullopt;
            members.setObject(std::move(*decoded), key);
        }
        return members.copy();
    }
    return std::nullopt;
}

}  // namespace

// The replace handler matters: by default dump() throws on a string that is not valid UTF-8, and
// one such string would stop the whole store from being saved.
std::string PropertyListJSON::document(const Value& root) {
    Json doc = Json::object();
    doc["format"] = kFormat;
    doc["version"] = kVersion;
    doc["root"] = encode(root);
    // On one line: indented, every value nests two levels deep (its kind, then its body), so a reply
    // of arrays nested 500 deep wrote each of its items behind up to a thousand tabs, a thousand
    // times its size. Documents written indented before still read.
    return doc.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::optional<Value> PropertyListJSON::parseDocument(std::string_view text) {
    // With exceptions off, bad syntax gives a discarded value instead of a throw.
    Json doc = Json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    auto format = doc.find("format");
    auto version = doc.find("version");
    auto root = doc.find("root");
    // The iterators are compared with end() before they are read. Members other than these three
    // are ignored.
    if (format == doc.end() || *format != kFormat || version == doc.end() || *version != kVersion || root == doc.end())
        return std::nullopt;
    return decode(*root, 0);
}
