/*
 * Checks DeliverySchedule at fixed clock times: which day and hours a picked day and slot index
 * resolve to, and which slots the picker lists. A full day has six two-hour slots from 9:00 to
 * 21:00, and today offers just those that have not begun.
 */
#include <string>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/NSDate+KZLibraries.h"
#include "orders/DeliverySchedule.h"

namespace {

// Dereferences the parse result unchecked, so the text must match the format exactly.
double at(const std::string& text) { return KZLibraries::dateFromString(text, "yyyy-MM-dd HH:mm:ss")->timeIntervalSince1970; }

std::string dayOf(NSDate date) { return KZLibraries::dateStringWithFormat(date, "yyyy-MM-dd HH:mm").value_or(""); }

TEST(DeliveryScheduleTest, AChoiceTakesItsSlotsHoursOnItsDayAndTodaysFirstOpenSlotForOneThatHasPassed) {
    struct Case {
        const char* clock;
        int64_t day;
        int64_t slot;
        const char* expectedDay;
        int64_t start;
        int64_t end;
    };
    // Index 4 means 17 to 19 on a full day, but at 13:30 today three slots remain, so the first
    // open one, 15 to 17, is expected. At 19:30 none remain and the choice moves to tomorrow at 9.
    // The day keeps the clock's time of day.
    for (const Case& c : {Case{"2016-05-10 08:00:00", 0, 0, "2016-05-10 08:00", 9, 11},
                          Case{"2016-05-10 08:00:00", 2, 5, "2016-05-12 08:00", 19, 21},
                          Case{"2016-05-10 13:30:00", 0, 0, "2016-05-10 13:30", 15, 17},
                          Case{"2016-05-10 13:30:00", 0, 4, "2016-05-10 13:30", 15, 17},
                          Case{"2016-05-10 13:30:00", 1, 4, "2016-05-11 13:30", 17, 19},
                          Case{"2016-05-10 19:30:00", 0, 0, "2016-05-11 19:30", 9, 11},
                          Case{"2016-05-10 08:00:00", 1, -1, "2016-05-11 08:00", 9, 11}}) {
        SCOPED_TRACE(std::string(c.clock) + " day " + std::to_string(c.day) + " slot " + std::to_string(c.slot));
        const auto choice = DeliverySchedule::choose(at(c.clock), c.day, c.slot);
        // Stops the test before an empty choice is dereferenced below.
        ASSERT_TRUE(choice);
        EXPECT_EQ(dayOf(choice->day), c.expectedDay);
        EXPECT_EQ(choice->startHour, c.start);
        EXPECT_EQ(choice->endHour, c.end);
    }
    // A day out of range gives no choice, unlike slot -1 above, which falls back to the day's
    // first slot.
    EXPECT_FALSE(DeliverySchedule::choose(at("2016-05-10 08:00:00"), 3, 0)) << "only three days are offered";
    EXPECT_FALSE(DeliverySchedule::choose(at("2016-05-10 08:00:00"), -1, 0));
}

TEST(DeliveryScheduleTest, ThePickerShowsTodaysOpenSlotsThenAllSixForTheOtherDays) {
    const Value slots = DeliverySchedule::pickerSlots(DeliverySchedule::daysAndTimes(at("2016-05-10 15:30:00")));
    ASSERT_EQ(slots.count(), 3u);
    // At 15:30 the 15:00 slot has begun, leaving 17:00 and 19:00.
    EXPECT_EQ(slots[0].count(), 2u);
    EXPECT_EQ(slots[0][0].stringValue(), "17:00 - 19:00");
    for (NSUInteger day : {1u, 2u}) {
        ASSERT_EQ(slots[day].count(), 6u);
        EXPECT_EQ(slots[day][0].stringValue(), "9:00 - 11:00");
    }
}

}  // namespace
