#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

// The web views' loads as one network: a run of failures with no answer at all (the network gone, a
// host unreachable) begins at the first of them and ends at the next load of any page that succeeds,
// which tells every page, at once, that the network is back. Main thread only.
class WebNetworkRuns {
public:
    // runBegan: when the run of failures with no answer that has just ended began, if one had.
    using Back = std::function<void(std::optional<double> runBegan)>;

    static WebNetworkRuns& shared();

    uint64_t listen(Back back);
    void stopListening(uint64_t listener);
    void failedUnanswered(double at);
    void succeeded();

    // Between tests: no run of failures goes on from the test before.
    void resetForTesting() { since_.reset(); }

private:
    WebNetworkRuns() = default;

    std::optional<double> since_;
    std::map<uint64_t, Back> listeners_;
    uint64_t last_ = 0;
};
