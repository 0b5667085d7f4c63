#pragma once

#include <map>
#include <memory>
#include <string>

class KZRequestOperation;

// The cart's changes still on their way, one for each cart row (its row key, goods id and SKU code):
// a later change of the same goods and SKU replaces the one still waiting, which is cancelled without
// an answer, while a change of another row goes on to the service. On a mobile link two requests run
// at once, so a change may wait in the queue for some time. What is still held when the owner goes is
// cancelled. Main thread only.
class PendingCartChanges {
public:
    PendingCartChanges() = default;
    PendingCartChanges(const PendingCartChanges&) = delete;
    PendingCartChanges& operator=(const PendingCartChanges&) = delete;
    ~PendingCartChanges() { cancelAll(); }

    // Holds the change of that row, cancelling the one of the same row still held.
    void hold(const std::string& rowKey, std::shared_ptr<KZRequestOperation> operation);
    // The change of that row has been answered: nothing of it is held any more.
    void answered(const std::string& rowKey) { operations_.erase(rowKey); }
    // Cancels every change still held.
    void cancelAll();

private:
    static void cancel(const std::shared_ptr<KZRequestOperation>& operation);

    std::map<std::string, std::shared_ptr<KZRequestOperation>> operations_;
};
