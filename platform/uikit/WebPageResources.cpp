#include "platform/uikit/WebPageResources.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/foundation/NSHTTPURLResponse.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/NSURLCache.h"
#include "platform/foundation/NSURLConnection.h"
#include "platform/foundation/NSURLRequest.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIWebView.h"
#include "platform/uikit/WebContentProcess.h"
#include "platform/uikit/WebHostPlaces.h"
#include "platform/uikit/WebNetworkRuns.h"
#include "platform/uikit/WebViewBudget.h"

namespace {

// The page's rectangle as the budget measures it: nowhere known for one that is not finite.
CGRect placed(CGRect box) {
    const bool finite = std::isfinite(box.origin.x) && std::isfinite(box.origin.y) && std::isfinite(box.size.width) &&
                        std::isfinite(box.size.height);
    return finite ? CGRectStandardize(box) : CGRectNull;
}

// A status another try may mend: the server's trouble, not the picture's.
bool passes(NSInteger status) { return status >= 500 || status == 408 || status == 429; }

// The copy a connection gathers of a body for the URL cache: the whole of a length told that the cache
// keeps (none of one it does not), else as far as the cache keeps one.
size_t cacheCopy(std::optional<size_t> told, size_t most) {
    const size_t largest = NSURLCache::sharedURLCache()->largestKept();
    if (told) return *told <= largest ? *told : 0;
    return std::min(most, largest);
}

double now() { return Clock::current()->now(); }

}  // namespace

WebPageResources::WebPageResources(std::string userAgent, std::string pageURL, const WebPageLimits& limits,
                                   Arrived arrived)
    : userAgent_(std::move(userAgent)), pageOrigin_(WebHostPlaces::hostOf(pageURL)), limits_(limits),
      arrived_(std::move(arrived)), budgetPage_(WebViewBudget::shared().addPage()),
      network_(WebNetworkRuns::shared().listen([this] { networkBack(); })) {
    // Shown nowhere until its view says where it shows.
    WebHostPlaces::shared().addPage(budgetPage_, [this] { pump(); });
}

WebPageResources::~WebPageResources() {
    WebNetworkRuns::shared().stopListening(network_);
    WebHostPlaces::shared().pageGone(budgetPage_);
    // Its decodes are cancelled as its bitmaps go.
    for (auto& [url, entry] : entries_) stopLoad(entry);
    NSRunLoop::mainRunLoop().cancelPreviousPerformRequestsWithTarget(this);
    // Its shares, the memory the budget holds for it and its waits go with it.
    WebViewBudget::shared().removePage(budgetPage_);
}

WebPageResources::Away::~Away() {
    // Let go by the budget (or the page gone): what was under way ends, its host told.
    for (auto& [id, connection] : connections) {
        if (id) WebHostPlaces::shared().ended(id, WebHostPlaces::End::LetGo);
        if (connection) connection->cancel();
    }
}

void WebPageResources::load(const std::string& url, Kind kind, CGRect box) {
    if (const auto found = entries_.find(url); found != entries_.end()) {
        Entry& entry = found->second;
        if (entry.kind == kind && CGRectIsNull(entry.box)) entry.box = placed(box);
        return;
    }
    if (entries_.size() >= limits_.resources || kind == Kind::Drawable || kind == Kind::Quiet) return;
    const std::string origin = WebHostPlaces::hostOf(url);
    if (origin.empty()) return;
    Entry& entry = entries_[url];
    entry.kind = kind;
    entry.order = ++named_;
    entry.host = origin;
    entry.box = placed(box);
    // Once the turn that named them is over, so that the nearest of all an answer names comes first.
    pumpLater();
}

const WebPageResources::Entry* WebPageResources::find(const std::string& url, Kind kind) const {
    const auto found = entries_.find(url);
    return found != entries_.end() && found->second.kind == kind ? &found->second : nullptr;
}

WebPageResources::Bitmap* WebPageResources::bitmapOf(Entry& entry, ImageCodec::Size size) {
    const auto found = std::find_if(entry.bitmaps.begin(), entry.bitmaps.end(), [&](const Bitmap& bitmap) { return bitmap.size == size; });
    return found == entry.bitmaps.end() ? nullptr : &*found;
}

const std::string* WebPageResources::styleSheet(const std::string& url) const {
    const Entry* entry = find(url, Kind::StyleSheet);
    return entry && entry->arrived ? &entry->styleSheet : nullptr;
}

std::shared_ptr<UIImage> WebPageResources::image(const std::string& url) const {
    const Entry* entry = find(url, Kind::Image);
    if (!entry || !entry->arrived) return nullptr;
    for (const Bitmap& bitmap : entry->bitmaps)
        if (bitmap.state == Bitmap::State::Made && bitmap.size == entry->size) return bitmap.image.lock();
    return nullptr;
}

std::shared_ptr<UIImage> WebPageResources::drawable(const std::string& url, CGSize drawnPixels, CGRect box) {
    Entry* entry = find(url, Kind::Image);
    if (!entry || !entry->arrived || entry->state == State::GivenUp) return nullptr;
    auto& budget = WebViewBudget::shared();
    const ImageCodec::Size size = WebBitmapDecode::sizeFor(entry->size, drawnPixels, budget.limit() / 4);
    const CGRect at = placed(box);
    entry->box = at;
    if (entry->state == State::Kept) budget.drawn(entry->share, at);
    Bitmap* bitmap = bitmapOf(*entry, size);
    if (bitmap && bitmap->state == Bitmap::State::Made) {
        if (auto image = bitmap->image.lock()) {
            bitmap->box = at;
            budget.drawn(bitmap->share, at);
            return image;
        }
        move(url, *entry, {.type = Event::Type::BitmapLetGo, .size = size});
        bitmap = nullptr;
    }
    const bool wanted = bitmap && bitmap->state == Bitmap::State::Absent && near(bitmap->box);
    if (!bitmap) {
        bitmap = &entry->bitmaps.emplace_back();
        bitmap->size = size;
    }
    bitmap->box = at;
    if (bitmap->state == Bitmap::State::Absent && !wanted) {
        // Wanted from now on, while it is drawn near where the page shows: its bytes are no longer spare.
        if (entry->state == State::Kept) budget.setSpare(entry->share, false);
        rewant(*entry, now());
        pumpLater();
    }
    return nullptr;
}

