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

#include "platform/foundation/Value.h"
#include "platform/webpage/WebPageAnswer.h"
#include "platform/webpage/WebPageLimits.h"
#include "platform/webpage/WebPageRequest.h"

class NSTimer;
class UIImage;

// The page processes as the app sees them, as the phone's newer web view runs web content in
// processes of their own: the program plumora-web-content, which reads, styles and lays out the pages
// the web views show, and decodes their pictures, never in the app's process. A process works on one
// request at a time; a request goes to a process that is free, for a page the one that made the page
// last if it is, and up to kMostProcesses are started as requests wait, so that a page that takes all
// of its time in one process holds up no other view's page; pictures take at most kPicturesAtOnce of
// them at once. A process is kept for the requests after, and started again when it has ended; while
// fewer than kMostProcesses are alive, one more than are working is kept started, so that a page
// asked for beside busy ones does not wait for a process to start. Processes beyond that spare are
// stopped once they have had no request for kIdleSeconds on the loop's clock: each holds tens of
// megabytes, which the app would keep for nothing once its pages are gone.
//
// The main thread never waits for them. A request is made into bytes off the main thread and written
// as the socket to its process takes it, on the main run loop; the answers are read on a thread of
// each process's own, each read into a WebPageAnswer there (it comes from a process that reads pages
// from anywhere: WebPageWire refuses what is malformed), then handed to the asker on the main thread.
// A request counts as work off the main thread (DispatchQueue::backgroundWorkCount) until its answer
// is handed over.
//
// A process is stopped from outside: the kernel kills it once a request has spent its CPU time, or
// its page all that a page may spend (WebPageLimits::cpuSeconds, pageCpuSeconds, which the process
// arms), the system caps its memory (Limits::memoryBytes), and the app kills it when a request has
// taken wallSeconds of real time, as on a machine too starved to give it its CPU time. A request
// the process ended on is answered with why: its page spent its limits (the process's usage at its
// end says so, or it failed as a page past its memory makes it fail), the process was stopped from
// outside before that (a kill, the real-time limit), it answered with what is no answer (or an
// answer for another page: the process is not to be trusted then, and is ended), or no process could
// be started at all.
class WebContentProcess {
public:
    static WebContentProcess& shared();

    struct Limits {
        // A process's own data (heap and mappings of its own); in a build with the sanitizers,
        // whose process holds far more for the same work, what its allocator keeps resident, three
        // times as much.
        size_t memoryBytes = 256u << 20;
        // A request's real time, from when the process takes it up to its answer. Under a manual
        // clock (tests) none, unless set: no real time decides what a test sees.
        std::optional<double> wallSeconds;
    };
    static Limits defaultLimits();
    const Limits& limits() const { return limits_; }
    // Ends the processes under way, if any: the next are started with these.
    void setLimits(const Limits& limits);

    // The CPU seconds given in a page's limits as the page process counts them: four times as many in
    // a build with the sanitizers, whose code is that much slower.
    static double cpuSecondsFor(double seconds);

    // Why a request has no answer.
    enum class Failure {
        None,
        CannotStart,          // no process could be started: none will be for the next request either
        SpentLimits,          // the page spent the time or the memory it may, or made the process fail
        StoppedFromOutside,   // ended before its page spent its limits: a kill, the real-time limit
        NoAnswer,             // the process answered with something that is no answer for the request
    };
    struct Outcome {
        std::shared_ptr<const WebPageAnswer> answer;   // a page's; nothing on a failure
        // A picture's, at the size asked for; nothing on a failure, and nothing without one for bytes
        // that do not decode.
        std::shared_ptr<UIImage> picture;
        Failure failure = Failure::None;
        std::string reason;   // what happened, for a line in the log
        // The process's CPU time on the request, as far as it could be read.
        double cpuSeconds = 0;
    };
    // The outcome on the main thread. The page's markup goes apart from the rest of the request: the
    // request is made into bytes off the main thread and its markup written from the one copy given.
    using Answered = std::function<void(Outcome outcome)>;
    uint64_t send(WebPageRequest request, std::shared_ptr<const std::string> html, Answered answered);
    // A picture's bytes decoded at `width` × `height` pixels (from one to the picture's own, either way:
    // the app makes room for a bitmap of that size before asking), within `cpuSeconds` of the
    // process's time. The bytes are written from the one copy given.
    uint64_t decode(std::shared_ptr<const NSData> bytes, uint32_t width, uint32_t height, double cpuSeconds, Answered answered);
    // The answer is not wanted any more: it is not handed over.
    void cancel(uint64_t ticket);

