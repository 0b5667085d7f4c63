#include "tools/service_stand_in/ServiceStandIn.h"

#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <set>
#include <mutex>
#include <optional>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>

#include "platform/foundation/Clock.h"

namespace {

constexpr const char* kOriginalContentType = "X-StandIn-Original-Content-Type";
constexpr const char* kOriginalContentEncoding = "X-StandIn-Original-Content-Encoding";
constexpr const char* kOriginalTransferEncoding = "X-StandIn-Original-Transfer-Encoding";

// A thread for each accepted connection. A connection that the client keeps alive holds its thread
// while it idles, so a fixed pool could leave a new connection waiting for one to time out.
class ConnectionThreads : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> job) override {
        std::lock_guard lock(mutex_);
        joinFinished();
        const size_t id = nextId_++;
        threads_.emplace(id, std::thread([this, id, job = std::move(job)] {
            job();
            std::lock_guard done(mutex_);
            finished_.push_back(id);
        }));
    }

    // httplib calls this once it accepts no more connections.
    void shutdown() override {
        std::map<size_t, std::thread> threads;
        {
            std::lock_guard lock(mutex_);
            threads.swap(threads_);
        }
        for (auto& [id, thread] : threads) thread.join();
    }

private:
    void joinFinished() {
        for (size_t id : finished_) {
            auto it = threads_.find(id);
            if (it == threads_.end()) continue;
            it->second.join();
            threads_.erase(it);
        }
        finished_.clear();
    }

    std::mutex mutex_;
    std::map<size_t, std::thread> threads_;
    std::vector<size_t> finished_;
    size_t nextId_ = 0;
};

int portOf(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return -1;
}

// httplib does not hand a handler its socket, so the connection is found among the process's open
// descriptors by its two ports; -1 when it is not there. While its handler runs, httplib neither
// closes the descriptor nor reads from it.
int connectionSocket(int localPort, int remotePort) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        const std::string name = entry.path().filename().string();
        int fd = -1;
        if (std::from_chars(name.data(), name.data() + name.size(), fd).ec != std::errc()) continue;
        sockaddr_storage local{};
        sockaddr_storage peer{};
        socklen_t length = sizeof local;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) continue;
        length = sizeof peer;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) continue;
        if (portOf(local) == localPort && portOf(peer) == remotePort) return fd;
    }
    return -1;
}

// Far enough on any clock for an answer that never comes.
constexpr double kForever = 1e9;

