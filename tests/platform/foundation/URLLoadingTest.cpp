#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <array>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSHTTPURLResponse.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSURLCache.h"
#include "platform/foundation/NSURLConnection.h"
#include "platform/foundation/NSURLRequest.h"
#include "tests/support/ServiceStandInFixture.h"
#include "tests/support/TestHome.h"

using ::testing::ElementsAre;

namespace {

// Tells what a connection reported, in order, and whether all of it came on the main thread.
class Recorder : public NSURLConnectionDataDelegate {
public:
    // The response is stored before the hook runs, so a hook that cancels the connection still
    // leaves it behind for the test to look at.
    void didReceiveResponse(NSURLConnection& connection, const NSHTTPURLResponse& r) override {
        note("response");
        response = r;
        if (onResponse) onResponse(connection);
    }
    void didReceiveData(NSURLConnection&, const NSData& data) override {
        note("data");
        body.append(data.begin(), data.end());
        // Keeps the size of the biggest single delivery, which lets a test check that a large body
        // is split up rather than handed over at once.
        largestPiece = std::max(largestPiece, data.size());
    }
    // Keeps the three numbers of a progress report together: bytes in this step, bytes so far, and
    // bytes expected in all.
    void didSendBodyData(NSURLConnection&, long long written, long long total, long long expected) override {
        note("sent");
        sent.push_back({written, total, expected});
    }
    void connectionDidFinishLoading(NSURLConnection&) override { note("finish"); }
    void didFailWithError(NSURLConnection&, const NSError& e) override {
        note("fail");
        error = e;
    }

    // Looks at the last event alone, so a stray callback after the ending makes it false again. A
    // cancelled connection reports no ending, so waiting on this for one runs into the time limit.
    bool ended() const { return !events.empty() && (events.back() == "finish" || events.back() == "fail"); }
    // The events with repeats folded: {"response", "data", "finish"} however many pieces came.
    std::vector<std::string> shape() const {
        // Folds neighbours only: {"response", "data", "data", "finish"} gives three entries, but
        // data arriving again after some other event would show as a second "data".
        std::vector<std::string> folded;
        for (const auto& e : events) {
            if (folded.empty() || folded.back() != e) folded.push_back(e);
        }
        return folded;
    }

    std::vector<std::string> events;
    // Stays empty until a response arrives; the same holds for error below. Tests that dereference
    // them rely on the matching event having come.
    std::optional<NSHTTPURLResponse> response;
    std::string body;
    size_t largestPiece = 0;
    std::optional<NSError> error;
    std::vector<std::array<long long, 3>> sent;
    bool offMainThread = false;
    // Optional hook, run inside the response callback, from which a test can act on the connection
    // while it is still delivering.
    std::function<void(NSURLConnection&)> onResponse;

private:
    // Every delegate method goes through here first, so the event list and the thread check cover
    // all five callbacks.
    void note(const char* event) {
        // Sticky: one callback off the main thread sets it for good, even if later ones arrive
        // where they should.
        offMainThread |= !NSRunLoop::isMainThread();
        events.push_back(event);
    }
};

NSData loadedBytesOf(const std::string& text) { return NSData(text.begin(), text.end()); }

std::string pattern(size_t size) {
    std::string text(size, '\0');
    // Steps through the alphabet by 7, giving a, h, o, v, c and so on, repeating every 26
    // characters. A 64 KiB piece is 16 characters more than a whole number of repeats, so two
    // neighbouring pieces swapped or one lost changes the text, which a body of one repeated
    // letter would hide.
    for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + (i * 7) % 26);
    return text;
}

// A port on 127.0.0.1 where nothing listens: bound, so nothing else takes it, but never listening.
class RefusingPort {
public:
    RefusingPort() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed address leaves the port at 0, which asks the system to choose a free one.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        // Reads back the port the system chose; until this call the test cannot know it. It is
        // kept in network byte order, hence ntohs.
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    // The descriptor has to stay open as long as the port is in use by a test, since closing it
    // gives the port back to the system.
    ~RefusingPort() { close(fd_); }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Answers the service stand-in cannot give: chunked bodies, here sent one piece each time the test
// releases one.
class ChunkServer {
public:
    ChunkServer() {
        // httplib asks for its task queue when its listening loop starts, so this callback doubles
        // as the signal that the server is running. The server takes ownership of the returned
        // pool.
        server_.new_task_queue = [this] {
            {
                std::lock_guard lock(mutex_);
                listening_ = true;
            }
            changed_.notify_all();
            return new httplib::ThreadPool(4);
        };
        server_.Get("/chunked", [this](const httplib::Request&, httplib::Response& response) {
            // A type httplib does not compress: a compressed stream would hold every piece to the end.
            response.set_chunked_content_provider("application/octet-stream", [this](size_t, httplib::DataSink& sink) {
                // The lock covers the counters only. It is released before writing, so a slow
                // socket does not hold up release() on the test's thread.
                std::unique_lock lock(mutex_);
                // released_ and sent_ are running totals. After release(3), sent_ goes 0, 1, 2, 3
                // without waiting; after a single release(1), the second call sleeps here until
                // the next one.
                changed_.wait(lock, [this] { return released_ > sent_ || stopping_; });
                // Returning false makes httplib give up the response, which frees a worker that
                // would otherwise wait for a release during shutdown.
                if (stopping_) return false;
                // With pieces_ at 3, the third call raises sent_ to 3 and is the last. sent_ is
                // not reset between requests, so one server object is good for one complete body.
                bool last = ++sent_ == pieces_;
                lock.unlock();
                sink.write("piece;", 6);
                // Writes the closing chunk. Without it the client would not know the body is
                // complete, as a chunked answer carries no length.
                if (last) sink.done();
                return true;
            });
        });
        // One request per connection: stopping then never waits out an idle kept-alive one.
        server_.set_keep_alive_max_count(1);
        // Binding happens here rather than on the thread, so the port is known by the time the
        // constructor returns and url() can use it.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        std::unique_lock lock(mutex_);
        // Waits for the listening loop to start, so that the destructor's stop() cannot come ahead
        // of the loop it has to end. The predicate also covers a signal sent before this wait
        // began.
        changed_.wait(lock, [this] { return listening_; });
    }
    ~ChunkServer() {
        {
            std::lock_guard lock(mutex_);
            // Set before the server is stopped: a worker may be asleep waiting for a piece, and
            // the listening thread cannot be joined until its workers are done.
            stopping_ = true;
        }
        changed_.notify_all();
        server_.stop();
        thread_.join();
    }

