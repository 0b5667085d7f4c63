#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/demo_service/DemoData.h"
#include "tools/service_stand_in/StandInParameters.h"

// The queue numbers the demo member takes and gives back, so that the member's numbers follow what was
// done: a number is taken at the restaurant where it was asked and listed first among the member's
// numbers, and a number given back reads as given back afterwards (the member's numbers reload after a
// give-back, and the ticket then shows the given-back state with its stamp and a disabled button
// instead of the number still waiting).
//
// A take ("queue/req/") names its restaurant by "sid" and its party by "p" people. It hands out a
// number of the restaurant's queue type that seats the party: the first type of the restaurant's
// "queue/detail/" reply whose "most" people are at least the party, or that has no "most". The number
// is the type's "next", raised by one for each number of that type the demo handed out before, and it
// waits behind the type's "wait" tables for its "waittime", under the restaurant's name. The take's
// reply is the demo's take reply with "{num}" and "{wait}" of its message put in. While the member holds
// a number in force at the restaurant, a take there hands that one out again. A take at a restaurant
// the demo has no detail of is refused with the queueing service's "no data" answer; one at a
// restaurant giving out no numbers (no queue types), or for a party of none, with its refusal.
//
// A "queue/cancel/" post names its number by "orderied" (the order id, as the app spells the field)
// and "serialid". From then on every record of the queueing service's replies with that "orderid" or
// "serialid" that is still in force ("state" 1 to 3) reads "state" 7 with the state text of a number
// given back, no tables ahead, no waiting time and no remark.
//
// Nothing is stored: a new start of the service forgets every take and give-back. Safe from the
// service's threads.
class DemoQueueNumbers {
public:
    static constexpr const char* kTakePath = "/queue/req/";
    static constexpr const char* kMinePath = "/queue/user/";
    static constexpr const char* kCancelPath = "/queue/cancel/";
    static constexpr const char* kDetailPath = "/queue/detail/";
    static constexpr int kGivenBack = 7;
    static constexpr const char* kGivenBackText = "Given back";
    static constexpr const char* kWaitingText = "Waiting";
    static constexpr const char* kWaitingNotice = "Please be at the door before your number is called";
    // The ids of the first number the demo hands out; each later one is one higher.
    static constexpr const char* kFirstOrderId = "Q20170518001";
    static constexpr const char* kFirstSerialId = "S88001";

    explicit DemoQueueNumbers(const DemoData& data) : data_(data) {}

    // A queueing request as it arrives, its form fields opened: a give-back remembers its number.
    void requestArrived(const std::string& path, const StandInParameters& fields);
    // The reply to a request that the numbers answer themselves: a take, with the number handed out or
    // its refusal. Nothing for any other request.
    std::optional<nlohmann::ordered_json> answer(const std::string& path, const StandInParameters& fields);
    // The reply to a request of that path about to go out, with the numbers taken first among the
    // member's and the numbers given back so far reading as given back.
    void applyTo(const std::string& path, nlohmann::ordered_json& reply) const;

private:
    bool isGivenBack(const nlohmann::ordered_json& record) const;
    void markGivenBack(nlohmann::ordered_json& value) const;
    // The reply of the route for the path with the path's last step made `step` ("detail/").
    const nlohmann::ordered_json* routeReply(const std::string& path, const std::string& step, const StandInParameters& fields) const;

    const DemoData& data_;
    mutable std::mutex mutex_;
    std::set<std::string> orderIds_;
    std::set<std::string> serialIds_;
    // The numbers taken, the last taken last, each with the restaurant it was taken at.
    std::vector<std::pair<std::string, nlohmann::ordered_json>> taken_;
    // How many numbers of each restaurant's queue type were handed out, by "sid" and the type's place.
    std::map<std::pair<std::string, size_t>, unsigned long long> handedOut_;
};
