#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/MoneyAmount.h"
#include "tools/demo_service/DemoData.h"
#include "tools/demo_service/DemoOrderStates.h"
#include "tools/service_stand_in/StandInParameters.h"

// The coupons the demo member has taken or bought, so that a coupon is the member's from then on and
// only from then on: the coupon tab reloads its list after a take, and the ticket then shows the
// taken stamp, its disabled button and one more taken; the member's coupons hold it; a checkout it
// fits offers it.
//
// A store coupon is taken by "coupon/receive_coupon_v2" with its "cp_id", an online shop's coupon by
// "coupon/online/receive" with its "template_id". From then on every reply record of that "cpid" (or
// "templateId") that could still be taken ("getstatus" "canget") reads "hasget", with its
// "cp_geted_number" one higher. The demo's reply to the take of a store coupon may name the member's
// coupon it brings by its "cp_code": the record of the member's coupon lists with that code is left
// out of them until the take. Every other coupon a coupon list of the demo offers to take (one that
// reads "canget" and is not bought) brings one made from its record there: it reads "hasget", with a
// code of its own and the first shop of its detail as where it applies, and leads the member's unused
// coupons of its source (list type "all", "coupon_source" the list's), the last taken first. The
// detail of a coupon taken names the member's code of it.
//
// A sold coupon is bought by "coupon/buycoupon" with its "cp_id" and a "quantity": the demo's reply to
// the buy of that coupon names its coupon order ("order_no"), and the member's coupon that the order
// brings is the record of the member's coupon lists whose "order_id" is that order. Each buy is an
// order of its own (the demo's number, then that number with "-2", "-3", ...), whose
// "total_pay_amount" is the quantity at the coupon's price (its detail's "cash_sell_amount"). Once an
// "order/pay" of a coupon order ("order_type" 1) names it, the member holds as many of the coupon as
// the order bought: the record shows that many times, each with a code of its own. Until then the
// record is left out of the member's lists and of the counts of the member's coupons.
//
// The member's online coupons ("coupon/online/user_coupons/fetch", of the "status" asked) are the
// demo's, and for each online coupon taken, one made from the coupon as its shop's home offers it. A
// parcel of an "order/split_parcel" reply offers ("onlineCoupons") the member's valid online coupons
// of its merchant whose "min_amount" its goods come to, less their promotions; the first is proposed.
// A coupon an order submitted here was given (DemoOrders tells) reads "used" from then on, and so is
// never offered again; when that order is cancelled before it is paid, the coupon is given back and
// reads "valid" again. The counts of the member's coupons ("coupon/my_coupon_count") count those the
// lists of unused coupons hold; a list's count of the coupons about to expire ("timeouting"), those
// its source's list of them (list type "timeouting") holds.
//
// Nothing is stored: a new start of the service forgets every take and payment. Safe from the
// service's threads.
class DemoTakenCoupons {
public:
    static constexpr const char* kTakePath = "/plumora/coupon/receive_coupon_v2";
    static constexpr const char* kOnlineTakePath = "/coupon/online/receive";
    static constexpr const char* kBuyPath = "/plumora/coupon/buycoupon";
    static constexpr const char* kPayPath = "/plumora/order/pay";
    static constexpr const char* kMyCouponsPath = "/plumora/coupon/my_coupon_list_v2";
    static constexpr const char* kMyOnlineCouponsPath = "/coupon/online/user_coupons/fetch";
    static constexpr const char* kMyCouponCountPath = "/plumora/coupon/my_coupon_count";
    static constexpr const char* kSplitPath = "/plumora/order/split_parcel";

    static constexpr const char* kCouponListPath = "/plumora/coupon/coupon_list_v2";
    static constexpr const char* kCouponDetailPath = "/plumora/coupon/coupon_detail_v2";

    // The states of the orders tell which coupons cancelled orders gave back.
    DemoTakenCoupons(const DemoData& data, const DemoOrderStates& orderStates);

    // Whether the member holds a valid online coupon of that code, to be used by an order.
    bool isUsable(const std::string& couponCode) const;
    // The member's online coupon of that code, used by the order of that id.
    void use(const std::string& couponCode, const std::string& orderId);

    // A request as it arrives: a take remembers its coupon, a coupon order's payment its coupons.
    void requestArrived(const std::string& path, const StandInParameters& parameters);
    // The reply to a buy of a coupon the demo sells: an order of its own for the quantity asked.
    // Nothing for any other request.
    std::optional<nlohmann::ordered_json> answer(const std::string& path, const StandInParameters& parameters);
    // The reply to a request of that path about to go out, with the coupons taken so far reading as
    // taken and the member's coupons as the member holds them.
    void applyTo(const std::string& path, const StandInParameters& parameters, nlohmann::ordered_json& reply) const;

private:
    // A coupon a coupon list offers to take, and the member's coupon its take brings.
    struct Takeable {
        std::string source;              // the list's "coupon_source"
        nlohmann::ordered_json held;     // the member's record of it
    };
    struct CouponOrder {
        std::string coupon;      // its cp_id
        std::string demoOrder;   // the demo's order number of the coupon
        long long quantity = 0;
    };

    // A searched list ("keyword"): only the coupons whose title, use or store holds the word.
    static void keepFound(const StandInParameters& parameters, nlohmann::ordered_json& reply);
    // With the lock held, each of these.
    void markTaken(nlohmann::ordered_json& value) const;
    // The member's coupon records of a list as the member holds them.
    nlohmann::ordered_json held(const nlohmann::ordered_json& records) const;
    void holdIn(nlohmann::ordered_json& value) const;
    // The member's online coupons: the demo's, then one for each online coupon taken; those used by
    // an order not cancelled read "used".
    nlohmann::ordered_json onlineCoupons() const;
    // The member's coupons taken of a source that the demo's lists do not hold, the last taken first.
    nlohmann::ordered_json takenOf(const std::string& source) const;
    // The member's code of a coupon taken; empty when none is known.
    std::string codeOfTaken(const std::string& couponId) const;
    long long heldCount(const std::string& source) const;
    // How many of the member's coupons the demo's list of that type and source holds.
    long long heldCountIn(const std::string& listType, const std::string& source) const;
    void offerAtCheckout(nlohmann::ordered_json& reply) const;

    const DemoData& data_;
    const DemoOrderStates& orderStates_;
    // Made from the demo's data once: the coupon each of its coupon orders sells and the price of one,
    // the coupon whose take brings a member's coupon code, and each online coupon as its shop offers it
    // (with its shop's name as "merchantName").
    std::map<std::string, std::string> couponOfOrder_;
    std::map<std::string, MoneyAmount> priceOf_;
    std::map<std::string, std::string> takeOfCode_;
    std::map<std::string, nlohmann::ordered_json> offers_;
    std::map<std::string, Takeable> takeable_;      // by cp_id

    mutable std::mutex mutex_;
    std::set<std::string> takenIds_;
    std::vector<std::string> takenIdOrder_;        // the same, in the order they were taken
    std::map<std::string, std::string> usedBy_;    // the order that used an online coupon, by its code
    std::set<std::string> takenTemplates_;
    std::vector<std::string> takenTemplateIds_;    // the same, in the order they were taken
    std::map<std::string, CouponOrder> orders_;    // bought and not yet paid, by order number
    std::map<std::string, long long> buys_;        // buys so far, by the demo's order number
    std::map<std::string, long long> paid_;        // coupons paid for, by the demo's order number
};