    // Written without the lock, so call it before the first request; the workers read the value
    // while serving.
    void setPieces(int n) { pieces_ = n; }
    // Adds to the allowance, so pieces may be released before the request arrives. They are then
    // sent as soon as it does.
    void release(int n) {
        {
            std::lock_guard lock(mutex_);
            released_ += n;
        }
        changed_.notify_all();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/chunked"; }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool listening_ = false;
    bool stopping_ = false;
    int pieces_ = 3;
    int released_ = 0;
    int sent_ = 0;
};

// Takes one request and keeps its head exactly as it came over the wire, for what an HTTP server
// library would tidy away (a field with an empty value).
class RawServer {
public:
    RawServer() {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        // Listening starts before the thread does, so a client that connects before accept is
        // reached waits in the queue instead of being refused.
        listen(listener_, 1);
        socklen_t length = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] {
            int connection = accept(listener_, nullptr, nullptr);
            // The way out when the destructor shuts the listener down before a client came.
            if (connection < 0) return;
            std::string received;
            char buffer[4096];
            // The blank line ending the head can be split between two reads, so the search covers
            // everything received so far, not just the newest buffer.
            while (received.find("\r\n\r\n") == std::string::npos) {
                ssize_t n = read(connection, buffer, sizeof buffer);
                if (n <= 0) break;
                received.append(buffer, static_cast<size_t>(n));
            }
            {
                // Kept before answering: the client may look as soon as it has the answer.
                std::lock_guard lock(mutex_);
                // The 2 keeps the line break after the last field and drops the blank line, so a
                // search for "\r\nname: value\r\n" finds the last field as well as the earlier
                // ones.
                head_ = received.substr(0, received.find("\r\n\r\n") + 2);
            }
            // A zero length and "Connection: close" let the client finish at once, with no body to
            // wait for and no second request on this connection.
            const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            // sizeof counts the terminating zero of the literal, which must not go on the wire.
            [[maybe_unused]] ssize_t written = write(connection, reply, sizeof reply - 1);
            close(connection);
        });
    }
    ~RawServer() {
        shutdown(listener_, SHUT_RDWR);   // ends an accept that never got a connection
        // Joined before the listener is closed, so the descriptor's number cannot be reused while
        // the thread may still be in accept.
        thread_.join();
        close(listener_);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/raw"; }
    // Takes the same lock as the server thread and returns a copy. The text is complete once the
    // client has its answer, because it is stored before the reply is written.
    std::string head() {
        std::lock_guard lock(mutex_);
        return head_;
    }

private:
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::string head_;
};

// An HTTPS server whose certificate no authority signed: made here, for 127.0.0.1, valid for a day.
class SelfSignedServer {
public:
    // The certificate matches the host and is within its dates, which leaves the missing authority
    // as the reason to refuse it. A wrong name or an expired date could give a different error and
    // hide what is being tested.
    SelfSignedServer() : key_(EVP_EC_gen("P-256")), certificate_(X509_new()) {
        ASN1_INTEGER_set(X509_get_serialNumber(certificate_), 1);
        // Starts an hour in the past, so small differences between clocks cannot make the
        // certificate not yet valid.
        X509_gmtime_adj(X509_getm_notBefore(certificate_), -3600);
        X509_gmtime_adj(X509_getm_notAfter(certificate_), 24 * 3600);
        X509_set_pubkey(certificate_, key_);
        X509_NAME* name = X509_get_subject_name(certificate_);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        // Issuer equal to subject is what makes it self-signed. The name is copied, so this has to
        // follow the adding of the CN entry.
        X509_set_issuer_name(certificate_, name);
        // Clients check an address against the subject alternative names, where it must stand as
        // an IP entry; the CN alone is not enough for that.
        X509_EXTENSION* altName = X509V3_EXT_conf_nid(nullptr, nullptr, NID_subject_alt_name, "IP:127.0.0.1");
        X509_add_ext(certificate_, altName, -1);
        // X509_add_ext stored a copy, so this one is still ours to free.
        X509_EXTENSION_free(altName);
        // The signature covers all the fields above, so signing comes last; a change after it
        // would make the certificate invalid.
        X509_sign(certificate_, key_, EVP_sha256());

        server_ = std::make_unique<httplib::SSLServer>(certificate_, key_);
        // As in ChunkServer, being asked for the task queue tells the waiting constructor that the
        // listening loop has begun.
        server_->new_task_queue = [this] {
            {
                std::lock_guard lock(mutex_);
                listening_ = true;
            }
            changed_.notify_all();
            return new httplib::ThreadPool(2);
        };
        server_->Get("/", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("secret", "text/plain");
        });
        server_->set_keep_alive_max_count(1);
        port_ = server_->bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return listening_; });
    }
    ~SelfSignedServer() {
        // The server is stopped and its thread joined before the certificate and key are freed, as
        // handshakes could still be using them.
        server_->stop();
        thread_.join();
        X509_free(certificate_);
        EVP_PKEY_free(key_);
    }
    std::string url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    EVP_PKEY* key_;
    X509* certificate_;
    std::unique_ptr<httplib::SSLServer> server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool listening_ = false;
};

class URLLoadingTest : public ServiceStandInFixture {
protected:
    // The base class is set up first. The cache is replaced for every test, so answers from one
    // cannot reach the next.
    void SetUp() override {
        ServiceStandInFixture::SetUp();
        // Nothing is kept, so every load here goes to the network.
        NSURLCache::setSharedURLCache(std::make_shared<NSURLCache>(0, 0, home.path() + "/URLCache"));
    }

    NSURLRequest requestFor(const std::string& path) const { return NSURLRequest(NSURL::URLWithString(standIn.url(path))); }

    // Starts a load and turns the main run loop until the recorder has its ending, so it must be
    // called on the main thread. Passing a recorder lets a test prepare one with a hook. The
    // returned connection is dropped at once: the load has to keep itself alive.
    std::shared_ptr<Recorder> load(const NSURLRequest& request,
                                   std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>()) {
        NSURLConnection::connectionWithRequest(request, recorder);
        // EXPECT rather than ASSERT, since ASSERT needs a function that returns nothing. After 60
        // seconds without an ending the test is marked failed and the recorder is returned as it
        // stands.
        EXPECT_TRUE(NSRunLoop::mainRunLoop().runUntil([&] { return recorder->ended(); }, 60.0));
        return recorder;
    }

