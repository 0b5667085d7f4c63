#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/uikit/WebBitmapDecode.h"
#include "platform/uikit/WebHostPlaces.h"
#include "platform/uikit/WebLoadBody.h"
#include "platform/uikit/WebResourceLoad.h"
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
//       +--failed for the network (spaced: 1, 2, 4 ... 30 s, or its host's turn), or let go by the budget
//   Loading --4xx, no picture, past its limits--> GivenUp      (bytes that do not decode: GivenUp too)
//
// and each bitmap of a picture (one for each size the page draws it at):
//
//   Absent --placed--> Decoding --decoded--> Made --the budget let it go--> forgotten (Absent once drawn again)
//                         +--stopped from outside (spaced)--> Absent
//
// A picture is wanted while its size is not known, or a bitmap of it is (drawn, and within a screen of
// where the page shows). What a wanted resource waits for is its Wait, named where it changes and read
// in one place (tally): each names the event that ends it, and none is a clock that stops a load (see
// docs/web-view.md). A load is placed once its spacing has passed, its host's places say it may be asked
// (WebHostPlaces::mayAsk) and have a place, and its room is taken in the web views' budget
// (WebViewBudget) before its body comes: its told length when an answer before told it, else a start,
// grown at its answer to the length it tells, or to the most a picture may be. A bitmap is placed once
// its bytes are kept and its room taken. The nearest to the screen are placed first (an address asked
// again takes no place of its host, so waits behind no first ask); each that finds no room waits for
// it on its own, holding back none behind it. The budget holds what is made (bytes, bitmaps) and lets
// it go: the page finds it gone when it next looks, and tells the budget when a picture's bytes are
// spare (its every bitmap drawn made).
//
// A picture's load is one ask of its address, or more, each on a connection of its own, all filling its
// one body (WebLoadBody): no ask is closed on a guess. One that brings less than kPaceBytes in
// kPaceSeconds is slow and gives its host's place up, its bytes welcome when they come; one that brings
// nothing for WebHostPlaces::kQuietSeconds is quiet, and its host's places say when its address is
// asked again, on a fresh connection. The first ask to answer goes on and the headless others are
// closed; one that stopped mid-way is read on beside the later answer, into the same body, and the
// first to bring the last byte completes it. An ask that brings nothing for kGiveUpSeconds fails, as the
// HTTP client's time-out would end it, and its minute was its wait: no spacing after it. A load fails
// once all its asks have failed; one refused for the network (a reset, a 5xx, 408, 429) is asked again,
// spaced, and at once (once until it next comes) when another load of the app's pages succeeds; no
// network failure is final. A load that has brought nothing holds no room until an answer comes.
//
// A page shown nowhere places no picture while a shown page has pictures on their way, and holds
// those it has under way: read no further, their places given up, their bytes kept in a share the
// budget may let go for the shown pages. Once no shown page needs the line it goes on as it was.
class WebPageResources : public std::enable_shared_from_this<WebPageResources>, private WebResourceLoad::Owner {
public:
    // Image: a picture's size is known. Drawable: one of its bitmaps is ready (drawable() gives it).
    // Quiet: nothing is on its way any more (see loadsPending).
    enum class Kind { Image, StyleSheet, Drawable, Quiet };
    // Told on the main thread: once for each resource that has arrived, for each bitmap made, and each
    // time the page's loads fall quiet (with no address).
    using Arrived = std::function<void(Kind kind, const std::string& url)>;

    // Why a wanted resource (a load, or a bitmap of a picture kept) is not here yet, and so what ends it.
    enum class Wait : uint8_t {
        None,       // not wanted, or here (kept, made, given up)
        Weighing,   // free to go: the page's next weighing, already on its way, places it
        Spacing,    // failed: its spacing passing, or another load succeeding (the network back)
        Place,      // its host's places or connections: a load of its host ending or giving way
        Room,       // the budget's room: a release that makes it, the nearest waiting served first
        Body,       // its body coming: it arrives, or fails
        Slow,       // its asks gave their places up: their bytes coming, their failure, or a second ask's answer
        Decode,     // its bitmap made in a page process: the process's answer (its limits end it)
        Shown,      // on a page shown nowhere: the page shown again, or the shown pages' pictures all come
        Turn,       // failed, its host silent: its host's turn (one ask of the host each quiet spell)
    };

