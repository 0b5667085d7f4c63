/*
 * Checks that adding two counts gives the plain sum, and stops at the largest or smallest
 * NSInteger where it would overflow.
 */
#include "common/CountSum.h"

#include <limits>

#include <gtest/gtest.h>

namespace {

constexpr NSInteger kMax = std::numeric_limits<NSInteger>::max();
constexpr NSInteger kMin = std::numeric_limits<NSInteger>::min();

struct SumCase {
    NSInteger total;
    NSInteger count;
    NSInteger sum;
};

}  // namespace

TEST(CountSumTest, SumsStopAtTheLimitsOfACount) {
    // kMax and kMin add up to -1 without stopping, because the negative range reaches one further.
    const SumCase cases[] = {
        {0, 0, 0},          {2, 3, 5},          {-2, 3, 1},           {kMax, 1, kMax},       {kMax, kMax, kMax},
        {kMax - 1, 1, kMax}, {kMax, -1, kMax - 1}, {kMin, -1, kMin},   {kMin, kMin, kMin},    {kMax, kMin, -1},
    };
    for (const SumCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.total << " + " << c.count);
        EXPECT_EQ(CountSum::add(c.total, c.count), c.sum);
        EXPECT_EQ(CountSum::add(c.count, c.total), c.sum);
    }
}
