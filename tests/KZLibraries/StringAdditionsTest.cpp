/*
 * Pins the string helpers down with fixed pairs of input and expected result. The tests share no
 * state, and the helpers are called as plain functions, so each row can be read alone. The
 * table-driven tests print the input text on failure, which names the row at fault. Many rows sit
 * right at a limit, such as one character too many, so a change in a helper's rules shows up here
 * first.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/NSString+KZLibraries.h"

using namespace KZLibraries;

namespace {

TEST(StringAdditionsTest, URIEncodingEscapesEveryReservedCharacterAndAddressEncodingKeepsTheSeparators) {
    EXPECT_EQ(stringURIEncoding("a b&c/d"), "a%20b%26c%2Fd");
    EXPECT_EQ(utf8StringEncoding("a b&c/d"), "a%20b&c/d");

    EXPECT_EQ(stringURIEncoding("!*'();:@&=+$,/?%#[]"),
              "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D");
    // Only the colon, ampersand, slash and question mark survive here. The percent sign is escaped
    // too, so encoding a text twice changes it again: %20 would become %2520.
    EXPECT_EQ(utf8StringEncoding("!*'();:@&=+$,/?%#[]"), "%21%2A%27%28%29%3B:%40&%3D%2B%24%2C/?%25%23%5B%5D");

    // Unreserved characters pass both; everything else, and every byte of a non-ASCII
    // character, is escaped.
    for (const auto& encode : {stringURIEncoding, utf8StringEncoding}) {
        EXPECT_EQ(encode("Az09-_.~"), "Az09-_.~");
        EXPECT_EQ(encode("\"<>\\^`{|}"), "%22%3C%3E%5C%5E%60%7B%7C%7D");
        EXPECT_EQ(encode("中"), "%E4%B8%AD");
        EXPECT_EQ(encode(""), "");
    }
    // Equals signs and the hash are escaped even in a whole address, so the query's key and value
    // pairs and the fragment do not keep their separators.
    EXPECT_EQ(utf8StringEncoding("http://h/p?q=价格&r=1#f"), "http://h/p?q%3D%E4%BB%B7%E6%A0%BC&r%3D1%23f");
}

TEST(StringAdditionsTest, URIDecodingReplacesEveryEscapeAndRefusesBrokenOnes) {
    EXPECT_EQ(stringURIDecoding("a%20b%26c%2Fd"), "a b&c/d");
    // Hex digits are read in either case, and three escapes join into one character.
    EXPECT_EQ(stringURIDecoding("%E4%B8%AD%e6%96%87"), "中文");
    EXPECT_EQ(stringURIDecoding("a+b"), "a+b");   // a plus is not a space here
    EXPECT_EQ(stringURIDecoding(*stringURIEncoding("标题 & more/?")), "标题 & more/?");
    // One bad escape refuses the whole text: the caller gets nullopt, not the part decoded so far.
    // It has to check before using the result.
    EXPECT_EQ(stringURIDecoding("%zz"), std::nullopt);
    EXPECT_EQ(stringURIDecoding("50%"), std::nullopt);
    EXPECT_EQ(stringURIDecoding("%FF"), std::nullopt);   // not UTF-8
}

TEST(StringAdditionsTest, MD5IsLowerCaseHexOfTheUTF8BytesUpToTheFirstNul) {
    EXPECT_EQ(MD5String(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(MD5String("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(MD5String("中文"), "a7bac2239fcdcb3a067903d8077c4a07");
    // The length 7 is passed because a plain literal would already end at the NUL. Texts that
    // differ only after a NUL share one digest.
    EXPECT_EQ(MD5String(std::string("abc\0def", 7)), MD5String("abc"));
}

TEST(StringAdditionsTest, AllCharacterIsNumberAcceptsOnlyASCIIDigits) {
    struct Case { const char* text; bool expected; };
    // An empty text passes, as it holds no character that breaks the rule. A caller that needs at
    // least one digit must check for emptiness itself.
    for (const Case& c : {Case{"0123", true}, Case{"", true}, Case{"9", true}, Case{"12a", false},
                          Case{" 12", false}, Case{"1.5", false}, Case{"-1", false},
                          Case{"１２", false},    // full-width digits
                          Case{"٣", false}}) {    // an Arabic-Indic digit
        EXPECT_EQ(allCharacterIsNumber(c.text), c.expected) << c.text;
    }
}

TEST(StringAdditionsTest, IdentityNumbersNeedEighteenCharactersAndTheCheckCharacter) {
    struct Case { const char* text; bool expected; };
    // The first 17 digits are weighted, summed and reduced modulo 11, and the remainder selects
    // the check character. The first row sums to 167, remainder 2, which is written X. The third
    // sums to 195, remainder 8, which is written 4, so the same number ending in 5 fails.
    for (const Case& c : {Case{"11010519491231002X", true},   // the standard's own example
                          Case{"11010519491231002x", true},   // a lower-case check letter
                          Case{"440524188001010014", true},
                          Case{"440524188001010015", false},  // wrong check digit
                          Case{"110105194912310020", false},  // a digit where X belongs
                          Case{"11010519491231002", false},   // 17 characters
                          Case{"11010519491231002XX", false},
                          Case{"1101051949123100AX", false},  // a letter among the first 17
                          Case{"１1010519491231002X", false}, // a full-width digit
                          Case{"", false}}) {
        EXPECT_EQ(isValidIdCardNumber(c.text), c.expected) << c.text;
    }
}

TEST(StringAdditionsTest, EmailAndMobilePatternsMatchTheWholeText) {
    struct Case { const char* text; bool expected; };
    // Endings of two and three letters pass, while one letter and six letters fail. The trailing
    // space shows that a match inside a longer text is not enough.
    for (const Case& c : {Case{"a.b_c%d+e-f@mail-1.example.com", true}, Case{"x@y.cn", true},
                          Case{"x@y.c", false}, Case{"x@y.museum", false}, Case{"x@@y.cn", false},
                          Case{"x@y.cn ", false}, Case{"@y.cn", false}, Case{"用户@y.cn", false}}) {
        EXPECT_EQ(isValidEmail(c.text), c.expected) << c.text;
    }
    // Length alone does not decide: numbers starting with 14 and 12 have eleven digits and are
    // still refused.
    for (const Case& c : {Case{"13800138000", true}, Case{"15912345678", true}, Case{"18612345678", true},
                          Case{"1|812345678", true},   // the bracket expression admits the bar
                          Case{"14712345678", false}, Case{"12812345678", false}, Case{"1380013800", false},
                          Case{"138001380001", false}, Case{"1380013800a", false}, Case{"+8613800138000", false}}) {
        EXPECT_EQ(isValidMobileNumber(c.text), c.expected) << c.text;
    }
}

TEST(StringAdditionsTest, MoneyFormatGroupsTheIntegerPartAndKeepsTheFraction) {
    struct Case { const char* text; const char* expected; };
    // The integer part is read as a 32-bit number and the fraction is carried over as text, so
    // 42.10 keeps its last zero. In -0.5 the integer part is 0 and cannot hold a sign, so the
    // minus must come from the text. An empty text gives 0.00, but one without digits gives 0.
    for (const Case& c : {Case{"1234567.891", "1,234,567.891"}, Case{"-1234.5", "-1,234.5"}, Case{"999", "999"},
                          Case{"1000", "1,000"}, Case{"100", "100"}, Case{"123456", "123,456"},
                          Case{"abc", "0"}, Case{".5", "0.5"}, Case{"12-3", "-12"}, Case{"", "0.00"},
                          Case{" 42.10", "42.10"}, Case{"-0.5", "-0.5"},
                          Case{"99999999999", "2,147,483,647"},     // clamped to 32 bits
                          Case{"-99999999999", "-2,147,483,648"}}) {
        EXPECT_EQ(stringWithMoneyFormat(c.text), c.expected) << c.text;
    }
}

TEST(StringAdditionsTest, TrimZeroDecimalDropsOnlyTheZerosOfAFraction) {
    struct Case { const char* text; const char* expected; };
    // Without a point nothing is cut, so 100 keeps its zeros. In 12.000 the zeros go first and
    // then the bare point, and a text of only a point and zeros ends up empty.
    for (const Case& c : {Case{"12.500", "12.5"}, Case{"12.000", "12"}, Case{"100", "100"}, Case{"0.0", "0"},
                          Case{"100.0", "100"}, Case{"10.10", "10.1"}, Case{"12.", "12"}, Case{".", ""},
                          Case{".00", ""}, Case{"", ""}, Case{"0.05", "0.05"}}) {
        EXPECT_EQ(stringByTrimZeroDecimal(c.text), c.expected) << c.text;
    }
}

TEST(StringAdditionsTest, TrimRemovesWhiteSpaceAndLineBreaksAtBothEndsOnly) {
    // The ideographic space U+3000 counts as white space too, while the space between the letters
    // stays.
    EXPECT_EQ(trim(" \t\r\n a b \n\u3000"), "a b");
    EXPECT_EQ(trim("\n \t"), "");
    EXPECT_EQ(trim("中 文"), "中 文");
}

TEST(StringAdditionsTest, HTMLEscapesGoBothWaysWithAmpersandLastWhenUnescaping) {
    EXPECT_EQ(escapeHTML("a<b"), "a&lt;b");
    EXPECT_EQ(unEscapeHTML("a&lt;b"), "a<b");
    EXPECT_EQ(escapeHTML("\"&<>"), "&quot;&amp;&lt;&gt;");
    EXPECT_EQ(escapeHTML("价格&运费"), "价格&amp;运费");
    EXPECT_EQ(escapeHTML("plain 文本"), "plain 文本");
    EXPECT_EQ(escapeHTML(""), "");
    EXPECT_EQ(unEscapeHTML("&quot;x&quot; &gt; &amp;"), "\"x\" > &");
    // Were the ampersand replaced first, this text would turn into &lt; and then into a bare <.
    // The round trip below relies on the same order.
    EXPECT_EQ(unEscapeHTML("&amp;lt;"), "&lt;");
    const std::string text = "<a href=\"?x=1&y=2\">价</a>";
    EXPECT_EQ(unEscapeHTML(escapeHTML(text)), text);
}

TEST(StringAdditionsTest, PinYinIsLatinWithoutToneMarks) {
    // Syllables are separated by a space, while text that is already Latin keeps its case and
    // spacing.
    EXPECT_EQ(pinYinString("中国"), "zhong guo");
    EXPECT_EQ(pinYinString("北京"), "bei jing");
    EXPECT_EQ(pinYinString("ABC 123"), "ABC 123");
    EXPECT_EQ(pinYinString(""), "");
}

}  // namespace
