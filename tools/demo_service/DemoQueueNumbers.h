#pragma once

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/demo_service/DemoData.h"
#include "tools/service_stand_in/StandInParameters.h"

// The queue numbers the demo member gives back and takes, so that the member's numbers follow what was
// done: a number given back reads as given back afterwards (the member's numbers reload after a
// give-back, and the ticket then shows the given-back state with its stamp and a disabled button
// instead of the number still waiting), and a number taken after that is a new one, waiting.
//
// A "queue/cancel/" post names its number by "orderied" (the order id, as the app spells the field)
// and "serialid". From then on every record of the queueing service's replies with that "orderid" or
// "serialid" that is still in force ("state" 1 to 3) reads "state" 7 with the state text of a number
// given back, no tables ahead, no waiting time and no remark.
//
// The demo's take ("queue/req/") hands out the member's number in force of its "queue/user/" reply
// (the first record in force there). A take while the last number handed out is given back hands out
// the next one instead: that record with its number, order id and serial id each one higher, listed
// first among the member's numbers and named in the take's message.
//
// Nothing is stored: a new start of the service forgets every give-back and take. Safe from the
// service's threads.
class DemoQueueNumbers {
public:
    static constexpr const char* kTakePath = "/queue/req/";
    static constexpr const char* kMinePath = "/queue/user/";
    static constexpr const char* kCancelPath = "/queue/cancel/";
    static constexpr int kGivenBack = 7;
    static constexpr const char* kGivenBackText = "Given back";

    explicit DemoQueueNumbers(const DemoData& data);

    // A queueing request as it arrives, its form fields opened: a give-back remembers its number, a
    // take after it makes a new one.
    void requestArrived(const std::string& path, const StandInParameters& fields);
    // The reply to a request of that path about to go out, with the numbers given back so far reading
    // as given back and the numbers taken since among the member's.
    void applyTo(const std::string& path, nlohmann::ordered_json& reply) const;

private:
    bool isGivenBack(const nlohmann::ordered_json& record) const;
    void markGivenBack(nlohmann::ordered_json& value) const;

    // The member's number in force that the demo's take hands out; null when the demo lists none.
    nlohmann::ordered_json handedOut_;
    mutable std::mutex mutex_;
    std::set<std::string> orderIds_;
    std::set<std::string> serialIds_;
    // The numbers taken after a give-back, the last taken last.
    std::vector<nlohmann::ordered_json> taken_;
};
