#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

#include <curl/curl.h>

#include "platform/foundation/CurlTransfer.h"

// Drives every asynchronous transfer through one curl multi handle on the main run loop: curl's
// sockets become run-loop sources, and one real-time timeout of the loop wakes it when curl's own
// timer or a transfer's idle time-out falls due (real time, whatever clock the app runs on). After
// each turn of curl the owners of transfers with new events are told, outside any curl call, so they
// may add, cancel or start transfers from their callbacks. Main thread only.
class CurlMulti {
public:
    // The one instance; lives as long as the process.
    static CurlMulti& main();

    // Starts a transfer whose handle is open. onEvents runs on the main thread whenever the
    // transfer has events; it is kept (with whatever it holds) until the transfer ends or is removed.
    void add(CurlTransfer& transfer, std::function<void()> onEvents);
    // Stops a transfer at once; nothing more is reported for it. Does nothing when it is not running.
    void remove(CurlTransfer& transfer);
    // Holds a running transfer (it reads nothing until let go), or lets it go: it goes on at the next
    // turn.
    void hold(CurlTransfer& transfer, bool held);
    // Transfers started and not yet ended; and all started since the process began.
    size_t transferCount() const { return running_.size(); }
    // Of those, the ones their owners hold: they wait for the app, not the network.
    size_t transfersHeld() const;
    uint64_t transfersStarted() const { return started_; }

    CurlMulti(const CurlMulti&) = delete;
    CurlMulti& operator=(const CurlMulti&) = delete;

private:
    struct Running {
        CurlTransfer* transfer = nullptr;
        std::function<void()> onEvents;
    };

    CurlMulti();
    static int socketChanged(CURL* easy, curl_socket_t socket, int what, void* self, void* socketData);
    static int timerChanged(CURLM* multi, long timeoutMs, void* self);
    void socketReady(curl_socket_t socket, short revents);
    void timerFired();
    // Collects ended and timed-out transfers, re-arms the timer, then tells the owners.
    void afterCurl();
    void tellInSlices(std::vector<std::function<void()>> toTell);
    void startWaiting();
    // Takes the handle back from curl, or from those waiting to be handed to it.
    void letGo(CURL* easy);
    void armTimer();
    // Resumes the paused transfers that are not held, on the next turn.
    void resumeLater();

    CURLM* multi_ = nullptr;
    std::optional<uint64_t> timeout_;                               // the loop's real-time timeout
    std::optional<CurlTransfer::Clock::time_point> timeoutDue_;     // when it falls due
    std::map<CURL*, Running> running_;
    std::unordered_map<curl_socket_t, uint64_t> sources_;   // socket -> run-loop source
    std::optional<CurlTransfer::Clock::time_point> curlDeadline_;
    std::deque<CURL*> waiting_;                                     // added, not yet handed to curl
    std::optional<CurlTransfer::Clock::time_point> nextStart_;     // when the next are handed over
    std::optional<uint64_t> resumeTimeout_;                          // resumes paused transfers
    uint64_t started_ = 0;
};
