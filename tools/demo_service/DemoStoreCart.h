#pragma once

#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "tools/demo_service/DemoData.h"
#include "tools/service_stand_in/StandInParameters.h"

// The quick-delivery cart of the demo member (the cart of type "store"), kept while the service runs so
// that what the member does to it shows: the goods of the demo's store cart reply at start, and from
// then on
//   - "cart/add" of a goods of that store (one whose "goods/detail" reply of the demo names the cart's
//     store by "store_code") adds the quantity to the goods' row of that specification, or appends a
//     row for it; an add of any other goods is the mall cart's, and leaves this one alone;
//   - "cart/update" sets the quantity of a row it holds, "cart/delete" takes away the rows its "ids"
//     name (row keys "GOODSID_SKUCODE" joined by ","), as the cart panel's stepper and delete ask;
//   - "cart/store/flush/CODE" for another store than the cart's empties it, and an "order/add" takes
//     away the rows of the goods its "goods_code" orders;
//   - the "cart/list" reply of type "store" lists the kept goods (without its delivery tip once there
//     are none), and every "cart/list" reply counts their rows as "cart_num_store";
//   - the "order/split_parcel" reply for the cart's store holds the goods its "goods_code" names
//     ("GOODSID_SKUCODE_QUANTITY", joined by ","), each with the quantity settled.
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

    // A request as it arrives: an add, an update, a delete or a flush changes the cart.
    void requestArrived(const std::string& path, const StandInParameters& parameters);
    // The reply about to go out for that request: the store cart's list and its parcel split show
    // the cart as kept.
    void applyTo(const std::string& path, const StandInParameters& parameters, nlohmann::ordered_json& reply) const;

    // Whether the goods is one of the cart's store, which the mall cart leaves to this one.
    bool sells(const std::string& goodsId) const;

private:
    void add(const std::string& goodsId, const std::string& skuCode, long long quantity);
    void listInto(nlohmann::ordered_json& reply) const;
    void splitInto(const std::string& goodsCode, nlohmann::ordered_json& reply) const;

    const DemoData& data_;
    // The merchant code of the cart's one group, from the demo's cart reply.
    std::string storeCode_;
    mutable std::mutex mutex_;
    nlohmann::ordered_json goods_ = nlohmann::ordered_json::array();
};