void WebPageResources::setShown(std::optional<CGRect> visible) {
    const std::optional<CGRect> shown = visible ? std::optional<CGRect>(placed(*visible)) : std::nullopt;
    const bool moved = shown.has_value() != shown_.has_value() || (shown && !CGRectEqualToRect(*shown, *shown_));
    shown_ = shown;
    WebViewBudget::shared().setShown(budgetPage_, shown_);
    if (!moved) return;
    WebHostPlaces::shared().setShown(budgetPage_, shown_.has_value());
    const double t = now();
    for (auto& [url, entry] : entries_) {
        // Hidden, the page wants nothing it has not drawn since.
        if (!shown_) std::erase_if(entry.bitmaps, [](const Bitmap& bitmap) { return bitmap.state == Bitmap::State::Absent; });
        rewant(entry, t);
    }
    // What is wanted, and what is nearest, may have changed.
    pumpLater();
}

size_t WebPageResources::picturesDecoded() const {
    return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), [](const auto& entry) {
        const auto& bitmaps = entry.second.bitmaps;
        return std::any_of(bitmaps.begin(), bitmaps.end(), [](const Bitmap& bitmap) { return !bitmap.image.expired(); });
    }));
}

std::vector<WebPageResources::StyleSheet> WebPageResources::styleSheetsArrived() const {
    std::vector<StyleSheet> sheets;
    for (const auto& url : arrivals_) {
        const Entry& entry = entries_.at(url);
        if (entry.kind == Kind::StyleSheet) sheets.push_back({url, &entry.styleSheet});
    }
    return sheets;
}

std::vector<WebPageResources::PictureSize> WebPageResources::picturesArrived() const {
    std::vector<PictureSize> pictures;
    for (const auto& url : arrivals_) {
        const Entry& entry = entries_.at(url);
        if (entry.kind == Kind::Image) pictures.push_back({url, CGSizeMake(entry.size.width, entry.size.height)});
    }
    return pictures;
}

// What waits for what --------------------------------------------------------------------------------

WebPageResources::Tally WebPageResources::tally() const {
    Tally tally;
    const double t = now();
    const auto count = [&](Wait wait, const Spacing& spacing, CGRect box) {
        switch (wait) {
            case Wait::None:
            case Wait::Shown:
                // A page shown nowhere gets it as it is shown again, or as the shown pages are done.
                return;
            case Wait::Spacing:
                // Fallen due, it is on its way: the wake that asks it again has yet to run.
                ++(spacing.due <= t ? tally.pending : tally.spacing);
                return;
            case Wait::Turn:
                // Its host's turn comes, but its host may stay silent: as a failure's spacing.
                ++tally.spacing;
                return;
            case Wait::Room:
                // Near where a shown page shows, it is served as releases come: only what lies as near
                // holds the room, and that goes once drawn (spare bytes, bitmaps scrolled away).
                ++tally.room;
                tally.pending += shown_ && near(box);
                return;
            default:
                ++tally.pending;
        }
    };
    for (const auto& [url, entry] : entries_) {
        count(entry.wait, entry.spacing, entry.box);
        for (const Bitmap& bitmap : entry.bitmaps) count(bitmap.wait, bitmap.spacing, bitmap.box);
    }
    return tally;
}

WebPageResources::Wait WebPageResources::waitOf(const std::string& url) const {
    const auto found = entries_.find(url);
    if (found == entries_.end()) return Wait::None;
    const Entry& entry = found->second;
    if (entry.wait != Wait::None) return entry.wait;
    for (const Bitmap& bitmap : entry.bitmaps)
        if (bitmap.wait != Wait::None) return bitmap.wait;
    return Wait::None;
}

void WebPageResources::rewant(Entry& entry, double t) {
    // At rest: what the next weighing finds. It places what it can, and names what the rest wait for.
    const auto resting = [&](const Spacing& spacing) { return spacing.due > t ? Wait::Spacing : Wait::Weighing; };
    const bool placing = entry.kind == Kind::StyleSheet || !givesWay();
    const bool bodyComing = entry.kind == Kind::StyleSheet ||
                            std::any_of(entry.asks.begin(), entry.asks.end(), [](const Ask& ask) { return ask.holdsPlace; });
    if (entry.state == State::NotLoaded) entry.wait = !wantsBytes(entry) ? Wait::None : placing ? resting(entry.spacing) : Wait::Shown;
    else if (entry.state == State::Loading && entry.heldAway) entry.wait = placing ? Wait::Weighing : Wait::Shown;
    else if (entry.state == State::Loading) entry.wait = entry.paused ? Wait::Weighing : bodyComing ? Wait::Body : Wait::Slow;
    else entry.wait = Wait::None;
    const bool kept = entry.state == State::Kept && !entry.bytes.expired();
    for (Bitmap& bitmap : entry.bitmaps) {
        if (bitmap.state == Bitmap::State::Decoding) bitmap.wait = Wait::Decode;
        else if (bitmap.state == Bitmap::State::Made || !kept || !near(bitmap.box)) bitmap.wait = Wait::None;
        else bitmap.wait = resting(bitmap.spacing);
    }
}

std::string WebPageResources::unendedWait() const {
    const auto& budget = WebViewBudget::shared();
    const double t = now();
    const auto ended = [&](Wait wait, const Spacing& spacing, uint64_t roomWait, const Entry& entry) {
        switch (wait) {
            case Wait::None: return false;
            case Wait::Weighing: return pumpQueued_;
            case Wait::Spacing: return pumpQueued_ || (wake_ && *wake_ <= std::max(spacing.due, t));
            case Wait::Place: return WebHostPlaces::shared().waits(budgetPage_, entry.host);
            case Wait::Room: return budget.isWaiting(roomWait);
            case Wait::Body:
            case Wait::Slow:
                return !entry.asks.empty() && !entry.heldAway &&
                       std::all_of(entry.asks.begin(), entry.asks.end(), [](const Ask& ask) { return ask.connection != nullptr; });
            case Wait::Decode: return true;
            case Wait::Shown: return !shown_;
            case Wait::Turn: return pumpQueued_ || WebHostPlaces::shared().turnComing(entry.host, t);
        }
        return false;
    };
    for (const auto& [url, entry] : entries_) {
        const bool wanted = entry.state == State::Loading || (entry.state == State::NotLoaded && wantsBytes(entry));
        if (wanted && !ended(entry.wait, entry.spacing, entry.roomWait, entry))
            return url + ": its load (state " + std::to_string(static_cast<int>(entry.state)) + ") waits (" +
                   std::to_string(static_cast<int>(entry.wait)) + ") for nothing that ends it";
        const bool kept = entry.state == State::Kept && !entry.bytes.expired();
        for (const Bitmap& bitmap : entry.bitmaps) {
            const bool wantedBitmap = bitmap.state == Bitmap::State::Decoding || (kept && bitmap.state == Bitmap::State::Absent && near(bitmap.box));
            if (wantedBitmap && !ended(bitmap.wait, bitmap.spacing, bitmap.roomWait, entry))
                return url + ": a bitmap waits (" + std::to_string(static_cast<int>(bitmap.wait)) + ") for nothing that ends it";
        }
    }
    return "";
}

