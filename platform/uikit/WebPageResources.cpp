#include "platform/uikit/WebPageResources.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSHTTPURLResponse.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/NSURLCache.h"
#include "platform/foundation/NSURLConnection.h"
#include "platform/foundation/NSURLRequest.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIWebView.h"
#include "platform/uikit/WebContentProcess.h"
#include "platform/uikit/WebSharedBitmaps.h"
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

bool isWebURL(const std::optional<NSURL>& url) {
    if (!url) return false;
    std::string scheme = url->scheme();
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    return scheme == "http" || scheme == "https";
}

// A length the page draws in pixels, rounded up: at least one, an unknown one (NaN) as one.
uint32_t drawnLength(double pixels) {
    if (!(pixels > 1)) return 1;
    if (pixels >= double(UINT32_MAX)) return UINT32_MAX;
    return static_cast<uint32_t>(std::ceil(pixels));
}

size_t bytesOf(ImageCodec::Size size) { return size_t{size.width} * size.height * 4; }

// The bitmap a picture of `picture` pixels is drawn with at `drawn` pixels: the picture itself up to
// twice that size (drawing it shrinks it well enough), else a copy at the drawn size, but in a
// direction the picture is drawn larger, at the picture's own; and never more than `most` bytes,
// both ways made smaller alike (a picture drawn larger than that is drawn from fewer pixels).
ImageCodec::Size bitmapSize(ImageCodec::Size picture, CGSize drawn, size_t most) {
    const uint64_t width = drawnLength(drawn.width), height = drawnLength(drawn.height);
    ImageCodec::Size size = picture;
    if (picture.width > 2 * width || picture.height > 2 * height)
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

// What a body of `bytes` takes while it comes: itself, and the copy the connection gathers for the
// URL cache, as far as the cache keeps one answer.
size_t bodyShare(size_t bytes) { return bytes + std::min<size_t>(bytes, NSURLCache::sharedURLCache()->largestKept()); }

}  // namespace

// Gathers one resource's answer, up to its byte limit.
class WebPageResources::Load : public NSURLConnectionDataDelegate, public std::enable_shared_from_this<Load> {
public:
    Load(std::weak_ptr<WebPageResources> owner, std::string url, size_t limit)
        : owner_(std::move(owner)), url_(std::move(url)), limit_(limit) {}

    void didReceiveResponse(NSURLConnection& connection, const NSHTTPURLResponse& response) override {
        body_.clear();
        auto owner = owner_.lock();
        if (!owner) return;
        // Cancelling lets this delegate go: it stays alive until the end of the call.
        const auto keepAlive = shared_from_this();
        if (!owner->responded(url_, response)) {
            connection.cancel();
            return;
        }
        // Room for the whole body where its length is told: grown as it came, a phone photo's few
        // megabytes were copied again at every doubling, on the main thread.
        const long long expected = response.expectedContentLength();
        if (expected > 0) body_.reserve(static_cast<size_t>(std::min<long long>(expected, static_cast<long long>(limit_))));
    }
    void didReceiveData(NSURLConnection& connection, const NSData& data) override {
        if (body_.size() + data.size() <= limit_) {
            body_.insert(body_.end(), data.begin(), data.end());
            return;
        }
        const auto keepAlive = shared_from_this();
        connection.cancel();
        if (auto owner = owner_.lock()) owner->failed(url_, true);
    }
    void connectionDidFinishLoading(NSURLConnection&) override {
        if (auto owner = owner_.lock()) owner->loaded(url_, std::move(body_));
    }
    void didFailWithError(NSURLConnection&, const NSError&) override {
        if (auto owner = owner_.lock()) owner->failed(url_, false);
    }

private:
    std::weak_ptr<WebPageResources> owner_;
    std::string url_;
    size_t limit_;
    NSData body_;
};

WebPageResources::WebPageResources(std::string userAgent, std::string pageURL, const WebPageLimits& limits,
                                   Arrived arrived)
    : userAgent_(std::move(userAgent)), pageOrigin_(originOf(NSURL::URLWithString(pageURL))), limits_(limits),
      arrived_(std::move(arrived)), budgetPage_(WebViewBudget::shared().addPage()) {}

