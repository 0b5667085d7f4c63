#pragma once

#include <string>

#include <nlohmann/json.hpp>

// The tracking page of an order, which the service serves at "plumora/order/view_logistics?order_id=ID"
// for the app's web view: the demo's page pages/tracking.html with the order put in. "{number}" becomes
// the order's "sub_order_no", "{state}" its state as the order lists name it, "{delivery}" where it goes
// (the address, or the pickup point), "{note}" what waits before its parcel leaves, and "{steps}" the
// steps of its way as list items, the latest first: placed, paid, the latest event of its carrier
// ("logistics"), shipped or ready for pickup, received, each at its time as the order record gives it.
// Every text of the record is escaped for HTML.
class DemoTrackingPage {
public:
    static constexpr const char* kPath = "/plumora/order/view_logistics";
    static constexpr const char* kPageName = "tracking.html";

    static std::string html(const std::string& page, const nlohmann::ordered_json& order);
};