    TestHome home;
};

// ---- Events and their order

TEST_F(URLLoadingTest, DeliversResponseThenDataInOrderThenFinishOnTheMainThread) {
    // One mebibyte: with pieces of at most 64 KiB it takes at least 16 deliveries, enough for
    // their order to matter.
    const std::string body = pattern(1 << 20);
    standIn.on("/goods", [&](const StandInRequest&) {
        return StandInReply::text(body, "text/plain; charset=UTF-8").withHeader("X-Trace", "7");
    });
    auto recorder = std::make_shared<Recorder>();
    auto connection = NSURLConnection::connectionWithRequest(requestFor("/goods"), recorder);
    // Callers may still be setting themselves up when they start a load, so the first callback has
    // to wait for a later turn of the loop.
    EXPECT_TRUE(recorder->events.empty()) << "nothing is reported inside start";

    ASSERT_TRUE(NSRunLoop::mainRunLoop().runUntil([&] { return recorder->ended(); }, 60.0));
    EXPECT_THAT(recorder->shape(), ElementsAre("response", "data", "finish"));
    EXPECT_FALSE(recorder->offMainThread);
    EXPECT_TRUE(recorder->body == body) << "pieces out of order or lost";
    // However fast it came, a megabyte is handed over in pieces that take moments to take in.
    EXPECT_LE(recorder->largestPiece, 64u * 1024u);
    const NSHTTPURLResponse& response = *recorder->response;
    EXPECT_EQ(response.statusCode(), 200);
    EXPECT_EQ(response.expectedContentLength(), static_cast<long long>(body.size()));
    EXPECT_EQ(response.MIMEType(), "text/plain");
    // The server wrote "UTF-8"; the response gives the charset in lower case.
    EXPECT_EQ(response.textEncodingName(), "utf-8");
    EXPECT_EQ(response.allHeaderFields()["X-Trace"].stringValue(), "7");
    EXPECT_EQ(response.URL().absoluteString(), standIn.url("/goods"));
}

// Every turn of the loop runs long (other work spends its slice first): a body read meanwhile waits
// in curl and goes on a piece a turn, whole and in order, never starved.
TEST_F(URLLoadingTest, ABodyReadWhileEveryTurnRunsLongGoesOnAPieceATurn) {
    // This test depends on real time being spent within a turn, so it installs the system clock
    // and puts the earlier one back before its first ASSERT, which could leave the test early.
    const auto previous = Clock::current();
    Clock::install(std::make_shared<SystemClock>());
    const std::string body = pattern(4 << 20);
    standIn.on("/photo", [&](const StandInRequest&) { return StandInReply::bytes(body, "image/jpeg"); });
    auto& loop = NSRunLoop::mainRunLoop();
    bool busy = true;
    int turns = 0;
    // Queues itself again on each run, so there is always other work ahead. It refers to the
    // locals of this test, so no queued copy may outlive them.
    std::function<void()> spend = [&] {
        ++turns;
        timespec start{}, now{};
        // Counts processor time of this thread, not time on the wall, so a pause in which the
        // machine runs something else does not count as work done.
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
        do clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        // Half as much again as a turn's slice, so the slice is already used up when this work
        // ends.
        while (static_cast<double>(now.tv_sec - start.tv_sec) + static_cast<double>(now.tv_nsec - start.tv_nsec) / 1e9 <
               1.5 * NSRunLoop::kTurnSlice);
        if (busy) loop.enqueue(spend);
    };
    loop.enqueue(spend);
    auto recorder = std::make_shared<Recorder>();
    NSURLConnection::connectionWithRequest(requestFor("/photo"), recorder);
    const bool ended = loop.runUntil([&] { return recorder->ended(); }, 60.0);
    busy = false;
    // With busy now false, the one copy still queued runs a last time and does not queue another.
    // Doing this while busy was true would not come to an end.
    loop.runUntilIdle();
    Clock::install(previous);
    ASSERT_TRUE(ended);
    EXPECT_THAT(recorder->shape(), ElementsAre("response", "data", "finish"));
    EXPECT_TRUE(recorder->body == body) << "pieces out of order or lost";
    EXPECT_LE(recorder->largestPiece, 64u * 1024u);
    // 4 MiB in pieces of at most 64 KiB makes at least 64 deliveries, so at about one per turn
    // there must be at least 64 turns.
    EXPECT_GE(turns, 4 * 16) << "a piece or so a turn";
}

// All three pieces are released before the request, so the body flows without pauses. With no
// Content-Length the expected length is -1, meaning unknown.
TEST_F(URLLoadingTest, AChunkedBodyHasNoExpectedLength) {
    ChunkServer server;
    server.release(3);
    auto recorder = load(NSURLRequest(NSURL::URLWithString(server.url())));
    EXPECT_THAT(recorder->shape(), ElementsAre("response", "data", "finish"));
    EXPECT_EQ(recorder->response->expectedContentLength(), -1);
    EXPECT_EQ(recorder->body, "piece;piece;piece;");
}

TEST_F(URLLoadingTest, ReportsTheBodySentBeforeTheResponse) {
    // 307,200 bytes, large enough that the progress may come in several reports.
    const std::string body = pattern(300 * 1024);
    standIn.on("/upload", [](const StandInRequest&) { return StandInReply::json(R"({"code":200})"); });
    NSURLRequest request = requestFor("/upload");
    request.setHTTPMethod("POST");
    request.setHTTPBody(loadedBytesOf(body));
    auto recorder = load(request);

    // The folded list shows that the progress reports all come before the response, however many
    // there were.
    EXPECT_THAT(recorder->shape(), ElementsAre("sent", "response", "data", "finish"));
    long long sum = 0, previousTotal = 0;
    for (const auto& [written, total, expected] : recorder->sent) {
        sum += written;
        // Each running total must be the one before plus this step: steps of 100 and 50 would have
        // to report 100 and then 150. A repeated or skipped report breaks the chain.
        EXPECT_EQ(total, previousTotal + written);
        EXPECT_EQ(expected, static_cast<long long>(body.size()));
        previousTotal = total;
    }
    EXPECT_EQ(sum, static_cast<long long>(body.size()));
    EXPECT_TRUE(standIn.lastRequest().body == body);
}

