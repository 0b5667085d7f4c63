#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "tools/demo_service/DemoData.h"
#include "tools/service_stand_in/StandInParameters.h"

// The coupons the demo member has taken or bought, so that a coupon reads as the member's afterwards:
// the coupon tab reloads its list after a take, and the ticket then shows the taken stamp, its
// disabled button and one more taken; a coupon paid for is among the member's coupons from then on,
// and only from then on.
//
// A store coupon is taken by "coupon/receive_coupon_v2" with its "cp_id", an online shop's coupon by
// "coupon/online/receive" with its "template_id". From then on every reply record of that "cpid" (or
// "templateId") that could still be taken ("getstatus" "canget") reads "hasget", with its
// "cp_geted_number" one higher.
//
// A sold coupon is bought by "coupon/buycoupon" with its "cp_id"; the demo's reply to the buy of that
// coupon names its coupon order ("order_no"), and the member's coupon that the order brings is the
// record of the member's coupon lists ("coupon/my_coupon_list_v2") whose "order_id" is that order.
// Until an "order/pay" of a coupon order ("order_type" 1) names the order, those records are left out
// of the member's lists and of the counts of the member's coupons ("coupon/my_coupon_count"); once it
// is paid, the coupon reads taken as above.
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
    static constexpr const char* kMyCouponCountPath = "/plumora/coupon/my_coupon_count";

    explicit DemoTakenCoupons(const DemoData& data);

    // A request as it arrives: a take remembers its coupon, a coupon order's payment its coupon.
    void requestArrived(const std::string& path, const StandInParameters& parameters);
    // The reply to a request of that path about to go out, with the coupons taken so far reading as
    // taken and the coupons of unpaid orders left out of the member's coupons.
    void applyTo(const std::string& path, nlohmann::ordered_json& reply) const;

private:
    void markTaken(nlohmann::ordered_json& value) const;
    bool isUnpaid(const nlohmann::ordered_json& record) const;
    void leaveOutUnpaid(nlohmann::ordered_json& value) const;
    // How many of the member's coupons of that source ("offline", "shanghu") wait for their order's payment.
    long long unpaidCount(const std::string& source) const;

    const DemoData& data_;
    // The demo's coupon orders: the order each buy's reply names, to the coupon bought.
    std::map<std::string, std::string> couponOfOrder_;
    mutable std::mutex mutex_;
    std::set<std::string> takenIds_;
    std::set<std::string> takenTemplateIds_;
    std::set<std::string> paidOrders_;
};
