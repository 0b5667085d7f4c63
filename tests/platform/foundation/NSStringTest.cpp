/*
 * Checks text helpers that take UTF-8 strings but count in UTF-16 units, so the lengths, indexes
 * and ranges here are neither bytes nor whole characters. kMixed serves where that difference
 * shows. Positions past the end are clamped to the text when it is cut, a search without a result
 * gives NSNotFound, and an unescape or transform that cannot be done gives nullopt. Character sets
 * are tested on their own at the end and also feed the trimming, splitting, searching and escaping
 * tests.
 */
#include "platform/foundation/NSString.h"

#include <climits>
#include <cmath>

#include <gtest/gtest.h>

namespace {

// "a", a CJK character (one UTF-16 unit), an emoji (two units), "b".
const std::string kMixed = "a中😀b";

TEST(NSStringTest, LengthsAndIndexesCountUTF16Units) {
    EXPECT_EQ(NSString::length(""), 0u);
    EXPECT_EQ(NSString::length("abc"), 3u);
    EXPECT_EQ(NSString::length("中文"), 2u);
    EXPECT_EQ(NSString::length(kMixed), 5u);
    EXPECT_EQ(NSString::characterAtIndex(kMixed, 1), u'中');
    // U+1F600 does not fit in 16 bits. Less 0x10000 it is 0xF600: the upper ten bits, 0x3D, are
    // added to 0xD800 and the lower ten, 0x200, to 0xDC00.
    EXPECT_EQ(NSString::characterAtIndex(kMixed, 2), 0xD83D);
    EXPECT_EQ(NSString::characterAtIndex(kMixed, 3), 0xDE00);
    // Index 5 is one past the last unit and reads as 0.
    EXPECT_EQ(NSString::characterAtIndex(kMixed, 5), 0);
    EXPECT_EQ(NSString::utf16(kMixed), u"a中😀b");
    EXPECT_EQ(NSString::fromUTF16(u"a中😀b"), kMixed);
}

TEST(NSStringTest, MalformedTextReadsAsReplacementCharacters) {
    // The literal is in two parts because a hex escape takes in the hex digits that follow it, and
    // b is one. In the cases below each bad byte gives a replacement of its own, so three bytes of
    // an encoded surrogate give three.
    EXPECT_EQ(NSString::utf16("a\xff" "b"), u"a\uFFFDb");
    EXPECT_EQ(NSString::utf16("\xC0\xAF"), u"\uFFFD\uFFFD");        // overlong
    EXPECT_EQ(NSString::utf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");   // an encoded surrogate
    EXPECT_EQ(NSString::utf16("\xE4\xB8"), u"\uFFFD\uFFFD");        // cut short
    EXPECT_EQ(NSString::fromUTF16(std::u16string(1, char16_t(0xD83D))), "\uFFFD");
}

TEST(NSStringTest, PiecesFollowUTF16RangesAndClampToTheText) {
    EXPECT_EQ(NSString::substringWithRange(kMixed, NSMakeRange(1, 3)), "中😀");
    EXPECT_EQ(NSString::substringToIndex(kMixed, 2), "a中");
    EXPECT_EQ(NSString::substringFromIndex(kMixed, 4), "b");
    EXPECT_EQ(NSString::substringFromIndex(kMixed, 40), "");
    EXPECT_EQ(NSString::substringWithRange(kMixed, NSMakeRange(4, 100)), "b");
    // NSNotFound counts as one more index past the end, so the whole text comes back.
    EXPECT_EQ(NSString::substringToIndex(kMixed, NSNotFound), kMixed);
    EXPECT_EQ(NSString::stringByReplacingCharactersInRange(kMixed, NSMakeRange(2, 2), "!"), "a中!b");
    // Cutting an emoji in half leaves a replacement character, never broken UTF-8.
    EXPECT_EQ(NSString::substringToIndex(kMixed, 3), "a中\uFFFD");
}

TEST(NSStringTest, RangeOfString) {
    // The first "bay(" starts at 5, "12" at 9, "ABC" at 12, ")" at 15, the second word at 17 and
    // its "bay(" at 22.
    const std::string s = "Lumenbay(12/ABC) lumenbay(";
    EXPECT_EQ(NSString::rangeOfString(s, "bay("), NSMakeRange(5, 4));
    EXPECT_EQ(NSString::rangeOfString(s, "bay(", NSBackwardsSearch), NSMakeRange(22, 4));
    EXPECT_EQ(NSString::rangeOfString(s, "LUMEN", NSCaseInsensitiveSearch | NSBackwardsSearch), NSMakeRange(17, 5));
    EXPECT_EQ(NSString::rangeOfString(s, "abc)", NSCaseInsensitiveSearch), NSMakeRange(12, 4));
    // The range starts at 13, on the B, so no whole "ABC" lies in it.
    EXPECT_EQ(NSString::rangeOfString(s, "ABC", 0, NSMakeRange(13, 10)).location, NSNotFound);
    EXPECT_EQ(NSString::rangeOfString(s, ")", 0, NSMakeRange(9, 100)), NSMakeRange(15, 1));
    EXPECT_EQ(NSString::rangeOfString(s, "Lumen", NSAnchoredSearch), NSMakeRange(0, 5));
    // An anchored search looks at the start alone: "bay" does occur, but at 5.
    EXPECT_EQ(NSString::rangeOfString(s, "bay", NSAnchoredSearch).location, NSNotFound);
    EXPECT_EQ(NSString::rangeOfString(s, "", 0).location, NSNotFound);
    EXPECT_EQ(NSString::rangeOfString(kMixed, "b"), NSMakeRange(4, 1));
    EXPECT_EQ(NSString::rangeOfString(s, "[0-9]+", NSRegularExpressionSearch), NSMakeRange(9, 2));
    EXPECT_EQ(NSString::rangeOfString(s, "(", NSRegularExpressionSearch).location, NSNotFound);   // invalid
    // The emoji is matched as one character and both its units are reported, hence the length of
    // 2.
    EXPECT_EQ(NSString::rangeOfCharacterFromSet(kMixed, NSCharacterSet::characterSetWithCharactersInString("😀b")),
              NSMakeRange(2, 2));
    EXPECT_EQ(NSString::rangeOfCharacterFromSet("a1b2", NSCharacterSet::decimalDigitCharacterSet(), NSBackwardsSearch),
              NSMakeRange(3, 1));
}

TEST(NSStringTest, PrefixSuffixAndContainment) {
    EXPECT_TRUE(NSString::hasPrefix("http://x", "http"));
    EXPECT_FALSE(NSString::hasPrefix("http://x", ""));   // as the phone answers
    EXPECT_TRUE(NSString::hasSuffix("a.png", ".png"));
    EXPECT_FALSE(NSString::hasSuffix("png", "a.png"));
    EXPECT_TRUE(NSString::containsString(kMixed, "😀"));
    // An empty search text counts as not found, as it does for rangeOfString() and hasPrefix().
    EXPECT_FALSE(NSString::containsString(kMixed, ""));
}

TEST(NSStringTest, PatternsMatchTheWholeText) {
    // Inside the brackets | is a plain character, so the second place may be 3, 5, 8 or |, which
    // is why 1|812345678 matches. Nine digits must follow, 11 characters in all, so the text of 12
    // fails.
    const char* mobile = "^1[3|5|8][0-9]{9}$";
    EXPECT_TRUE(NSString::matchesPattern("13812345678", mobile));
    EXPECT_TRUE(NSString::matchesPattern("1|812345678", mobile));
    EXPECT_FALSE(NSString::matchesPattern("138123456789", mobile));
    const char* email = "[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,4}";
    EXPECT_TRUE(NSString::matchesPattern("a.b@shop.com", email));
    // The pattern has no anchors, yet the leading "mail " makes it fail, since a match of a part
    // is not enough.
    EXPECT_FALSE(NSString::matchesPattern("mail a.b@shop.com", email));
    EXPECT_FALSE(NSString::matchesPattern("abc", "[unclosed"));
}

TEST(NSStringTest, SplittingJoiningReplacing) {
    using Parts = std::vector<std::string>;
    // Empty pieces are kept, the last one too: three commas give four pieces. An empty separator
    // or an empty text gives the text back as the single piece.
    EXPECT_EQ(NSString::componentsSeparatedByString("a,,b,", ","), (Parts{"a", "", "b", ""}));
    EXPECT_EQ(NSString::componentsSeparatedByString("abc", ""), (Parts{"abc"}));
    EXPECT_EQ(NSString::componentsSeparatedByString("", ","), (Parts{""}));
    EXPECT_EQ(NSString::componentsSeparatedByCharactersInSet("a b\n中",
                                                             NSCharacterSet::whitespaceAndNewlineCharacterSet()),
              (Parts{"a", "b", "中"}));
    EXPECT_EQ(NSString::componentsJoinedByString({"1", "2", "3"}, ", "), "1, 2, 3");
    // The text put in is not searched again, or the dashes would multiply without end.
    EXPECT_EQ(NSString::stringByReplacingOccurrencesOfString("a-b-c", "-", "--"), "a--b--c");
    EXPECT_EQ(NSString::stringByReplacingOccurrencesOfString("abc", "", "x"), "abc");
    EXPECT_EQ(NSString::stringByReplacingOccurrencesOfString("Ab ab AB", "ab", "x", NSCaseInsensitiveSearch), "x x x");
    // $1 stands for what the group matched, so 1 and 22 are each wrapped.
    EXPECT_EQ(NSString::stringByReplacingOccurrencesOfString("a1b22", "([0-9]+)", "<$1>", NSRegularExpressionSearch),
              "a<1>b<22>");
}

TEST(NSStringTest, TrimmingAndCase) {
    const auto spaces = NSCharacterSet::whitespaceAndNewlineCharacterSet();
    EXPECT_EQ(NSString::stringByTrimmingCharactersInSet(" \t\n\u3000中 文\r\n", spaces), "中 文");
    EXPECT_EQ(NSString::stringByTrimmingCharactersInSet(" \n ", spaces), "");
    // This set has no newline in it, so trimming stops at once.
    EXPECT_EQ(NSString::stringByTrimmingCharactersInSet("x\n", NSCharacterSet::whitespaceCharacterSet()), "x\n");
    EXPECT_EQ(NSString::uppercaseString("abcx中"), "ABCX中");
    EXPECT_EQ(NSString::lowercaseString("ÀB"), "àb");
    // Plain ASCII takes a shorter way: the letters' neighbours in the table stay as they are.
    EXPECT_EQ(NSString::lowercaseString("@AZ[`az{ Shop.EXAMPLE.com:8080"), "@az[`az{ shop.example.com:8080");
    EXPECT_EQ(NSString::uppercaseString("@AZ[`az{ x-http-Token"), "@AZ[`AZ{ X-HTTP-TOKEN");
    EXPECT_EQ(NSString::lowercaseString(""), "");
    // The length of 3 carries the zero byte into the string; from the literal alone it would end
    // after "A".
    EXPECT_EQ(NSString::lowercaseString(std::string("A\0B", 3)), std::string("a\0b", 3));
}

TEST(NSStringTest, Comparison) {
    EXPECT_EQ(NSString::compare("a", "b"), NSOrderedAscending);
    EXPECT_EQ(NSString::compare("b", "B"), NSOrderedDescending);
    EXPECT_EQ(NSString::compare("ab", "a"), NSOrderedDescending);
    EXPECT_EQ(NSString::caseInsensitiveCompare("Store", "STORE"), NSOrderedSame);
    // Compared by character, 1 sorts before 9 at the third place. With NSNumericSearch a run of
    // digits is one number, so 10 is more than 9 and 007 equals 7.
    EXPECT_EQ(NSString::compare("2.10.0", "2.9.1"), NSOrderedAscending);
    EXPECT_EQ(NSString::compare("2.10.0", "2.9.1", NSNumericSearch), NSOrderedDescending);
    EXPECT_EQ(NSString::compare("v007", "v7", NSNumericSearch), NSOrderedSame);
    EXPECT_EQ(NSString::compare("2.1", "2.1.1", NSNumericSearch), NSOrderedAscending);
}

// The answers stand side by side because the readers stop at different places: "1e3" is 1 to the
// integer readers, which stop at the e, and 1000 to doubleValue().
struct NumberCase {
    const char* text;
    int intValue;
    long long longLongValue;
    double doubleValue;
    bool boolValue;
};

TEST(NSStringTest, NumbersReadFromTheStartOfTheText) {
    // Leading spaces and a sign are accepted, but not a gap after the sign. An exponent without
    // digits is ignored and 0x1F is read as its first 0. Integers out of range are held at the
    // limit of their type: 9223372036854775808 is one over LLONG_MAX and gives LLONG_MAX.
    // boolValue() also takes words such as "y" and "True", and answers false for -0.75 although
    // its double is not zero.
    const NumberCase cases[] = {
        {"42", 42, 42, 42, true},
        {"  +8.5kg", 8, 8, 8.5, true},
        {"-0.75", 0, 0, -0.75, false},
        {".5", 0, 0, 0.5, false},
        {"1e3", 1, 1, 1000, true},
        {"1e", 1, 1, 1, true},
        {"2E-2x", 2, 2, 0.02, true},
        {"abc", 0, 0, 0, false},
        {"", 0, 0, 0, false},
        {"- 3", 0, 0, 0, false},
        {"0x1F", 0, 0, 0, false},
        {"00012", 12, 12, 12, true},
        {"y", 0, 0, 0, true},
        {"True", 0, 0, 0, true},
        {"no", 0, 0, 0, false},
        {"3000000000", INT_MAX, 3000000000LL, 3e9, true},
        {"-3000000000", INT_MIN, -3000000000LL, -3e9, true},
        {"9223372036854775808", INT_MAX, LLONG_MAX, 9223372036854775808.0, true},
        {"-9223372036854775808", INT_MIN, LLONG_MIN, -9223372036854775808.0, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NSString::intValue(c.text), c.intValue) << c.text;
        EXPECT_EQ(NSString::longLongValue(c.text), c.longLongValue) << c.text;
        EXPECT_DOUBLE_EQ(NSString::doubleValue(c.text), c.doubleValue) << c.text;
        EXPECT_EQ(NSString::boolValue(c.text), c.boolValue) << c.text;
    }
    // A double too large becomes infinity with its sign, and one too small becomes 0. 1e300 fits a
    // double but not a float, which ends near 3.4e38.
    EXPECT_EQ(NSString::doubleValue("1e999"), HUGE_VAL);
    EXPECT_EQ(NSString::doubleValue("-1e999"), -HUGE_VAL);
    EXPECT_EQ(NSString::doubleValue("1e-999"), 0.0);
    EXPECT_EQ(NSString::floatValue("1e300"), HUGE_VALF);
}

TEST(NSStringTest, PercentEscapes) {
    // What may stay in a query value: URL characters without the reserved ones.
    const auto legal = NSCharacterSet::characterSetWithCharactersInString("-_.!~*'();/?:@&=+$,#%[]")
                           .unionWithCharacterSet(NSCharacterSet::characterSetWithRange('a', 'z'))
                           .unionWithCharacterSet(NSCharacterSet::characterSetWithRange('A', 'Z'))
                           .unionWithCharacterSet(NSCharacterSet::characterSetWithRange('0', '9'));
    // What is left of legal is the letters, the digits and - _ . ~, so & and / are escaped along
    // with the space.
    const auto value = legal.setByRemovingCharactersInString("!*'();:@&=+$,/?%#[]");
    EXPECT_EQ(NSString::stringByAddingPercentEncodingWithAllowedCharacters("a b&c/d", value), "a%20b%26c%2Fd");
    // The character is three bytes in UTF-8 and each is escaped on its own, as is the stray byte
    // further down.
    EXPECT_EQ(NSString::stringByAddingPercentEncodingWithAllowedCharacters("中~", value), "%E4%B8%AD~");
    EXPECT_EQ(NSString::stringByAddingPercentEncodingWithAllowedCharacters("a b?c=d", NSCharacterSet::URLQueryAllowedCharacterSet()),
              "a%20b?c=d");
    EXPECT_EQ(NSString::stringByAddingPercentEncodingWithAllowedCharacters("x\xff", value), "x%FF");

    // Hex digits of either case are read, and + stays a plus sign instead of turning into a space.
    EXPECT_EQ(NSString::stringByRemovingPercentEncoding("a%20b%E4%b8%AD+"), "a b中+");
    EXPECT_EQ(NSString::stringByRemovingPercentEncoding("plain"), "plain");
    // A % without two hex digits after it refuses the whole text; it is not passed through as it
    // stands.
    EXPECT_EQ(NSString::stringByRemovingPercentEncoding("100%"), std::nullopt);
    EXPECT_EQ(NSString::stringByRemovingPercentEncoding("%4"), std::nullopt);
    EXPECT_EQ(NSString::stringByRemovingPercentEncoding("%zz"), std::nullopt);
    EXPECT_EQ(NSString::stringByRemovingPercentEncoding("%FF"), std::nullopt);   // not UTF-8
}

TEST(NSStringTest, TransformsFromMandarinAndWithoutDiacritics) {
    const auto latin = NSString::stringByApplyingTransform("北京", NSStringTransformMandarinToLatin);
    // An ASSERT, because the lines below dereference the value.
    ASSERT_TRUE(latin.has_value());
    EXPECT_EQ(*latin, "běi jīng");
    EXPECT_EQ(NSString::stringByApplyingTransform(*latin, NSStringTransformStripDiacritics), "bei jing");
    EXPECT_EQ(NSString::stringByApplyingTransform("x", "No-Such-Transform"), std::nullopt);
}

TEST(NSCharacterSetTest, StandardSetsAndEditing) {
    const auto spaces = NSCharacterSet::whitespaceCharacterSet();
    EXPECT_TRUE(spaces.characterIsMember(U'\t'));
    EXPECT_TRUE(spaces.characterIsMember(U'\u3000'));
    EXPECT_FALSE(spaces.characterIsMember(U'\n'));
    EXPECT_TRUE(NSCharacterSet::newlineCharacterSet().characterIsMember(U'\u2028'));
    EXPECT_TRUE(NSCharacterSet::decimalDigitCharacterSet().characterIsMember(U'\uFF15'));   // full-width 5
    EXPECT_TRUE(NSCharacterSet::letterCharacterSet().characterIsMember(U'中'));
    const auto ab = NSCharacterSet::characterSetWithCharactersInString("ab😀");
    EXPECT_TRUE(ab.characterIsMember(U'😀'));
    EXPECT_FALSE(ab.invertedSet().characterIsMember(U'a'));
    EXPECT_TRUE(ab.invertedSet().characterIsMember(U'c'));
    EXPECT_FALSE(ab.setByRemovingCharactersInString("a").characterIsMember(U'a'));
    EXPECT_TRUE(ab.setByAddingCharactersInString("c").characterIsMember(U'c'));
    // 0x110000 is one past the last Unicode code point, and asking about it answers false.
    EXPECT_FALSE(ab.characterIsMember(0x110000));
    EXPECT_FALSE(NSCharacterSet::URLQueryAllowedCharacterSet().characterIsMember(U'#'));
    EXPECT_TRUE(NSCharacterSet::URLPathAllowedCharacterSet().characterIsMember(U'/'));
    EXPECT_FALSE(NSCharacterSet::URLPathAllowedCharacterSet().characterIsMember(U'?'));
}

}  // namespace