// From the loads and decodes ---------------------------------------------------------------------

std::optional<size_t> WebPageResources::loadAnswered(const std::string& url, uint64_t ask, const NSHTTPURLResponse& response) {
    const auto found = entries_.find(url);
    if (found == entries_.end() || found->second.state != State::Loading || !askOf(found->second, ask)) return std::nullopt;
    Entry& entry = found->second;
    auto& places = WebHostPlaces::shared();
    if (ask) places.heard(ask, now());
    const NSInteger status = response.statusCode();
    if (status < 200 || status > 299) {
        // An answer that ends at its head: its host answers.
        if (ask) places.delivered(ask, now());
        move(url, entry, {.type = passes(status) ? Event::Type::Failed : Event::Type::FailedForGood, .ask = ask});
        return std::nullopt;
    }
    // A length told of a body sent compressed is not the length it comes to.
    const auto encoding = response.valueForHTTPHeaderField("Content-Encoding");
    const bool plain = !encoding || encoding->empty() || *encoding == "identity";
    const long long told = plain ? response.expectedContentLength() : -1;
    Event event{.type = Event::Type::Answered, .ask = ask};
    if (told >= 0) event.told = static_cast<size_t>(told);
    if (!move(url, entry, std::move(event))) return std::nullopt;
    return mostBody(entry);
}

void WebPageResources::loadCameOn(const std::string& url, uint64_t ask, size_t from, const std::shared_ptr<const NSData>& data) {
    if (const auto found = entries_.find(url); found != entries_.end())
        move(url, found->second, {.type = Event::Type::CameOn, .ask = ask, .room = from, .body = data});
}

void WebPageResources::loadArrived(const std::string& url, uint64_t ask, size_t length) {
    if (const auto found = entries_.find(url); found != entries_.end())
        move(url, found->second, {.type = Event::Type::Arrived, .ask = ask, .room = length});
}

void WebPageResources::loadFailed(const std::string& url, uint64_t ask, bool forGood) {
    if (const auto found = entries_.find(url); found != entries_.end())
        move(url, found->second, {.type = forGood ? Event::Type::FailedForGood : Event::Type::Failed, .ask = ask});
}

void WebPageResources::decoded(const std::string& url, ImageCodec::Size size, std::shared_ptr<UIImage> image, bool stopped) {
    Entry* entry = find(url, Kind::Image);
    if (!entry) return;
    move(url, *entry, {.type = stopped ? Event::Type::DecodeStopped : Event::Type::Decoded, .size = size, .image = std::move(image)});
}

void WebPageResources::networkBack() {
    const double t = now();
    bool moved = false;
    for (auto& [url, entry] : entries_) {
        // Once until it next comes: a host that stays down is not asked at every success of another.
        if (entry.state == State::NotLoaded && !entry.spacing.hurried && entry.spacing.due > t) {
            entry.spacing.due = t;
            entry.spacing.hurried = moved = true;
        }
    }
    if (moved) pumpLater();
}

bool WebPageResources::givesWay() const { return !shown_ && WebHostPlaces::shared().shownPageNeeds(); }

// The machine ------------------------------------------------------------------------------------

