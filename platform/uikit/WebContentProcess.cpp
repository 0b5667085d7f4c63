#include "platform/uikit/WebContentProcess.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>

#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSTimer.h"
#include "platform/graphics/BitmapPool.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/UIImage.h"
#include "platform/webpage/WebPageWire.h"

extern char** environ;

namespace {

// GCC tells of AddressSanitizer by a macro of its own, clang by a feature.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// How much slower the sanitizers' code is: the page process's CPU time and memory are given that much
// more in such a build.
constexpr double kSanitizedCPU = 4;
constexpr size_t kSanitizedMemory = 3;
// A request's real time at most, on the real clock: the slowest page a shop writes, on a machine so
// busy that it gets a tenth of a core, with room.
constexpr double kWallSeconds = 20;
// The channel's number in the page process.
constexpr int kChannel = 3;
// A process that ended having spent this share of what its request could spend spent its limits:
// the kernel's timer fires within a tick of the limit, and the usage is read a little later.
constexpr double kSpentShare = 0.9;

// The requests, made into bytes in the order they were sent.
const std::shared_ptr<DispatchQueue>& requestsQueue() {
    static const auto queue = DispatchQueue::serial("plumora.web-content.requests");
    return queue;
}

// The box the readers hand their arrivals to the main thread through, and the event counter the main
// run loop watches for them.
int wakeCounter() {
    static const int counter = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return counter;
}

// Waits until the socket (which itself never waits) is ready for `events`; false on an error.
bool waitFor(int fd, short events) {
    pollfd wait{fd, events, 0};
    return poll(&wait, 1, -1) >= 0 || errno == EINTR;
}

// Reads exactly `size` bytes, however they come, waiting for them (the socket itself does not wait);
// false at the end of the stream or an error.
bool readExactly(int fd, char* into, size_t size) {
    while (size > 0) {
        const ssize_t got = ::recv(fd, into, size, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(fd, POLLIN)) return false;
            continue;
        }
        if (got <= 0) return false;
        into += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

// Writes the parts one after the other, waiting for the socket to take them; false once it takes no
// more (the process has gone, or is being let go).
bool writeAll(int fd, std::initializer_list<std::string_view> parts) {
    for (std::string_view part : parts) {
        while (!part.empty()) {
            const ssize_t wrote = ::send(fd, part.data(), part.size(), MSG_NOSIGNAL);
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (!waitFor(fd, POLLOUT)) return false;
                continue;
            }
            if (wrote <= 0) return false;
            part.remove_prefix(static_cast<size_t>(wrote));
        }
    }
    return true;
}

// The CPU time the process has spent so far; negative when it cannot be read (it has gone).
double cpuSecondsOf(pid_t pid) {
    clockid_t clock{};
    timespec spent{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &spent) != 0) return -1;
    return static_cast<double>(spent.tv_sec) + static_cast<double>(spent.tv_nsec) / 1e9;
}

double secondsOf(const timeval& time) { return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6; }

std::string describeEnd(int status) {
    if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
    if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
    return "ended";
}

}  // namespace

struct WebContentProcess::Request {
    uint64_t ticket = 0;
    uint64_t page = 0;           // a page's; 0 for a picture
    bool picture = false;
    WebPageWire::BitmapHead bitmap;   // the size a picture is asked at
    double cpuSeconds = 0;       // this request's, as the process counts them
    double pageCpuSeconds = 0;   // what its page had left of its time as it was sent
    Answered answered;
    bool cancelled = false;
    // The page's markup or the picture's bytes, written from the one copy that owner holds.
    std::shared_ptr<const void> payloadOwner;
    std::string_view payload;
    // Made off the main thread for a page; written once made: the bytes before the payload, and after.
    std::mutex framing;
    std::string before;
    std::string after;
    bool framed = false;
};

// What a process's writer thread writes to it, handed over by the main thread. The main thread never
// writes a page process's socket itself: a send takes a lock of the socket that the process's reads
// take too, and on a machine whose cores are shared (a virtual one), a process stopped from outside
// while it held that lock left the main thread spinning on it for 12-30 ms in one send.
struct WebContentProcess::Channel {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<std::shared_ptr<const Request>> requests;
    bool closed = false;
    // The bitmap the request under way is to be answered with, when it is a picture: the reader reads
    // no other, so that a process that says otherwise makes the app take no memory for it.
    std::optional<WebPageWire::BitmapHead> bitmap;
};

