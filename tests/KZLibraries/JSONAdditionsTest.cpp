/*
 * Covers both directions of the JSON helpers: text parsed into values and collections written as
 * compact text. Failure is a nil value when parsing and an empty optional when writing.
 */
#include <cmath>
#include <optional>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/NSArray+KZLibraries.h"
#include "KZLibraries/Additions/NSDictionary+KZLibraries.h"
#include "KZLibraries/Additions/NSString+KZLibraries.h"

using namespace KZLibraries;

namespace {

TEST(JSONAdditionsTest, TextsReadAsMutableContainersAndAnythingElseAsNil) {
    // A dictionary, an array and a dictionary inside that array, so that mutability is checked at
    // three depths. JSON null becomes a null value, which is not the same as nil.
    Value object = jsonObject(R"({"message":"好","list":[1,{"x":null}]})");
    ASSERT_TRUE(object.isDictionary());
    EXPECT_TRUE(object.isMutable());
    EXPECT_TRUE(object["list"].isMutable());
    EXPECT_TRUE(object["list"][1].isMutable());
    EXPECT_TRUE(object["list"][1]["x"].isNull());
    EXPECT_TRUE(object.setObject("changed", "message"));   // callers fill in replies they parsed

    EXPECT_TRUE(jsonObject("[]").isArray());
    // The last two are well-formed JSON, but their top level is not a collection, so they are
    // refused as well.
    for (const char* text : {"", "not json", "{\"a\":", "123", "\"text\""}) {
        EXPECT_TRUE(jsonObject(text).isNil()) << text;
    }
}

TEST(JSONAdditionsTest, CollectionsWriteCompactJSONOrNothing) {
    const Value dictionary = Value::dictionary(
        {{"message", "好 a/b"}, {"code", 200}, {"ok", true}, {"list", Value::array({1.5, Value::null()})}});
    // Keys keep the order they were given in, slashes are escaped, and Chinese text is written as
    // it is.
    EXPECT_EQ(jsonString(dictionary), R"({"message":"好 a\/b","code":200,"ok":true,"list":[1.5,null]})");
    EXPECT_EQ(jsonString(Value::array({"a", Value::mutableDictionary()})), R"(["a",{}])");
    EXPECT_EQ(jsonString(jsonObject(*jsonString(dictionary))), jsonString(dictionary));

    // What JSON cannot carry, anywhere inside, and anything that is not a collection.
    EXPECT_EQ(jsonString(Value::dictionary({{"when", Value(NSDate{1.0})}})), std::nullopt);
    EXPECT_EQ(jsonString(Value::array({Value::data({1, 2})})), std::nullopt);
    // NaN sits two arrays deep, so checking the outer elements alone would miss it.
    EXPECT_EQ(jsonString(Value::array({Value::array({std::nan("")})})), std::nullopt);
    EXPECT_EQ(jsonString(Value("text")), std::nullopt);
    EXPECT_EQ(jsonString(Value()), std::nullopt);
}

}  // namespace
