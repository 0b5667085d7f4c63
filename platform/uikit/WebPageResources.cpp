#include "platform/uikit/WebPageResources.h"

#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/foundation/NSURL.h"
#include "platform/foundation/NSURLConnection.h"
#include "platform/foundation/NSURLRequest.h"
#include "platform/graphics/AreaAveraging.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIWebView.h"
#include "platform/uikit/WebPictureBudget.h"
#include "platform/uikit/WebSharedBitmaps.h"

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

// The bitmap a picture of `picture` pixels is drawn with at `drawn` pixels: the picture itself up to
// twice that size (drawing it shrinks it well enough), else a copy at the drawn size, but in a
// direction the picture is drawn larger, at the picture's own.
ImageCodec::Size bitmapSize(ImageCodec::Size picture, CGSize drawn) {
    const uint64_t width = drawnLength(drawn.width), height = drawnLength(drawn.height);
    if (picture.width <= 2 * width && picture.height <= 2 * height) return picture;
    return {static_cast<uint32_t>(std::min<uint64_t>(width, picture.width)),
            static_cast<uint32_t>(std::min<uint64_t>(height, picture.height))};
}

size_t bytesOf(ImageCodec::Size size) { return size_t{size.width} * size.height * 4; }

// The page's rectangle as the budget measures it: nowhere known for one that is not finite.
CGRect placed(CGRect box) {
    const bool finite = std::isfinite(box.origin.x) && std::isfinite(box.origin.y) && std::isfinite(box.size.width) &&
                        std::isfinite(box.size.height);
    return finite ? CGRectStandardize(box) : CGRectNull;
}

}  // namespace

// Gathers one resource's answer, up to its byte limit.
class WebPageResources::Load : public NSURLConnectionDataDelegate, public std::enable_shared_from_this<Load> {
public:
    Load(std::weak_ptr<WebPageResources> owner, std::string url, size_t limit)
        : owner_(std::move(owner)), url_(std::move(url)), limit_(limit) {}

    void didReceiveResponse(NSURLConnection&, const NSHTTPURLResponse& response) override {
        status_ = response.statusCode();
        body_.clear();
        // Room for the whole body where its length is told (within the limit): grown as it came, a
        // phone photo's few megabytes were copied again at every doubling, on the main thread.
        const long long expected = response.expectedContentLength();
        if (expected > 0) body_.reserve(static_cast<size_t>(std::min<long long>(expected, static_cast<long long>(limit_))));
    }
    void didReceiveData(NSURLConnection& connection, const NSData& data) override {
        if (body_.size() + data.size() <= limit_) {
            body_.insert(body_.end(), data.begin(), data.end());
            return;
        }
        // Cancelling lets this delegate go: it stays alive until the end of the call.
        const auto keepAlive = shared_from_this();
        connection.cancel();
        if (auto owner = owner_.lock()) owner->failed(url_);
    }
    void connectionDidFinishLoading(NSURLConnection&) override {
        auto owner = owner_.lock();
        if (!owner) return;
        if (status_ >= 200 && status_ < 300) {
            owner->loaded(url_, std::move(body_));
        } else {
            owner->failed(url_);
        }
    }
    void didFailWithError(NSURLConnection&, const NSError&) override {
        if (auto owner = owner_.lock()) owner->failed(url_);
    }

private:
    std::weak_ptr<WebPageResources> owner_;
    std::string url_;
    size_t limit_;
    NSInteger status_ = 0;
    NSData body_;
};

WebPageResources::WebPageResources(std::string userAgent, std::string pageURL, const WebPageLimits& limits,
                                   Arrived arrived)
    : userAgent_(std::move(userAgent)), pageOrigin_(originOf(NSURL::URLWithString(pageURL))), limits_(limits),
      arrived_(std::move(arrived)),
      pixelsLeft_(limits.imagePixels ? limits.imagePixels : 12 * ImageCodec::maximumPixels()),
      budgetPage_(WebPictureBudget::shared().addPage()) {}

WebPageResources::~WebPageResources() {
    for (auto& [url, entry] : entries_)
        if (entry.connection) entry.connection->cancel();
    WebPictureBudget::shared().removePage(budgetPage_);
}

std::shared_ptr<UIImage> WebPageResources::image(const std::string& url) {
    Entry* entry = find(url, Kind::Image);
    if (!entry || entry->state != State::Arrived) return nullptr;
    for (const Bitmap& bitmap : entry->bitmaps)
        if (bitmap.image && bitmap.size == entry->size) return bitmap.image;
    return nullptr;
}

