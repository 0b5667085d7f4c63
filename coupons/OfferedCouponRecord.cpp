/*
 * Turns the raw fields of one coupon record into typed values through the shared CouponRecord
 * parsers; nothing is cached, so getStatus() reads whatever setGetStatus() last wrote.
 */
#include "coupons/OfferedCouponRecord.h"

std::string OfferedCouponRecord::faceValue() const { return CouponRecord::textOf(record_["key_no"]); }
CouponRecord::Kind OfferedCouponRecord::kind() const {
    return CouponRecord::kindOf(CouponRecord::textOf(record_["type"]));
}
std::string OfferedCouponRecord::couponContent() const { return CouponRecord::textOf(record_["coupon_content"]); }
std::string OfferedCouponRecord::useStartDate() const {
    return CouponRecord::datePart(CouponRecord::textOf(record_["cp_use_start_time"]));
}
std::string OfferedCouponRecord::useEndDate() const {
    return CouponRecord::datePart(CouponRecord::textOf(record_["cp_use_end_time"]));
}
CouponRecord::GetStatus OfferedCouponRecord::getStatus() const {
    return CouponRecord::getStatusOf(CouponRecord::textOf(record_["getstatus"]));
}
int64_t OfferedCouponRecord::templateId() const { return record_["templateId"].longLongValue(); }
int64_t OfferedCouponRecord::merchantId() const { return record_["merchantId"].longLongValue(); }

// Only text is stored, because getStatus() parses this field back through textOf. All three checks
// come before the write, so a refused call leaves the record as it was.
bool OfferedCouponRecord::setGetStatus(const Value& getStatus) {
    if (!getStatus.isString() || !record_.isDictionary() || !record_.isMutable()) return false;
    return record_.setObject(getStatus, "getstatus");
}