struct WebContentProcess::Child {
    size_t index = 0;
    pid_t pid = 0;
    int socket = -1;
    uint64_t serial = 0;
    uint64_t wallTimeout = 0;
    std::shared_ptr<Channel> channel;
    std::shared_ptr<Request> current;   // the request it works on
    uint64_t lastPage = 0;              // the page it made last, which it keeps
    double cpuAtAnswer = 0;             // its CPU time as its request under way was given it
    double idleSince = 0;               // on the loop's clock: since it started or last answered
};

WebContentProcess& WebContentProcess::shared() {
    // Never destroyed: a process ends with the app, when the app's end of its socket closes.
    static WebContentProcess* const process = new WebContentProcess();
    return *process;
}

WebContentProcess::WebContentProcess() : limits_(defaultLimits()) {
    // The threads that read answers and make requests wake the main run loop through a source of its
    // own, which stays through everything else the loop lets go (a test's main queue emptied).
    NSRunLoop::mainRunLoop().addSource(wakeCounter(), POLLIN, [this](short) { woken(); });
}

WebContentProcess::Limits WebContentProcess::defaultLimits() { return {}; }

double WebContentProcess::cpuSecondsFor(double seconds) { return seconds * (kSanitized ? kSanitizedCPU : 1); }

void WebContentProcess::setLimits(const Limits& limits) {
    if (limits.memoryBytes == limits_.memoryBytes && limits.wallSeconds == limits_.wallSeconds) return;
    limits_ = limits;
    end();
}

void WebContentProcess::setProgram(std::vector<std::string> command) {
    if (command == program_) return;
    program_ = std::move(command);
    end();
}

void WebContentProcess::setMostProcesses(size_t most) { mostProcesses_ = std::max<size_t>(most, 1); }

pid_t WebContentProcess::pid() const {
    for (const auto& child : children_)
        if (child->pid && child->current) return child->pid;
    for (const auto& child : children_)
        if (child->pid) return child->pid;
    return 0;
}

size_t WebContentProcess::processesAlive() const {
    return static_cast<size_t>(std::count_if(children_.begin(), children_.end(), [](const auto& child) { return child->pid != 0; }));
}

std::string WebContentProcess::programPath() const {
    if (!program_.empty()) return program_.front();
    if (const char* named = std::getenv("PLUMORA_WEB_CONTENT"); named && *named) return named;
    // Beside the app, as an installed app's helpers are; else where the build made it.
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const auto beside = self.parent_path() / "plumora-web-content";
        if (std::filesystem::exists(beside, error)) return beside.string();
    }
#ifdef PLUMORA_WEB_CONTENT_PROGRAM
    return PLUMORA_WEB_CONTENT_PROGRAM;
#else
    return "plumora-web-content";
#endif
}

uint64_t WebContentProcess::send(WebPageRequest request, std::shared_ptr<const std::string> html, Answered answered) {
    // What came before is taken up first, should the main queue have let its turn go.
    takeArrivals();
    auto entry = std::make_shared<Request>();
    entry->page = request.page;
    entry->cpuSeconds = request.limits.cpuSeconds;
    entry->pageCpuSeconds = request.limits.pageCpuSeconds;
    entry->answered = std::move(answered);
    if (!html) html = std::make_shared<const std::string>();
    entry->payload = *html;
    entry->payloadOwner = std::move(html);
    request.html.clear();
    requestsQueue()->async([entry, request = std::move(request)] {
        auto parts = WebPageWire::frameAround(request, entry->payload.size());
        {
            const std::lock_guard<std::mutex> lock(entry->framing);
            entry->before = std::move(parts.before);
            entry->after = std::move(parts.after);
            entry->framed = true;
        }
        wake();
    });
    ++requestsSent_;
    return enqueue(std::move(entry));
}

uint64_t WebContentProcess::decode(std::shared_ptr<const NSData> bytes, uint32_t width, uint32_t height, double cpuSeconds,
                                   Answered answered) {
    takeArrivals();
    auto entry = std::make_shared<Request>();
    entry->picture = true;
    entry->bitmap = {width, height};
    entry->cpuSeconds = cpuSeconds;
    entry->answered = std::move(answered);
    if (!bytes) bytes = std::make_shared<const NSData>();
    entry->payload = std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    entry->payloadOwner = std::move(bytes);
    // A few dozen bytes around the picture's: made here.
    auto parts = WebPageWire::frameAround(WebPictureRequest{width, height, ImageCodec::maximumPixels(), cpuSeconds, {}},
                                          entry->payload.size());
    entry->before = std::move(parts.before);
    entry->after = std::move(parts.after);
    entry->framed = true;
    ++picturesSent_;
    return enqueue(std::move(entry));
}