std::shared_ptr<UIImage> WebPageResources::drawable(const std::string& url, CGSize drawnPixels, CGRect box) {
    Entry* entry = find(url, Kind::Image);
    if (!entry || entry->state != State::Arrived || entry->broken) return nullptr;
    const ImageCodec::Size size = bitmapSize(entry->size, drawnPixels);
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
    if (entry->bytesHeld) WebPictureBudget::shared().drawn(entry->bytesHeld, entry->box);
    if (bitmap->image) {
        WebPictureBudget::shared().drawn(bitmap->held, bitmap->box);
        return bitmap->image;
    }
    if (!bitmap->making) decode(url, *entry, *bitmap);
    return nullptr;
}

void WebPageResources::setShown(std::optional<CGRect> visible) {
    WebPictureBudget::shared().setShown(budgetPage_, visible ? std::optional<CGRect>(placed(*visible)) : std::nullopt);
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

const std::string* WebPageResources::styleSheet(const std::string& url) {
    const Entry* entry = find(url, Kind::StyleSheet);
    return entry && entry->state == State::Arrived ? &entry->styleSheet : nullptr;
}

size_t WebPageResources::loadsPending() const {
    return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(),
                                             [](const auto& entry) { return entry.second.state == State::Loading; }));
}

WebPageResources::Entry* WebPageResources::find(const std::string& url, Kind kind) {
    if (const auto found = entries_.find(url); found != entries_.end())
        return found->second.kind == kind ? &found->second : nullptr;
    if (entries_.size() >= limits_.resources) return nullptr;
    if (!isWebURL(NSURL::URLWithString(url))) return nullptr;
    Entry& entry = entries_[url];
    entry.kind = kind;
    startLoad(url, entry);
    return &entry;
}

void WebPageResources::startLoad(const std::string& url, Entry& entry) {
    const auto address = NSURL::URLWithString(url);
    NSURLRequest request(address);
    const std::string origin = originOf(address);
    request.setValue(!origin.empty() && origin == pageOrigin_ ? userAgent_ : UIWebView::defaultUserAgent(), "User-Agent");
    const size_t limit = entry.kind == Kind::Image ? limits_.imageBytes : limits_.styleSheetBytes;
    entry.connection = NSURLConnection::connectionWithRequest(request, std::make_shared<Load>(weak_from_this(), url, limit));
}

void WebPageResources::loaded(const std::string& url, NSData body) {
    const auto found = entries_.find(url);
    if (found == entries_.end()) return;
    Entry& entry = found->second;
    if (entry.state == State::Arrived && entry.reloading) return reloaded(url, entry, std::move(body));
    if (entry.state != State::Loading) return;
    entry.connection.reset();
    if (entry.kind == Kind::StyleSheet) {
        entry.state = State::Arrived;
        entry.styleSheet.assign(body.begin(), body.end());
        arrivals_.push_back(url);
        if (arrived_) arrived_(Kind::StyleSheet, url);
        return;
    }
    // The header alone says how large the picture is and whether the page may hold it.
    const std::optional<ImageCodec::Size> size = ImageCodec::headerSize(body);
    if (!size) return failed(url);
    const uint64_t pixels = uint64_t{size->width} * size->height;
    if (pixels > pixelsLeft_) return failed(url);
    pixelsLeft_ -= pixels;
    entry.state = State::Arrived;
    entry.size = *size;
    // Two of the largest pictures a page may load, so that most pages never load one twice.
    if (bytesKept_ + body.size() <= 2 * limits_.imageBytes) {
        bytesKept_ += body.size();
        entry.kept = body.size();
        keep(url, entry, std::move(body));
    }
    arrivals_.push_back(url);
    if (arrived_) arrived_(Kind::Image, url);
}

void WebPageResources::reloaded(const std::string& url, Entry& entry, NSData body) {
    entry.connection.reset();
    entry.reloading = false;
    // Another picture under the same address would not be the one the page was laid out and counted with.
    if (ImageCodec::headerSize(body) != std::optional<ImageCodec::Size>(entry.size)) return giveUp(entry);
    // Kept again where the page keeps this picture's bytes: the budget let them go, not the page.
    if (entry.kept) keep(url, entry, std::move(body));
    else entry.bytes = std::make_shared<const NSData>(std::move(body));
    for (Bitmap& bitmap : entry.bitmaps)
        if (bitmap.making) decode(url, entry, bitmap);
    if (!entry.kept) entry.bytes.reset();
}

void WebPageResources::keep(const std::string& url, Entry& entry, NSData body) {
    const size_t size = body.size();
    entry.bytes = std::make_shared<const NSData>(std::move(body));
    entry.bytesHeld = WebPictureBudget::shared().keep(budgetPage_, size, entry.box, [weak = weak_from_this(), url] {
        if (auto self = weak.lock()) self->letBytesGo(url);
    });
}