bool WebPageResources::move(const std::string& url, Entry& entry, Event event) {
    auto& budget = WebViewBudget::shared();
    auto& places = WebHostPlaces::shared();
    using Type = Event::Type;
    const bool picture = entry.kind == Kind::Image;
    const double t = now();
    Ask* ask = event.ask || !picture ? askOf(entry, event.ask) : nullptr;
    switch (event.type) {
        case Type::Placed:
            if (entry.state != State::NotLoaded) return false;
            entry.state = State::Loading;
            entry.wait = Wait::Body;
            entry.share = event.share;
            entry.room = event.room;
            entry.paused = false;
            entry.askAgain = false;
            entry.body = std::make_shared<WebLoadBody>();
            startAsk(url, entry, false);
            return true;

        case Type::AskedAgain: {
            if (entry.state != State::Loading || !picture || entry.paused || entry.heldAway) return false;
            entry.askAgain = false;
            startAsk(url, entry, true);
            entry.wait = Wait::Body;
            return true;
        }

        case Type::Answered: {
            if (entry.state != State::Loading || !ask || entry.heldAway) return false;
            // The first of a picture's asks to answer goes on, and a later answer is closed while an
            // earlier one still brings bytes. One that stopped before this ask was placed may be a dead
            // connection or a server pausing: nothing tells them apart but the bytes, so both are read on
            // into the one body, and the first to bring its last byte completes it. Asks that brought
            // nothing yet are closed.
            const double askedAt = ask->placedAt;
            std::vector<uint64_t> headless;
            for (const Ask& other : entry.asks) {
                if (other.id == event.ask) continue;
                if (other.head && other.lastByte > askedAt) {
                    closeAsk(entry, event.ask);
                    return false;
                }
                if (!other.head) headless.push_back(other.id);
            }
            for (const uint64_t other : headless) closeAsk(entry, other);
            ask = askOf(entry, event.ask);
            ask->head = true;
            ask->lastByte = t;
            if (event.told && *event.told > (picture ? limits_.imageBytes : limits_.styleSheetBytes)) {
                move(url, entry, {Type::FailedForGood});
                return false;
            }
            // Another length told than the body held is another picture at the address: the newest
            // answer's is the picture now, and what the others brought goes.
            if (entry.told && event.told && *entry.told != *event.told) {
                std::vector<uint64_t> others;
                for (const Ask& other : entry.asks)
                    if (other.id != event.ask) others.push_back(other.id);
                for (const uint64_t other : others) closeAsk(entry, other);
                if (entry.body) entry.body->truncate(0);
            }
            if (event.told) entry.told = event.told;
            if (!entry.body) entry.body = std::make_shared<WebLoadBody>();
            if (event.told && entry.body->size() == 0) entry.body->reserve(std::min(*event.told, mostBody(entry)));
            if (!picture) return true;
            // The whole body's room, before any of it is read: its length told, or untold, the most it
            // may be; and the URL cache's copy each answered ask gathers.
            const size_t need = bodyRoom(entry);
            if (need > budget.limit()) {
                move(url, entry, {Type::FailedForGood});
                return false;
            }
            fitRoom(entry, need);
            return true;
        }

        case Type::CameOn: {
            if (entry.state != State::Loading || !ask || !event.body) return false;
            ask->lastByte = t;
            ask->paceBytes += event.body->size();
            ask->received = event.room + event.body->size();
            if (ask->paceBytes >= kPaceBytes) {
                ask->paceSince = t;
                ask->paceBytes = 0;
            }
            if (ask->id) places.heard(ask->id, t);
            // Held while its page is shown nowhere, a piece already on its way goes with the rest.
            const std::shared_ptr<Away> away = entry.heldAway ? entry.away.lock() : nullptr;
            if (entry.heldAway && !away) return false;
            std::shared_ptr<WebLoadBody>& kept = away ? away->body : entry.body;
            if (!kept) kept = std::make_shared<WebLoadBody>();
            if (kept->put(event.room, event.body)) return true;
            if (away) return false;
            // Bytes that differ from those held: another picture at the address. What this ask brought
            // before agreed with the body: the body is its own from here, and the other asks, of the
            // other picture, go.
            std::vector<uint64_t> others;
            for (const Ask& other : entry.asks)
                if (other.id != event.ask) others.push_back(other.id);
            for (const uint64_t other : others) closeAsk(entry, other);
            entry.body->truncate(event.room);
            entry.body->put(event.room, event.body);
            if (picture && !entry.paused) fitRoom(entry, bodyRoom(entry));
            return true;
        }

        case Type::Grown: {
            if (entry.state != State::Loading || !entry.paused || entry.heldAway) return false;
            entry.paused = false;
            entry.room = entry.need;
            for (Ask& held : entry.asks) {
                held.lastByte = held.paceSince = t;
                held.paceBytes = 0;
                if (held.id) places.held(held.id, false, t);
                if (held.connection) held.connection->resume();
            }
            rewant(entry, t);
            return true;
        }

        case Type::Slowed:
            if (entry.state != State::Loading || !ask || ask->slow) return false;
            ask->slow = true;
            ask->holdsPlace = false;
            if (ask->id) places.slowed(ask->id);
            rewant(entry, t);
            return true;

        case Type::Arrived: {
            if (entry.state != State::Loading || !ask || entry.heldAway) return false;
            // Its body is this ask's answer: what the body holds past it was another's.
            if (!entry.body) entry.body = std::make_shared<WebLoadBody>();
            entry.body->truncate(event.room);
            std::shared_ptr<const NSData> body = entry.body->size() == event.room ? entry.body->take() : nullptr;
            if (!body) {
                // Fewer bytes held than it says it brought: none of its own was lost here, so this cannot
                // come; were it to, the load is asked again.
                move(url, entry, {.type = Type::Failed, .ask = event.ask});
                return false;
            }
            entry.body.reset();
            // The other asks, if any, brought nothing this one did not.
            if (picture) {
                std::vector<uint64_t> others;
                for (const Ask& other : entry.asks)
                    if (other.id != event.ask) others.push_back(other.id);
                for (const uint64_t other : others) closeAsk(entry, other);
                places.delivered(event.ask, t);
                places.ended(event.ask);
                places.forget(budgetPage_, url);
            }
            entry.asks.clear();
            entry.state = State::Kept;
            entry.askAgain = entry.paused = false;
            entry.spacing = {};
            entry.wait = Wait::None;
            if (!picture) {
                entry.arrived = true;
                entry.styleSheet.assign(body->begin(), body->end());
                arrivals_.push_back(url);
                if (arrived_) arrived_(Kind::StyleSheet, url);
                WebNetworkRuns::shared().succeeded();
                return true;
            }
            // The header alone says how large the picture is, and whether it may be drawn at all; another
            // picture under the same address would not be the one the page was laid out with.
            const std::optional<ImageCodec::Size> size = ImageCodec::headerSize(*body);
            WebNetworkRuns::shared().succeeded();
            if (!size || (entry.arrived && *size != entry.size)) {
                giveUp(entry);
                return false;
            }
            entry.room = 0;
            budget.resize(entry.share, body->size());
            entry.bytes = body;
            budget.hold(entry.share, std::move(body), WebViewBudget::Use::Bytes);
            budget.drawn(entry.share, entry.box);
            pumpLater();
            if (entry.arrived) return true;
            entry.arrived = true;
            entry.size = *size;
            arrivals_.push_back(url);
            if (arrived_) arrived_(Kind::Image, url);
            return true;
        }

        case Type::Failed: {
            if (entry.state != State::Loading || !ask) return false;
            closeAsk(entry, event.ask, event.timedOut ? WebHostPlaces::End::TimedOut : WebHostPlaces::End::Refused);
            // Refused (a reset, an error status): not again before its spacing. Nothing for the client's
            // minute: that minute was its wait.
            if (!event.timedOut) entry.spacing.failed(t);
            // The other ask goes on: the load fails with the last of them.
            if (!entry.asks.empty()) {
                if (!entry.paused && !entry.heldAway && std::any_of(entry.asks.begin(), entry.asks.end(), [](const Ask& other) { return other.head; }))
                    fitRoom(entry, bodyRoom(entry));
                rewant(entry, t);
                pumpLater();
                return true;
            }
            stopLoad(entry);
            entry.state = State::NotLoaded;
            entry.wait = entry.spacing.due > t ? Wait::Spacing : Wait::Weighing;
            if (picture) places.retryDue(budgetPage_, entry.host, url, std::max(entry.spacing.due, t));
            pumpLater();
            return true;
        }

        case Type::HeldAway: {
            if (entry.state != State::Loading || !picture || entry.heldAway) return false;
            // Its line, places and room are the shown pages': read no further, its places given up, and
            // what it has brought kept in a share the budget may let go for them.
            const size_t held = heldBytes(entry);
            auto away = std::make_shared<Away>();
            away->body = entry.body ? std::move(entry.body) : std::make_shared<WebLoadBody>();
            for (Ask& asked : entry.asks) {
                if (asked.id) {
                    places.held(asked.id, true, t);
                    if (asked.holdsPlace) places.slowed(asked.id);
                }
                asked.holdsPlace = false;
                asked.slow = true;
                if (asked.connection) asked.connection->suspend();
                away->connections.emplace_back(asked.id, std::move(asked.connection));
            }
            if (entry.roomWait) budget.stopWaiting(std::exchange(entry.roomWait, 0));
            budget.resize(entry.share, held);
            entry.room = held;
            entry.away = away;
            entry.heldAway = true;
            budget.hold(entry.share, std::move(away), WebViewBudget::Use::Body);
            rewant(entry, t);
            return true;
        }

        case Type::CameBack: {
            if (entry.state != State::Loading || !entry.heldAway) return false;
            entry.heldAway = false;
            const std::shared_ptr<Away> away = std::exchange(entry.away, {}).lock();
            if (!away || !budget.holds(entry.share)) {
                // The budget let it go for a shown page: asked again as it is wanted now.
                for (Ask& asked : entry.asks)
                    if (asked.id) places.ended(asked.id);
                entry.asks.clear();
                entry.body.reset();
                entry.share = 0;
                entry.room = 0;
                entry.paused = entry.askAgain = false;
                entry.state = State::NotLoaded;
                rewant(entry, t);
                pumpLater();
                return true;
            }
            // The load's own again, never let go while under way.
            budget.hold(entry.share, nullptr, WebViewBudget::Use::Body);
            entry.body = away->body;
            for (auto& [id, connection] : away->connections)
                if (Ask* asked = askOf(entry, id)) asked->connection = std::move(connection);
            away->connections.clear();
            for (Ask& asked : entry.asks) {
                asked.lastByte = asked.paceSince = t;
                asked.paceBytes = 0;
                if (asked.id) places.held(asked.id, false, t);
                if (asked.connection) asked.connection->resume();
            }
            const bool answered = std::any_of(entry.asks.begin(), entry.asks.end(), [](const Ask& asked) { return asked.head; });
            if (entry.paused) {
                // It waited for room before it left: it goes on once its share has grown.
                for (Ask& asked : entry.asks) {
                    if (asked.id) places.held(asked.id, true, t);
                    if (asked.connection) asked.connection->suspend();
                }
            } else {
                fitRoom(entry, answered ? bodyRoom(entry) : firstRoom(entry));
            }
            rewant(entry, t);
            pumpLater();
            return true;
        }

        case Type::FailedForGood:
            if (entry.state == State::GivenUp) return false;
            giveUp(entry);
            return true;

        case Type::LetGo:
            if (entry.state != State::Kept || !entry.bytes.expired()) return false;
            entry.state = State::NotLoaded;
            entry.share = 0;
            return true;

        case Type::DecodePlaced: {
            Bitmap* bitmap = bitmapOf(entry, event.size);
            if (!bitmap || bitmap->state != Bitmap::State::Absent || entry.state != State::Kept || entry.bytes.expired()) return false;
            bitmap->state = Bitmap::State::Decoding;
            bitmap->wait = Wait::Decode;
            bitmap->share = event.share;
            // The bytes stay until the decode has them no more, whatever else wants room.
            budget.read(entry.share);
            bitmap->decoding = WebBitmapDecode::start(
                url, entry.bytes.lock(), bitmap->size, WebContentProcess::cpuSecondsFor(limits_.pictureCpuSeconds),
                [weak = weak_from_this(), url, size = bitmap->size](std::shared_ptr<UIImage> image, bool stopped) {
                    if (auto self = weak.lock()) self->decoded(url, size, std::move(image), stopped);
                });
            return true;
        }

        case Type::Decoded:
        case Type::DecodeStopped: {
            Bitmap* bitmap = bitmapOf(entry, event.size);
            if (!bitmap || bitmap->state != Bitmap::State::Decoding) return false;
            if (entry.state == State::Kept) budget.unread(entry.share);
            bitmap->decoding.reset();
            if (event.type == Type::DecodeStopped) {
                // Nothing says the picture was at fault (a phone ends page processes for memory).
                budget.release(std::exchange(bitmap->share, 0));
                bitmap->state = Bitmap::State::Absent;
                bitmap->wait = Wait::Spacing;
                bitmap->spacing.failed(t);
                pumpLater();
                return true;
            }
            if (!event.image) {
                // Bytes that do not decode as their header said, or take past what a decode may spend.
                giveUp(entry);
                return true;
            }
            bitmap->state = Bitmap::State::Made;
            bitmap->wait = Wait::None;
            bitmap->spacing = {};
            bitmap->image = event.image;
            budget.hold(bitmap->share, event.image, WebViewBudget::Use::Bitmap);
            budget.drawn(bitmap->share, bitmap->box);
            markSpare(entry);
            pumpLater();
            if (arrived_) arrived_(Kind::Drawable, url);
            return true;
        }

        case Type::BitmapLetGo: {
            // Forgotten: wanted again only when the page draws it again.
            const auto gone = std::find_if(entry.bitmaps.begin(), entry.bitmaps.end(), [&](const Bitmap& bitmap) {
                return bitmap.size == event.size && bitmap.state == Bitmap::State::Made && bitmap.image.expired();
            });
            if (gone == entry.bitmaps.end()) return false;
            entry.bitmaps.erase(gone);
            return true;
        }
    }
    return false;
}

