/*
 * Finds the listed store nearest to the point a request sends. The constructor goes through the
 * demo's list reply once and keeps the stores that have a readable position and an id; answer
 * measures the angle from the request's point to each of them and replies with the closest one's
 * record. Both sides read coordinates through degreesOf, one from text and one from JSON, within
 * the same bounds of 90 and 180 degrees. stores_ does not change after construction, so answer
 * takes no lock.
 */
#include "tools/demo_service/DemoMalls.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

namespace {

using Json = nlohmann::ordered_json;

constexpr double kDegree = 3.141592653589793 / 180;

// A coordinate of a request, as the app writes it ("%f"): the whole text a finite number within the
// bound, or nothing.
std::optional<double> degreesOf(const std::string& text, double bound) {
    double value = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || failure != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
        std::fabs(value) > bound)
        return std::nullopt;
    return value;
}

std::optional<double> degreesOf(const Json& value, double bound) {
    if (!value.is_number()) return std::nullopt;
    const double degrees = value.get<double>();
    return std::isfinite(degrees) && std::fabs(degrees) <= bound ? std::optional<double>(degrees) : std::nullopt;
}

// The central angle between two points (haversine): what orders the stores by their distance.
double angleBetween(double latitude1, double longitude1, double latitude2, double longitude2) {
    // Half the differences, in radians, as the formula wants them. Between longitudes 179 and -179
    // the half is -179 degrees, whose squared sine equals that of 1 degree, so points on either
    // side of that meridian still come out near each other.
    const double dLatitude = (latitude2 - latitude1) * kDegree / 2;
    const double dLongitude = (longitude2 - longitude1) * kDegree / 2;
    const double h = std::sin(dLatitude) * std::sin(dLatitude) +
                     std::cos(latitude1 * kDegree) * std::cos(latitude2 * kDegree) * std::sin(dLongitude) * std::sin(dLongitude);
    // Rounding can lift h slightly above 1 for nearly opposite points, where asin would give NaN
    // and the comparisons in answer would fail.
    return 2 * std::asin(std::sqrt(std::min(1.0, h)));
}

}  // namespace

DemoMalls::DemoMalls(const DemoData& data) {
    std::set<std::string> seen;
    for (const auto& route : data.routes()) {
        if (!route.path.ends_with(kListPath) || !route.reply.is_object()) continue;
        const Json groups = route.reply.value("mallgroups", Json());
        for (const auto& group : groups.is_array() ? groups : Json::array()) {
            const Json stores = group.is_object() ? group.value("malles", Json()) : Json();
            for (const auto& store : stores.is_array() ? stores : Json::array()) {
                if (!store.is_object()) continue;
                const auto latitude = degreesOf(store.value("latitude", Json()), 90);
                const auto longitude = degreesOf(store.value("longitude", Json()), 180);
                const std::string id = DemoData::textOf(store.value("mall_id", Json()));
                // The insert stands last, so that a record without a position does not claim its
                // id and a later record of the same store can still be taken.
                if (latitude && longitude && !id.empty() && seen.insert(id).second) stores_.push_back({*latitude, *longitude, store});
            }
        }
        break;   // the list the chooser is answered with: the first route of the path
    }
}

std::optional<nlohmann::ordered_json> DemoMalls::answer(const std::string& path, const StandInParameters& parameters) const {
    if (!path.ends_with(kPositionPath)) return std::nullopt;
    const auto latitude = degreesOf(parameters["latitude"], 90);
    const auto longitude = degreesOf(parameters["longitude"], 180);
    if (!latitude || !longitude) return std::nullopt;
    const Placed* nearest = nullptr;
    double nearestAngle = 0;
    for (const auto& store : stores_) {
        const double angle = angleBetween(*latitude, *longitude, store.latitude, store.longitude);
        // nearestAngle means nothing until a first store is set, hence the test of nearest before
        // it.
        if (!nearest || angle < nearestAngle) {
            nearest = &store;
            nearestAngle = angle;
        }
    }
    if (!nearest) return std::nullopt;
    return Json{{"code", 200}, {"message", ""}, {"mall", nearest->record}};
}
