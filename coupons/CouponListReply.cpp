/*
 * Turns the arrays inside a list reply into vectors of plain records: one template walks the
 * array, and a lambda in each accessor reads the fields. Nothing is kept between calls, so every
 * call walks the reply again and hands back a fresh vector.
 */
#include "coupons/CouponListReply.h"

namespace {

// The dictionaries of the array under the key, in the server's order.
template <class Record, class Read>
std::vector<Record> recordsOf(const Value& list, Read read) {
    // A missing key and a value that is no array both end as an empty vector, so a caller cannot
    // tell them from an empty list.
    std::vector<Record> records;
    if (!list.isArray()) return records;
    for (const Value& item : list.allValues()) {
        // Skipping closes the gap: a dictionary, a string and a dictionary give two records, and
        // record 1 comes from array entry 2.
        if (item.isDictionary()) records.push_back(read(item));
    }
    return records;
}

}  // namespace

std::vector<CouponRecord> CouponListReply::couponList() const {
    return recordsOf<CouponRecord>(reply_["couponlist"], [](const Value& item) { return CouponRecord::listRecord(item); });
}

std::vector<CouponListReply::Banner> CouponListReply::banners() const {
    return recordsOf<Banner>(reply_["banners"], [](const Value& item) {
        return Banner{item["banner_id"].longLongValue(), CouponRecord::textOf(item["title"]),
                      CouponRecord::textOf(item["cover_url"]), item};
    });
}

std::vector<CouponListReply::StoreCategory> CouponListReply::catelist() const {
    return recordsOf<StoreCategory>(reply_["catelist"], [](const Value& item) {
        return StoreCategory{item["cate_id"].longLongValue(), CouponRecord::textOf(item["catename"])};
    });
}

std::vector<CouponListReply::KindFilter> CouponListReply::types() const {
    return recordsOf<KindFilter>(reply_["types"], [](const Value& item) {
        return KindFilter{CouponRecord::textOf(item["key"]), CouponRecord::textOf(item["val"])};
    });
}

std::vector<CouponListReply::OnlineCategory> CouponListReply::couponTypes() const {
    return recordsOf<OnlineCategory>(reply_["coupon_type"], [](const Value& item) {
        return OnlineCategory{CouponRecord::textOf(item["index"]), CouponRecord::textOf(item["name"])};
    });
}
