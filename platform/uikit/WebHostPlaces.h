#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class NSURLConnection;

// The picture loads the app's web views have under way to each host, whichever page they are of: six
// places a host for loads bringing their bytes, as a browser has, and twelve connections a host in
// all. A load that brings too little for a pace (WebPageResources::kPaceSeconds) is slow: it gives its
// place up for another of its host and keeps its connection, so that a slow host's pictures go on
// beside each other.
//
// What the loads of a host show of each other is the evidence this judges them by, never a clock
// alone. Each judgement goes to the load's page as a verdict, which it carries out:
//   Dead   a slow load with no answer yet, when a load of its host asked after it went slow is
//          answered: its connection is likely dead (a lift, a hand-over from Wi-Fi, a silent drop).
//          It is asked again at once, or, found dead before since it last came, after those waiting:
//          each finding needs a load asked after it went slow, so a host's silent loads are asked again
//          no oftener than a pace, and never while the host answers nothing.
//   Yield  a slow load (no answer, or a trickle) when a load of its host asked after it went slow has
//          arrived while a shown page waits for a connection of the host: it gives its connection up,
//          and is asked again behind those that waited.
//   Leave  a load of a page shown nowhere, when a shown page places or waits for a load of its host:
//          a page the person has left never delays one he sees.
// A host whose every load is slow, and so shows nothing of itself, is asked to find out, one ask at a
// time: a shown page waiting for it places one load past the connections, or, where none waits, the
// host is asked for the oldest silent load's address, the answer read no further than its head. A host
// that is only slow answers in the order it was asked and is never judged.
//
// A page that finds no place for a host waits for one: when a load of the host ends, gives its place
// up or leaves, the pages waiting for it are told, on a later turn, those whose nearest picture waiting
// lies nearest first. Main thread only.
class WebHostPlaces {
public:
    static constexpr size_t kPlaces = 6;
    static constexpr size_t kConnections = 12;
    // What a host's loads may reach with the loads placed to find out past the twelve: the silent ones
    // they find are closed, and the client's own time-out ends the rest.
    static constexpr size_t kMostConnections = 2 * kConnections;

    enum class Verdict : uint8_t { Dead, Yield, Leave };
    using Told = std::function<void(uint64_t load, Verdict verdict)>;

    static WebHostPlaces& shared();
    // A host as places are counted: scheme, host and port, in lower case, the port the scheme's own
    // when none is written; empty for an address that is not a web one.
    static std::string hostOf(const std::string& url);

    // Whether the page is shown in a window (pages are shown until they say otherwise). A page shown
    // nowhere gives way to the shown ones: its loads of a host a shown page uses are told to leave.
    void setShown(uint64_t page, bool shown);
    void pageGone(uint64_t page);

    // Whether the page may start a load of the host now: a place and a connection free, or the host
    // being found out; never for a page shown nowhere while a shown page uses the host, nor for a load
    // asked again behind others (`behind`) while a shown page other than its own waits for the host.
    bool hasPlace(uint64_t page, const std::string& host, bool behind = false) const;
    // A load starts, holding a place (or, asked again at once after a verdict, its connection only);
    // its verdicts are told to `told`. Its handle for what follows.
    uint64_t placed(uint64_t page, const std::string& host, const std::string& url, bool holdsPlace, double now, Told told);
    // Its head or first bytes came: the host answers on this connection.
    void answered(uint64_t load);
    // It brought too little for a pace: it gives its place up and keeps its connection.
    void slowed(uint64_t load, double now);
    // It gives its place up without being slow (its page left the window).
    void gaveWay(uint64_t load);
    // Its whole body came (then it ends).
    void arrived(uint64_t load);
    // It ends (arrived, failed, closed, stopped): its connection goes, and its place where it held one.
    void ended(uint64_t load);

    size_t placesTaken(const std::string& host) const;
    size_t connections(const std::string& host) const;

    // The page waits for a place of the host for a picture `distance` from where it shows; `told` on a
    // later turn once one may have come free. A page waits once a host, its nearest picture's distance.
    void wait(uint64_t page, const std::string& host, double distance, std::function<void()> told);
    // Its waits go (it weighs again, or goes).
    void stopWaiting(uint64_t page);
    bool waits(uint64_t page, const std::string& host) const;

    // Between tests: the main queue, where the waiting are told, is emptied after each.
    void resetForTesting();

private:
    struct Load {
        uint64_t page = 0;
        std::string host;
        std::string url;
        bool holdsPlace = false;
        bool answered = false;
        bool slow = false;
        int probes = 0;          // asks of its address to find the host out
        double placedAt = 0;
        double slowAt = 0;
        Told told;
    };
    struct Host {
        size_t places = 0;
        size_t connections = 0;
    };
    struct Waiter {
        uint64_t page = 0;
        std::string host;
        double distance = 0;
        std::function<void()> told;
    };
    // An ask of a host whose every load is silent, read no further than its head.
    struct Probe {
        std::shared_ptr<NSURLConnection> connection;
        double askedAt = 0;
    };
    class ProbeLoad;

    WebHostPlaces() = default;
    bool shown(uint64_t page) const;
    // Whether a shown page has a load of the host under way or waits for one.
    bool shownUses(const std::string& host) const;
    bool shownWaits(const std::string& host) const;
    // Every load of the host under way is slow, and none placed or asked to find it out is still
    // waiting for its first pace.
    bool unheard(const std::string& host) const;
    bool freeNormally(const std::string& host) const;
    // Its place, if it held one, goes to those waiting; whether it held one.
    bool givePlaceUp(Load& load);
    void leaveFor(const std::string& host);
    // Tells each load chosen its verdict, each looked up again as an earlier one may have ended it.
    void tell(const std::vector<uint64_t>& loads, Verdict verdict);
    // Evidence that the host answers loads asked at `askedAt`: the silent before it are dead.
    void heard(const std::string& host, double askedAt);
    void findOut(const std::string& host);
    void probeAnswered(std::string host, double askedAt, bool answered);
    void freed(const std::string& host);
    void tellWaiting();

    std::map<uint64_t, Load> loads_;
    uint64_t lastLoad_ = 0;
    std::unordered_map<std::string, Host> hosts_;
    std::unordered_map<uint64_t, bool> shown_;   // pages that said
    std::unordered_map<std::string, Probe> probes_;
    // Asks to find a host out that found it silent, in a row: each waits twice as long for its answer,
    // up to the most a failed load waits before it is asked again.
    std::unordered_map<std::string, int> silentProbes_;
    std::vector<Waiter> waiting_;
    std::vector<std::string> freed_;   // hosts with a place come free since the waiting were last told
    bool telling_ = false;
};
