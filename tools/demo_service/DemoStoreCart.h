#pragma once

#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "tools/demo_service/DemoCartsOfPeople.h"
#include "tools/demo_service/DemoData.h"
#include "tools/service_stand_in/StandInParameters.h"

// The quick-delivery carts (the carts of type "store"), one for each person (DemoCartsOfPeople: a
// member's begins as the goods of the demo's store cart reply, a guest's empty), kept while the service
// runs so that what the person does to the cart shows, at whichever store of goods.json the person
// shops; from then on, for the person a request is for,
//   - "cart/add" of a goods of a store (one whose goods detail names a store of goods.json by its
//     "store_code") adds the quantity to the goods' row of that specification, or appends a row for
//     it; an add of any other goods is the mall cart's, and leaves this one alone;
//   - "cart/update" sets the quantity of a row it holds, "cart/delete" takes away the rows its "ids"
//     name (row keys "GOODSID_SKUCODE" joined by ","), as the cart panel's stepper and delete ask;
//   - "cart/store/flush/CODE" takes away the goods of every store but that one, and an order placed
//     (an "order/add" answered 200, ordered()) the rows of the goods its "goods_code" orders: a refused
//     order leaves the cart as it was;
//   - the "cart/list" reply of type "store" lists the kept goods in a group of their store each (its
//     "merchant_id" and "merchant_code" the store's code, its "merchant_name" the store's name; the
//     demo's own group of a store keeps its other fields), without its delivery tip once there are
//     none;
//   - every reply of code 200 to a request of the carts (countsCarts: a list, an add, an update, a
//     delete, a flush, an order placed) counts their rows as "cart_num_store", as the service tells the
//     app its carts' counts, so that what the app shows of them follows what the person did;
//   - "order/split_parcel" for a store ("store_code") is answered with that store's one parcel: the
//     demo's store settlement (the split route that asks for a "store_code") with the store's code,
//     name and telephone put in, holding the goods of its "goods_code" ("GOODSID_SKUCODE_QUANTITY",
//     joined by ",") that the store sells, each with the quantity settled. A store that sells none of
//     them settles nothing: the reply says so.
// Prices stay the decimal texts of the demo's data: the app adds them up. Nothing is stored: a new
// start of the service begins with the demo's cart again. Safe from the service's threads.
class DemoStoreCart {
public:
    static constexpr const char* kListPath = "/plumora/cart/list";
    static constexpr const char* kAddPath = "/plumora/cart/add";
    static constexpr const char* kUpdatePath = "/plumora/cart/update";
    static constexpr const char* kDeletePath = "/plumora/cart/delete";
    static constexpr const char* kFlushPath = "/plumora/cart/store/flush/";
    static constexpr const char* kSplitPath = "/plumora/order/split_parcel";
    static constexpr const char* kOrderPath = "/plumora/order/add";

    explicit DemoStoreCart(const DemoData& data);

    // A request for that person as it arrives: an add, an update, a delete or a flush changes the
    // person's cart.
    void requestArrived(const std::string& person, const std::string& path, const StandInParameters& parameters);
    // An order of the goods of that goods code was placed by that person: they leave the person's cart.
    void ordered(const std::string& person, const std::string& goodsCode);
    // The guest signed in as that member: the guest's goods go into the member's cart, each added to
    // the member's row of that specification or as a row of its own.
    void signedIn(const std::string& guest, const std::string& member);
    // Whether the replies to requests of that path tell the carts' counts.
    static bool countsCarts(const std::string& path);
    // The reply to a store's parcel split; nothing for any other request.
    std::optional<nlohmann::ordered_json> answer(const std::string& path, const StandInParameters& parameters) const;
    // The reply about to go out for that person's request: the store cart's list shows the person's
    // cart as kept, and a reply to a request of the carts counts it.
    void applyTo(const std::string& person, const std::string& path, const StandInParameters& parameters,
                 nlohmann::ordered_json& reply) const;

    // Whether the goods is one of a store's, which the mall cart leaves to this one.
    bool sells(const std::string& goodsId) const;

private:
    // The code of the store whose goods that is; empty for a goods of no store of goods.json.
    std::string storeOf(const std::string& goodsId) const;
    // A store's group of a cart or a settlement, without goods: the demo's own one of that store when
    // it has one, else that of its first group with the store put in.
    nlohmann::ordered_json groupOf(const std::string& storeCode, const nlohmann::ordered_json& demoGroups) const;
    void add(const std::string& person, const std::string& goodsId, const std::string& skuCode, long long quantity);
    // With the lock held.
    void listInto(const std::string& person, nlohmann::ordered_json& reply) const;

    const DemoData& data_;
    // The groups of the demo's store cart reply, and its store settlement.
    nlohmann::ordered_json cartGroups_ = nlohmann::ordered_json::array();
    nlohmann::ordered_json settlement_;
    mutable std::mutex mutex_;
    // Each person's goods rows.
    mutable DemoCartsOfPeople carts_{nlohmann::ordered_json::array()};
};
