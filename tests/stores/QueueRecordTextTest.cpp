/*
 * Fixes the texts and figures that are made from the fields of a queueing record: distances,
 * prices, waiting tables, stars, branch names and telephone numbers. The tests are mostly tables
 * of an input and its expected result, and each call depends on its argument and, for prices, on
 * the localized word for people. Missing, negative, huge and wrongly typed values stand beside the
 * ordinary ones, since they too must give a result that can be shown.
 */
#include "stores/QueueRecordText.h"

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/NSBundle.h"

namespace {

std::string people() { return NSBundle::mainBundle()->localizedStringForKey("People", std::string()); }

}  // namespace

TEST(QueueRecordTextTest, DistancesOfTheListAndOfTheDetail) {
    // From 1000 metres on the text is in km with at most two decimals and no trailing zeros. 1005
    // must give 1.01, though 1.005 as a double lies just below the half. The largest value has
    // more digits than a double can hold.
    const std::pair<long long, const char*> list[] = {
        {1234, "1.23km"}, {1500, "1.5km"}, {2000, "2km"}, {999, "999m"}, {1, "1m"}, {0, ""}, {-7, ""},
        {1005, "1.01km"},   // half a ten goes up
        {1004, "1km"},
        {std::numeric_limits<long long>::max(), "9223372036854775.81km"},
    };
    for (const auto& [metres, text] : list) EXPECT_EQ(QueueRecordText::listDistance(metres), text) << metres;

    // The unit is chosen before rounding, so 999.6 becomes "1000m" and not "1km". Unlike in the
    // list, zero, negative and non-finite distances read "0m".
    const std::pair<double, const char*> detail[] = {
        {999.6, "1000m"}, {1000, "1km"}, {1234, "1.23km"}, {1500, "1.5km"}, {0, "0m"}, {-5, "0m"}, {0.4, "0m"},
        {12.5, "13m"},   {std::numeric_limits<double>::quiet_NaN(), "0m"}, {std::numeric_limits<double>::infinity(), "0m"},
    };
    for (const auto& [metres, text] : detail) EXPECT_EQ(QueueRecordText::detailDistance(metres), text) << metres;
}

TEST(QueueRecordTextTest, PricesWaitsAndStarsReadWhateverTheServiceSends) {
    EXPECT_EQ(QueueRecordText::price(Value(88)), "￥88/" + people());
    // The price may come as text, and its decimals are cut, not rounded.
    EXPECT_EQ(QueueRecordText::price(Value("66.9")), "￥66/" + people());
    for (const Value& none : {Value(0), Value(-3), Value("x"), Value(), Value::null()}) EXPECT_EQ(QueueRecordText::price(none), "");

    const auto queues = [](std::vector<Value> waits) {
        Value rows = Value::mutableArray();
        for (const auto& wait : waits) rows.addObject(Value::dictionary({{"wait", wait}}));
        return rows;
    };
    // The negative wait is skipped and the text "3" counts: 2 + 3 = 5.
    EXPECT_EQ(QueueRecordText::waitingTables(queues({Value(2), Value(-1), Value("3")})), 5);
    // The sum stops at the largest value; wrapping round would show a negative number of tables.
    EXPECT_EQ(QueueRecordText::waitingTables(queues({Value(std::numeric_limits<long long>::max()), Value(9)})),
              std::numeric_limits<NSInteger>::max());
    EXPECT_EQ(QueueRecordText::waitingTables(Value("queues")), 0);
    EXPECT_EQ(QueueRecordText::waitingTables(Value::array({Value("row"), Value::null()})), 0);

    // The score is a share of 5 stars held between 0 and 1: 2.5 / 5 = 0.5, and 7 gives 1.
    const std::pair<Value, double> stars[] = {{Value(7), 1.0},   {Value("2.5"), 0.5}, {Value(-1), 0.0},
                                             {Value(), 0.0},     {Value(5), 1.0},     {Value("abc"), 0.0}};
    for (const auto& [score, fraction] : stars) EXPECT_DOUBLE_EQ(QueueRecordText::starFraction(score), fraction) << score.description();
}

TEST(QueueRecordTextTest, BranchesQueueTypesAndTelephoneNumbers) {
    const auto ranges = QueueRecordText::branchColorRanges("小杨生煎(南京东路店)");
    ASSERT_EQ(ranges.size(), 1u);
    // Counted in characters, not UTF-8 bytes: four come before the bracket, and the range takes
    // five characters and both brackets.
    EXPECT_EQ(ranges[0].range.location, 4u);
    EXPECT_EQ(ranges[0].range.length, 7u);
    EXPECT_TRUE(QueueRecordText::branchColorRanges("No branch").empty());
    EXPECT_EQ(QueueRecordText::queueTypeName("小桌(1-2人)"), "小桌");
    EXPECT_EQ(QueueRecordText::queueTypeName("Big"), "Big");

    struct TelCase {
        Value tel;
        std::vector<std::string> numbers;
    };
    // Blanks and commas both separate, and empty pieces are dropped. A bare number is read as one
    // telephone number, an array as none.
    const TelCase tels[] = {
        {Value("5551 6662"), {"5551", "6662"}},
        {Value("5551,6662"), {"5551", "6662"}},
        {Value(" 5551 , 6662 "), {"5551", "6662"}},
        {Value(", ,"), {}},
        {Value(""), {}},
        {Value(), {}},
        {Value(55516662), {"55516662"}},
        {Value::array({Value("1")}), {}},
    };
    for (const auto& c : tels) EXPECT_EQ(QueueRecordText::telephoneNumbers(c.tel), c.numbers) << c.tel.description();
}