WebPageResources::~WebPageResources() {
    for (auto& [url, entry] : entries_) {
        if (entry.connection) entry.connection->cancel();
        for (const Bitmap& bitmap : entry.bitmaps)
            if (bitmap.decode) WebContentProcess::shared().cancel(bitmap.decode);
    }
    NSRunLoop::mainRunLoop().cancelPreviousPerformRequestsWithTarget(this);
    WebViewBudget::shared().removePage(budgetPage_);
}

void WebPageResources::load(const std::string& url, Kind kind, CGRect box) {
    if (const auto found = entries_.find(url); found != entries_.end()) {
        Entry& entry = found->second;
        if (entry.kind == kind && CGRectIsNull(entry.box)) entry.box = placed(box);
        return;
    }
    if (entries_.size() >= limits_.resources || kind == Kind::Drawable) return;
    if (!isWebURL(NSURL::URLWithString(url))) return;
    Entry& entry = entries_[url];
    entry.kind = kind;
    entry.order = ++named_;
    entry.box = placed(box);
    // A page's sheets are few and style all of it: they come at once.
    if (kind == Kind::StyleSheet) return startLoad(url, entry);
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

const std::string* WebPageResources::styleSheet(const std::string& url) const {
    const Entry* entry = find(url, Kind::StyleSheet);
    return entry && entry->arrived ? &entry->styleSheet : nullptr;
}

std::shared_ptr<UIImage> WebPageResources::image(const std::string& url) const {
    const Entry* entry = find(url, Kind::Image);
    if (!entry || !entry->arrived) return nullptr;
    for (const Bitmap& bitmap : entry->bitmaps)
        if (bitmap.image && bitmap.size == entry->size) return bitmap.image;
    return nullptr;
}

std::shared_ptr<UIImage> WebPageResources::drawable(const std::string& url, CGSize drawnPixels, CGRect box) {
    Entry* entry = find(url, Kind::Image);
    if (!entry || !entry->arrived || entry->broken) return nullptr;
    auto& budget = WebViewBudget::shared();
    const ImageCodec::Size size = bitmapSize(entry->size, drawnPixels, budget.limit() / 4);
    // Sizes let go and not asked for since are forgotten.
    std::erase_if(entry->bitmaps, [](const Bitmap& bitmap) { return !bitmap.image && !bitmap.making; });
    auto bitmap = std::find_if(entry->bitmaps.begin(), entry->bitmaps.end(),
                               [&](const Bitmap& held) { return held.size == size; });
    if (bitmap == entry->bitmaps.end()) {
        entry->bitmaps.emplace_back().size = size;
        bitmap = entry->bitmaps.end() - 1;
    }
    bitmap->box = placed(box);
    entry->box = bitmap->box;
    if (entry->bytesHeld) budget.drawn(entry->bytesHeld, entry->box);
    if (bitmap->image) {
        budget.drawn(bitmap->held, bitmap->box);
        return bitmap->image;
    }
    if (!bitmap->making) {
        bitmap->making = true;
        make(url, *entry, *bitmap);
    } else if (!entry->bytes && entry->loading == Loading::None) {
        // Its bytes went after it was first wanted: asked again now that it is drawn again.
        make(url, *entry, *bitmap);
    }
    return nullptr;
}

void WebPageResources::setShown(std::optional<CGRect> visible) {
    const std::optional<CGRect> shown = visible ? std::optional<CGRect>(placed(*visible)) : std::nullopt;
    const bool moved = shown.has_value() != shown_.has_value() || (shown && !CGRectEqualToRect(*shown, *shown_));
    shown_ = shown;
    WebViewBudget::shared().setShown(budgetPage_, shown_);
    if (!moved || !wait_) return;
    // What is nearest has changed: the page's wait is for it now.
    WebViewBudget::shared().stopWaiting(std::exchange(wait_, 0));
    NSRunLoop::mainRunLoop().enqueue([weak = weak_from_this()] {
        if (auto self = weak.lock(); self && !self->wait_) self->roomCame();
    });
}

size_t WebPageResources::picturesDecoded() const {
    return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), [](const auto& entry) {
        const auto& bitmaps = entry.second.bitmaps;
        return std::any_of(bitmaps.begin(), bitmaps.end(), [](const Bitmap& bitmap) { return bitmap.image != nullptr; });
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
    const size_t loads = static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), [](const auto& pair) {
        const Entry& entry = pair.second;
        return entry.loading == Loading::Coming || entry.loading == Loading::Spaced ||
               (entry.loading == Loading::Waiting && !entry.waitsForRoom);
    }));
    return loads + decoding_;
}

