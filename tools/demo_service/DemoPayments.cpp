/*
 * Turns payment requests into a set of paid order ids, then rewrites outgoing replies against that
 * set. requestArrived has to see a payment before applyTo handles the replies that should show it.
 * The mutex guards the id set alone; the demo's routes are read without it.
 */
#include "tools/demo_service/DemoPayments.h"

#include <sstream>

namespace {

constexpr int kWaitingForPayment = 1;
constexpr int kWaitingForDelivery = 2;

}  // namespace

// The result is a set because one number may match several detail records. An empty number matches
// none, so an empty field pays for nothing.
std::set<std::string> DemoPayments::orderIdsOf(const std::string& number) const {
    std::set<std::string> ids;
    if (number.empty()) return ids;
    for (const auto& route : data_.routes()) {
        if (!route.path.ends_with(kDetailPath) || !route.reply.is_object()) continue;
        const auto order = route.reply.find("order");
        if (order == route.reply.end() || !order->is_object()) continue;
        const std::string id = DemoData::textOf(order->value("order_id", nlohmann::ordered_json()));
        if (id.empty()) continue;
        for (const char* key : {"order_id", "order_no", "sub_order_no"}) {
            if (DemoData::textOf(order->value(key, nlohmann::ordered_json())) == number) ids.insert(id);
        }
    }
    return ids;
}

void DemoPayments::requestArrived(const std::string& path, const StandInParameters& parameters) {
    if (!path.ends_with(kPayPath)) return;
    std::set<std::string> paid;
    std::istringstream numbers(parameters["order_no"]);
    // For "11_12" the loop looks up "11" and then "12"; a number that no detail record carries
    // adds nothing.
    for (std::string number; std::getline(numbers, number, '_');) {
        const auto ids = orderIdsOf(number);
        paid.insert(ids.begin(), ids.end());
    }
    // A sub-order pays that order alone.
    if (const auto sub = orderIdsOf(parameters["sub_order_no"]); !sub.empty()) paid = sub;
    const std::lock_guard<std::mutex> lock(mutex_);
    paidOrderIds_.insert(paid.begin(), paid.end());
}

bool DemoPayments::isPaid(const std::string& orderId) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return paidOrderIds_.count(orderId) > 0;
}

// No lock is held here: markPaid calls isPaid, which locks mutex_ itself, and one thread must not
// lock a std::mutex twice.
void DemoPayments::applyTo(nlohmann::ordered_json& reply) const { markPaid(reply); }

void DemoPayments::markPaid(nlohmann::ordered_json& value) const {
    if (value.is_object()) {
        const auto id = value.find("order_id");
        const auto status = value.find("order_status");
        // The integer test has to come before get<int>, which throws on a string or null.
        if (id != value.end() && status != value.end() && status->is_number_integer() &&
            status->get<int>() == kWaitingForPayment && isPaid(DemoData::textOf(*id))) {
            *status = kWaitingForDelivery;
        }
    }
    if (value.is_structured()) {
        for (auto& item : value) markPaid(item);
    }
}
