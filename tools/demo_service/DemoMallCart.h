#pragma once

#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/demo_service/DemoCartRecords.h"
#include "tools/demo_service/DemoData.h"
#include "tools/demo_service/DemoStoreCart.h"
#include "tools/service_stand_in/StandInParameters.h"

// The mall cart of the demo member (every cart but the quick-delivery one), kept while the service runs
// so that what the member does to it shows, as the quick-delivery cart is kept: the merchants' groups of
// the demo's mall cart reply at start, and from then on
//   - "cart/add" of a goods of no quick-delivery store adds the quantity to the goods' row
//     of that specification, or appends a row for it, made from the demo's goods detail of that goods,
//     to the group of the goods' merchant (a new group at the end when the cart has none of it);
//   - "cart/update" sets the quantity of a row, "cart/delete" takes away the rows its "ids" name, and
//     an order placed (ordered()) the rows of the goods its "goods_code" orders (a group left without
//     goods goes too);
//   - the "cart/list" reply of any type but "store" lists the kept groups, each offering the coupons
//     its merchant's home offers ("onlineCoupons"), and has no freight tip while the cart is empty;
//     every reply of code 200 to a request of the carts (DemoStoreCart::countsCarts) counts their rows
//     as "cart_num_mall", which the tab's badge shows;
//   - an "order/split_parcel" reply without a store holds exactly the goods its "goods_code" names, with
//     the quantities settled: a goods the demo's reply settles keeps its row and merchant's parcel, any
//     other goods comes from its goods detail in its merchant's parcel; a parcel nothing is settled
//     from is left out, and the reply's tip counts the parcels there are.
// Prices stay the decimal texts of the demo's data: the app adds them up. Nothing is stored: a new
// start of the service begins with the demo's cart again. Safe from the service's threads.
class DemoMallCart {
public:
    DemoMallCart(const DemoData& data, const DemoStoreCart& storeCart);

    // A request as it arrives: an add, an update or a delete changes the cart.
    void requestArrived(const std::string& path, const StandInParameters& parameters);
    // An order of the goods of that goods code was placed: they leave the cart.
    void ordered(const std::string& goodsCode);
    // The reply about to go out for that request: the mall cart's list and its parcel split show the
    // cart as kept, and a reply to a request of the carts counts it.
    void applyTo(const std::string& path, const StandInParameters& parameters, nlohmann::ordered_json& reply) const;

private:
    void add(const std::string& goodsId, const std::string& skuCode, long long quantity);
    // The rows of those goods and specifications leave the cart, and a group left without goods goes.
    void remove(const std::vector<DemoCartRecords::Item>& keys);
    // The merchant's group of a goods detail, without goods.
    static nlohmann::ordered_json groupOf(const nlohmann::ordered_json& goods);
    // With the lock held.
    void listInto(nlohmann::ordered_json& reply) const;
    void splitInto(const std::string& goodsCode, nlohmann::ordered_json& reply) const;

    const DemoData& data_;
    const DemoStoreCart& storeCart_;
    mutable std::mutex mutex_;
    nlohmann::ordered_json groups_ = nlohmann::ordered_json::array();
};