size_t WebPageResources::retriesWaiting() const {
    return static_cast<size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const auto& pair) { return pair.second.loading == Loading::Spaced; }));
}

size_t WebPageResources::waitingForRoom() const {
    size_t waiting = 0;
    for (const auto& [url, entry] : entries_) {
        waiting += entry.loading == Loading::Waiting && entry.waitsForRoom;
        for (const Bitmap& bitmap : entry.bitmaps) waiting += bitmap.waitsForRoom;
    }
    return waiting;
}

// Loads --------------------------------------------------------------------------------------------

void WebPageResources::pumpLater() {
    if (pumpQueued_) return;
    pumpQueued_ = true;
    // Once the turn that named them is over, so that the nearest of all an answer names comes first.
    NSRunLoop::mainRunLoop().enqueue([weak = weak_from_this()] {
        if (auto self = weak.lock()) self->pump();
    });
}

void WebPageResources::pump() {
    pumpQueued_ = false;
    size_t coming = 0;
    std::vector<std::pair<std::pair<double, uint64_t>, std::string>> waiting;
    for (auto& [url, entry] : entries_) {
        if (entry.kind != Kind::Image) continue;
        if (entry.loading == Loading::Coming) ++coming;
        if (entry.loading != Loading::Waiting) continue;
        entry.waitsForRoom = false;
        waiting.push_back({{WebViewBudget::distance(shown_, entry.box), entry.order}, url});
    }
    std::sort(waiting.begin(), waiting.end());
    bool noRoom = false;
    for (const auto& [rank, url] : waiting) {
        if (noRoom) {
            // Behind the nearest, which waits for room: those farther would take room from no nearer.
            find(url, Kind::Image)->waitsForRoom = true;
            continue;
        }
        if (coming >= kLoadsAtOnce) break;
        Entry* entry = find(url, Kind::Image);
        if (!entry || entry->loading != Loading::Waiting) continue;
        // Its length known from an answer before, its share is taken before it comes again.
        if (entry->told && !entry->body) {
            const size_t share = bodyShare(*entry->told);
            entry->body = WebViewBudget::shared().take(
                {budgetPage_, WebViewBudget::Use::Body, share, entry->box, [weak = weak_from_this(), url = url] {
                     if (auto self = weak.lock()) self->letBodyGo(url);
                 }});
            if (!entry->body) {
                entry->waitsForRoom = noRoom = true;
                waitForRoom(entry->box, share);
                continue;
            }
        }
        startLoad(url, *entry);
        ++coming;
    }
}

void WebPageResources::startLoad(const std::string& url, Entry& entry) {
    const auto address = NSURL::URLWithString(url);
    NSURLRequest request(address);
    const std::string origin = originOf(address);
    request.setValue(!origin.empty() && origin == pageOrigin_ ? userAgent_ : UIWebView::defaultUserAgent(), "User-Agent");
    const size_t limit = entry.kind == Kind::Image ? limits_.imageBytes : limits_.styleSheetBytes;
    entry.loading = Loading::Coming;
    entry.waitsForRoom = false;
    entry.connection = NSURLConnection::connectionWithRequest(request, std::make_shared<Load>(weak_from_this(), url, limit));
}

void WebPageResources::stopLoad(Entry& entry) {
    if (const auto connection = std::move(entry.connection)) connection->cancel();
    entry.loading = Loading::None;
}

bool WebPageResources::responded(const std::string& url, const NSHTTPURLResponse& response) {
    Entry* entry = entries_.count(url) ? &entries_.at(url) : nullptr;
    if (!entry || entry->loading != Loading::Coming) return false;
    const NSInteger status = response.statusCode();
    if (status < 200 || status > 299) {
        failed(url, !passes(status));
        return false;
    }
    // A length told of a body sent compressed is not the length it comes to.
    const auto encoding = response.valueForHTTPHeaderField("Content-Encoding");
    const bool plain = !encoding || encoding->empty() || *encoding == "identity";
    const long long told = plain ? response.expectedContentLength() : -1;
    const size_t limit = entry->kind == Kind::Image ? limits_.imageBytes : limits_.styleSheetBytes;
    if (told > static_cast<long long>(limit)) {
        failed(url, true);
        return false;
    }
    if (entry->kind != Kind::Image) return true;
    if (told >= 0) entry->told = static_cast<size_t>(told);
    const size_t share = bodyShare(told >= 0 ? static_cast<size_t>(told) : limit);
    auto& budget = WebViewBudget::shared();
    if (entry->body) {
        // Taken for the length an answer before told: this one's may differ.
        budget.shrink(entry->body, share);
        if (entry->told && bodyShare(*entry->told) == share) return true;
        budget.release(entry->body);
        entry->body = 0;
    }
    entry->body = budget.take({budgetPage_, WebViewBudget::Use::Body, share, entry->box, [weak = weak_from_this(), url] {
                                   if (auto self = weak.lock()) self->letBodyGo(url);
                               }});
    if (entry->body) return true;
    // No room for it now: it comes again once there is, its share taken first.
    entry->connection.reset();
    entry->loading = Loading::Waiting;
    pumpLater();
    return false;
}

