/*
 * Keeps one request for each row key and cancels the one a newer request displaces.
 */
#include "orders/PendingCartChanges.h"

#include <utility>

#include "KZLibraries/KZRequestOperation.h"

void PendingCartChanges::cancel(const std::shared_ptr<KZRequestOperation>& operation) {
    if (!operation) return;
    // A cancelled request calls neither of its callbacks.
    operation->setDelegate({});
    operation->cancel();
}

void PendingCartChanges::hold(const std::string& rowKey, std::shared_ptr<KZRequestOperation> operation) {
    auto& held = operations_[rowKey];
    cancel(held);
    held = std::move(operation);
}

void PendingCartChanges::cancelAll() {
    // The map is emptied before the first cancel, so the loop runs over a list that nothing else
    // can change.
    for (const auto& [key, operation] : std::exchange(operations_, {})) cancel(operation);
}
