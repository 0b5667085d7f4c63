#include "tools/demo_service/DemoTakenCoupons.h"

#include <algorithm>

namespace {

constexpr const char* kCouponOrder = "1";

bool isIn(const std::set<std::string>& ids, const nlohmann::ordered_json& record, const char* key) {
    const auto id = record.find(key);
    return id != record.end() && ids.count(DemoData::textOf(*id)) > 0;
}

std::string parameterOf(const DemoData::Route& route, const std::string& name) {
    for (const auto& [key, value] : route.parameters)
        if (key == name) return value;
    return {};
}

}  // namespace

DemoTakenCoupons::DemoTakenCoupons(const DemoData& data) : data_(data) {
    for (const auto& route : data_.routes()) {
        if (!route.path.ends_with(kBuyPath) || !route.reply.is_object()) continue;
        const std::string coupon = parameterOf(route, "cp_id");
        const std::string order = DemoData::textOf(route.reply.value("order_no", nlohmann::ordered_json()));
        if (!coupon.empty() && !order.empty()) couponOfOrder_[order] = coupon;
    }
}

void DemoTakenCoupons::requestArrived(const std::string& path, const StandInParameters& parameters) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (path.ends_with(kTakePath) && !parameters["cp_id"].empty()) takenIds_.insert(parameters["cp_id"]);
    if (path.ends_with(kOnlineTakePath) && !parameters["template_id"].empty())
        takenTemplateIds_.insert(parameters["template_id"]);
    if (path.ends_with(kPayPath) && parameters["order_type"] == kCouponOrder) {
        const auto order = couponOfOrder_.find(parameters["order_no"]);
        if (order != couponOfOrder_.end()) {
            paidOrders_.insert(order->first);
            takenIds_.insert(order->second);
        }
    }
}

void DemoTakenCoupons::applyTo(const std::string& path, nlohmann::ordered_json& reply) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    markTaken(reply);
    if (path.ends_with(kMyCouponsPath)) leaveOutUnpaid(reply);
    if (path.ends_with(kMyCouponCountPath) && reply.is_object()) {
        for (const char* source : {"offline", "shanghu"}) {
            const auto count = reply.find(source);
            if (count != reply.end() && count->is_number_integer())
                *count = std::max(0LL, count->get<long long>() - unpaidCount(source));
        }
    }
}

void DemoTakenCoupons::markTaken(nlohmann::ordered_json& value) const {
    if (value.is_object() && value.value("getstatus", nlohmann::ordered_json()) == "canget" &&
        (isIn(takenIds_, value, "cpid") || isIn(takenTemplateIds_, value, "templateId"))) {
        value["getstatus"] = "hasget";
        const auto taken = value.find("cp_geted_number");
        if (taken != value.end() && taken->is_number_integer()) *taken = taken->get<long long>() + 1;
    }
    if (value.is_structured()) {
        for (auto& item : value) markTaken(item);
    }
}

bool DemoTakenCoupons::isUnpaid(const nlohmann::ordered_json& record) const {
    if (!record.is_object()) return false;
    const std::string order = DemoData::textOf(record.value("order_id", nlohmann::ordered_json()));
    return couponOfOrder_.count(order) > 0 && paidOrders_.count(order) == 0;
}

void DemoTakenCoupons::leaveOutUnpaid(nlohmann::ordered_json& value) const {
    if (value.is_array()) {
        for (auto item = value.begin(); item != value.end();) item = isUnpaid(*item) ? value.erase(item) : item + 1;
    }
    if (value.is_structured()) {
        for (auto& item : value) leaveOutUnpaid(item);
    }
}

long long DemoTakenCoupons::unpaidCount(const std::string& source) const {
    // The member's coupons of a source are those its list of every state answers.
    for (const auto& route : data_.routes()) {
        if (!route.path.ends_with(kMyCouponsPath)) continue;
        const auto* list = data_.routeFor(
            route.path, StandInParameters::parse("list_type=all&coupon_source=" + source + "&page_index=0"));
        if (!list || !list->reply.is_object()) return 0;
        const auto coupons = list->reply.find("couponlist");
        if (coupons == list->reply.end() || !coupons->is_array()) return 0;
        long long unpaid = 0;
        for (const auto& record : *coupons) unpaid += isUnpaid(record) ? 1 : 0;
        return unpaid;
    }
    return 0;
}