// Shutting it down (rather than closing it) leaves the descriptor to httplib, whose own write then
// fails and which closes it as usual.
void shutDownConnection(int localPort, int remotePort) {
    const int fd = connectionSocket(localPort, remotePort);
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

// A client that gave up its request (the app cancelled it) has closed its end; an answer held for it
// is awaited by nobody. A socket not found counts as awaited.
bool clientStillWaits(int fd) {
    if (fd < 0) return true;
    pollfd watched{fd, POLLRDHUP, 0};
    return ::poll(&watched, 1, 0) == 0;
}

std::string errorBody(int code, const std::string& message) {
    // A request path may hold bytes that are not UTF-8; they must not make the answer throw.
    return nlohmann::json{{"code", code}, {"message", message}}.dump(-1, ' ', false,
                                                                     nlohmann::json::error_handler_t::replace);
}

void refuse(httplib::Response& out, int status, const std::string& message) {
    out.status = status;
    out.set_content(errorBody(status, message), "application/json");
}

// A declared length past the limit: refused before a byte of the body is read.
bool declaresTooLong(const httplib::Request& in) {
    if (!in.has_header("Content-Length")) return false;
    const std::string text = in.get_header_value("Content-Length");
    unsigned long long length = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
    return error == std::errc::result_out_of_range || (error == std::errc() && length > ServiceStandIn::kBodyLimit);
}

// A gzip or zlib body inflated as it comes, and never past the limit. A gzip body may be several
// members one after another (RFC 1952, 2.2), whose texts are the body in turn; a zlib body is one
// stream, and what follows it is not the body's.
class BodyInflater {
public:
    BodyInflater() { ready_ = inflateInit2(&stream_, 15 + 32) == Z_OK; }   // either header, found by its magic
    ~BodyInflater() {
        if (ready_) inflateEnd(&stream_);
    }
    BodyInflater(const BodyInflater&) = delete;
    BodyInflater& operator=(const BodyInflater&) = delete;

    // Done: what came so far ends where a stream (a gzip member) ends.
    enum class Result { More, Done, TooLong, Broken };
    Result add(const char* data, size_t size, std::string& out) {
        if (!ready_) return Result::Broken;
        if (!started_ && size > 0) {
            started_ = true;
            gzip_ = static_cast<unsigned char>(data[0]) == 0x1f;
        }
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        stream_.avail_in = static_cast<uInt>(size);
        char buffer[16384];
        for (;;) {
            if (ended_) {
                if (stream_.avail_in == 0 || !gzip_) return Result::Done;
                // The next member, gzip alone: a zlib stream after a gzip member is none.
                if (inflateReset2(&stream_, 16 + MAX_WBITS) != Z_OK) return Result::Broken;
                ended_ = false;
            }
            stream_.next_out = reinterpret_cast<Bytef*>(buffer);
            stream_.avail_out = sizeof buffer;
            const int status = inflate(&stream_, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) return Result::Broken;
            const size_t made = sizeof buffer - stream_.avail_out;
            if (out.size() + made > ServiceStandIn::kBodyLimit) return Result::TooLong;
            out.append(buffer, made);
            if (status == Z_STREAM_END) {
                ended_ = true;
                continue;
            }
            // All that came is taken in and all it makes is out: the rest comes with the next piece.
            if (stream_.avail_in == 0 && stream_.avail_out > 0) return Result::More;
            if (status == Z_BUF_ERROR && made == 0) return Result::More;
        }
    }

private:
    z_stream stream_{};
    bool ready_ = false;
    bool started_ = false;
    bool gzip_ = false;
    bool ended_ = false;
};

// A chunked body (RFC 9112, 7.1) taken apart as it comes: the chunks' data is the body, a chunk's
// extensions are left aside, and so is the trailer section after the last chunk, as a server that
// reads no trailer fields does. httplib, handed the body unframed, reads the framing here: its own
// reading refuses a trailer.
class ChunkedBody {
public:
    enum class Result { More, Done, Broken };
    // Hands the chunks' data in `data` to `take`, which answers false to stop.
    template <typename Take>
    Result add(const char* data, size_t size, Take&& take) {
        for (size_t at = 0; at < size;) {
            if (state_ == State::Done) return Result::Done;
            if (state_ == State::Data) {
                const size_t piece = static_cast<size_t>(std::min<unsigned long long>(left_, size - at));
                if (!take(data + at, piece)) return Result::Broken;
                at += piece;
                left_ -= piece;
                if (left_ == 0) state_ = State::DataEnd;
                continue;
            }
            const char c = data[at++];
            if (c != '\n') {
                if (line_.size() >= kLongestLine) return Result::Broken;
                line_.push_back(c);
                continue;
            }
            if (!line_.empty() && line_.back() == '\r') line_.pop_back();
            const std::string line = std::exchange(line_, std::string());
            switch (state_) {
                case State::Size: {
                    // Hex digits, then any extensions after ';' (and the blanks before them).
                    unsigned long long length = 0;
                    const char* begin = line.data();
                    const char* end = line.data() + line.size();
                    const auto [stop, error] = std::from_chars(begin, end, length, 16);
                    if (error != std::errc() || stop == begin) return Result::Broken;
                    const std::string_view rest(stop, static_cast<size_t>(end - stop));
                    const size_t first = rest.find_first_not_of(" \t");
                    if (first != std::string_view::npos && rest[first] != ';') return Result::Broken;
                    left_ = length;
                    state_ = length == 0 ? State::Trailer : State::Data;
                    break;
                }
                case State::DataEnd:
                    if (!line.empty()) return Result::Broken;
                    state_ = State::Size;
                    break;
                case State::Trailer:
                    // A field of the trailer, left aside; the empty line ends the body.
                    if (line.empty()) state_ = State::Done;
                    break;
                default: return Result::Broken;
            }
        }
        return state_ == State::Done ? Result::Done : Result::More;
    }
    bool isDone() const { return state_ == State::Done; }

private:
    enum class State { Size, Data, DataEnd, Trailer, Done };
    static constexpr size_t kLongestLine = 8192;
    State state_ = State::Size;
    unsigned long long left_ = 0;
    std::string line_;
};

// The body as its sender meant it, read a piece at a time: at most the limit of bytes off the wire
// and at most the limit once inflated. False, with the refusal in `out`, otherwise.
bool readBody(const httplib::Request& in, const httplib::ContentReader& reader, std::string& body, httplib::Response& out) {
    const std::string encoding = in.get_header_value(kOriginalContentEncoding);
    const bool inflating = encoding == "gzip" || encoding == "x-gzip" || encoding == "deflate";
    if (!encoding.empty() && encoding != "identity" && !inflating) {
        refuse(out, 415, "Unsupported content encoding");
        return false;
    }
    const bool chunked = in.has_header(kOriginalTransferEncoding);
    BodyInflater inflater;
    ChunkedBody chunks;
    size_t raw = 0;
    bool tooLong = false;
    bool broken = false;
    bool ended = false;
    // The body's bytes as sent (unchunked): false stops the reading.
    const auto take = [&](const char* data, size_t size) {
        if (!inflating) {
            body.append(data, size);
            return true;
        }
        const BodyInflater::Result result = inflater.add(data, size, body);
        tooLong = result == BodyInflater::Result::TooLong;
        broken = result == BodyInflater::Result::Broken;
        ended = result == BodyInflater::Result::Done;
        return !tooLong && !broken;
    };
    // Returning false stops the reading: a chunked body's own end stops it too, httplib reading it
    // as a body without a length that would otherwise run to the connection's end.
    const bool read = reader([&](const char* data, size_t size) {
        raw += size;
        tooLong = raw > ServiceStandIn::kBodyLimit;
        if (tooLong) return false;
        if (!chunked) return take(data, size);
        const ChunkedBody::Result result = chunks.add(data, size, take);
        if (result == ChunkedBody::Result::Broken && !tooLong) broken = true;
        return result == ChunkedBody::Result::More;
    });
    if (tooLong) {
        refuse(out, 413, "Request body too large");
        return false;
    }
    const bool whole = chunked ? chunks.isDone() : read;
    if (!whole || broken || (inflating && !ended)) {
        refuse(out, 400, "Request body unreadable");
        return false;
    }
    return true;
}

}  // namespace

