#include "orders/PaymentConfirmation.h"

#include "account/SessionRecord.h"
#include "orders/OrderApi.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Value.h"

bool PaymentConfirmation::isPaidStatus(NSInteger status) {
    return status == 2 || status == 3 || status == 4 || status == 6;
}

void PaymentConfirmation::start() {
    if (round_ > 0 || finished_) return;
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
        bool allPaid = true;
    };
    auto round = std::make_shared<Round>();
    round->pending = orderIds_.size();
    const std::weak_ptr<PaymentConfirmation> weakSelf = weak_from_this();
    const int number = round_;
    const auto answered = [weakSelf, round, number](bool paid) {
        if (!paid) round->allPaid = false;
        if (--round->pending > 0) return;
        const auto self = weakSelf.lock();
        if (self && self->round_ == number) self->roundDidEnd(round->allPaid);
    };
    for (const auto& orderId : orderIds_) {
        auto api = std::make_shared<OrderApi>();
        api->orderDetail(
            SessionRecord::userId(), SessionRecord::accessToken(), orderId,
            [answered](const Value& reply) {
                answered(reply["code"].integerValue() == 200 &&
                         isPaidStatus(reply["order"]["order_status"].integerValue()));
            },
            [answered](const NSError&) { answered(false); });
    }
}

void PaymentConfirmation::roundDidEnd(bool allPaid) {
    if (finished_) return;
    if (!allPaid && round_ < kRounds) {
        const std::weak_ptr<PaymentConfirmation> weakSelf = weak_from_this();
        DispatchQueue::main()->after(kRoundInterval, [weakSelf] {
            if (const auto self = weakSelf.lock()) self->askRound();
        });
        return;
    }
    finished_ = true;
    // The owner may let this go from its callback.
    const auto keep = shared_from_this();
    if (result_) result_(allPaid);
}
