#include "platform/uikit/WebNetworkRuns.h"

#include <utility>
#include <vector>

WebNetworkRuns& WebNetworkRuns::shared() {
    // Never destroyed: pages may still go while the process exits.
    static auto* runs = new WebNetworkRuns;
    return *runs;
}

uint64_t WebNetworkRuns::listen(Back back) {
    listeners_[++last_] = std::move(back);
    return last_;
}

void WebNetworkRuns::stopListening(uint64_t listener) { listeners_.erase(listener); }

void WebNetworkRuns::succeeded() {
    // A page told may make or let go another: each told is looked for again.
    std::vector<uint64_t> told;
    for (const auto& [listener, back] : listeners_) told.push_back(listener);
    for (const uint64_t listener : told) {
        const auto found = listeners_.find(listener);
        if (found == listeners_.end()) continue;
        const Back back = found->second;
        back();
    }
}
