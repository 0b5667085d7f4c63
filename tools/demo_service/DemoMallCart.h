#pragma once

#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/demo_service/DemoCartRecords.h"
#include "tools/demo_service/DemoCartsOfPeople.h"
#include "tools/demo_service/DemoData.h"
#include "tools/demo_service/DemoStoreCart.h"
#include "tools/service_stand_in/StandInParameters.h"

// The mall carts (every cart but the quick-delivery one), one for each person (DemoCartsOfPeople: a
// member's begins as the merchants' groups of the demo's mall cart reply, a guest's empty), kept while
// the service runs so that what the person does to the cart shows, as the quick-delivery carts are
// kept; from then on, for the person a request is for,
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

    // A request for that person as it arrives: an add, an update or a delete changes the person's cart.
    void requestArrived(const std::string& person, const std::string& path, const StandInParameters& parameters);
    // An order of the goods of that goods code was placed by that person: they leave the person's cart.
    void ordered(const std::string& person, const std::string& goodsCode);
    // The guest signed in as that member: the guest's goods go into the member's cart, each added to
    // the member's row of that specification or to its merchant's group.
    void signedIn(const std::string& guest, const std::string& member);
    // The reply about to go out for that person's request: the mall cart's list shows the person's cart
    // as kept, a parcel split the goods settled, and a reply to a request of the carts counts the cart.
    void applyTo(const std::string& person, const std::string& path, const StandInParameters& parameters,
                 nlohmann::ordered_json& reply) const;

private:
    void add(const std::string& person, const std::string& goodsId, const std::string& skuCode, long long quantity);
    // With the lock held: the row into the groups, added to the row of its goods and specification or
    // put in its merchant's group (a new one at the end when there is none).
    static void addRow(nlohmann::ordered_json& groups, const nlohmann::ordered_json& group, nlohmann::ordered_json row);
    // The rows of those goods and specifications leave the person's cart, and a group left without
    // goods goes.
    void remove(const std::string& person, const std::vector<DemoCartRecords::Item>& keys);
    // The merchant's group of a goods detail, without goods.
    static nlohmann::ordered_json groupOf(const nlohmann::ordered_json& goods);
    // With the lock held.
    void listInto(const nlohmann::ordered_json& groups, nlohmann::ordered_json& reply) const;
    void splitInto(const std::string& goodsCode, nlohmann::ordered_json& reply) const;

    const DemoData& data_;
    const DemoStoreCart& storeCart_;
    mutable std::mutex mutex_;
    // Each person's merchants' groups.
    mutable DemoCartsOfPeople carts_{nlohmann::ordered_json::array()};
};
