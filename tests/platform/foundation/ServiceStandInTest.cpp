#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Clock.h"
#include "tests/support/ServiceStandInFixture.h"

using ::testing::ElementsAre;
using ::testing::Pair;

namespace {

using Headers = httplib::Headers;

// Adds clients and a hand-moved clock to the base fixture, which supplies standIn. The helpers
// return results unchecked, so each test asserts on the Result before it reads the response behind
// it.
class ServiceStandInTest : public ServiceStandInFixture {
protected:
    // A client that gives up after a few seconds, so that a fault shows as a failure, not a hang.
    httplib::Client client() const {
        // With keep-alive off each request has a connection of its own, so a reply that closes its
        // connection can't disturb the next request. The five seconds are real time: an answer
        // held on the manual clock has to be released within them, or the client fails first.
        httplib::Client c(standIn.baseURL());
        c.set_read_timeout(5, 0);
        c.set_keep_alive(false);
        return c;
    }

    // What the app sends for one parameter text.
    httplib::Result postSealed(const std::string& path, const std::string& parameterText) {
        StandInCrypto::Sealed sealed = StandInCrypto::seal(parameterText, standIn.publicKeyHex());
        return client().Post(path, Headers{{"x-client-pubkey", sealed.key}, {"x-client-nonce", sealed.nonce}},
                             sealed.body, "text/plain");
    }

    // Runs a request on a thread of its own, for answers the test holds back.
    std::future<httplib::Result> getInBackground(const std::string& path) {
        // std::launch::async starts the request at once; a deferred one would not run until get(),
        // and waitForHeldReplies() would wait in vain. The client is moved into the task, which is
        // mutable because Get() changes it. The future's destructor waits for the task, so a test
        // that leaves early stays until the request ends or times out.
        return std::async(std::launch::async, [c = client(), path]() mutable { return c.Get(path); });
    }

    // Time here stands still until a test calls advance(), which lets arrival times and due times
    // be compared exactly.
    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
};

// Waits without consuming the result, so the caller can still call get() once afterwards. The
// limit is real time and is reached in full when the answer is rightly still held, so such checks
// pass a short one.
bool isReady(std::future<httplib::Result>& f, std::chrono::milliseconds within) {
    return f.wait_for(within) == std::future_status::ready;
}

// ---- Sealed bodies

TEST_F(ServiceStandInTest, PublicKeyIsSixtyFourLowerCaseHexDigitsOfItsOwnKeyPair) {
    // The pattern has to match the whole text, so 63 or 65 digits or one capital letter fail.
    EXPECT_THAT(standIn.publicKeyHex(), ::testing::MatchesRegex("[0-9a-f]{64}"));
    EXPECT_EQ(standIn.publicKeyHex(), StandInCrypto::toHex(standIn.keyPair().publicKey));
    ServiceStandIn other;
    EXPECT_NE(other.publicKeyHex(), standIn.publicKeyHex());
}

// One parameter text as sent and the name and value pairs expected from it. The name becomes part
// of the test's name, so it must be unique in the table and made of letters and digits.
struct OpenCase {
    const char* name;
    std::string parameterText;
    std::vector<std::pair<std::string, std::string>> parameters;
};

// A type of its own, because TEST_P takes its cases from the fixture's parameter interface while
// the plain TEST_F tests keep the base fixture.
class SealedParameterTextTest : public ServiceStandInTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(SealedParameterTextTest, OpensExactlyAndParsesInOrder) {
    const OpenCase& c = GetParam();
    StandInRequest seen;
    // Registered without a leading slash, so it matches the end of the path. The handler's copy of
    // the request is kept in order to compare it with the recorded one below.
    standIn.on("message_count_v2", [&](const StandInRequest& r) {
        seen = r;
        return Reply::json(R"({"code":200})");
    });

    auto res = postSealed("/v2.1/plumora/message_count_v2", c.parameterText);
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, 200);

    // Opening is checked twice over: the text must come back byte for byte, escapes included, and
    // apart from that be split into decoded pairs. A fault in parsing then can't pass for one in
    // decryption.
    StandInRequest recorded = standIn.lastRequest();
    EXPECT_TRUE(recorded.sealed) << recorded.sealError;
    EXPECT_EQ(recorded.sealError, "");
    EXPECT_EQ(recorded.parameterText, c.parameterText);
    EXPECT_EQ(recorded.parameters.entries(), c.parameters);
    // The handler is given the same opened request.
    EXPECT_EQ(seen.parameterText, c.parameterText);
    EXPECT_EQ(seen.index, recorded.index);
}

