/*
 * Checks a dynamically typed Value through its public calls, from scalar conversions to container
 * editing and JSON text. One parameterised suite runs a table of samples through the same five
 * conversions, and the other tests build their values inline. Failure shows up in results: a
 * refused edit returns false, a wrong read or unparsable JSON gives nil, and an unwritable value
 * gives empty text. No state passes between tests, but inside the editing tests each step depends
 * on the contents left by the one before.
 */
#include "platform/foundation/Value.h"

#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace {

// ---------------------------------------------------------------------------------------------------
// Conversions

struct ConversionCase {
    // Becomes the suffix of the generated test name, so it must be unique in the table and hold
    // only letters, digits or underscores.
    const char* name;
    Value value;
    // Expected from both longLongValue and integerValue. Fractions are cut toward zero, so -8.9
    // gives -8 and not -9.
    long long integer;
    double floating;
    // Listed separately because it does not follow from the numbers: the text "YES" is true though
    // it reads as 0, and the text "0.5" is false though its double is nonzero.
    bool boolean;
    std::string text;
};

class ValueConversionTest : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(ValueConversionTest, ReadsAsThePhoneDoes) {
    const ConversionCase& c = GetParam();
    EXPECT_EQ(c.value.longLongValue(), c.integer);
    EXPECT_EQ(c.value.integerValue(), c.integer);
    EXPECT_DOUBLE_EQ(c.value.doubleValue(), c.floating);
    EXPECT_EQ(c.value.boolValue(), c.boolean);
    EXPECT_EQ(c.value.stringValue(), c.text);
}

