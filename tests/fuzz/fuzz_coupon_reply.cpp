// A coupon list reply and its records, read field by field as the coupon screens read them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "coupons/CouponListReply.h"
#include "coupons/OfferedCouponRecord.h"

namespace {

void readAll(const CouponRecord& record) {
    (void)record.couponId();
    (void)record.kind();
    (void)record.isNeedBuy();
    (void)record.title();
    // Money goes back as cents text: digits, one point, two places (and a leading minus).
    const std::string cents = record.price().centsText();
    if (cents.size() < 4 || cents[cents.size() - 3] != '.') std::abort();
    (void)record.faceValue();
    (void)record.condition();
    (void)record.useStartDate();
    (void)record.joinCardLevel();
    (void)record.getStatus();
    (void)record.takenNumber();
    (void)record.merchantId();
    (void)record.couponCode();
    (void)record.orderId();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Value body = Value::JSONObjectWithData(std::string_view(reinterpret_cast<const char*>(data), size));
    const CouponListReply reply(body);
    for (const CouponRecord& record : reply.couponList()) readAll(record);
    readAll(CouponRecord::detailRecord(body));
    (void)reply.banners();
    (void)reply.catelist();
    (void)reply.types();
    (void)reply.couponTypes();
    OfferedCouponRecord offered(body);
    (void)offered.faceValue();
    (void)offered.setGetStatus(body["getstatus"]);
    return 0;
}
