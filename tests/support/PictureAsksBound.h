#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/uikit/WebHostPlaces.h"
#include "platform/uikit/WebNetworkRuns.h"
#include "platform/uikit/WebPageResources.h"

// The bound the web views' picture asks keep, whatever rule asks, held from outside as
// docs/web-view.md states it: every ask as it starts and ends, every whole answer of a host (its news)
// and every load that succeeds are written down while this lives, and broken() says where the record
// breaks the bound:
//   1. a picture of a page never has more than kMostAsksOpen asks open;
//   2. refused (a reset, a closed connection, an error status), it is not asked again before its
//      spacing: 1 s after its first refusal since it last came, doubling with each refusal after, up to
//      30 s; sooner only when a load succeeded meanwhile, once until it next comes;
//   3. beside an ask of it still open, it is asked again never sooner than kQuietSeconds after that
//      ask;
//   4. it is asked at most kMostAsksInRound times in a round of its host (since it last
//      came), an ask refused, timed out or let go with its load by the budget counting for nothing, and
//      a round ends only after kQuietSeconds of its host's silence;
//   5. a host with no news for kQuietSeconds (first asked that long before) is asked, beside the first
//      ask of a picture since it last came, at most once for each kQuietSeconds of its silence;
//   6. a page shown nowhere places nothing while a shown page has pictures on their way.
// The figures are the docs' own, not the machine's constants: a machine whose constants drift from
// what the docs promise breaks the bound rather than moving it.
// Main thread only.
class PictureAsksBound {
public:
    static constexpr int kMostAsksOpen = 6;
    static constexpr double kQuietSeconds = 10;
    static constexpr int kMostAsksInRound = 2;
    static constexpr double kFirstSpacing = 1;
    static constexpr double kLongestSpacing = 30;
    // How long an ask that brings nothing may hang before it fails (the client's minute).
    static constexpr double kClientMinute = 60;
    // Connections a host may have open in all, every ask counted.
    static constexpr size_t kConnections = 48;

    PictureAsksBound() {
        WebHostPlaces::setObserver([this](const WebHostPlaces::Observed& observed) { events_.push_back(observed); });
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
        events_.clear();
        successes_.clear();
    }
    size_t asks() const {
        return static_cast<size_t>(std::count_if(events_.begin(), events_.end(), [](const auto& e) { return e.what == What::Placed; }));
    }

    // Empty while the bound holds, else where it broke.
    std::string broken(double now) const {
        std::ostringstream why;
        checkPictures(why);
        checkHosts(now, why);
        return why.str();
    }

    // A picture's spacing after its `refusals`-th refusal in a row.
    static double spacing(int refusals) {
        return std::min(kFirstSpacing * std::pow(2.0, std::min(refusals - 1, 16)), kLongestSpacing);
    }

private:
    using What = WebHostPlaces::Observed::What;
    static constexpr double kSlack = 1e-6;

    bool succeededBetween(double from, double to) const {
        return std::any_of(successes_.begin(), successes_.end(), [&](double at) { return at >= from - kSlack && at <= to + kSlack; });
    }