struct ServiceStandIn::Shared {
    struct Route {
        std::string path;
        Handler handler;
    };

    std::mutex mutex;
    std::condition_variable changed;   // every change below is announced here
    bool listening = false;
    bool stopping = false;
    std::stop_source stop;             // interrupts the waits on a manual clock
    std::stop_source drop;             // interrupts the answers held now (dropHeldReplies)
    size_t drops = 0;
    std::vector<Route> routes;
    Handler fallback;
    bool keepsRequests = true;
    std::vector<StandInRequest> requests;
    size_t arrivals = 0;
    std::map<int, size_t> byConnection;   // requests so far, by the client's port
    size_t freezes = 0;                    // freezeRepliesUnderWay calls so far
    std::multiset<double> heldOnClockUntil;   // when each answer held on the manual clock is due
    std::multiset<int> heldSockets;           // one a held answer: its connection (-1: not found)
    std::multiset<size_t> heldSince;          // one a held answer: the drops before it began
    std::map<std::string, size_t> bodyBytesSent;   // by request path
};

ServiceStandIn::ServiceStandIn() : ServiceStandIn(StandInCrypto::makeKeyPair()) {}

namespace {

// Every live stand-in's shared state, for the process-wide counts. Never destroyed: a stand-in held
// by a static may outlive any other static.
struct LiveStandIns {
    std::mutex mutex;
    std::set<const ServiceStandIn*> all;
};
LiveStandIns& liveStandIns() {
    static auto* live = new LiveStandIns;
    return *live;
}

}  // namespace

ServiceStandIn::ServiceStandIn(StandInCrypto::KeyPair keys)
    : keys_(keys), publicKeyHex_(StandInCrypto::toHex(keys_.publicKey)), shared_(std::make_unique<Shared>()) {
    std::lock_guard lock(liveStandIns().mutex);
    liveStandIns().all.insert(this);
}

