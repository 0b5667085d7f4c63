#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "coupons/CouponRecord.h"
#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/Value.h"

// The reply of a coupon list, of a store or of the online mall: one page of coupons, whether another
// follows, the pictures above the list, and the filters the list offers. Entries of the wrong type
// are skipped, never read.
class CouponListReply {
public:
    // A store category, sent back as "cate_id".
    struct StoreCategory {
        int64_t cateId = 0;
        std::string catename;
    };
    // A kind filter of the store list (sent back as "type"), or a category of the merchant list.
    struct KindFilter {
        std::string key;
        std::string val;
    };
    // A category of the online mall, sent back as "client_type".
    struct OnlineCategory {
        std::string index;
        std::string name;
    };
    // A picture above the list; the record itself is the link it opens ("type", "content").
    struct Banner {
        int64_t bannerId = 0;
        std::string title;
        std::string coverUrl;
        Value link;
    };

    explicit CouponListReply(Value reply) : reply_(std::move(reply)) {}

    const Value& dictionary() const { return reply_; }

    NSInteger code() const { return reply_["code"].integerValue(); }
    std::string message() const { return CouponRecord::textOf(reply_["message"]); }
    bool hasNext() const { return reply_["has_next"].integerValue() != 0; }

    std::vector<CouponRecord> couponList() const;
    std::vector<Banner> banners() const;
    std::vector<StoreCategory> catelist() const;        // store source only
    std::vector<KindFilter> types() const;
    std::vector<OnlineCategory> couponTypes() const;    // online source only: "coupon_type"

private:
    Value reply_;
};