// The text is split at & and = before escapes are decoded, so q=a%20b%26c%2Fd%3De%2Bf stays one
// pair with the value "a b&c/d=e+f"; decoding first would cut it at the & it contains. An escape
// without two hex digits is kept as it stands: 100% remains 100% and %zz remains %zz.
INSTANTIATE_TEST_SUITE_P(
    Texts, SealedParameterTextTest,
    ::testing::Values(
        OpenCase{"Plain", "user_id=42&access_token=abc", {{"user_id", "42"}, {"access_token", "abc"}}},
        OpenCase{"OrderIsKeptNotSorted", "z=1&a=2&m=3", {{"z", "1"}, {"a", "2"}, {"m", "3"}}},
        OpenCase{"EscapedReservedCharacters",
                 "q=a%20b%26c%2Fd%3De%2Bf&money=30.50",
                 {{"q", "a b&c/d=e+f"}, {"money", "30.50"}}},
        OpenCase{"Utf8Values",
                 "keyword=%E7%89%9B%E5%A5%B6&city=M%C3%BCnchen",
                 {{"keyword", "\xE7\x89\x9B\xE5\xA5\xB6"}, {"city", "M\xC3\xBC" "nchen"}}},
        OpenCase{"NamesStandAsSentAndEmptyValue", "goods[id]=7&note=", {{"goods[id]", "7"}, {"note", ""}}},
        OpenCase{"MalformedEscapeKeptLiterally", "p=100%&q=%zz", {{"p", "100%"}, {"q", "%zz"}}}),
    [](const ::testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

// The text has 17 bytes, so with the authenticator 33 bytes are encoded: (33 + 2) / 3 = 11 groups
// of four, 44 characters. The + 2 makes the whole-number division round up.
TEST(StandInCryptoTest, SealsAsTheAppDoes) {
    const std::string serverKey = StandInCrypto::toHex(StandInCrypto::makeKeyPair().publicKey);
    const std::string text = "user_id=42&page=1";
    StandInCrypto::Sealed a = StandInCrypto::seal(text, serverKey);
    StandInCrypto::Sealed b = StandInCrypto::seal(text, serverKey);

    // Base64 of the 16-byte authenticator and the ciphertext: 4 x ceil((n + 16) / 3) characters.
    EXPECT_EQ(a.body.size(), 4 * ((text.size() + 16 + 2) / 3));
    EXPECT_THAT(a.body, ::testing::MatchesRegex("[A-Za-z0-9+/]+=*"));
    std::string nonce;
    // The nonce travels as Base64 and is decoded before its length is checked, whereas the key
    // travels as hex, 64 digits for 32 bytes.
    ASSERT_TRUE(StandInCrypto::fromBase64(a.nonce, nonce));
    EXPECT_EQ(nonce.size(), 24u);
    EXPECT_THAT(a.key, ::testing::MatchesRegex("[0-9a-f]{64}"));
    // A fresh key pair and nonce every time.
    EXPECT_NE(a.key, b.key);
    // Text and server key are the same in both calls, so equal nonces or bodies would mean that
    // something was reused between them.
    EXPECT_NE(a.nonce, b.nonce);
    EXPECT_NE(a.body, b.body);
}

// Strictness matters to the sealed bodies: a decoder that skipped stray characters would open a
// body that had been changed on its way, and the spoiled cases further down would pass unnoticed.
TEST(StandInCryptoTest, Base64IsStrict) {
    std::string bytes;
    EXPECT_TRUE(StandInCrypto::fromBase64("aGk=", bytes));
    EXPECT_EQ(bytes, "hi");
    EXPECT_EQ(StandInCrypto::toBase64("hi"), "aGk=");
    // In turn: padding left off, a space inside, a line break at the end, a character after the
    // padding, and the URL-safe alphabet's - and _ in place of + and /.
    for (const char* bad : {"aGk", "aG k=", "aGk=\n", "aGk=x", "aG-_"}) {
        EXPECT_FALSE(StandInCrypto::fromBase64(bad, bytes)) << bad;
    }
}

// One way to spoil a sealed request. It changes the parts in place and gets the server's key as
// well, for cases that have to seal something anew for the same server.
struct TamperCase {
    const char* name;
    // Spoils what the app would send; the parts are body, nonce and key.
    std::function<void(StandInCrypto::Sealed&, const std::string& serverKey)> spoil;
};

class TamperedBodyTest : public ServiceStandInTest, public ::testing::WithParamInterface<TamperCase> {};

// A body that can't be opened is no reason to refuse the request: the handler still runs and its
// 200 reaches the client. What failed is told by sealed and sealError, while the parameter text
// and list stay empty rather than half filled.
TEST_P(TamperedBodyTest, IsFlaggedAndStillHandedToTheHandler) {
    int handled = 0;
    standIn.on("/v2.1/plumora/login", [&](const StandInRequest& r) {
        ++handled;
        EXPECT_FALSE(r.sealed);
        return Reply::json(R"({"code":200})");
    });
    // The request is sealed correctly first and spoiled afterwards, so each case differs from a
    // request that opens by its one change alone.
    StandInCrypto::Sealed sealed = StandInCrypto::seal("user_id=42", standIn.publicKeyHex());
    GetParam().spoil(sealed, standIn.publicKeyHex());

    auto res = client().Post("/v2.1/plumora/login",
                             Headers{{"x-client-pubkey", sealed.key}, {"x-client-nonce", sealed.nonce}}, sealed.body,
                             "text/plain");
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(handled, 1);

    StandInRequest r = standIn.lastRequest();
    EXPECT_FALSE(r.sealed);
    EXPECT_NE(r.sealError, "");
    EXPECT_EQ(r.parameterText, "");
    EXPECT_TRUE(r.parameters.empty());
    EXPECT_EQ(r.body, sealed.body);   // recorded as it came
}

// The cases fail at different stages. A flipped character is still valid Base64, so the
// authenticator has to catch it; a space or line break already fails in decoding. The nonce
// AAAAAAAA decodes to 6 bytes instead of 24, and a key cut to 62 digits gives 31 bytes instead of
// 32. An empty body is an error here because both headers are present.
INSTANTIATE_TEST_SUITE_P(
    Spoils, TamperedBodyTest,
    ::testing::Values(
        TamperCase{"FlippedCiphertext",
                   [](StandInCrypto::Sealed& s, const std::string&) { s.body[10] = s.body[10] == 'A' ? 'B' : 'A'; }},
        TamperCase{"SealedForAnotherServer",
                   [](StandInCrypto::Sealed& s, const std::string&) {
                       // All three parts are replaced together, so they fit one another and decode
                       // well; what differs is the server key they were sealed for.
                       s = StandInCrypto::seal("user_id=42",
                                               StandInCrypto::toHex(StandInCrypto::makeKeyPair().publicKey));
                   }},
        TamperCase{"AnotherClientKey",
                   [](StandInCrypto::Sealed& s, const std::string& server) {
                       // The key comes from a second sealing for the same server, so it is a
                       // well-formed key, but not the one that body and nonce were made with.
                       s.key = StandInCrypto::seal("x", server).key;
                   }},
        TamperCase{"NotBase64", [](StandInCrypto::Sealed& s, const std::string&) { s.body = "not base64!"; }},
        TamperCase{"LineBreakInBody",
                   [](StandInCrypto::Sealed& s, const std::string&) { s.body.insert(8, "\n"); }},
        TamperCase{"EmptyBody", [](StandInCrypto::Sealed& s, const std::string&) { s.body.clear(); }},
        TamperCase{"ShortNonce", [](StandInCrypto::Sealed& s, const std::string&) { s.nonce = "AAAAAAAA"; }},
        TamperCase{"UpperCaseKey",
                   [](StandInCrypto::Sealed& s, const std::string&) {
                       for (char& ch : s.key) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                       // A key that happens to hold digits alone is not changed by upper-casing
                       // and would still open. G is no hex digit, so the case is spoiled whichever
                       // key was drawn.
                       if (s.key.find_first_of("ABCDEF") == std::string::npos) s.key[0] = 'G';
                   }},
        TamperCase{"ShortKey", [](StandInCrypto::Sealed& s, const std::string&) { s.key.resize(62); }}),
    [](const ::testing::TestParamInfo<TamperCase>& info) { return std::string(info.param.name); });

// One header without the other shows that sealing was meant, so sealError names the missing one
// instead of treating the body as plain.
TEST_F(ServiceStandInTest, OnlyOneOfTheTwoHeadersIsAnError) {
    StandInCrypto::Sealed sealed = StandInCrypto::seal("a=1", standIn.publicKeyHex());
    ASSERT_TRUE(client().Post("/x", Headers{{"x-client-nonce", sealed.nonce}}, sealed.body, "text/plain"));
    EXPECT_FALSE(standIn.lastRequest().sealed);
    EXPECT_EQ(standIn.lastRequest().sealError, "x-client-pubkey is missing");
}

// With neither header and an empty body the request is simply not sealed. That makes three
// outcomes to tell apart: sealed, unsealed with a reason in sealError, and unsealed with none.
TEST_F(ServiceStandInTest, RequestWithoutParametersIsUnsealedWithoutError) {
    ASSERT_TRUE(client().Post("/v2.1/plumora/version/update", "", "text/plain"));
    StandInRequest r = standIn.lastRequest();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.body, "");
    EXPECT_FALSE(r.sealed);
    EXPECT_EQ(r.sealError, "");
    EXPECT_TRUE(r.parameters.empty());
}

// ---- Recording

TEST_F(ServiceStandInTest, RecordsEveryRequestInOrder) {
    // One client sends all three requests in turn and each answer is awaited, so the recorded
    // order is certain. No handler is registered: requests are recorded whether or not one
    // matches.
    auto c = client();
    ASSERT_TRUE(c.Get("/wap/page/fetch?position=APP_HOME&name=a%20b&empty=", Headers{{"X-Http-Member", "42"}}));
    // The literal is in two pieces because b is a hex digit: written as one, \x01body would read
    // the b as part of the escape. The control character shows that a body is not treated as text.
    ASSERT_TRUE(c.Post("/v2.1/plumora/cart/flush", Headers{{"x-http-token", "t0k"}}, std::string("raw\x01" "body"),
                       "text/plain"));
    ASSERT_TRUE(c.Delete("/v2.1/plumora/cart/item"));

    std::vector<StandInRequest> all = standIn.requests();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].index, 0u);
    EXPECT_EQ(all[1].index, 1u);
    EXPECT_EQ(all[2].index, 2u);

    EXPECT_EQ(all[0].method, "GET");
    EXPECT_EQ(all[0].target, "/wap/page/fetch?position=APP_HOME&name=a%20b&empty=");
    EXPECT_EQ(all[0].path, "/wap/page/fetch");
    EXPECT_EQ(all[0].query, "position=APP_HOME&name=a%20b&empty=");
    EXPECT_THAT(all[0].queryParameters.entries(),
                ElementsAre(Pair("position", "APP_HOME"), Pair("name", "a b"), Pair("empty", "")));
    // Header names in any case.
    EXPECT_EQ(all[0].header("x-http-member"), "42");
    EXPECT_EQ(all[0].header("X-HTTP-MEMBER"), "42");
    // header() gives an empty string for a header that was not sent, so hasHeader() is the way to
    // tell a missing header from an empty one.
    EXPECT_FALSE(all[0].hasHeader("x-http-token"));
    EXPECT_EQ(all[0].header("x-http-token"), "");
    // Exact equality holds because the arrival is stamped from the manual clock, which this test
    // does not move.
    EXPECT_EQ(all[0].arrivedAt, clock->now());

    EXPECT_EQ(all[1].method, "POST");
    EXPECT_EQ(all[1].body, "raw\x01" "body");
    EXPECT_EQ(all[1].header("X-Http-Token"), "t0k");
    EXPECT_EQ(all[1].query, "");

    EXPECT_EQ(all[2].method, "DELETE");
    EXPECT_EQ(standIn.lastRequest().path, "/v2.1/plumora/cart/item");

    // Requests are looked up by the same kind of pattern as handlers: without a leading slash it
    // is the end of a path, starting after a slash; with one it is the whole path. So "fetch"
    // finds /wap/page/fetch and "/fetch" finds nothing.
    EXPECT_EQ(standIn.requestsTo("cart/flush").size(), 1u);
    EXPECT_EQ(standIn.requestsTo("/wap/page/fetch").size(), 1u);
    EXPECT_EQ(standIn.requestsTo("fetch").size(), 1u);
    EXPECT_EQ(standIn.requestsTo("item").size(), 1u);
    EXPECT_EQ(standIn.requestsTo("/fetch").size(), 0u);

    standIn.clearRequests();
    EXPECT_EQ(standIn.requestCount(), 0u);
    // With nothing recorded lastRequest() returns an empty request, so a test can ask for it
    // without checking the count first.
    EXPECT_EQ(standIn.lastRequest().method, "");
}

