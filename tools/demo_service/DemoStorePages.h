#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "tools/demo_service/DemoData.h"
#include "tools/service_stand_in/StandInParameters.h"

// The pages of the quick-delivery stores ("wap/page/fetch" of position "APP_DJ", the store named by its
// "mall_id"), each answered as that store's own. A store of goods.json shows the demo's store page (the
// route's reply) with its own shelves in every goods module: the goods of the catalogue that name its
// "store_code", in the catalogue's order, each with its name, selling point, price and picture as its
// detail gives them. Any other store, and a page asked for without a store, is answered as the service
// answers a store that does not deliver there: the page's "tavio" reads "status" 0 (its texts are what
// the app's alert shows) and the page has no modules, so no store is shown another store's goods. Holds
// no state of its own: safe from the service's threads.
class DemoStorePages {
public:
    static constexpr const char* kPagePath = "/wap/page/fetch";
    static constexpr const char* kStorePosition = "APP_DJ";

    explicit DemoStorePages(const DemoData& data) : data_(data) {}

    // The reply about to go out for a route of the demo: a store page becomes that of the store asked.
    void applyTo(const std::string& path, const StandInParameters& parameters, nlohmann::ordered_json& reply) const;

private:
    // The store's goods as a goods module lists them.
    nlohmann::ordered_json shelvesOf(const std::string& storeCode) const;

    const DemoData& data_;
};