void WebPageResources::startAsk(const std::string& url, Entry& entry, bool fresh) {
    const double t = now();
    Ask& ask = entry.asks.emplace_back();
    ask.placedAt = ask.lastByte = ask.paceSince = t;
    if (entry.kind == Kind::Image) {
        ask.id = WebHostPlaces::shared().placed(budgetPage_, entry.host, url, t, fresh);
        ask.holdsPlace = !fresh;
        // Asked again, it stands for an ask that has given its place up: it needs none to be slow.
        ask.slow = fresh;
    }
    // The minute an ask may bring nothing is the page's to count (kGiveUpSeconds); the client's own
    // is behind it.
    NSURLRequest request(NSURL::URLWithString(url), NSURLRequestUseProtocolCachePolicy,
                         entry.kind == Kind::Image ? 2 * kGiveUpSeconds : kGiveUpSeconds);
    request.setValue(entry.host == pageOrigin_ ? userAgent_ : UIWebView::defaultUserAgent(), "User-Agent");
    // Asked again because the first brought nothing: not on a connection kept from before, which may
    // be as dead as the first.
    request.setUsesFreshConnection(fresh);
    // The load tells this page as its owner, which it never keeps alive.
    const std::shared_ptr<WebResourceLoad::Owner> owner(shared_from_this(), static_cast<WebResourceLoad::Owner*>(this));
    ask.connection = NSURLConnection::connectionWithRequest(
        request, std::make_shared<WebResourceLoad>(owner, url, ask.id, mostBody(entry), entry.kind == Kind::Image));
}

