#pragma once

#include <mutex>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "tools/service_stand_in/StandInParameters.h"

// The queue numbers the demo member has given back, so that a number given back reads as given back
// afterwards: the member's numbers reload after a give-back, and the ticket then shows the given-back
// state with its stamp and a disabled button instead of the number still waiting.
//
// A "queue/cancel/" post names its number by "orderied" (the order id, as the app spells the field)
// and "serialid". From then on every record of the queueing service's replies with that "orderid" or
// "serialid" that is still in force ("state" 1 to 3) reads "state" 7 with the state text of a number
// given back, no tables ahead, no waiting time and no remark. Nothing is stored: a new start of the service
// forgets every give-back. Safe from the service's threads.
class DemoQueueNumbers {
public:
    static constexpr const char* kCancelPath = "/queue/cancel/";
    static constexpr int kGivenBack = 7;
    static constexpr const char* kGivenBackText = "Given back";

    // A queueing request as it arrives, its form fields opened: a give-back remembers its number.
    void requestArrived(const std::string& path, const StandInParameters& fields);
    // The reply about to go out, with the numbers given back so far reading as given back.
    void applyTo(nlohmann::ordered_json& reply) const;

private:
    void markGivenBack(nlohmann::ordered_json& value) const;

    mutable std::mutex mutex_;
    std::set<std::string> orderIds_;
    std::set<std::string> serialIds_;
};