ServiceStandIn::~ServiceStandIn() {
    stop();
    std::lock_guard lock(liveStandIns().mutex);
    liveStandIns().all.erase(this);
}

size_t ServiceStandIn::awaitedHeldRepliesEverywhere() {
    std::lock_guard live(liveStandIns().mutex);
    size_t held = 0;
    for (const ServiceStandIn* standIn : liveStandIns().all) {
        std::lock_guard lock(standIn->shared_->mutex);
        const auto& sockets = standIn->shared_->heldSockets;
        held += static_cast<size_t>(std::count_if(sockets.begin(), sockets.end(), clientStillWaits));
    }
    return held;
}

size_t ServiceStandIn::dueHeldRepliesEverywhere() {
    const double now = Clock::current()->now();
    std::lock_guard live(liveStandIns().mutex);
    size_t due = 0;
    for (const ServiceStandIn* standIn : liveStandIns().all) {
        const auto& until = standIn->shared_->heldOnClockUntil;
        std::lock_guard lock(standIn->shared_->mutex);
        due += static_cast<size_t>(std::distance(until.begin(), until.upper_bound(now)));
    }
    return due;
}

double ServiceStandIn::lateness() {
    static const double late = [] {
        const char* text = std::getenv("PLUMORA_STAND_IN_LATE");
        const double seconds = text ? std::strtod(text, nullptr) : 0;
        return std::isfinite(seconds) && seconds > 0 ? std::min(seconds, 5.0) : 0.0;
    }();
    return late;
}

void ServiceStandIn::start(int port) {
    if (server_) throw std::logic_error("a service stand-in starts only once");
    server_ = std::make_unique<httplib::Server>();
    // httplib asks for its task queue only after it has marked itself running; from then on its
    // stop() is heard, so start() may return.
    server_->new_task_queue = [shared = shared_.get()] {
        {
            std::lock_guard lock(shared->mutex);
            shared->listening = true;
        }
        shared->changed.notify_all();
        return new ConnectionThreads();
    };
    const httplib::Server::Handler handler = [this](const httplib::Request& in, httplib::Response& out) {
        serve(in, out);
    };
    const httplib::Server::HandlerWithContentReader reading = [this](const httplib::Request& in, httplib::Response& out,
                                                                     const httplib::ContentReader& reader) {
        auto& request = const_cast<httplib::Request&>(in);   // httplib's own request object, not const
        if (!readBody(in, reader, request.body, out)) return;
        serve(in, out);
    };
    // A client that asks before it sends a body too long is told so before it sends it.
    server_->set_expect_100_continue_handler([](const httplib::Request& in, httplib::Response& out) {
        if (!declaresTooLong(in)) return 100;
        refuse(out, 413, "Request body too large");
        return 413;
    });
    // Bodies are recorded as they came over the wire. httplib would take a multipart body apart
    // into its parts and keep no bytes, and refuse a form body over 8 KiB, so such a request is
    // relabelled before routing and its Content-Type put back before the request is recorded. httplib
    // would also take a body of any length whole, and inflate a compressed one whole: the body is read
    // here instead (readBody), so its encoding is put aside for it, and a body declared longer than the
    // limit is refused unread.
    server_->set_pre_routing_handler([](const httplib::Request& in, httplib::Response& out) {
        if (declaresTooLong(in)) {
            refuse(out, 413, "Request body too large");
            return httplib::Server::HandlerResponse::Handled;
        }
        auto& request = const_cast<httplib::Request&>(in);   // httplib's own request object, not const
        auto it = request.headers.find("Content-Type");
        if (it != request.headers.end() && (it->second.starts_with("multipart/form-data") ||
                                            it->second.starts_with("application/x-www-form-urlencoded"))) {
            request.headers.emplace(kOriginalContentType, it->second);
            it->second = "application/octet-stream";
        }
        if (const auto encoding = request.headers.find("Content-Encoding"); encoding != request.headers.end()) {
            std::string value = encoding->second;
            std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return std::tolower(c); });
            request.headers.erase(encoding);
            request.headers.emplace(kOriginalContentEncoding, std::move(value));
        }
        // A chunked body is taken apart by readBody, which also leaves its trailer aside; httplib
        // would refuse a trailer. Without the field and a length, httplib hands the body on as it
        // comes, framing and all.
        if (const auto transfer = request.headers.find("Transfer-Encoding"); transfer != request.headers.end()) {
            std::string value = transfer->second;
            std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return std::tolower(c); });
            if (value == "chunked" && !request.has_header("Content-Length")) {
                request.headers.emplace(kOriginalTransferEncoding, transfer->second);
                request.headers.erase(transfer);
            }
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server_->set_payload_max_length(kBodyLimit);
    server_->Get(".*", handler).Post(".*", reading).Put(".*", reading).Patch(".*", reading);
    server_->Delete(".*", reading).Options(".*", handler);
    // A request of those with no body at all, should httplib not hand it a reader.
    server_->Post(".*", handler).Put(".*", handler).Patch(".*", handler).Delete(".*", handler);
    // One request per connection, announced with "Connection: close": no connection is ever left
    // idle for stop() to wait on, and no client reuses one that the server is closing.
    server_->set_keep_alive_max_count(1);

    // httplib listens with a backlog of five, and the stand-in takes one request a connection: the
    // pictures of a page, asked for at once, come as dozens of connections at once, and those past
    // the backlog are dropped, to be tried again by the client only after one, three, seven seconds.
    // The socket it binds is listened on again with the system's backlog.
    const auto listening = std::make_shared<socket_t>(INVALID_SOCKET);
    server_->set_socket_options([listening](socket_t socket) {
        httplib::default_socket_options(socket);
        *listening = socket;
    });
    if (port == 0) {
        port_ = server_->bind_to_any_port("127.0.0.1");
    } else {
        port_ = server_->bind_to_port("127.0.0.1", port) ? port : -1;
    }
    if (port_ <= 0) {
        throw std::runtime_error(port == 0 ? std::string("the service stand-in could not bind a port on 127.0.0.1")
                                           : "the service stand-in could not bind 127.0.0.1:" + std::to_string(port));
    }
    if (*listening == INVALID_SOCKET || ::listen(*listening, SOMAXCONN) != 0)
        throw std::runtime_error("the service stand-in could not listen on 127.0.0.1:" + std::to_string(port_));
    listenThread_ = std::thread([this] { server_->listen_after_bind(); });

    std::unique_lock lock(shared_->mutex);
    shared_->changed.wait(lock, [this] { return shared_->listening; });
}

