#include "platform/uikit/WebContentProcess.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
// Read from the socket at a time.
constexpr size_t kReadChunk = 256 * 1024;

// The answers, read on a queue of their own in the order they came.
const std::shared_ptr<DispatchQueue>& answersQueue() {
    static const auto queue = DispatchQueue::serial("plumora.web-content.answers");
    return queue;
}

}  // namespace

WebContentProcess& WebContentProcess::shared() {
    // Never destroyed: the process ends with the app, when the app's end of the socket closes.
    static WebContentProcess* const process = new WebContentProcess();
    return *process;
}

WebContentProcess::WebContentProcess() : limits_(defaultLimits()) {}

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

uint64_t WebContentProcess::send(const WebPageRequest& request, Answered answered) {
    auto entry = std::make_shared<Request>();
    entry->ticket = nextTicket_++;
    entry->frame = WebPageWire::frame(request);
    entry->answered = std::move(answered);
    queue_.push_back(entry);
    DispatchQueue::beginOutsideWork();
    ++requestsSent_;
    if (!pid_ && !start()) {
        // No process to ask: every request waiting is answered with nothing, on a later turn.
        NSRunLoop::mainRunLoop().enqueue([this] {
            while (!queue_.empty() && !pid_) {
                auto failed = queue_.front();
                queue_.pop_front();
                DispatchQueue::endOutsideWork();
                finish(*failed, nullptr);
            }
        });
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
    if (const auto found = decoding_.find(ticket); found != decoding_.end())
        if (auto request = found->second.lock()) request->cancelled = true;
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
    reading_.clear();
    const uint64_t serial = serial_;
    socketSource_ = NSRunLoop::mainRunLoop().addSource(socket_, POLLIN, [this, serial](short events) {
        if (serial != serial_) return;
        if (events & (POLLIN | POLLHUP | POLLERR)) readable();
        if (serial == serial_ && (events & POLLOUT)) writable();
    });
    // The process's end is seen as it happens, even while it holds no request.
    pidFD_ = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidFD_ >= 0) {
        pidSource_ = NSRunLoop::mainRunLoop().addSource(pidFD_, POLLIN, [this, serial](short) {
            if (serial == serial_) ended();
        });
    }
    return true;
}

void WebContentProcess::stop() {
    if (!pid_) return;
    auto& loop = NSRunLoop::mainRunLoop();
    if (socketSource_) loop.removeSource(socketSource_);
    if (pidSource_) loop.removeSource(pidSource_);
    if (wallTimeout_) loop.cancelRealTimeTimeout(wallTimeout_);
    socketSource_ = pidSource_ = wallTimeout_ = 0;
    close(socket_);
    if (pidFD_ >= 0) close(pidFD_);
    socket_ = pidFD_ = -1;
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
    while (written_ < queue_.size()) {
        const std::string& frame = queue_[written_]->frame;
        const ssize_t wrote = ::send(socket_, frame.data() + writtenBytes_, frame.size() - writtenBytes_, MSG_NOSIGNAL);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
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
    const bool more = written_ < queue_.size();
    NSRunLoop::mainRunLoop().updateSource(socketSource_, more ? POLLIN | POLLOUT : POLLIN);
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

void WebContentProcess::readable() {
    char chunk[16 * 1024];
    size_t readNow = 0;
    for (;;) {
        const ssize_t got = ::recv(socket_, chunk, sizeof chunk, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (got <= 0) {
            ended();
            return;
        }
        reading_.append(chunk, static_cast<size_t>(got));
        readNow += static_cast<size_t>(got);
        // A turn of the loop takes so much; the rest waits for the next.
        if (readNow >= kReadChunk) break;
    }
    const uint64_t serial = serial_;
    while (serial == serial_ && reading_.size() >= WebPageWire::kHeaderBytes) {
        const uint32_t length = WebPageWire::frameLength(reading_.data());
        // More than any answer may be, or an answer nobody asked for: the process is not to be trusted.
        if (length > WebPageWire::kMostAnswerBytes || written_ == 0) {
            std::fprintf(stderr, "The page process answered with something that is no answer: stopped\n");
            ended();
            return;
        }
        if (reading_.size() < WebPageWire::kHeaderBytes + length) break;
        std::string message = reading_.substr(WebPageWire::kHeaderBytes, length);
        reading_.erase(0, WebPageWire::kHeaderBytes + length);
        auto request = queue_.front();
        queue_.pop_front();
        --written_;
        DispatchQueue::endOutsideWork();
        if (!queue_.empty() && (written_ > 0 || writtenBytes_ > 0)) takenUp();
        else if (wallTimeout_) {
            NSRunLoop::mainRunLoop().cancelRealTimeTimeout(wallTimeout_);
            wallTimeout_ = 0;
        }
        if (request->cancelled) continue;
        decoding_[request->ticket] = request;
        answersQueue()->async([this, request, serial, message = std::move(message)] {
            std::shared_ptr<const WebPageAnswer> answer;
            if (auto read = WebPageWire::readAnswer(message)) answer = std::make_shared<const WebPageAnswer>(std::move(*read));
            DispatchQueue::main()->async([this, request, serial, answer] {
                decoding_.erase(request->ticket);
                if (!answer) {
                    std::fprintf(stderr, "The page process answered with something that is no answer: stopped\n");
                    if (serial == serial_) end();
                }
                finish(*request, answer);
            });
        });
    }
}

void WebContentProcess::finish(Request& request, std::shared_ptr<const WebPageAnswer> answer) {
    if (request.cancelled || !request.answered) return;
    const Answered answered = std::move(request.answered);
    answered(std::move(answer));
}