    // 1 to 4 and 6, picture by picture.
    void checkPictures(std::ostringstream& why) const {
        struct Picture {
            std::map<uint64_t, std::pair<double, uint64_t>> open;   // each open ask: when placed, in which round
            int refusals = 0;                // in a row since it last came
            std::optional<double> refusedAt;
            bool hurried = false;            // asked early since it last came, a load having succeeded
            bool news = false;               // its last ask ended with a whole answer of it
            std::map<uint64_t, int> inRound; // its asks that count, by round of its host
        };
        std::map<std::pair<uint64_t, std::string>, Picture> pictures;
        std::map<std::string, std::pair<uint64_t, double>> rounds;   // host: its last round seen, and its start
        for (const auto& event : events_) {
            Picture& picture = pictures[{event.page, event.url}];
            const std::string& url = event.url;
            switch (event.what) {
                case What::Placed: {
                    if (picture.open.size() + 1 > static_cast<size_t>(kMostAsksOpen))
                        why << "\n  " << url << " had " << picture.open.size() + 1 << " asks open at once";
                    if (picture.refusedAt) {
                        const double early = *picture.refusedAt + spacing(picture.refusals) - event.at;
                        if (early > kSlack) {
                            if (!picture.hurried && succeededBetween(*picture.refusedAt, event.at)) picture.hurried = true;
                            else
                                why << "\n  " << url << " asked again " << event.at - *picture.refusedAt << " s after its refusal "
                                    << picture.refusals << " in a row (its spacing " << spacing(picture.refusals) << " s)";
                        }
                    }
                    picture.refusedAt.reset();
                    for (const auto& [ask, placing] : picture.open)
                        if (event.at - placing.first < kQuietSeconds - kSlack)
                            why << "\n  " << url << " asked again " << event.at - placing.first << " s after its ask still open";
                    if (const int counted = ++picture.inRound[event.round]; counted > kMostAsksInRound) {
                        why << "\n  " << url << " asked " << counted << " times in round " << event.round << " of its host";
                        if (getenv("PLUMORA_BOUND_VERBOSE"))
                            for (const auto& other : events_)
                                if (other.url == url && other.page == event.page)
                                    why << "\n    " << std::fixed << other.at << " " << static_cast<int>(other.what) << " ask " << other.ask
                                        << " round " << other.round << " beside " << other.beside;
                    }
                    auto& [round, roundAt] = rounds[event.host];
                    if (event.round > round && roundAt > 0 && event.roundAt - roundAt < kQuietSeconds - kSlack)
                        why << "\n  " << event.host << " began round " << event.round << " " << event.roundAt - roundAt << " s after the one before";
                    if (event.round > round || roundAt == 0) {
                        round = event.round;
                        roundAt = event.roundAt;
                    }
                    if (!event.pageShown && event.shownPageNeeds)
                        why << "\n  " << url << " asked at " << event.at << " by a page shown nowhere while a shown page had pictures on their way";
                    picture.open[event.ask] = {event.at, event.round};
                    picture.news = false;
                    continue;
                }
                case What::News:
                    picture.news = true;
                    continue;
                case What::Ended:
                case What::Refused:
                case What::TimedOut:
                case What::LetGo: {
                    const auto placed = picture.open.find(event.ask);
                    if (placed == picture.open.end()) continue;
                    // A refused, timed-out or let-go ask counts for nothing in its round (the round it was
                    // placed in).
                    if (event.what != What::Ended) {
                        auto& counted = picture.inRound[placed->second.second];
                        if (counted > 0) --counted;
                    }
                    picture.open.erase(placed);
                    if (event.what == What::Refused) {
                        ++picture.refusals;
                        picture.refusedAt = event.at;
                    } else if (event.what == What::Ended && picture.news) {
                        // It came (or was given up): its row of refusals ends, and its page asks it anew
                        // when next it wants it.
                        picture.refusals = 0;
                        picture.refusedAt.reset();
                        picture.hurried = false;
                        picture.inRound.clear();
                    }
                    continue;
                }
            }
        }
    }

    // 5, host by host: the asks of pictures asked before placed in a stretch of its silence.
    void checkHosts(double now, std::ostringstream& why) const {
        struct Host {
            double since = 0;
            std::optional<double> newsAt;
            std::vector<double> asks;   // of pictures asked before since they last came
        };
        std::map<std::string, Host> hosts;
        std::set<std::pair<uint64_t, std::string>> askedBefore;
        std::map<std::pair<uint64_t, std::string>, bool> news;
        const auto stretch = [&](const std::string& host, const Host& record, double until) {
            // The silence from kQuietSeconds after its last news (or first ask) until `until`.
            const double from = record.newsAt.value_or(record.since) + kQuietSeconds;
            if (until <= from) return;
            const auto asked = std::count_if(record.asks.begin(), record.asks.end(), [&](double at) { return at >= from - kSlack && at < until; });
            const auto most = 1 + static_cast<long>(std::floor((until - from) / kQuietSeconds + kSlack));
            if (asked > most) {
                why << "\n  " << host << " asked " << asked << " times in " << until - from << " s of its silence from " << from;
                if (getenv("PLUMORA_BOUND_VERBOSE"))
                    for (const auto& event : events_)
                        if (event.host == host)
                            why << "\n    " << std::fixed << event.at - from << " " << static_cast<int>(event.what) << " ask " << event.ask
                                << " page " << event.page << " " << event.url << " round " << event.round;
            }
        };
        for (const auto& event : events_) {
            const auto key = std::make_pair(event.page, event.url);
            auto [found, made] = hosts.try_emplace(event.host);
            Host& record = found->second;
            if (made) record.since = event.at;
            switch (event.what) {
                case What::Placed:
                    if (!askedBefore.insert(key).second) record.asks.push_back(event.at);
                    news[key] = false;
                    continue;
                case What::News:
                    stretch(event.host, record, event.at);
                    record.newsAt = event.at;
                    record.asks.clear();
                    news[key] = true;
                    continue;
                case What::Ended:
                    if (news[key]) askedBefore.erase(key);
                    continue;
                default:
                    continue;
            }
        }
        for (const auto& [host, record] : hosts) stretch(host, record, now + kSlack);
    }

    std::vector<WebHostPlaces::Observed> events_;
    std::vector<double> successes_;
    std::function<double()> now_ = [] { return 0.0; };
    uint64_t listener_ = 0;
};
