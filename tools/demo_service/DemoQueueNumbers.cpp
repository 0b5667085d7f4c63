#include "tools/demo_service/DemoQueueNumbers.h"

#include "tools/demo_service/DemoData.h"

namespace {

bool isIn(const std::set<std::string>& ids, const nlohmann::ordered_json& record, const char* key) {
    const auto id = record.find(key);
    return id != record.end() && ids.count(DemoData::textOf(*id)) > 0;
}

bool inForce(const nlohmann::ordered_json& state) {
    return state.is_number_integer() && state.get<long long>() >= 1 && state.get<long long>() <= 3;
}

}  // namespace

void DemoQueueNumbers::requestArrived(const std::string& path, const StandInParameters& fields) {
    if (!path.ends_with(kCancelPath)) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!fields["orderied"].empty()) orderIds_.insert(fields["orderied"]);
    if (!fields["serialid"].empty()) serialIds_.insert(fields["serialid"]);
}

void DemoQueueNumbers::applyTo(nlohmann::ordered_json& reply) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    markGivenBack(reply);
}

void DemoQueueNumbers::markGivenBack(nlohmann::ordered_json& value) const {
    if (value.is_object() && inForce(value.value("state", nlohmann::ordered_json())) &&
        (isIn(orderIds_, value, "orderid") || isIn(serialIds_, value, "serialid"))) {
        value["state"] = kGivenBack;
        value["sname"] = kGivenBackText;
        value["wait"] = 0;
        value["nowwait"] = "";
        value.erase("notice");
    }
    if (value.is_structured()) {
        for (auto& item : value) markGivenBack(item);
    }
}
