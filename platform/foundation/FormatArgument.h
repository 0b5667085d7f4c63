#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/foundation/Value.h"

// One argument of a printf-style format (NSString::stringWithFormat). It remembers what was passed
// (a signed or unsigned integer, a floating number, a text, a Value or nothing) so that the format
// can convert it safely, whatever conversion the format asks for. A text is referenced, not copied:
// an argument lives only for the call that formats it.
class FormatArgument {
public:
    enum class Kind { Nil, Signed, Unsigned, Floating, Text, Object };

    template <class T>
        requires std::is_integral_v<T>
    FormatArgument(T v) {   // NOLINT: implicit on purpose, it is how arguments are passed
        if constexpr (std::is_signed_v<T> || std::is_same_v<T, bool>) {
            kind_ = Kind::Signed;
            signed_ = static_cast<int64_t>(v);
        } else {
            kind_ = Kind::Unsigned;
            unsigned_ = static_cast<uint64_t>(v);
        }
    }
    template <class T>
        requires std::is_enum_v<T>
    FormatArgument(T v) : FormatArgument(static_cast<std::underlying_type_t<T>>(v)) {}
    template <class T>
        requires std::is_floating_point_v<T>
    FormatArgument(T v) : kind_(Kind::Floating), floating_(static_cast<double>(v)) {}
    FormatArgument(std::nullptr_t) {}
    FormatArgument(const char* s) : kind_(s ? Kind::Text : Kind::Nil), text_(s ? s : "") {}
    FormatArgument(const std::string& s) : kind_(Kind::Text), text_(s) {}
    FormatArgument(std::string_view s) : kind_(Kind::Text), text_(s) {}
    FormatArgument(const Value& v) : kind_(v.isNil() ? Kind::Nil : Kind::Object), object_(v) {}

    Kind kind() const { return kind_; }
    // The argument read as each kind of conversion wants it: numbers convert between themselves,
    // texts and values are read with the platform's numeric conversions, nothing gives 0.
    int64_t signedValue() const;
    uint64_t unsignedValue() const;
    double doubleValue() const;
    // What "%@" prints: a value's description, a text as it is, "(null)" for nothing.
    std::string objectDescription() const;

private:
    Kind kind_ = Kind::Nil;
    int64_t signed_ = 0;
    uint64_t unsigned_ = 0;
    double floating_ = 0;
    std::string_view text_;
    Value object_;
};
