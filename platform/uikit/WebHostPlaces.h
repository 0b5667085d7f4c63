#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

// The loads the app's web views have under way to each host, whichever page they are of: six places a
// host for loads bringing their bytes, as a browser has, and twelve connections a host in all. A load
// that brings too little gives its place up for another of its host, and keeps its connection, so
// that a slow host's pictures go on beside each other, never past the twelve.
//
// A page that finds no place for a host waits for one: when a load of the host ends or gives its place
// up, the pages waiting for it are told, on a later turn, those whose nearest picture waiting lies
// nearest first. Main thread only.
class WebHostPlaces {
public:
    static constexpr size_t kPlaces = 6;
    static constexpr size_t kConnections = 12;

    static WebHostPlaces& shared();
    // A host as places are counted: scheme, host and port, in lower case, the port the scheme's own
    // when none is written; empty for an address that is not a web one.
    static std::string hostOf(const std::string& url);

    // Whether a load of the host may start now: a place and a connection free.
    bool hasPlace(const std::string& host) const;
    // A load of the host starts: it holds a place and a connection.
    void placed(const std::string& host);
    // It gives its place up and keeps its connection.
    void gaveWay(const std::string& host);
    // It ends (arrived, failed, stopped): its connection goes, and its place where it held one.
    void ended(const std::string& host, bool heldPlace);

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

    WebHostPlaces() = default;
    void freed(const std::string& host);
    void tellWaiting();

    std::unordered_map<std::string, Host> hosts_;
    std::vector<Waiter> waiting_;
    std::vector<std::string> freed_;   // hosts with a place come free since the waiting were last told
    bool telling_ = false;
};
