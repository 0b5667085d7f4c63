#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NSObjCRuntime.h"

// Whether the server has taken a payment: asks "order/detail" for each order and counts the payment
// as taken once every order reads a state past payment (2 waiting for delivery, 3 waiting for
// receipt, 4 in refund, 6 completed). Until then it asks again 2 seconds later, three rounds in all,
// and then reports that the payment is not confirmed, naming the orders the last round did not read
// as paid. A payment of no order is never confirmed. A round that fails in transport or is refused
// counts as not yet paid; every record read also tells the app's record of the orders clients reported
// paid what the service reads. Made by its owner, which hears the result once unless it lets the
// confirmation go first. Main thread only.
class PaymentConfirmation : public std::enable_shared_from_this<PaymentConfirmation> {
public:
    using ResultBlock = std::function<void(bool confirmed)>;

    static constexpr int kRounds = 3;
    static constexpr double kRoundInterval = 2.0;

    // Whether an "order_status" tells of a payment taken.
    static bool isPaidStatus(NSInteger status);

    PaymentConfirmation(std::vector<std::string> orderIds, ResultBlock result)
        : orderIds_(std::move(orderIds)), result_(std::move(result)) {}

    // The first round, at once.
    void start();
    int roundsAsked() const { return round_; }
    // The orders the last round ended without reading as paid, in the order they were given.
    const std::vector<std::string>& unconfirmedOrderIds() const { return unconfirmedOrderIds_; }

private:
    void askRound();
    void roundDidEnd(std::vector<std::string> unpaid);

    std::vector<std::string> orderIds_;
    ResultBlock result_;
    int round_ = 0;
    bool finished_ = false;
    std::vector<std::string> unconfirmedOrderIds_;
};