// An HTTP error status is an answer at this level: the caller sees the status and the body.
struct StatusCase {
    int status;
    // Empty means an answer with no body, for which the handler below uses a bare status.
    std::string body;
};

class URLStatusTest : public URLLoadingTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(URLStatusTest, AnErrorStatusArrivesAsAnAnswerWithItsBody) {
    const StatusCase& c = GetParam();
    standIn.on("/status", [&](const StandInRequest&) {
        return c.body.empty() ? StandInReply::status(c.status) : StandInReply::text(c.body, "text/plain", c.status);
    });
    auto recorder = load(requestFor("/status"));
    // First and last events are checked instead of the whole list, because the 204 case has no
    // body and so need not report data between them.
    EXPECT_EQ(recorder->shape().back(), "finish");
    EXPECT_EQ(recorder->shape().front(), "response");
    EXPECT_FALSE(recorder->error);
    EXPECT_EQ(recorder->response->statusCode(), c.status);
    EXPECT_EQ(recorder->body, c.body);
}

INSTANTIATE_TEST_SUITE_P(Statuses, URLStatusTest,
                         ::testing::Values(StatusCase{404, "no such goods"}, StatusCase{500, "oops"},
                                           StatusCase{204, ""}));

// ---- Redirects

struct RedirectCase {
    int status;
    // The method sent to the first address; methodAtTarget is the one the second address must then
    // see.
    const char* method;
    const char* methodAtTarget;
};

class URLRedirectTest : public URLLoadingTest, public ::testing::WithParamInterface<RedirectCase> {};

TEST_P(URLRedirectTest, FollowsToTheTargetAndReportsOnlyItsAnswer) {
    const RedirectCase& c = GetParam();
    standIn.on("/start", [&](const StandInRequest&) {
        // The redirect has a body of its own, "moved". It must not reach the delegate, which the
        // later check for exactly "arrived" would show.
        return StandInReply::text("moved", "text/plain", c.status).withHeader("Location", standIn.url("/final"));
    });
    standIn.on("/final", [](const StandInRequest&) { return StandInReply::text("arrived"); });
    NSURLRequest request = requestFor("/start");
    request.setHTTPMethod(c.method);
    if (std::string(c.method) == "POST") request.setHTTPBody(loadedBytesOf("q=1"));

    auto recorder = load(request);
    EXPECT_THAT(recorder->shape(), testing::Contains("response").Times(1));
    EXPECT_EQ(recorder->shape().back(), "finish");
    EXPECT_EQ(recorder->response->statusCode(), 200);
    EXPECT_EQ(recorder->response->URL().absoluteString(), standIn.url("/final"));
    EXPECT_EQ(recorder->body, "arrived");
    auto atTarget = standIn.requestsTo("/final");
    ASSERT_EQ(atTarget.size(), 1u);
    EXPECT_EQ(atTarget[0].method, c.methodAtTarget);
    // When the method is kept, as with 307 and 308, the body must be sent a second time. After 303
    // the POST has become a GET and there is no body to compare.
    if (std::string(c.methodAtTarget) == "POST") {
        EXPECT_EQ(atTarget[0].body, "q=1");
    }
}

INSTANTIATE_TEST_SUITE_P(Statuses, URLRedirectTest,
                         ::testing::Values(RedirectCase{301, "GET", "GET"}, RedirectCase{302, "GET", "GET"},
                                           RedirectCase{303, "POST", "GET"}, RedirectCase{307, "POST", "POST"},
                                           RedirectCase{308, "POST", "POST"}));

// ---- Transport failures

struct FailureCase {
    const char* name;
    // Builds the request inside the test, since the ports of both servers are not known yet when
    // the list of cases is made.
    std::function<NSURLRequest(ServiceStandIn&, const RefusingPort&)> request;
    NSInteger code;
};

class URLFailureTest : public URLLoadingTest, public ::testing::WithParamInterface<FailureCase> {
protected:
    // One per test, alive until the test ends, so its port stays taken while the request is made.
    RefusingPort refusing;
};