    // The wait before a resource that failed for the network is asked again, doubled after each
    // failure in a row up to the most.
    static constexpr double kRetrySpacing = 1;
    static constexpr double kMostRetrySpacing = 30;
    // A load that brings less than this in this long is slow: it gives its host's place up.
    static constexpr size_t kPaceBytes = 1024;
    static constexpr double kPaceSeconds = 5;
    // An ask that brings nothing for this long fails for the network, as the HTTP client's time-out
    // ends a request: counted here, on the app's clock, with the client's own (twice as long) behind it.
    static constexpr double kGiveUpSeconds = 60;
    static_assert(kGiveUpSeconds <= WebHostPlaces::kMostAsksOpen * WebHostPlaces::kQuietSeconds,
                  "a picture alone on a silent host is asked at each turn until the network is back");
    // The room a load takes before its answer says how long its body is.
    static constexpr size_t kRoomAhead = 256 * 1024;

    WebPageResources(std::string userAgent, std::string pageURL, const WebPageLimits& limits, Arrived arrived);
    ~WebPageResources() override;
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
    // What is on its way and needs nothing but time to come: a weighing to come, loads waiting for
    // their host's place, under way or gone slow, retries fallen due, decodes, and what waits for
    // room within a screen of where the page shows. Not what waits for its spacing, nor for room
    // farther or on a page shown nowhere (it comes as the page scrolls to it, or another page lets
    // go). Quiet when none is.
    size_t loadsPending() const { return tally().pending; }
    // Loads and decodes waiting for their spacing, and loads and bitmaps waiting for room.
    size_t retriesWaiting() const { return tally().spacing; }
    size_t waitingForRoom() const { return tally().room; }
    // What the resource waits for: its load's wait, or, its bytes kept, the first of its bitmaps'.
    Wait waitOf(const std::string& url) const;
    // A wanted resource whose wait has nothing to end it, described; empty when there is none (for
    // tests: every wait names its end).
    std::string unendedWait() const;
    // Pictures with at least one bitmap held now.
    size_t picturesDecoded() const;

private:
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
        Wait wait = Wait::Weighing;
        std::weak_ptr<UIImage> image;   // Made: the budget holds it
        uint64_t share = 0;             // Decoding, Made
        uint64_t roomWait = 0;          // the budget's wait for its room
        std::shared_ptr<WebBitmapDecode> decoding;   // Decoding: letting it go cancels it
        CGRect box = CGRectNull;        // where it was last drawn
        Spacing spacing;                // decodes stopped from outside
    };
    // One ask of a picture's address (or of a style sheet's), on a connection of its own.
    struct Ask {
        uint64_t id = 0;                        // its handle among its host's asks (WebHostPlaces); 0 for a sheet
        std::shared_ptr<NSURLConnection> connection;   // none while its page is shown nowhere (the budget holds it)
        bool holdsPlace = false;                // one of its host's places (else its connection only)
        bool head = false;                      // its answer's head came
        double placedAt = 0;
        double lastByte = 0;                    // when it was placed or last brought anything
        double paceSince = 0;                   // its pace, the bytes it brought since then
        size_t paceBytes = 0;
        size_t received = 0;                    // of its body
        bool slow = false;                      // it brought too little for a pace
    };
    // A load held while its page is shown nowhere: its body and its asks' connections, handed to the
    // budget, whose letting it go closes them.
    struct Away {
        std::shared_ptr<WebLoadBody> body;
        std::vector<std::pair<uint64_t, std::shared_ptr<NSURLConnection>>> connections;
        ~Away();
    };
    struct Entry {
        Kind kind = Kind::Image;
        uint64_t order = 0;   // as the page named it
        std::string host;
        State state = State::NotLoaded;
        Wait wait = Wait::Weighing;             // its load's; its bitmaps have their own once it is kept
        bool arrived = false;                   // its size (a sheet: its text) is here
        Spacing spacing;
        std::vector<Ask> asks;                  // Loading: one, or a few of a picture's address, the newest last
        std::shared_ptr<WebLoadBody> body;      // Loading: what its asks brought
        std::weak_ptr<Away> away;               // Loading, its page shown nowhere: held, the budget holding it
        bool heldAway = false;
        bool askAgain = false;                  // Loading: its host's places ask its address a second time
        std::optional<size_t> told;             // the length its server said, once it has
        size_t room = 0;                        // Loading: its share's size
        bool paused = false;                    // Loading: held where it is until its share grows
        size_t need = 0;                        // to that
        uint64_t share = 0;                     // Loading: the body's; Kept: the bytes'
        uint64_t roomWait = 0;                  // the budget's wait for its room (a body's, or its growth)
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
            Placed,         // a load: its room taken (share, room), its first ask
            AskedAgain,     // its address asked a second time, on a fresh connection
            Answered,       // an ask's 2xx, its length told or not
            CameOn,         // more of an ask's body (room: how much)
            Grown,          // a paused load's share grown
            Slowed,         // an ask that brought too little gives its host's place up
            Arrived,        // an ask's whole body
            Failed,         // an ask, for the network (a reset, a 5xx, 408, 429; or nothing for the client's minute)
            FailedForGood,  // a 4xx, past its limits
            HeldAway,       // a page shown nowhere holds its load while a shown page needs the line
            CameBack,       // and goes on with it, or finds it let go by the budget
            LetGo,          // the budget let the bytes go
            DecodePlaced,   // a bitmap: its room taken (share)
            Decoded,        // a bitmap's decode ended: its picture, or none
            DecodeStopped,  // a bitmap's decode ended by no fault of the picture
            BitmapLetGo,
        };
        Type type;
        uint64_t ask = 0;
        uint64_t share = 0;
        size_t room = 0;
        std::optional<size_t> told{};
        std::shared_ptr<const NSData> body{};   // CameOn: the piece, at `room` bytes into the ask's body
        bool timedOut = false;                  // Failed: by the client's minute, not refused
        ImageCodec::Size size{};   // which bitmap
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
        bool again = false;    // a second ask of a load under way (no room of its own)
    };
    struct Tally {
        size_t pending = 0;
        size_t spacing = 0;
        size_t room = 0;
    };

    Tally tally() const;
    const Entry* find(const std::string& url, Kind kind) const;
    Entry* find(const std::string& url, Kind kind) { return const_cast<Entry*>(std::as_const(*this).find(url, kind)); }
    // The one function that moves a resource's state; whether a load answered goes on.
    bool move(const std::string& url, Entry& entry, Event event);
    void startAsk(const std::string& url, Entry& entry, bool fresh);
    Ask* askOf(Entry& entry, uint64_t ask);
    // The ask's connection closed and its host told; gone from the entry.
    void closeAsk(Entry& entry, uint64_t ask, WebHostPlaces::End end = WebHostPlaces::End::Closed);
    void stopLoad(Entry& entry);
    void giveUp(Entry& entry);
    Bitmap* bitmapOf(Entry& entry, ImageCodec::Size size);

    // From a load (WebResourceLoad::Owner) and a decode.
    std::optional<size_t> loadAnswered(const std::string& url, uint64_t ask, const NSHTTPURLResponse& response) override;
    void loadCameOn(const std::string& url, uint64_t ask, size_t from, const std::shared_ptr<const NSData>& data) override;
    void loadArrived(const std::string& url, uint64_t ask, size_t length) override;
    void loadFailed(const std::string& url, uint64_t ask, bool forGood) override;
    void decoded(const std::string& url, ImageCodec::Size size, std::shared_ptr<UIImage> image, bool stopped);

    // What is wanted: a bitmap drawn near where the page shows, a picture's bytes for its size or
    // for such a bitmap.
    bool near(CGRect box) const;
    bool wantsBytes(const Entry& entry) const;
    // Its waits and its bitmaps' at rest: what the next weighing finds, before it places what it can.
    void rewant(Entry& entry, double now);
    // Kept bytes whose every bitmap drawn is made: the budget lets them go first.
    void markSpare(Entry& entry);
    // Weighs what could be placed, nearest first, and places it as far as hosts and room allow.
    void pump();
    void pumpLater();
    void stopWaiting();
    std::vector<Candidate> candidates(double now) const;
    // The most of a body its load takes; the room its whole body takes beside the URL cache's copies
    // its answered asks gather; the room it starts with; what it holds now (its body so far and the
    // copies gathered of it).
    size_t mostBody(const Entry& entry) const;
    size_t bodyRoom(const Entry& entry) const;
    size_t firstRoom(const Entry& entry) const;
    size_t heldBytes(const Entry& entry) const;
    // Grows or shrinks a load's share to `need`; a load it cannot grow is paused, holding no room,
    // until it can.
    void fitRoom(Entry& entry, size_t need);
    WebViewBudget::Claim claimOf(const Candidate& candidate);
    // Gives the candidate the share taken for it; whether it took it.
    bool place(const Candidate& candidate, uint64_t share);
    void waitForRoom(const Candidate& candidate);
    void granted(const Candidate& candidate, uint64_t share);
    // A load of the web views succeeded: the failed are asked at once.
    void networkBack();
    // Whether a shown page has pictures on their way while this one is shown nowhere: then it places
    // no picture, and holds those under way.
    bool givesWay() const;
    void scheduleWake(double now);

    std::string userAgent_;
    std::string pageOrigin_;   // "scheme://host:port", empty for a page of no address
    WebPageLimits limits_;
    Arrived arrived_;
    uint64_t budgetPage_ = 0;
    uint64_t network_ = 0;   // told when the network is back (WebNetworkRuns)
    std::optional<CGRect> shown_;
    uint64_t named_ = 0;
    bool pumpQueued_ = false;
    std::optional<double> wake_;   // when the page looks again for what is due
    bool quiet_ = true;            // and was told so
    std::unordered_map<std::string, Entry> entries_;
    std::vector<std::string> arrivals_;   // in the order they arrived
};