WebPageResources::Ask* WebPageResources::askOf(Entry& entry, uint64_t id) {
    const auto found = std::find_if(entry.asks.begin(), entry.asks.end(), [&](const Ask& ask) { return ask.id == id; });
    return found == entry.asks.end() ? nullptr : &*found;
}

void WebPageResources::closeAsk(Entry& entry, uint64_t id, WebHostPlaces::End end) {
    const auto found = std::find_if(entry.asks.begin(), entry.asks.end(), [&](const Ask& ask) { return ask.id == id; });
    if (found == entry.asks.end()) return;
    const std::shared_ptr<NSURLConnection> connection = std::move(found->connection);
    entry.asks.erase(found);
    if (id) WebHostPlaces::shared().ended(id, end);
    if (connection) connection->cancel();
}

void WebPageResources::stopLoad(Entry& entry) {
    while (!entry.asks.empty()) closeAsk(entry, entry.asks.back().id);
    entry.askAgain = false;
    // A load held away goes with its share: the budget's hold of it was the last.
    WebViewBudget::shared().release(std::exchange(entry.share, 0));
    entry.body.reset();
    entry.away.reset();
    entry.heldAway = false;
    entry.room = 0;
    entry.paused = false;
}

// Bytes that are no picture, or do not decode as their header said, or come back as another
// picture, or a picture past its limits: it draws no more.
void WebPageResources::giveUp(Entry& entry) {
    auto& budget = WebViewBudget::shared();
    stopLoad(entry);
    for (const auto& [url, named] : entries_)
        if (&named == &entry) WebHostPlaces::shared().forget(budgetPage_, url);
    for (Bitmap& bitmap : entry.bitmaps) budget.release(bitmap.share);
    entry.bitmaps.clear();
    entry.bytes.reset();
    entry.state = State::GivenUp;
    entry.wait = Wait::None;
    // A place of its host may have come free.
    pumpLater();
}

// What is wanted ---------------------------------------------------------------------------------

bool WebPageResources::near(CGRect box) const {
    // Within about a screen of where the page shows: what a scroll brings in next. A page shown
    // nowhere wants only what it draws while it is (its wants of before went as it was hidden).
    if (!shown_) return true;
    if (CGRectIsNull(box)) return false;
    return WebViewBudget::distance(shown_, box) <= std::max<CGFloat>(shown_->size.height, 1);
}

bool WebPageResources::wantsBytes(const Entry& entry) const {
    // A page's layout needs every picture's size, and a sheet styles all of it.
    if (entry.kind == Kind::StyleSheet || !entry.arrived) return true;
    return std::any_of(entry.bitmaps.begin(), entry.bitmaps.end(),
                       [&](const Bitmap& bitmap) { return bitmap.state == Bitmap::State::Absent && near(bitmap.box); });
}

void WebPageResources::markSpare(Entry& entry) {
    if (entry.state != State::Kept || entry.kind != Kind::Image || entry.bytes.expired()) return;
    const bool spare = !entry.bitmaps.empty() && std::all_of(entry.bitmaps.begin(), entry.bitmaps.end(), [](const Bitmap& bitmap) {
        return bitmap.state == Bitmap::State::Made && !bitmap.image.expired();
    });
    WebViewBudget::shared().setSpare(entry.share, spare);
}

size_t WebPageResources::mostBody(const Entry& entry) const {
    if (entry.kind == Kind::StyleSheet) return limits_.styleSheetBytes;
    if (entry.told) return *entry.told;
    // Untold, as long as a picture may be, and no longer than the whole budget holds beside the copy
    // the URL cache gathers of it.
    const size_t limit = WebViewBudget::shared().limit();
    size_t most = limits_.imageBytes;
    if (most + cacheCopy(std::nullopt, most) > limit) most = limit - std::min(limit / 2, cacheCopy(std::nullopt, limit));
    return most;
}

size_t WebPageResources::bodyRoom(const Entry& entry) const {
    // One body for all its asks, and the copy each answered ask's connection gathers for the URL cache.
    const size_t most = mostBody(entry);
    const size_t copies = static_cast<size_t>(std::count_if(entry.asks.begin(), entry.asks.end(), [](const Ask& ask) { return ask.head; }));
    return most + std::max<size_t>(copies, 1) * cacheCopy(entry.told, most);
}

size_t WebPageResources::firstRoom(const Entry& entry) const {
    // Told by an answer before, its whole length; else a start, grown as the answer tells or brings
    // more.
    const size_t bytes = entry.told ? *entry.told : std::min({kRoomAhead, limits_.imageBytes, WebViewBudget::shared().limit() / 4});
    return bytes + cacheCopy(entry.told, bytes);
}

size_t WebPageResources::heldBytes(const Entry& entry) const {
    const std::shared_ptr<Away> away = entry.away.lock();
    const WebLoadBody* body = away ? away->body.get() : entry.body.get();
    size_t held = body ? body->size() : 0;
    const size_t copy = cacheCopy(entry.told, mostBody(entry));
    for (const Ask& ask : entry.asks)
        if (ask.head) held += std::min(ask.received, copy);
    return held;
}

void WebPageResources::fitRoom(Entry& entry, size_t need) {
    auto& budget = WebViewBudget::shared();
    if (need <= entry.room) {
        if (need < entry.room && budget.resize(entry.share, need)) entry.room = need;
        return;
    }
    WebViewBudget::Claim more{budgetPage_, WebViewBudget::Use::Body, need - entry.room, entry.box, 0, !entry.arrived};
    more.growing = entry.share;
    if (budget.take(more)) {
        entry.room = need;
        return;
    }
    // No room for it now: the load waits where it is, nothing more of its body read (never let go,
    // never asked again for room), until its share has grown; meanwhile it holds only what it has, so
    // that loads waiting so never keep each other waiting.
    const size_t held = std::min(heldBytes(entry), entry.room);
    budget.resize(entry.share, held);
    entry.room = held;
    entry.paused = true;
    entry.wait = Wait::Weighing;
    entry.need = need;
    for (Ask& held : entry.asks) {
        if (held.id) WebHostPlaces::shared().held(held.id, true, now());
        if (held.connection) held.connection->suspend();
    }
    pumpLater();
}

// Weighing ---------------------------------------------------------------------------------------

void WebPageResources::pumpLater() {
    if (pumpQueued_) return;
    pumpQueued_ = true;
    NSRunLoop::mainRunLoop().enqueue([weak = weak_from_this()] {
        if (auto self = weak.lock()) self->pump();
    });
}

