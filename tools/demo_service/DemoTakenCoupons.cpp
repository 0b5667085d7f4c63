#include "tools/demo_service/DemoTakenCoupons.h"

namespace {

// A number of a record as text, whether the record holds it as a number or as text.
std::string textOf(const nlohmann::ordered_json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number_integer()) return std::to_string(value.get<long long>());
    return {};
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool isIn(const std::set<std::string>& ids, const nlohmann::ordered_json& record, const char* key) {
    const auto id = record.find(key);
    return id != record.end() && ids.count(textOf(*id)) > 0;
}

}  // namespace

void DemoTakenCoupons::requestArrived(const std::string& path, const StandInParameters& parameters) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (endsWith(path, kTakePath) && !parameters["cp_id"].empty()) takenIds_.insert(parameters["cp_id"]);
    if (endsWith(path, kOnlineTakePath) && !parameters["template_id"].empty())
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
