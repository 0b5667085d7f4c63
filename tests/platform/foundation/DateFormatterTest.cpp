/*
 * Checks how dates turn into text, calendar fields and day boundaries, and back, with every
 * expected value written as seconds since 1970. The formatter and calendar tests share a fixture
 * that sets the process-wide default zone to Shanghai before each body, and formatters and
 * calendars made without a zone of their own then work in it. The time zone tests skip that
 * fixture and change the default zone or the settings themselves. Most expectations derive from
 * one Monday morning, so a shift of eight hours in a result points to a zone mix-up.
 */
#include <gtest/gtest.h>

#include "platform/foundation/NSCalendar.h"
#include "platform/foundation/NSDateFormatter.h"
#include "platform/foundation/NSTimeZone.h"
#include "platform/foundation/Settings.h"

namespace {

// 2016-12-12 08:00:00 in Shanghai (UTC+8, no daylight saving) is 00:00:00 UTC.
constexpr double kMondayMorning = 1481500800.0;
// Local midnight of the same Monday, which is 16:00 UTC on Sunday the 11th. Patterns without a
// time of day read back as this moment.
constexpr double kMondayMidnight = kMondayMorning - 8 * 3600;

// An unknown name marks the test as failed but still returns GMT, so callers can use the result
// without checking an optional. ASSERT_TRUE can't be used here, because it returns without a
// value.
NSTimeZone zone(const char* name) {
    auto z = NSTimeZone::timeZoneWithName(name);
    EXPECT_TRUE(z.has_value()) << name;
    return z.value_or(NSTimeZone::GMT());
}

// Every test runs in a pinned time zone, whatever the machine's.
class PinnedZoneTest : public ::testing::Test {
protected:
    // Runs before each test, so a body may change the default zone and the next test of this
    // fixture still starts in Shanghai.
    void SetUp() override { NSTimeZone::setDefaultTimeZone(zone("Asia/Shanghai")); }
};

using DateFormatterTest = PinnedZoneTest;

// One row serves both directions: seconds must write as text, and text must read back as seconds.
// The moment must therefore have nothing that the pattern drops, such as seconds under "HH:mm".
struct PatternCase {
    const char* pattern;
    const char* text;
    double seconds;
};

TEST_F(DateFormatterTest, PatternsWriteAndReadBackInThePinnedZone) {
    const PatternCase cases[] = {
        {"yyyy-MM-dd HH:mm:ss", "2016-12-12 08:00:00", kMondayMorning},
        {"yyyy-MM-dd HH:mm:ss", "2016-05-03 00:00:00", 1462204800.0},
        {"yyyy.MM.dd HH:mm", "2016.12.12 08:00", kMondayMorning},
        {"yyyyMMdd", "20161212", kMondayMidnight},
        {"yyyy-MM-dd", "2016-12-12", kMondayMidnight},
        // Fields the pattern lacks come from 2000-01-01 in the formatter's zone.
        {"HH:mm", "08:00", 946684800.0},
        {"HH:mm:ss", "23:59:59", 946684800.0 - 8 * 3600 + 86399},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        NSDateFormatter formatter(c.pattern);
        EXPECT_EQ(formatter.stringFromDate(NSDate{c.seconds}), c.text);
        auto parsed = formatter.dateFromString(c.text);
        // Must stop the test here, since the next line dereferences the result.
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_DOUBLE_EQ(parsed->timeIntervalSince1970, c.seconds);
    }
}

TEST_F(DateFormatterTest, TextThatDoesNotFitThePatternGivesNothing) {
    // Fields out of range must be refused, not carried over: 2015-02-29 may not turn into 1 March.
    // This is stricter than dateFromComponents, which accepts month 13 and moves into the next
    // year. The whole text must also match the whole pattern, with nothing short or left over.
    const std::pair<const char*, const char*> cases[] = {
        {"yyyy-MM-dd", "2016-13-45"},
        {"yyyy-MM-dd", "2016-02-30"},
        {"yyyy-MM-dd", "2015-02-29"},
        {"yyyy-MM-dd HH:mm:ss", "2016-12-12 24:00:00"},
        {"yyyy-MM-dd HH:mm:ss", "2016-12-12 08:61:00"},
        {"yyyy-MM-dd HH:mm:ss", "2016-12-12"},            // too short
        {"yyyy-MM-dd HH:mm:ss", "2016-12-12 08:00:00x"},  // text left over
        {"yyyy-MM-dd HH:mm:ss", "1481500800"},
        {"yyyyMMdd", "2016-12-12"},
        {"yyyy-MM-dd", ""},
        {"yyyy-MM-dd", "yesterday"},
    };
    for (const auto& [pattern, text] : cases) {
        NSDateFormatter formatter(pattern);
        EXPECT_FALSE(formatter.dateFromString(text).has_value()) << pattern << " / " << text;
    }
    EXPECT_TRUE(NSDateFormatter("yyyy-MM-dd").dateFromString("2016-02-29").has_value());   // a leap day is fine
}

TEST_F(DateFormatterTest, WithoutAPatternThereIsNothingToWriteOrRead) {
    NSDateFormatter formatter;
    EXPECT_EQ(formatter.stringFromDate(NSDate{kMondayMorning}), "");
    EXPECT_FALSE(formatter.dateFromString("2016-12-12").has_value());
}

TEST_F(DateFormatterTest, TheZoneIsTakenAtCreationAndCanBeChanged) {
    // Made before the default zone changes, so it must keep Shanghai afterwards; a formatter that
    // looked up the default on each call would fail the checks below.
    NSDateFormatter inShanghai("yyyy-MM-dd HH:mm:ss");
    NSTimeZone::setDefaultTimeZone(NSTimeZone::GMT());
    NSDateFormatter inGMT("yyyy-MM-dd HH:mm:ss");

    EXPECT_EQ(inShanghai.timeZone().name(), "Asia/Shanghai");
    EXPECT_EQ(inShanghai.stringFromDate(NSDate{kMondayMorning}), "2016-12-12 08:00:00");
    EXPECT_EQ(inGMT.stringFromDate(NSDate{kMondayMorning}), "2016-12-12 00:00:00");
    // The same text names two moments: 08:00 in Shanghai is 00:00 UTC, while 08:00 in GMT is eight
    // hours later, hence a difference of +28800.
    EXPECT_EQ(inGMT.dateFromString("2016-12-12 08:00:00")->timeIntervalSince1970 -
                  inShanghai.dateFromString("2016-12-12 08:00:00")->timeIntervalSince1970,
              8 * 3600);

    inGMT.setTimeZone(zone("Asia/Shanghai"));
    EXPECT_EQ(inGMT.stringFromDate(NSDate{kMondayMorning}), "2016-12-12 08:00:00");
}

TEST_F(DateFormatterTest, ShiftingByTheZoneOffsetAndWritingInGMTShowsLocalTime) {
    // How the refresh header writes its last refresh time.
    NSDateFormatter formatter("HH:mm");
    formatter.setTimeZone(NSTimeZone::GMT());
    NSTimeZone local = NSTimeZone::defaultTimeZone();
    // At moment 0 Shanghai is 28800 seconds ahead, and second 28800 written in GMT reads 08:00.
    // The formatter must be in GMT for this, or the offset would count twice and give 16:00.
    EXPECT_EQ(formatter.stringFromDate(NSDate{0 + double(local.secondsFromGMTForDate(NSDate{0}))}), "08:00");
}

TEST_F(DateFormatterTest, FractionsOfASecondAreKeptWhenThePatternHasThem) {
    NSDateFormatter formatter("yyyy-MM-dd HH:mm:ss.SSS");
    // A quarter second is exact in binary, so the sum carries no rounding error into the
    // milliseconds.
    EXPECT_EQ(formatter.stringFromDate(NSDate{kMondayMorning + 0.25}), "2016-12-12 08:00:00.250");
    EXPECT_DOUBLE_EQ(formatter.dateFromString("2016-12-12 08:00:00.250")->timeIntervalSince1970, kMondayMorning + 0.25);
    // A fraction the pattern has no place for is cut off, not rounded: 0.999 does not make it
    // 08:00:01.
    EXPECT_EQ(NSDateFormatter("HH:mm:ss").stringFromDate(NSDate{kMondayMorning + 0.999}), "08:00:00");
}

// Time zones

TEST(TimeZoneTest, NamedZonesAndFixedOffsets) {
    EXPECT_EQ(zone("Asia/Shanghai").secondsFromGMTForDate(NSDate{kMondayMorning}), 8 * 3600);
    EXPECT_FALSE(NSTimeZone::timeZoneWithName("Mars/Olympus_Mons").has_value());
    EXPECT_FALSE(NSTimeZone::timeZoneWithName("").has_value());

    // Fixed zones are named by sign, two-digit hours and two-digit minutes, and zero is plain
    // "GMT". For example, 20700 = 5 * 3600 + 45 * 60 gives +0545, and -12600 gives -0330, with the
    // minutes taken from the size of the offset.
    const std::pair<int, const char*> offsets[] = {{0, "GMT"}, {28800, "GMT+0800"}, {-12600, "GMT-0330"}, {20700, "GMT+0545"}};
    for (const auto& [seconds, name] : offsets) {
        NSTimeZone fixed = NSTimeZone::timeZoneForSecondsFromGMT(seconds);
        EXPECT_EQ(fixed.name(), name);
        EXPECT_EQ(fixed.secondsFromGMTForDate(NSDate{kMondayMorning}), seconds);
    }
}

TEST(TimeZoneTest, OffsetsFollowDaylightSaving) {
    NSTimeZone newYork = zone("America/New_York");
    NSDate january{1452600000.0};   // 2016-01-12
    NSDate july{1468300000.0};      // 2016-07-12
    EXPECT_EQ(newYork.secondsFromGMTForDate(january), -5 * 3600);
    EXPECT_EQ(newYork.secondsFromGMTForDate(july), -4 * 3600);
    EXPECT_FALSE(newYork.isDaylightSavingTimeForDate(january));
    EXPECT_TRUE(newYork.isDaylightSavingTimeForDate(july));
}

TEST(TimeZoneTest, TheSettingsCanPinTheSystemZoneAndTheDefaultFollowsIt) {
    Settings::shared().set("time_zone", "Asia/Tokyo");
    EXPECT_EQ(NSTimeZone::systemTimeZone().name(), "Asia/Tokyo");
    EXPECT_EQ(NSTimeZone::defaultTimeZone().name(), "Asia/Tokyo");

    // An explicit default wins over the system zone without changing it, so the two now differ.
    NSTimeZone::setDefaultTimeZone(zone("Europe/Paris"));
    EXPECT_EQ(NSTimeZone::defaultTimeZone().name(), "Europe/Paris");
    EXPECT_EQ(NSTimeZone::systemTimeZone().name(), "Asia/Tokyo");

    NSTimeZone::resetDefaultTimeZone();
    Settings::shared().set("time_zone", "Not/A_Zone");   // an unknown name leaves the machine's zone
    NSTimeZone machine = NSTimeZone::systemTimeZone();
    EXPECT_NE(machine.name(), "Not/A_Zone");
    EXPECT_FALSE(machine.name().empty());
    // The settings are shared by the whole process, so the bad zone name must not stay for later
    // tests.
    Settings::shared().reset();
}

// Calendar

using CalendarTest = PinnedZoneTest;

TEST_F(CalendarTest, ComponentsInThePinnedZone) {
    // 3723 seconds are 1 hour, 2 minutes and 3 seconds, which takes 08:00:00 to 09:02:03.
    NSDateComponents c = NSCalendar::currentCalendar().components(NSDate{kMondayMorning + 3723});
    EXPECT_EQ(c.year, 2016);
    EXPECT_EQ(c.month, 12);
    EXPECT_EQ(c.day, 12);
    EXPECT_EQ(c.hour, 9);
    EXPECT_EQ(c.minute, 2);
    EXPECT_EQ(c.second, 3);
    EXPECT_EQ(c.weekday, 2);   // Monday

    // The same moment is still Sunday evening in New York.
    NSDateComponents there = NSCalendar(zone("America/New_York")).components(NSDate{kMondayMorning});
    EXPECT_EQ(there.day, 11);
    EXPECT_EQ(there.hour, 19);
    EXPECT_EQ(there.weekday, 1);
}

TEST_F(CalendarTest, WeekdaysCountFromSundayAsOne) {
    NSCalendar calendar = NSCalendar::currentCalendar();
    // 2016-12-11 was a Sunday.
    for (int offset = 0; offset < 7; ++offset) {
        // Starts at Sunday's midnight, one day before Monday's, and steps by whole days; noon
        // keeps each sample far from a day boundary.
        NSDate noon{kMondayMidnight - 86400 + 12 * 3600 + offset * 86400.0};
        EXPECT_EQ(calendar.components(noon).weekday, offset + 1) << "day " << 11 + offset;
    }
}

TEST_F(CalendarTest, StartOfDayIsLocalMidnight) {
    NSCalendar calendar = NSCalendar::currentCalendar();
    // The three Shanghai cases bracket the boundary: the last second of Monday and midnight itself
    // belong to Monday, one second earlier belongs to Sunday.
    EXPECT_EQ(calendar.startOfDayForDate(NSDate{kMondayMidnight + 86399}).timeIntervalSince1970, kMondayMidnight);
    EXPECT_EQ(calendar.startOfDayForDate(NSDate{kMondayMidnight}).timeIntervalSince1970, kMondayMidnight);
    EXPECT_EQ(calendar.startOfDayForDate(NSDate{kMondayMidnight - 1}).timeIntervalSince1970, kMondayMidnight - 86400);
    EXPECT_EQ(NSCalendar(NSTimeZone::GMT()).startOfDayForDate(NSDate{kMondayMorning + 60}).timeIntervalSince1970,
              kMondayMorning);

    // Where the clocks skip midnight (São Paulo, 2016-10-16), the day starts at 01:00.
    NSCalendar saoPaulo(zone("America/Sao_Paulo"));
    NSDate noon{1476626400.0};   // 2016-10-16 12:00 local (UTC-2)
    // The start can't be found by subtracting the time of day: twelve hours before this noon is
    // 23:00 on the 15th, because the skipped hour is missing from the day.
    EXPECT_EQ(saoPaulo.startOfDayForDate(noon).timeIntervalSince1970, 1476586800.0);   // 01:00 local
}

TEST_F(CalendarTest, SameDayComparesTheLocalCalendarDate) {
    NSCalendar calendar = NSCalendar::currentCalendar();
    // Two minutes apart but on different local dates, while the pair after it lies almost a day
    // apart on one date. Elapsed time therefore can't decide the answer.
    NSDate lateSunday{kMondayMidnight - 60};
    NSDate earlyMonday{kMondayMidnight + 60};
    EXPECT_FALSE(calendar.isDateInSameDayAsDate(lateSunday, earlyMonday));
    EXPECT_TRUE(calendar.isDateInSameDayAsDate(earlyMonday, NSDate{kMondayMidnight + 86399}));
    // In GMT both moments fall on Sunday the 11th.
    EXPECT_TRUE(NSCalendar(NSTimeZone::GMT()).isDateInSameDayAsDate(lateSunday, earlyMonday));
}

TEST_F(CalendarTest, DatesFromComponentsAndArithmetic) {
    NSCalendar calendar = NSCalendar::currentCalendar();
    NSDateComponents c;
    c.year = 2016;
    c.month = 12;
    c.day = 12;
    c.hour = 8;
    EXPECT_EQ(calendar.dateFromComponents(c)->timeIntervalSince1970, kMondayMorning);

    // The day is left unset and counts as the first, so the result is 1 January 2017.
    NSDateComponents overflow;
    overflow.year = 2016;
    overflow.month = 13;   // carries into January 2017
    NSDateComponents carried = calendar.components(*calendar.dateFromComponents(overflow));
    EXPECT_EQ(carried.year, 2017);
    EXPECT_EQ(carried.month, 1);
    EXPECT_EQ(carried.day, 1);

    NSDateComponents oneMonth;
    oneMonth.month = 1;
    // 31 January plus one month has no matching day, so it is held at the last day of February,
    // the 29th in 2016, and does not run on into March.
    NSDate endOfJanuary = *calendar.dateFromComponents({.year = 2016, .month = 1, .day = 31});
    NSDateComponents february = calendar.components(*calendar.dateByAddingComponents(oneMonth, endOfJanuary));
    EXPECT_EQ(february.month, 2);
    EXPECT_EQ(february.day, 29);

    NSDateComponents threeDays;
    threeDays.day = 3;
    // Shanghai has no clock change here, so three calendar days are exactly 3 * 86400 seconds.
    EXPECT_EQ(calendar.dateByAddingComponents(threeDays, NSDate{kMondayMorning})->timeIntervalSince1970,
              kMondayMorning + 3 * 86400);
}

}  // namespace
