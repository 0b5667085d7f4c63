#pragma once

#include <algorithm>
#include <cmath>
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
#include "platform/uikit/WebViewBudget.h"
#include "platform/webpage/WebPageLimits.h"

class NSHTTPURLResponse;
class NSURLConnection;
class UIImage;

// The pictures and style sheets of one shown page, loaded over HTTP or HTTPS on the main run loop
// (answered from the URL cache where its policy allows; a picture's answer is kept there on disk
// only, its bytes being kept here), with the web view's user agent when they come from the page's
// own origin and the phone's plain web agent otherwise (an agent the app registered may carry its
// member's session, which is for the app's own pages, not for whoever serves their pictures; a page
// from a string has no origin). Only a 2xx answer counts, and only within the page's limits; one of
// any other scheme is never asked for.
//
// Each resource is one machine, moved by one function (move), the only one that asks the server:
//
//   NotLoaded --placed--> Loading --arrived--> Kept --the budget let them go--> NotLoaded
//       ^                    |
//       +--failed for the network, stalled (spaced: 1, 2, 4 ... 30 s)
//   Loading --4xx, no picture, past its limits--> GivenUp      (bytes that do not decode: GivenUp too)
//
// and each bitmap of a picture (one for each size the page draws it at):
//
//   Absent --placed--> Decoding --decoded--> Made --the budget let it go--> forgotten (Absent once drawn again)
//                         +--stopped from outside (spaced)--> Absent
//
// A picture is placed when it is wanted (its size not yet known, or a bitmap of it wanted: drawn,
// and within a screen of where the page shows), its spacing has passed, its host has a place (a few
// loads to a host at once), and its room is taken in the web views' budget (WebViewBudget) before
// its body comes: its told length when an answer before told it, else the most a picture may be, and
// the copy the URL cache gathers beside it. A bitmap is placed once its bytes are kept and its room
// taken. The nearest to the screen are placed first; what finds no room waits, with whatever is
// farther, until the budget grants the page its share. The budget holds what is made (bytes,
// bitmaps) and lets it go farthest first: the page finds it gone when it next looks.
//
// A load that fails for the network (no answer, a reset, a time-out, a 5xx, 408, 429) or brings no
// byte for a while when others wait for its host's places is asked again, spaced, and at once (once
// for each run of failures) when another load of the app's pages succeeds; no network failure is
// final.
class WebPageResources : public std::enable_shared_from_this<WebPageResources> {
public:
    // Image: a picture's size is known. Drawable: one of its bitmaps is ready (drawable() gives it).
    // Quiet: nothing is on its way any more (what waits to be asked again or for room apart).
    enum class Kind { Image, StyleSheet, Drawable, Quiet };
    // Told on the main thread: once for each resource that has arrived, for each bitmap made, and each
    // time the page's loads fall quiet (with no address).
    using Arrived = std::function<void(Kind kind, const std::string& url)>;

    // Loads of a page's pictures under way at once to one host, as a browser's.
    static constexpr size_t kLoadsPerHost = 6;
    // The wait before a resource that failed for the network is asked again, doubled after each
    // failure in a row up to the most.
    static constexpr double kRetrySpacing = 1;
    static constexpr double kMostRetrySpacing = 30;
    // A load that has brought no byte for this long gives its place to one waiting for its host.
    static constexpr double kStallSeconds = 5;
    // The room a load takes before its answer says how long its body is.
    static constexpr size_t kRoomAhead = 256 * 1024;

    WebPageResources(std::string userAgent, std::string pageURL, const WebPageLimits& limits, Arrived arrived);
    ~WebPageResources();
    WebPageResources(const WebPageResources&) = delete;
    WebPageResources& operator=(const WebPageResources&) = delete;