uint64_t WebContentProcess::enqueue(std::shared_ptr<Request> request) {
    request->ticket = nextTicket_++;
    const uint64_t ticket = request->ticket;
    waiting_.push_back(std::move(request));
    DispatchQueue::beginOutsideWork();
    dispatch();
    return ticket;
}

void WebContentProcess::cancel(uint64_t ticket) {
    for (auto waiting = waiting_.begin(); waiting != waiting_.end(); ++waiting) {
        if ((*waiting)->ticket != ticket) continue;
        waiting_.erase(waiting);
        DispatchQueue::endOutsideWork();
        return;
    }
    // Under way: the process works on it to its end, and its answer is dropped.
    for (const auto& child : children_)
        if (child->current && child->current->ticket == ticket) child->current->cancelled = true;
}

WebContentProcess::Child* WebContentProcess::freeChildFor(const Request& request) {
    // The process that made the page last keeps it, and takes up only what changed; a picture goes
    // where no page is kept first, so that the page's own process is free for it.
    for (const auto& child : children_)
        if (child->pid && !child->current && child->lastPage == request.page) return child.get();
    for (const auto& child : children_)
        if (child->pid && !child->current) return child.get();
    for (const auto& child : children_)
        if (!child->pid) return child.get();
    if (children_.size() >= mostProcesses_) return nullptr;
    auto child = std::make_unique<Child>();
    child->index = children_.size();
    children_.push_back(std::move(child));
    return children_.back().get();
}

void WebContentProcess::dispatch() {
    size_t pictures = static_cast<size_t>(std::count_if(children_.begin(), children_.end(), [](const auto& child) {
        return child->current && child->current->picture;
    }));
    bool gave = false;
    for (auto waiting = waiting_.begin(); waiting != waiting_.end();) {
        {
            const std::lock_guard<std::mutex> lock((*waiting)->framing);
            if (!(*waiting)->framed) {   // taken up once it is made
                ++waiting;
                continue;
            }
        }
        const bool picture = (*waiting)->picture;
        if (picture && pictures >= kPicturesAtOnce) {
            ++waiting;
            continue;
        }
        Child* child = freeChildFor(**waiting);
        if (!child) break;
        if (!child->pid) {
            if (const auto why = start(*child)) {
                // No process starts for this one, nor for any other: every request waiting fails.
                failAllWaiting(*why);
                return;
            }
        }
        child->current = *waiting;
        // The request's time is counted from here: what the process did before it (starting up,
        // its faces loaded while it waited) is no page's.
        if (const double cpu = cpuSecondsOf(child->pid); cpu >= 0) child->cpuAtAnswer = cpu;
        if (!picture) child->lastPage = child->current->page;
        pictures += picture;
        waiting = waiting_.erase(waiting);
        armWallTime(*child);
        {
            const std::lock_guard<std::mutex> lock(child->channel->mutex);
            child->channel->bitmap.reset();
            if (picture) child->channel->bitmap = child->current->bitmap;
            child->channel->requests.push_back(child->current);
        }
        child->channel->ready.notify_one();
        gave = true;
    }
    // Only as requests are given: a process stopped for what it did is not made again for nothing.
    if (gave) keepSpare();
    stopIdle();
}

void WebContentProcess::keepSpare() {
    // Only once a process has been asked for at all, and never past the most there may be.
    if (children_.empty() || processesAlive() >= mostProcesses_) return;
    for (const auto& child : children_)
        if (child->pid && !child->current) return;
    Child* spare = nullptr;
    for (const auto& child : children_)
        if (!child->pid) spare = child.get();
    if (!spare) {
        auto child = std::make_unique<Child>();
        child->index = children_.size();
        children_.push_back(std::move(child));
        spare = children_.back().get();
    }
    // One that cannot start now fails the next request that needs it, which says why.
    start(*spare);
}

