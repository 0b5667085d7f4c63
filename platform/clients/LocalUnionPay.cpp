/*
 * Keeps the payment result and the list of payments in one shared state, which a reset replaces
 * whole.
 */
#include "platform/clients/LocalUnionPay.h"

LocalUnionPay::State& LocalUnionPay::state() {
    static State shared;
    return shared;
}

void LocalUnionPay::setResult(std::string result) { state().result = std::move(result); }
std::vector<UnionPayPayment> LocalUnionPay::payments() { return state().payments; }
void LocalUnionPay::reset() { state() = State(); }
