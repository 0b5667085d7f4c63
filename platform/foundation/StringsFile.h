#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

// The phone's ".strings" table format:
//     /* comment */  // comment
//     "key" = "value";
//     "key2" = "line\none \"quoted\" \U4E2D";
// Keys and values are quoted (with the escapes \n \t \r \" \' \\ \a \b \f \v, octal \NNN, \UXXXX
// and \uXXXX, surrogate pairs joined) or bare words of letters, digits and "_$+/:.-". A lone
// "key"; stands for "key" = "key";. The text may be UTF-8 (with or without a byte-order mark) or
// UTF-16 with a byte-order mark. A later entry replaces an earlier one of the same key.
//
// As on the phone, a table with a syntax error is not read at all: parse() gives nothing.
class StringsFile {
public:
    static std::optional<std::map<std::string, std::string>> parse(std::string_view bytes);
};