void WebContentProcess::stopIdle() {
    const double now = Clock::current()->now();
    // The spare is the idle one that worked last: it may still hold the page it made.
    Child* spare = nullptr;
    for (const auto& child : children_) {
        if (!child->pid || child->current) continue;
        child->idleSince = std::min(child->idleSince, now);   // a clock put back (a test's)
        if (!spare || child->idleSince > spare->idleSince) spare = child.get();
    }
    double next = std::numeric_limits<double>::infinity();
    for (const auto& child : children_) {
        if (!child->pid || child->current || child.get() == spare) continue;
        const double due = child->idleSince + kIdleSeconds;
        if (due <= now + NSRunLoop::dueTolerance) stop(*child);
        else next = std::min(next, due);
    }
    if (next == idleCheckAt_ && idleCheck_ && idleCheck_->isValid()) return;
    if (idleCheck_) idleCheck_->invalidate();
    idleCheck_.reset();
    idleCheckAt_ = next;
    if (next == std::numeric_limits<double>::infinity()) return;
    idleCheck_ = NSTimer::timerWithTimeInterval(next - now, false, [this](NSTimer&) {
        idleCheck_.reset();   // spent: whatever is due next is armed afresh
        stopIdle();
    });
    NSRunLoop::mainRunLoop().addTimer(idleCheck_, NSRunLoopCommonModes);
}

void WebContentProcess::failAllWaiting(const std::string& reason) {
    std::deque<std::shared_ptr<Request>> failed;
    failed.swap(waiting_);
    for (const auto& request : failed) {
        DispatchQueue::endOutsideWork();
        finish(*request, {nullptr, nullptr, Failure::CannotStart, reason});
    }
}

std::optional<std::string> WebContentProcess::start(Child& child) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return std::string("no socket for it: ") + std::strerror(errno);
    // The process's end goes in as its channel; above the standard ones here, so that placing it is
    // always a copy (which leaves it open across the program's start).
    const int theirs = fcntl(pair[1], F_DUPFD_CLOEXEC, 10);
    close(pair[1]);
    if (theirs < 0) {
        close(pair[0]);
        return std::string("no socket for it: ") + std::strerror(errno);
    }
    fcntl(pair[0], F_SETFL, fcntl(pair[0], F_GETFL) | O_NONBLOCK);

    std::vector<std::string> words = program_.empty() ? std::vector<std::string>{programPath()} : program_;
    words.push_back(std::to_string(kChannel));
    words.push_back(std::to_string(getpid()));
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    // The sanitizers' own allocator bounds the process's memory in a build with them: the system's
    // limit on its data would leave no room for their shadow memory.
    std::vector<std::string> variables;
    for (char** variable = environ; *variable; ++variable) {
        if (!kSanitized || std::strncmp(*variable, "ASAN_OPTIONS=", 13) != 0) variables.emplace_back(*variable);
    }
    if (kSanitized) {
        const char* given = std::getenv("ASAN_OPTIONS");
        const size_t megabytes = limits_.memoryBytes * kSanitizedMemory >> 20;
        variables.push_back(std::string("ASAN_OPTIONS=") + (given ? std::string(given) + ":" : std::string()) +
                            "hard_rss_limit_mb=" + std::to_string(std::max<size_t>(megabytes, 64)) +
                            ":quarantine_size_mb=16:detect_leaks=0");
    }
    std::vector<char*> envp;
    for (auto& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, theirs, kChannel);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, kChannel + 1);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(theirs);
    if (spawned != 0) {
        close(pair[0]);
        return std::string("the page process ") + argv[0] + " could not be started: " + std::strerror(spawned);
    }
    const auto abandon = [&](const std::string& why) {
        kill(pid, SIGKILL);
        DispatchQueue::global()->async([pid] { waitpid(pid, nullptr, 0); });
        close(pair[0]);
        return std::optional<std::string>(why);
    };
    if (!kSanitized) {
        // Before the first request: until then the program only starts up. A process whose memory
        // cannot be bounded gets no page.
        const rlimit data{limits_.memoryBytes, limits_.memoryBytes};
        if (prlimit(pid, RLIMIT_DATA, &data, nullptr) != 0)
            return abandon(std::string("the page process's memory could not be limited: ") + std::strerror(errno));
    }
    // Written by a thread of its own, and read by another, which also takes the process back once it
    // has ended. Each has its own copy of the socket, so that neither ever uses a number the main
    // thread has closed and the system has given to something else.
    const int reading = fcntl(pair[0], F_DUPFD_CLOEXEC, 0);
    if (reading < 0) return abandon(std::string("no socket for it: ") + std::strerror(errno));
    const int writing = fcntl(pair[0], F_DUPFD_CLOEXEC, 0);
    if (writing < 0) {
        close(reading);
        return abandon(std::string("no socket for it: ") + std::strerror(errno));
    }

    child.pid = pid;
    child.socket = pair[0];
    child.serial = ++serial_;
    child.current.reset();
    child.channel = std::make_shared<Channel>();
    child.lastPage = 0;
    child.cpuAtAnswer = 0;
    child.idleSince = Clock::current()->now();
    ++processesStarted_;
    std::thread([reading, pid, index = child.index, serial = child.serial, channel = child.channel] {
        readAnswers(reading, pid, index, serial, channel);
    }).detach();
    std::thread([writing, channel = child.channel] { writeRequests(writing, channel); }).detach();
    return std::nullopt;
}