// The budget took the share of a body on its way back, for something nearer the screen: its load
// stops and waits its turn again.
void WebPageResources::letBodyGo(const std::string& url) {
    Entry* entry = find(url, Kind::Image);
    if (!entry) return;
    entry->body = 0;
    stopLoad(*entry);
    entry->loading = Loading::Waiting;
    pumpLater();
}

void WebPageResources::loaded(const std::string& url, NSData body) {
    const auto found = entries_.find(url);
    if (found == entries_.end() || found->second.loading != Loading::Coming) return;
    Entry& entry = found->second;
    entry.connection.reset();
    entry.loading = Loading::None;
    entry.failures = 0;
    if (entry.kind == Kind::StyleSheet) {
        entry.arrived = true;
        entry.styleSheet.assign(body.begin(), body.end());
        arrivals_.push_back(url);
        if (arrived_) arrived_(Kind::StyleSheet, url);
        return;
    }
    pumpLater();
    // The header alone says how large the picture is, and whether it may be drawn at all.
    const std::optional<ImageCodec::Size> size = ImageCodec::headerSize(body);
    if (entry.arrived) {
        // Another picture under the same address would not be the one the page was laid out with.
        if (size != std::optional<ImageCodec::Size>(entry.size)) {
            WebViewBudget::shared().release(std::exchange(entry.body, 0));
            return giveUp(entry);
        }
        keep(url, entry, std::move(body));
        for (Bitmap& bitmap : entry.bitmaps)
            if (bitmap.making) make(url, entry, bitmap);
        return;
    }
    if (!size) {
        WebViewBudget::shared().release(std::exchange(entry.body, 0));
        entry.failed = true;
        return;
    }
    entry.arrived = true;
    entry.size = *size;
    keep(url, entry, std::move(body));
    arrivals_.push_back(url);
    if (arrived_) arrived_(Kind::Image, url);
}

void WebPageResources::keep(const std::string& url, Entry& entry, NSData body) {
    auto& budget = WebViewBudget::shared();
    const size_t size = body.size();
    auto letGo = [weak = weak_from_this(), url] {
        if (auto self = weak.lock()) self->letBytesGo(url);
    };
    if (entry.body) {
        // The body's share becomes the bytes', as large as they came to.
        entry.bytesHeld = std::exchange(entry.body, 0);
        budget.setUse(entry.bytesHeld, WebViewBudget::Use::Bytes, std::move(letGo));
        budget.shrink(entry.bytesHeld, size);
    } else {
        entry.bytesHeld = budget.take({budgetPage_, WebViewBudget::Use::Bytes, size, entry.box, std::move(letGo)});
        if (!entry.bytesHeld) return;
    }
    entry.bytes = std::make_shared<const NSData>(std::move(body));
    budget.drawn(entry.bytesHeld, entry.box);
}

// The budget took them back (never while a decode reads them): a bitmap of the picture wanted after
// this loads them again.
void WebPageResources::letBytesGo(const std::string& url) {
    Entry* entry = find(url, Kind::Image);
    if (!entry) return;
    entry->bytes.reset();
    entry->bytesHeld = 0;
}

