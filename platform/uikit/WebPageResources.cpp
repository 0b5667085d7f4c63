#include "platform/uikit/WebPageResources.h"

#include <algorithm>
#include <cctype>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/NSURLConnection.h"
#include "platform/foundation/NSURLRequest.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIWebView.h"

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

}  // namespace

// Gathers one resource's answer, up to its byte limit.
class WebPageResources::Load : public NSURLConnectionDataDelegate, public std::enable_shared_from_this<Load> {
public:
    Load(std::weak_ptr<WebPageResources> owner, std::string url, size_t limit)
        : owner_(std::move(owner)), url_(std::move(url)), limit_(limit) {}

    void didReceiveResponse(NSURLConnection&, const NSHTTPURLResponse& response) override {
        status_ = response.statusCode();
        body_.clear();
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
            owner->loaded(url_, std::string(body_.begin(), body_.end()));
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
      pixelsLeft_(limits.imagePixels ? limits.imagePixels : 2 * ImageCodec::maximumPixels()) {}

WebPageResources::~WebPageResources() {
    for (auto& [url, entry] : entries_)
        if (entry.connection) entry.connection->cancel();
}

std::shared_ptr<UIImage> WebPageResources::image(const std::string& url) {
    Entry* entry = find(url, Kind::Image);
    if (!entry || entry->state != State::Arrived) return nullptr;
    return entry->image;
}

size_t WebPageResources::picturesDecoded() const {
    return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(),
                                             [](const auto& entry) { return entry.second.image != nullptr; }));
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
        if (entry.kind == Kind::Image && entry.image) pictures.push_back({url, entry.image->size()});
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
    const auto address = NSURL::URLWithString(url);
    if (!isWebURL(address)) return nullptr;

    Entry& entry = entries_[url];
    entry.kind = kind;
    NSURLRequest request(address);
    const std::string origin = originOf(address);
    request.setValue(!origin.empty() && origin == pageOrigin_ ? userAgent_ : UIWebView::defaultUserAgent(), "User-Agent");
    const size_t limit = kind == Kind::Image ? limits_.imageBytes : limits_.styleSheetBytes;
    entry.connection = NSURLConnection::connectionWithRequest(request, std::make_shared<Load>(weak_from_this(), url, limit));
    return &entry;
}

void WebPageResources::loaded(const std::string& url, std::string body) {
    const auto found = entries_.find(url);
    if (found == entries_.end() || found->second.state != State::Loading) return;
    Entry& entry = found->second;
    entry.connection.reset();
    if (entry.kind == Kind::StyleSheet) {
        entry.state = State::Arrived;
        entry.styleSheet = std::move(body);
        arrivals_.push_back(url);
        if (arrived_) arrived_(Kind::StyleSheet, url);
        return;
    }
    // Decoding a large picture takes a while: off the main thread, and back to it with the picture.
    DispatchQueue::global()->async([weak = weak_from_this(), url, body = std::move(body)]() mutable {
        std::shared_ptr<UIImage> image = UIImage::imageWithData(NSData(body.begin(), body.end()));
        DispatchQueue::main()->async([weak, url, image = std::move(image)]() mutable {
            if (auto self = weak.lock()) self->decoded(url, std::move(image));
        });
    });
}

void WebPageResources::decoded(const std::string& url, std::shared_ptr<UIImage> image) {
    const auto found = entries_.find(url);
    if (found == entries_.end() || found->second.state != State::Loading) return;
    if (!image) return failed(url);
    const uint64_t pixels = static_cast<uint64_t>(image->pixelWidth()) * image->pixelHeight();
    if (pixels > pixelsLeft_) return failed(url);
    pixelsLeft_ -= pixels;
    found->second.state = State::Arrived;
    found->second.image = std::move(image);
    arrivals_.push_back(url);
    if (arrived_) arrived_(Kind::Image, url);
}

void WebPageResources::failed(const std::string& url) {
    const auto found = entries_.find(url);
    if (found == entries_.end()) return;
    found->second.state = State::Failed;
    found->second.connection.reset();
}
