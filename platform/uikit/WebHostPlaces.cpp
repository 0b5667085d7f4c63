#include "platform/uikit/WebHostPlaces.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

#include "platform/foundation/Clock.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/NSURLConnection.h"
#include "platform/foundation/NSURLRequest.h"
#include "platform/uikit/UIWebView.h"
#include "platform/uikit/WebPageResources.h"

// Tells the places the first answer of an ask made to find a host out, or its failure; reads nothing
// of its body.
class WebHostPlaces::ProbeLoad : public NSURLConnectionDataDelegate {
public:
    ProbeLoad(std::string host, double askedAt) : host_(std::move(host)), askedAt_(askedAt) {}
    void didReceiveResponse(NSURLConnection&, const NSHTTPURLResponse&) override {
        WebHostPlaces::shared().probeAnswered(host_, askedAt_, true);
    }
    std::optional<NSCachedURLResponse> willCacheResponse(NSURLConnection&, const NSCachedURLResponse&) override {
        return std::nullopt;
    }
    void didFailWithError(NSURLConnection&, const NSError&) override { WebHostPlaces::shared().probeAnswered(host_, askedAt_, false); }

private:
    std::string host_;
    double askedAt_;
};

WebHostPlaces& WebHostPlaces::shared() {
    // Never destroyed: pages may still end their loads while the process exits.
    static auto* places = new WebHostPlaces;
    return *places;
}

