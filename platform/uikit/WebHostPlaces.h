#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// The picture asks the app's web views have out to each host, whichever page they are of, what each
// host has shown of itself, and the one test of whether a page's picture may be asked now. Main thread
// only.
//
// Places: six asks a host that expect bytes, as a browser has. An ask that brings too little for a
// pace (WebPageResources::kPaceSeconds) is slow: it gives its place up and keeps its connection, its
// bytes welcome when they come, so that a slow host's pictures go on beside each other. An address
// asked again (its ask quiet, having given its place up) takes none: it stands for that ask, and
// holds up no first ask of the host. Forty-eight connections a host in all, every ask counted.
//
// Nothing here closes an ask. An ask that has brought nothing (no answer, or no byte of its body) for
// kQuietSeconds is quiet. A host's news is a whole answer of it: a picture delivered, or an answer that
// ends at its head (an error status); a head or bytes that then stall tell nothing of the network. A
// host is silent while it has had no news for kQuietSeconds and a picture of it waits (its newest ask
// quiet, or its last ask failed). A picture of a page may be asked (mayAsk, for every road alike):
//   - the first time, whenever its page places it;
//   - again while an ask of it is open, once its newest ask is quiet, with fewer than kMostAsksOpen
//     open and fewer than two asks of it in its host's round: when its host has news of an ask placed
//     since the quiet began (the network carries new asks), or in its host's turn;
//   - again after its last ask failed (its page spaces it): at once while its host is not silent, else
//     in its host's turn.
// The host's turn: while a picture of it may be asked again but has no news, one such picture each
// kQuietSeconds, the one with the fewest asks open, then the one the turn passed over the longest.
// Rounds: a new one begins each kQuietSeconds the host is silent, each picture's count of asks
// beginning anew (an ask that failed counts for nothing). So a picture is asked at most twice while its
// host has news, a silent host once each kQuietSeconds, and never in a loop (docs/web-view.md).
//
// Pages: one shown in a window that has pictures on their way needs the line; then a page shown
// nowhere places nothing and holds what it has under way (WebPageResources). A page is woken (its next
// weighing, on a later turn) when something it may wait for comes: a place of its host, news of its
// host, its host's turn, the shown pages' needs changing. Those waiting for a place are woken shown
// pages first, the nearest waiting picture first.
class WebHostPlaces {
public:
    static constexpr size_t kPlaces = 6;
    static constexpr size_t kConnections = 48;
    static constexpr double kQuietSeconds = 10;
    // A picture's asks open at once: as many as its host's turns come in the client's minute, so that a
    // picture alone on a silent host is asked each turn until the network is back.
    static constexpr int kMostAsksOpen = 6;
    // A picture's asks in a round of its host.
    static constexpr int kMostAsksInRound = 2;
    // Records of hosts with nothing asked of them, kept for their news.
    static constexpr size_t kHostsKept = 64;

    static WebHostPlaces& shared();
    // A host as places are counted: scheme, host and port, in lower case, the port the scheme's own
    // when none is written; empty for an address that is not a web one.
    static std::string hostOf(const std::string& url);

    // A page, and how it is woken (called on a turn of its own).
    void addPage(uint64_t page, std::function<void()> wake);
    void pageGone(uint64_t page);
    // Whether the page is shown in a window, and, shown, whether it has pictures on their way.
    void setShown(uint64_t page, bool shown);
    void setNeeds(uint64_t page, bool needs);
    bool shownPageNeeds() const;

    // Whether an ask of the host may start now: a place and a connection free; for an address asked
    // again, a connection (it takes no place: it stands for an ask of it that has given its place up).
    bool hasPlace(const std::string& host) const;
    bool hasConnection(const std::string& host) const;
    // Whether the page's picture may be asked now (see above). Its page's own conditions (its spacing,
    // room, a place) are its page's.
    bool mayAsk(uint64_t page, const std::string& host, const std::string& url, double now);
    // An ask of the page's picture starts, holding a place unless it is the address asked again; its
    // handle for what follows.
    uint64_t placed(uint64_t page, const std::string& host, const std::string& url, double now, bool again = false);
    // Its head (whatever its status) or bytes of its body came: the ask is not quiet.
    void heard(uint64_t ask, double now);
    // It brought a whole answer (its picture, or an answer that ends at its head): the host's news.
    void delivered(uint64_t ask, double now);
    // It brought too little for a pace: it gives its place up and keeps its connection.
    void slowed(uint64_t ask);
    // Read no further by its page for now (waiting for room, its page shown nowhere): not quiet meanwhile.
    void held(uint64_t ask, bool held, double now);
    // How an ask ends: closed by its page or arrived, refused (a reset, a closed connection, an error
    // status: its page spaces the next), bringing nothing for the client's minute, or let go with its
    // load by the budget while its page was shown nowhere. All but the first count for nothing in the
    // picture's round.
    enum class End : uint8_t { Closed, Refused, TimedOut, LetGo };
    void ended(uint64_t ask, End end = End::Closed);
    // The picture's last ask failed and it may be asked again from `due` (its spacing passed); it is
    // its host's to ask in its turn while the host is silent. Nothing: not wanted now.
    void retryDue(uint64_t page, const std::string& host, const std::string& url, std::optional<double> due);
    // The page asks the picture no more till it next wants it: it came, or was given up.
    void forget(uint64_t page, const std::string& url);

