#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/NSData+KZLibraries.h"

using namespace KZLibraries;

namespace {

NSData bytes(std::string_view text) { return NSData(text.begin(), text.end()); }

NSData fromHex(std::string_view hex) {
    NSData data;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) data.push_back(uint8_t(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return data;
}

TEST(DataAdditionsTest, Base64EncodingPadsTheLastGroupAndUsesTheStandardAlphabet) {
    struct Case { NSData data; const char* expected; };
    for (const Case& c : {Case{bytes(""), ""}, Case{bytes("a"), "YQ=="}, Case{bytes("ab"), "YWI="},
                          Case{bytes("abc"), "YWJj"}, Case{bytes("abcd"), "YWJjZA=="},
                          Case{NSData{0xFB, 0xFF, 0xBF}, "+/+/"}, Case{NSData{0x00, 0x00}, "AAA="}}) {
        EXPECT_EQ(base64Encoding(c.data), c.expected);
    }
}

TEST(DataAdditionsTest, LineLengthBreaksAfterTheGroupThatReachesIt) {
    const NSData twelve = bytes("abcdefghijkl");   // four groups, 16 characters
    EXPECT_EQ(base64EncodingWithLineLength(twelve, 0), "YWJjZGVmZ2hpamts");
    EXPECT_EQ(base64EncodingWithLineLength(twelve, 8), "YWJjZGVm\nZ2hpamts\n");
    EXPECT_EQ(base64EncodingWithLineLength(twelve, 6), "YWJjZGVm\nZ2hpamts\n");   // 8 ≥ 6
    EXPECT_EQ(base64EncodingWithLineLength(twelve, 4), "YWJj\nZGVm\nZ2hp\namts\n");
    EXPECT_EQ(base64EncodingWithLineLength(twelve, 100), "YWJjZGVmZ2hpamts");
    EXPECT_EQ(base64EncodingWithLineLength(bytes("abcd"), 8), "YWJjZA==\n");
}

TEST(DataAdditionsTest, DecodingSkipsForeignCharactersAndStopsAtTheFirstPadding) {
    struct Case { const char* text; NSData expected; };
    for (const Case& c : {Case{"YWJj", bytes("abc")}, Case{"YW\nJj", bytes("abc")}, Case{" Y W J j\r\n", bytes("abc")},
                          Case{"YWI=", bytes("ab")}, Case{"YQ==", bytes("a")}, Case{"YWJjZA==", bytes("abcd")},
                          Case{"YWJ=ignored", bytes("ab")},
                          Case{"YW=Jj", bytes("a")},          // two values give one byte
                          Case{"Y=", NSData{0x60}},           // one value: its six bits, then zeros
                          Case{"YWJj=ZA==", bytes("abc")},    // padding at the start of a group ends it
                          Case{"=YWJj", bytes("")},
                          Case{"YWJjZA", bytes("abc")},       // an unfinished group is dropped
                          Case{"YQ", bytes("")}, Case{"", bytes("")}, Case{"!!!", bytes("")},
                          Case{"+/+/", NSData{0xFB, 0xFF, 0xBF}},
                          Case{"YWJj中", bytes("")}}) {      // not ASCII
        EXPECT_EQ(initWithBase64EncodedString(c.text), c.expected) << c.text;
    }
}

TEST(DataAdditionsTest, EveryByteSurvivesARoundTripWithAndWithoutLineBreaks) {
    NSData all;
    for (int i = 0; i < 256; ++i) all.push_back(uint8_t(i));
    for (NSUInteger lineLength : {0ul, 4ul, 64ul, 76ul}) {
        EXPECT_EQ(dataWithBase64EncodedString(base64EncodingWithLineLength(all, lineLength)), all) << lineLength;
    }
}

// Expected cipher texts from `openssl enc -aes-256-cbc` with the key text's bytes padded with zeros
// to 32 bytes and an all-zero IV.
TEST(DataAdditionsTest, AESMatchesCBCWithAZeroPaddedKeyAndAZeroIV) {
    EXPECT_EQ(AES256EncryptWithKey(bytes("hello, plumora"), "kit-secret"), fromHex("0bd1533c59f6ec94d6f5d57bb07bb278"));
    EXPECT_EQ(AES256EncryptWithKey(bytes(""), "kit-secret"), fromHex("1b5d2a4b51e978c11698ed6f42f4f003"));
    // A whole block of text gains a whole block of padding; the key is taken as UTF-8.
    EXPECT_EQ(AES256EncryptWithKey(bytes("0123456789abcdef"), "密钥"),
              fromHex("d11f81a6e98596f2fb598641c6497e01bc810e8e81d91da6916ec0f86b19e897"));

    EXPECT_EQ(AES256DecryptWithKey(fromHex("0bd1533c59f6ec94d6f5d57bb07bb278"), "kit-secret"), bytes("hello, plumora"));
    EXPECT_EQ(AES256DecryptWithKey(fromHex("1b5d2a4b51e978c11698ed6f42f4f003"), "kit-secret"), bytes(""));
}

TEST(DataAdditionsTest, AESGivesNothingForBrokenInputAndKeysThatDoNotFit) {
    const NSData cipher = fromHex("0bd1533c59f6ec94d6f5d57bb07bb278");
    EXPECT_EQ(AES256DecryptWithKey(cipher, "other-secret"), std::nullopt);   // the padding does not check out
    EXPECT_EQ(AES256DecryptWithKey(NSData(cipher.begin(), cipher.end() - 1), "kit-secret"), std::nullopt);
    EXPECT_EQ(AES256DecryptWithKey(NSData{}, "kit-secret"), std::nullopt);

    const std::string fits(32, 'k');
    const auto sealed = AES256EncryptWithKey(bytes("text"), fits);
    ASSERT_TRUE(sealed.has_value());
    EXPECT_EQ(AES256DecryptWithKey(*sealed, fits), bytes("text"));
    // One byte more would not fit the key block: refused rather than cut or left blank.
    EXPECT_EQ(AES256EncryptWithKey(bytes("text"), fits + "k"), std::nullopt);
    EXPECT_EQ(AES256DecryptWithKey(*sealed, fits + "k"), std::nullopt);
    EXPECT_EQ(AES256EncryptWithKey(bytes("text"), "密密密密密密密密密密密"), std::nullopt);   // 33 bytes
}

}  // namespace
