/*
 * Sends one request per order in each round and closes the round when the last answer is in.
 * Control goes from start() to askRound() and on to roundDidEnd(), which either queues another
 * round or reports. The callbacks hold weak references, so releasing the object ends the asking
 * quietly.
 */
#include "orders/PaymentConfirmation.h"

#include "account/SessionRecord.h"
#include "orders/ClientPaidOrders.h"
#include "orders/OrderApi.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Value.h"

bool PaymentConfirmation::isPaidStatus(NSInteger status) {
    return status == 2 || status == 3 || status == 4 || status == 6;
}

void PaymentConfirmation::start() {
    if (round_ > 0 || finished_) return;
    // With no orders no answer would ever arrive to close a round, so this case reports directly.
    if (orderIds_.empty()) {
        finished_ = true;
        if (result_) result_(false);
        return;
    }
    askRound();
}

void PaymentConfirmation::askRound() {
    if (finished_) return;
    ++round_;
    struct Round {
        size_t pending = 0;
        std::vector<bool> paid;
    };
    // Shared by the callbacks, which outlive this call. The count is complete before the first
    // request goes out, so an early answer cannot close the round.
    auto round = std::make_shared<Round>();
    round->pending = orderIds_.size();
    round->paid.assign(orderIds_.size(), false);
    const std::weak_ptr<PaymentConfirmation> weakSelf = weak_from_this();
    const int number = round_;
    const auto answered = [weakSelf, round, number](size_t index, bool paid) {
        round->paid[index] = paid;
        if (--round->pending > 0) return;
        const auto self = weakSelf.lock();
        if (!self || self->round_ != number) return;
        std::vector<std::string> unpaid;
        for (size_t i = 0; i < self->orderIds_.size(); ++i) {
            if (!round->paid[i]) unpaid.push_back(self->orderIds_[i]);
        }
        self->roundDidEnd(std::move(unpaid));
    };
    // Each round asks for all orders again, including those already read as paid.
    for (size_t index = 0; index < orderIds_.size(); ++index) {
        auto api = std::make_shared<OrderApi>();
        api->orderDetail(
            SessionRecord::userId(), SessionRecord::accessToken(), orderIds_[index],
            [answered, index, orderId = orderIds_[index]](const Value& reply) {
                const bool read = reply["code"].integerValue() == 200;
                if (read) ClientPaidOrders::shared().orderWasRead(orderId, reply["order"]);
                answered(index, read && isPaidStatus(reply["order"]["order_status"].integerValue()));
            },
            [answered, index](const NSError&) { answered(index, false); });
    }
}

void PaymentConfirmation::roundDidEnd(std::vector<std::string> unpaid) {
    if (finished_) return;
    unconfirmedOrderIds_ = std::move(unpaid);
    const bool allPaid = unconfirmedOrderIds_.empty();
    // Rounds count from 1, so the third failure reports instead of waiting.
    if (!allPaid && round_ < kRounds) {
        const std::weak_ptr<PaymentConfirmation> weakSelf = weak_from_this();
        DispatchQueue::main()->after(kRoundInterval, [weakSelf] {
            if (const auto self = weakSelf.lock()) self->askRound();
        });
        return;
    }
    // Set before the callback, so calling start() from inside it does nothing.
    finished_ = true;
    // The owner may let this go from its callback.
    const auto keep = shared_from_this();
    if (result_) result_(allPaid);
}
