#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "tools/demo_service/DemoClock.h"
#include "tools/demo_service/DemoData.h"
#include "tools/demo_service/DemoOrderStates.h"
#include "tools/demo_service/DemoTakenCoupons.h"
#include "tools/service_stand_in/StandInParameters.h"

// The orders the demo member submits while the service runs, answered from what was submitted, as the
// service prices an order: the cashier then asks what the order confirmation showed, and the orders
// read so in the lists and on their detail.
//
// Every "order/split_parcel" reply that goes out is remembered as settled. An "order/add" is answered
// from the settlement of the goods its "goods_code" names (in any order, with the same quantities): one
// order for each merchant's parcel, whose amount is the parcel's goods at their sale prices, less their
// promotions and the coupon the submission chose for that merchant ("online_coupons[ID][promo_no]",
// one of the parcel's own "onlineCoupons", reducing as its "type" says), plus the merchant's freight of
// "merchant_freight", never below 0. The orders keep the submission's delivery (the member's address of
// "delivery_address_id", or the pickup point of "self_fetch_address_id"), invoice, and a store order's
// delivery day and hours; "coupon_amount" is what the promotions and the coupon took off, so goods +
// freight − coupon_amount is the amount. The reply's "total_pay_amount" is the sum of the orders', and
// "has_hwht_order" 1 says that a parcel holds overseas goods. Goods never settled are refused, and so is
// a coupon chosen that its parcel was not offered, or that the member no longer holds valid
// (DemoTakenCoupons), as one used since the settlement; the coupon an order is given is used by it from
// then on.
//
// The orders submitted are then the first of every "order/list" reply's page 0 (DemoOrderStates, told
// of each, keeps those of the list's state and shows every one in its state now), and answer
// "order/detail" and "order/verification" of their ids. A payment's reply for a submission of several
// orders tells in its "tips" that the parcels leave from as many warehouses ("{warehouses}" of the
// demo's reply is their number); for one order it has no "tips". Amounts are exact (MoneyAmount).
// Nothing is stored: a new start of the service forgets them. Safe from the service's threads.
class DemoOrders {
public:
    static constexpr const char* kSplitPath = "/plumora/order/split_parcel";
    static constexpr const char* kAddPath = "/plumora/order/add";
    static constexpr const char* kListPath = "/plumora/order/list";
    static constexpr const char* kDetailPath = "/plumora/order/detail";
    static constexpr const char* kPayPath = "/plumora/order/pay";
    static constexpr const char* kVerificationPath = "/plumora/order/verification/";
    // Beyond the ids of the demo's own orders.
    static constexpr long long kFirstOrderId = 880101;
    // How long an order waits for its payment after it is placed.
    static constexpr long long kSecondsToPay = 1800;

    DemoOrders(const DemoData& data, const DemoClock& clock, DemoOrderStates& states, DemoTakenCoupons& coupons)
        : data_(data), clock_(clock), states_(states), coupons_(coupons) {}

    // The reply to a request that only the orders submitted here answer: "order/add", and the detail
    // and verification of their ids. Nothing for any other request.
    std::optional<nlohmann::ordered_json> answer(const std::string& path, const StandInParameters& parameters);
    // The reply about to go out for a route of the demo: a parcel split is remembered as settled, an
    // order list begins with the orders submitted here, and a payment's tips count its parcels.
    void applyTo(const std::string& path, const StandInParameters& parameters, nlohmann::ordered_json& reply);

private:
    nlohmann::ordered_json submit(const StandInParameters& parameters);
    // The orders' delivery fields for the submission.
    nlohmann::ordered_json deliveryOf(const StandInParameters& parameters) const;
    nlohmann::ordered_json* orderWithId(const std::string& id);

    const DemoData& data_;
    const DemoClock& clock_;
    DemoOrderStates& states_;
    DemoTakenCoupons& coupons_;
    std::mutex mutex_;
    // The parcels of recent splits, by the goods code's items in order.
    std::deque<std::pair<std::string, nlohmann::ordered_json>> settled_;
    // Newest first.
    std::deque<nlohmann::ordered_json> orders_;
    long long nextId_ = kFirstOrderId;
};
