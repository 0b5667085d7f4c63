#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "tools/demo_service/DemoData.h"
#include "tools/service_stand_in/StandInParameters.h"

// The goods the demo sells (goods.json of DemoData), answered as the service answers for each:
//   - "goods/detail" of a goods id is that goods' own detail, under its own shop;
//   - "goods/scan_buy" of a scanned bar code ("c") is the detail of the goods that bears it;
//   - "goods/area_promotion" of a goods shows its own shop around it: the coupons the shop's home
//     offers and the shop's other goods, prices without trailing zeros as the shop strip shows them;
//   - "order/freight" of a goods code charges each parcel (the goods of one merchant, or of one
//     quick-delivery store) by the first freight rule for its goods: nothing once its goods come to
//     the rule's "free_from" at their sale prices, else the rule's "freight".
// A goods id or code the demo sells nothing for is answered as any request it has no data for. Holds no
// state of its own: safe from the service's threads.
class DemoGoods {
public:
    static constexpr const char* kDetailPath = "/plumora/goods/detail";
    static constexpr const char* kScanPath = "/plumora/goods/scan_buy";
    static constexpr const char* kAreaPromotionPath = "/plumora/goods/area_promotion";
    static constexpr const char* kFreightPath = "/plumora/order/freight";

    explicit DemoGoods(const DemoData& data) : data_(data) {}

    // The reply to a request that the demo's goods answer: the detail, a scan and the freight. Nothing
    // for any other request, or for goods the demo does not sell.
    std::optional<nlohmann::ordered_json> answer(const std::string& path, const StandInParameters& parameters) const;
    // The reply about to go out for a route of the demo: an area promotion becomes that of the goods'
    // shop.
    void applyTo(const std::string& path, const StandInParameters& parameters, nlohmann::ordered_json& reply) const;

private:
    nlohmann::ordered_json freightOf(const std::string& goodsCode) const;

    const DemoData& data_;
};