std::vector<WebPageResources::Candidate> WebPageResources::candidates(double t) const {
    std::vector<Candidate> list;
    for (const auto& [url, entry] : entries_) {
        if (entry.state == State::NotLoaded && entry.spacing.due <= t && wantsBytes(entry) && entry.wait != Wait::Shown &&
            entry.wait != Wait::Turn) {
            // Sheets are few, small and style all of the page: they come first, beside the pictures.
            const double distance = entry.kind == Kind::StyleSheet ? -1 : WebViewBudget::distance(shown_, entry.box);
            list.push_back({distance, entry.order, url, std::nullopt, entry.kind == Kind::StyleSheet ? 0 : firstRoom(entry)});
        }
        if (entry.state == State::Loading && entry.heldAway) continue;
        if (entry.state == State::Loading && entry.paused)
            list.push_back({WebViewBudget::distance(shown_, entry.box), entry.order, url, std::nullopt, entry.need - entry.room, true});
        if (entry.state == State::Loading && entry.askAgain) {
            Candidate again{WebViewBudget::distance(shown_, entry.box), entry.order, url, std::nullopt};
            again.again = true;
            list.push_back(again);
        }
        if (entry.state != State::Kept || entry.bytes.expired()) continue;
        for (const Bitmap& bitmap : entry.bitmaps) {
            if (bitmap.state == Bitmap::State::Absent && bitmap.spacing.due <= t && near(bitmap.box))
                list.push_back({WebViewBudget::distance(shown_, bitmap.box), entry.order, url, bitmap.size, WebBitmapDecode::bytesOf(bitmap.size)});
        }
    }
    // Nearest first. An address asked again takes no place of its host, and so waits behind no first
    // ask, nor holds one up.
    std::sort(list.begin(), list.end(), [](const Candidate& a, const Candidate& b) {
        return a.distance < b.distance || (a.distance == b.distance && a.order < b.order);
    });
    return list;
}

void WebPageResources::stopWaiting() {
    auto& budget = WebViewBudget::shared();
    WebHostPlaces::shared().stopWaiting(budgetPage_);
    for (auto& [url, entry] : entries_) {
        if (entry.roomWait) budget.stopWaiting(std::exchange(entry.roomWait, 0));
        for (Bitmap& bitmap : entry.bitmaps)
            if (bitmap.roomWait) budget.stopWaiting(std::exchange(bitmap.roomWait, 0));
    }
}

void WebPageResources::pump() {
    pumpQueued_ = false;
    auto& budget = WebViewBudget::shared();
    auto& places = WebHostPlaces::shared();
    const double t = now();
    // The waits of the last weighing are weighed again with the rest.
    stopWaiting();
    const bool givingWay = givesWay();
    for (auto& [url, entry] : entries_) {
        // Shown nowhere while a shown page has pictures on their way: its line, places and room are
        // theirs, and it holds what it has under way; once none are, it goes on as it was.
        if (entry.state == State::Loading && entry.kind == Kind::Image && givingWay != entry.heldAway)
            move(url, entry, {givingWay ? Event::Type::HeldAway : Event::Type::CameBack});
        // What the budget let go is found here.
        if (entry.state == State::Kept && entry.kind == Kind::Image && entry.bytes.expired()) move(url, entry, {Event::Type::LetGo});
        for (size_t i = entry.bitmaps.size(); i-- > 0;) {
            const Bitmap& bitmap = entry.bitmaps[i];
            if (bitmap.state == Bitmap::State::Made && bitmap.image.expired()) move(url, entry, {.type = Event::Type::BitmapLetGo, .size = bitmap.size});
        }
        // Sizes neither held nor wanted are forgotten.
        std::erase_if(entry.bitmaps, [&](const Bitmap& bitmap) { return bitmap.state == Bitmap::State::Absent && !near(bitmap.box); });
        if (entry.state == State::Loading && entry.kind == Kind::Image && !entry.paused && !entry.heldAway) {
            // An ask that brought too little for a while is slow: it gives its host's place up, and goes on.
            std::vector<uint64_t> slowed;
            for (const Ask& ask : entry.asks)
                if (!ask.slow && t - ask.paceSince >= kPaceSeconds) slowed.push_back(ask.id);
            for (const uint64_t ask : slowed) move(url, entry, {.type = Event::Type::Slowed, .ask = ask});
            // Nothing for the client's minute: it failed for the network.
            std::vector<uint64_t> givenUp;
            for (const Ask& ask : entry.asks)
                if (t - ask.lastByte >= kGiveUpSeconds) givenUp.push_back(ask.id);
            for (const uint64_t ask : givenUp) move(url, entry, {.type = Event::Type::Failed, .ask = ask, .timedOut = true});
        }
        if (entry.state == State::Loading && entry.kind == Kind::Image && !entry.paused && !entry.heldAway) {
            // Nothing come of any ask for a while: its room goes back until an answer comes (which takes
            // it again before a byte of the body is read), so that loads that may never answer hold none.
            const bool headless = std::none_of(entry.asks.begin(), entry.asks.end(), [](const Ask& ask) { return ask.head; });
            if (headless && entry.room > 0 && std::all_of(entry.asks.begin(), entry.asks.end(), [&](const Ask& ask) {
                    return t - ask.lastByte >= WebHostPlaces::kQuietSeconds;
                })) {
                budget.resize(entry.share, 0);
                entry.room = 0;
            }
            // Its newest ask quiet: its host's places say whether its address is asked again now.
            entry.askAgain = !entry.asks.empty() && entry.spacing.due <= t && places.mayAsk(budgetPage_, entry.host, url, t);
        }
        rewant(entry, t);
        if (entry.kind != Kind::Image || entry.state != State::NotLoaded) continue;
        // A picture asked before: its host's places say whether it may be asked now; one not wanted now
        // is its host's to ask no more.
        if (entry.wait == Wait::None) places.retryDue(budgetPage_, entry.host, url, std::nullopt);
        else if (entry.wait == Wait::Weighing && !places.mayAsk(budgetPage_, entry.host, url, t)) entry.wait = Wait::Turn;
    }
    const auto weigh = [&](const Candidate& candidate) {
        Entry& entry = entries_.at(candidate.url);
        if (entry.kind == Kind::StyleSheet) {
            move(candidate.url, entry, {Event::Type::Placed});
            return;
        }
        if (!candidate.bitmap && !candidate.growth && !(candidate.again ? places.hasConnection(entry.host) : places.hasPlace(entry.host))) {
            if (!candidate.again) entry.wait = Wait::Place;
            places.wait(budgetPage_, entry.host, candidate.distance);
            return;
        }
        if (candidate.again) {
            move(candidate.url, entry, {Event::Type::AskedAgain});
            return;
        }
        if (candidate.bytes > budget.limit()) {
            // Told a length larger than the whole budget: past what a page may hold. (A bitmap is
            // made for a quarter of the budget at most: larger, the limit was lowered since, and the
            // page wants another size when it draws it again.)
            if (!candidate.bitmap) move(candidate.url, entry, {Event::Type::FailedForGood});
            else std::erase_if(entry.bitmaps, [&](const Bitmap& bitmap) { return bitmap.size == *candidate.bitmap; });
            return;
        }
        const uint64_t share = budget.take(claimOf(candidate));
        if (!share) return waitForRoom(candidate);
        if (place(candidate, share)) return;
        // Its bytes went for an earlier claim of this weighing: weighed again as it now is. A share
        // grown is the load's own: only a new one that found no use goes back.
        if (!candidate.growth) budget.release(share);
        pumpLater();
    };
    // Nearest first.
    for (const Candidate& candidate : candidates(t)) weigh(candidate);
    for (auto& [url, entry] : entries_) markSpare(entry);
    scheduleWake(t);
    const size_t pending = tally().pending;
    // Shown with pictures on their way, the page needs the line: the pages shown nowhere give way.
    places.setNeeds(budgetPage_, shown_.has_value() && (pending > 0 || pumpQueued_));
    // Fallen quiet: told once, unless the pump found more to weigh on the next turn.
    const bool quiet = !pumpQueued_ && pending == 0;
    if (quiet && !quiet_ && arrived_) {
        quiet_ = true;
        arrived_(Kind::Quiet, "");
        return;
    }
    quiet_ = quiet;
}

