#include "tools/demo_service/DemoQueueNumbers.h"

#include <charconv>

namespace {

bool isIn(const std::set<std::string>& ids, const nlohmann::ordered_json& record, const char* key) {
    const auto id = record.find(key);
    return id != record.end() && ids.count(DemoData::textOf(*id)) > 0;
}

bool inForce(const nlohmann::ordered_json& state) {
    return state.is_number_integer() && state.get<long long>() >= 1 && state.get<long long>() <= 3;
}

// The text with the number its trailing digits spell raised by `steps`, as wide as before at least:
// "A018" and 2 give "A020".
std::string raised(const std::string& text, unsigned long long steps) {
    size_t digits = text.size();
    while (digits > 0 && text[digits - 1] >= '0' && text[digits - 1] <= '9') --digits;
    unsigned long long number = 0;
    const auto [end, failure] = std::from_chars(text.data() + digits, text.data() + text.size(), number);
    if (digits == text.size() || failure != std::errc() || end != text.data() + text.size())
        return text + "-" + std::to_string(steps);
    std::string raisedDigits = std::to_string(number + steps);
    if (raisedDigits.size() < text.size() - digits) raisedDigits.insert(0, text.size() - digits - raisedDigits.size(), '0');
    return text.substr(0, digits) + raisedDigits;
}

// The member's numbers of a "queue/user/" reply; null when the reply has none.
nlohmann::ordered_json* queuesOf(nlohmann::ordered_json& reply) {
    if (!reply.is_object()) return nullptr;
    const auto result = reply.find("result");
    if (result == reply.end() || !result->is_object()) return nullptr;
    const auto queues = result->find("queues");
    return queues != result->end() && queues->is_array() ? &*queues : nullptr;
}

}  // namespace

DemoQueueNumbers::DemoQueueNumbers(const DemoData& data) {
    for (const auto& route : data.routes()) {
        if (!route.path.ends_with(kMinePath)) continue;
        nlohmann::ordered_json reply = route.reply;
        if (const auto* queues = queuesOf(reply)) {
            for (const auto& record : *queues) {
                if (record.is_object() && inForce(record.value("state", nlohmann::ordered_json()))) {
                    handedOut_ = record;
                    return;
                }
            }
        }
    }
}

void DemoQueueNumbers::requestArrived(const std::string& path, const StandInParameters& fields) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (path.ends_with(kCancelPath)) {
        if (!fields["orderied"].empty()) orderIds_.insert(fields["orderied"]);
        if (!fields["serialid"].empty()) serialIds_.insert(fields["serialid"]);
    }
    if (path.ends_with(kTakePath) && handedOut_.is_object() && isGivenBack(taken_.empty() ? handedOut_ : taken_.back())) {
        const unsigned long long steps = taken_.size() + 1;
        nlohmann::ordered_json fresh = handedOut_;
        for (const char* key : {"num", "orderid", "serialid"})
            fresh[key] = raised(DemoData::textOf(handedOut_.value(key, nlohmann::ordered_json())), steps);
        taken_.push_back(std::move(fresh));
    }
}

void DemoQueueNumbers::applyTo(const std::string& path, nlohmann::ordered_json& reply) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!taken_.empty() && path.ends_with(kTakePath) && reply.is_object() && reply["result"].is_object()) {
        auto& message = reply["result"]["msg"];
        if (message.is_string())
            message = DemoData::replaced(message.get<std::string>(), DemoData::textOf(handedOut_.value("num", nlohmann::ordered_json())),
                                  DemoData::textOf(taken_.back().value("num", nlohmann::ordered_json())));
    }
    if (path.ends_with(kMinePath)) {
        if (auto* queues = queuesOf(reply)) {
            for (const auto& number : taken_) queues->insert(queues->begin(), number);
        }
    }
    markGivenBack(reply);
}

bool DemoQueueNumbers::isGivenBack(const nlohmann::ordered_json& record) const {
    return isIn(orderIds_, record, "orderid") || isIn(serialIds_, record, "serialid");
}

void DemoQueueNumbers::markGivenBack(nlohmann::ordered_json& value) const {
    if (value.is_object() && inForce(value.value("state", nlohmann::ordered_json())) && isGivenBack(value)) {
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