void WebContentProcess::stop(Child& child) {
    if (!child.pid) return;
    auto& loop = NSRunLoop::mainRunLoop();
    if (child.wallTimeout) loop.cancelRealTimeTimeout(child.wallTimeout);
    child.wallTimeout = 0;
    // The writer ends once it has nothing more to write, or as its send fails on the socket shut below.
    if (child.channel) {
        {
            const std::lock_guard<std::mutex> lock(child.channel->mutex);
            child.channel->closed = true;
            child.channel->requests.clear();
        }
        child.channel->ready.notify_one();
        child.channel.reset();
    }
    // The reader, blocked on its own copy of the socket, sees the end of it and takes the process back.
    shutdown(child.socket, SHUT_RDWR);
    close(child.socket);
    child.socket = -1;
    kill(std::exchange(child.pid, 0), SIGKILL);
    child.serial = ++serial_;   // what its reader still tells of it is dropped
    child.lastPage = 0;
}

void WebContentProcess::end() {
    // Every process goes before any asker hears of it: one that asks again at once gets a fresh one.
    std::vector<std::shared_ptr<Request>> failed;
    for (const auto& child : children_) {
        if (child->current) failed.push_back(std::move(child->current));
        stop(*child);
    }
    for (const auto& request : failed) {
        DispatchQueue::endOutsideWork();
        finish(*request, {nullptr, nullptr, Failure::StoppedFromOutside, "the page process was ended"});
    }
    dispatch();
}

void WebContentProcess::resetForTesting() {
    takeArrivals();
    const bool sameProcess = program_.empty() && limits_.memoryBytes == defaultLimits().memoryBytes &&
                             limits_.wallSeconds == defaultLimits().wallSeconds;
    limits_ = defaultLimits();
    program_.clear();
    mostProcesses_ = kMostProcesses;
    for (size_t i = waiting_.size(); i > 0; --i) DispatchQueue::endOutsideWork();
    waiting_.clear();
    for (size_t i = 0; i < children_.size(); ++i) {
        Child& child = *children_[i];
        if (child.current) {
            child.current.reset();
            DispatchQueue::endOutsideWork();
            stop(child);
        }
        // The first and its spare stay for the next test, as they would for the app's next page.
        if (i > 1 || !sameProcess) stop(child);
    }
}

void WebContentProcess::fail(Child& child, Failure failure, const std::string& reason, double cpuSeconds) {
    auto request = std::move(child.current);
    stop(child);
    if (!request) return;
    DispatchQueue::endOutsideWork();
    finish(*request, {nullptr, nullptr, failure, reason, cpuSeconds});
}

void WebContentProcess::armWallTime(Child& child) {
    auto& loop = NSRunLoop::mainRunLoop();
    if (child.wallTimeout) loop.cancelRealTimeTimeout(child.wallTimeout);
    child.wallTimeout = 0;
    std::optional<double> wall = limits_.wallSeconds;
    if (!wall && !Clock::current()->isManual()) wall = kWallSeconds * (kSanitized ? kSanitizedCPU : 1);
    if (!wall) return;
    child.wallTimeout = loop.addRealTimeTimeout(*wall, [this, index = child.index, serial = child.serial, wall] {
        Child& child = *children_[index];
        if (serial != child.serial) return;
        child.wallTimeout = 0;
        char reason[96];
        std::snprintf(reason, sizeof reason, "the page process took past %g s of real time on it", *wall);
        fail(child, Failure::StoppedFromOutside, reason);
        dispatch();
    });
}

