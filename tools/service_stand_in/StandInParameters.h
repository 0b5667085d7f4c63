#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Name and value pairs of a "name=value&name=value" text (a service request's opened parameter text,
// or a query), values percent-decoded, in the order they were written. Names stay as written: the app
// sends them unencoded.
class StandInParameters {
public:
    using Entry = std::pair<std::string, std::string>;

    StandInParameters() = default;
    // A '%' that is not followed by two hexadecimal digits stays as it is, and '+' stays a plus: the
    // app escapes a plus as %2B, so a bare '+' never means a space on this wire.
    static StandInParameters parse(std::string_view text);
    static std::string percentDecode(std::string_view text);

    // The value of the first entry with that name; the empty text when there is none.
    const std::string& operator[](std::string_view name) const;
    bool contains(std::string_view name) const;
    std::vector<std::string> names() const;

    const std::vector<Entry>& entries() const { return entries_; }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    std::vector<Entry> entries_;
};
