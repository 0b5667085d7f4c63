#include "platform/uikit/WebPageResources.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <unordered_map>

#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSCachedURLResponse.h"
#include "platform/foundation/NSHTTPURLResponse.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/NSURLCache.h"
#include "platform/foundation/NSURLConnection.h"
#include "platform/foundation/NSURLRequest.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIWebView.h"
#include "platform/uikit/WebContentProcess.h"
#include "platform/uikit/WebViewBudget.h"

namespace {

// Scheme, host and port, in lower case, the port the scheme's own when none is written; empty for
// an address that is not a web one.
std::string originOf(const std::optional<NSURL>& url) {
    if (!url || url->host().empty()) return "";
    std::string scheme = url->scheme(), host = url->host();
    for (auto* text : {&scheme, &host})
        std::transform(text->begin(), text->end(), text->begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (scheme != "http" && scheme != "https") return "";
    const int port = url->port().value_or(scheme == "https" ? 443 : 80);
    return scheme + "://" + host + ":" + std::to_string(port);
}

// A length the page draws in pixels, rounded up: at least one, an unknown one (NaN) as one.
uint32_t drawnLength(double pixels) {
    if (!(pixels > 1)) return 1;
    if (pixels >= double(UINT32_MAX)) return UINT32_MAX;
    return static_cast<uint32_t>(std::ceil(pixels));
}

size_t bytesOf(ImageCodec::Size size) { return size_t{size.width} * size.height * 4; }

// The bitmap a picture of `picture` pixels is drawn with at `drawn` pixels: a copy at the drawn size
// wherever the picture is larger (a tile then lays it down pixel for pixel: shrinking a photo a little
// as a tile is drawn took a frame 20 ms and more), but in a direction the picture is drawn larger, at
// the picture's own; and never more than `most` bytes,
// both ways made smaller alike (a picture drawn larger than that is drawn from fewer pixels).
ImageCodec::Size bitmapSize(ImageCodec::Size picture, CGSize drawn, size_t most) {
    const uint64_t width = drawnLength(drawn.width), height = drawnLength(drawn.height);
    ImageCodec::Size size = picture;
    if (picture.width > width || picture.height > height)
        size = {static_cast<uint32_t>(std::min<uint64_t>(width, picture.width)),
                static_cast<uint32_t>(std::min<uint64_t>(height, picture.height))};
    if (bytesOf(size) > most) {
        const double scale = std::sqrt(static_cast<double>(most) / static_cast<double>(bytesOf(size)));
        size = {std::max<uint32_t>(1, static_cast<uint32_t>(size.width * scale)),
                std::max<uint32_t>(1, static_cast<uint32_t>(size.height * scale))};
    }
    return size;
}

// The page's rectangle as the budget measures it: nowhere known for one that is not finite.
CGRect placed(CGRect box) {
    const bool finite = std::isfinite(box.origin.x) && std::isfinite(box.origin.y) && std::isfinite(box.size.width) &&
                        std::isfinite(box.size.height);
    return finite ? CGRectStandardize(box) : CGRectNull;
}

// A status another try may mend: the server's trouble, not the picture's.
bool passes(NSInteger status) { return status >= 500 || status == 408 || status == 429; }

// The copy the connection gathers of a body of `bytes` for the URL cache, as far as it keeps one.
size_t cacheCopy(size_t bytes) { return std::min<size_t>(bytes, NSURLCache::sharedURLCache()->largestKept()); }

double now() { return Clock::current()->now(); }

// The pages alive, each told when another's load succeeds. Main thread only.
std::vector<WebPageResources*>& livePages() {
    static auto* pages = new std::vector<WebPageResources*>;
    return *pages;
}

}  // namespace

// Gathers one resource's answer, up to the most its owner takes.
class WebPageResources::Load : public NSURLConnectionDataDelegate, public std::enable_shared_from_this<Load> {
public:
    Load(std::weak_ptr<WebPageResources> owner, std::string url, size_t most, bool picture)
        : owner_(std::move(owner)), url_(std::move(url)), most_(most), picture_(picture) {}