bool WebPageResources::place(const Candidate& candidate, uint64_t share) {
    Entry* entry = find(candidate.url, Kind::Image);
    if (!entry) return false;
    if (candidate.bitmap) return move(candidate.url, *entry, {.type = Event::Type::DecodePlaced, .share = share, .size = *candidate.bitmap});
    if (candidate.growth) return move(candidate.url, *entry, {.type = Event::Type::Grown, .share = share});
    return move(candidate.url, *entry, {.type = Event::Type::Placed, .share = share, .room = candidate.bytes});
}

WebViewBudget::Claim WebPageResources::claimOf(const Candidate& candidate) {
    Entry& entry = entries_.at(candidate.url);
    if (candidate.growth) {
        WebViewBudget::Claim claim{budgetPage_, WebViewBudget::Use::Body, candidate.bytes, entry.box, 0, !entry.arrived};
        claim.growing = entry.share;
        return claim;
    }
    if (!candidate.bitmap) return {budgetPage_, WebViewBudget::Use::Body, candidate.bytes, entry.box, 0, !entry.arrived};
    // A bitmap's room is never made of the bytes it is decoded from.
    return {budgetPage_, WebViewBudget::Use::Bitmap, candidate.bytes, bitmapOf(entry, *candidate.bitmap)->box, entry.share};
}

void WebPageResources::waitForRoom(const Candidate& candidate) {
    Entry& entry = entries_.at(candidate.url);
    const uint64_t wait = WebViewBudget::shared().waitForRoom(claimOf(candidate), [weak = weak_from_this(), candidate](uint64_t share) {
        if (auto self = weak.lock()) self->granted(candidate, share);
        else WebViewBudget::shared().release(share);
    });
    if (Bitmap* bitmap = candidate.bitmap ? bitmapOf(entry, *candidate.bitmap) : nullptr) {
        bitmap->wait = Wait::Room;
        bitmap->roomWait = wait;
        return;
    }
    entry.wait = Wait::Room;
    entry.roomWait = wait;
}

void WebPageResources::granted(const Candidate& candidate, uint64_t share) {
    Entry* entry = find(candidate.url, Kind::Image);
    Bitmap* bitmap = entry && candidate.bitmap ? bitmapOf(*entry, *candidate.bitmap) : nullptr;
    // A bitmap's wait is its own, gone with it: the entry's wait (its body's) is another.
    if (bitmap) bitmap->roomWait = 0;
    else if (entry && !candidate.bitmap) entry->roomWait = 0;
    bool used = false;
    if (entry && (candidate.bitmap || candidate.growth)) used = place(candidate, share);
    else if (entry && entry->state == State::NotLoaded && wantsBytes(*entry) && entry->wait != Wait::Shown && entry->wait != Wait::Turn &&
             WebHostPlaces::shared().hasPlace(entry->host) && WebHostPlaces::shared().mayAsk(budgetPage_, entry->host, candidate.url, now()))
        used = place(candidate, share);
    // A share grown is the load's own: only a new one that found no use goes back.
    if (!used && !candidate.growth) WebViewBudget::shared().release(share);
    pumpLater();
}

void WebPageResources::scheduleWake(double t) {
    // The next moment something becomes due: a resource's spacing passed, an ask brought too little
    // for long enough to give its place up, or nothing for long enough to be quiet.
    std::optional<double> next;
    const auto consider = [&](double when) {
        if (when > t && (!next || when < *next)) next = when;
    };
    for (const auto& [url, entry] : entries_) {
        if (entry.wait == Wait::Spacing) consider(entry.spacing.due);
        if (entry.state == State::Loading && entry.kind == Kind::Image && !entry.paused && !entry.heldAway) {
            consider(entry.spacing.due);
            for (const Ask& ask : entry.asks) {
                if (!ask.slow) consider(ask.paceSince + kPaceSeconds);
                consider(ask.lastByte + WebHostPlaces::kQuietSeconds);
                consider(ask.lastByte + kGiveUpSeconds);
            }
        }
        for (const Bitmap& bitmap : entry.bitmaps)
            if (bitmap.wait == Wait::Spacing) consider(bitmap.spacing.due);
    }
    if (next == wake_) return;
    NSRunLoop::mainRunLoop().cancelPreviousPerformRequestsWithTarget(this);
    wake_ = next;
    if (!next) return;
    // In the common modes: a page scrolled meanwhile still gets its pictures.
    NSRunLoop::mainRunLoop().performAfterDelay(
        this, *next - t,
        [weak = weak_from_this()] {
            if (auto self = weak.lock()) {
                self->wake_.reset();
                self->pump();
            }
        },
        {NSRunLoopCommonModes});
}
