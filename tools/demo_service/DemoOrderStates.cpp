/*
 * Keeps the current state of each known order and rewrites replies to match it. The constructor
 * learns the orders from the demo's replies and add takes new ones; requestArrived then makes or
 * refuses a change, and applyTo puts the resulting states into the reply. These public calls, and
 * wasCancelled, take mutex_ themselves, while the private helpers rely on their caller holding it,
 * as a std::mutex cannot be locked twice by one thread. Running out of time is not stored when it
 * happens: stateOf works it out from the clock at each question.
 */
#include "tools/demo_service/DemoOrderStates.h"

#include <algorithm>
#include <charconv>
#include <sstream>
#include <string_view>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

constexpr long long kWaitingForPayment = 1;
constexpr long long kWaitingForDelivery = 2;
constexpr long long kWaitingForReceipt = 3;
constexpr long long kInRefund = 4;
constexpr long long kClosed = 5;
constexpr long long kCompleted = 6;
// The states the account tab counts.
constexpr long long kFirstCounted = 1;
constexpr long long kLastCounted = 4;

// A row of the table in requestArrived: the end of the request's path, the states the action may
// start from, the state it leads to, and the message for an order in another state.
struct Action {
    const char* path;
    std::vector<long long> from;
    long long to;   // DemoOrderStates' kGone for a delete
    const char* refusal;
};

// Text that does not begin with a number, or holds one too large, gives 0. applyTo relies on this:
// a missing "page_index" is the first page and a missing "order_status" asks for all states.
long long integerOf(const std::string& text) {
    long long value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

Json envelope(int code, const std::string& message) { return Json{{"code", code}, {"message", message}}; }

}  // namespace

DemoOrderStates::DemoOrderStates(const DemoData& data, const DemoClock& clock, std::time_t demoDeadline)
    : clock_(clock), demoDeadline_(demoDeadline) {
    // The lists first, so that an order moved into another list shows there as the lists show it.
    for (const bool lists : {true, false}) {
        for (const auto& route : data.routes()) {
            if (route.path.ends_with(lists ? kListPath : kDetailPath)) learn(route.reply, lists);
        }
    }
}

// Walks the whole reply, since order records may lie at different depths. The first record met of
// an id sets its state; later ones only fill in what is still empty.
void DemoOrderStates::learn(const nlohmann::ordered_json& value, bool listed) {
    if (value.is_object() && value.contains("order_id") && value.value("order_status", Json()).is_number_integer()) {
        const std::string id = DemoData::textOf(value["order_id"]);
        if (!id.empty() && !find(id)) {
            const long long state = value["order_status"].get<long long>();
            // first and now start out equal; only now changes later, so a difference tells applyTo
            // that the order has moved.
            orders_.push_back({id, "", "", state, state, Json(), false, ""});
        }
        // Whichever record names them: a list's may leave out the numbers that its detail holds.
        if (Order* order = id.empty() ? nullptr : find(id)) {
            if (order->orderNo.empty()) order->orderNo = DemoData::textOf(value.value("order_no", Json()));
            if (order->subOrderNo.empty()) order->subOrderNo = DemoData::textOf(value.value("sub_order_no", Json()));
            if (listed && order->record.is_null()) order->record = value;
            // 0 counts as not yet known, so a later record of the same order can still supply the
            // time.
            if (!order->payBy) order->payBy = payByOf(value);
        }
    }
    if (value.is_structured()) {
        for (const auto& item : value) learn(item, listed);
    }
}

// Expects a JSON object. An id already known is left alone, so adding an order again cannot reset
// its state. The record stays null, which keeps applyTo from listing the order a second time.
void DemoOrderStates::add(const nlohmann::ordered_json& order) {
    const std::lock_guard<std::mutex> lock(mutex_);
    const std::string id = DemoData::textOf(order.value("order_id", Json()));
    if (id.empty() || find(id)) return;
    orders_.push_back({id, DemoData::textOf(order.value("order_no", Json())), DemoData::textOf(order.value("sub_order_no", Json())),
                       kWaitingForPayment, kWaitingForPayment, Json(), false, "", payByOf(order)});
}