void ServiceStandIn::stop() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
    }
    shared_->stop.request_stop();
    shared_->changed.notify_all();
    if (server_) server_->stop();
    if (listenThread_.joinable()) listenThread_.join();
}

void ServiceStandIn::freezeRepliesUnderWay() {
    {
        std::lock_guard lock(shared_->mutex);
        ++shared_->freezes;
    }
    shared_->changed.notify_all();
}

void ServiceStandIn::dropHeldReplies() {
    std::stop_source dropped;
    {
        std::lock_guard lock(shared_->mutex);
        dropped = std::exchange(shared_->drop, std::stop_source());
        ++shared_->drops;
    }
    dropped.request_stop();
    shared_->changed.notify_all();
    // Until the answers dropped have let their connections go, they still count as held: a test that
    // went on meanwhile would take them for answers still awaited and move its clock past their close.
    std::unique_lock lock(shared_->mutex);
    shared_->changed.wait(lock, [this] {
        return shared_->stopping || shared_->heldSince.empty() || *shared_->heldSince.begin() >= shared_->drops;
    });
}

bool ServiceStandIn::isRunning() const {
    std::lock_guard lock(shared_->mutex);
    return server_ && shared_->listening && !shared_->stopping;
}

std::string ServiceStandIn::baseURL() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

std::string ServiceStandIn::url(std::string_view path) const {
    std::string result = baseURL();
    if (path.empty() || path.front() != '/') result += '/';
    result += path;
    return result;
}

void ServiceStandIn::on(std::string path, Handler handler) {
    std::lock_guard lock(shared_->mutex);
    auto& routes = shared_->routes;
    auto it = std::find_if(routes.begin(), routes.end(), [&](const Shared::Route& r) { return r.path == path; });
    if (it != routes.end()) {
        it->handler = std::move(handler);
    } else {
        routes.push_back({std::move(path), std::move(handler)});
    }
}

