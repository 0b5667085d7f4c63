#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/webpage/WebPageAnswer.h"
#include "platform/webpage/WebPageLimits.h"
#include "platform/webpage/WebPageRequest.h"

// The page process as the app sees it, as the phone's newer web view runs web content in a process
// of its own: the program plumora-web-content, which reads, styles and lays out every page the web
// views show, never in the app's process. It is started on the first page, kept for the next, and
// started again when it has ended.
//
// The main thread never waits for it. A request is written as the socket to the process takes it, on
// the main run loop; the answers are read on a thread of the process's own, each read into a
// WebPageAnswer there (it comes from a process that reads pages from anywhere: WebPageWire refuses
// what is malformed), then handed to the asker on the main thread, in the order the requests were
// made. A request counts as work off the main thread (DispatchQueue::backgroundWorkCount) until its
// answer is handed over.
//
// The process is stopped from outside: the kernel kills it once a page has spent its CPU time
// (WebPageLimits::cpuSeconds, which the process arms), the system caps its memory (memoryBytes), and
// the app kills it when a request has taken wallSeconds of real time, as on a machine too starved to
// give it its CPU time. A request the process ended on, or answered with something malformed, is
// answered with nothing; the requests after it go to the next process.
class WebContentProcess {
public:
    static WebContentProcess& shared();

    struct Limits {
        // The process's own data (heap and mappings of its own); in a build with the sanitizers,
        // whose process holds far more for the same work, what its allocator keeps resident, three
        // times as much.
        size_t memoryBytes = 256u << 20;
        // A request's real time, from when the process takes it up to its answer. Under a manual
        // clock (tests) none, unless set: no real time decides what a test sees.
        std::optional<double> wallSeconds;
    };
    static Limits defaultLimits();
    const Limits& limits() const { return limits_; }
    // Ends the process under way, if any: the next is started with these.
    void setLimits(const Limits& limits);

    // Seconds of the page process's CPU time a page may spend: the limits', four times as many in a
    // build with the sanitizers.
    static double cpuSecondsFor(const WebPageLimits& limits);

    // The answer on the main thread; nothing when the process ended on the request or answered it
    // with something that is no answer. The page's markup goes apart from the rest of the request:
    // the request is written out with it off the main thread, a large page never copied on it.
    using Answered = std::function<void(std::shared_ptr<const WebPageAnswer> answer)>;
    uint64_t send(WebPageRequest request, std::shared_ptr<const std::string> html, Answered answered);
    // The answer is not wanted any more: it is not handed over.
    void cancel(uint64_t ticket);

    // The process under way; 0 when none is.
    pid_t pid() const { return pid_; }
    // Requests sent and processes started since the app began.
    uint64_t requestsSent() const { return requestsSent_; }
    uint64_t processesStarted() const { return processesStarted_; }

    // The program started (the first word) with its arguments before the channel's and the app's
    // process id; empty for plumora-web-content where the app finds it. For tests.
    void setProgram(std::vector<std::string> command);
    // Ends the process under way, if any, as though it had been killed.
    void end();

    WebContentProcess(const WebContentProcess&) = delete;
    WebContentProcess& operator=(const WebContentProcess&) = delete;

private:
    struct Request {
        uint64_t ticket = 0;
        Answered answered;
        bool cancelled = false;
        // Made off the main thread; written once made.
        std::mutex framing;
        std::string frame;
        bool framed = false;
    };

    WebContentProcess();
    ~WebContentProcess() = default;

    bool start();
    // Kills the process under way and lets go of it.
    void stop();
    // The process has ended, or is to: the request it was working on is answered with nothing, and
    // the rest go to a new one.
    void ended();
    // The reader of a process's answers, on a thread of its own until the process's end.
    void readAnswers(int fd, uint64_t serial);
    void answered(uint64_t serial, std::shared_ptr<const WebPageAnswer> answer);
    // What the reader has read (an answer, nothing where it was no answer, or the process's end),
    // handed to the main thread through a box of its own, taken when the run loop is woken for it
    // (and before any request is sent).
    struct Arrival {
        uint64_t serial = 0;
        std::shared_ptr<const WebPageAnswer> answer;
        bool ended = false;
    };
    void post(Arrival arrival);
    void takeArrivals();
    // From any thread: the main run loop takes what has arrived and writes what is made (woken).
    void wake();
    void woken();
    void writable();
    // The request at the head of the queue is the one the process works on: its real time starts.
    void takenUp();
    void finish(Request& request, std::shared_ptr<const WebPageAnswer> answer);
    std::string programPath() const;

    Limits limits_;
    std::vector<std::string> program_;
    pid_t pid_ = 0;
    int socket_ = -1;
    uint64_t socketSource_ = 0;
    uint64_t wallTimeout_ = 0;
    uint64_t serial_ = 0;          // of processes started, so that late calls about an ended one are dropped

    std::deque<std::shared_ptr<Request>> queue_;   // sent or to be sent, answered in this order
    int wake_ = -1;   // an event counter the main run loop watches
    std::mutex arrivalsMutex_;
    std::deque<Arrival> arrivals_;
    size_t written_ = 0;           // requests of the queue written whole
    size_t writtenBytes_ = 0;      // of the request being written

    uint64_t nextTicket_ = 1;
    uint64_t requestsSent_ = 0;
    uint64_t processesStarted_ = 0;
};
