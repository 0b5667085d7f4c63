#pragma once

#include <mutex>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "tools/demo_service/DemoData.h"
#include "tools/service_stand_in/StandInParameters.h"

// The orders the demo service has been paid for, so that a paid order reads as paid afterwards: the
// cashier asks "order/detail" before it shows the payment as done, and the lists show the order
// waiting for delivery.
//
// An "order/pay" request names its orders by "order_no" (several joined by "_", which may also be
// their ids) and "sub_order_no"; the order records of the demo's "order/detail" replies tell which
// "order_id" each of those numbers belongs to. From then on every reply record of such an
// "order_id" that is still waiting for payment ("order_status" 1) reads "order_status" 2. Nothing is
// stored: a new start of the service forgets every payment. Safe from the service's threads.
class DemoPayments {
public:
    static constexpr const char* kPayPath = "/plumora/order/pay";
    static constexpr const char* kDetailPath = "/plumora/order/detail";

    explicit DemoPayments(const DemoData& data) : data_(data) {}

    // A request as it arrives: an "order/pay" remembers its orders as paid.
    void requestArrived(const std::string& path, const StandInParameters& parameters);
    // The reply about to go out, with the orders paid so far reading as paid.
    void applyTo(nlohmann::ordered_json& reply) const;

    bool isPaid(const std::string& orderId) const;

private:
    // The "order_id" of the demo's order of that number (its id, "order_no" or "sub_order_no").
    std::set<std::string> orderIdsOf(const std::string& number) const;
    void markPaid(nlohmann::ordered_json& value) const;

    const DemoData& data_;
    mutable std::mutex mutex_;
    std::set<std::string> paidOrderIds_;
};