void WebPageResources::failed(const std::string& url, bool permanent) {
    const auto found = entries_.find(url);
    if (found == entries_.end() || found->second.loading != Loading::Coming) return;
    Entry& entry = found->second;
    WebViewBudget::shared().release(std::exchange(entry.body, 0));
    stopLoad(entry);
    pumpLater();
    if (!permanent && entry.failures < kMostRetries) {
        entry.loading = Loading::Spaced;
        const double wait = kRetrySpacing * std::pow(2.0, entry.failures++);
        // In the common modes: a page scrolled meanwhile still gets its pictures.
        NSRunLoop::mainRunLoop().performAfterDelay(
            this, wait,
            [weak = weak_from_this(), url] {
                if (auto self = weak.lock()) self->retry(url);
            },
            {NSRunLoopCommonModes});
        return;
    }
    entry.failures = 0;
    if (entry.arrived && entry.kind == Kind::Image) return giveUp(entry);
    entry.failed = true;
}

void WebPageResources::retry(const std::string& url) {
    Entry* entry = entries_.count(url) ? &entries_.at(url) : nullptr;
    if (!entry || entry->loading != Loading::Spaced) return;
    // A picture loaded again for its bitmaps is asked for again only while one is still wanted;
    // else when it is next drawn.
    const bool wanted = !entry->arrived || std::any_of(entry->bitmaps.begin(), entry->bitmaps.end(),
                                                       [](const Bitmap& bitmap) { return bitmap.making; });
    entry->loading = wanted ? Loading::Waiting : Loading::None;
    if (entry->kind == Kind::StyleSheet && wanted) return startLoad(url, *entry);
    pumpLater();
}

// Room -----------------------------------------------------------------------------------------------

void WebPageResources::waitForRoom(CGRect box, size_t bytes) {
    auto& budget = WebViewBudget::shared();
    const double distance = WebViewBudget::distance(shown_, box);
    // One wait for the page, for the nearest of what it waits for: told, it tries all of it again.
    if (wait_ && distance >= waitDistance_) return;
    if (wait_) budget.stopWaiting(wait_);
    waitDistance_ = distance;
    wait_ = budget.waitForRoom(budgetPage_, box, bytes, [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->roomCame();
    });
}

void WebPageResources::roomCame() {
    wait_ = 0;
    // The bitmaps nearest the screen first, then the loads.
    std::vector<std::pair<std::pair<double, uint64_t>, std::string>> order;
    for (const auto& [url, entry] : entries_) {
        for (const Bitmap& bitmap : entry.bitmaps) {
            if (bitmap.waitsForRoom) {
                order.push_back({{WebViewBudget::distance(shown_, bitmap.box), entry.order}, url});
                break;
            }
        }
    }
    std::sort(order.begin(), order.end());
    for (const auto& [rank, url] : order) {
        Entry* entry = find(url, Kind::Image);
        if (!entry) continue;
        for (size_t i = 0; i < entry->bitmaps.size(); ++i) {
            Bitmap& bitmap = entry->bitmaps[i];
            if (!bitmap.waitsForRoom) continue;
            bitmap.waitsForRoom = false;
            make(url, *entry, bitmap);
        }
    }
    pump();
}

// Bitmaps --------------------------------------------------------------------------------------------

void WebPageResources::make(const std::string& url, Entry& entry, Bitmap& bitmap) {
    if (bitmap.held) return;   // its room taken: its decode is under way
    if (!entry.bytes) {
        // Loaded again (or waiting to be), then made.
        if (entry.loading == Loading::None && !entry.failed) {
            entry.loading = Loading::Waiting;
            pumpLater();
        }
        return;
    }
    // The bytes stay until the decode has them no more, whatever else wants room: the bitmap's room
    // is never made of them.
    auto& budget = WebViewBudget::shared();
    budget.read(entry.bytesHeld);
    const size_t bytes = bytesOf(bitmap.size);
    bitmap.held = budget.take({budgetPage_, WebViewBudget::Use::Bitmap, bytes, bitmap.box, nullptr});
    if (!bitmap.held) {
        budget.unread(entry.bytesHeld);
        bitmap.waitsForRoom = true;
        waitForRoom(bitmap.box, bytes);
        return;
    }
    bitmap.waitsForRoom = false;
    bitmap.reads = entry.bytesHeld;
    decode(url, entry, bitmap);
}