// The budget took them back (never while a decode reads them): a bitmap of the picture wanted after
// this loads it again.
void WebPageResources::letBytesGo(const std::string& url) {
    const auto found = entries_.find(url);
    if (found == entries_.end()) return;
    found->second.bytes.reset();
    found->second.bytesHeld = 0;
}

void WebPageResources::failed(const std::string& url) {
    const auto found = entries_.find(url);
    if (found == entries_.end()) return;
    Entry& entry = found->second;
    entry.connection.reset();
    if (entry.state == State::Arrived) {
        entry.reloading = false;
        return giveUp(entry);
    }
    entry.state = State::Failed;
}

void WebPageResources::decode(const std::string& url, Entry& entry, Bitmap& bitmap) {
    bitmap.making = true;
    if (!entry.bytes) {
        if (!entry.reloading) {
            entry.reloading = true;
            startLoad(url, entry);
        }
        return;
    }
    const ImageCodec::Size size = bitmap.size;
    const bool whole = size == entry.size;
    // A copy is averaged down from the picture decoded as small as the decoder can make it: both are
    // held while it is made.
    const ImageCodec::Size decoded = ImageCodec::decodedSize(*entry.bytes, size.width, size.height).value_or(entry.size);
    const size_t bytes = bytesOf(decoded) + (decoded == size ? 0 : bytesOf(size));
    WebPictureBudget::shared().decode(WebPictureBudget::Decode{
        .page = budgetPage_,
        .reads = entry.bytesHeld,
        .bytes = bytes,
        .make = [data = entry.bytes, url, size, decoded, whole]() -> std::shared_ptr<UIImage> {
            // Another page may hold this very bitmap already: the same picture opened twice.
            const WebSharedBitmaps::Key key = WebSharedBitmaps::keyFor(url, *data, size);
            if (auto same = WebSharedBitmaps::shared().find(key)) return same;
            cairo_surface_t* picture = whole ? ImageCodec::decode(*data) : ImageCodec::decode(*data, size.width, size.height);
            if (!picture) return nullptr;
            // Only the size its share of the budget was taken for.
            if (cairo_image_surface_get_width(picture) != static_cast<int>(decoded.width) ||
                cairo_image_surface_get_height(picture) != static_cast<int>(decoded.height)) {
                cairo_surface_destroy(picture);
                return nullptr;
            }
            if (decoded != size) {
                cairo_surface_t* copy = AreaAveraging::scaledDown(picture, static_cast<int>(size.width), static_cast<int>(size.height));
                cairo_surface_destroy(picture);
                if (!copy) return nullptr;
                picture = copy;
            }
            auto image = std::make_shared<UIImage>(picture, 1, UIImageOrientation::Up);
            WebSharedBitmaps::shared().add(key, image);
            return image;
        },
        .made = [weak = weak_from_this(), url, size](std::shared_ptr<UIImage> image) {
            if (auto self = weak.lock()) self->made(url, size, std::move(image));
        },
    });
}

void WebPageResources::made(const std::string& url, ImageCodec::Size size, std::shared_ptr<UIImage> image) {
    const auto found = entries_.find(url);
    if (found == entries_.end()) return;
    Entry& entry = found->second;
    const auto bitmap = std::find_if(entry.bitmaps.begin(), entry.bitmaps.end(),
                                     [&](const Bitmap& held) { return held.size == size && held.making; });
    if (bitmap == entry.bitmaps.end()) return;
    bitmap->making = false;
    if (!image) return giveUp(entry);
    bitmap->image = std::move(image);
    bitmap->held = WebPictureBudget::shared().hold(budgetPage_, bytesOf(size), bitmap->box, [weak = weak_from_this(), url, size] {
        if (auto self = weak.lock()) self->letGo(url, size);
    });
    if (arrived_) arrived_(Kind::Drawable, url);
}

void WebPageResources::letGo(const std::string& url, ImageCodec::Size size) {
    const auto found = entries_.find(url);
    if (found == entries_.end()) return;
    // The record stays (the budget may be letting go while the page goes through its bitmaps).
    for (Bitmap& bitmap : found->second.bitmaps) {
        if (bitmap.size != size) continue;
        bitmap.image.reset();
        bitmap.held = 0;
    }
}

// Bytes that do not decode, or that come back as another picture: the picture draws no more, but
// what is held of it stays until the budget lets it go.
void WebPageResources::giveUp(Entry& entry) {
    entry.broken = true;
    bytesKept_ -= entry.kept;
    entry.kept = 0;
    if (entry.bytesHeld) WebPictureBudget::shared().release(entry.bytesHeld);
    entry.bytesHeld = 0;
    entry.bytes.reset();
    std::erase_if(entry.bitmaps, [](const Bitmap& bitmap) { return !bitmap.image; });
}
