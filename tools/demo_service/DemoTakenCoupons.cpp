#include "tools/demo_service/DemoTakenCoupons.h"

#include "tools/demo_service/DemoData.h"

namespace {

bool isIn(const std::set<std::string>& ids, const nlohmann::ordered_json& record, const char* key) {
    const auto id = record.find(key);
    return id != record.end() && ids.count(DemoData::textOf(*id)) > 0;
}

}  // namespace

void DemoTakenCoupons::requestArrived(const std::string& path, const StandInParameters& parameters) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (path.ends_with(kTakePath) && !parameters["cp_id"].empty()) takenIds_.insert(parameters["cp_id"]);
    if (path.ends_with(kOnlineTakePath) && !parameters["template_id"].empty())
        takenTemplateIds_.insert(parameters["template_id"]);
}

void DemoTakenCoupons::applyTo(nlohmann::ordered_json& reply) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    markTaken(reply);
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
