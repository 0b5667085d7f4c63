#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/graphics/CGGeometry.h"
#include "platform/webpage/WebPageLimits.h"

class NSURLConnection;
class UIImage;

// The pictures and style sheets of one shown page. Each is loaded once, the first time the page asks
// for it, over HTTP or HTTPS on the main run loop (answered from the URL cache where its policy
// allows), with the web view's user agent when it comes from the page's own origin and the phone's
// plain web agent otherwise (an agent the app registered may carry its member's session, which is
// for the app's own pages, not for whoever serves their pictures; a page from a string has no
// origin); a picture is decoded on a global queue and comes back to
// the main thread, where it is kept for the page. Only a 2xx answer counts, and only within the page's
// limits: a resource past them, one that fails or does not decode, and one of any other scheme stay
// absent, and the page draws without them. Letting the resources go cancels what is still loading.
class WebPageResources : public std::enable_shared_from_this<WebPageResources> {
public:
    enum class Kind { Image, StyleSheet, Drawable };
    // Told on the main thread, once for each resource that has arrived.
    using Arrived = std::function<void(Kind kind, const std::string& url)>;

    WebPageResources(std::string userAgent, std::string pageURL, const WebPageLimits& limits, Arrived arrived);
    ~WebPageResources();
    WebPageResources(const WebPageResources&) = delete;
    WebPageResources& operator=(const WebPageResources&) = delete;

    // By absolute URL: what has arrived, else nothing (and the load starts if it has not).
    std::shared_ptr<UIImage> image(const std::string& url);
    const std::string* styleSheet(const std::string& url);
    std::shared_ptr<UIImage> drawable(const std::string& url, CGSize, CGRect) { return image(url); }
    void setShown(std::optional<CGRect>) {}

    // The style sheets that have arrived, in the order they did, and the pictures with their sizes.
    struct StyleSheet {
        std::string URL;
        const std::string* text = nullptr;
    };
    std::vector<StyleSheet> styleSheetsArrived() const;
    struct PictureSize {
        std::string URL;
        CGSize size;
    };
    std::vector<PictureSize> picturesArrived() const;

    // Loads started for this page, and those of them not yet arrived or failed.
    size_t loadsStarted() const { return entries_.size(); }
    size_t loadsPending() const;
    // Pictures held decoded now.
    size_t picturesDecoded() const;

private:
    class Load;
    enum class State { Loading, Arrived, Failed };
    struct Entry {
        Kind kind = Kind::Image;
        State state = State::Loading;
        std::shared_ptr<NSURLConnection> connection;
        std::shared_ptr<UIImage> image;
        std::string styleSheet;
    };

    Entry* find(const std::string& url, Kind kind);
    void loaded(const std::string& url, std::string body);
    void decoded(const std::string& url, std::shared_ptr<UIImage> image);
    void failed(const std::string& url);

    std::string userAgent_;
    std::string pageOrigin_;   // "scheme://host:port", empty for a page of no address
    WebPageLimits limits_;
    Arrived arrived_;
    uint64_t pixelsLeft_ = 0;
    std::unordered_map<std::string, Entry> entries_;
    std::vector<std::string> arrivals_;   // in the order they arrived
};