void ServiceStandIn::removeHandler(const std::string& path) {
    std::lock_guard lock(shared_->mutex);
    std::erase_if(shared_->routes, [&](const Shared::Route& r) { return r.path == path; });
}

bool ServiceStandIn::pathMatches(std::string_view pattern, std::string_view requestPath) {
    if (pattern.empty()) return false;
    if (pattern.front() == '/') return pattern == requestPath;
    return requestPath.size() > pattern.size() && requestPath.ends_with(pattern) &&
           requestPath[requestPath.size() - pattern.size() - 1] == '/';
}

void ServiceStandIn::setFallback(Handler handler) {
    std::lock_guard lock(shared_->mutex);
    shared_->fallback = std::move(handler);
}

ServiceStandIn::Handler ServiceStandIn::handlerFor(const std::string& path) const {
    std::lock_guard lock(shared_->mutex);
    const Shared::Route* best = nullptr;
    for (const auto& route : shared_->routes) {
        if (!pathMatches(route.path, path)) continue;
        if (route.path.front() == '/') return route.handler;
        if (!best || route.path.size() > best->path.size()) best = &route;
    }
    return best ? best->handler : shared_->fallback;
}

std::vector<StandInRequest> ServiceStandIn::requests() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->requests;
}

StandInRequest ServiceStandIn::lastRequest() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->requests.empty() ? StandInRequest() : shared_->requests.back();
}

std::vector<StandInRequest> ServiceStandIn::requestsTo(std::string_view path) const {
    std::lock_guard lock(shared_->mutex);
    std::vector<StandInRequest> matching;
    for (const auto& request : shared_->requests) {
        if (pathMatches(path, request.path)) matching.push_back(request);
    }
    return matching;
}

size_t ServiceStandIn::bodyBytesSent(std::string_view path) const {
    std::lock_guard lock(shared_->mutex);
    size_t sent = 0;
    for (const auto& [requested, bytes] : shared_->bodyBytesSent)
        if (pathMatches(path, requested)) sent += bytes;
    return sent;
}

size_t ServiceStandIn::requestCount() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->requests.size();
}

void ServiceStandIn::clearRequests() {
    std::lock_guard lock(shared_->mutex);
    shared_->requests.clear();
}

void ServiceStandIn::setKeepsRequests(bool keeps) {
    std::lock_guard lock(shared_->mutex);
    shared_->keepsRequests = keeps;
    if (!keeps) shared_->requests.clear();
}

bool ServiceStandIn::waitForRequests(size_t n, double realTimeout) const {
    std::unique_lock lock(shared_->mutex);
    return shared_->changed.wait_for(lock, std::chrono::duration<double>(realTimeout), [&] {
        return shared_->requests.size() >= n || shared_->stopping;
    }) && shared_->requests.size() >= n;
}

bool ServiceStandIn::waitForHeldReplies(size_t n, double realTimeout) const {
    std::unique_lock lock(shared_->mutex);
    return shared_->changed.wait_for(lock, std::chrono::duration<double>(realTimeout), [&] {
        return shared_->heldSockets.size() >= n || shared_->stopping;
    }) && shared_->heldSockets.size() >= n;
}

size_t ServiceStandIn::heldReplies() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->heldSockets.size();
}

size_t ServiceStandIn::dueHeldReplies() const {
    const double now = Clock::current()->now();
    std::lock_guard lock(shared_->mutex);
    return static_cast<size_t>(std::distance(shared_->heldOnClockUntil.begin(), shared_->heldOnClockUntil.upper_bound(now)));
}

