#include "platform/uikit/WebContentProcess.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <thread>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/webpage/WebPageWire.h"

extern char** environ;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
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

// The requests, written out in the order they were made.
const std::shared_ptr<DispatchQueue>& requestsQueue() {
    static const auto queue = DispatchQueue::serial("plumora.web-content.requests");
    return queue;
}

// Reads exactly `size` bytes, however they come, waiting for them (the socket does not wait, for the
// main thread's writes); false at the end of the stream or an error.
bool readExactly(int fd, char* into, size_t size) {
    while (size > 0) {
        const ssize_t got = ::recv(fd, into, size, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd wait{fd, POLLIN, 0};
            if (poll(&wait, 1, -1) < 0 && errno != EINTR) return false;
            continue;
        }
        if (got <= 0) return false;
        into += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

}  // namespace

WebContentProcess& WebContentProcess::shared() {
    // Never destroyed: the process ends with the app, when the app's end of the socket closes.
    static WebContentProcess* const process = new WebContentProcess();
    return *process;
}

WebContentProcess::WebContentProcess() : limits_(defaultLimits()), wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    // The threads that read answers and write requests out wake the main run loop through a source of
    // its own, which stays through everything else the loop lets go (a test's main queue emptied).
    NSRunLoop::mainRunLoop().addSource(wake_, POLLIN, [this](short) { woken(); });
}

WebContentProcess::Limits WebContentProcess::defaultLimits() { return {}; }

double WebContentProcess::cpuSecondsFor(const WebPageLimits& limits) {
    return limits.cpuSeconds * (kSanitized ? kSanitizedCPU : 1);
}

void WebContentProcess::setLimits(const Limits& limits) {
    if (limits.memoryBytes == limits_.memoryBytes && limits.wallSeconds == limits_.wallSeconds) return;
    limits_ = limits;
    if (pid_) end();
}

void WebContentProcess::setProgram(std::vector<std::string> command) {
    if (command == program_) return;
    program_ = std::move(command);
    if (pid_) end();
}

std::string WebContentProcess::programPath() const {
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
    entry->ticket = nextTicket_++;
    entry->answered = std::move(answered);
    requestsQueue()->async([this, entry, request = std::move(request), html = std::move(html)]() mutable {
        if (html) request.html = *html;
        std::string frame = WebPageWire::frame(request);
        {
            const std::lock_guard<std::mutex> lock(entry->framing);
            entry->frame = std::move(frame);
            entry->framed = true;
        }
        wake();
    });
    queue_.push_back(entry);
    DispatchQueue::beginOutsideWork();
    ++requestsSent_;
    if (!pid_ && !start()) {
        // No process to ask: every request waiting is answered with nothing, on a later turn, as
        // though a process had ended on them.
        post({serial_, nullptr, true});
        return entry->ticket;
    }
    writable();
    return entry->ticket;
}

void WebContentProcess::cancel(uint64_t ticket) {
    for (size_t i = 0; i < queue_.size(); ++i) {
        if (queue_[i]->ticket != ticket) continue;
        const bool started = i < written_ || (i == written_ && writtenBytes_ > 0);
        if (started) {
            queue_[i]->cancelled = true;   // the process reads it whole, and its answer is dropped
        } else {
            queue_.erase(queue_.begin() + static_cast<long>(i));
            DispatchQueue::endOutsideWork();
        }
        return;
    }
}