void WebContentProcess::writeRequests(int fd, std::shared_ptr<Channel> channel) {
    for (;;) {
        std::shared_ptr<const Request> request;
        {
            std::unique_lock<std::mutex> lock(channel->mutex);
            channel->ready.wait(lock, [&] { return channel->closed || !channel->requests.empty(); });
            if (channel->closed) break;
            request = std::move(channel->requests.front());
            channel->requests.pop_front();
        }
        // Framed before it was handed over, and not changed since.
        if (!writeAll(fd, {request->before, request->payload, request->after})) break;
    }
    close(fd);
}

namespace {

// A picture's pixels read straight into a bitmap of the size its request asked for; nothing where the
// socket ends first.
std::shared_ptr<UIImage> readBitmap(int fd, WebPageWire::BitmapHead head) {
    cairo_surface_t* surface = BitmapPool::createSurface(static_cast<int>(head.width), static_cast<int>(head.height), false);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    auto* pixels = reinterpret_cast<char*>(cairo_image_surface_get_data(surface));
    const size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(surface)), row = size_t{head.width} * 4;
    bool read = true;
    if (stride == row) {
        read = readExactly(fd, pixels, row * head.height);
    } else {
        for (uint32_t y = 0; read && y < head.height; ++y) read = readExactly(fd, pixels + y * stride, row);
    }
    if (!read) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_surface_mark_dirty(surface);
    return std::make_shared<UIImage>(surface, 1, UIImageOrientation::Up);
}

}  // namespace

void WebContentProcess::readAnswers(int fd, pid_t pid, size_t child, uint64_t serial, std::shared_ptr<Channel> channel) {
    // Off the main thread: an answer of megabytes is read and taken apart here, and only what it says
    // crosses to the main thread, in the order the answers came.
    for (;;) {
        char header[WebPageWire::kHeaderBytes];
        if (!readExactly(fd, header, sizeof header)) break;
        const uint32_t length = WebPageWire::frameLength(header);
        std::optional<WebPageWire::BitmapHead> expected;
        {
            const std::lock_guard<std::mutex> lock(channel->mutex);
            expected = channel->bitmap;
        }
        // More than any answer may be, and not the picture asked for: nothing after it can be read as
        // one (and the process may send nothing more).
        const bool bitmapSized = expected && (length == WebPageWire::kBitmapHeadBytes ||
                                              uint64_t{length} == WebPageWire::kBitmapHeadBytes + uint64_t{expected->width} * expected->height * 4);
        char head[WebPageWire::kBitmapHeadBytes];
        if (length < 4 || (length > WebPageWire::kMostAnswerBytes && !bitmapSized) || !readExactly(fd, head, 4)) {
            post({child, serial, nullptr, false, nullptr, cpuSecondsOf(pid), false, 0});
            break;
        }
        if (WebPageWire::isBitmapMark(head)) {
            const auto read = length >= sizeof head && readExactly(fd, head + 4, sizeof head - 4)
                                  ? WebPageWire::readBitmapHead(head, length)
                                  : std::nullopt;
            // A picture nobody asked for, or of another size: no answer, and nothing more is read.
            if (!read || !expected || (read->width != 0 && *read != *expected)) {
                post({child, serial, nullptr, false, nullptr, cpuSecondsOf(pid), false, 0});
                break;
            }
            std::shared_ptr<UIImage> picture;
            if (read->width != 0 && !(picture = readBitmap(fd, *read))) break;
            post({child, serial, nullptr, true, std::move(picture), cpuSecondsOf(pid), false, 0});
            continue;
        }
        std::optional<WebPageAnswer> answer;
        if (length <= WebPageWire::kMostAnswerBytes) {
            std::string message(length, '\0');
            std::memcpy(message.data(), head, 4);
            if (!readExactly(fd, message.data() + 4, length - 4)) break;
            answer = WebPageWire::readAnswer(message);
        }
        // Read as the answer has come: the process waits for its next request meanwhile.
        const double cpu = cpuSecondsOf(pid);
        post({child, serial, answer ? std::make_shared<const WebPageAnswer>(std::move(*answer)) : nullptr, false, nullptr, cpu, false, 0});
        if (!answer && length > WebPageWire::kMostAnswerBytes) break;
    }
    close(fd);
    // The process is this thread's to take back, killed or ended by itself; how it ended, and what
    // it had spent, tell why.
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {}
    post({child, serial, nullptr, false, nullptr, secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime), true, status});
}