    void didReceiveResponse(NSURLConnection& connection, const NSHTTPURLResponse& response) override {
        body_.clear();
        auto owner = owner_.lock();
        if (!owner) return;
        // Cancelling lets this delegate go: it stays alive until the end of the call.
        const auto keepAlive = shared_from_this();
        const std::optional<size_t> most = owner->answered(url_, response);
        if (!most) {
            connection.cancel();
            return;
        }
        most_ = *most;
        // Room for the whole body where its length is told: grown as it came, a phone photo's few
        // megabytes were copied again at every doubling, on the main thread.
        const long long expected = response.expectedContentLength();
        if (expected > 0) body_.reserve(static_cast<size_t>(std::min<long long>(expected, static_cast<long long>(most_))));
    }
    void didReceiveData(NSURLConnection& connection, const NSData& data) override {
        auto owner = owner_.lock();
        if (!owner) return;
        // Its owner may cancel the load, which lets this delegate go, while it is told.
        const auto keepAlive = shared_from_this();
        if (body_.size() + data.size() > most_) {
            connection.cancel();
            owner->loadFailed(url_, Event::Type::FailedForGood);
            return;
        }
        body_.insert(body_.end(), data.begin(), data.end());
        owner->cameOn(url_);
    }
    std::optional<NSCachedURLResponse> willCacheResponse(NSURLConnection&, const NSCachedURLResponse& proposed) override {
        if (!picture_) return proposed;
        // The page keeps the bytes itself, within its budget: a copy in the cache's memory would be
        // the same bytes twice, outside it.
        return NSCachedURLResponse(proposed.response(), proposed.data(), proposed.userInfo(), NSURLCacheStorageAllowedOnDiskOnly);
    }
    void connectionDidFinishLoading(NSURLConnection&) override {
        if (auto owner = owner_.lock()) owner->arrived(url_, std::move(body_));
    }
    void didFailWithError(NSURLConnection&, const NSError&) override {
        if (auto owner = owner_.lock()) owner->loadFailed(url_, Event::Type::Failed);
    }

private:
    std::weak_ptr<WebPageResources> owner_;
    std::string url_;
    size_t most_;
    bool picture_;
    NSData body_;
};

WebPageResources::WebPageResources(std::string userAgent, std::string pageURL, const WebPageLimits& limits,
                                   Arrived arrived)
    : userAgent_(std::move(userAgent)), pageOrigin_(originOf(NSURL::URLWithString(pageURL))), limits_(limits),
      arrived_(std::move(arrived)), budgetPage_(WebViewBudget::shared().addPage()) {
    livePages().push_back(this);
}

WebPageResources::~WebPageResources() {
    std::erase(livePages(), this);
    for (auto& [url, entry] : entries_) {
        if (entry.connection) entry.connection->cancel();
        for (const Bitmap& bitmap : entry.bitmaps)
            if (bitmap.ticket) WebContentProcess::shared().cancel(bitmap.ticket);
    }
    NSRunLoop::mainRunLoop().cancelPreviousPerformRequestsWithTarget(this);
    // Its shares, the memory the budget holds for it and its wait go with it.
    WebViewBudget::shared().removePage(budgetPage_);
}

void WebPageResources::load(const std::string& url, Kind kind, CGRect box) {
    if (const auto found = entries_.find(url); found != entries_.end()) {
        Entry& entry = found->second;
        if (entry.kind == kind && CGRectIsNull(entry.box)) entry.box = placed(box);
        return;
    }
    if (entries_.size() >= limits_.resources || kind == Kind::Drawable || kind == Kind::Quiet) return;
    const std::string origin = originOf(NSURL::URLWithString(url));
    if (origin.empty()) return;
    Entry& entry = entries_[url];
    entry.kind = kind;
    entry.order = ++named_;
    entry.host = origin;
    entry.box = placed(box);
    // Once the turn that named them is over, so that the nearest of all an answer names comes first.
    pumpLater();
}

WebPageResources::Entry* WebPageResources::find(const std::string& url, Kind kind) {
    const auto found = entries_.find(url);
    return found != entries_.end() && found->second.kind == kind ? &found->second : nullptr;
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
    const ImageCodec::Size size = bitmapSize(entry->size, drawnPixels, budget.limit() / 4);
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
    if (!bitmap) {
        // Wanted from now on, while it is drawn near where the page shows.
        Bitmap& wanted = entry->bitmaps.emplace_back();
        wanted.size = size;
        wanted.box = at;
        pumpLater();
        return nullptr;
    }
    const bool wasNear = near(bitmap->box);
    bitmap->box = at;
    if (bitmap->state == Bitmap::State::Absent && !wasNear) pumpLater();
    return nullptr;
}

void WebPageResources::setShown(std::optional<CGRect> visible) {
    const std::optional<CGRect> shown = visible ? std::optional<CGRect>(placed(*visible)) : std::nullopt;
    const bool moved = shown.has_value() != shown_.has_value() || (shown && !CGRectEqualToRect(*shown, *shown_));
    shown_ = shown;
    WebViewBudget::shared().setShown(budgetPage_, shown_);
    if (!moved) return;
    // Hidden, the page wants nothing it has not drawn since.
    if (!shown_) {
        for (auto& [url, entry] : entries_)
            std::erase_if(entry.bitmaps, [](const Bitmap& bitmap) { return bitmap.state == Bitmap::State::Absent; });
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

size_t WebPageResources::loadsPending() const {
    size_t pending = retriesWaiting();
    for (const auto& [url, entry] : entries_) {
        pending += entry.state == State::Loading && !entry.paused;
        for (const Bitmap& bitmap : entry.bitmaps) pending += bitmap.state == Bitmap::State::Decoding;
    }
    if (!pumpQueued_) return pending + waitingForPlace_;
    // What the next weighing places is on its way too (a retry fallen due is counted already).
    for (const Candidate& candidate : candidates(now())) {
        const Entry& entry = entries_.at(candidate.url);
        if (candidate.growth) pending += 1;
        else if (candidate.bitmap)
            for (const Bitmap& bitmap : entry.bitmaps) pending += bitmap.size == *candidate.bitmap && !unweighed(bitmap.spacing);
        else pending += !unweighed(entry.spacing);
    }
    return pending;
}

bool WebPageResources::unweighed(const Spacing& spacing) const {
    // Due later, or due but not weighed since (the wake that asks it again has not run yet).
    return spacing.due > std::min(now(), weighed_);
}

size_t WebPageResources::retriesWaiting() const {
    size_t waiting = 0;
    for (const auto& [url, entry] : entries_) {
        waiting += entry.state == State::NotLoaded && unweighed(entry.spacing) && wantsBytes(entry);
        if (entry.state != State::Kept) continue;
        for (const Bitmap& bitmap : entry.bitmaps)
            waiting += bitmap.state == Bitmap::State::Absent && unweighed(bitmap.spacing) && near(bitmap.box);
    }
    return waiting;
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

size_t WebPageResources::mostBody(const Entry& entry) const {
    if (entry.kind == Kind::StyleSheet) return limits_.styleSheetBytes;
    if (entry.told) return *entry.told;
    // Untold, as long as a picture may be, and no longer than the whole budget holds.
    const size_t limit = WebViewBudget::shared().limit();
    size_t most = limits_.imageBytes;
    if (most + cacheCopy(most) > limit) most = limit - std::min(limit / 2, cacheCopy(limit));
    return most;
}

size_t WebPageResources::firstRoom(const Entry& entry) const {
    // Told by an answer before, its whole length; else a start, grown as the answer tells or brings
    // more.
    const size_t bytes = entry.told ? *entry.told : std::min({kRoomAhead, limits_.imageBytes, WebViewBudget::shared().limit() / 4});
    return bytes + cacheCopy(bytes);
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
    // No room for it now: the answer waits where it is, nothing of its body read (never let go,
    // never asked again for room), until its share has grown; meanwhile it holds no room, so that
    // loads waiting so never keep each other waiting.
    budget.resize(entry.share, 0);
    entry.room = 0;
    entry.paused = true;
    entry.need = need;
    if (entry.connection) entry.connection->suspend();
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
        if (entry.state == State::NotLoaded && entry.spacing.due <= t && wantsBytes(entry)) {
            // Sheets are few, small and style all of the page: they come first, beside the pictures.
            const double distance = entry.kind == Kind::StyleSheet ? -1 : WebViewBudget::distance(shown_, entry.box);
            list.push_back({distance, entry.order, url, std::nullopt, entry.kind == Kind::StyleSheet ? 0 : firstRoom(entry)});
        }
        if (entry.state == State::Loading && entry.paused)
            list.push_back({WebViewBudget::distance(shown_, entry.box), entry.order, url, std::nullopt, entry.need - entry.room, true});
        if (entry.state != State::Kept || entry.bytes.expired()) continue;
        for (const Bitmap& bitmap : entry.bitmaps) {
            if (bitmap.state == Bitmap::State::Absent && bitmap.spacing.due <= t && near(bitmap.box))
                list.push_back({WebViewBudget::distance(shown_, bitmap.box), entry.order, url, bitmap.size, bytesOf(bitmap.size)});
        }
    }
    std::sort(list.begin(), list.end(), [](const Candidate& a, const Candidate& b) {
        return a.distance < b.distance || (a.distance == b.distance && a.order < b.order);
    });
    return list;
}

void WebPageResources::pump() {
    pumpQueued_ = false;
    auto& budget = WebViewBudget::shared();
    const double t = now();
    weighed_ = t;
    // The page's wait was for what was nearest then: it is weighed again with the rest.
    if (wait_) budget.stopWaiting(std::exchange(wait_, 0));
    waitingFor_.reset();
    // What the budget let go is found here.
    for (auto& [url, entry] : entries_) {
        if (entry.state == State::Kept && entry.kind == Kind::Image && entry.bytes.expired()) move(url, entry, {Event::Type::LetGo});
        for (size_t i = entry.bitmaps.size(); i-- > 0;) {
            const Bitmap& bitmap = entry.bitmaps[i];
            if (bitmap.state == Bitmap::State::Made && bitmap.image.expired()) move(url, entry, {.type = Event::Type::BitmapLetGo, .size = bitmap.size});
        }
        // Sizes neither held nor wanted are forgotten.
        std::erase_if(entry.bitmaps, [&](const Bitmap& bitmap) { return bitmap.state == Bitmap::State::Absent && !near(bitmap.box); });
    }
    const std::vector<Candidate> list = candidates(t);
    std::unordered_map<std::string, size_t> loading, asking;
    for (const auto& [url, entry] : entries_) loading[entry.host] += entry.state == State::Loading && entry.kind == Kind::Image;
    for (const Candidate& candidate : list) {
        const Entry& entry = entries_.at(candidate.url);
        asking[entry.host] += !candidate.bitmap && !candidate.growth && entry.kind == Kind::Image;
    }
    // A load that brings nothing gives its place to one that waits for it.
    for (auto& [url, entry] : entries_) {
        if (entry.state != State::Loading || entry.kind != Kind::Image || entry.paused || t - entry.lastByte < kStallSeconds) continue;
        if (loading[entry.host] + asking[entry.host] <= kLoadsPerHost) continue;
        move(url, entry, {Event::Type::Stalled});
        --loading[entry.host];
    }
    waitingForPlace_ = 0;
    waitingForRoom_ = 0;
    for (const Candidate& candidate : list) {
        Entry& entry = entries_.at(candidate.url);
        if (entry.kind == Kind::StyleSheet) {
            move(candidate.url, entry, {Event::Type::Placed});
            continue;
        }
        // Behind the nearest that waits for room: those farther would take room from no nearer.
        if (wait_) {
            ++waitingForRoom_;
            continue;
        }
        if (!candidate.bitmap && !candidate.growth && loading[entry.host] >= kLoadsPerHost) {
            ++waitingForPlace_;
            continue;
        }
        if (candidate.bytes > budget.limit()) {
            // Told a length larger than the whole budget: past what a page may hold. (A bitmap is
            // made for a quarter of the budget at most: larger, the limit was lowered since.)
            if (!candidate.bitmap) move(candidate.url, entry, {Event::Type::FailedForGood});
            continue;
        }
        const uint64_t share = budget.take(claimOf(candidate));
        if (!share) {
            waitForRoom(candidate);
            ++waitingForRoom_;
            continue;
        }
        // A share grown is the load's own: only a new one that found no use goes back.
        if (!place(candidate, share) && !candidate.growth) budget.release(share);
        else if (!candidate.bitmap && !candidate.growth) ++loading[entry.host];
    }
    scheduleWake(t);
    // Fallen quiet: told once, unless the pump found more to weigh on the next turn.
    const bool quiet = !pumpQueued_ && loadsPending() == retriesWaiting();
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
    waitingFor_ = candidate;
    wait_ = WebViewBudget::shared().waitForRoom(
        claimOf(candidate),
        [weak = weak_from_this()](uint64_t share) {
            if (auto self = weak.lock()) self->granted(share);
            else WebViewBudget::shared().release(share);
        });
}

void WebPageResources::granted(uint64_t share) {
    wait_ = 0;
    const std::optional<Candidate> candidate = std::exchange(waitingFor_, std::nullopt);
    Entry* entry = candidate ? find(candidate->url, Kind::Image) : nullptr;
    bool used = false;
    if (entry && (candidate->bitmap || candidate->growth)) {
        used = place(*candidate, share);
    } else if (entry && wantsBytes(*entry)) {
        const size_t loading = static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), [&](const auto& other) {
            return other.second.state == State::Loading && other.second.kind == Kind::Image && other.second.host == entry->host;
        }));
        if (loading < kLoadsPerHost) used = place(*candidate, share);
    }
    // A share grown is the load's own: only a new one that found no use goes back.
    if (!used && !(candidate && candidate->growth)) WebViewBudget::shared().release(share);
    pumpLater();
}

