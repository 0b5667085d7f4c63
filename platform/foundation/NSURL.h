#pragma once

#include <optional>
#include <string>
#include <string_view>

// An absolute or relative URL, parsed once from its text. A value: copies are independent and
// compare equal when their texts are equal.
//
// URLWithString gives nothing for a text that is not a URL: an empty text, a character that may not
// stand unescaped in a URL (space, quote, angle bracket, brace, backslash, caret, backtick, bar,
// anything outside ASCII), a '%' not followed by two hexadecimal digits, a second '#', a malformed
// scheme, or a port that is not a number.
class NSURL {
public:
    static std::optional<NSURL> URLWithString(std::string_view text);
    // A file URL for a path (a relative or empty path is taken from the current directory).
    static NSURL fileURLWithPath(std::string_view path);

    const std::string& absoluteString() const { return text_; }
    const std::string& scheme() const { return scheme_; }    // as written; empty for a relative URL
    const std::string& host() const { return host_; }        // without the brackets of an IPv6 literal
    std::optional<int> port() const { return port_; }
    // The path with its percent escapes decoded and without a trailing '/' (except the root "/").
    std::string path() const;
    const std::string& encodedPath() const { return path_; } // as written
    const std::optional<std::string>& query() const { return query_; }        // as written
    const std::optional<std::string>& fragment() const { return fragment_; }  // as written
    bool isFileURL() const;

    // The URL with the component appended to its path, escaped where the path needs it, keeping the
    // query and fragment: "http://h/a?x" + "b c" gives "http://h/a/b%20c?x". Nothing when the joined
    // text is no URL ("http:" + "//a:b" makes a port of "b").
    std::optional<NSURL> URLByAppendingPathComponent(std::string_view component) const;

    friend bool operator==(const NSURL& a, const NSURL& b) { return a.text_ == b.text_; }

private:
    NSURL() = default;

    std::string text_;
    std::string scheme_;
    std::string host_;
    std::optional<int> port_;
    std::string path_;
    size_t pathEnd_ = 0;       // where the path ends in text_
    std::optional<std::string> query_;
    std::optional<std::string> fragment_;
};