StandInRequest ServiceStandIn::record(const httplib::Request& in) {
    StandInRequest request;
    request.arrivedAt = Clock::current()->now();
    request.method = in.method;
    request.target = in.target;
    const size_t question = in.target.find('?');
    request.path = in.target.substr(0, question);
    if (question != std::string::npos) request.query = in.target.substr(question + 1);
    request.queryParameters = StandInParameters::parse(request.query);
    const auto original = in.headers.find(kOriginalContentType);
    for (const auto& [name, value] : in.headers) {
        if (name == kOriginalContentType) continue;
        if (name == kOriginalContentEncoding) {
            request.headers.emplace_back("Content-Encoding", value);
            continue;
        }
        if (name == kOriginalTransferEncoding) {
            request.headers.emplace_back("Transfer-Encoding", value);
            continue;
        }
        const bool relabelled = original != in.headers.end() && !httplib::detail::ci()(name, "Content-Type") &&
                                !httplib::detail::ci()("Content-Type", name);
        request.headers.emplace_back(name, relabelled ? original->second : value);
    }
    request.body = in.body;

    const bool hasKey = request.hasHeader("x-client-pubkey");
    const bool hasNonce = request.hasHeader("x-client-nonce");
    if (hasKey != hasNonce) {
        request.sealError = hasKey ? "x-client-nonce is missing" : "x-client-pubkey is missing";
    } else if (hasKey) {
        StandInCrypto::Opened opened = StandInCrypto::open(request.body, request.header("x-client-nonce"),
                                                           request.header("x-client-pubkey"), keys_);
        request.sealed = opened.ok;
        request.sealError = std::move(opened.error);
        request.parameterText = std::move(opened.text);
        request.parameters = StandInParameters::parse(request.parameterText);
    }

    {
        std::lock_guard lock(shared_->mutex);
        request.index = shared_->arrivals++;
        request.remotePort = in.remote_port;
        request.onConnection = shared_->byConnection[in.remote_port]++;
        if (shared_->keepsRequests) shared_->requests.push_back(request);
    }
    shared_->changed.notify_all();
    return request;
}

bool ServiceStandIn::holdRealTime(double seconds, int socket) {
    std::unique_lock lock(shared_->mutex);
    if (shared_->stopping) return false;
    if (seconds <= 0) return true;
    shared_->heldSockets.insert(socket);
    const size_t drops = shared_->drops;
    shared_->heldSince.insert(drops);
    shared_->changed.notify_all();
    const bool stopped = shared_->changed.wait_for(lock, std::chrono::duration<double>(seconds),
                                                   [this, drops] { return shared_->stopping || shared_->drops != drops; });
    shared_->heldSockets.erase(shared_->heldSockets.find(socket));
    shared_->heldSince.erase(shared_->heldSince.find(drops));
    shared_->changed.notify_all();
    return !stopped;
}

bool ServiceStandIn::holdOnClock(double until, int socket) {
    const std::shared_ptr<Clock> clock = Clock::current();
    const auto manual = std::dynamic_pointer_cast<ManualClock>(clock);
    if (!manual) return holdRealTime(until - clock->now(), socket);
    std::stop_source dropped;
    size_t drops = 0;
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->stopping) return false;
        shared_->heldOnClockUntil.insert(until);
        shared_->heldSockets.insert(socket);
        drops = shared_->drops;
        shared_->heldSince.insert(drops);
        dropped = shared_->drop;
    }
    shared_->changed.notify_all();
    // Stopping the stand-in ends this wait as dropping does.
    const std::stop_callback onStop(shared_->stop.get_token(), [dropped]() mutable { dropped.request_stop(); });
    const bool reached = manual->waitUntil(until, dropped.get_token());
    {
        std::lock_guard lock(shared_->mutex);
        shared_->heldOnClockUntil.erase(shared_->heldOnClockUntil.find(until));
        shared_->heldSockets.erase(shared_->heldSockets.find(socket));
        shared_->heldSince.erase(shared_->heldSince.find(drops));
    }
    shared_->changed.notify_all();
    return reached;
}