    size_t placesTaken(const std::string& host) const;
    size_t connections(const std::string& host) const;
    // Whether the host is silent with its turn to come (a wait on it ends).
    bool turnComing(const std::string& host, double now) const;

    // The page waits for a place of the host for a picture `distance` from where it shows: it is woken
    // once one may have come free. A page waits once a host, its nearest picture's distance.
    void wait(uint64_t page, const std::string& host, double distance);
    // Its waits go (it weighs again, or goes).
    void stopWaiting(uint64_t page);
    bool waits(uint64_t page, const std::string& host) const;

    // For tests that hold the machine to its bound from outside: each ask as it starts and ends, and
    // each answer that is its host's news.
    struct Observed {
        enum class What : uint8_t { Placed, Ended, Refused, TimedOut, LetGo, News };
        What what;
        uint64_t ask;
        uint64_t page;
        std::string url;
        double at;
        std::string host;
        // Placed: whether the picture had an ask open then, its host's round and when that began, and
        // whether its page was shown and a shown page had pictures on their way.
        bool beside = false;
        uint64_t round = 0;
        double roundAt = 0;
        bool pageShown = false;
        bool shownPageNeeds = false;
    };
    static void setObserver(std::function<void(const Observed&)> observer);

    // Between tests: nothing of the test before.
    void resetForTesting();

private:
    struct Ask {
        uint64_t page = 0;
        std::string host;
        std::string url;
        bool holdsPlace = true;
        bool held = false;
        double placedAt = 0;
        double heardAt = 0;   // 0 before anything came
        uint64_t round = 0;   // its host's, as it was placed
        double quietSince() const { return heardAt > 0 ? heardAt : placedAt; }
    };
    using PictureKey = std::pair<uint64_t, std::string>;
    struct Host {
        size_t places = 0;
        size_t connections = 0;
        std::optional<double> newsAt;    // when it last had news
        double since = 0;                // when it was first asked
        double newsUpTo = -1;            // the latest placing of an ask of it that brought news
        uint64_t round = 0;
        double roundAt = 0;              // when it began
        std::optional<double> silentSince;   // the round's start, while the host is silent
        std::optional<double> turnAt;        // the turn's start, while a picture may be asked with no news
        std::optional<PictureKey> chosen;    // the picture the turn asks
        std::optional<double> reviewAt;
    };
    // A picture of a page, while its page asks it: its asks in its host's round, those open, and when
    // it may be asked again after a failure.
    struct Picture {
        std::string host;
        uint64_t round = 0;
        int asked = 0;
        int open = 0;
        uint64_t newest = 0;
        std::optional<double> retryAt;   // none open, its last ask failed: from when it may be asked again
        double lastTurn = -1;            // when a turn last chose it
    };
    struct Page {
        std::function<void()> wake;
        bool shown = false;
        bool needs = false;
    };
    struct Waiter {
        uint64_t page = 0;
        std::string host;
        double distance = 0;
    };

    WebHostPlaces() = default;
    // What a picture waits for to be asked again, and since when: its newest ask quiet, or its retry due.
    std::optional<double> waitingSince(const Picture& picture, double now) const;
    // May be asked again, but for news or a turn: the one test both take.
    bool eligible(const Picture& picture, const Host& record, double now) const;
    // Its host has news of an ask placed since its wait began, in this round.
    static bool hasNews(const Host& record, double since);
    bool silent(const std::string& host, const Host& record, double now) const;
    Host& hostRecord(const std::string& host, double now);
    bool chosen(const Host& record, const PictureKey& key) const { return record.chosen && *record.chosen == key; }
    // The host's rounds and turn moved on to now, and the next moment they may move armed.
    void review(const std::string& host, double now);
    void armReview(const std::string& host, double now);
    void freed(const std::string& host);
    void wake(uint64_t page);
    void wakeQueued();
    void observe(Observed observed) const;

    std::map<uint64_t, Ask> asks_;
    uint64_t lastAsk_ = 0;
    std::unordered_map<std::string, Host> hosts_;
    std::map<PictureKey, Picture> pictures_;
    std::unordered_map<uint64_t, Page> pages_;
    std::vector<Waiter> waiting_;
    std::vector<std::string> freed_;   // hosts with a place come free since the waiting were last woken
    std::vector<uint64_t> toWake_;
    bool wakeQueued_ = false;
    bool shownNeeded_ = false;
    static inline std::function<void(const Observed&)> observer_;
};
