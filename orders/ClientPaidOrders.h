#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

// The orders that a payment client reported paid, for as long as the app runs: the service may read
// such an order as paid only later, and until then every screen that offers an order for payment
// (the cashiers, the order detail, the order list) leaves it out, so that nobody is invited to pay
// twice. An order is held until the service reads it as paid or its time to pay has run out; that time
// is learned from the order's records as the service hands them out, counted on the run loop's clock,
// and an order whose records named none is held as long as the app runs. Orders go by the text of
// their "order_id". Main thread only.
class ClientPaidOrders {
public:
    static ClientPaidOrders& shared();

    // A client's word that the order was paid.
    void orderWasPaid(const std::string& orderId);
    // The service's record of the order (order/detail, order/list): read as paid, the order is no longer
    // held; otherwise its deadline, when it names one, ends the wait.
    void orderWasRead(const std::string& orderId, const Value& order);
    // Whether the order is held now.
    bool holds(const std::string& orderId);

    // Forgets every order, as a fresh process has it.
    static void resetForTesting();

private:
    // For each order held, the run loop's time at which its time to pay runs out, once a record named it.
    std::map<std::string, std::optional<double>> deadlines_;
};