TEST_P(URLFailureTest, FailsOnceWithTheURLErrorCode) {
    // Both handlers are registered for all the cases, though only the cases that ask for these
    // paths use them.
    standIn.on("/hangup", [](const StandInRequest&) { return StandInReply::closeConnection(); });
    standIn.on("/cut", [](const StandInRequest&) { return StandInReply::text("0123456789").cutShort(4); });
    NSURLRequest request = GetParam().request(standIn, refusing);
    auto recorder = load(request);

    // The last event is checked, not the full list: a body cut short may have delivered a response
    // and some data before it failed.
    EXPECT_EQ(recorder->events.back(), "fail");
    EXPECT_EQ(std::count(recorder->events.begin(), recorder->events.end(), "fail"), 1);
    EXPECT_EQ(std::count(recorder->events.begin(), recorder->events.end(), "finish"), 0);
    ASSERT_TRUE(recorder->error);
    EXPECT_EQ(recorder->error->domain(), NSURLErrorDomain);
    EXPECT_EQ(recorder->error->code(), GetParam().code);
    EXPECT_FALSE(recorder->error->localizedDescription().empty());
    // A request made without a URL has no address to report, so the check of the failing address
    // is left out for it.
    if (request.URL()) {
        EXPECT_EQ(recorder->error->userInfo()[NSURLErrorFailingURLStringErrorKey].stringValue(),
                  request.URL()->absoluteString());
    }
    EXPECT_FALSE(recorder->offMainThread);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, URLFailureTest,
    ::testing::Values(
        FailureCase{"Refused",
                    [](ServiceStandIn&, const RefusingPort& p) {
                        return NSURLRequest(NSURL::URLWithString(p.url("/x")));
                    },
                    NSURLErrorCannotConnectToHost},
        FailureCase{"ClosedWithoutAnswer",
                    [](ServiceStandIn& s, const RefusingPort&) {
                        return NSURLRequest(NSURL::URLWithString(s.url("/hangup")));
                    },
                    NSURLErrorNetworkConnectionLost},
        FailureCase{"BodyCutShort",
                    [](ServiceStandIn& s, const RefusingPort&) {
                        return NSURLRequest(NSURL::URLWithString(s.url("/cut")));
                    },
                    NSURLErrorNetworkConnectionLost},
        FailureCase{"UnsupportedScheme",
                    [](ServiceStandIn&, const RefusingPort&) {
                        return NSURLRequest(NSURL::URLWithString("ftp://127.0.0.1/x"));
                    },
                    NSURLErrorUnsupportedURL},
        FailureCase{"NoURL", [](ServiceStandIn&, const RefusingPort&) { return NSURLRequest(std::nullopt); },
                    NSURLErrorUnsupportedURL},
        // Tests load only this machine's hosts: another is not looked up at all.
        FailureCase{"OutsideHost",
                    [](ServiceStandIn&, const RefusingPort&) {
                        return NSURLRequest(NSURL::URLWithString("http://img.example/a.jpg"));
                    },
                    NSURLErrorCannotFindHost}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(URLLoadingTest, AServerCertificateNoAuthoritySignedIsRefused) {
    SelfSignedServer server;
    auto recorder = load(NSURLRequest(NSURL::URLWithString(server.url())));
    // The one event is the failure: neither the response nor the text of the page was delivered
    // before the certificate was refused.
    EXPECT_THAT(recorder->events, ElementsAre("fail"));
    ASSERT_TRUE(recorder->error);
    EXPECT_EQ(recorder->error->code(), NSURLErrorServerCertificateUntrusted);

    std::optional<NSHTTPURLResponse> response;
    std::optional<NSError> error;
    // The same refusal must hold for synchronous loading, where it shows as no data and a filled
    // error.
    EXPECT_FALSE(NSURLConnection::sendSynchronousRequest(NSURLRequest(NSURL::URLWithString(server.url())), &response,
                                                         &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), NSURLErrorServerCertificateUntrusted);
}

// ---- Time-out

TEST_F(URLLoadingTest, ASilentServerTimesOutAfterTheRequestsInterval) {
    standIn.on("/silent", [](const StandInRequest&) { return StandInReply::text("late").delayedRealTime(30); });
    NSURLRequest request = requestFor("/silent");
    // Far below the 30 seconds the server takes, so the time-out has to come first.
    request.setTimeoutInterval(0.3);
    auto began = std::chrono::steady_clock::now();
    auto recorder = load(request);
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

    EXPECT_THAT(recorder->events, ElementsAre("fail"));
    ASSERT_TRUE(recorder->error);
    EXPECT_EQ(recorder->error->code(), NSURLErrorTimedOut);
    // The lower bound catches a load that gives up too early; the upper one, far under 30 seconds,
    // catches one that waits for the server. The gap leaves room for a slow machine.
    EXPECT_GE(elapsed, 0.3);
    EXPECT_LT(elapsed, 5.0);
}

// The limit shortens a longer interval of the request's own, on both ways of loading, and never
// lengthens a shorter one; 0 gives every request its own again.
TEST_F(URLLoadingTest, TheTimeOutLimitCutsLongerIntervalsShort) {
    standIn.on("/silent", [](const StandInRequest&) { return StandInReply::text("late").delayedRealTime(30); });
    NSURLConnection::setTimeoutIntervalLimit(0.3);
    NSURLRequest request = requestFor("/silent");
    // Longer than the server's 30 second delay. If the limit were ignored the answer would arrive
    // first and there would be no error at all.
    request.setTimeoutInterval(45);
    auto began = std::chrono::steady_clock::now();
    auto recorder = load(request);
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    ASSERT_TRUE(recorder->error);
    EXPECT_EQ(recorder->error->code(), NSURLErrorTimedOut);
    EXPECT_LT(elapsed, 5.0);

    std::optional<NSHTTPURLResponse> response;
    std::optional<NSError> error;
    EXPECT_FALSE(NSURLConnection::sendSynchronousRequest(request, &response, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), NSURLErrorTimedOut);

    // Now the other way round: the limit is 5 and the request's own interval 0.3. Finishing in
    // under 2 seconds shows that the shorter of the two was used.
    NSURLConnection::setTimeoutIntervalLimit(5);
    request.setTimeoutInterval(0.3);
    began = std::chrono::steady_clock::now();
    recorder = load(request);
    elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    ASSERT_TRUE(recorder->error);
    EXPECT_EQ(recorder->error->code(), NSURLErrorTimedOut);
    EXPECT_LT(elapsed, 2.0);
    // The limit is held for the whole process, so it is cleared here to keep later tests on their
    // own intervals.
    NSURLConnection::setTimeoutIntervalLimit(0);
    EXPECT_EQ(NSURLConnection::timeoutIntervalLimit(), 0);
}

TEST_F(URLLoadingTest, ABodyThatKeepsMovingOutlastsTheInterval) {
    ChunkServer server;
    // Must match the number of releases below, as the body ends only with the fifth piece.
    server.setPieces(5);
    NSURLRequest request(NSURL::URLWithString(server.url()));
    request.setTimeoutInterval(0.4);
    // One piece every 0.15 s: 0.75 s in all, never 0.4 s without progress.
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    uint64_t pending = 0;
    // Releases one piece and sets a timer for the next, counting left down from 5 to 1. With the
    // first timer below, that gives five releases, at about 0.15, 0.30, 0.45, 0.60 and 0.75
    // seconds.
    std::function<void(int)> releaseEvery = [&](int left) {
        server.release(1);
        // left is copied because the parameter is gone when the timer fires. The rest is taken by
        // reference and has to outlive the timer.
        if (left > 1) pending = loop.addRealTimeTimeout(0.15, [&, left] { releaseEvery(left - 1); });
    };
    auto began = std::chrono::steady_clock::now();
    pending = loop.addRealTimeTimeout(0.15, [&] { releaseEvery(5); });
    auto recorder = load(request);
    // If the load ended early a timer could still be waiting, and it refers to the server and
    // function in this test. The id is renewed with every timer, so this is the latest one.
    loop.cancelRealTimeTimeout(pending);

    EXPECT_EQ(recorder->shape().back(), "finish");
    EXPECT_EQ(recorder->body, "piece;piece;piece;piece;piece;");
    // Shows that the load really lasted longer than its interval; without this the test would pass
    // on a body that simply came quickly.
    EXPECT_GT(std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count(), 0.4);
}

// ---- Cancel

TEST_F(URLLoadingTest, CancelInACallbackStopsEveryFurtherCallback) {
    standIn.on("/big", [](const StandInRequest&) { return StandInReply::bytes(pattern(4 << 20)); });
    standIn.on("/small", [](const StandInRequest&) { return StandInReply::text("ok"); });
    auto cancelled = std::make_shared<Recorder>();
    // The hook captures nothing. Holding the recorder in it would add a reference and upset the
    // count checked at the end.
    cancelled->onResponse = [](NSURLConnection& connection) { connection.cancel(); };
    // Only a weak pointer is kept, so the test does not keep the connection alive itself and can
    // see whether it was released.
    std::weak_ptr<NSURLConnection> connection = NSURLConnection::connectionWithRequest(requestFor("/big"), cancelled);

    // Another load to its end gives the cancelled one every chance to report more.
    auto after = load(requestFor("/small"));
    ASSERT_EQ(after->shape().back(), "finish");
    // The small load may finish before the big one has even answered, so this waits until the
    // cancelling callback has run. The load after it gives late events their chance.
    ASSERT_TRUE(NSRunLoop::mainRunLoop().runUntil([&] { return !cancelled->events.empty(); }, 60.0));
    load(requestFor("/small"));

    EXPECT_THAT(cancelled->events, ElementsAre("response"));
    EXPECT_TRUE(connection.expired()) << "a cancelled connection lets itself go";
    // One reference, the local variable, is left. A higher count would mean that something still
    // holds the delegate after the cancel.
    EXPECT_EQ(cancelled.use_count(), 1) << "and its delegate";
}

TEST_F(URLLoadingTest, CancelRightAfterStartReportsNothing) {
    standIn.on("/small", [](const StandInRequest&) { return StandInReply::text("ok"); });
    auto cancelled = std::make_shared<Recorder>();
    NSURLConnection::connectionWithRequest(requestFor("/small"), cancelled)->cancel();
    auto failing = std::make_shared<Recorder>();
    // Without a URL the load fails with no need for a server, so this covers a failure report
    // being stopped by the cancel as well as an answer.
    NSURLConnection::connectionWithRequest(NSURLRequest(std::nullopt), failing)->cancel();

    load(requestFor("/small"));
    EXPECT_TRUE(cancelled->events.empty());
    EXPECT_TRUE(failing->events.empty());
}

TEST_F(URLLoadingTest, AConnectionMadeWithoutStartingWaitsForStart) {
    standIn.on("/small", [](const StandInRequest&) { return StandInReply::text("ok"); });
    auto recorder = std::make_shared<Recorder>();
    // The last argument says not to start at once. Scheduling it in the run loop must not start it
    // either.
    auto connection = NSURLConnection::initWithRequest(requestFor("/small"), recorder, false);
    connection->scheduleInRunLoop(NSRunLoop::mainRunLoop(), NSRunLoopCommonModes);
    load(requestFor("/small"));
    EXPECT_TRUE(recorder->events.empty());
    // The single request is the one made by load(), so the waiting connection has sent nothing
    // yet.
    EXPECT_EQ(standIn.requestCount(), 1u);

    connection->start();
    ASSERT_TRUE(NSRunLoop::mainRunLoop().runUntil([&] { return recorder->ended(); }, 60.0));
    EXPECT_EQ(recorder->body, "ok");
}

// ---- What goes on the wire

TEST_F(URLLoadingTest, RequestHeadersArriveExactlyAsSet) {
    standIn.on("/headers", [](const StandInRequest&) { return StandInReply::status(200); });
    NSURLRequest request = requestFor("/headers");
    request.setValue("abc", "X-Trace");
    request.setValue("def", "x-trace");   // replaces, whatever the case
    request.setValue("T0k", "x-http-token");
    request.addValue("zh-Hans", "Accept-Language");
    request.addValue("en", "Accept-Language");
    request.setValue("application/json", "Accept");
    load(request);

    StandInRequest seen = standIn.lastRequest();
    EXPECT_EQ(seen.header("X-Trace"), "def");
    EXPECT_EQ(seen.headerCount("X-Trace"), 1u);
    EXPECT_EQ(seen.header("x-http-token"), "T0k");
    EXPECT_EQ(seen.header("Accept-Language"), "zh-Hans, en");
    // libcurl adds an Accept field of its own unless told otherwise. The count of one shows that
    // the request's value took its place instead of being sent beside it.
    EXPECT_EQ(seen.header("Accept"), "application/json");
    EXPECT_EQ(seen.headerCount("Accept"), 1u);
    EXPECT_EQ(seen.header("User-Agent"), NSURLConnection::defaultUserAgent());
    EXPECT_FALSE(seen.hasHeader("Content-Type"));
}

// libcurl reads a header line "Name:" with nothing after it as an order to leave the field out, so
// an empty value needs special treatment to be sent. The raw server is used to see the bytes.
TEST_F(URLLoadingTest, AFieldWithAnEmptyValueStillGoesOut) {
    RawServer server;
    NSURLRequest request(NSURL::URLWithString(server.url()));
    request.setValue("", "x-http-token");   // signed out
    request.setValue("0", "x-http-member");
    auto recorder = load(request);
    ASSERT_EQ(recorder->shape().back(), "finish");
    // The leading line break ties the match to a whole field name, and the one right after the
    // colon shows that the value is empty.
    EXPECT_THAT(server.head(), testing::HasSubstr("\r\nx-http-token:\r\n"));
    EXPECT_THAT(server.head(), testing::HasSubstr("\r\nx-http-member: 0\r\n"));
}

TEST_F(URLLoadingTest, TheDefaultUserAgentNamesTheBundleAndARequestsOwnWins) {
    EXPECT_THAT(NSURLConnection::defaultUserAgent(), testing::StartsWith("Plumora/1 CFNetwork/"));
    standIn.on("/ua", [](const StandInRequest&) { return StandInReply::status(200); });
    NSURLRequest request = requestFor("/ua");
    // A value set on the request replaces the default one; the count below makes sure that the two
    // are not both sent.
    request.setValue("Plumora/2.1.0 (iPhone; iOS 9.3; Scale/2.00 QUIL)", "User-Agent");
    load(request);
    EXPECT_EQ(standIn.lastRequest().header("User-Agent"), "Plumora/2.1.0 (iPhone; iOS 9.3; Scale/2.00 QUIL)");
    EXPECT_EQ(standIn.lastRequest().headerCount("User-Agent"), 1u);
}

TEST_F(URLLoadingTest, ARawPostGoesOutWithItsLengthAndNoContentType) {
    standIn.on("/raw", [](const StandInRequest&) { return StandInReply::status(200); });
    // The large body is where curl would otherwise ask "Expect: 100-continue" first.
    for (const std::string& body : {std::string("c2VhbGVkIGJvZHk="), pattern(2 << 20)}) {
        NSURLRequest request = requestFor("/raw");
        request.setHTTPMethod("POST");
        request.setHTTPBody(loadedBytesOf(body));
        request.setValue("999", "Content-Length");   // the body's own length goes out instead
        auto recorder = load(request);
        ASSERT_EQ(recorder->shape().back(), "finish");

        StandInRequest seen = standIn.lastRequest();
        // libcurl labels a POST as form data by default, which would be wrong for a raw body, so
        // the field has to be kept out unless the caller sets it.
        EXPECT_FALSE(seen.hasHeader("Content-Type"));
        EXPECT_FALSE(seen.hasHeader("Expect"));
        EXPECT_EQ(seen.header("Content-Length"), std::to_string(body.size()));
        EXPECT_EQ(seen.headerCount("Content-Length"), 1u);
        EXPECT_TRUE(seen.body == body);
    }
}

TEST_F(URLLoadingTest, ABodyGoesOutWithTheMethodAndContentTypeAsSet) {
    standIn.on("/form", [](const StandInRequest&) { return StandInReply::status(200); });
    NSURLRequest request = requestFor("/form");
    request.setHTTPMethod("PUT");
    request.setValue("application/x-www-form-urlencoded; charset=utf-8", "Content-Type");
    // The escapes must arrive as written: the body is sent as bytes and is neither decoded nor
    // encoded again.
    request.setHTTPBody(loadedBytesOf("q=a%20b%26c"));
    load(request);
    StandInRequest seen = standIn.lastRequest();
    EXPECT_EQ(seen.method, "PUT");
    EXPECT_EQ(seen.header("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");
    EXPECT_EQ(seen.body, "q=a%20b%26c");

    NSURLRequest empty = requestFor("/form");
    empty.setHTTPMethod("POST");
    load(empty);
    // A POST without a body still states its length as 0, so the server knows that nothing
    // follows.
    EXPECT_EQ(standIn.lastRequest().header("Content-Length"), "0");
    EXPECT_FALSE(standIn.lastRequest().hasHeader("Content-Type"));
}

// ---- Synchronous loading

struct SyncResult {
    std::optional<NSData> data;
    std::optional<NSHTTPURLResponse> response;
    std::optional<NSError> error;
    // Starts as true, so the check for a background thread passes only if the worker really
    // recorded false.
    bool onMainThread = true;
};

TEST_F(URLLoadingTest, SynchronousGetOnABackgroundThread) {
    standIn.on("/sprite", [](const StandInRequest&) { return StandInReply::bytes("PNG...", "image/png"); });
    NSURLRequest request = requestFor("/sprite");
    std::optional<SyncResult> result;
    // The request is copied into the block. result is captured by reference but touched only on
    // the main thread, so it needs no lock.
    DispatchQueue::global(DispatchQueue::Priority::Background)->async([&result, request] {
        SyncResult r;
        r.data = NSURLConnection::sendSynchronousRequest(request, &r.response, &r.error);
        r.onMainThread = NSRunLoop::isMainThread();
        // The worker fills its own copy and hands it over through the main queue, which the run
        // loop below serves; this is also what ends the wait.
        DispatchQueue::main()->async([&result, r] { result = r; });
    });
    ASSERT_TRUE(NSRunLoop::mainRunLoop().runUntil([&] { return result.has_value(); }, 60.0));
    EXPECT_FALSE(result->onMainThread);
    ASSERT_TRUE(result->data);
    EXPECT_EQ(std::string(result->data->begin(), result->data->end()), "PNG...");
    ASSERT_TRUE(result->response);
    EXPECT_EQ(result->response->statusCode(), 200);
    EXPECT_EQ(result->response->MIMEType(), "image/png");
    EXPECT_FALSE(result->error);
}

TEST_F(URLLoadingTest, SynchronousGetOnTheMainThreadNeedsNoRunLoop) {
    standIn.on("/advert", [](const StandInRequest&) { return StandInReply::text("advert"); });
    std::optional<NSHTTPURLResponse> response;
    std::optional<NSError> error;
    // The run loop is not turned in this test, so the call has to finish by itself while blocking
    // the main thread.
    auto data = NSURLConnection::sendSynchronousRequest(requestFor("/advert"), &response, &error);
    ASSERT_TRUE(data);
    EXPECT_EQ(std::string(data->begin(), data->end()), "advert");
    EXPECT_EQ(standIn.lastRequest().header("User-Agent"), NSURLConnection::defaultUserAgent());
}

TEST_F(URLLoadingTest, SynchronousGetReportsStatusesAndFailures) {
    standIn.on("/missing", [](const StandInRequest&) { return StandInReply::text("gone", "text/plain", 404); });
    standIn.on("/silent", [](const StandInRequest&) { return StandInReply::text("late").delayedRealTime(30); });
    RefusingPort refusing;
    std::optional<NSHTTPURLResponse> response;
    std::optional<NSError> error;

    // A 404 counts as a successful load here too: the data and response are filled and the error
    // stays empty.
    auto data = NSURLConnection::sendSynchronousRequest(requestFor("/missing"), &response, &error);
    ASSERT_TRUE(data);
    EXPECT_EQ(std::string(data->begin(), data->end()), "gone");
    EXPECT_EQ(response->statusCode(), 404);
    EXPECT_FALSE(error);

    data = NSURLConnection::sendSynchronousRequest(NSURLRequest(NSURL::URLWithString(refusing.url("/x"))), &response,
                                                   &error);
    EXPECT_FALSE(data);
    // The variable still held the 404 response from the call before, so this shows that a failed
    // call clears it instead of leaving an old answer in place.
    EXPECT_FALSE(response);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), NSURLErrorCannotConnectToHost);

    data = NSURLConnection::sendSynchronousRequest(NSURLRequest(NSURL::URLWithString("http://img.example/a.jpg")),
                                                   &response, &error);
    EXPECT_FALSE(data);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), NSURLErrorCannotFindHost) << "not looked up: tests reach only this machine";

    NSURLRequest silent = requestFor("/silent");
    // The server would answer after 30 seconds; the synchronous call has to keep to the request's
    // own interval as well.
    silent.setTimeoutInterval(0.3);
    data = NSURLConnection::sendSynchronousRequest(silent, &response, &error);
    EXPECT_FALSE(data);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), NSURLErrorTimedOut);
}

