/*
 * Fills the tracking page of one order from its JSON record. html() reads the fields as text,
 * gathers the steps that have a time, orders them and hands the finished values to filled(), which
 * puts them into the page in a single pass. Values are inserted there as they stand, so the
 * record's text goes through escaped() first. Nothing is kept between calls.
 */
#include "tools/demo_service/DemoTrackingPage.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "tools/demo_service/DemoData.h"

namespace {

using Json = nlohmann::ordered_json;

// Each character is looked at once, so the ampersand of an entity just written is not escaped
// again. Bytes of multi-byte UTF-8 characters pass through unchanged.
std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// A record that is not an object gives the empty text, so html() can ask an absent "logistics" for
// its fields; value() would throw there.
std::string textAt(const Json& record, const char* key) {
    return record.is_object() ? DemoData::textOf(record.value(key, Json())) : std::string();
}

// A state that is missing or not an integer gives 0, which stateText() turns into the empty text.
// The order must be an object, or value() throws.
long long stateOf(const Json& order) {
    const Json state = order.value("order_status", Json());
    return state.is_number_integer() ? state.get<long long>() : 0;
}

// The names the order lists give the states.
std::string stateText(long long state) {
    switch (state) {
    case 1: return "To pay";
    case 2: return "To ship";
    case 3: return "To receive";
    case 4: return "Refunding";
    case 5: return "Closed";
    case 6: return "Completed";
    default: return std::string();
    }
}

// An absent way and "0" both count as home delivery; whatever else stands there is a pickup.
bool isPickup(const Json& order) {
    const std::string way = textAt(order, "delivery_way");
    return !way.empty() && way != "0";
}

// The page with each "{name}" of the values put in at once, so that a value is never read for a name.
std::string filled(const std::string& page, const std::vector<std::pair<std::string, std::string>>& values) {
    std::string out;
    size_t at = 0;
    while (at < page.size()) {
        // Compares the page at this position with each name in its braces; "{note}" takes 6
        // characters, the name's 4 and the 2 braces. Near the end of the page compare() sees a
        // shorter piece, which is simply unequal.
        const auto value = std::find_if(values.begin(), values.end(), [&](const auto& entry) {
            return page.compare(at, entry.first.size() + 2, "{" + entry.first + "}") == 0;
        });
        // A brace that opens no known name is copied like other text.
        if (value == values.end()) {
            out += page[at++];
        } else {
            out += value->second;
            at += value->first.size() + 2;
        }
    }
    return out;
}

}  // namespace

std::string DemoTrackingPage::html(const std::string& page, const nlohmann::ordered_json& order) {
    const bool pickup = isPickup(order);
    const std::string delivery =
        pickup ? "Pickup at " + textAt(order, "take_delivery_point_name") + ", " + textAt(order, "take_delivery_address")
               : "Home delivery to " + textAt(order, "consignee_name") + ", " + textAt(order, "delivery_address");

    std::vector<std::pair<std::string, std::string>> steps;   // time, what happened
    // A step without a time or a text is dropped, so an order not yet paid shows no "Paid" line.
    const auto step = [&](const std::string& time, const std::string& what) {
        if (!time.empty() && !what.empty()) steps.emplace_back(time, what);
    };
    step(textAt(order, "created_at"), "Order placed");
    step(textAt(order, "deal_date"), "Paid");
    step(textAt(order, "delivery_time"), pickup ? "Ready for pickup" : "Shipped");
    const Json logistics = order.value("logistics", Json());
    step(textAt(logistics, "created_at"), textAt(logistics, "status_name"));
    step(textAt(order, "receiving_date"), "Received");
    // The times read "yyyy-MM-dd HH:mm:ss": as text they sort as in time; of two steps in one second
    // (an order paid as soon as placed) the later step comes first too.
    std::reverse(steps.begin(), steps.end());
    // The sort must be stable to keep the reversed order among equal times: placed and paid, both
    // at 10:00:00, were added in that order, and paid ends up above placed.
    std::stable_sort(steps.begin(), steps.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::string items;
    // Time and text are escaped here because the list markup around them must reach the page
    // intact.
    for (const auto& [time, what] : steps) items += "<li><b>" + escaped(time) + "</b><br>" + escaped(what) + "</li>\n";

    const long long state = stateOf(order);
    std::string note;
    if (state == 1) note = "Nothing leaves the warehouse before the order is paid.";
    // Either a delivery time or a carrier event is enough to leave the note out.
    if (state == 2 && textAt(order, "delivery_time").empty() && textAt(logistics, "created_at").empty())
        note = "The parcel is being packed and has not left the warehouse yet.";

    return filled(page, {{"number", escaped(textAt(order, "sub_order_no"))},
                         {"state", escaped(stateText(state))},
                         {"delivery", escaped(delivery)},
                         {"note", escaped(note)},
                         {"steps", items}});
}