// Never destroyed, either of them: a reader whose process ends as the app exits (a spare among
// them) still posts its last arrival while the statics are being torn down.
std::mutex& WebContentProcess::arrivalsMutex() {
    static std::mutex& mutex = *new std::mutex;
    return mutex;
}

std::deque<WebContentProcess::Arrival>& WebContentProcess::arrivals() {
    static std::deque<Arrival>& box = *new std::deque<Arrival>;
    return box;
}

void WebContentProcess::post(Arrival arrival) {
    {
        const std::lock_guard<std::mutex> lock(arrivalsMutex());
        arrivals().push_back(std::move(arrival));
    }
    wake();
}

void WebContentProcess::wake() {
    const uint64_t one = 1;
    while (::write(wakeCounter(), &one, sizeof one) < 0 && errno == EINTR) {}
}

void WebContentProcess::woken() {
    uint64_t count = 0;
    while (::read(wakeCounter(), &count, sizeof count) < 0 && errno == EINTR) {}
    takeArrivals();
    dispatch();
}

void WebContentProcess::takeArrivals() {
    for (;;) {
        Arrival arrival;
        {
            const std::lock_guard<std::mutex> lock(arrivalsMutex());
            if (arrivals().empty()) return;
            arrival = std::move(arrivals().front());
            arrivals().pop_front();
        }
        if (arrival.child >= children_.size() || arrival.serial != children_[arrival.child]->serial) continue;
        if (arrival.ended) ended(arrival);
        else answered(std::move(arrival));
    }
}

void WebContentProcess::answered(Arrival arrival) {
    Child& child = *children_[arrival.child];
    // An answer nobody asked for, one that is no answer, or one for another page or of another kind:
    // the process is not to be trusted.
    const bool fits = child.current && (child.current->picture ? arrival.bitmap
                                                               : arrival.answer && arrival.answer->page == child.current->page);
    if (!fits) {
        if (child.current) {
            fail(child, Failure::NoAnswer, "the page process answered with something that is no answer");
        } else {
            std::fprintf(stderr, "The page process answered what it was not asked: stopped\n");
            stop(child);
        }
        dispatch();
        return;
    }
    auto request = std::move(child.current);
    child.idleSince = Clock::current()->now();
    if (child.wallTimeout) NSRunLoop::mainRunLoop().cancelRealTimeTimeout(child.wallTimeout);
    child.wallTimeout = 0;
    double spent = 0;
    if (arrival.cpuSeconds >= 0) {
        spent = std::max(0.0, arrival.cpuSeconds - child.cpuAtAnswer);
        child.cpuAtAnswer = arrival.cpuSeconds;
    }
    DispatchQueue::endOutsideWork();
    dispatch();
    // Told last: whoever asked may ask again at once.
    finish(*request, {std::move(arrival.answer), std::move(arrival.picture), Failure::None, {}, spent});
}

void WebContentProcess::ended(const Arrival& arrival) {
    Child& child = *children_[arrival.child];
    if (!child.current) {
        // Ended between requests: nothing of a page's made it end.
        stop(child);
        dispatch();
        return;
    }
    const Request& request = *child.current;
    const std::string how = "the page process " + describeEnd(arrival.status);
    // Killed: by the kernel once the request spent its time (its usage says so), else from outside.
    // Any other end is the page's doing: past its memory, allocations fail and the process aborts.
    Failure failure = Failure::SpentLimits;
    if (WIFSIGNALED(arrival.status) && WTERMSIG(arrival.status) == SIGKILL) {
        const double onRequest = arrival.cpuSeconds - child.cpuAtAnswer;
        const double could = request.picture ? request.cpuSeconds : std::min(request.cpuSeconds, request.pageCpuSeconds);
        if (onRequest < kSpentShare * could) failure = Failure::StoppedFromOutside;
    }
    char reason[160];
    const double spent = std::max(0.0, arrival.cpuSeconds - child.cpuAtAnswer);
    std::snprintf(reason, sizeof reason, "%s, having spent %.2f s of its CPU time since its last answer", how.c_str(), spent);
    fail(child, failure, reason, spent);
    dispatch();
}

void WebContentProcess::finish(Request& request, Outcome outcome) {
    if (request.cancelled || !request.answered) return;
    const Answered answered = std::move(request.answered);
    answered(std::move(outcome));
}
