/*
 * Feeds reply bodies to the parser and checks the Value that comes back for the format number in
 * force. Format 0, which a new parser starts with, reads JSON into containers that can be changed
 * at each level. The other numbers tried pass the bytes through as data. Both helpers keep the
 * rest of the call constant, so only body and format decide the outcome.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "KZLibraries/KZResponseParser.h"
#include "platform/foundation/NSURL.h"

namespace {

NSData parserBytesOf(const std::string& text) { return NSData(text.begin(), text.end()); }

NSHTTPURLResponse okResponse() { return NSHTTPURLResponse(*NSURL::URLWithString("http://127.0.0.1/"), 200, {}); }

TEST(ResponseParserTest, JSONGivesMutableContainers) {
    auto parser = KZResponseParser::parser();
    EXPECT_EQ(parser->foramt(), 0);
    std::optional<NSError> error;
    Value object = parser->parsingWith(okResponse(), parserBytesOf(R"({"code":200,"list":[{"id":1}]})"), &error);
    ASSERT_TRUE(object.isDictionary());
    EXPECT_FALSE(error);
    EXPECT_TRUE(object.isMutable());
    EXPECT_TRUE(object["list"].isMutable());
    EXPECT_TRUE(object["list"][0].isMutable());
    EXPECT_TRUE(object.setObject(Value("seen"), "note"));
}

TEST(ResponseParserTest, WhatIsNotAJSONContainerGivesNothingAndTheReason) {
    // The last three bodies are well-formed JSON, but their top level is neither an object nor an
    // array, so they are refused like the broken ones.
    for (const char* body : {"", "<html>busy</html>", "{\"code\":", "null", "12", "\"text\""}) {
        SCOPED_TRACE(body);
        std::optional<NSError> error;
        EXPECT_TRUE(KZResponseParser::parser()->parsingWith(okResponse(), parserBytesOf(body), &error).isNil());
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), 3840);
        // Without an error argument the answer is the same.
        EXPECT_TRUE(KZResponseParser::parser()->parsingWith(okResponse(), parserBytesOf(body), nullptr).isNil());
    }
}

TEST(ResponseParserTest, AnyOtherFormatHandsTheBytesOnUntouched) {
    for (int format : {1, 2, -1}) {
        SCOPED_TRACE(format);
        auto parser = KZResponseParser::parser();
        parser->setForamt(format);
        const NSData json = parserBytesOf(R"({"code":200})");
        Value object = parser->parsingWith(okResponse(), json, nullptr);
        ASSERT_TRUE(object.isData());
        EXPECT_EQ(object.dataValue(), json);
        // Empty bytes still count as data here, while format 0 answers the same empty body with
        // nil.
        EXPECT_TRUE(parser->parsingWith(okResponse(), NSData(), nullptr).isData());
    }
}

}  // namespace