// Form and multipart bodies are what the kit's builders produce: they are recorded byte for byte
// with their own Content-Type, however large, instead of being taken apart by the server.
TEST_F(ServiceStandInTest, RecordsFormAndMultipartBodiesAsSent) {
    const std::string multipart = "--b0\r\nContent-Disposition: form-data; name=\"file\"; filename=\"file.jpg\"\r\n"
                                  "Content-Type: image/jpeg\r\n\r\n\xff\xd8\x00--\r\n\r\n--b0--\r\n";
    // 20,002 bytes, more than the 8192 httplib accepts by default for a form body of this type.
    const std::string form = "q=" + std::string(20000, 'a');
    auto c = client();
    ASSERT_TRUE(c.Post("/upload/image", multipart, "multipart/form-data; boundary=b0"));
    auto formReply = c.Post("/v2.1/plumora/search", form, "application/x-www-form-urlencoded; charset=utf-8");
    ASSERT_TRUE(formReply);
    EXPECT_EQ(formReply->status, 404);   // unmatched, but read whole rather than refused as too large

    std::vector<StandInRequest> all = standIn.requests();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].body, multipart);
    EXPECT_EQ(all[0].header("Content-Type"), "multipart/form-data; boundary=b0");
    // The record has to show the client's own Content-Type, once, and no
    // X-StandIn-Original-Content-Type beside it, or tests that compare headers would see something
    // the app did not send.
    EXPECT_EQ(all[0].headerCount("Content-Type"), 1u);
    EXPECT_FALSE(all[0].hasHeader("X-StandIn-Original-Content-Type"));
    EXPECT_EQ(all[1].body, form);
    EXPECT_EQ(all[1].header("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");
}

