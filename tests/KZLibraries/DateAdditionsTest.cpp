/*
 * Checks that parsing, formatting, calendar fields and same-day comparison follow the default time
 * zone at the moment of the call. Dates are built as offsets in seconds from one known midnight in
 * China, so expected fields can be worked out by hand. The zone is process-wide state: the fixture
 * sets Shanghai before each test, and two tests switch to GMT halfway to show that answers change
 * with it.
 */
#include <array>
#include <optional>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/NSDate+KZLibraries.h"
#include "platform/foundation/NSTimeZone.h"

using namespace KZLibraries;

namespace {

// 2016-05-03 00:00:00 in China (UTC+8).
constexpr double kMay3Shanghai = 1462204800;

class DateAdditionsTest : public ::testing::Test {
protected:
    void SetUp() override { NSTimeZone::setDefaultTimeZone(*NSTimeZone::timeZoneWithName("Asia/Shanghai")); }
};

TEST_F(DateAdditionsTest, PatternsReadAndWriteInTheDeviceTimeZone) {
    EXPECT_EQ(dateFromString("2016-05-03 00:00:00", "yyyy-MM-dd HH:mm:ss"), NSDate{kMay3Shanghai});
    EXPECT_EQ(dateFromString("20160503", "yyyyMMdd"), NSDate{kMay3Shanghai});
    // 3661 seconds are one hour, one minute and one second.
    EXPECT_EQ(dateStringWithFormat(NSDate{kMay3Shanghai + 3661}, "yyyy-MM-dd HH:mm:ss"), "2016-05-03 01:01:01");

    NSTimeZone::setDefaultTimeZone(NSTimeZone::GMT());
    // Midnight in GMT comes 8 hours after midnight in China, so the same text now means an instant
    // 28800 seconds later.
    EXPECT_EQ(dateFromString("2016-05-03 00:00:00", "yyyy-MM-dd HH:mm:ss"), NSDate{kMay3Shanghai + 8 * 3600});
    EXPECT_EQ(dateStringWithFormat(NSDate{kMay3Shanghai}, "yyyy-MM-dd HH:mm"), "2016-05-02 16:00");
}

TEST_F(DateAdditionsTest, TextThatDoesNotParseAndAMissingPatternGiveNothing) {
    EXPECT_EQ(dateFromString("1462204800", "yyyy-MM-dd HH:mm:ss"), std::nullopt);
    // Month 13 and day 45 are refused rather than rolled over into the next year.
    EXPECT_EQ(dateFromString("2016-13-45 00:00:00", "yyyy-MM-dd HH:mm:ss"), std::nullopt);
    EXPECT_EQ(dateFromString("", "yyyy-MM-dd"), std::nullopt);
    EXPECT_EQ(dateStringWithFormat(NSDate{kMay3Shanghai}, ""), std::nullopt);
}

TEST_F(DateAdditionsTest, ComponentsAreThoseOfTheLocalCalendar) {
    const NSDate date{kMay3Shanghai + 23 * 3600 + 59 * 60 + 58};   // Tuesday 23:59:58
    const NSDateComponents c = dateComponents(date);
    EXPECT_EQ((std::array{c.year, c.month, c.day, c.hour, c.minute, c.second, c.weekday}),
              (std::array<NSInteger, 7>{2016, 5, 3, 23, 59, 58, 3}));
    EXPECT_EQ((std::array{year(date), month(date), day(date), hour(date), minute(date), second(date), weekday(date)}),
              (std::array<NSInteger, 7>{2016, 5, 3, 23, 59, 58, 3}));
    EXPECT_EQ(weekday(NSDate{kMay3Shanghai - 2 * 86400}), 1);   // Sunday
}

TEST_F(DateAdditionsTest, SameDayFollowsTheLocalCalendarDate) {
    const NSDate lateEvening{kMay3Shanghai + 23 * 3600 + 59 * 60};
    const NSDate nextMorning{kMay3Shanghai + 86400 + 60};
    const NSDate earlyMorning{kMay3Shanghai + 60};
    // Two minutes apart, 23:59 and 00:01, yet on different dates.
    EXPECT_FALSE(isSameDay(lateEvening, nextMorning));
    EXPECT_TRUE(isSameDay(earlyMorning, lateEvening));
    // 365 days on is 2017-05-03: day and month match, so the year must be compared too.
    EXPECT_FALSE(isSameDay(lateEvening, NSDate{lateEvening.timeIntervalSince1970 + 365 * 86400}));

    // 07:00 and 09:00 in China are the 2nd and the 3rd in GMT.
    const NSDate seven{kMay3Shanghai + 7 * 3600};
    const NSDate nine{kMay3Shanghai + 9 * 3600};
    EXPECT_TRUE(isSameDay(seven, nine));
    NSTimeZone::setDefaultTimeZone(NSTimeZone::GMT());
    EXPECT_FALSE(isSameDay(seven, nine));
}

}  // namespace
