#include "platform/uikit/WebHostPlaces.h"

#include <algorithm>
#include <cctype>
#include <limits>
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

void WebHostPlaces::observe(Observed observed) const {
    if (observer_) observer_(observed);
}

// Pages ------------------------------------------------------------------------------------------

void WebHostPlaces::addPage(uint64_t page, std::function<void()> wake) { pages_[page].wake = std::move(wake); }

void WebHostPlaces::pageGone(uint64_t page) {
    stopWaiting(page);
    setNeeds(page, false);
    pages_.erase(page);
    std::erase_if(pictures_, [&](const auto& entry) { return entry.first.first == page; });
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
    // Pages shown nowhere hold what they have, or go on; a turn given to one of theirs is another's.
    for (const auto& [id, record] : pages_)
        if (!record.shown) wake(id);
    if (now) {
        for (auto& [host, record] : hosts_) {
            if (!record.chosen) continue;
            const auto chosenPage = pages_.find(record.chosen->first);
            if (chosenPage != pages_.end() && chosenPage->second.shown) continue;
            record.chosen.reset();
            record.turnAt.reset();
            review(host, Clock::current()->now());
        }
    }
}

bool WebHostPlaces::shownPageNeeds() const {
    return std::any_of(pages_.begin(), pages_.end(), [](const auto& page) { return page.second.shown && page.second.needs; });
}

// Whether a picture may be asked -----------------------------------------------------------------

std::optional<double> WebHostPlaces::waitingSince(const Picture& picture, double now) const {
    if (picture.open == 0) {
        if (picture.retryAt && *picture.retryAt <= now) return picture.retryAt;
        return std::nullopt;
    }
    const auto newest = asks_.find(picture.newest);
    if (newest == asks_.end()) return std::nullopt;
    const Ask& ask = newest->second;
    // Two answers begun and stopped, the newest beside one before it: a server pausing them more
    // likely than two connections dead, and the next ask waits a second quiet spell.
    const double quiet = ask.heardAt > 0 && picture.open >= 2 ? 2 * kQuietSeconds : kQuietSeconds;
    if (ask.held || now - ask.quietSince() < quiet) return std::nullopt;
    return ask.quietSince();
}

bool WebHostPlaces::eligible(const Picture& picture, const Host& record, double now) const {
    if (!waitingSince(picture, now) || picture.open >= kMostAsksOpen) return false;
    return picture.round != record.round || picture.asked < kMostAsksInRound;
}

bool WebHostPlaces::hasNews(const Host& record, double since) {
    // Of an ask placed since the wait began; and one placed before the round began tells nothing of the
    // network since the host's silence.
    return record.newsUpTo >= since && record.newsUpTo >= record.roundAt;
}

WebHostPlaces::Host& WebHostPlaces::hostRecord(const std::string& host, double now) {
    const auto [found, made] = hosts_.try_emplace(host);
    if (!made) return found->second;
    found->second.since = now;
    // A host's news outlives its asks (a silence goes on across pages), so records stay; past
    // kHostsKept, those of no ask and no picture go, the longest without news first.
    if (hosts_.size() > kHostsKept) {
        std::vector<std::pair<double, std::string>> idle;
        for (const auto& entry : hosts_) {
            const std::string& name = entry.first;
            const Host& record = entry.second;
            const bool pictures = std::any_of(pictures_.begin(), pictures_.end(), [&](const auto& picture) { return picture.second.host == name; });
            if (name != host && record.connections == 0 && !pictures) idle.emplace_back(record.newsAt.value_or(record.since), name);
        }
        std::sort(idle.begin(), idle.end());
        for (size_t i = 0; i < idle.size() && hosts_.size() > kHostsKept; ++i) {
            const auto gone = hosts_.find(idle[i].second);
            NSRunLoop::mainRunLoop().cancelPreviousPerformRequestsWithTarget(&gone->second);
            hosts_.erase(gone);
        }
    }
    return hosts_.at(host);
}

bool WebHostPlaces::silent(const std::string& host, const Host& record, double now) const {
    // A host just asked has had no time to be silent.
    if (now - record.newsAt.value_or(record.since) < kQuietSeconds) return false;
    return std::any_of(pictures_.begin(), pictures_.end(),
                       [&](const auto& entry) { return entry.second.host == host && waitingSince(entry.second, now); });
}

bool WebHostPlaces::mayAsk(uint64_t page, const std::string& host, const std::string& url, double now) {
    const PictureKey key{page, url};
    const auto found = pictures_.find(key);
    // Its first ask.
    if (found == pictures_.end()) return true;
    Picture& picture = found->second;
    const auto counted = hosts_.find(host);
    if (counted == hosts_.end()) return picture.open == 0;
    review(host, now);
    const Host& record = counted->second;
    if (picture.open == 0) {
        // Its page would ask it now (its spacing passed, or cut short by another load's success): it
        // waits from now, if it did not before.
        if (!picture.retryAt || *picture.retryAt > now) picture.retryAt = now;
        if (!silent(host, record, now) || chosen(record, key)) return true;
        // Asked once its host's turn comes.
        review(host, now);
        return chosen(record, key);
    }
    if (!eligible(picture, record, now)) return false;
    return chosen(record, key) || hasNews(record, *waitingSince(picture, now));
}

