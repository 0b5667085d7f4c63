#pragma once

#include <mutex>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "tools/service_stand_in/StandInParameters.h"

// The coupons the demo member has taken, so that a taken coupon reads as taken afterwards: the coupon
// tab reloads its list after a take, and the ticket then shows the taken stamp, its disabled button and
// one more taken.
//
// A store coupon is taken by "coupon/receive_coupon_v2" with its "cp_id", an online shop's coupon by
// "coupon/online/receive" with its "template_id". From then on every reply record of that "cpid" (or
// "templateId") that could still be taken ("getstatus" "canget") reads "hasget", with its
// "cp_geted_number" one higher. Nothing is stored: a new start of the service forgets every take.
// Safe from the service's threads.
class DemoTakenCoupons {
public:
    static constexpr const char* kTakePath = "/plumora/coupon/receive_coupon_v2";
    static constexpr const char* kOnlineTakePath = "/coupon/online/receive";

    // A request as it arrives: a take remembers its coupon.
    void requestArrived(const std::string& path, const StandInParameters& parameters);
    // The reply about to go out, with the coupons taken so far reading as taken.
    void applyTo(nlohmann::ordered_json& reply) const;

private:
    void markTaken(nlohmann::ordered_json& value) const;

    mutable std::mutex mutex_;
    std::set<std::string> takenIds_;
    std::set<std::string> takenTemplateIds_;
};
