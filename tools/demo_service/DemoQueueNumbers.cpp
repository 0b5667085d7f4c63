/*
 * Plays a restaurant's queue: it hands out numbers, remembers them, and lets later replies show
 * them and their cancellation. answer creates a number from the restaurant's detail reply and
 * keeps it in taken_, while requestArrived only collects the ids of cancelled numbers. The stored
 * numbers are not edited on cancellation; applyTo adds them to the member's list and then rewrites
 * whatever matches a cancelled id. One mutex covers the numbers, counters and ids, and the private
 * helpers that read the ids rely on their caller holding it.
 */
#include "tools/demo_service/DemoQueueNumbers.h"

#include <algorithm>
#include <charconv>

namespace {

bool isIn(const std::set<std::string>& ids, const nlohmann::ordered_json& record, const char* key) {
    const auto id = record.find(key);
    return id != record.end() && ids.count(DemoData::textOf(*id)) > 0;
}

// States 1 to 3 count as a number still running; a missing or non-integer state does not.
bool inForce(const nlohmann::ordered_json& state) {
    return state.is_number_integer() && state.get<long long>() >= 1 && state.get<long long>() <= 3;
}

// The text with the number its trailing digits spell raised by `steps`, as wide as before at least:
// "A018" and 2 give "A020".
std::string raised(const std::string& text, unsigned long long steps) {
    if (steps == 0) return text;
    size_t digits = text.size();
    while (digits > 0 && text[digits - 1] >= '0' && text[digits - 1] <= '9') --digits;
    unsigned long long number = 0;
    const auto [end, failure] = std::from_chars(text.data() + digits, text.data() + text.size(), number);
    // A text without trailing digits, or with more than the integer type holds, gets a suffix
    // instead: "VIP" and 2 give "VIP-2".
    if (digits == text.size() || failure != std::errc() || end != text.data() + text.size())
        return text + "-" + std::to_string(steps);
    std::string raisedDigits = std::to_string(number + steps);
    // Zeros lost in the conversion are put back: "A009" and 1 give "10", padded to "010", so
    // "A010". "A99" and 1 simply grow to "A100".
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

// Text that does not start with a number gives 0, and so does one out of range, because from_chars
// then leaves the value untouched. Characters after the number are ignored.
long long integerOf(const std::string& text) {
    long long number = 0;
    std::from_chars(text.data(), text.data() + text.size(), number);
    return number;
}

nlohmann::ordered_json refusal(int code, const std::string& message) { return {{"errno", code}, {"errmsg", message}}; }

}  // namespace

const nlohmann::ordered_json* DemoQueueNumbers::routeReply(const std::string& path, const std::string& step,
                                                          const StandInParameters& fields) const {
    // The search starts before the last character, so a closing slash is skipped and the last step
    // is cut off: "/a/req/" with the step "detail/" looks up "/a/detail/".
    const size_t last = path.find_last_of('/', path.size() >= 2 ? path.size() - 2 : 0);
    if (last == std::string::npos) return nullptr;
    const auto* route = data_.routeFor(path.substr(0, last + 1) + step, fields);
    return route ? &route->reply : nullptr;
}

void DemoQueueNumbers::requestArrived(const std::string& path, const StandInParameters& fields) {
    if (!path.ends_with(kCancelPath)) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    // Either id is enough to cancel a number, and neither is checked against the numbers taken.
    // Empty fields are left out so that they do not become ids to match.
    if (!fields["orderied"].empty()) orderIds_.insert(fields["orderied"]);
    if (!fields["serialid"].empty()) serialIds_.insert(fields["serialid"]);
}

// The refusals for an unknown restaurant, a party below 1 and a closed queue come before the lock,
// and the one for a party too large before any counter moves, so a refused request uses up no
// number.
std::optional<nlohmann::ordered_json> DemoQueueNumbers::answer(const std::string& path, const StandInParameters& fields) {
    using Json = nlohmann::ordered_json;
    if (!path.ends_with(kTakePath)) return std::nullopt;
    const Json* detail = routeReply(path, "detail/", fields);
    const Json* take = routeReply(path, "req/", fields);
    const Json restaurant = detail && detail->is_object() ? detail->value("result", Json()) : Json();
    if (!restaurant.is_object() || !take) return refusal(404, DemoData::kNoDataMessage);
    const long long party = integerOf(fields["p"]);
    if (party < 1) return refusal(1, "Please say how many people the table is for");
    const Json types = restaurant.value("queues", Json());
    if (integerOf(DemoData::textOf(restaurant.value("state", Json()))) != 0 || !types.is_array() || types.empty()) {
        const std::string notice = DemoData::textOf(restaurant.value("notice", Json()));
        return refusal(2, notice.empty() ? "No numbers are given out today" : notice);
    }

    // Held until the reply is built, so looking for a held number and storing a new one are one
    // step; otherwise two requests at once could both take a number at the same restaurant.
    const std::lock_guard<std::mutex> lock(mutex_);
    const std::string sid = fields["sid"];
    // Searched from the newest back. A number still held at this restaurant is returned again,
    // even if the party size has changed; once it is given back, the member gets a new one.
    const auto held = std::find_if(taken_.rbegin(), taken_.rend(), [&](const auto& number) {
        return number.first == sid && !isGivenBack(number.second);
    });
    Json number;
    if (held != taken_.rend()) {
        number = held->second;
    } else {
        // A type without "most" seats a party of any size.
        const auto seats = [&](const Json& kind) {
            return kind.is_object() && (!kind.contains("most") || integerOf(DemoData::textOf(kind["most"])) >= party);
        };
        size_t type = 0;
        while (type < types.size() && !seats(types[type])) ++type;
        if (type == types.size()) return refusal(3, "No table here seats " + std::to_string(party) + " people");
        const Json& kind = types[type];
        // Counted per restaurant and table type, and not lowered by a cancellation. The value
        // before the increment is used, so the first number is "next" itself and the second is one
        // higher.
        const unsigned long long before = handedOut_[{sid, type}]++;
        const std::string next = DemoData::textOf(kind.value("next", Json()));
        // Counts the numbers taken at all restaurants together, and nothing here removes one, so
        // each new number gets its own order and serial id.
        const unsigned long long earlier = taken_.size();
        number = {{"name", restaurant.value("name", Json(""))},
                  {"sname", kWaitingText},
                  {"state", 1},
                  {"num", raised(next, before)},
                  {"wait", kind.value("wait", Json(0))},
                  {"nowwait", kind.value("waittime", Json(""))},
                  {"notice", kWaitingNotice},
                  {"orderid", raised(kFirstOrderId, earlier)},
                  {"serialid", raised(kFirstSerialId, earlier)}};
        taken_.emplace_back(sid, number);
    }
    // A copy, because the route's reply is a template whose placeholders must remain for the next
    // request. Without a text in "msg" it goes out unchanged.
    Json reply = *take;
    if (reply.is_object() && reply.value("result", Json()).is_object() && reply["result"].value("msg", Json()).is_string()) {
        std::string message = reply["result"]["msg"].get<std::string>();
        message = DemoData::replaced(std::move(message), "{num}", DemoData::textOf(number["num"]));
        reply["result"]["msg"] = DemoData::replaced(std::move(message), "{wait}", DemoData::textOf(number["wait"]));
    }
    return reply;
}

void DemoQueueNumbers::applyTo(const std::string& path, nlohmann::ordered_json& reply) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (path.ends_with(kMinePath)) {
        if (auto* queues = queuesOf(reply)) {
            // Inserting each at the front turns oldest-first into newest-first, ahead of the
            // numbers already in the reply.
            for (const auto& number : taken_) queues->insert(queues->begin(), number.second);
        }
    }
    // Runs after the insertion so that the member's own cancelled numbers are rewritten too, and
    // for replies of other paths as well.
    markGivenBack(reply);
}

// Reads both id sets without locking; answer and applyTo call it with mutex_ already held.
bool DemoQueueNumbers::isGivenBack(const nlohmann::ordered_json& record) const {
    return isIn(orderIds_, record, "orderid") || isIn(serialIds_, record, "serialid");
}

void DemoQueueNumbers::markGivenBack(nlohmann::ordered_json& value) const {
    // A record whose state is outside 1 to 3 keeps its state and texts even if its id was
    // cancelled.
    if (value.is_object() && inForce(value.value("state", nlohmann::ordered_json())) && isGivenBack(value)) {
        value["state"] = kGivenBack;
        value["sname"] = kGivenBackText;
        value["wait"] = 0;
        value["nowwait"] = "";
        value.erase("notice");
    }
    if (value.is_structured()) {
        // Goes into nested objects and arrays, so records are found at any depth of the reply.
        for (auto& item : value) markGivenBack(item);
    }
}