bool WebContentProcess::start() {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
    // The process's end goes in as its channel; above the standard ones here, so that placing it is
    // always a copy (which leaves it open across the program's start).
    const int theirs = fcntl(pair[1], F_DUPFD_CLOEXEC, 10);
    close(pair[1]);
    if (theirs < 0) {
        close(pair[0]);
        return false;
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
        std::fprintf(stderr, "The page process %s could not be started: %s\n", argv[0], std::strerror(spawned));
        close(pair[0]);
        return false;
    }
    if (!kSanitized) {
        // Before the first request: until then the program only starts up.
        const rlimit data{limits_.memoryBytes, limits_.memoryBytes};
        prlimit(pid, RLIMIT_DATA, &data, nullptr);
    }

    pid_ = pid;
    socket_ = pair[0];
    ++serial_;
    ++processesStarted_;
    written_ = 0;
    writtenBytes_ = 0;
    const uint64_t serial = serial_;
    // Written on the main run loop as the socket takes it (writable); read by a thread of its own.
    const int reading = fcntl(socket_, F_DUPFD_CLOEXEC, 0);
    if (reading < 0) {
        stop();
        return false;
    }
    std::thread([this, reading, serial] { readAnswers(reading, serial); }).detach();
    return true;
}

void WebContentProcess::stop() {
    if (!pid_) return;
    auto& loop = NSRunLoop::mainRunLoop();
    if (socketSource_) loop.removeSource(socketSource_);
    if (wallTimeout_) loop.cancelRealTimeTimeout(wallTimeout_);
    socketSource_ = wallTimeout_ = 0;
    // The reader, blocked on its own copy of the socket, sees the end of it.
    shutdown(socket_, SHUT_RDWR);
    close(socket_);
    socket_ = -1;
    const pid_t pid = std::exchange(pid_, 0);
    ++serial_;
    kill(pid, SIGKILL);
    // Taken back off the main thread: a process with much memory takes a while to go.
    DispatchQueue::global()->async([pid] { waitpid(pid, nullptr, 0); });
}

void WebContentProcess::end() {
    if (pid_) ended();
}

void WebContentProcess::ended() {
    const bool underWay = !queue_.empty() && (written_ > 0 || writtenBytes_ > 0);
    stop();
    written_ = 0;
    writtenBytes_ = 0;
    // The request it was working on is answered with nothing: its page may be what ended it. The
    // others go to the next process.
    std::shared_ptr<Request> failed;
    if (underWay) {
        failed = queue_.front();
        queue_.pop_front();
        DispatchQueue::endOutsideWork();
    }
    if (!queue_.empty()) {
        if (start()) {
            writable();
        } else {
            while (!queue_.empty()) {
                auto unsent = queue_.front();
                queue_.pop_front();
                DispatchQueue::endOutsideWork();
                finish(*unsent, nullptr);
            }
        }
    }
    // Told last: whoever asked may ask again at once.
    if (failed) finish(*failed, nullptr);
}

void WebContentProcess::writable() {
    if (!pid_) return;
    const bool headWaiting = written_ == 0 && writtenBytes_ == 0;
    bool full = false;   // the socket takes no more for now
    while (written_ < queue_.size()) {
        Request& next = *queue_[written_];
        {
            const std::lock_guard<std::mutex> lock(next.framing);
            if (!next.framed) break;   // written once it is made
        }
        const std::string& frame = next.frame;
        const ssize_t wrote = ::send(socket_, frame.data() + writtenBytes_, frame.size() - writtenBytes_, MSG_NOSIGNAL);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            full = true;
            break;
        }
        if (wrote <= 0) {
            ended();
            return;
        }
        writtenBytes_ += static_cast<size_t>(wrote);
        if (writtenBytes_ < frame.size()) continue;
        // Written whole: its bytes are not needed again unless the process ends before answering.
        ++written_;
        writtenBytes_ = 0;
    }
    if (headWaiting && (written_ > 0 || writtenBytes_ > 0)) takenUp();
    // What the socket did not take is written as it takes more; the run loop watches it only then.
    auto& loop = NSRunLoop::mainRunLoop();
    if (full && !socketSource_) {
        const uint64_t serial = serial_;
        socketSource_ = loop.addSource(socket_, POLLOUT, [this, serial](short events) {
            if (serial != serial_) return;
            // The process's end is the reader's to see: here it only stops the watching.
            if (events & (POLLHUP | POLLERR)) {
                NSRunLoop::mainRunLoop().removeSource(socketSource_);
                socketSource_ = 0;
                return;
            }
            writable();
        });
    } else if (!full && socketSource_) {
        loop.removeSource(socketSource_);
        socketSource_ = 0;
    }
}

