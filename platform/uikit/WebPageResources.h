#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/webpage/WebPageLimits.h"

class NSURLConnection;
class UIImage;

// The pictures and style sheets of one shown page. Each is loaded once, the first time the page asks
// for it, over HTTP or HTTPS on the main run loop (answered from the URL cache where its policy
// allows), with the web view's user agent when it comes from the page's own origin and the phone's
// plain web agent otherwise (an agent the app registered may carry its member's session, which is
// for the app's own pages, not for whoever serves their pictures; a page from a string has no
// origin). Only a 2xx answer counts, and only within the page's limits: a resource past them, one
// that fails, and one of any other scheme stay absent, and the page draws without them. Letting the
// resources go cancels what is still loading.
//
// A picture arrives with its header: its size (pixels, as points at scale 1) is what the page is laid
// out with, and it is counted against the page's pixels there, before anything is decoded; one past
// them, or past ImageCodec's own limit, fails. Its bitmaps are made only when the page is drawn,
// each at the size it is drawn, off the main thread (WebPictureBudget), or taken from another page
// that holds one of the same picture at that size (WebSharedBitmaps), and held within the app's
// budget of decoded pictures; its encoded bytes are kept to make them again, as far as twice a
// picture's byte limit for the page and within the app's budget of encoded bytes, which lets those
// farthest from the screen go first. A picture whose bytes are not kept is loaded again when a bitmap
// of it is wanted (the URL cache may answer), its size from its header staying what the page was laid
// out with.
class WebPageResources : public std::enable_shared_from_this<WebPageResources> {
public:
    // Image: a picture's size is known. Drawable: one of its bitmaps is ready (drawable() gives it).
    enum class Kind { Image, StyleSheet, Drawable };
    // Told on the main thread: once for each resource that has arrived, and for each bitmap made.
    using Arrived = std::function<void(Kind kind, const std::string& url)>;

    WebPageResources(std::string userAgent, std::string pageURL, const WebPageLimits& limits, Arrived arrived);
    ~WebPageResources();
    WebPageResources(const WebPageResources&) = delete;
    WebPageResources& operator=(const WebPageResources&) = delete;

    // By absolute URL; the load starts if it has not. A picture's whole bitmap, while one is held
    // (drawable() makes it), else nothing: asking here decodes nothing.
    std::shared_ptr<UIImage> image(const std::string& url);
    const std::string* styleSheet(const std::string& url);

    // The bitmap to draw the picture with where the page draws it `drawnPixels` large, in `box` (page
    // coordinates): the picture whole while it is at most twice that size both ways, else a copy
    // averaged down to the drawn size, never larger than the picture either way (at least a pixel).
    // Nothing until it is made; asking starts what it needs (the load, the decode), and Drawable is
    // told when it is ready.
    std::shared_ptr<UIImage> drawable(const std::string& url, CGSize drawnPixels, CGRect box);
    // Where the page shows, in its coordinates; nothing while its view is in no window.
    void setShown(std::optional<CGRect> visible);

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
    // Pictures with at least one bitmap held now.
    size_t picturesDecoded() const;

private:
    class Load;
    enum class State { Loading, Arrived, Failed };
    struct Bitmap {
        ImageCodec::Size size;
        std::shared_ptr<UIImage> image;   // while held
        uint64_t held = 0;                // its place in the budget, while held
        bool making = false;              // its bytes awaited or its decode under way
        CGRect box = CGRectNull;          // where it was last asked for
    };
    struct Entry {
        Kind kind = Kind::Image;
        State state = State::Loading;
        std::shared_ptr<NSURLConnection> connection;
        std::string styleSheet;
        ImageCodec::Size size;                  // a picture's, from its header
        std::shared_ptr<const NSData> bytes;    // kept, or until its decodes have them
        size_t kept = 0;                        // its share of the bytes the page keeps, if it has one
        uint64_t bytesHeld = 0;                 // their place in the budget, while kept there
        CGRect box = CGRectNull;                // where the page last asked for it
        bool reloading = false;
        bool broken = false;                    // its bytes did not decode as their header said
        std::vector<Bitmap> bitmaps;            // one for each size it is drawn at
    };

    Entry* find(const std::string& url, Kind kind);
    void startLoad(const std::string& url, Entry& entry);
    void loaded(const std::string& url, NSData body);
    void reloaded(const std::string& url, Entry& entry, NSData body);
    void failed(const std::string& url);
    void decode(const std::string& url, Entry& entry, Bitmap& bitmap);
    void made(const std::string& url, ImageCodec::Size size, std::shared_ptr<UIImage> image);
    void letGo(const std::string& url, ImageCodec::Size size);
    void keep(const std::string& url, Entry& entry, NSData body);
    void letBytesGo(const std::string& url);
    void giveUp(Entry& entry);

    std::string userAgent_;
    std::string pageOrigin_;   // "scheme://host:port", empty for a page of no address
    WebPageLimits limits_;
    Arrived arrived_;
    uint64_t pixelsLeft_ = 0;
    size_t bytesKept_ = 0;
    uint64_t budgetPage_ = 0;
    std::unordered_map<std::string, Entry> entries_;
    std::vector<std::string> arrivals_;   // in the order they arrived
};