// Text is read as the longest numeric prefix each conversion understands. For "1e3" the integer
// reading stops at the letter and gives 1, while the double reading takes the exponent and gives
// 1000. stringValue hands the text back unchanged, leading spaces included, and containers convert
// like nil.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ValueConversionTest,
    ::testing::Values(
        ConversionCase{"Nil", Value(), 0, 0, false, ""},
        ConversionCase{"Null", Value::null(), 0, 0, false, ""},
        ConversionCase{"Integer", Value(12), 12, 12, true, "12"},
        ConversionCase{"Negative", Value(-3L), -3, -3, true, "-3"},
        ConversionCase{"Floating", Value(30.50), 30, 30.5, true, "30.5"},
        ConversionCase{"NegativeFloatingTruncates", Value(-8.9), -8, -8.9, true, "-8.9"},
        ConversionCase{"True", Value(true), 1, 1, true, "1"},
        ConversionCase{"False", Value(false), 0, 0, false, "0"},
        ConversionCase{"TextFraction", Value("8.5"), 8, 8.5, true, "8.5"},
        ConversionCase{"TextTrailingLetters", Value("12ab"), 12, 12, true, "12ab"},
        ConversionCase{"TextLeadingSpaceAndSign", Value("  -7x"), -7, -7, true, "  -7x"},
        ConversionCase{"TextNotANumber", Value("abc"), 0, 0, false, "abc"},
        ConversionCase{"TextExponent", Value("1e3"), 1, 1000, true, "1e3"},
        ConversionCase{"TextYes", Value("YES"), 0, 0, true, "YES"},
        ConversionCase{"TextZeroFraction", Value("0.5"), 0, 0.5, false, "0.5"},
        ConversionCase{"Array", Value::array({1}), 0, 0, false, ""},
        ConversionCase{"Dictionary", Value::dictionary({{"a", 1}}), 0, 0, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Casting an out-of-range or NaN double to an integer is undefined in C++, so these conversions
// have to check the range first. Signed results stop at the nearest limit, and NaN becomes 0.
TEST(ValueTest, HugeAndNonFiniteNumbersClampInsteadOfOverflowing) {
    EXPECT_EQ(Value(1e30).integerValue(), LONG_MAX);
    EXPECT_EQ(Value(-1e30).integerValue(), LONG_MIN);
    EXPECT_EQ(Value(std::nan("")).integerValue(), 0);
    EXPECT_EQ(Value(18446744073709551615ULL).longLongValue(), LLONG_MAX);
    // 5000000000 fits in 64 bits but not in an int. Plain narrowing would keep the low 32 bits and
    // give 705032704.
    EXPECT_EQ(Value(5000000000LL).intValue(), INT_MAX);
    EXPECT_EQ(Value(-5000000000LL).intValue(), INT_MIN);
    EXPECT_EQ(Value("99999999999999999999999").integerValue(), LONG_MAX);
    EXPECT_EQ(Value("99999999999").intValue(), INT_MAX);
    // Float has an infinity to overflow to, so here the result is not held at the largest finite
    // float.
    EXPECT_EQ(Value(1e300).floatValue(), std::numeric_limits<float>::infinity());
    // The unsigned reading wraps modulo the word size instead of clamping to 0.
    EXPECT_EQ(Value(-1).unsignedIntegerValue(), ULONG_MAX);
}

TEST(ValueTest, NumbersRememberTheirKind) {
    EXPECT_EQ(Value(1).type(), Value::Type::Integer);
    EXPECT_EQ(Value(1.0).type(), Value::Type::Floating);
    EXPECT_EQ(Value(true).type(), Value::Type::Boolean);
    EXPECT_TRUE(Value(true).isNumber());
    EXPECT_FALSE(Value("1").isNumber());
    // A null C string makes nil, not an empty text. The cast gives the null pointer the type of a
    // C string.
    EXPECT_TRUE(Value(static_cast<const char*>(nullptr)).isNil());
}

// ---------------------------------------------------------------------------------------------------
// Descriptions

TEST(ValueTest, DescriptionsPrintAsThePhoneDoes) {
    // Some rows fix less obvious rules: 0.1f widened to double is about 0.100000001, yet it must
    // print as 0.1; data is grouped in fours of bytes; a date loses its fraction of a second, and
    // a non-finite one prints like nil. Text stands bare at the top level, but inside a container
    // "a b" gains quotes for its space while ok does not.
    const std::pair<Value, std::string> cases[] = {
        {Value(), "(null)"},
        {Value::null(), "<null>"},
        {Value(12), "12"},
        {Value(30.50), "30.5"},
        {Value(0.1), "0.1"},
        {Value(0.1f), "0.1"},
        {Value(1e20), "1e+20"},
        {Value(true), "1"},
        {Value("文字"), "文字"},
        {Value::data({0x01, 0x02, 0xab, 0xff, 0x10}), "<0102abff 10>"},
        {Value::data({}), "<>"},
        {Value(NSDate::dateWithTimeIntervalSince1970(1481500800.75)), "2016-12-12 00:00:00 +0000"},
        {Value(NSDate::dateWithTimeIntervalSince1970(std::nan(""))), "(null)"},
        {Value(NSDate::dateWithTimeIntervalSince1970(-std::numeric_limits<double>::infinity())), "(null)"},
        {Value::array({}), "(\n)"},
        {Value::array({1, "a b", Value::array({2})}), "(\n    1,\n    \"a b\",\n    (\n        2\n    )\n)"},
        {Value::dictionary({{"code", 200}, {"msg", "ok"}}), "{\n    code = 200;\n    msg = ok;\n}"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(value.description(), text);
}

TEST(ValueTest, ADeepDescriptionIndentsEveryLevelAndStopsAtTheDepthLimit) {
    Value inner = Value::array({0});
    // The starting array is the first level and the loop adds 599, making 600 nested arrays, well
    // past the 512 that are printed.
    for (int level = 1; level < 600; ++level) inner = Value::array({inner});
    const std::string text = inner.description();
    // Level d opens "(\n", indents its item by 4(d + 1), then closes on a line indented by 4d; the
    // item at level 512 is "...".
    size_t expected = 3;
    // The condition compares before it decrements, so the body sees d from 511 down to 0 without
    // the unsigned counter wrapping inside it. Each level adds 8(d + 1) characters, 1050624 in
    // all, and the initial 3 for the dots makes 1050627.
    for (size_t d = 512; d-- > 0;) expected += 2 + 4 * (d + 1) + 1 + 4 * d + 1;
    EXPECT_EQ(text.size(), expected);
    const size_t cut = text.find("...");
    // Must stop the test here: with npos the subtraction below would give a start beyond the text,
    // and substr would throw.
    ASSERT_NE(cut, std::string::npos);
    // Steps back over 2048 spaces and the two characters of the innermost opening, then takes 2 +
    // 2048 + 3 characters.
    EXPECT_EQ(text.substr(cut - 4 * 512 - 2, 4 * 512 + 5), "(\n" + std::string(4 * 512, ' ') + "...");
    EXPECT_EQ(text.substr(text.size() - 7), "    )\n)");
}

// ---------------------------------------------------------------------------------------------------
// Equality

TEST(ValueTest, EqualityIsDeepAndNumbersCompareByValue) {
    EXPECT_EQ(Value(1), Value(1.0));
    EXPECT_EQ(Value(1), Value(true));
    EXPECT_NE(Value(1), Value(1.5));
    EXPECT_NE(Value(1), Value("1"));
    // The integer is 2^53 + 1, which no double can hold. Converting it to double before comparing
    // would round it to the other operand and make the two equal, so mixed comparison has to be
    // exact.
    EXPECT_NE(Value(9007199254740993LL), Value(9007199254740992.0));
    EXPECT_EQ(Value::null(), Value::null());
    // Nil is the absence of a value, while null is a value that can be stored in a container.
    EXPECT_NE(Value(), Value::null());
    EXPECT_EQ(Value(), Value());
    // Neither mutability nor the kind of number, 1 against 1.0, takes part in equality, at any
    // depth.
    EXPECT_EQ(Value::array({1, Value::array({"x"})}), Value::mutableArray({1.0, Value::array({"x"})}));
    EXPECT_NE(Value::array({1, 2}), Value::array({2, 1}));
    // Dictionaries compare by content, whatever the order of their keys.
    EXPECT_EQ(Value::dictionary({{"a", 1}, {"b", 2}}), Value::dictionary({{"b", 2}, {"a", 1}}));
    EXPECT_NE(Value::dictionary({{"a", 1}}), Value::dictionary({{"a", 1}, {"b", 2}}));
    EXPECT_NE(Value::dictionary({{"a", 1}}), Value::dictionary({{"b", 1}}));
}

// ---------------------------------------------------------------------------------------------------
// Containers

TEST(ValueTest, ContainersAreSharedByReference) {
    Value list = Value::mutableArray();
    Value alias = list;
    // Copying a Value copies the handle and not the items, so the edit made through alias is seen
    // through list.
    alias.addObject("x");
    EXPECT_EQ(list.count(), 1u);
    EXPECT_TRUE(list.isIdenticalTo(alias));
}

TEST(ValueTest, WritesNeedAMutableContainerOfTheRightKind) {
    Value fixed = Value::dictionary({{"a", 1}});
    EXPECT_FALSE(fixed.setObject(2, "a"));
    // A refused write must also leave the old contents in place.
    EXPECT_EQ(fixed["a"], Value(1));
    Value list = Value::array({1});
    EXPECT_FALSE(list.addObject(2));
    EXPECT_FALSE(list.removeAllObjects());
    Value dict = Value::mutableDictionary();
    EXPECT_FALSE(dict.addObject(1));
    Value text("a");
    EXPECT_FALSE(text.setObject(1, "k"));
    // An array cannot hold nil, even when mutable. In a dictionary, setting nil removes the key
    // instead.
    EXPECT_FALSE(Value::mutableArray().addObject(Value()));
}

TEST(ValueTest, ReadsOfTheWrongKindGiveNil) {
    const Value list = Value::array({"a"});
    EXPECT_TRUE(list["code"].isNil());
    // Negative and past-the-end indexes give nil; -1 does not count back from the end.
    EXPECT_TRUE(list[-1].isNil());
    EXPECT_TRUE(list[1].isNil());
    EXPECT_TRUE(Value("text")["code"].isNil());
    // Indexing nil gives nil again, so a chain of lookups needs no check at each step.
    EXPECT_TRUE(Value()["a"]["b"][0].isNil());
    EXPECT_TRUE(Value::dictionary({{"a", 1}})[0].isNil());
    EXPECT_EQ(Value("text").count(), 0u);
    EXPECT_TRUE(Value(3).dataValue().empty());
}

TEST(ValueTest, DictionariesKeepInsertionOrderThroughChanges) {
    // The keys go from z, a, m to z, a, m, b once "b" is added, then to a, m, b and finally a, b
    // after the two removals.
    Value d = Value::mutableDictionary({{"z", 1}, {"a", 2}, {"m", 3}});
    d.setObject(20, "a");   // replacing keeps the key's place
    d.setObject(4, "b");
    d.removeObjectForKey("z");
    d.setObject(Value(), "m");   // nil removes
    EXPECT_EQ(d.allKeys(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(d["a"], Value(20));
    EXPECT_EQ(d["b"], Value(4));
    EXPECT_TRUE(d["z"].isNil());
    // Merging follows the rules of setObject: the new key c goes to the end, and a takes the value
    // 21 but stays first.
    d.addEntriesFromDictionary(Value::dictionary({{"c", 5}, {"a", 21}}));
    EXPECT_EQ(d.allKeys(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(d["a"], Value(21));
    // A later entry of the same key at creation replaces the value in the first place.
    EXPECT_EQ(Value::dictionary({{"k", 1}, {"j", 2}, {"k", 3}}).entries(),
              (std::vector<std::pair<std::string, Value>>{{"k", 3}, {"j", 2}}));
}

TEST(ValueTest, ArrayEditing) {
    Value a = Value::mutableArray({1, 2, 1, "1"});
    // The text "1" does not equal the number 1, so the search passes over indexes 0 and 2 and
    // stops at 3.
    EXPECT_EQ(a.indexOfObject(Value("1")), 3u);
    EXPECT_EQ(a.indexOfObject(Value(7)), NSNotFound);
    EXPECT_TRUE(a.removeObject(Value(1.0)));   // every equal item
    EXPECT_EQ(a, Value::array({2, "1"}));
    EXPECT_TRUE(a.insertObject(0, 0));
    // An index equal to the count appends, here 3 in a three-item array. The next call, at 5 with
    // four items, is refused.
    EXPECT_TRUE(a.insertObject(9, 3));
    EXPECT_FALSE(a.insertObject(9, 5));
    EXPECT_TRUE(a.replaceObjectAtIndex(1, "two"));
    EXPECT_FALSE(a.replaceObjectAtIndex(4, 0));
    EXPECT_EQ(a, Value::array({0, "two", "1", 9}));
    EXPECT_TRUE(a.removeObjectAtIndex(0));
    // Three items are left after the removal above, so 3 is just past the end and nothing changes.
    EXPECT_FALSE(a.removeObjectAtIndex(3));
    EXPECT_TRUE(a.removeLastObject());
    EXPECT_EQ(a.firstObject(), Value("two"));
    EXPECT_EQ(a.lastObject(), Value("1"));
    // Source and target are the same storage. Walking it while it grows would never reach the end,
    // so the items to add must be settled before the first is appended.
    EXPECT_TRUE(a.addObjectsFromArray(a));   // its own items, once
    EXPECT_EQ(a, Value::array({"two", "1", "two", "1"}));
    EXPECT_TRUE(a.removeAllObjects());
    EXPECT_TRUE(a.lastObject().isNil());
}

// Containers are shared by reference, so holding itself would make a cycle that a recursive walk,
// such as a description or a comparison, would go round.
TEST(ValueTest, AContainerIsNeverPutInsideItself) {
    Value a = Value::mutableArray();
    EXPECT_FALSE(a.addObject(a));
    Value d = Value::mutableDictionary();
    EXPECT_FALSE(d.setObject(d, "self"));
    EXPECT_EQ(d.count(), 0u);
}

TEST(ValueTest, CopiesAreShallow) {
    Value inner = Value::mutableArray({1});
    Value outer = Value::mutableDictionary({{"inner", inner}});

    Value frozen = outer.copy();
    EXPECT_FALSE(frozen.isMutable());
    EXPECT_FALSE(frozen.isIdenticalTo(outer));
    // Only the outer container is duplicated; the nested array is still the same object in both.
    EXPECT_TRUE(frozen["inner"].isIdenticalTo(inner));
    outer.setObject(2, "later");
    EXPECT_TRUE(frozen["later"].isNil());

    Value editable = frozen.mutableCopy();
    EXPECT_TRUE(editable.isMutable());
    editable.setObject(3, "mine");
    EXPECT_TRUE(frozen["mine"].isNil());

    // Copying something that cannot change may return the same object, which holds for frozen
    // containers and for plain numbers.
    EXPECT_TRUE(frozen.copy().isIdenticalTo(frozen));
    const Value five(5);
    EXPECT_TRUE(five.copy().isIdenticalTo(five));
}

// ---------------------------------------------------------------------------------------------------
// JSON

TEST(ValueJSONTest, ParsesIntoMutableContainersInDocumentOrder) {
    const Value reply = Value::JSONObjectWithData(
        R"({"code":200,"data":{"z":1.5,"a":[true,null,"x"]},"price":"30.50","big":18446744073709551615})");
    ASSERT_TRUE(reply.isDictionary());
    EXPECT_EQ(reply.allKeys(), (std::vector<std::string>{"code", "data", "price", "big"}));
    EXPECT_EQ(reply["data"].allKeys(), (std::vector<std::string>{"z", "a"}));
    EXPECT_TRUE(reply.isMutable());
    EXPECT_TRUE(reply["data"].isMutable());
    EXPECT_TRUE(reply["data"]["a"].isMutable());
    EXPECT_EQ(reply["code"].type(), Value::Type::Integer);
    EXPECT_EQ(reply["data"]["z"].type(), Value::Type::Floating);
    EXPECT_EQ(reply["data"]["a"][0].type(), Value::Type::Boolean);
    EXPECT_TRUE(reply["data"]["a"][1].isNull());
    EXPECT_EQ(reply["price"].doubleValue(), 30.5);
    // 2^64 - 1 is stored as a double, which rounds it to 2^64, and the integer reading then clamps
    // that.
    EXPECT_EQ(reply["big"].longLongValue(), LLONG_MAX);
    EXPECT_EQ(reply["big"].type(), Value::Type::Floating) << "beyond 64 signed bits an integer reads as the nearest double";
    EXPECT_EQ(reply["big"].doubleValue(), 18446744073709551615.0);
    // The first and third numbers are the limits of a signed 64-bit integer and stay integers. The
    // second is one past the upper limit and turns into a double.
    const Value edges = Value::JSONObjectWithData("[9223372036854775807, 9223372036854775808, -9223372036854775808]");
    EXPECT_EQ(edges[0].type(), Value::Type::Integer);
    EXPECT_EQ(edges[0].longLongValue(), LLONG_MAX);
    EXPECT_EQ(edges[1].type(), Value::Type::Floating);
    EXPECT_EQ(edges[2].type(), Value::Type::Integer);
    EXPECT_EQ(edges[2].longLongValue(), LLONG_MIN);
    Value data = reply["data"];
    EXPECT_TRUE(data.setObject("changed", "z"));
}

TEST(ValueJSONTest, AnythingButAJSONContainerGivesNil) {
    using namespace std::string_literals;
    // Covers cut-off text, trailing characters, a number beyond the range of double, a byte that
    // is not UTF-8, half a surrogate pair, and top-level values that are not containers. The s
    // suffix keeps the embedded NUL bytes, which a plain C string would end at.
    const std::string bodies[] = {
        "", "<html></html>", "{\"a\":1", "{\"a\":1}x", "{'a':1}", "[1,]", "[1e400]",
        "[\"\xff\"]", "[\"\\ud800\"]", "123", "\"text\"", "null",
        // A NUL byte is no end of the text: what follows it is read too, and it is no JSON itself.
        "{\"a\":1}\0garbage"s, "{\"a\":1}\0"s, "[1\0]"s, "[\"a\0b\"]"s, "\0[1]"s,
    };
    for (const std::string& body : bodies) EXPECT_TRUE(Value::JSONObjectWithData(body).isNil()) << testing::PrintToString(body);
    EXPECT_TRUE(Value::JSONObjectWithData(NSData{'[', '7', ']', 0}).isNil());
    // With this option a top-level scalar is accepted, so the same texts refused above now parse.
    EXPECT_EQ(Value::JSONObjectWithData("123", NSJSONReadingAllowFragments), Value(123));
    EXPECT_TRUE(Value::JSONObjectWithData("null", NSJSONReadingAllowFragments).isNull());
}

TEST(ValueJSONTest, ToleratesOddButValidReplies) {
    // A leading UTF-8 byte order mark is skipped.
    EXPECT_EQ(Value::JSONObjectWithData("\xEF\xBB\xBF[1]"), Value::array({1}));
    EXPECT_EQ(Value::JSONObjectWithData(NSData{'[', '7', ']'}), Value::array({7}));
    EXPECT_EQ(Value::JSONObjectWithData(R"({"a":1,"a":2})"), Value::dictionary({{"a", 2}}));
    // The length is given because the std::string constructor would otherwise stop at the NUL and
    // keep only "a".
    EXPECT_EQ(Value::JSONObjectWithData(R"(["a\u0000b"])")[0].stringValue(), std::string("a\0b", 3));
    // The last two escapes are a surrogate pair that must be joined into one code point, U+1F600,
    // before being written as UTF-8.
    EXPECT_EQ(Value::JSONObjectWithData(R"(["\u4e2d\ud83d\ude00"])")[0].stringValue(), "中😀");
    EXPECT_EQ(Value::JSONObjectWithData("[-9223372036854775809]")[0].type(), Value::Type::Floating);
}

TEST(ValueJSONTest, NestingIsBoundedSoAHostileReplyCannotExhaustTheStack) {
    const auto nested = [](size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_TRUE(Value::JSONObjectWithData(nested(512)).isArray());
    EXPECT_TRUE(Value::JSONObjectWithData(nested(513)).isNil());
    // Unclosed brackets are invalid at any depth, so what matters is that the call returns at all:
    // recursing once per bracket could overflow the stack first.
    EXPECT_TRUE(Value::JSONObjectWithData(std::string(1000000, '[')).isNil());
}

TEST(ValueJSONTest, WritesCompactTextInKeyOrder) {
    const Value v = Value::dictionary({
        {"url", "http://a/b"},
        {"n", Value::array({1, 2.5, -0.125, 1e20, true, Value::null()})},
        {"s", "q\"\\\n\x01中"},
        {"whole", 30.0},
    });
    EXPECT_EQ(v.JSONString(),
              R"({"url":"http:\/\/a\/b","n":[1,2.5,-0.125,1e+20,true,null],"s":"q\"\\\n\u0001中","whole":30})");
    // 30.0 is written as 30 and comes back as an integer. The round trip still holds because
    // numbers compare by value.
    EXPECT_EQ(Value::JSONObjectWithData(v.JSONString()), v);
}

TEST(ValueJSONTest, PrettyPrintingIndentsByTwo) {
    // The empty containers are here on purpose: each prints a blank line between its brackets
    // instead of closing at once.
    const Value v = Value::dictionary({{"a", Value::array({1, Value::dictionary({})})}, {"b", Value::array({})}});
    EXPECT_EQ(v.JSONString(NSJSONWritingPrettyPrinted),
              "{\n  \"a\" : [\n    1,\n    {\n\n    }\n  ],\n  \"b\" : [\n\n  ]\n}");
}

// One unwritable item empties the whole result instead of being skipped. Empty text cannot be
// mistaken for output, since even an empty container writes two brackets.
TEST(ValueJSONTest, UnwritableValuesGiveTheEmptyText) {
    EXPECT_EQ(Value::dictionary({{"d", Value(NSDate{})}}).JSONString(), "");
    EXPECT_EQ(Value::array({Value::data({1})}).JSONString(), "");
    EXPECT_EQ(Value::array({std::nan("")}).JSONString(), "");
    EXPECT_EQ(Value::array({std::numeric_limits<double>::infinity()}).JSONString(), "");
    // A bare scalar is refused as the top level of the text, although the same string is fine
    // inside a container.
    EXPECT_EQ(Value("text").JSONString(), "");
    EXPECT_EQ(Value().JSONString(), "");
}

}  // namespace
