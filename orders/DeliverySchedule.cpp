/*
 * Works out which days and two-hour slots can be offered at a given time, and turns a picked pair
 * of indexes back into a day and its hours. Each answer is computed from the time passed in; the
 * constant slot list is all that is kept between calls. choose() builds the offer again through
 * daysAndTimes(), so indexes are judged against its own time. firstOfferedDay() and daysAndTimes()
 * must move on to tomorrow at the same minute, or the labels and the chosen day would part.
 */
#include "orders/DeliverySchedule.h"

#include "KZLibraries/Additions/NSDate+KZLibraries.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"

namespace {

constexpr double kDay = 86400;
// Minutes of the day: the first slot's start, and the last one's, after which today is not offered.
constexpr NSInteger kFirstSlotStart = 540;
constexpr NSInteger kLastSlotStart = 1140;
constexpr NSInteger kSlotMinutes = 120;
constexpr int kDaysOffered = 3;

// Seconds are dropped, so 19:00:59 still counts as 1140 and today stays on offer.
NSInteger minutesOfDay(NSDate date) { return KZLibraries::hour(date) * 60 + KZLibraries::minute(date); }

}  // namespace

const std::vector<std::string>& DeliverySchedule::slots() {
    static const std::vector<std::string> slots = {"9:00 - 11:00",  "11:00 - 13:00", "13:00 - 15:00",
                                                   "15:00 - 17:00", "17:00 - 19:00", "19:00 - 21:00"};
    return slots;
}

NSDate DeliverySchedule::firstOfferedDay(double t) {
    const NSDate now = NSDate::dateWithTimeIntervalSince1970(t);
    return minutesOfDay(now) > kLastSlotStart ? now.dateByAddingTimeInterval(kDay) : now;
}

Value DeliverySchedule::daysAndTimes(double t) {
    const NSDate now = NSDate::dateWithTimeIntervalSince1970(t);
    const NSInteger minutes = minutesOfDay(now);
    const bool todayOffered = minutes <= kLastSlotStart;
    // A slot stays on offer until its starting minute: at 9:00 the first is offered, at 9:01 not.
    NSInteger passed = 0;
    // Counts the slots already begun. At 11:00 (660) this is 119 / 120 + 1 = 1, so the 11:00 slot
    // is still open; at 11:01 it is 120 / 120 + 1 = 2.
    if (todayOffered && minutes > kFirstSlotStart) passed = (minutes - kFirstSlotStart - 1) / kSlotMinutes + 1;

    const std::string format = NSBundle::mainBundle()->localizedStringForKey("MMddFormat", std::string());
    Value days = Value::mutableArray();
    // From 19:01 the days start at tomorrow, and passed stays 0, so all six slots are open.
    const int first = todayOffered ? 0 : 1;
    for (int day = first; day < first + kDaysOffered; ++day) {
        days.addObject(Value(KZLibraries::dateStringWithFormat(now.dateByAddingTimeInterval(day * kDay), format)
                                 .value_or(std::string())));
    }
    Value open = Value::mutableArray();
    const std::vector<std::string>& all = slots();
    for (size_t i = static_cast<size_t>(passed); i < all.size(); ++i) open.addObject(Value(all[i]));
    return Value::mutableArray({days, open});
}

Value DeliverySchedule::pickerSlots(const Value& daysAndTimes) {
    Value all = Value::mutableArray();
    for (const std::string& slot : slots()) all.addObject(Value(slot));
    return Value::mutableArray({daysAndTimes[1], all, all});
}

std::optional<DeliverySchedule::Choice> DeliverySchedule::choose(double t, int64_t dayIndex, int64_t slotIndex) {
    const Value offer = daysAndTimes(t);
    if (offer.count() != 2 || !offer[0].isArray() || !offer[1].isArray()) return std::nullopt;
    if (dayIndex < 0 || dayIndex >= static_cast<int64_t>(offer[0].count())) return std::nullopt;
    std::vector<std::string> open;
    // Index 0 counts from the first open slot: at 14:00 it means 15:00 - 17:00 on day 0, but 9:00
    // - 11:00 on later days.
    if (dayIndex == 0) {
        for (const Value& slot : offer[1].allValues()) open.push_back(slot.stringValue());
    } else {
        open = slots();
    }
    if (open.empty()) return std::nullopt;
    // A slot held from another day, or from a clock that has moved on, may lie past today's open
    // slots: today's first open one stands in.
    const std::string slot = slotIndex >= 0 && slotIndex < static_cast<int64_t>(open.size())
                                 ? open[static_cast<size_t>(slotIndex)]
                                 : open.front();
    const std::vector<std::string> hours = NSString::componentsSeparatedByString(slot, " - ");
    Choice choice;
    choice.day = firstOfferedDay(t).dateByAddingTimeInterval(static_cast<double>(dayIndex) * kDay);
    // Parsing stops at the colon, so "11:00 - 13:00" gives 11 and 13.
    choice.startHour = NSString::longLongValue(hours.front());
    choice.endHour = NSString::longLongValue(hours.back());
    return choice;
}