std::string WebHostPlaces::hostOf(const std::string& address) {
    const auto url = NSURL::URLWithString(address);
    if (!url || url->host().empty()) return "";
    std::string scheme = url->scheme(), host = url->host();
    for (auto* text : {&scheme, &host})
        std::transform(text->begin(), text->end(), text->begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (scheme != "http" && scheme != "https") return "";
    const int port = url->port().value_or(scheme == "https" ? 443 : 80);
    return scheme + "://" + host + ":" + std::to_string(port);
}

// Pages ------------------------------------------------------------------------------------------

bool WebHostPlaces::shown(uint64_t page) const {
    const auto found = shown_.find(page);
    return found == shown_.end() || found->second;
}

void WebHostPlaces::setShown(uint64_t page, bool shown) {
    const bool was = this->shown(page);
    shown_[page] = shown;
    if (shown == was) return;
    // What it used of a host the shown pages use goes to them; what it waited for may be free now for
    // a page shown nowhere, or taken by it now it shows.
    std::vector<std::string> hosts;
    for (const auto& [id, load] : loads_)
        if (load.page == page && std::find(hosts.begin(), hosts.end(), load.host) == hosts.end()) hosts.push_back(load.host);
    for (const Waiter& waiter : waiting_)
        if (waiter.page == page && std::find(hosts.begin(), hosts.end(), waiter.host) == hosts.end()) hosts.push_back(waiter.host);
    for (const std::string& host : hosts) {
        if (!shown) leaveFor(host);
        freed(host);
    }
}

void WebHostPlaces::pageGone(uint64_t page) {
    stopWaiting(page);
    shown_.erase(page);
}

bool WebHostPlaces::shownUses(const std::string& host) const {
    for (const auto& [id, load] : loads_)
        if (load.host == host && shown(load.page)) return true;
    return shownWaits(host);
}

bool WebHostPlaces::shownWaits(const std::string& host) const {
    return std::any_of(waiting_.begin(), waiting_.end(), [&](const Waiter& waiter) { return waiter.host == host && shown(waiter.page); });
}

void WebHostPlaces::leaveFor(const std::string& host) {
    if (!shownUses(host)) return;
    std::vector<uint64_t> leaving;
    for (const auto& [id, load] : loads_)
        if (load.host == host && !shown(load.page)) leaving.push_back(id);
    tell(leaving, Verdict::Leave);
}

// Places -----------------------------------------------------------------------------------------

bool WebHostPlaces::freeNormally(const std::string& host) const {
    const auto found = hosts_.find(host);
    return found == hosts_.end() || (found->second.places < kPlaces && found->second.connections < kConnections);
}

bool WebHostPlaces::unheard(const std::string& host) const {
    if (probes_.count(host)) return false;
    bool any = false;
    for (const auto& [id, load] : loads_) {
        if (load.host != host) continue;
        if (!load.slow) return false;
        any = true;
    }
    return any;
}

bool WebHostPlaces::hasPlace(uint64_t page, const std::string& host, bool behind) const {
    if (!shown(page) && shownUses(host)) return false;
    if (behind && std::any_of(waiting_.begin(), waiting_.end(), [&](const Waiter& waiter) {
            return waiter.host == host && waiter.page != page && shown(waiter.page);
        }))
        return false;
    if (freeNormally(host)) return true;
    // Past the connections only to find out a host whose every load is silent or slow: one at a time,
    // as the one placed so is itself slow before the next may go.
    return shown(page) && unheard(host) && connections(host) < kMostConnections;
}

uint64_t WebHostPlaces::placed(uint64_t page, const std::string& host, const std::string& url, bool holdsPlace, double now, Told told) {
    const uint64_t id = ++lastLoad_;
    Load& load = loads_[id];
    load.page = page;
    load.host = host;
    load.url = url;
    load.holdsPlace = holdsPlace;
    load.placedAt = now;
    load.told = std::move(told);
    Host& counts = hosts_[host];
    counts.places += holdsPlace;
    ++counts.connections;
    if (shown(page)) leaveFor(host);
    return id;
}

void WebHostPlaces::answered(uint64_t id) {
    const auto found = loads_.find(id);
    if (found == loads_.end() || found->second.answered) return;
    found->second.answered = true;
    heard(found->second.host, found->second.placedAt);
}

void WebHostPlaces::heard(const std::string& host, double askedAt) {
    silentProbes_.erase(host);
    // Silent for a pace before that ask, and still: its connection is likely dead, as the host answers.
    std::vector<uint64_t> dead;
    for (const auto& [id, load] : loads_)
        if (load.host == host && !load.answered && load.slow && load.slowAt <= askedAt) dead.push_back(id);
    tell(dead, Verdict::Dead);
}

void WebHostPlaces::slowed(uint64_t id, double now) {
    const auto found = loads_.find(id);
    if (found == loads_.end() || found->second.slow) return;
    Load& load = found->second;
    load.slow = true;
    load.slowAt = now;
    // A place, or else the host's finding out, may have come free.
    if (!givePlaceUp(load)) freed(load.host);
}

void WebHostPlaces::gaveWay(uint64_t id) {
    if (const auto found = loads_.find(id); found != loads_.end()) givePlaceUp(found->second);
}

bool WebHostPlaces::givePlaceUp(Load& load) {
    if (!std::exchange(load.holdsPlace, false)) return false;
    if (const auto counted = hosts_.find(load.host); counted != hosts_.end() && counted->second.places > 0) --counted->second.places;
    freed(load.host);
    return true;
}

void WebHostPlaces::arrived(uint64_t id) {
    answered(id);
    const auto found = loads_.find(id);
    if (found == loads_.end()) return;
    const Load& load = found->second;
    // A shown page waits for a connection the host's hopeless loads hold: the slow asked before this
    // one went its way give theirs up. A host that is only slow answers in the order it was asked,
    // its slow ones before this one, and is never touched.
    if (!shownWaits(load.host) || connections(load.host) <= kConnections) return;
    std::vector<uint64_t> yielding;
    for (const auto& [other, candidate] : loads_)
        if (other != id && candidate.host == load.host && candidate.slow && candidate.slowAt <= load.placedAt) yielding.push_back(other);
    tell(yielding, Verdict::Yield);
}

void WebHostPlaces::ended(uint64_t id) {
    const auto found = loads_.find(id);
    if (found == loads_.end()) return;
    const std::string host = found->second.host;
    const bool heldPlace = found->second.holdsPlace;
    loads_.erase(found);
    const auto counted = hosts_.find(host);
    if (counted != hosts_.end()) {
        Host& counts = counted->second;
        if (heldPlace && counts.places > 0) --counts.places;
        if (counts.connections > 0) --counts.connections;
        if (counts.connections == 0) {
            hosts_.erase(counted);
            silentProbes_.erase(host);
        }
    }
    freed(host);
}

void WebHostPlaces::tell(const std::vector<uint64_t>& chosen, Verdict verdict) {
    for (const uint64_t id : chosen) {
        const auto found = loads_.find(id);
        if (found == loads_.end() || !found->second.told) continue;
        const Told told = found->second.told;
        told(id, verdict);
    }
}

size_t WebHostPlaces::placesTaken(const std::string& host) const {
    const auto found = hosts_.find(host);
    return found == hosts_.end() ? 0 : found->second.places;
}

size_t WebHostPlaces::connections(const std::string& host) const {
    const auto found = hosts_.find(host);
    return found == hosts_.end() ? 0 : found->second.connections;
}

// Finding a host out ----------------------------------------------------------------------------

void WebHostPlaces::findOut(const std::string& host) {
    // A shown page waiting for the host finds it out with a load of its own (hasPlace).
    if (!unheard(host) || shownWaits(host)) return;
    // The oldest silent load asked about the fewest times.
    Load* oldest = nullptr;
    for (auto& [id, load] : loads_)
        if (load.host == host && !load.answered && (!oldest || load.probes < oldest->probes)) oldest = &load;
    if (!oldest) return;
    ++oldest->probes;
    const int silent = silentProbes_[host];
    // As long as a load may bring nothing before it is slow, doubled for each ask in a row that found
    // the host as silent, up to the most a failed load waits before it is asked again.
    const double patience = std::min(WebPageResources::kPaceSeconds * std::pow(2.0, std::min(silent, 8)),
                                     WebPageResources::kMostRetrySpacing);
    const double askedAt = Clock::current()->now();
    NSURLRequest request(NSURL::URLWithString(oldest->url), NSURLRequestReloadIgnoringLocalCacheData);
    request.setValue(UIWebView::defaultUserAgent(), "User-Agent");
    Probe& probe = probes_[host];
    probe.askedAt = askedAt;
    probe.connection = NSURLConnection::connectionWithRequest(request, std::make_shared<ProbeLoad>(host, askedAt));
    const void* target = probe.connection.get();
    NSRunLoop::mainRunLoop().performAfterDelay(
        target, patience, [host, askedAt] { WebHostPlaces::shared().probeAnswered(host, askedAt, false); }, {NSRunLoopCommonModes});
}

// By value: the ask that tells it goes with its connection.
void WebHostPlaces::probeAnswered(std::string host, double askedAt, bool answered) {
    const auto found = probes_.find(host);
    if (found == probes_.end() || found->second.askedAt != askedAt) return;
    const std::shared_ptr<NSURLConnection> connection = std::move(found->second.connection);
    probes_.erase(found);
    NSRunLoop::mainRunLoop().cancelPreviousPerformRequestsWithTarget(connection.get());
    connection->cancel();
    // Told from within its own connection's report: let go on a later turn.
    NSRunLoop::mainRunLoop().enqueue([connection] {});
    if (answered) {
        heard(host, askedAt);
        return;
    }
    // Silent or failed: the next silent load's address is asked, each waited for longer.
    ++silentProbes_[host];
    findOut(host);
}

// Waiting ----------------------------------------------------------------------------------------

void WebHostPlaces::wait(uint64_t page, const std::string& host, double distance, std::function<void()> told) {
    if (waits(page, host)) return;
    waiting_.push_back({page, host, distance, std::move(told)});
    if (shown(page)) leaveFor(host);
}

void WebHostPlaces::stopWaiting(uint64_t page) {
    std::erase_if(waiting_, [&](const Waiter& waiter) { return waiter.page == page; });
}

bool WebHostPlaces::waits(uint64_t page, const std::string& host) const {
    return std::any_of(waiting_.begin(), waiting_.end(), [&](const Waiter& waiter) { return waiter.page == page && waiter.host == host; });
}

void WebHostPlaces::freed(const std::string& host) {
    if (std::find(freed_.begin(), freed_.end(), host) == freed_.end()) freed_.push_back(host);
    if (telling_) return;
    telling_ = true;
    // On a later turn: a place freed while a page weighs its own is not taken back in the same weighing.
    NSRunLoop::mainRunLoop().enqueue([] { WebHostPlaces::shared().tellWaiting(); });
}

void WebHostPlaces::tellWaiting() {
    telling_ = false;
    const std::vector<std::string> freed = std::exchange(freed_, {});
    std::vector<Waiter> told;
    std::erase_if(waiting_, [&](Waiter& waiter) {
        if (std::find(freed.begin(), freed.end(), waiter.host) == freed.end()) return false;
        told.push_back(std::move(waiter));
        return true;
    });
    // Each weighs at once, shown pages first and the nearest first, and takes what it finds free: a
    // page told later finds the place taken and waits again.
    std::stable_sort(told.begin(), told.end(), [&](const Waiter& a, const Waiter& b) {
        const bool aShown = shown(a.page), bShown = shown(b.page);
        return aShown != bShown ? aShown : a.distance < b.distance;
    });
    std::vector<uint64_t> pages;
    for (const Waiter& waiter : told) {
        if (std::find(pages.begin(), pages.end(), waiter.page) != pages.end()) continue;
        pages.push_back(waiter.page);
        if (waiter.told) waiter.told();
    }
    // Once the pages told have placed what they could and wait again: a host they wait for they find
    // out with a load of their own.
    for (const std::string& host : freed) findOut(host);
}

void WebHostPlaces::resetForTesting() {
    telling_ = false;
    freed_.clear();
    waiting_.clear();
    shown_.clear();
    for (auto& [host, probe] : probes_) {
        NSRunLoop::mainRunLoop().cancelPreviousPerformRequestsWithTarget(probe.connection.get());
        probe.connection->cancel();
    }
    probes_.clear();
    silentProbes_.clear();
}