// Asks -------------------------------------------------------------------------------------------

bool WebHostPlaces::hasPlace(const std::string& host) const {
    const auto found = hosts_.find(host);
    return found == hosts_.end() || (found->second.places < kPlaces && found->second.connections < kConnections);
}

bool WebHostPlaces::hasConnection(const std::string& host) const {
    const auto found = hosts_.find(host);
    return found == hosts_.end() || found->second.connections < kConnections;
}

uint64_t WebHostPlaces::placed(uint64_t page, const std::string& host, const std::string& url, double now, bool again) {
    const uint64_t id = ++lastAsk_;
    Ask& ask = asks_[id];
    ask.page = page;
    ask.host = host;
    ask.url = url;
    ask.placedAt = now;
    ask.holdsPlace = !again;
    Host& record = hostRecord(host, now);
    if (!again) ++record.places;
    ++record.connections;
    ask.round = record.round;
    const PictureKey key{page, url};
    Picture& picture = pictures_[key];
    picture.host = host;
    const bool beside = picture.open > 0;
    if (picture.round != record.round) {
        picture.round = record.round;
        picture.asked = 0;
    }
    ++picture.asked;
    ++picture.open;
    picture.newest = id;
    picture.retryAt.reset();
    // The turn had this picture asked: it is over.
    if (chosen(record, key)) record.chosen.reset();
    armReview(host, now);
    if (observer_) {
        const auto shown = pages_.find(page);
        observe({Observed::What::Placed, id, page, url, now, host, beside, record.round, record.roundAt,
                 shown != pages_.end() && shown->second.shown, shownPageNeeds()});
    }
    return id;
}

void WebHostPlaces::heard(uint64_t id, double now) {
    if (const auto found = asks_.find(id); found != asks_.end()) found->second.heardAt = now;
}