void WebPageResources::decode(const std::string& url, Entry& entry, Bitmap& bitmap) {
    ++decoding_;
    // Another page may hold this very bitmap already: the same picture opened twice. Its bytes are
    // weighed off the main thread.
    DispatchQueue::global()->async([weak = weak_from_this(), url, bytes = entry.bytes, size = bitmap.size] {
        auto key = std::make_shared<const WebSharedBitmaps::Key>(WebSharedBitmaps::keyFor(url, *bytes, size));
        auto same = WebSharedBitmaps::shared().find(*key);
        DispatchQueue::main()->async([weak, url, bytes, size, key, same = std::move(same)]() mutable {
            auto self = weak.lock();
            if (!self) return;
            if (same) return self->made(url, size, std::move(same), false);
            self->decodeInProcess(url, size, std::move(bytes), std::move(key));
        });
    });
}

WebPageResources::Bitmap* WebPageResources::findBitmap(const std::string& url, ImageCodec::Size size) {
    Entry* entry = find(url, Kind::Image);
    if (!entry) return nullptr;
    const auto bitmap = std::find_if(entry->bitmaps.begin(), entry->bitmaps.end(),
                                     [&](const Bitmap& held) { return held.size == size && held.making && held.held; });
    return bitmap == entry->bitmaps.end() ? nullptr : &*bitmap;
}

void WebPageResources::decodeInProcess(const std::string& url, ImageCodec::Size size, std::shared_ptr<const NSData> bytes,
                                       std::shared_ptr<const WebSharedBitmaps::Key> key) {
    Bitmap* bitmap = findBitmap(url, size);
    if (!bitmap) return made(url, size, nullptr, false);
    bitmap->decode = WebContentProcess::shared().decode(
        bytes, size.width, size.height, WebContentProcess::cpuSecondsFor(limits_.pictureCpuSeconds),
        [weak = weak_from_this(), url, size, bytes, key](WebContentProcess::Outcome outcome) mutable {
            auto self = weak.lock();
            if (!self) return;
            Bitmap* bitmap = self->findBitmap(url, size);
            if (bitmap) bitmap->decode = 0;
            using Failure = WebContentProcess::Failure;
            if (outcome.failure == Failure::StoppedFromOutside && bitmap && ++bitmap->stoppedFromOutside <= 2) {
                // Nothing says the picture was at fault: decoded again, in a fresh process.
                return self->decodeInProcess(url, size, std::move(bytes), std::move(key));
            }
            if (outcome.picture) WebSharedBitmaps::shared().add(*key, outcome.picture);
            self->made(url, size, std::move(outcome.picture), true);
        });
}

void WebPageResources::made(const std::string& url, ImageCodec::Size size, std::shared_ptr<UIImage> image, bool decoded) {
    --decoding_;
    Entry* entry = find(url, Kind::Image);
    Bitmap* bitmap = findBitmap(url, size);
    if (!entry || !bitmap) return;
    auto& budget = WebViewBudget::shared();
    budget.unread(std::exchange(bitmap->reads, 0));
    bitmap->making = false;
    bitmap->stoppedFromOutside = 0;
    if (!image) {
        // Bytes that do not decode as their header said, or take past what a decode may spend.
        budget.release(std::exchange(bitmap->held, 0));
        if (decoded) giveUp(*entry);
        return;
    }
    bitmap->image = std::move(image);
    budget.setUse(bitmap->held, WebViewBudget::Use::Bitmap, [weak = weak_from_this(), url, size] {
        if (auto self = weak.lock()) self->letGo(url, size);
    });
    budget.drawn(bitmap->held, bitmap->box);
    if (arrived_) arrived_(Kind::Drawable, url);
}

void WebPageResources::letGo(const std::string& url, ImageCodec::Size size) {
    Entry* entry = find(url, Kind::Image);
    if (!entry) return;
    // The record stays (the budget may be letting go while the page goes through its bitmaps).
    for (Bitmap& bitmap : entry->bitmaps) {
        if (bitmap.size != size || !bitmap.image) continue;
        bitmap.image.reset();
        bitmap.held = 0;
    }
}

// Bytes that do not decode, or that come back as another picture: the picture draws no more, but
// what is held of it stays until the budget lets it go.
void WebPageResources::giveUp(Entry& entry) {
    auto& budget = WebViewBudget::shared();
    entry.broken = true;
    budget.release(std::exchange(entry.bytesHeld, 0));
    entry.bytes.reset();
    for (Bitmap& bitmap : entry.bitmaps) {
        if (bitmap.image) continue;
        budget.unread(std::exchange(bitmap.reads, 0));
        budget.release(std::exchange(bitmap.held, 0));
    }
    std::erase_if(entry.bitmaps, [](const Bitmap& bitmap) { return !bitmap.image; });
}