TEST_F(ServiceStandInTest, RecordsConcurrentRequestsFromManyConnections) {
    // The number is echoed so that each client can tell its own answer from another's; a count of
    // successes alone would miss answers that were swapped.
    standIn.on("ping", [](const StandInRequest& r) { return Reply::text(r.queryParameters["n"]); });
    constexpr int kThreads = 6;
    constexpr int kEach = 5;
    std::vector<std::future<int>> done;
    for (int t = 0; t < kThreads; ++t) {
        done.push_back(std::async(std::launch::async, [this, t] {
            int ok = 0;
            auto c = client();
            for (int i = 0; i < kEach; ++i) {
                // Each request gets its own number: thread 2 at i = 3 sends 2 * 5 + 3 = 13, and
                // together the threads cover 0 to 29.
                const std::string n = std::to_string(t * kEach + i);
                auto res = c.Get("/ping?n=" + n);
                ok += res && res->body == n;
            }
            return ok;
        }));
    }
    for (auto& f : done) EXPECT_EQ(f.get(), kEach);

    std::vector<StandInRequest> all = standIn.requests();
    ASSERT_EQ(all.size(), size_t(kThreads * kEach));
    std::set<std::string> numbers;
    std::set<size_t> indexes;
    for (const auto& r : all) {
        numbers.insert(r.queryParameters["n"]);
        indexes.insert(r.index);
    }
    EXPECT_EQ(numbers.size(), all.size());
    EXPECT_EQ(indexes.size(), all.size());
    // Thirty different indexes of which the largest is 29 must be exactly 0 to 29, so none was
    // skipped or given twice. The order across threads is left open.
    EXPECT_EQ(*indexes.rbegin(), all.size() - 1);
}