std::time_t DemoOrderStates::payByOf(const nlohmann::ordered_json& record) const {
    const std::string text = DemoData::textOf(record.value("end_payment_time", Json()));
    if (text == "{deadline}") return demoDeadline_;
    // A text that gives no time counts as no deadline, so such an order does not run out.
    return DemoClock::timeOf(text).value_or(0);
}

// The moment payBy itself is already too late. Only an order whose stored state is still 1 can run
// out, so one paid in time is not closed by the clock.
bool DemoOrderStates::ranOutOfTime(const Order& order) const {
    return order.now == kWaitingForPayment && order.payBy != 0 && clock_.now() >= order.payBy;
}

long long DemoOrderStates::stateOf(const Order& order) const { return ranOutOfTime(order) ? kClosed : order.now; }

// Takes ids such as "12_13" and answers for the first that cannot be paid. Ids unknown here are
// passed over.
std::optional<nlohmann::ordered_json> DemoOrderStates::refusedPayment(const std::string& ids) const {
    std::istringstream named(ids);
    for (std::string id; std::getline(named, id, '_');) {
        const Order* order = find(id);
        if (!order || stateOf(*order) == kWaitingForPayment) continue;
        // stateOf reads 5 both for an order that ran out and for one that was cancelled; this test
        // tells them apart for the message.
        if (ranOutOfTime(*order)) return envelope(400, "The time to pay for this order has run out");
        return envelope(400, "This order is not waiting for payment");
    }
    return std::nullopt;
}

// The pointer holds only until orders_ grows, as push_back may move the orders. learn therefore
// looks the order up again after adding it.
DemoOrderStates::Order* DemoOrderStates::find(const std::string& id) {
    for (auto& order : orders_)
        if (order.id == id) return &order;
    return nullptr;
}

const DemoOrderStates::Order* DemoOrderStates::find(const std::string& id) const {
    for (const auto& order : orders_)
        if (order.id == id) return &order;
    return nullptr;
}

std::vector<DemoOrderStates::Order*> DemoOrderStates::namedByPayment(const StandInParameters& parameters) {
    std::vector<Order*> named;
    // A sub-order pays that order alone.
    const std::string sub = parameters["sub_order_no"];
    for (auto& order : orders_)
        if (!sub.empty() && order.subOrderNo == sub) named.push_back(&order);
    // A sub-order number that matches nothing falls through to "order_no".
    if (!named.empty()) return named;
    std::istringstream numbers(parameters["order_no"]);
    for (std::string number; std::getline(numbers, number, '_');) {
        for (auto& order : orders_) {
            // The test for an empty number matters because orders without an order_no or
            // sub_order_no hold "" there and would match it. An order named twice is listed twice;
            // requestArrived then skips the second, which is no longer waiting.
            if (!number.empty() && (order.id == number || order.orderNo == number || order.subOrderNo == number))
                named.push_back(&order);
        }
    }
    return named;
}

std::optional<nlohmann::ordered_json> DemoOrderStates::requestArrived(const std::string& path, const StandInParameters& parameters) {
    // kGone is private to the class, so the table has to stand inside a member function.
    static const Action kActions[] = {
        {kCancelPath, {kWaitingForPayment}, kClosed, "Only an order waiting for payment can be cancelled"},
        {kRefundPath, {kWaitingForDelivery, kWaitingForReceipt, kCompleted}, kInRefund, "This order cannot be refunded"},
        {kReceiptPath, {kWaitingForReceipt}, kCompleted, "This order is not on its way to you"},
        {kDeletePath, {kClosed, kCompleted}, kGone, "Only a closed or completed order can be deleted"},
    };
    const std::lock_guard<std::mutex> lock(mutex_);
    if (path.ends_with(kPayPath)) {
        for (Order* order : namedByPayment(parameters)) {
            if (stateOf(*order) != kWaitingForPayment) continue;
            order->now = kWaitingForDelivery;
            order->paidAt = clock_.localTime(0);
        }
        return std::nullopt;
    }
    // The ids follow this path, so it is searched for within the request's path, where the others
    // are matched at the end: what comes after it, such as "12_13", goes to refusedPayment.
    if (const size_t verification = path.find(kVerificationPath); verification != std::string::npos)
        return refusedPayment(path.substr(verification + std::string_view(kVerificationPath).size()));
    for (const Action& action : kActions) {
        if (!path.ends_with(action.path)) continue;
        Order* order = find(parameters["order_id"]);
        if (!order || order->now == kGone) return envelope(404, DemoData::kNoDataMessage);
        // Asks stateOf and not now: an order that ran out still stores 1 but must be refused a
        // cancel and allowed a delete.
        if (std::find(action.from.begin(), action.from.end(), stateOf(*order)) == action.from.end()) return envelope(400, action.refusal);
        // Closed as its time ran out, it gave its coupon back, whatever befalls it next.
        if (ranOutOfTime(*order)) order->cancelled = true;
        // Has to come after the test of ranOutOfTime: once now is no longer 1 that test is false,
        // and wasCancelled would forget that the time ran out.
        order->now = action.to;
        if (std::string_view(action.path) == kCancelPath) order->cancelled = true;
        return std::nullopt;
    }
    return std::nullopt;
}

