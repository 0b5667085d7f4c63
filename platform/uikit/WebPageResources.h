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
#include "platform/uikit/WebSharedBitmaps.h"
#include "platform/webpage/WebPageLimits.h"

class NSHTTPURLResponse;
class NSURLConnection;
class UIImage;

// The pictures and style sheets of one shown page, loaded over HTTP or HTTPS on the main run loop
// (answered from the URL cache where its policy allows), with the web view's user agent when they
// come from the page's own origin and the phone's plain web agent otherwise (an agent the app
// registered may carry its member's session, which is for the app's own pages, not for whoever
// serves their pictures; a page from a string has no origin). Only a 2xx answer counts, and only
// within the page's limits; one of any other scheme is never asked for. Letting the resources go
// cancels what is still loading or decoding.
//
// A picture's life:
//   asked     the page names it: it waits its turn, a few of the page's pictures coming at once, the
//             nearest to the screen first (style sheets come at once, beside them);
//   coming    its body, once its server says how long it is (else as long as a picture may be), has
//             its share of the web views' budget (WebViewBudget), or waits for room there;
//   kept      its header gives its size, which the page is laid out with; its bytes stay, within the
//             budget, to make its bitmaps;
//   decoded   each bitmap, at the size the page draws it, is made in a page process
//             (WebContentProcess::decode) once the budget has room for it, or taken from another page
//             that holds the same picture at that size (WebSharedBitmaps);
//   let go    bitmaps and bytes farthest from the screen go when the budget wants room;
//   asked again  a bitmap wanted when its bytes have gone loads them again (the URL cache may answer).
// A load that fails for the network (no answer, a reset, a time-out, a 5xx) is tried again, a few
// times, spaced; a picture that fails for good (a 4xx, bytes that are no picture, past its limits)
// stays absent, and the page draws without it. Bytes that do not decode as their header said, or
// come back as another picture, give the picture up.
class WebPageResources : public std::enable_shared_from_this<WebPageResources> {
public:
    // Image: a picture's size is known. Drawable: one of its bitmaps is ready (drawable() gives it).
    enum class Kind { Image, StyleSheet, Drawable };
    // Told on the main thread: once for each resource that has arrived, and for each bitmap made.
    using Arrived = std::function<void(Kind kind, const std::string& url)>;

    // Loads of a page's pictures under way at once, as a browser's to one host.
    static constexpr size_t kLoadsAtOnce = 6;
    // Times a load that failed for the network is tried again, and the wait before the first of them
    // (doubled before each after).
    static constexpr int kMostRetries = 3;
    static constexpr double kRetrySpacing = 1;

    WebPageResources(std::string userAgent, std::string pageURL, const WebPageLimits& limits, Arrived arrived);
    ~WebPageResources();
    WebPageResources(const WebPageResources&) = delete;
    WebPageResources& operator=(const WebPageResources&) = delete;

    // The page names the resource (an absolute URL) and, for a picture, where it first draws it (page
    // coordinates; the null rectangle for nowhere known): its load starts, or waits its turn.
    void load(const std::string& url, Kind kind, CGRect box = CGRectNull);
    const std::string* styleSheet(const std::string& url) const;
    // A picture's whole bitmap, while one is held; asking here starts nothing.
    std::shared_ptr<UIImage> image(const std::string& url) const;
    // The bitmap to draw the picture with where the page draws it `drawnPixels` large, in `box` (page
    // coordinates): the picture whole while it is at most twice that size both ways, else a copy
    // averaged down to the drawn size, never larger than the picture either way (at least a pixel),
    // nor than a quarter of the budget. Nothing until it is made; asking starts what it needs (the
    // load again, the decode), and Drawable is told when it is ready.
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