    static constexpr size_t kMostProcesses = 4;
    static constexpr size_t kPicturesAtOnce = 2;
    static constexpr double kIdleSeconds = 30;
    // Processes started at most at once; for tests.
    void setMostProcesses(size_t most);

    // A process working on a request, else one alive; 0 when none is.
    pid_t pid() const;
    // The processes alive now.
    size_t processesAlive() const;
    // Pages' requests sent, pictures sent to decode and processes started since the app began.
    uint64_t requestsSent() const { return requestsSent_; }
    uint64_t picturesSent() const { return picturesSent_; }
    uint64_t processesStarted() const { return processesStarted_; }

    // The program started (the first word) with its arguments before the channel's and the app's
    // process id; empty for plumora-web-content where the app finds it. For tests.
    void setProgram(std::vector<std::string> command);
    // The program the app starts: PLUMORA_WEB_CONTENT when set, else beside the app, else where the
    // build made it.
    std::string programPath() const;
    // Ends every process under way, as though each had been killed from outside.
    void end();
    // Between tests: the default limits, program and number of processes, no request waiting or under
    // way (none is answered), and one process at most kept alive for the next test.
    void resetForTesting();

    WebContentProcess(const WebContentProcess&) = delete;
    WebContentProcess& operator=(const WebContentProcess&) = delete;

private:
    struct Request;
    struct Channel;
    struct Child;
    // What a reader has read (an answer, nothing where it was no answer, or its process's end with its
    // wait status), handed to the main thread through a box of its own, taken when the run loop is
    // woken for it (and before any request is sent).
    struct Arrival {
        size_t child = 0;
        uint64_t serial = 0;
        std::shared_ptr<const WebPageAnswer> answer;
        bool bitmap = false;                 // a picture's answer, its picture below or none
        std::shared_ptr<UIImage> picture;
        double cpuSeconds = -1;   // the process's CPU time then; negative when it could not be read
        bool ended = false;
        int status = 0;
    };

    WebContentProcess();
    ~WebContentProcess() = default;

    // Starts the child's process; the reason it could not be otherwise.
    std::optional<std::string> start(Child& child);
    // Kills the child's process and lets go of it (its reader reaps it).
    void stop(Child& child);
    // Gives waiting requests to free processes, starting processes where none is free, and keeps a
    // spare one started.
    void dispatch();
    void keepSpare();
    // Stops the processes beyond the spare that have been idle for kIdleSeconds, and arms the check
    // for the next that will have been.
    void stopIdle();
    uint64_t enqueue(std::shared_ptr<Request> request);
    Child* freeChildFor(const Request& request);
    void failAllWaiting(const std::string& reason);
    // The child's request gets no answer, for the failure; the child is stopped.
    void fail(Child& child, Failure failure, const std::string& reason, double cpuSeconds = 0);
    // On a thread of the child's own: writes each request handed over, as the socket takes it.
    static void writeRequests(int fd, std::shared_ptr<Channel> channel);
    void armWallTime(Child& child);
    static void readAnswers(int fd, pid_t pid, size_t child, uint64_t serial, std::shared_ptr<Channel> channel);
    void answered(Arrival arrival);
    void ended(const Arrival& arrival);
    static void post(Arrival arrival);
    static std::mutex& arrivalsMutex();
    static std::deque<Arrival>& arrivals();
    void takeArrivals();
    // From any thread: the main run loop takes what has arrived and writes what is made (woken).
    static void wake();
    void woken();
    void finish(Request& request, Outcome outcome);

    Limits limits_;
    size_t mostProcesses_ = kMostProcesses;
    std::vector<std::string> program_;
    std::vector<std::unique_ptr<Child>> children_;   // never fewer: a child's slot is reused
    std::deque<std::shared_ptr<Request>> waiting_;   // sent, not yet given to a process
    uint64_t serial_ = 0;                            // of processes started, so that late news of an ended one is dropped
    std::shared_ptr<NSTimer> idleCheck_;             // when the next idle process beyond the spare is due to go
    double idleCheckAt_ = 0;

    uint64_t nextTicket_ = 1;
    uint64_t requestsSent_ = 0;
    uint64_t picturesSent_ = 0;
    uint64_t processesStarted_ = 0;
};