// A page's pictures come as a connection each (one request a connection), dozens at once: the
// system takes every one at once, whatever the server's thread is doing; one it had no room for
// would be dropped and tried again by the client a second later.
TEST_F(ServiceStandInTest, ConnectionsOpenedAllAtOnceAreEachTakenAtOnce) {
    // More connections than a small listen backlog would hold. No request is sent on them, so the
    // test is about the system's queue for the listening socket, not about how fast the server
    // answers.
    constexpr size_t kConnections = 64;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(standIn.port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<pollfd> connections;
    for (size_t i = 0; i < kConnections; ++i) {
        // Non-blocking, so that connect() returns at once and all 64 attempts are under way
        // together; blocking ones would be made one after another and never crowd the queue.
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        connections.push_back({fd, POLLOUT, 0});
        const int result = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        // EINPROGRESS is the usual result of a non-blocking connect: the attempt goes on and its
        // outcome is read later.
        ASSERT_TRUE(result == 0 || errno == EINPROGRESS) << std::strerror(errno);
    }
    // Well within the second a dropped connection waits for its next try.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    size_t connected = 0;
    while (connected < kConnections && std::chrono::steady_clock::now() < deadline) {
        // Returns as soon as one socket has something to report, or after 20 ms, so the loop comes
        // round several times. Each call writes revents afresh for all sockets, which is why the
        // count restarts from zero.
        poll(connections.data(), connections.size(), 20);
        connected = 0;
        for (const pollfd& connection : connections) {
            int error = 0;
            socklen_t length = sizeof error;
            getsockopt(connection.fd, SOL_SOCKET, SO_ERROR, &error, &length);
            // A failed connect can report POLLOUT too, so the socket's pending error must also be
            // zero for it to count as connected.
            connected += (connection.revents & POLLOUT) && error == 0;
        }
    }
    for (const pollfd& connection : connections) close(connection.fd);
    EXPECT_EQ(connected, kConnections);
}

// ---- Routing

TEST_F(ServiceStandInTest, RoutesBySuffixAndExactPath) {
    // An exact path wins over any suffix, and a longer suffix wins over a shorter one.
    // /v2.1/app_init therefore gets "exact" though the suffix fits as well, and /v3/app_init falls
    // to the suffix.
    standIn.on("message_count_v2", [](const StandInRequest&) { return Reply::text("suffix"); });
    standIn.on("plumora/message_count_v2", [](const StandInRequest&) { return Reply::text("longer suffix"); });
    standIn.on("/v2.1/app_init", [](const StandInRequest&) { return Reply::text("exact"); });
    standIn.on("app_init", [](const StandInRequest&) { return Reply::text("suffix app_init"); });

    struct Case {
        std::string path;
        int status;
        std::string body;
    };
    for (const Case& c : std::vector<Case>{
             {"/v2.1/plumora/message_count_v2", 200, "longer suffix"},
             {"/v2.1/other/message_count_v2", 200, "suffix"},
             {"/message_count_v2", 200, "suffix"},
             {"/v2.1/app_init", 200, "exact"},
             {"/v3/app_init", 200, "suffix app_init"},
             {"/v2.1/plumora/xmessage_count_v2", 404, ""},   // a suffix starts after a '/'
             {"/v2.1/plumora/message_count_v2/more", 404, ""},
             {"/message_count_v", 404, ""},
         }) {
        auto res = client().Get(c.path);
        ASSERT_TRUE(res) << c.path;
        EXPECT_EQ(res->status, c.status) << c.path;
        if (c.status == 200) {
            EXPECT_EQ(res->body, c.body) << c.path;
        }
    }

    // Registering a pattern again replaces its handler. With the longer suffix removed, the path
    // that had gone to it falls back to the shorter one and gets the new answer.
    standIn.on("message_count_v2", [](const StandInRequest&) { return Reply::text("replaced"); });
    standIn.removeHandler("plumora/message_count_v2");
    EXPECT_EQ(client().Get("/v2.1/plumora/message_count_v2")->body, "replaced");
}

TEST_F(ServiceStandInTest, UnmatchedRequestGets404WithJsonBody) {
    auto res = client().Post("/v2.1/plumora/nowhere", "x", "text/plain");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404);
    // Parsing with exceptions turned off yields a discarded value for bad JSON, so the assertion
    // can print the body instead of the test ending in an exception.
    nlohmann::json body = nlohmann::json::parse(res->body, nullptr, false);
    ASSERT_FALSE(body.is_discarded()) << res->body;
    EXPECT_EQ(body["code"], 404);
    EXPECT_THAT(body["message"].get<std::string>(), ::testing::HasSubstr("/v2.1/plumora/nowhere"));
    EXPECT_EQ(standIn.requestCount(), 1u);   // recorded all the same
}

TEST_F(ServiceStandInTest, HandlerThatThrowsGives500) {
    // The return type is spelled out because a body that just throws would be deduced to return
    // void, which is no handler. The exception must not leave the server: its text goes into the
    // 500 answer.
    standIn.on("boom", [](const StandInRequest&) -> StandInReply { throw std::runtime_error("no data"); });
    auto res = client().Get("/boom");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 500);
    EXPECT_THAT(res->body, ::testing::HasSubstr("no data"));
}

// ---- Replies

struct PassCase {
    // One reply and what the client must see of it. An empty contentType means the header is not
    // checked for that case.
    const char* name;
    StandInReply reply;
    int status;
    std::string contentType;
};

class ReplyPassthroughTest : public ServiceStandInTest, public ::testing::WithParamInterface<PassCase> {};

TEST_P(ReplyPassthroughTest, StatusHeadersAndBodyArriveAsGiven) {
    const PassCase& c = GetParam();
    // The case is const, so withHeader() hands back a reply with the header added and leaves
    // c.reply as it was for the comparisons below.
    standIn.on("answer", [&](const StandInRequest&) { return c.reply.withHeader("X-Trace", "t-1"); });
    auto res = client().Get("/v2.1/plumora/answer");
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, c.status);
    EXPECT_EQ(res->body, c.reply.body());
    EXPECT_EQ(res->get_header_value("X-Trace"), "t-1");
    if (!c.contentType.empty()) {
        EXPECT_EQ(res->get_header_value("Content-Type"), c.contentType);
    }
    // The length must come once and match the real body, even for a reply with no body, where it
    // is 0. Two lengths, or a wrong one, would leave a client waiting or cut its answer short.
    EXPECT_EQ(res->get_header_value_count("Content-Length"), 1u);
    EXPECT_EQ(res->get_header_value("Content-Length"), std::to_string(c.reply.body().size()));
}

