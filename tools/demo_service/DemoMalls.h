#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/demo_service/DemoData.h"
#include "tools/service_stand_in/StandInParameters.h"

// The chain's stores as the store chooser lists them (the demo's "mall/list" reply, its cities' stores),
// and the one nearest a place: "mall/position" with a "longitude" and a "latitude" (BD-09, as the app
// sends its fix) is answered with the record of the listed store nearest that point, of those whose
// record places them by a "longitude" and a "latitude" of their own; the first listed wins a tie. So the
// store the chooser names as located follows the phone: moving the phone in the demo's device.json moves
// it. A position that is no position, or a list that places no store, is answered as any request the
// demo has no data for. Holds no state of its own: safe from the service's threads.
class DemoMalls {
public:
    static constexpr const char* kListPath = "/plumora/mall/list";
    static constexpr const char* kPositionPath = "/plumora/mall/position";

    explicit DemoMalls(const DemoData& data);

    // The reply to "mall/position"; nothing for any other request, or for one it cannot place.
    std::optional<nlohmann::ordered_json> answer(const std::string& path, const StandInParameters& parameters) const;

private:
    struct Placed {
        double latitude = 0;
        double longitude = 0;
        nlohmann::ordered_json record;
    };
    // Each store the list places, once, in the list's order.
    std::vector<Placed> stores_;
};
