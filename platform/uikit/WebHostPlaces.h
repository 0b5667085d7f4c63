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

// The picture asks the app's web views have out to each host, whichever page they are of, and what
// each host has shown of itself. Main thread only.
//
// Places: six asks a host that expect bytes, as a browser has. An ask that brings too little for a
// pace (WebPageResources::kPaceSeconds) is slow: it gives its place up and keeps its connection, its
// bytes welcome when they come, so that a slow host's pictures go on beside each other. Forty-eight
// connections a host in all, every ask counted.
//
// Nothing here closes an ask. An ask that has brought nothing (no answer, or no byte of its body) for
// kQuietSeconds is quiet, and its picture's address may be asked again, on a fresh connection: its
// own address's answers show which connection lives (WebPageResources keeps the first to answer, or a
// stalled body beside it, until one is whole). A quiet ask is asked again
//   - when its host has answered an ask placed after it went quiet: the network carries new asks;
//   - else by its host's turn: while a quiet ask has no answer of its host after it, the host asks one
//     address again each kQuietSeconds, whatever came of the last, of the picture quiet the longest
//     among those with the fewest asks open (one with two open only once they have brought nothing
//     for three turns). A picture's next ask after a failure of its own waits for its spacing.
// Asks are counted in rounds: a round ends when the host has been heard of nothing for kQuietSeconds
// while an ask is quiet, and each kQuietSeconds that lasts. A picture is asked at most twice in a
// round, that is while its host answers anything, and has kMostAsksOpen asks open at most.
//
// Pages: one shown in a window that has pictures on their way needs the line; then a page shown
// nowhere places nothing and gives up what it has under way (WebPageResources). A page is woken (its
// next weighing, on a later turn) when something it may wait for comes: a place of its host, an answer
// of its host that may call for a second ask, the host's silent turn, the shown pages' needs changing.
// Those waiting for a place are woken shown pages first, the nearest waiting picture first.
class WebHostPlaces {
public:
    static constexpr size_t kPlaces = 6;
    static constexpr size_t kConnections = 48;
    static constexpr double kQuietSeconds = 10;
    // A picture's asks open at once: its first, and those of rounds its host was silent in.
    static constexpr int kMostAsksOpen = 3;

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

    // Whether an ask of the host may start now: a place and a connection free.
    bool hasPlace(const std::string& host) const;
    // An ask of the page's picture starts, holding a place; its handle for what follows.
    uint64_t placed(uint64_t page, const std::string& host, const std::string& url, double now);
    // Its head (whatever its status) or bytes of its body came.
    void heard(uint64_t ask, double now);
    // It brought too little for a pace: it gives its place up and keeps its connection.
    void slowed(uint64_t ask);
    // Read no further by its page for now (waiting for room): it is not quiet meanwhile.
    void held(uint64_t ask, bool held, double now);
    // It ends: closed, arrived, or failed (for the network, a failure of its host).
    void ended(uint64_t ask, bool failed = false);
    // Whether the quiet ask's address is to be asked a second time now (see above).
    bool asksAgain(uint64_t ask, double now);

    size_t placesTaken(const std::string& host) const;
    size_t connections(const std::string& host) const;

    // The page waits for a place of the host for a picture `distance` from where it shows: it is woken
    // once one may have come free. A page waits once a host, its nearest picture's distance.
    void wait(uint64_t page, const std::string& host, double distance);
    // Its waits go (it weighs again, or goes).
    void stopWaiting(uint64_t page);
    bool waits(uint64_t page, const std::string& host) const;

    // For tests that hold the machine to its bound from outside: each ask as it starts and ends.
    struct Observed {
        enum class What : uint8_t { Placed, Ended, Failed };
        What what;
        uint64_t page;
        std::string url;
        double at;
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
        double quietSince() const { return heardAt > 0 ? heardAt : placedAt; }
    };
    struct Host {
        size_t places = 0;
        size_t connections = 0;
        double answeredUpTo = -1;    // the latest placing of an ask of the host that was heard
        double heardAt = 0;                  // when any ask of the host last brought anything
        uint64_t round = 0;
        double roundAt = 0;                  // when it began
        std::optional<double> silentSince;   // the round's start, while the host is heard of nothing
        std::optional<double> turnAt;        // the turn's start, while a quiet ask has no answer after it
        uint64_t chosen = 0;                 // the quiet ask whose address the turn asks again
        bool turnTaken = false;              // the turn's ask has gone
        std::optional<double> reviewAt;
    };
    // A picture of a page: how often it was asked in its host's round.
    struct Picture {
        uint64_t round = 0;
        int asked = 0;
        int open = 0;
        uint64_t newest = 0;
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
    // The host has answered an ask placed after the quiet one went quiet, in this round.
    static bool answeredSince(const Host& record, double quietSince);
    // Quiet, with no such answer.
    static bool unanswered(const Ask& ask, const Host& record, double now);
    bool unansweredAny(const std::string& host, const Host& record, double now) const;
    // Heard of nothing for kQuietSeconds while an ask of it is quiet.
    bool silent(const std::string& host, const Host& record, double now) const;
    // The host's silent turn: the outcome of the ask out, and the next quiet ask chosen.
    void review(const std::string& host, double now);
    void armReview(const std::string& host, double now);
    void freed(const std::string& host);
    void wake(uint64_t page);
    void wakeQueued();

    std::map<uint64_t, Ask> asks_;
    uint64_t lastAsk_ = 0;
    std::unordered_map<std::string, Host> hosts_;
    std::map<std::pair<uint64_t, std::string>, Picture> pictures_;
    std::unordered_map<uint64_t, Page> pages_;
    std::vector<Waiter> waiting_;
    std::vector<std::string> freed_;   // hosts with a place come free since the waiting were last woken
    std::vector<uint64_t> toWake_;
    bool wakeQueued_ = false;
    bool shownNeeded_ = false;
    static inline std::function<void(const Observed&)> observer_;
};
