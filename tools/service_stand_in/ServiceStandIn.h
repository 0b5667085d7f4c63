#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tools/service_stand_in/StandInCrypto.h"
#include "tools/service_stand_in/StandInReply.h"
#include "tools/service_stand_in/StandInRequest.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}

// The service the app talks to in tests and in the demo: an HTTP server on 127.0.0.1 with a port of
// its own. It holds the server's key pair (the app is given publicKeyHex() through its settings), opens
// every sealed body, records every request in order, and answers from the handlers a test installs.
//
// Handlers run on the stand-in's own threads, one request at a time per connection; they get the
// recorded request and return the reply. A request no handler takes goes to the fallback handler, or
// without one gets 404 with a JSON body. Everything here may be called from any thread, except that
// start() and stop() are the owner's and never a handler's.
class ServiceStandIn {
public:
    using Handler = std::function<StandInReply(const StandInRequest&)>;

    // The most of a request body that is read, as sent and once inflated (gzip or zlib): past it the
    // request is answered 413 and the rest of its body is not read. A body declared longer is refused
    // before any of it is read; one in another encoding is answered 415.
    static constexpr size_t kBodyLimit = 4 * 1024 * 1024;

    ServiceStandIn();                                    // with a fresh key pair
    explicit ServiceStandIn(StandInCrypto::KeyPair keys);
    ~ServiceStandIn();   // stops
    ServiceStandIn(const ServiceStandIn&) = delete;
    ServiceStandIn& operator=(const ServiceStandIn&) = delete;

    // Listens on the port, or on an ephemeral one for 0; returns once connections are being accepted.
    // Once only. Throws std::runtime_error when the port cannot be had.
    void start(int port = 0);
    // Closes the listening socket, lets go every answer that is being held back (its connection closes
    // unanswered) and returns when the server's threads are done. Safe to call twice.
    void stop();
    bool isRunning() const;

    int port() const { return port_; }
    std::string baseURL() const;                  // "http://127.0.0.1:<port>"
    std::string url(std::string_view path) const; // baseURL() + path, with a '/' between
    const std::string& publicKeyHex() const { return publicKeyHex_; }
    const StandInCrypto::KeyPair& keyPair() const { return keys_; }

    // A path with a leading '/' matches only that request path; one without matches every path that
    // ends with '/' and it ("message_count_v2" catches "/v2.1/plumora/message_count_v2"). An exact
    // match wins over a suffix, a longer suffix over a shorter one; installing a path again replaces
    // its handler.
    void on(std::string path, Handler handler);
    void removeHandler(const std::string& path);
    // Answers every request that no path takes (nothing: the 404 above).
    void setFallback(Handler handler);
    static bool pathMatches(std::string_view pattern, std::string_view requestPath);

    std::vector<StandInRequest> requests() const;
    StandInRequest lastRequest() const;           // an empty record when nothing has arrived
    std::vector<StandInRequest> requestsTo(std::string_view path) const;   // matched as on() matches
    size_t requestCount() const;
    // The bytes of bodies handed to the connections of requests to that path (matched as on() matches),
    // since the stand-in started.
    size_t bodyBytesSent(std::string_view path) const;
    void clearRequests();
    // A long-running service keeps no record (handlers still get every request); tests keep one.
    void setKeepsRequests(bool keeps);

    // Wait in real time until n requests are on record (clearRequests() empties the record), or until
    // n answers are being held back by a delay; false when the time runs out or the stand-in stops.
    bool waitForRequests(size_t n, double realTimeout = 60.0) const;
    bool waitForHeldReplies(size_t n, double realTimeout = 60.0) const;
    size_t heldReplies() const;
    // Ends every answer being held now as stop() does (its connection closes unanswered); answers
    // held later are held as usual. For a test done with a fault whose answer was never to come.
    // Returns once the answers dropped have stopped being held.
    void dropHeldReplies();
    // Every answer under way now (held, or its body being sent) sends nothing more, its connection
    // left open, as over a network that died under it; it is held until the stand-in stops or drops
    // what it holds. Requests that come later are answered as usual.
    void freezeRepliesUnderWay();
    // Of those held on the manual clock, the ones whose time has come but whose server thread has not
    // woken to send them yet: the answer is on its way, so a test waiting for quiet waits for it.
    size_t dueHeldReplies() const;
    // Over every stand-in of the process, the held answers whose client still waits for them (one
    // that cancelled its request has hung up): what a driver waiting for quiet, or letting every
    // answer in at once (below), must not wait for.
    static size_t awaitedHeldRepliesEverywhere();
    // The same as dueHeldReplies, over every stand-in.
    static size_t dueHeldRepliesEverywhere();

    // Two ways of moving answers to the edges of the time a busy machine can give them, for finding
    // tests that pass only by the scheduler's grace (scripts/stress sets them). A lateness in seconds
    // in PLUMORA_STAND_IN_LATE makes every answer wait that long in real time before it goes (not
    // counted as held): a test that looks for an answer it did not wait for fails. The other edge,
    // every answer at once, is the UI driver's (PLUMORA_TEST_ANSWERS_AT_ONCE).
    static double lateness();

private:
    struct Shared;   // what the server's threads and the test's threads share

    void serve(const httplib::Request& in, httplib::Response& out);
    StandInRequest record(const httplib::Request& in);
    Handler handlerFor(const std::string& path) const;
    // Both return false when the stand-in stops while they wait.
    // socket: the held answer's connection, or -1 when it was not found.
    bool holdOnClock(double until, int socket);
    bool holdRealTime(double seconds, int socket);

    StandInCrypto::KeyPair keys_;
    std::string publicKeyHex_;
    std::unique_ptr<Shared> shared_;
    std::unique_ptr<httplib::Server> server_;
    std::thread listenThread_;
    int port_ = 0;
};

using SealedRequest = StandInRequest;
