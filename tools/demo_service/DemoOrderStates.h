#pragma once

#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/demo_service/DemoClock.h"
#include "tools/demo_service/DemoData.h"
#include "tools/service_stand_in/StandInParameters.h"

// The states of the member's orders as the member changes them, so that every list, detail and count
// shows what was done: the cashier asks "order/detail" before it shows a payment as done, the lists
// reload after a cancel, and the account tab counts the orders in each state.
//
// It knows the demo's own orders (every order record of the demo's "order/list" and "order/detail"
// replies) and the orders submitted while the service runs, which DemoOrders hands it. What each
// action does, and the states ("order_status") it applies to:
//
//   "order/pay"              1 waiting for payment           → 2 waiting for delivery
//   "order/cancel"           1 waiting for payment           → 5 closed
//   "order/return_apply"     2, 3 or 6: paid, not in refund  → 4 in refund
//   "order/confirm_receipt"  3 waiting for receipt           → 6 completed
//   "order/delete"           5 closed or 6 completed         → gone
//
// An order waiting for payment whose time to pay has run out (its "end_payment_time", on the demo's
// clock; the demo's own orders' "{deadline}" is the deadline the service gives them) is closed, as the
// service closes it: it reads as 5 from then on, and its coupon is given back as a cancelled order's.
// "order/verification" of an order not waiting for payment (its time run out, or paid or closed) is
// refused with a message saying so: it can no longer be paid.
//
// A payment names its orders by "order_no" (several joined by "_", which may also be their ids), or
// one order by "sub_order_no", and changes those it finds waiting for payment; it is never refused, as
// its reply is the payment client's. Every other action names one order by "order_id": an order the
// demo does not know is refused with the service's "no data" envelope, and one in a state the action
// does not apply to with a message saying so; either stays as it was.
//
// From then on the replies read so: every record of an order that carries an "order_status" shows the
// order's state now; an order list holds only the orders now in its state (state 0: every order not
// gone), its page 0 beginning with the demo's own orders that came into that state; "order/status_stat"
// counts under "stat" the orders in each of the states 1 to 4; the detail of an order gone is the
// "no data" envelope. An order paid here reads as paid then: its records without a "deal_date" carry
// the time of the payment, as the service writes its times. Nothing is stored: a new start of the service forgets every change. Safe from
// the service's threads.
class DemoOrderStates {
public:
    static constexpr const char* kPayPath = "/plumora/order/pay";
    static constexpr const char* kCancelPath = "/plumora/order/cancel";
    static constexpr const char* kRefundPath = "/plumora/order/return_apply";
    static constexpr const char* kReceiptPath = "/plumora/order/confirm_receipt";
    static constexpr const char* kDeletePath = "/plumora/order/delete";
    static constexpr const char* kListPath = "/plumora/order/list";
    static constexpr const char* kDetailPath = "/plumora/order/detail";
    static constexpr const char* kCountsPath = "/plumora/order/status_stat";

    static constexpr const char* kVerificationPath = "/plumora/order/verification/";

    // The demo's own orders waiting for payment are due by demoDeadline.
    DemoOrderStates(const DemoData& data, const DemoClock& clock, std::time_t demoDeadline);

    // An order submitted while the service runs, as its record reads: waiting for payment until its
    // "end_payment_time".
    void add(const nlohmann::ordered_json& order);
    // A request as it arrives: the change it asks for, made. The reply to send in its place when the
    // change is refused; nothing otherwise.
    std::optional<nlohmann::ordered_json> requestArrived(const std::string& path, const StandInParameters& parameters);
    // The reply about to go out for a request of that path, reading as the orders are now.
    void applyTo(const std::string& path, const StandInParameters& parameters, nlohmann::ordered_json& reply) const;
    // Whether the order of that id was cancelled, or closed as its time to pay ran out, deleted since or not.
    bool wasCancelled(const std::string& id) const;

private:
    struct Order {
        std::string id;
        std::string orderNo;
        std::string subOrderNo;
        long long first = 0;                    // as the demo's data or the submission has it
        long long now = 0;
        // As an order list shows it: the demo's own orders only, whose lists are the demo's replies;
        // DemoOrders lists those submitted here.
        nlohmann::ordered_json record;
        bool cancelled = false;
        std::string paidAt;                     // when it was paid here
        std::time_t payBy = 0;                  // the end of its time to pay; 0 for none
    };
    static constexpr long long kGone = -1;

    void learn(const nlohmann::ordered_json& value, bool listed);
    // The end of the time to pay that a record gives; 0 for none.
    std::time_t payByOf(const nlohmann::ordered_json& record) const;
    // Whether the order waits for payment past its time to pay: it is closed.
    bool ranOutOfTime(const Order& order) const;
    // The order's state now, on the demo's clock.
    long long stateOf(const Order& order) const;
    // The refusal of a verification of orders (ids joined by "_") that one of them cannot be paid.
    std::optional<nlohmann::ordered_json> refusedPayment(const std::string& ids) const;
    std::vector<Order*> namedByPayment(const StandInParameters& parameters);
    Order* find(const std::string& id);
    const Order* find(const std::string& id) const;
    void showStates(nlohmann::ordered_json& value) const;

    const DemoClock& clock_;
    std::time_t demoDeadline_;
    mutable std::mutex mutex_;
    std::vector<Order> orders_;
};
