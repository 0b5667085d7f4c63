/*
 * Maps a coupon record's type text to a kind code and joins its two dates into one validity line.
 */
#include "coupons/CouponTicketText.h"

int CouponTicketText::kindCode(const std::string& type) {
    if (type == "change") return kExchange;
    if (type == "discount") return kDiscount;
    if (type == "fullred") return kFullReduce;
    if (type == "cash") return kCash;
    return kNoKind;
}

std::string CouponTicketText::dateOf(const std::string& dateTime) {
    // Without a blank, find gives npos and substr keeps the whole text; "2020.01.05 10:00" gives
    // "2020.01.05".
    return dateTime.substr(0, dateTime.find(' '));
}

std::string CouponTicketText::validityText(const Value& record) {
    const std::string start = dateOf(record["cp_use_start_time"].stringValue());
    const std::string end = dateOf(record["cp_use_end_time"].stringValue());
    if (start.empty() || end.empty()) return {};
    return start + "-" + end;
}