void WebHostPlaces::delivered(uint64_t id, double now) {
    const auto found = asks_.find(id);
    if (found == asks_.end()) return;
    Ask& ask = found->second;
    ask.heardAt = now;
    Host& record = hostRecord(ask.host, now);
    record.newsAt = now;
    record.silentSince.reset();
    observe({Observed::What::News, id, ask.page, ask.url, now, ask.host});
    record.newsUpTo = std::max(record.newsUpTo, ask.placedAt);
    // The network carries what was asked since: pictures waiting from before may be asked again; and
    // the host is silent no more, so those whose last ask failed may be too.
    for (const auto& [key, picture] : pictures_) {
        if (picture.host != ask.host || !eligible(picture, record, now)) continue;
        if (picture.open == 0 || hasNews(record, *waitingSince(picture, now))) wake(key.first);
    }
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

void WebHostPlaces::ended(uint64_t id, End end) {
    const auto found = asks_.find(id);
    if (found == asks_.end()) return;
    const Ask ask = found->second;
    asks_.erase(found);
    const double now = Clock::current()->now();
    const bool failed = end != End::Closed;
    static constexpr Observed::What kObserved[] = {Observed::What::Ended, Observed::What::Refused, Observed::What::TimedOut,
                                                   Observed::What::LetGo};
    observe({kObserved[static_cast<size_t>(end)], id, ask.page, ask.url, now, ask.host});
    const auto counted = hosts_.find(ask.host);
    const auto picture = pictures_.find({ask.page, ask.url});
    if (picture != pictures_.end()) {
        Picture& record = picture->second;
        // A failure, or an ask let go with its load, counts for nothing in its round (its page spaces the
        // next ask after a refusal).
        if (failed && record.round == ask.round && record.asked > 0) --record.asked;
        if (record.open > 0) --record.open;
        if (record.newest == id) {
            record.newest = 0;
            for (const auto& [other, open] : asks_)
                if (open.page == ask.page && open.url == ask.url) record.newest = other;
        }
    }
    if (counted == hosts_.end()) return;
    Host& record = counted->second;
    if (ask.holdsPlace && record.places > 0) --record.places;
    if (record.connections > 0) --record.connections;
    armReview(ask.host, now);
    freed(ask.host);
}

void WebHostPlaces::retryDue(uint64_t page, const std::string& host, const std::string& url, std::optional<double> due) {
    const auto found = pictures_.find({page, url});
    if (found == pictures_.end() || found->second.open > 0 || found->second.retryAt == due) return;
    found->second.retryAt = due;
    const double now = Clock::current()->now();
    hostRecord(host, now);
    armReview(host, now);
}

void WebHostPlaces::forget(uint64_t page, const std::string& url) {
    const auto found = pictures_.find({page, url});
    if (found == pictures_.end() || found->second.open > 0) return;
    const std::string host = found->second.host;
    pictures_.erase(found);
    const auto counted = hosts_.find(host);
    if (counted == hosts_.end()) return;
    if (chosen(counted->second, {page, url})) counted->second.chosen.reset();
}

// The host's rounds and turn -----------------------------------------------------------------------

void WebHostPlaces::review(const std::string& host, double now) {
    const auto found = hosts_.find(host);
    if (found == hosts_.end()) return;
    Host& record = found->second;
    // No news for a round: a new one, every picture's asks counted anew, and each round after while
    // none comes (news ends the silence: delivered()).
    if (now - record.newsAt.value_or(record.since) >= kQuietSeconds &&
        (!record.silentSince || now - *record.silentSince >= kQuietSeconds)) {
        ++record.round;
        record.silentSince = record.roundAt = now;
        // The host's turns keep to its silent rounds: one a round.
        record.turnAt.reset();
        record.chosen.reset();
    }
    const bool quiet = silent(host, record, now);
    // A picture that may be asked again but has no news (one whose last ask failed: while its host is
    // silent): one of the host's a turn.
    const bool shownNeed = shownPageNeeds();
    const auto turnsFor = [&](const PictureKey& key, const Picture& picture) {
        if (picture.host != host || !eligible(picture, record, now)) return false;
        // Not one of a page that gives way to a shown page: it would let the turn go by unasked.
        const auto page = pages_.find(key.first);
        if (shownNeed && (page == pages_.end() || !page->second.shown)) return false;
        return picture.open == 0 ? quiet : !hasNews(record, *waitingSince(picture, now));
    };
    const bool waiting = std::any_of(pictures_.begin(), pictures_.end(), [&](const auto& entry) { return turnsFor(entry.first, entry.second); });
    // A turn lasts its quiet spell, whatever waits meanwhile: one ask of the host a turn.
    if (!waiting) {
        record.chosen.reset();
    } else if (!record.turnAt || now - *record.turnAt >= kQuietSeconds) {
        record.turnAt = now;
        record.chosen.reset();
        // The fewest asks open first (a picture not yet asked again before one asked twice), then the
        // one the turn passed over the longest, then the one waiting the longest.
        const PictureKey* best = nullptr;
        const Picture* bestPicture = nullptr;
        for (const auto& entry : pictures_) {
            const PictureKey& key = entry.first;
            const Picture& picture = entry.second;
            if (!turnsFor(key, picture)) continue;
            const auto better = [&] {
                if (picture.open != bestPicture->open) return picture.open < bestPicture->open;
                if (picture.lastTurn != bestPicture->lastTurn) return picture.lastTurn < bestPicture->lastTurn;
                return *waitingSince(picture, now) < *waitingSince(*bestPicture, now);
            };
            if (!best || better()) {
                best = &key;
                bestPicture = &picture;
            }
        }
        if (best) {
            record.chosen = *best;
            pictures_[*best].lastTurn = now;
            wake(best->first);
        }
    }
    armReview(host, now);
}

void WebHostPlaces::armReview(const std::string& host, double now) {
    const auto found = hosts_.find(host);
    if (found == hosts_.end()) return;
    Host& record = found->second;
    // The next moment the host's round or turn may move: their ends, a picture's wait beginning (its
    // newest ask going quiet, its retry falling due), the host falling silent.
    std::optional<double> next;
    const auto consider = [&](double when) {
        if (when > now && (!next || when < *next)) next = when;
    };
    bool waits = false;
    for (const auto& [key, picture] : pictures_) {
        if (picture.host != host) continue;
        if (picture.open == 0) {
            if (picture.retryAt) {
                waits = true;
                consider(*picture.retryAt);
            }
            continue;
        }
        const auto newest = asks_.find(picture.newest);
        if (newest == asks_.end() || newest->second.held) continue;
        waits = true;
        consider(newest->second.quietSince() + kQuietSeconds);
        consider(newest->second.quietSince() + 2 * kQuietSeconds);
    }
    // While nothing waits, the host's rounds and turns have nothing to move.
    if (waits) {
        consider(record.newsAt.value_or(record.since) + kQuietSeconds);
        if (record.silentSince) consider(*record.silentSince + kQuietSeconds);
        if (record.turnAt) consider(*record.turnAt + kQuietSeconds);
    }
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

bool WebHostPlaces::turnComing(const std::string& host, double now) const {
    // Only a silent host's turn is waited for: news, which ends the silence, wakes those waiting.
    const auto found = hosts_.find(host);
    return found != hosts_.end() && silent(host, found->second, now) && (found->second.reviewAt || found->second.chosen || wakeQueued_);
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
