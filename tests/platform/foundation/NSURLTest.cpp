/*
 * Checks how NSURL splits a text into parts, refuses texts that are no URL, appends path
 * components and turns file paths into URLs. Three tables drive the parameterised tests, and plain
 * tests after them cover file URLs and equality. URLWithString and URLByAppendingPathComponent
 * report failure by an empty optional, so the table tests check the optional before reading
 * through it. Each row stands alone and shares no state with the others.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/foundation/NSURL.h"

namespace {

struct Parsed {
    const char* text;
    // A missing scheme or host shows as an empty string, not as an absent value: the relative text
    // "downloadPage/view/download.html?type=1" expects "" for both.
    const char* scheme;
    const char* host;
    std::optional<int> port;
    const char* path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;
};

class NSURLParsingTest : public ::testing::TestWithParam<Parsed> {};

TEST_P(NSURLParsingTest, SplitsTheTextIntoItsParts) {
    const Parsed& expected = GetParam();
    std::optional<NSURL> url = NSURL::URLWithString(expected.text);
    // Stops the test on failure, because the lines below dereference the optional.
    ASSERT_TRUE(url) << expected.text;
    EXPECT_EQ(url->absoluteString(), expected.text);
    EXPECT_EQ(url->scheme(), expected.scheme);
    EXPECT_EQ(url->host(), expected.host);
    EXPECT_EQ(url->port(), expected.port);
    EXPECT_EQ(url->path(), expected.path);
    EXPECT_EQ(url->query(), expected.query);
    EXPECT_EQ(url->fragment(), expected.fragment);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, NSURLParsingTest,
    ::testing::Values(
        Parsed{"http://127.0.0.1:8080/v2.1/plumora/home?type=1&id=2#top", "http", "127.0.0.1", 8080,
               "/v2.1/plumora/home", "type=1&id=2", "top"},
        Parsed{"https://example.com", "https", "example.com", std::nullopt, "", std::nullopt, std::nullopt},
        Parsed{"http://user:pw@h.cn/", "http", "h.cn", std::nullopt, "/", std::nullopt, std::nullopt},
        Parsed{"http://[::1]:81/x", "http", "::1", 81, "/x", std::nullopt, std::nullopt},
        // The path is decoded and loses a trailing '/'; the query is kept as written, even empty.
        Parsed{"http://h/a%20b/?", "http", "h", std::nullopt, "/a b", "", std::nullopt},
        Parsed{"molvane-plumora://downloadPage?type=3", "molvane-plumora", "downloadPage", std::nullopt, "",
               "type=3", std::nullopt},
        Parsed{"downloadPage/view/download.html?type=1", "", "", std::nullopt, "downloadPage/view/download.html",
               "type=1", std::nullopt},
        Parsed{"file:///tmp/a.txt", "file", "", std::nullopt, "/tmp/a.txt", std::nullopt, std::nullopt}));

class NSURLRejectionTest : public ::testing::TestWithParam<const char*> {};

TEST_P(NSURLRejectionTest, GivesNothingForATextThatIsNotAURL) {
    EXPECT_FALSE(NSURL::URLWithString(GetParam())) << GetParam();
}

// Among the refused forms are unescaped characters, a '%' without two hex digits after it, a
// second '#', a scheme that starts with a digit, a port with letters or six digits, and raw
// non-ASCII bytes.
INSTANTIATE_TEST_SUITE_P(Texts, NSURLRejectionTest,
                         ::testing::Values("", "http://h/a b", "http://h/{x}", "http://h/a|b", "http://h/\"q\"",
                                           "http://h/<b>", "http://h/a\\b", "http://h/%zz", "http://h/%2",
                                           "http://h/a#b#c", "1http://h/", "http://h:12ab/", "http://h:123456/",
                                           "http://[::1/", "http://h/\xe4\xb8\xad", "http://h/?q=a^b"));

struct Appended {
    const char* base;
    const char* component;
    const char* result;   // nullptr: the joined text is no URL
};

class NSURLAppendingTest : public ::testing::TestWithParam<Appended> {};

TEST_P(NSURLAppendingTest, AppendsAnEscapedComponentToThePath) {
    std::optional<NSURL> base = NSURL::URLWithString(GetParam().base);
    ASSERT_TRUE(base);
    const std::optional<NSURL> appended = base->URLByAppendingPathComponent(GetParam().component);
    if (!GetParam().result) {
        // The streamed dereference is evaluated only when the expectation fails, which is when
        // there is a value to print.
        EXPECT_FALSE(appended) << appended->absoluteString();
        return;
    }
    ASSERT_TRUE(appended);
    EXPECT_EQ(appended->absoluteString(), GetParam().result);
}

// The component lands behind the path and ahead of query and fragment, with a single '/' between.
// A '%' in it is taken literally, so "50%" becomes "50%25", while its own '/' stays a separator.
INSTANTIATE_TEST_SUITE_P(
    Components, NSURLAppendingTest,
    ::testing::Values(Appended{"http://h", "a", "http://h/a"},
                      Appended{"http://h/a/", "b", "http://h/a/b"},
                      Appended{"http://h/a?x=1#f", "b c", "http://h/a/b%20c?x=1#f"},
                      Appended{"http://h/a", "\xe4\xb8\xad", "http://h/a/%E4%B8%AD"},
                      Appended{"http://h/a", "50%", "http://h/a/50%25"},
                      Appended{"http://h/a", "q?#", "http://h/a/q%3F%23"},
                      Appended{"http://h/a", "b/c", "http://h/a/b/c"},
                      // The component's slashes make an authority whose port is no number.
                      Appended{"http:", "//a:b", nullptr}));

TEST(NSURLTest, FileURLOfAPathRoundTrips) {
    // The path goes in unescaped; absoluteString() shows it escaped byte by byte, and path() gives
    // back the original bytes.
    NSURL url = NSURL::fileURLWithPath("/tmp/a b/\xe4\xb8\xad.txt");
    EXPECT_EQ(url.absoluteString(), "file:///tmp/a%20b/%E4%B8%AD.txt");
    EXPECT_TRUE(url.isFileURL());
    EXPECT_EQ(url.path(), "/tmp/a b/\xe4\xb8\xad.txt");
    EXPECT_FALSE(NSURL::URLWithString("http://h/x")->isFileURL());
}

TEST(NSURLTest, AnEmptyPathIsTheCurrentFolder) {
    const NSURL url = NSURL::fileURLWithPath("");
    EXPECT_TRUE(url.isFileURL());
    EXPECT_EQ(url.path(), std::filesystem::current_path().string());
}

TEST(NSURLTest, URLsWithTheSameTextAreEqual) {
    EXPECT_EQ(*NSURL::URLWithString("http://h/a?b"), *NSURL::URLWithString("http://h/a?b"));
    // Only the query differs here, so equality has to reach beyond scheme, host and path.
    EXPECT_FALSE(*NSURL::URLWithString("http://h/a?b") == *NSURL::URLWithString("http://h/a?c"));
}

}  // namespace
