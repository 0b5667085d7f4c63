#include "platform/uikit/WebHostPlaces.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "platform/foundation/Clock.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSURL.h"

WebHostPlaces& WebHostPlaces::shared() {
    // Never destroyed: pages may still end their asks while the process exits.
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

void WebHostPlaces::addPage(uint64_t page, std::function<void()> wake) { pages_[page].wake = std::move(wake); }

void WebHostPlaces::pageGone(uint64_t page) {
    stopWaiting(page);
    setNeeds(page, false);
    pages_.erase(page);
}

void WebHostPlaces::setShown(uint64_t page, bool shown) {
    const auto found = pages_.find(page);
    if (found == pages_.end() || found->second.shown == shown) return;
    found->second.shown = shown;
    if (!shown) setNeeds(page, false);
}

void WebHostPlaces::setNeeds(uint64_t page, bool needs) {
    const auto found = pages_.find(page);
    if (found != pages_.end()) found->second.needs = needs && found->second.shown;
    const bool now = shownPageNeeds();
    if (now == shownNeeded_) return;
    shownNeeded_ = now;
    // Pages shown nowhere give their loads up, or may place again.
    for (const auto& [id, record] : pages_)
        if (!record.shown) wake(id);
}

bool WebHostPlaces::shownPageNeeds() const {
    return std::any_of(pages_.begin(), pages_.end(), [](const auto& page) { return page.second.shown && page.second.needs; });
}

// Asks -------------------------------------------------------------------------------------------

bool WebHostPlaces::hasPlace(const std::string& host) const {
    const auto found = hosts_.find(host);
    return found == hosts_.end() || (found->second.places < kPlaces && found->second.connections < kConnections);
}

uint64_t WebHostPlaces::placed(uint64_t page, const std::string& host, const std::string& url, double now) {
    const uint64_t id = ++lastAsk_;
    Ask& ask = asks_[id];
    ask.page = page;
    ask.host = host;
    ask.url = url;
    ask.placedAt = now;
    Host& record = hosts_[host];
    ++record.places;
    ++record.connections;
    Picture& picture = pictures_[{page, url}];
    if (picture.round != record.round) {
        picture.round = record.round;
        picture.asked = 0;
    }
    ++picture.asked;
    ++picture.open;
    picture.newest = id;
    // The host's turn asks this picture again: it has had its ask.
    if (record.chosen) {
        const auto chosen = asks_.find(record.chosen);
        if (chosen != asks_.end() && chosen->second.page == page && chosen->second.url == url) {
            record.chosen = 0;
            record.turnTaken = true;
        }
    }
    armReview(host, now);
    if (observer_) observer_({Observed::What::Placed, page, url, now});
    return id;
}

void WebHostPlaces::heard(uint64_t id, double now) {
    const auto found = asks_.find(id);
    if (found == asks_.end()) return;
    Ask& ask = found->second;
    ask.heardAt = now;
    Host& record = hosts_[ask.host];
    record.heardAt = now;
    if (ask.placedAt <= record.answeredUpTo) return;
    record.answeredUpTo = ask.placedAt;
    record.chosen = 0;
    // The host carries asks placed since: those quiet from before may ask again.
    for (const auto& [other, quiet] : asks_)
        if (quiet.host == ask.host && !quiet.held && quiet.quietSince() < ask.placedAt && now - quiet.quietSince() >= kQuietSeconds)
            wake(quiet.page);
}

void WebHostPlaces::slowed(uint64_t id) {
    const auto found = asks_.find(id);
    if (found == asks_.end() || !found->second.holdsPlace) return;
    found->second.holdsPlace = false;
    Host& record = hosts_[found->second.host];
    if (record.places > 0) --record.places;
    freed(found->second.host);
}

void WebHostPlaces::held(uint64_t id, bool held, double now) {
    const auto found = asks_.find(id);
    if (found == asks_.end()) return;
    found->second.held = held;
    // Its quiet counts from when it is read again.
    if (!held) found->second.heardAt = now;
}

void WebHostPlaces::ended(uint64_t id, bool failed) {
    const auto found = asks_.find(id);
    if (found == asks_.end()) return;
    const Ask ask = found->second;
    asks_.erase(found);
    if (observer_) observer_({failed ? Observed::What::Failed : Observed::What::Ended, ask.page, ask.url, Clock::current()->now()});
    const auto picture = pictures_.find({ask.page, ask.url});
    const auto counted = hosts_.find(ask.host);
    // A failure is no silence: it counts for nothing in its round (its page spaces the next ask).
    if (failed && picture != pictures_.end() && counted != hosts_.end() && picture->second.round == counted->second.round &&
        picture->second.asked > 0)
        --picture->second.asked;
    if (picture != pictures_.end() && --picture->second.open <= 0) {
        pictures_.erase(picture);
    } else if (picture != pictures_.end() && picture->second.newest == id) {
        for (const auto& [other, open] : asks_)
            if (open.page == ask.page && open.url == ask.url) picture->second.newest = other;
    }
    if (counted == hosts_.end()) return;
    Host& record = counted->second;
    if (ask.holdsPlace && record.places > 0) --record.places;
    if (record.connections > 0) --record.connections;
    if (record.chosen == id) record.chosen = 0;
    const double now = Clock::current()->now();
    if (record.connections == 0) {
        NSRunLoop::mainRunLoop().cancelPreviousPerformRequestsWithTarget(&record);
        hosts_.erase(counted);
    } else {
        armReview(ask.host, now);
    }
    freed(ask.host);
}

bool WebHostPlaces::answeredSince(const Host& record, double quietSince) {
    // An answer to an ask placed before the round began tells nothing of the network since its silence.
    return record.answeredUpTo > quietSince && record.answeredUpTo >= record.roundAt;
}

bool WebHostPlaces::unanswered(const Ask& ask, const Host& record, double now) {
    return !ask.held && now - ask.quietSince() >= kQuietSeconds && !answeredSince(record, ask.quietSince());
}

bool WebHostPlaces::unansweredAny(const std::string& host, const Host& record, double now) const {
    return std::any_of(asks_.begin(), asks_.end(),
                       [&](const auto& entry) { return entry.second.host == host && unanswered(entry.second, record, now); });
}

bool WebHostPlaces::silent(const std::string& host, const Host& record, double now) const {
    if (now - record.heardAt < kQuietSeconds) return false;
    return std::any_of(asks_.begin(), asks_.end(), [&](const auto& entry) {
        const Ask& ask = entry.second;
        return ask.host == host && !ask.held && now - ask.quietSince() >= kQuietSeconds;
    });
}

bool WebHostPlaces::asksAgain(uint64_t id, double now) {
    const auto found = asks_.find(id);
    if (found == asks_.end()) return false;
    const Ask& ask = found->second;
    if (ask.held || now - ask.quietSince() < kQuietSeconds) return false;
    const auto counted = hosts_.find(ask.host);
    if (counted == hosts_.end()) return false;
    review(ask.host, now);
    const Host& record = counted->second;
    if (record.chosen == id) return true;
    const auto picture = pictures_.find({ask.page, ask.url});
    if (picture == pictures_.end() || picture->second.open >= kMostAsksOpen) return false;
    const int asked = picture->second.round != record.round ? 0 : picture->second.asked;
    return asked < 2 && answeredSince(record, ask.quietSince());
}

void WebHostPlaces::review(const std::string& host, double now) {
    const auto found = hosts_.find(host);
    if (found == hosts_.end()) return;
    Host& record = found->second;
    // The host heard of nothing for a round while an ask of it was quiet: a new round, every picture's
    // asks counted anew.
    if (!silent(host, record, now)) {
        record.silentSince.reset();
    } else if (!record.silentSince || now - *record.silentSince >= kQuietSeconds) {
        ++record.round;
        record.silentSince = record.roundAt = now;
    }
    // A quiet ask no answer of its host has followed: one ask of the host a turn finds out.
    if (!unansweredAny(host, record, now)) {
        record.turnAt.reset();
        record.chosen = 0;
    } else if (!record.turnAt || now - *record.turnAt >= kQuietSeconds) {
        record.turnAt = now;
        record.chosen = 0;
        record.turnTaken = false;
    }
    // One ask a turn, whatever came of the last: a host that refuses asks is asked no oftener.
    if (record.turnAt && !record.turnTaken && !record.chosen) {
        // The picture quiet the longest of those with the fewest asks open, not asked twice in this
        // round; one with two open only once they have brought nothing for three turns, so that a
        // host that is only slow (each answer 30 s after its ask) gets it asked twice.
        const Ask* chosen = nullptr;
        uint64_t chosenId = 0;
        int chosenOpen = 0;
        for (const auto& [id, ask] : asks_) {
            if (ask.host != host || !unanswered(ask, record, now)) continue;
            const auto picture = pictures_.find({ask.page, ask.url});
            if (picture == pictures_.end() || picture->second.newest != id || picture->second.open >= kMostAsksOpen) continue;
            if (picture->second.round == record.round && picture->second.asked >= 2) continue;
            const int open = picture->second.open;
            if (open >= 2 && now - ask.quietSince() < 3 * kQuietSeconds) continue;
            if (!chosen || open < chosenOpen || (open == chosenOpen && ask.quietSince() < chosen->quietSince())) {
                chosen = &ask;
                chosenId = id;
                chosenOpen = open;
            }
        }
        if (chosen) {
            record.chosen = chosenId;
            wake(chosen->page);
        }
    }
    armReview(host, now);
}

void WebHostPlaces::armReview(const std::string& host, double now) {
    const auto found = hosts_.find(host);
    if (found == hosts_.end()) return;
    Host& record = found->second;
    // The next moment the host's turn or round may move: their ends, an ask going quiet with no answer
    // of its host after it, the host heard of nothing.
    std::optional<double> next;
    const auto consider = [&](double when) {
        if (when > now && (!next || when < *next)) next = when;
    };
    if (record.silentSince) consider(*record.silentSince + kQuietSeconds);
    if (record.turnAt) consider(*record.turnAt + kQuietSeconds);
    bool open = false;
    for (const auto& [id, ask] : asks_) {
        if (ask.host != host || ask.held) continue;
        open = true;
        consider(ask.quietSince() + kQuietSeconds);
        // One with two asks open is chosen from its third quiet turn.
        consider(ask.quietSince() + 3 * kQuietSeconds);
    }
    if (open) consider(record.heardAt + kQuietSeconds);
    if (next == record.reviewAt) return;
    auto& loop = NSRunLoop::mainRunLoop();
    loop.cancelPreviousPerformRequestsWithTarget(&record);
    record.reviewAt = next;
    if (!next) return;
    // In the common modes: a page scrolled meanwhile still gets its pictures.
    loop.performAfterDelay(
        &record, *next - now,
        [host] {
            auto& places = WebHostPlaces::shared();
            const auto again = places.hosts_.find(host);
            if (again == places.hosts_.end()) return;
            again->second.reviewAt.reset();
            places.review(host, Clock::current()->now());
        },
        {NSRunLoopCommonModes});
}

size_t WebHostPlaces::placesTaken(const std::string& host) const {
    const auto found = hosts_.find(host);
    return found == hosts_.end() ? 0 : found->second.places;
}

size_t WebHostPlaces::connections(const std::string& host) const {
    const auto found = hosts_.find(host);
    return found == hosts_.end() ? 0 : found->second.connections;
}

// Waiting and waking -----------------------------------------------------------------------------

void WebHostPlaces::wait(uint64_t page, const std::string& host, double distance) {
    if (!waits(page, host)) waiting_.push_back({page, host, distance});
}

void WebHostPlaces::stopWaiting(uint64_t page) {
    std::erase_if(waiting_, [&](const Waiter& waiter) { return waiter.page == page; });
}

bool WebHostPlaces::waits(uint64_t page, const std::string& host) const {
    return std::any_of(waiting_.begin(), waiting_.end(), [&](const Waiter& waiter) { return waiter.page == page && waiter.host == host; });
}

void WebHostPlaces::freed(const std::string& host) {
    if (std::find(freed_.begin(), freed_.end(), host) == freed_.end()) freed_.push_back(host);
    wakeQueued();
}

void WebHostPlaces::wake(uint64_t page) {
    if (std::find(toWake_.begin(), toWake_.end(), page) == toWake_.end()) toWake_.push_back(page);
    wakeQueued();
}

void WebHostPlaces::wakeQueued() {
    if (wakeQueued_) return;
    wakeQueued_ = true;
    // On a later turn: a place freed while a page weighs its own is not taken back in the same weighing.
    NSRunLoop::mainRunLoop().enqueue([] {
        auto& places = WebHostPlaces::shared();
        places.wakeQueued_ = false;
        const std::vector<std::string> freed = std::exchange(places.freed_, {});
        std::vector<uint64_t> pages = std::exchange(places.toWake_, {});
        // Those waiting for a place of a host freed weigh first, shown pages and the nearest first, and
        // take what they find free: a page woken later finds the place taken and waits again.
        std::vector<Waiter> told;
        std::erase_if(places.waiting_, [&](Waiter& waiter) {
            if (std::find(freed.begin(), freed.end(), waiter.host) == freed.end()) return false;
            told.push_back(std::move(waiter));
            return true;
        });
        const auto shown = [&](uint64_t page) {
            const auto found = places.pages_.find(page);
            return found != places.pages_.end() && found->second.shown;
        };
        std::stable_sort(told.begin(), told.end(), [&](const Waiter& a, const Waiter& b) {
            const bool aShown = shown(a.page), bShown = shown(b.page);
            return aShown != bShown ? aShown : a.distance < b.distance;
        });
        std::vector<uint64_t> order;
        for (const Waiter& waiter : told)
            if (std::find(order.begin(), order.end(), waiter.page) == order.end()) order.push_back(waiter.page);
        for (const uint64_t page : pages)
            if (std::find(order.begin(), order.end(), page) == order.end()) order.push_back(page);
        // Each looked up again: a page woken may make or let go another.
        for (const uint64_t page : order) {
            const auto found = places.pages_.find(page);
            if (found == places.pages_.end() || !found->second.wake) continue;
            const auto wake = found->second.wake;
            wake();
        }
    });
}

void WebHostPlaces::setObserver(std::function<void(const Observed&)> observer) { observer_ = std::move(observer); }

void WebHostPlaces::resetForTesting() {
    for (auto& [host, record] : hosts_) NSRunLoop::mainRunLoop().cancelPreviousPerformRequestsWithTarget(&record);
    hosts_.clear();
    asks_.clear();
    pictures_.clear();
    pages_.clear();
    waiting_.clear();
    freed_.clear();
    toWake_.clear();
    wakeQueued_ = false;
    shownNeeded_ = false;
}
