#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/Value.h"

// The days and two-hour slots a store order may be delivered in, as order confirmation offers them
// and order detail offers them again: six slots from 9:00 to 21:00, three days, and today only while
// a slot is still to begin. Times are the server clock, seconds since 1970, read in the device's zone.
class DeliverySchedule {
public:
    // The slot a person chose: its day and its first and last hour.
    struct Choice {
        NSDate day;
        int64_t startHour = 0;
        int64_t endHour = 0;
    };

    // "9:00 - 11:00" to "19:00 - 21:00".
    static const std::vector<std::string>& slots();
    // The first day offered at t: today, or tomorrow once the last slot has begun.
    static NSDate firstOfferedDay(double t);
    // At t: [the "MMddFormat" labels of the three days offered, the slots still open on the first].
    static Value daysAndTimes(double t);
    // What the picker's second wheel shows for each of the three days: the first day's open slots, then
    // all of them twice.
    static Value pickerSlots(const Value& daysAndTimes);
    // Slot `slotIndex` of day `dayIndex` as offered at t; nothing for a day outside the offer.
    static std::optional<Choice> choose(double t, int64_t dayIndex, int64_t slotIndex);
};