void WebPageResources::scheduleWake(double t) {
    // The next moment something becomes due: a resource's spacing passed, a load stalled long
    // enough for another of its host to take its place.
    std::optional<double> next;
    const auto consider = [&](double when) {
        if (when > t && (!next || when < *next)) next = when;
    };
    for (const auto& [url, entry] : entries_) {
        if (entry.state == State::NotLoaded && wantsBytes(entry)) consider(entry.spacing.due);
        if (entry.state == State::Loading && entry.kind == Kind::Image && waitingForPlace_ && !entry.paused)
            consider(entry.lastByte + kStallSeconds);
        for (const Bitmap& bitmap : entry.bitmaps)
            if (bitmap.state == Bitmap::State::Absent && near(bitmap.box)) consider(bitmap.spacing.due);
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

void WebPageResources::anotherLoadSucceeded() {
    const double t = now();
    for (WebPageResources* page : livePages()) {
        bool hurried = false;
        for (auto& [url, entry] : page->entries_) {
            Spacing& spacing = entry.spacing;
            // Once for each run of failures: a host that stays down is not asked at every success of
            // another.
            if (entry.state != State::NotLoaded || spacing.hurried || spacing.due <= t) continue;
            spacing.due = t;
            spacing.hurried = hurried = true;
        }
        if (hurried) page->pumpLater();
    }
}

// From the loads and decodes ---------------------------------------------------------------------

std::optional<size_t> WebPageResources::answered(const std::string& url, const NSHTTPURLResponse& response) {
    const auto found = entries_.find(url);
    if (found == entries_.end() || found->second.state != State::Loading) return std::nullopt;
    Entry& entry = found->second;
    const NSInteger status = response.statusCode();
    if (status < 200 || status > 299) {
        move(url, entry, {passes(status) ? Event::Type::Failed : Event::Type::FailedForGood});
        return std::nullopt;
    }
    // A length told of a body sent compressed is not the length it comes to.
    const auto encoding = response.valueForHTTPHeaderField("Content-Encoding");
    const bool plain = !encoding || encoding->empty() || *encoding == "identity";
    const long long told = plain ? response.expectedContentLength() : -1;
    Event event{Event::Type::Answered};
    if (told >= 0) event.told = static_cast<size_t>(told);
    if (!move(url, entry, std::move(event))) return std::nullopt;
    return mostBody(entry);
}

void WebPageResources::cameOn(const std::string& url) {
    if (const auto found = entries_.find(url); found != entries_.end()) move(url, found->second, {Event::Type::CameOn});
}

void WebPageResources::arrived(const std::string& url, NSData body) {
    if (const auto found = entries_.find(url); found != entries_.end()) move(url, found->second, {.type = Event::Type::Arrived, .body = std::move(body)});
}

void WebPageResources::loadFailed(const std::string& url, Event::Type type) {
    if (const auto found = entries_.find(url); found != entries_.end()) move(url, found->second, {type});
}

void WebPageResources::decoded(const std::string& url, ImageCodec::Size size, uint64_t decode, std::shared_ptr<UIImage> image,
                               bool stopped) {
    Entry* entry = find(url, Kind::Image);
    if (!entry) return;
    move(url, *entry, {.type = stopped ? Event::Type::DecodeStopped : Event::Type::Decoded, .size = size, .decode = decode, .image = std::move(image)});
}

// The machine ------------------------------------------------------------------------------------

bool WebPageResources::move(const std::string& url, Entry& entry, Event event) {
    auto& budget = WebViewBudget::shared();
    using Type = Event::Type;
    const bool picture = entry.kind == Kind::Image;
    switch (event.type) {
    case Type::Placed:
        if (entry.state != State::NotLoaded) return false;
        entry.state = State::Loading;
        entry.share = event.share;
        entry.room = event.room;
        entry.paused = false;
        entry.lastByte = now();
        startLoad(url, entry);
        return true;

    case Type::Answered: {
        if (entry.state != State::Loading) return false;
        entry.lastByte = now();
        if (event.told && *event.told > (picture ? limits_.imageBytes : limits_.styleSheetBytes)) {
            move(url, entry, {Type::FailedForGood});
            return false;
        }
        if (event.told) entry.told = event.told;
        if (!picture) return true;
        // The whole body's room, before any of it is read: its length told, or untold, the most it
        // may be.
        const size_t most = mostBody(entry);
        const size_t need = most + cacheCopy(most);
        if (need > budget.limit()) {
            move(url, entry, {Type::FailedForGood});
            return false;
        }
        fitRoom(entry, need);
        return true;
    }

    case Type::CameOn:
        if (entry.state != State::Loading) return false;
        entry.lastByte = now();
        return true;

    case Type::Grown:
        if (entry.state != State::Loading || !entry.paused) return false;
        entry.paused = false;
        entry.room = entry.need;
        entry.lastByte = now();
        if (entry.connection) entry.connection->resume();
        return true;

    case Type::Arrived: {
        if (entry.state != State::Loading) return false;
        entry.connection.reset();
        entry.spacing = {};
        if (!picture) {
            entry.state = State::Kept;
            entry.arrived = true;
            entry.styleSheet.assign(event.body.begin(), event.body.end());
            arrivals_.push_back(url);
            if (arrived_) arrived_(Kind::StyleSheet, url);
            anotherLoadSucceeded();
            return true;
        }
        // The header alone says how large the picture is, and whether it may be drawn at all; another
        // picture under the same address would not be the one the page was laid out with.
        const std::optional<ImageCodec::Size> size = ImageCodec::headerSize(event.body);
        anotherLoadSucceeded();
        if (!size || (entry.arrived && *size != entry.size)) {
            giveUp(entry);
            return false;
        }
        entry.state = State::Kept;
        entry.room = 0;
        budget.resize(entry.share, event.body.size());
        auto bytes = std::make_shared<const NSData>(std::move(event.body));
        entry.bytes = bytes;
        budget.hold(entry.share, std::move(bytes), WebViewBudget::Use::Bytes);
        budget.drawn(entry.share, entry.box);
        pumpLater();
        if (entry.arrived) return true;
        entry.arrived = true;
        entry.size = *size;
        arrivals_.push_back(url);
        if (arrived_) arrived_(Kind::Image, url);
        return true;
    }

    case Type::Failed:
    case Type::Stalled:
        if (entry.state != State::Loading) return false;
        stopLoad(entry);
        entry.state = State::NotLoaded;
        entry.spacing.failed(now());
        pumpLater();
        return true;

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
        bitmap->share = event.share;
        bitmap->decode = ++decodes_;
        // The bytes stay until the decode has them no more, whatever else wants room.
        budget.read(entry.share);
        startDecode(url, entry, *bitmap);
        return true;
    }

    case Type::Decoded:
    case Type::DecodeStopped: {
        Bitmap* bitmap = bitmapOf(entry, event.size);
        if (!bitmap || bitmap->state != Bitmap::State::Decoding || bitmap->decode != event.decode) return false;
        if (entry.state == State::Kept) budget.unread(entry.share);
        bitmap->ticket = 0;
        if (event.type == Type::DecodeStopped) {
            // Nothing says the picture was at fault (a phone ends page processes for memory).
            budget.release(std::exchange(bitmap->share, 0));
            bitmap->state = Bitmap::State::Absent;
            bitmap->spacing.failed(now());
            pumpLater();
            return true;
        }
        if (!event.image) {
            // Bytes that do not decode as their header said, or take past what a decode may spend.
            giveUp(entry);
            return true;
        }
        bitmap->state = Bitmap::State::Made;
        bitmap->spacing = {};
        bitmap->image = event.image;
        budget.hold(bitmap->share, event.image, WebViewBudget::Use::Bitmap);
        budget.drawn(bitmap->share, bitmap->box);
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

void WebPageResources::startLoad(const std::string& url, Entry& entry) {
    const auto address = NSURL::URLWithString(url);
    NSURLRequest request(address);
    request.setValue(entry.host == pageOrigin_ ? userAgent_ : UIWebView::defaultUserAgent(), "User-Agent");
    entry.connection = NSURLConnection::connectionWithRequest(
        request, std::make_shared<Load>(weak_from_this(), url, mostBody(entry), entry.kind == Kind::Image));
}

void WebPageResources::stopLoad(Entry& entry) {
    if (const auto connection = std::move(entry.connection)) connection->cancel();
    WebViewBudget::shared().release(std::exchange(entry.share, 0));
    entry.room = 0;
    entry.paused = false;
}

// Bytes that are no picture, or do not decode as their header said, or come back as another
// picture, or a picture past its limits: it draws no more.
void WebPageResources::giveUp(Entry& entry) {
    auto& budget = WebViewBudget::shared();
    stopLoad(entry);
    for (Bitmap& bitmap : entry.bitmaps) {
        if (bitmap.ticket) WebContentProcess::shared().cancel(bitmap.ticket);
        budget.release(bitmap.share);
    }
    entry.bitmaps.clear();
    entry.bytes.reset();
    entry.state = State::GivenUp;
    // A place of its host may have come free.
    pumpLater();
}

void WebPageResources::startDecode(const std::string& url, Entry& entry, Bitmap& bitmap) {
    // Another page may hold this very bitmap already: the same picture opened twice. Its bytes are
    // weighed off the main thread.
    DispatchQueue::global()->async([weak = weak_from_this(), url, bytes = entry.bytes.lock(), size = bitmap.size, decode = bitmap.decode] {
        auto key = std::make_shared<const WebSharedBitmaps::Key>(WebSharedBitmaps::keyFor(url, *bytes, size));
        auto same = WebSharedBitmaps::shared().find(*key);
        DispatchQueue::main()->async([weak, url, bytes, size, decode, key, same = std::move(same)]() mutable {
            auto self = weak.lock();
            if (!self) return;
            if (same) return self->decoded(url, size, decode, std::move(same), false);
            self->decodeInProcess(url, size, decode, std::move(bytes), std::move(key));
        });
    });
}

void WebPageResources::decodeInProcess(const std::string& url, ImageCodec::Size size, uint64_t decode,
                                       std::shared_ptr<const NSData> bytes, std::shared_ptr<const WebSharedBitmaps::Key> key) {
    const auto under = [&]() -> Bitmap* {
        Entry* entry = find(url, Kind::Image);
        Bitmap* bitmap = entry ? bitmapOf(*entry, size) : nullptr;
        return bitmap && bitmap->state == Bitmap::State::Decoding && bitmap->decode == decode ? bitmap : nullptr;
    };
    if (!under()) return;
    const uint64_t ticket = WebContentProcess::shared().decode(
        std::move(bytes), size.width, size.height, WebContentProcess::cpuSecondsFor(limits_.pictureCpuSeconds),
        [weak = weak_from_this(), url, size, decode, key](WebContentProcess::Outcome outcome) {
            auto self = weak.lock();
            if (!self) return;
            using Failure = WebContentProcess::Failure;
            if (outcome.picture) WebSharedBitmaps::shared().add(*key, outcome.picture);
            const bool stopped = outcome.failure == Failure::StoppedFromOutside || outcome.failure == Failure::CannotStart;
            self->decoded(url, size, decode, std::move(outcome.picture), stopped);
        });
    // The answer may have come already (no process could be started): the bitmap is looked for again.
    if (Bitmap* bitmap = under()) bitmap->ticket = ticket;
}
