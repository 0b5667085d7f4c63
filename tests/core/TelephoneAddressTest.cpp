/*
 * Checks that telephone text becomes a tel: address in which just digits, plus and dash stay bare,
 * and that the URL made from the same text has that exact string and no host, query or fragment. A
 * separate test covers the dashed form, which is plain text and not an address.
 */
#include "common/TelephoneAddress.h"

#include <gtest/gtest.h>

TEST(TelephoneAddressTest, OnlyDigitsPlusAndDashStandAsTheyAreAndEveryOtherByteIsEscaped) {
    // Surrounding blanks, tabs and line ends go before escaping, while inner blanks become %20.
    // Escaping works on bytes, so a three-byte UTF-8 character gives three escapes.
    const struct {
        const char* number;
        const char* address;
    } cases[] = {
        {"021-555 1234", "tel:021-555%201234"},
        {"+86 21 5555", "tel:+86%2021%205555"},
        {"+86-21-5551", "tel:+86-21-5551"},
        {" 5551 ", "tel:5551"},
        {"\t021 555\n", "tel:021%20555"},
        {"+86 (21) 6123-4567", "tel:+86%20%2821%29%206123-4567"},
        {"555#1", "tel:555%231"},                     // no fragment
        {"5551?1&2", "tel:5551%3F1%262"},             // no query
        {"5551%3F", "tel:5551%253%46"},               // a reply's own escape stays text
        {"021;ext=9", "tel:021%3B%65%78%74%3D9"},     // letters too
        {"5551;ext=2", "tel:5551%3B%65%78%74%3D2"},
        {"1//a.b?", "tel:1%2F%2F%61%2E%62%3F"},
        {"http://x", "tel:%68%74%74%70%3A%2F%2F%78"},
        {"电话", "tel:%E7%94%B5%E8%AF%9D"},
        {"１２３", "tel:%EF%BC%91%EF%BC%92%EF%BC%93"},  // full-width digits are no digits
        {"12\xFF" "3", "tel:12%FF3"},                 // a byte that is no UTF-8
        {"", "tel:"},
        {"   ", "tel:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(TelephoneAddress::addressOf(c.number), c.address);
        // Whatever the reply, the phone is handed a telephone address and nothing more.
        const auto url = TelephoneAddress::URLOf(c.number);
        // Even empty or all-blank text must give a URL, and the checks below dereference it.
        ASSERT_TRUE(url);
        EXPECT_EQ(url->absoluteString(), c.address);
        EXPECT_EQ(url->scheme(), "tel");
        EXPECT_TRUE(url->host().empty());
        EXPECT_FALSE(url->query());
        EXPECT_FALSE(url->fragment());
    }
}

TEST(TelephoneAddressTest, TheDashedNumberIsTrimmedWithItsFirstBlankADash) {
    // Trimming comes first, otherwise the leading blank would become the dash. Later blanks stay.
    EXPECT_EQ(TelephoneAddress::dashedNumber(" 021 555 1234 "), "021-555 1234");
    EXPECT_EQ(TelephoneAddress::dashedNumber("4008123123"), "4008123123");
    EXPECT_EQ(TelephoneAddress::dashedNumber("  "), "");
}
