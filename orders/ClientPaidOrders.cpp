#include "orders/ClientPaidOrders.h"

#include <algorithm>

#include "orders/OrderRecord.h"
#include "orders/PaymentConfirmation.h"
#include "platform/foundation/NSDate.h"

ClientPaidOrders& ClientPaidOrders::shared() {
    static ClientPaidOrders orders;
    return orders;
}

void ClientPaidOrders::orderWasPaid(const std::string& orderId) {
    if (orderId.empty()) return;
    // A fresh word: what an earlier one learned of the deadline no longer stands.
    deadlines_[orderId] = std::nullopt;
}

void ClientPaidOrders::orderWasRead(const std::string& orderId, const Value& order) {
    const auto held = deadlines_.find(orderId);
    if (held == deadlines_.end()) return;
    if (PaymentConfirmation::isPaidStatus(order["order_status"].integerValue())) {
        deadlines_.erase(held);
        return;
    }
    // The deadline is on the server's clock, which moves only with the service's replies: what is left
    // of it now runs on ours. A later record read against a clock not yet moved on would put it off.
    const auto left = OrderRecord::secondsLeftToPay(order);
    if (!left) return;
    const double deadline = NSDate::date().timeIntervalSince1970 + *left;
    held->second = held->second ? std::min(*held->second, deadline) : deadline;
}

bool ClientPaidOrders::holds(const std::string& orderId) {
    const auto held = deadlines_.find(orderId);
    if (held == deadlines_.end()) return false;
    if (held->second && NSDate::date().timeIntervalSince1970 >= *held->second) {
        deadlines_.erase(held);
        return false;
    }
    return true;
}

void ClientPaidOrders::resetForTesting() { shared().deadlines_.clear(); }