void WebContentProcess::takenUp() {
    auto& loop = NSRunLoop::mainRunLoop();
    if (wallTimeout_) loop.cancelRealTimeTimeout(wallTimeout_);
    wallTimeout_ = 0;
    std::optional<double> wall = limits_.wallSeconds;
    if (!wall && !Clock::current()->isManual()) wall = kWallSeconds * (kSanitized ? kSanitizedCPU : 1);
    if (!wall) return;
    const uint64_t serial = serial_;
    wallTimeout_ = loop.addRealTimeTimeout(*wall, [this, serial, wall] {
        if (serial != serial_) return;
        wallTimeout_ = 0;
        std::fprintf(stderr, "The page process took past %g s of real time on a page: stopped\n", *wall);
        ended();
    });
}

void WebContentProcess::readAnswers(int fd, uint64_t serial) {
    // Off the main thread: an answer of megabytes is read and taken apart here, and only what it says
    // crosses to the main thread, in the order the answers came.
    for (;;) {
        char header[WebPageWire::kHeaderBytes];
        if (!readExactly(fd, header, sizeof header)) break;
        const uint32_t length = WebPageWire::frameLength(header);
        std::optional<WebPageAnswer> answer;
        const bool fits = length <= WebPageWire::kMostAnswerBytes;
        if (fits) {
            std::string message(length, '\0');
            if (!readExactly(fd, message.data(), length)) break;
            answer = WebPageWire::readAnswer(message);
        }
        post({serial, answer ? std::make_shared<const WebPageAnswer>(std::move(*answer)) : nullptr, false});
        // More than any answer may be: nothing after it can be read as one.
        if (!fits) break;
    }
    close(fd);
    post({serial, nullptr, true});
}

void WebContentProcess::post(Arrival arrival) {
    {
        const std::lock_guard<std::mutex> lock(arrivalsMutex_);
        arrivals_.push_back(std::move(arrival));
    }
    wake();
}

void WebContentProcess::wake() {
    const uint64_t one = 1;
    while (::write(wake_, &one, sizeof one) < 0 && errno == EINTR) {}
}

void WebContentProcess::woken() {
    uint64_t count = 0;
    while (::read(wake_, &count, sizeof count) < 0 && errno == EINTR) {}
    takeArrivals();
    writable();
}

void WebContentProcess::takeArrivals() {
    for (;;) {
        Arrival arrival;
        {
            const std::lock_guard<std::mutex> lock(arrivalsMutex_);
            if (arrivals_.empty()) return;
            arrival = std::move(arrivals_.front());
            arrivals_.pop_front();
        }
        if (arrival.ended) {
            if (arrival.serial == serial_) ended();
        } else {
            answered(arrival.serial, std::move(arrival.answer));
        }
    }
}

void WebContentProcess::answered(uint64_t serial, std::shared_ptr<const WebPageAnswer> answer) {
    if (serial != serial_) return;
    // An answer nobody asked for, or one that is no answer: the process is not to be trusted.
    if (written_ == 0 || !answer) {
        std::fprintf(stderr, "The page process answered with something that is no answer: stopped\n");
        ended();
        return;
    }
    auto request = queue_.front();
    queue_.pop_front();
    --written_;
    DispatchQueue::endOutsideWork();
    if (!queue_.empty() && (written_ > 0 || writtenBytes_ > 0)) {
        takenUp();
    } else if (wallTimeout_) {
        NSRunLoop::mainRunLoop().cancelRealTimeTimeout(wallTimeout_);
        wallTimeout_ = 0;
    }
    finish(*request, std::move(answer));
}

void WebContentProcess::finish(Request& request, std::shared_ptr<const WebPageAnswer> answer) {
    if (request.cancelled || !request.answered) return;
    const Answered answered = std::move(request.answered);
    answered(std::move(answer));
}