    // Resources the page has named.
    size_t loadsStarted() const { return entries_.size(); }
    // What is on its way and needs nothing else to happen to come: loads coming, due, or to be tried
    // again, first loads and loads again alike, and bitmaps being made. What waits for the budget's
    // room is not counted: it comes as the page scrolls to it, or another page lets go.
    size_t loadsPending() const;
    // Of those, the loads waiting to be tried again.
    size_t retriesWaiting() const;
    // Loads and bitmaps waiting for room in the budget.
    size_t waitingForRoom() const;
    // Pictures with at least one bitmap held now.
    size_t picturesDecoded() const;

private:
    class Load;
    // Where a resource's load stands: not wanted now, waiting its turn (or for room), coming, or
    // waiting to be tried again after a failure.
    enum class Loading { None, Waiting, Coming, Spaced };
    struct Bitmap {
        ImageCodec::Size size;
        std::shared_ptr<UIImage> image;   // while held
        uint64_t held = 0;                // its share: while it is made, then the bitmap's
        bool making = false;              // wanted: its bytes, its room or its decode awaited
        bool waitsForRoom = false;
        uint64_t reads = 0;               // the bytes' share its decode reads
        uint64_t decode = 0;              // the page process's ticket while it decodes
        int stoppedFromOutside = 0;       // decodes ended by no fault of the picture
        CGRect box = CGRectNull;          // where it was last asked for
    };
    struct Entry {
        Kind kind = Kind::Image;
        uint64_t order = 0;                     // as the page named it
        Loading loading = Loading::Waiting;
        bool arrived = false;                   // its size (a sheet: its text) is here
        bool failed = false;                    // given up for good
        bool broken = false;                    // its bytes did not decode as their header said
        bool waitsForRoom = false;
        std::shared_ptr<NSURLConnection> connection;
        std::optional<size_t> told;             // the length its server said, once it has
        uint64_t body = 0;                      // the body's share while it comes
        int failures = 0;                       // loads failed for the network in a row
        std::string styleSheet;
        ImageCodec::Size size;                  // a picture's, from its header
        std::shared_ptr<const NSData> bytes;    // kept
        uint64_t bytesHeld = 0;                 // their share
        CGRect box = CGRectNull;                // where the page last asked for it
        std::vector<Bitmap> bitmaps;            // one for each size it is drawn at
    };

    Entry* find(const std::string& url, Kind kind);
    const Entry* find(const std::string& url, Kind kind) const;
    // Starts the loads waiting, nearest the screen first, as far as the page's turns and the budget
    // allow.
    void pump();
    void pumpLater();
    void startLoad(const std::string& url, Entry& entry);
    void stopLoad(Entry& entry);
    // From the load: whether to take the body.
    bool responded(const std::string& url, const NSHTTPURLResponse& response);
    void loaded(const std::string& url, NSData body);
    // permanent: a failure that another try would not mend.
    void failed(const std::string& url, bool permanent);
    void retry(const std::string& url);
    void keep(const std::string& url, Entry& entry, NSData body);
    void letBytesGo(const std::string& url);
    void letBodyGo(const std::string& url);
    // Goes on making a bitmap wanted: loads the bytes again, waits for room, or decodes.
    void make(const std::string& url, Entry& entry, Bitmap& bitmap);
    void decode(const std::string& url, Entry& entry, Bitmap& bitmap);
    void decodeInProcess(const std::string& url, ImageCodec::Size size, std::shared_ptr<const NSData> bytes,
                         std::shared_ptr<const WebSharedBitmaps::Key> key);
    // The bitmap's decode has ended, with its picture or without; decoded: it was the picture's own
    // decode, whose failure gives the picture up.
    void made(const std::string& url, ImageCodec::Size size, std::shared_ptr<UIImage> image, bool decoded);
    // The bitmap of that size being made.
    Bitmap* findBitmap(const std::string& url, ImageCodec::Size size);
    void letGo(const std::string& url, ImageCodec::Size size);
    void waitForRoom(CGRect box, size_t bytes);
    void roomCame();
    void giveUp(Entry& entry);

    std::string userAgent_;
    std::string pageOrigin_;   // "scheme://host:port", empty for a page of no address
    WebPageLimits limits_;
    Arrived arrived_;
    uint64_t budgetPage_ = 0;
    std::optional<CGRect> shown_;
    uint64_t wait_ = 0;          // the page's wait for room in the budget, if any
    double waitDistance_ = 0;    // of what it waits for
    uint64_t named_ = 0;
    size_t decoding_ = 0;        // bitmaps between their room and their picture
    bool pumpQueued_ = false;
    std::unordered_map<std::string, Entry> entries_;
    std::vector<std::string> arrivals_;   // in the order they arrived
};