void ServiceStandIn::serve(const httplib::Request& in, httplib::Response& out) {
    size_t freezes = 0;
    {
        std::lock_guard lock(shared_->mutex);
        freezes = shared_->freezes;
    }
    const StandInRequest request = record(in);
    // Frozen since it came: it sends nothing more, held until the stand-in stops or drops what it holds.
    const auto frozen = [this, freezes] {
        std::lock_guard lock(shared_->mutex);
        return shared_->freezes != freezes;
    };
    const auto hang = [this, &in] { holdOnClock(Clock::current()->now() + kForever, connectionSocket(port_, in.remote_port)); };

    StandInReply reply = StandInReply::json(errorBody(404, "no handler for " + request.path), 404);
    if (Handler handler = handlerFor(request.path)) {
        try {
            reply = handler(request);
        } catch (const std::exception& e) {
            reply = StandInReply::json(errorBody(500, std::string("handler threw: ") + e.what()), 500);
        }
    }

    bool answer = true;
    const bool holds = reply.clockDelay() > 0 || reply.realTimeDelay() > 0;
    const int socket = holds ? connectionSocket(port_, in.remote_port) : -1;
    if (reply.clockDelay() > 0) answer = holdOnClock(request.arrivedAt + reply.clockDelay(), socket);
    if (answer && reply.realTimeDelay() > 0) answer = holdRealTime(reply.realTimeDelay(), socket);
    if (answer && lateness() > 0) {
        std::unique_lock lock(shared_->mutex);
        answer = !shared_->changed.wait_for(lock, std::chrono::duration<double>(lateness()),
                                            [this] { return shared_->stopping; });
    }
    if (answer && frozen()) {
        hang();
        answer = false;
    }
    if (!answer || reply.closesConnection()) {
        shutDownConnection(port_, in.remote_port);
        out.status = 500;   // never reaches the client
        return;
    }

    out.status = reply.statusCode();
    for (const auto& [name, value] : reply.headers()) out.set_header(name, value);
    if (reply.declaredLength() == 0) {
        if (!reply.contentType().empty()) out.set_header("Content-Type", reply.contentType());
        return;
    }
    // Through a provider rather than set_content, which httplib would compress for a client that
    // accepts it: a provider's bytes go out exactly as given, and a provider may stop early.
    auto sent = std::make_shared<std::string>(reply.body().substr(0, reply.bytesSent()));
    const bool whole = !reply.isCutShort();
    const std::string type = reply.contentType().empty() ? "application/octet-stream" : reply.contentType();
    // A trickle holds each piece, and a pause the rest of the body, as a delay holds an answer,
    // counted among the held ones meanwhile. Each is due a time after the one before it (`due`), not
    // after whenever the server thread got round to it, so a test moving the clock sees the same steps.
    struct Flow {
        double step = 0;
        size_t piece = 0;
        double due = 0;
        std::optional<size_t> pauseAfter;   // until the pause is over
        double pause = 0;
        std::optional<int> socket;
    };
    auto flow = std::make_shared<Flow>(
        Flow{reply.trickleSeconds(), reply.trickleBytes(), Clock::current()->now(), reply.pauseAfter(), reply.pauseSeconds(), std::nullopt});
    out.set_content_provider(reply.declaredLength(), type,
                             [this, sent, whole, flow, frozen, remote = in.remote_port, path = request.path](size_t offset, size_t length,
                                                                                                             httplib::DataSink& sink) {
                                 if (frozen()) {
                                     if (!flow->socket) flow->socket = connectionSocket(port_, remote);
                                     holdOnClock(Clock::current()->now() + kForever, *flow->socket);
                                     return false;
                                 }
                                 const auto hold = [&](double seconds) {
                                     if (!flow->socket) flow->socket = connectionSocket(port_, remote);
                                     flow->due += seconds;
                                     return holdOnClock(flow->due, *flow->socket);
                                 };
                                 if (flow->pauseAfter && offset >= *flow->pauseAfter) {
                                     if (!hold(flow->pause)) return false;
                                     flow->pauseAfter.reset();
                                 }
                                 if (flow->step > 0) {
                                     if (!hold(flow->step)) return false;
                                     length = std::min(length, flow->piece);
                                 }
                                 if (frozen()) {
                                     holdOnClock(Clock::current()->now() + kForever, *flow->socket);
                                     return false;
                                 }
                                 if (flow->pauseAfter) length = std::min(length, *flow->pauseAfter - offset);
                                 size_t n = 0;
                                 if (offset < sent->size()) {
                                     n = std::min(length, sent->size() - offset);
                                     if (!sink.write(sent->data() + offset, n)) return false;
                                     std::lock_guard lock(shared_->mutex);
                                     shared_->bodyBytesSent[path] += n;
                                 }
                                 // false ends the response where it stands and closes the connection: a
                                 // trickle cut short, a step after its last piece
                                 return whole || (flow->step > 0 && n > 0);
                             });
}