// A Content-Length set by hand is dropped: "abc" goes out with 3, not 99. A content-type given in
// lower case replaces the reply's own instead of joining it. The binary body passes its length,
// 11, because it contains zero bytes at which a plain literal would end. The 302 is seen as it is,
// since httplib's client doesn't follow redirects unless told to.
INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyPassthroughTest,
    ::testing::Values(
        PassCase{"Json", Reply::json(R"({"code":200,"num":12})"), 200, "application/json; charset=utf-8"},
        PassCase{"JsonWithStatus", Reply::json(R"({"code":500})", 503), 503, "application/json; charset=utf-8"},
        PassCase{"StatusOnly", Reply::status(418), 418, ""},
        PassCase{"NotFound", Reply::status(404), 404, ""},
        PassCase{"Redirect", Reply::status(302).withHeader("Location", "/elsewhere"), 302, ""},
        PassCase{"HtmlText", Reply::text("<html>busy</html>", "text/html"), 200, "text/html"},
        PassCase{"NotJsonAsJson", Reply::json("{\"code\":2"), 200, "application/json; charset=utf-8"},
        PassCase{"BinaryBytes", Reply::bytes(std::string("\x89PNG\r\n\x1a\n\0\0\xff", 11)), 200,
                 "application/octet-stream"},
        PassCase{"ContentTypeOverridden", Reply::json("[]").withHeader("content-type", "text/json"), 200,
                 "text/json"},
        PassCase{"FramingHeadersIgnored", Reply::text("abc").withHeader("Content-Length", "99"), 200, ""}),
    [](const ::testing::TestParamInfo<PassCase>& info) { return std::string(info.param.name); });

// The body is 48 bytes long, so cutShort() without a number sends 24 of them and cutShort(10)
// sends 10, while Content-Length still says 48 in both cases.
TEST_F(ServiceStandInTest, CutShortBodyIsSeenAsShort) {
    const std::string body = R"({"code":200,"result":{"list":[1,2,3,4,5,6,7,8]}})";
    standIn.on("half", [&](const StandInRequest&) { return Reply::json(body).cutShort(); });
    standIn.on("ten", [&](const StandInRequest&) { return Reply::json(body).cutShort(10); });

    for (auto [path, sent] : {std::pair{"/half", body.size() / 2}, std::pair{"/ten", size_t(10)}}) {
        std::string declared;
        std::string received;
        // A failed request returns no response to look into, so the declared length and the bytes
        // that did arrive are gathered by callbacks on the way. Returning true from them lets the
        // transfer go on.
        auto res = client().Get(
            path,
            [&](const httplib::Response& r) {
                declared = r.get_header_value("Content-Length");
                return true;
            },
            [&](const char* data, size_t length) {
                received.append(data, length);
                return true;
            });
        EXPECT_FALSE(res) << path << ": a short body must not read as complete";
        EXPECT_EQ(declared, std::to_string(body.size())) << path;
        EXPECT_EQ(received, body.substr(0, sent)) << path;
    }
}

TEST_F(ServiceStandInTest, ClosedConnectionIsAnErrorForTheClient) {
    standIn.on("drop", [](const StandInRequest&) { return Reply::closeConnection(); });
    auto res = client().Post("/v2.1/plumora/drop", "a", "text/plain");
    EXPECT_FALSE(res);
    // Read is the error for a connection that was made and then ended without an answer, as
    // opposed to one that could not be made. The request is recorded although nothing was sent
    // back.
    EXPECT_EQ(res.error(), httplib::Error::Read);
    EXPECT_EQ(standIn.requestsTo("drop").size(), 1u);

    // The stand-in goes on serving other connections.
    auto next = client().Get("/after");
    ASSERT_TRUE(next);
    EXPECT_EQ(next->status, 404);
}

// ---- Delays

TEST_F(ServiceStandInTest, DelayOnTheClockHoldsTheAnswerUntilTheClockGetsThere) {
    standIn.on("slow", [](const StandInRequest&) { return Reply::json(R"({"code":200})").delayedOnClock(5.0); });
    auto answer = getInBackground("/v2.1/plumora/slow");
    // The clock must not move before the request has arrived: the five seconds count from the
    // arrival, so an early advance would put the due time later and the answer would still be held
    // at the end.
    ASSERT_TRUE(standIn.waitForHeldReplies(1));

    // Stops 0.1 short of the five seconds; the second step brings the total to 5.0, and the answer
    // is due when the time is reached, not after it has passed.
    clock->advance(4.9);
    // Held still: a wrong release would show up within this bounded wait.
    EXPECT_FALSE(isReady(answer, std::chrono::milliseconds(200)));
    EXPECT_EQ(standIn.heldReplies(), 1u);

    clock->advance(0.1);
    ASSERT_TRUE(isReady(answer, std::chrono::seconds(60)));
    auto res = answer.get();
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, R"({"code":200})");
    EXPECT_EQ(standIn.heldReplies(), 0u);
}

TEST_F(ServiceStandInTest, DelayOnTheClockCountsFromTheRequestsArrival) {
    // The clock passes the due time while the handler is still deciding: the answer goes out at once.
    std::promise<void> handlerEntered;
    // Two signals fix the order: the handler reports that it has entered, the test moves the
    // clock, and then the handler may return. The request came at some time T, the clock is then
    // at T + 1, and a delay of 1.0 is already over; counted from the handler's return it would end
    // at T + 2 and hold the answer for good.
    std::promise<void> clockMoved;
    std::shared_future<void> moved = clockMoved.get_future().share();
    standIn.on("late", [&handlerEntered, moved](const StandInRequest&) {
        handlerEntered.set_value();
        moved.wait();
        return Reply::text("ok").delayedOnClock(1.0);
    });
    auto answer = getInBackground("/late");
    const bool entered = handlerEntered.get_future().wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    if (entered) clock->advance(1.0);
    // Given before the assertion and in either case, so that a handler which enters late is not
    // left waiting when the test has failed.
    clockMoved.set_value();
    ASSERT_TRUE(entered);
    ASSERT_TRUE(isReady(answer, std::chrono::seconds(60)));
    auto res = answer.get();
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, "ok");
}