    // The page names the resource (an absolute URL) and, for a picture, where it first draws it (page
    // coordinates; the null rectangle for nowhere known).
    void load(const std::string& url, Kind kind, CGRect box = CGRectNull);
    const std::string* styleSheet(const std::string& url) const;
    // A picture's whole bitmap, while one is held; asking here starts nothing.
    std::shared_ptr<UIImage> image(const std::string& url) const;
    // The bitmap to draw the picture with where the page draws it `drawnPixels` large, in `box` (page
    // coordinates): the picture whole where it is drawn as large or larger, else a copy averaged
    // down to the drawn size, never larger than the picture either way (at least a pixel),
    // nor than a quarter of the budget. Nothing until it is made; asking makes it wanted, and
    // Drawable is told when it is ready.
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
    // What is on its way and needs nothing but time to come: loads under way, waiting for their
    // host's place or to be asked again, and bitmaps being made. What waits for the budget's room is
    // not counted: it comes as the page scrolls to it, or another page lets go.
    size_t loadsPending() const;
    // Of those, the loads and decodes waiting to be asked again.
    size_t retriesWaiting() const;
    // Loads and bitmaps waiting for room in the budget.
    size_t waitingForRoom() const { return waitingForRoom_; }
    // Pictures with at least one bitmap held now.
    size_t picturesDecoded() const;

private:
    class Load;
    enum class State : uint8_t { NotLoaded, Loading, Kept, GivenUp };
    // Tries that failed for no fault of the resource, in a row, and when the next may be.
    struct Spacing {
        int failures = 0;
        double due = 0;
        bool hurried = false;   // asked at once after another load's success, since it last came
        void failed(double now) {
            ++failures;
            due = now + std::min(kRetrySpacing * std::pow(2.0, std::min(failures - 1, 16)), kMostRetrySpacing);
        }
    };
    struct Bitmap {
        enum class State : uint8_t { Absent, Decoding, Made };
        ImageCodec::Size size;
        State state = State::Absent;
        std::weak_ptr<UIImage> image;   // Made: the budget holds it
        uint64_t share = 0;             // Decoding, Made
        uint64_t decode = 0;            // the decode under way: an answer of another is late
        uint64_t ticket = 0;            // the page process's, while it decodes there
        CGRect box = CGRectNull;        // where it was last drawn
        Spacing spacing;                // decodes stopped from outside
    };
    struct Entry {
        Kind kind = Kind::Image;
        uint64_t order = 0;   // as the page named it
        std::string host;
        State state = State::NotLoaded;
        bool arrived = false;   // its size (a sheet: its text) is here
        Spacing spacing;
        std::shared_ptr<NSURLConnection> connection;
        double lastByte = 0;                    // when its load last brought something
        std::optional<size_t> told;             // the length its server said, once it has
        size_t room = 0;                        // Loading: its share's size
        bool paused = false;                    // Loading: held where it is until its share grows
        size_t need = 0;                        // to that
        uint64_t share = 0;                     // Loading: the body's; Kept: the bytes'
        std::weak_ptr<const NSData> bytes;      // Kept: the budget holds them
        std::string styleSheet;
        ImageCodec::Size size;                  // a picture's, from its header
        CGRect box = CGRectNull;                // where the page last drew it
        std::vector<Bitmap> bitmaps;
    };
    // What moves a resource: the page's own choice (placed), and what its load, its decodes and the
    // budget did.
    struct Event {
        enum class Type {
            Placed,         // a load: its room taken (share, room)
            Answered,       // a 2xx, its length told or not
            CameOn,         // more of the body
            Grown,          // a paused load's share grown
            Arrived,        // the whole body
            Failed,         // for the network (no answer, a reset, a time-out, a 5xx, 408, 429)
            FailedForGood,  // a 4xx, past its limits
            Stalled,
            LetGo,          // the budget let the bytes go
            DecodePlaced,   // a bitmap: its room taken (share)
            Decoded,        // a bitmap's decode ended: its picture, or none
            DecodeStopped,  // a bitmap's decode ended by no fault of the picture
            BitmapLetGo,
        };
        Type type;
        uint64_t share = 0;
        size_t room = 0;
        std::optional<size_t> told{};
        NSData body{};
        ImageCodec::Size size{};   // which bitmap
        uint64_t decode = 0;
        std::shared_ptr<UIImage> image{};
    };
    // Something the page could place now: a load, or a bitmap of `size`.
    struct Candidate {
        double distance = 0;
        uint64_t order = 0;
        std::string url;
        std::optional<ImageCodec::Size> bitmap;
        size_t bytes = 0;      // the room it takes
        bool growth = false;   // more room for a load under way
    };