// ---- Values

TEST(NSURLRequestTest, StartsAsAGetWithTheDefaults) {
    // Nothing is loaded, so the host need not exist; only the values of a newly made request are
    // read.
    NSURLRequest request(NSURL::URLWithString("http://h/x"));
    EXPECT_EQ(request.HTTPMethod(), "GET");
    EXPECT_EQ(request.timeoutInterval(), 60.0);
    EXPECT_EQ(request.cachePolicy(), NSURLRequestUseProtocolCachePolicy);
    EXPECT_TRUE(request.HTTPShouldHandleCookies());
    EXPECT_TRUE(request.HTTPBody().empty());
    EXPECT_EQ(request.allHTTPHeaderFields().count(), 0u);
}

TEST(NSURLRequestTest, HeaderFieldsIgnoreTheCaseOfTheirNames) {
    NSURLRequest request;
    request.setValue("a", "Content-Type");
    request.setValue("1", "X-One");
    // Replaces "a" under the name first used. The add that follows joins to it, giving "b, c", and
    // the key keeps its first spelling and its first place.
    request.setValue("b", "content-type");
    request.addValue("c", "CONTENT-TYPE");
    EXPECT_EQ(request.valueForHTTPHeaderField("content-TYPE"), "b, c");
    EXPECT_THAT(request.allHTTPHeaderFields().allKeys(), ElementsAre("Content-Type", "X-One"));
    // Setting no value removes the field, again whatever the case of the name. This differs from
    // an empty string, which stays as a field and is sent.
    request.setValue(std::nullopt, "x-one");
    EXPECT_FALSE(request.valueForHTTPHeaderField("X-One"));

    // Replaces the whole set, so Content-Type from above is gone. The number 42 is turned into the
    // text "42".
    request.setAllHTTPHeaderFields(Value::dictionary({{"x-http-version", "2.1"}, {"x-http-member", 42}}));
    EXPECT_THAT(request.allHTTPHeaderFields().allKeys(), ElementsAre("x-http-version", "x-http-member"));
    EXPECT_EQ(request.valueForHTTPHeaderField("X-HTTP-MEMBER"), "42");
}