// A trickle sends its head at once and a piece of its body at each step of the clock, held between
// them as a delay holds an answer; one cut short closes a step after the last piece it sent. A pause
// holds the rest of a body for its seconds once the bytes before it are sent, and a trickle goes on
// a step after its pause.
TEST_F(ServiceStandInTest, ATrickleOrAPauseSendsItsBodyAsTheClockSteps) {
    const std::string body = "abcdefghij";
    // One reply and the bytes the client should have in total at each step of two seconds.
    struct Row {
        const char* path;
        StandInReply reply;
        std::vector<size_t> received;   // after the head, then after each step
        bool complete;
    };
    // Pieces are 4 bytes every 2 seconds. "/whole" has 0, 4, 8 and then all 10; "/cut" ends at 5
    // and needs one more step to close, hence the second 5. In "/trickle-paused" 4 bytes are there
    // at 2 s, the pause lasts until 6 s, and the next piece comes a step later, at 8 s.
    const Row rows[] = {
        {"/whole", Reply::text(body).trickledOnClock(2, 4), {0, 4, 8, 10}, true},
        {"/cut", Reply::text(body).cutShort(5).trickledOnClock(2, 4), {0, 4, 5, 5}, false},
        {"/head-then-closed", Reply::text(body).cutShort(0).trickledOnClock(2, 4), {0, 0}, false},
        {"/paused", Reply::text(body).pausedMidwayOnClock(4, 4), {4, 4, 10}, true},
        {"/paused-before-the-body", Reply::text(body).pausedMidwayOnClock(0, 4), {0, 0, 10}, true},
        {"/trickle-paused", Reply::text(body).trickledOnClock(2, 4).pausedMidwayOnClock(4, 4), {0, 4, 4, 4, 8, 10}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        standIn.on(row.path, [reply = row.reply](const StandInRequest&) { return reply; });
        // What the client has had, told as it comes.
        struct Seen {
            std::mutex mutex;
            std::condition_variable changed;
            bool headed = false;
            size_t received = 0;
        };
        // Held jointly by the test and the client's callbacks, so it stays alive for the request's
        // thread even if an assertion ends the loop early.
        auto seen = std::make_shared<Seen>();
        auto answer = std::async(std::launch::async, [seen, c = client(), path = std::string(row.path)]() mutable {
            return c.Get(
                path,
                [seen](const httplib::Response&) {
                    std::lock_guard lock(seen->mutex);
                    seen->headed = true;
                    seen->changed.notify_all();
                    return true;
                },
                [seen](const char*, size_t length) {
                    std::lock_guard lock(seen->mutex);
                    seen->received += length;
                    seen->changed.notify_all();
                    return true;
                });
        });
        // Once the reply is held, its head and the bytes due before the first wait belong to step
        // 0, which is checked without moving the clock.
        ASSERT_TRUE(standIn.waitForHeldReplies(1));
        for (size_t step = 0; step < row.received.size(); ++step) {
            if (step > 0) clock->advance(2);
            std::unique_lock lock(seen->mutex);
            // Waiting for the expected amount before the next advance keeps the steps apart. The
            // condition also accepts more than expected, so that the exact comparison after it can
            // report an overshoot.
            seen->changed.wait_for(lock, std::chrono::seconds(60), [&] { return seen->headed && seen->received >= row.received[step]; });
            EXPECT_TRUE(seen->headed);
            EXPECT_EQ(seen->received, row.received[step]) << "step " << step;
        }
        ASSERT_TRUE(isReady(answer, std::chrono::seconds(60)));
        // A body that ends before its declared length is a failed request to the client, so the
        // rows that are cut short must give false.
        EXPECT_EQ(static_cast<bool>(answer.get()), row.complete);
        EXPECT_EQ(standIn.heldReplies(), 0u);
    }
}

TEST_F(ServiceStandInTest, DelayInRealTimeHoldsTheAnswer) {
    standIn.on("wait", [](const StandInRequest&) { return Reply::text("late").delayedRealTime(0.3); });
    const auto start = std::chrono::steady_clock::now();
    auto res = client().Get("/wait");
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, "late");
    // The lower limit proves that the answer was held; the upper one leaves room for a slow
    // machine and stays under the client's own timeout of five seconds.
    EXPECT_GE(elapsed, std::chrono::milliseconds(300));
    EXPECT_LT(elapsed, std::chrono::seconds(3));
}

// A test done with a fault whose answer was never to come lets it go; the stand-in goes on holding
// what comes after.
TEST_F(ServiceStandInTest, DroppingHeldRepliesClosesThoseHeldNowAndHoldsLaterOnes) {
    standIn.on("clock", [](const StandInRequest&) { return Reply::text("never").delayedOnClock(1000.0); });
    standIn.on("real", [](const StandInRequest&) { return Reply::text("never").delayedRealTime(600.0); });
    auto onClock = getInBackground("/clock");
    auto inRealTime = getInBackground("/real");
    // Both answers must be held before they are dropped, since dropping affects those held at that
    // moment and a request that came later would be kept.
    ASSERT_TRUE(standIn.waitForHeldReplies(2));

    standIn.dropHeldReplies();
    ASSERT_TRUE(isReady(onClock, std::chrono::seconds(60)));
    ASSERT_TRUE(isReady(inRealTime, std::chrono::seconds(60)));
    EXPECT_FALSE(onClock.get());   // closed unanswered
    EXPECT_FALSE(inRealTime.get());
    EXPECT_EQ(standIn.heldReplies(), 0u);
    EXPECT_TRUE(standIn.isRunning());

    // Shows that dropping is a single act and not a state: a new reply is held as before and goes
    // out when the clock reaches its time.
    standIn.on("later", [](const StandInRequest&) { return Reply::text("later").delayedOnClock(5.0); });
    auto later = getInBackground("/later");
    ASSERT_TRUE(standIn.waitForHeldReplies(1));
    clock->advance(5.0);
    ASSERT_TRUE(isReady(later, std::chrono::seconds(60)));
    auto res = later.get();
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, "later");
}