bool DemoOrderStates::wasCancelled(const std::string& id) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    const Order* order = find(id);
    return order && (order->cancelled || ranOutOfTime(*order));
}

// Changes the records in place at every depth. Orders unknown here keep the status they came with.
void DemoOrderStates::showStates(nlohmann::ordered_json& value) const {
    if (value.is_object()) {
        const auto id = value.find("order_id");
        const auto status = value.find("order_status");
        if (id != value.end() && status != value.end() && status->is_number_integer()) {
            const Order* order = find(DemoData::textOf(*id));
            // Written before "deal_date" is added below, because a new key can move an
            // ordered_json's members and leave the iterator status dangling.
            if (order && order->now != kGone) *status = stateOf(*order);
            if (order && !order->paidAt.empty() && DemoData::textOf(value.value("deal_date", Json())).empty())
                value["deal_date"] = order->paidAt;
        }
    }
    if (value.is_structured()) {
        for (auto& item : value) showStates(item);
    }
}

void DemoOrderStates::applyTo(const std::string& path, const StandInParameters& parameters, nlohmann::ordered_json& reply) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (path.ends_with(kCountsPath) && reply.is_object()) {
        Json counts = Json::object();
        // An order gone holds -1 and so falls outside the counted range.
        for (long long state = kFirstCounted; state <= kLastCounted; ++state)
            counts[std::to_string(state)] = std::count_if(orders_.begin(), orders_.end(), [&](const Order& order) { return stateOf(order) == state; });
        reply["stat"] = std::move(counts);
        return;
    }
    if (path.ends_with(kDetailPath) && reply.is_object() && reply.value("order", Json()).is_object()) {
        const Order* order = find(DemoData::textOf(reply["order"].value("order_id", Json())));
        if (order && order->now == kGone) {
            reply = envelope(404, DemoData::kNoDataMessage);
            return;
        }
    }
    showStates(reply);
    if (!path.ends_with(kListPath) || !reply.is_object() || !reply.value("order", Json()).is_array()) return;
    const long long state = integerOf(parameters["order_status"]);
    const auto belongs = [&](const Order& order) { return order.now != kGone && (state == 0 || stateOf(order) == state); };
    Json listed = Json::array();
    // Without the test for state 0, each of the demo's listed orders not gone would be put in
    // front again, since no first state of 1 to 6 equals 0.
    if (integerOf(parameters["page_index"]) == 0 && state != 0) {
        // Adds only orders that came from another state. An order with first 1 that was paid heads
        // the list of state 2, and the loop further down drops it from the list of state 1.
        for (const auto& order : orders_)
            if (belongs(order) && order.first != state && order.record.is_object()) {
                listed.push_back(order.record);
                // showStates has already run over the reply, so a record added here needs its
                // status set by hand.
                listed.back()["order_status"] = stateOf(order);
            }
    }
    for (const auto& record : reply["order"]) {
        const Order* order = record.is_object() ? find(DemoData::textOf(record.value("order_id", Json()))) : nullptr;
        // A record of an order unknown here stays, as nothing tells its state.
        if (!order || belongs(*order)) listed.push_back(record);
    }
    reply["order"] = std::move(listed);
}
