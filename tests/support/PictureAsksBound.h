#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/uikit/WebHostPlaces.h"
#include "platform/uikit/WebNetworkRuns.h"

// The bound the web views' picture asks keep, whatever rule asks, held from outside: every ask as it
// starts and ends, and every load that succeeds, are written down while this lives, and broken() says
// where the record breaks the bound:
//   - a picture of a page never has more than WebHostPlaces::kMostAsksOpen asks open;
//   - it is never asked again within a second of a failure of its ask, unless a load succeeded between
//     (the network is there, and what failed is asked at once);
//   - it is asked a few times at most: four, two more for each failure of its asks and for what the
//     test allows (its page shown again), one more each WebHostPlaces::kQuietSeconds since it was
//     first asked (a round of its host's silence, the client's minute).
// Main thread only.
class PictureAsksBound {
public:
    PictureAsksBound() {
        WebHostPlaces::setObserver([this](const WebHostPlaces::Observed& observed) {
            asks_[{observed.page, observed.url}].push_back(observed);
        });
        listener_ = WebNetworkRuns::shared().listen([this] { successes_.push_back(now_()); });
    }
    ~PictureAsksBound() {
        WebHostPlaces::setObserver(nullptr);
        WebNetworkRuns::shared().stopListening(listener_);
    }
    PictureAsksBound(const PictureAsksBound&) = delete;
    PictureAsksBound& operator=(const PictureAsksBound&) = delete;

    // The clock successes are written down by.
    void setClock(std::function<double()> now) { now_ = std::move(now); }
    void clear() {
        asks_.clear();
        successes_.clear();
    }

    // Empty while the bound holds. `allowance` gives the asks more a picture may have had (its page
    // shown again, the pages that name it).
    std::string broken(double now, const std::function<size_t(const std::string& url)>& allowance = nullptr) const {
        std::vector<double> successes = successes_;
        std::sort(successes.begin(), successes.end());
        std::ostringstream why;
        for (const auto& [key, events] : asks_) {
            const std::string& url = key.second;
            int open = 0, mostOpen = 0, failures = 0;
            size_t placed = 0;
            std::optional<double> failedAt;
            for (const auto& event : events) {
                using What = WebHostPlaces::Observed::What;
                if (event.what == What::Placed) {
                    if (failedAt && event.at - *failedAt < 1 - 1e-6 &&
                        std::lower_bound(successes.begin(), successes.end(), *failedAt) ==
                            std::upper_bound(successes.begin(), successes.end(), event.at))
                        why << "\n  " << url << " asked again " << event.at - *failedAt << " s after its ask failed";
                    failedAt.reset();
                    ++placed;
                    mostOpen = std::max(mostOpen, ++open);
                    continue;
                }
                --open;
                if (event.what == What::Failed) {
                    ++failures;
                    failedAt = event.at;
                }
            }
            if (mostOpen > WebHostPlaces::kMostAsksOpen) why << "\n  " << url << " had " << mostOpen << " asks open at once";
            const double since = events.front().at;
            const size_t most = 4 + 2 * static_cast<size_t>(failures) + (allowance ? allowance(url) : 0) +
                                static_cast<size_t>((now - since) / WebHostPlaces::kQuietSeconds);
            if (placed > most)
                why << "\n  " << url << " asked in a loop: " << placed << " times in " << now - since << " s, " << failures << " failed";
        }
        return why.str();
    }

private:
    std::map<std::pair<uint64_t, std::string>, std::vector<WebHostPlaces::Observed>> asks_;
    std::vector<double> successes_;
    std::function<double()> now_ = [] { return 0.0; };
    uint64_t listener_ = 0;
};