// A driver waiting for quiet counts the held answers someone still waits for: a client that gave up
// its request has hung up, and its answer, held still, is nobody's.
TEST_F(ServiceStandInTest, AHeldAnswerWhoseClientHungUpIsAwaitedByNobody) {
    standIn.on("clock", [](const StandInRequest&) { return Reply::text("late").delayedOnClock(10.0); });
    standIn.on("real", [](const StandInRequest&) { return Reply::text("late").delayedRealTime(600.0); });
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(standIn.port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Plain sockets let the test hang up at a moment of its choosing while its answer is
    // outstanding. The caller owns the descriptor returned and has to close it.
    const auto ask = [&](const std::string& path) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
        const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        EXPECT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
        return fd;
    };
    const int givenUpOnClock = ask("/clock");
    const int givenUpInRealTime = ask("/real");
    const int waiting = ask("/clock");
    ASSERT_TRUE(standIn.waitForHeldReplies(3));
    EXPECT_EQ(ServiceStandIn::awaitedHeldRepliesEverywhere(), 3u);

    close(givenUpOnClock);
    close(givenUpInRealTime);
    // The hang-up reaches the server's end on the kernel's own time, a moment later at most.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (ServiceStandIn::awaitedHeldRepliesEverywhere() != 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(ServiceStandIn::awaitedHeldRepliesEverywhere(), 1u);
    // Hanging up changes who is waiting, not what is held: the two abandoned answers stay until
    // they are due or dropped.
    EXPECT_EQ(standIn.heldReplies(), 3u) << "the answers are held still";

    // Makes both answers on the clock due. The one in real time has 600 seconds to go, which is
    // why the test drops what is left at its end.
    clock->advance(10.0);
    std::string answer(256, '\0');
    const ssize_t got = recv(waiting, answer.data(), answer.size(), 0);
    close(waiting);
    ASSERT_GT(got, 0);
    // Trimmed to what was received, as the buffer was filled with zeros. A single recv() may bring
    // just part of the answer, so the check looks at its beginning.
    answer.resize(static_cast<size_t>(got));
    EXPECT_THAT(answer, ::testing::StartsWith("HTTP/1.1 200"));
    standIn.dropHeldReplies();
}

TEST_F(ServiceStandInTest, StopReturnsPromptlyWhileAnswersAreHeld) {
    standIn.on("clock", [](const StandInRequest&) { return Reply::text("never").delayedOnClock(1000.0); });
    standIn.on("real", [](const StandInRequest&) { return Reply::text("never").delayedRealTime(60.0); });
    auto onClock = getInBackground("/clock");
    auto inRealTime = getInBackground("/real");
    ASSERT_TRUE(standIn.waitForHeldReplies(2));

    // Run on another thread so that the test can put a limit on it; called directly, a stop() that
    // waited for the held answers would block the test itself.
    auto stopped = std::async(std::launch::async, [this] { standIn.stop(); });
    const bool prompt = stopped.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    EXPECT_TRUE(prompt) << "stop() waited for a held answer";
    if (!prompt) clock->advance(1000.0);   // lets a stuck stop() end, so the failure is not a hang
    stopped.get();
    EXPECT_FALSE(standIn.isRunning());

    ASSERT_TRUE(isReady(onClock, std::chrono::seconds(60)));
    ASSERT_TRUE(isReady(inRealTime, std::chrono::seconds(60)));
    EXPECT_FALSE(onClock.get());   // closed unanswered
    EXPECT_FALSE(inRealTime.get());
    EXPECT_EQ(standIn.heldReplies(), 0u);
    EXPECT_FALSE(standIn.waitForRequests(3, 0.1));
    EXPECT_EQ(standIn.requestCount(), 2u);   // the record outlives the server
}

TEST(ServiceStandInLifeTest, UnstartedStandInStopsAndRefusesConnectionsAfterStop) {
    // stop() has to cope with a server that never ran, because a test may end before it has
    // started one.
    ServiceStandIn idle;
    idle.stop();   // never started: nothing to wait for

    ServiceStandIn standIn;
    standIn.start();
    EXPECT_TRUE(standIn.isRunning());
    EXPECT_EQ(standIn.baseURL(), "http://127.0.0.1:" + std::to_string(standIn.port()));
    EXPECT_EQ(standIn.url("v2.1/a"), standIn.baseURL() + "/v2.1/a");
    EXPECT_EQ(standIn.url("/v2.1/a"), standIn.baseURL() + "/v2.1/a");
    EXPECT_THROW(standIn.start(), std::logic_error);
    // Kept from the time the server ran, so that the client below tries the very address that was
    // just given up.
    const std::string base = standIn.baseURL();
    standIn.stop();
    standIn.stop();
    httplib::Client c(base);
    c.set_connection_timeout(2, 0);
    EXPECT_FALSE(c.Get("/"));
}

}  // namespace