    // A retry waiting: due later, or fallen due since the page last weighed what to place.
    bool unweighed(const Spacing& spacing) const;
    Entry* find(const std::string& url, Kind kind);
    const Entry* find(const std::string& url, Kind kind) const;
    // The one function that moves a resource's state; whether a load answered goes on.
    bool move(const std::string& url, Entry& entry, Event event);
    void startLoad(const std::string& url, Entry& entry);
    void stopLoad(Entry& entry);
    void failed(Entry& entry, bool answered);
    void startDecode(const std::string& url, Entry& entry, Bitmap& bitmap);
    void decodeInProcess(const std::string& url, ImageCodec::Size size, uint64_t decode, std::shared_ptr<const NSData> bytes,
                         std::shared_ptr<const WebSharedBitmaps::Key> key);
    void giveUp(Entry& entry);
    Bitmap* bitmapOf(Entry& entry, ImageCodec::Size size);

    // From a load.
    std::optional<size_t> answered(const std::string& url, const NSHTTPURLResponse& response);
    void cameOn(const std::string& url);
    void arrived(const std::string& url, NSData body);
    void loadFailed(const std::string& url, Event::Type type);
    void decoded(const std::string& url, ImageCodec::Size size, uint64_t decode, std::shared_ptr<UIImage> image, bool stopped);

    // What is wanted: a bitmap drawn near where the page shows, a picture's bytes for its size or
    // for such a bitmap.
    bool near(CGRect box) const;
    bool wantsBytes(const Entry& entry) const;
    // Weighs what could be placed, nearest first, and places it as far as hosts and room allow.
    void pump();
    void pumpLater();
    std::vector<Candidate> candidates(double now) const;
    // The most of a body its load takes, and the room it starts with (beside the URL cache's copy).
    size_t mostBody(const Entry& entry) const;
    size_t firstRoom(const Entry& entry) const;
    // Grows or shrinks a load's share to `need`; a load it cannot grow is paused, holding no room,
    // until it can.
    void fitRoom(Entry& entry, size_t need);
    WebViewBudget::Claim claimOf(const Candidate& candidate);
    // Gives the candidate the share taken for it; whether it took it.
    bool place(const Candidate& candidate, uint64_t share);
    void waitForRoom(const Candidate& candidate);
    void granted(uint64_t share);
    // Loads of the app that succeeded: a resource that failed with no answer is asked at once.
    void anotherLoadSucceeded();
    void scheduleWake(double now);

    std::string userAgent_;
    std::string pageOrigin_;   // "scheme://host:port", empty for a page of no address
    WebPageLimits limits_;
    Arrived arrived_;
    uint64_t budgetPage_ = 0;
    std::optional<CGRect> shown_;
    uint64_t named_ = 0;
    uint64_t decodes_ = 0;
    bool pumpQueued_ = false;
    uint64_t wait_ = 0;                            // the page's wait for room, if any
    std::optional<Candidate> waitingFor_;          // and what for
    size_t waitingForRoom_ = 0;                    // candidates behind it, at the last pump
    size_t waitingForPlace_ = 0;                   // loads waiting for their host's place
    std::optional<double> wake_;                   // when the page looks again for what is due
    double weighed_ = 0;                           // when it last weighed what was due
    bool quiet_ = true;                            // and was told so
    std::unordered_map<std::string, Entry> entries_;
    std::vector<std::string> arrivals_;   // in the order they arrived
};