TEST(NSHTTPURLResponseTest, ReadsItsFields) {
    // Each field has something to tidy: upper case and quotes in the type, one name in two
    // spellings, and a length that is not wholly a number.
    NSHTTPURLResponse response(*NSURL::URLWithString("http://h/x"), 200,
                               {{"Content-Type", "Application/JSON; charset=\"GBK\""},
                                {"Set-Cookie", "a=1"},
                                {"set-cookie", "b=2"},
                                {"Content-Length", "12x"}});
    EXPECT_EQ(response.MIMEType(), "application/json");
    EXPECT_EQ(response.textEncodingName(), "gbk");
    EXPECT_EQ(response.allHeaderFields()["Set-Cookie"].stringValue(), "a=1, b=2");
    EXPECT_EQ(response.valueForHTTPHeaderField("SET-COOKIE"), "a=1, b=2");
    EXPECT_EQ(response.expectedContentLength(), -1) << "an unreadable length is unknown";
    // Spaces around a length are allowed, so " 42 " reads as 42, while "12x" above must not be
    // taken as 12.
    EXPECT_EQ(NSHTTPURLResponse(*NSURL::URLWithString("http://h/x"), 200, {{"content-length", " 42 "}})
                  .expectedContentLength(),
              42);
}

TEST(NSHTTPURLResponseTest, ManyFieldsAreMergedInTimeLinearInTheirNumber) {
    // 37,000 short lines, as a hostile server sends them: every name new, then every one repeated
    // in another case, so each repeat must find its first spelling among all the others.
    constexpr int kNames = 37000;
    std::vector<std::pair<std::string, std::string>> fields;
    for (int pass = 0; pass < 2; ++pass) {
        // The first pass adds "X-0" to "X-36999" with the value "a", the second "x-0" to "x-36999"
        // with "b". Each name must end up once, as "X-123" with "a, b" does.
        for (int i = 0; i < kNames; ++i) fields.emplace_back((pass ? "x-" : "X-") + std::to_string(i), pass ? "b" : "a");
    }
    fields.emplace_back("cache-control", "max-age=5");
    const auto started = std::chrono::steady_clock::now();
    NSHTTPURLResponse response(*NSURL::URLWithString("http://h/x"), 200, fields);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // A scan per field took 9 s (minutes under the sanitizers); a keyed lookup takes well under a
    // second, and the bound leaves room for a machine under load.
    EXPECT_LT(seconds, 10.0);
    // 74,001 fields go in; the 37,000 pairs merge and cache-control adds one, which leaves 37,001.
    ASSERT_EQ(response.allHeaderFields().count(), size_t(kNames + 1));
    const std::vector<std::string> names = response.allHeaderFields().allKeys();
    EXPECT_EQ(names.front(), "X-0") << "the first spelling, in the order first received";
    // The merged repeats must not move a name: the last of the first pass is still at index
    // 36,999, just before cache-control.
    EXPECT_EQ(names[kNames - 1], "X-36999");
    EXPECT_EQ(response.allHeaderFields()["X-123"].stringValue(), "a, b");
    EXPECT_EQ(response.valueForHTTPHeaderField("x-36999"), "a, b");
    EXPECT_EQ(response.cacheControlDirectives(), std::vector<std::string>{"max-age=5"});
}

TEST(NSErrorTest, DescribesItselfFromUserInfoThenFromItsCode) {
    // The three checks follow the order of choice: a text for a known code, a description in the
    // user info that goes before it, and a general sentence with domain and code when neither is
    // there.
    EXPECT_EQ(NSError(NSURLErrorDomain, NSURLErrorTimedOut).localizedDescription(), "The request timed out.");
    EXPECT_EQ(NSError(NSURLErrorDomain, NSURLErrorTimedOut, Value::dictionary({{NSLocalizedDescriptionKey, "slow"}}))
                  .localizedDescription(),
              "slow");
    EXPECT_EQ(NSError("Molvanecn.KZNetworkKit.Error", -1000).localizedDescription(),
              "The operation couldn’t be completed. (Molvanecn.KZNetworkKit.Error error -1000.)");
}

}  // namespace
