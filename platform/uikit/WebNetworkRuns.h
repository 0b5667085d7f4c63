#pragma once

#include <cstdint>
#include <functional>
#include <map>

// The web views' loads as one network: a load of any page that succeeds tells every page, at once,
// that the network is there, so that what failed for it is asked again without waiting for its
// spacing. Main thread only.
class WebNetworkRuns {
public:
    using Back = std::function<void()>;

    static WebNetworkRuns& shared();

    uint64_t listen(Back back);
    void stopListening(uint64_t listener);
    void succeeded();

private:
    WebNetworkRuns() = default;

    std::map<uint64_t, Back> listeners_;
    uint64_t last_ = 0;
};
