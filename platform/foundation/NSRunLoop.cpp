#include "platform/foundation/NSRunLoop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>

#include "platform/foundation/Clock.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/SliceClock.h"

const NSRunLoopMode NSDefaultRunLoopMode = "kCFRunLoopDefaultMode";
const NSRunLoopMode UITrackingRunLoopMode = "UITrackingRunLoopMode";
const NSRunLoopMode NSRunLoopCommonModes = "kCFRunLoopCommonModes";

namespace {

using SteadyClock = std::chrono::steady_clock;

std::thread::id& mainThreadId() {
    static std::thread::id id = std::this_thread::get_id();
    return id;
}
// Static initialisation runs on the main thread, before any other thread can ask.
[[maybe_unused]] const bool kMainThreadKnown = (mainThreadId(), true);

void requireMainThread(const char* what) {
    if (!NSRunLoop::isMainThread()) {
        std::fprintf(stderr, "NSRunLoop::%s called off the main thread\n", what);
        std::abort();
    }
}

bool runsIn(const std::vector<NSRunLoopMode>& modes, const NSRunLoopMode& current) {
    for (const auto& m : modes) {
        if (m == current) return true;
        if (m == NSRunLoopCommonModes && (current == NSDefaultRunLoopMode || current == UITrackingRunLoopMode))
            return true;
    }
    return false;
}

int pollTimeoutMs(double seconds) {
    if (seconds <= 0) return 0;
    double ms = std::ceil(seconds * 1000.0);
    return ms >= INT_MAX ? INT_MAX : static_cast<int>(ms);
}

double secondsUntil(SteadyClock::time_point t) {
    return std::chrono::duration<double>(t - SteadyClock::now()).count();
}

// A real-time point `seconds` ahead; waits beyond a hundred days are as good as forever and keep
// the conversion in range.
SteadyClock::time_point realTimeAhead(double seconds) {
    seconds = std::clamp(seconds, 0.0, 1e7);
    return SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace

struct NSRunLoop::State {
    struct Scheduled {
        std::shared_ptr<NSTimer> timer;
        std::vector<NSRunLoopMode> modes;
    };
    struct Source {
        uint64_t id = 0;
        int fd = -1;
        short events = 0;
        std::shared_ptr<SourceCallback> callback;   // shared so that removal inside the callback is safe
    };
    struct Timeout {
        uint64_t id = 0;
        SteadyClock::time_point due;
        std::function<void()> callback;
    };

    mutable std::mutex mutex;
    std::deque<std::function<void()>> mainQueue;
    std::vector<Scheduled> timers;
    std::vector<Source> sources;
    std::vector<Timeout> timeouts;
    // Main thread only; shared so that removal inside a callback is safe.
    std::vector<std::pair<uint64_t, std::shared_ptr<std::function<void()>>>> beforeWaiting;
    uint64_t nextId = 1;
    size_t firstSource = 0;   // where the next turn starts among the ready sources
    double turnStarted = 0;   // on the slice clock
    uint64_t nextOrder = 1;
    std::deque<NSRunLoopMode> modes{NSDefaultRunLoopMode};   // main thread only
    std::atomic<bool> stopRequested = false;
    int wakeFd = -1;

    // The earliest valid timer of the current mode due at `now`, or null. Invalid timers leave the
    // list into `dropped`, which the caller destroys after unlocking.
    std::shared_ptr<NSTimer> takeDue(double now, std::vector<std::shared_ptr<NSTimer>>& dropped) {
        std::lock_guard lock(mutex);
        std::shared_ptr<NSTimer> best;
        const NSRunLoopMode& mode = modes.back();
        for (auto it = timers.begin(); it != timers.end();) {
            NSTimer& t = *it->timer;
            if (!t.isValid()) {
                dropped.push_back(std::move(it->timer));
                it = timers.erase(it);
                continue;
            }
            double when = t.fireDate_.timeIntervalSince1970;
            if (runsIn(it->modes, mode) && when <= now + NSRunLoop::dueTolerance) {
                if (!best || when < best->fireDate_.timeIntervalSince1970 ||
                    (when == best->fireDate_.timeIntervalSince1970 && t.order_ < best->order_))
                    best = it->timer;
            }
            ++it;
        }
        return best;
    }
};

NSRunLoop& NSRunLoop::mainRunLoop() {
    // Never destroyed: pool threads may still post to the main queue while the process exits.
    static NSRunLoop* loop = new NSRunLoop;
    return *loop;
}

bool NSRunLoop::isMainThread() { return std::this_thread::get_id() == mainThreadId(); }

NSRunLoop::NSRunLoop() : state_(std::make_unique<State>()) {
    state_->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (state_->wakeFd < 0) {
        std::perror("eventfd");
        std::abort();
    }
}

NSRunLoop::~NSRunLoop() {
    if (state_->wakeFd >= 0) close(state_->wakeFd);
}

// --- Timers and delayed calls -------------------------------------------------------------------

void NSRunLoop::addTimer(const std::shared_ptr<NSTimer>& timer, const NSRunLoopMode& mode) {
    if (!timer || !timer->isValid()) return;
    {
        std::lock_guard lock(state_->mutex);
        auto it = std::find_if(state_->timers.begin(), state_->timers.end(),
                               [&](const State::Scheduled& s) { return s.timer == timer; });
        if (it != state_->timers.end()) {
            if (std::find(it->modes.begin(), it->modes.end(), mode) == it->modes.end()) it->modes.push_back(mode);
        } else {
            timer->order_ = state_->nextOrder++;
            state_->timers.push_back({timer, {mode}});
        }
    }
    wakeUp();
}

void NSRunLoop::performAfterDelay(const void* target, double delay, std::function<void()> call,
                                  const std::vector<NSRunLoopMode>& modes) {
    auto timer = std::make_shared<NSTimer>(std::max(0.0, delay), false,
                                           [call = std::move(call)](NSTimer&) { call(); }, Value());
    timer->performTarget_ = target;
    {
        std::lock_guard lock(state_->mutex);
        timer->order_ = state_->nextOrder++;
        state_->timers.push_back({timer, modes});
    }
    wakeUp();
}

void NSRunLoop::cancelPreviousPerformRequestsWithTarget(const void* target) {
    if (!target) return;
    std::vector<std::shared_ptr<NSTimer>> cancelled;
    {
        std::lock_guard lock(state_->mutex);
        std::erase_if(state_->timers, [&](State::Scheduled& s) {
            if (s.timer->performTarget_ != target) return false;
            cancelled.push_back(std::move(s.timer));
            return true;
        });
    }
    // Outside the lock: releasing a call may free objects whose destructors schedule or cancel calls.
    for (auto& t : cancelled) t->invalidate();
}

void NSRunLoop::setTimerFireDate(NSTimer& timer, double date) {
    {
        std::lock_guard lock(state_->mutex);
        timer.origin_ = date;
        timer.fireCount_ = 0;
        timer.fireDate_ = NSDate{date};
        timer.order_ = state_->nextOrder++;
        ++timer.dateChanges_;
    }
    wakeUp();
}

double NSRunLoop::timerFireDate(const NSTimer& timer) const {
    std::lock_guard lock(state_->mutex);
    return timer.fireDate_.timeIntervalSince1970;
}

void NSRunLoop::rebaseTimers(double delta) {
    std::lock_guard lock(state_->mutex);
    for (auto& s : state_->timers) {
        s.timer->origin_ += delta;
        s.timer->fireDate_.timeIntervalSince1970 += delta;
    }
}

double NSRunLoop::nextFireTime() const {
    std::lock_guard lock(state_->mutex);
    double next = std::numeric_limits<double>::infinity();
    const NSRunLoopMode& mode = state_->modes.back();
    for (const auto& s : state_->timers) {
        if (s.timer->isValid() && runsIn(s.modes, mode))
            next = std::min(next, s.timer->fireDate_.timeIntervalSince1970);
    }
    return next;
}

void NSRunLoop::fireTimer(const std::shared_ptr<NSTimer>& timer) {
    uint64_t changesBefore = 0;
    {
        std::lock_guard lock(state_->mutex);
        changesBefore = timer->dateChanges_;
    }
    if (!timer->runBlock()) return;
    if (!timer->repeats()) {
        timer->invalidate();
        return;
    }
    if (!timer->isValid()) return;
    std::lock_guard lock(state_->mutex);
    if (timer->dateChanges_ != changesBefore) return;   // the block chose the next date itself
    // The next multiple of the interval after now: a timer that fell behind fires once, not in a burst.
    double step = std::max(timer->interval_, 1e-4);
    double now = Clock::current()->now();
    uint64_t k = timer->fireCount_ + 1;
    if (timer->origin_ + double(k) * step <= now + dueTolerance) {
        k = static_cast<uint64_t>(std::floor((now - timer->origin_) / step)) + 1;
        while (timer->origin_ + double(k) * step <= now + dueTolerance) ++k;
    }
    timer->fireCount_ = k;
    timer->fireDate_ = NSDate{timer->origin_ + double(k) * step};
    timer->order_ = state_->nextOrder++;
}

bool NSRunLoop::fireDue() {
    requireMainThread("fireDue");
    bool fired = false;
    for (;;) {
        std::vector<std::shared_ptr<NSTimer>> dropped;
        auto timer = state_->takeDue(Clock::current()->now(), dropped);
        dropped.clear();
        if (!timer) break;
        fireTimer(timer);
        fired = true;
        // Only what was queued so far: a block that queues itself again, or two that queue each
        // other, would otherwise keep this turn, and the whole loop, for ever.
        drainMainQueue(false);
    }
    return fired;
}

// --- Main queue ---------------------------------------------------------------------------------

void NSRunLoop::enqueue(std::function<void()> block) {
    {
        std::lock_guard lock(state_->mutex);
        state_->mainQueue.push_back(std::move(block));
    }
    wakeUp();
}

bool NSRunLoop::drainMainQueue(bool untilEmpty) {
    // One block at a time, so that a nested run (a block that pumps the loop) keeps FIFO order.
    size_t budget = 0;
    if (!untilEmpty) {
        std::lock_guard lock(state_->mutex);
        budget = state_->mainQueue.size();
    }
    bool ran = false;
    while (untilEmpty || budget-- > 0) {
        std::function<void()> block;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->mainQueue.empty()) break;
            block = std::move(state_->mainQueue.front());
            state_->mainQueue.pop_front();
        }
        block();
        ran = true;
    }
    return ran;
}

// --- Modes --------------------------------------------------------------------------------------

const NSRunLoopMode& NSRunLoop::currentMode() const { return state_->modes.back(); }

void NSRunLoop::pushMode(const NSRunLoopMode& mode) {
    requireMainThread("pushMode");
    if (mode == NSRunLoopCommonModes) {
        std::fprintf(stderr, "NSRunLoop: the common modes are a set, not a mode to run in\n");
        std::abort();
    }
    state_->modes.push_back(mode);
}

void NSRunLoop::popMode() {
    requireMainThread("popMode");
    if (state_->modes.size() > 1) state_->modes.pop_back();
}

// --- Sources and real-time timeouts -------------------------------------------------------------

uint64_t NSRunLoop::addSource(int fd, short events, SourceCallback callback) {
    uint64_t id = 0;
    {
        std::lock_guard lock(state_->mutex);
        id = state_->nextId++;
        state_->sources.push_back({id, fd, events, std::make_shared<SourceCallback>(std::move(callback))});
    }
    wakeUp();
    return id;
}

void NSRunLoop::updateSource(uint64_t id, short events) {
    {
        std::lock_guard lock(state_->mutex);
        for (auto& s : state_->sources)
            if (s.id == id) s.events = events;
    }
    wakeUp();
}

void NSRunLoop::removeSource(uint64_t id) {
    std::shared_ptr<SourceCallback> released;
    {
        std::lock_guard lock(state_->mutex);
        auto it = std::find_if(state_->sources.begin(), state_->sources.end(),
                               [&](const State::Source& s) { return s.id == id; });
        if (it == state_->sources.end()) return;
        released = std::move(it->callback);
        state_->sources.erase(it);
    }
    wakeUp();
}

void NSRunLoop::wakeUp() {
    uint64_t one = 1;
    // A full counter already means "wake up"; nothing else can fail on a valid eventfd.
    [[maybe_unused]] ssize_t n = write(state_->wakeFd, &one, sizeof one);
}

uint64_t NSRunLoop::addRealTimeTimeout(double seconds, std::function<void()> callback) {
    auto due = realTimeAhead(seconds);
    uint64_t id = 0;
    {
        std::lock_guard lock(state_->mutex);
        id = state_->nextId++;
        state_->timeouts.push_back({id, due, std::move(callback)});
    }
    wakeUp();
    return id;
}

void NSRunLoop::cancelRealTimeTimeout(uint64_t id) {
    std::function<void()> released;
    std::lock_guard lock(state_->mutex);
    auto it = std::find_if(state_->timeouts.begin(), state_->timeouts.end(),
                           [&](const State::Timeout& t) { return t.id == id; });
    if (it == state_->timeouts.end()) return;
    released = std::move(it->callback);
    state_->timeouts.erase(it);
}

bool NSRunLoop::fireRealTimeTimeouts() {
    bool fired = false;
    // What falls due while these run waits for the next turn: a timeout that re-arms itself a moment
    // ahead (curl's, handing transfers over a few at a time) would otherwise hold this turn for ever.
    const auto now = SteadyClock::now();
    for (;;) {
        std::function<void()> callback;
        {
            std::lock_guard lock(state_->mutex);
            auto due = std::min_element(state_->timeouts.begin(), state_->timeouts.end(),
                                        [](const State::Timeout& a, const State::Timeout& b) { return a.due < b.due; });
            if (due == state_->timeouts.end() || due->due > now) break;
            callback = std::move(due->callback);
            state_->timeouts.erase(due);
        }
        callback();
        fired = true;
    }
    return fired;
}

bool NSRunLoop::pollSources(double maxWait) {
    std::vector<pollfd> fds;
    std::vector<uint64_t> ids;
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->mainQueue.empty()) maxWait = 0;
        if (!state_->timeouts.empty()) {
            auto earliest = std::min_element(state_->timeouts.begin(), state_->timeouts.end(),
                                             [](const State::Timeout& a, const State::Timeout& b) { return a.due < b.due; });
            maxWait = std::min(maxWait, secondsUntil(earliest->due));
        }
        fds.push_back({state_->wakeFd, POLLIN, 0});
        ids.push_back(0);
        for (const auto& s : state_->sources) {
            fds.push_back({s.fd, s.events, 0});
            ids.push_back(s.id);
        }
    }
    int n = poll(fds.data(), fds.size(), pollTimeoutMs(maxWait));
    if (n <= 0) return false;
    if (fds[0].revents & POLLIN) {
        uint64_t count = 0;
        [[maybe_unused]] ssize_t r = read(state_->wakeFd, &count, sizeof count);
    }
    // Dozens of transfers may be ready at once (a page's pictures), each callback taking its data and
    // telling what it brought: past a slice of the thread's time, the rest wait for the next turn,
    // where they are ready still, and the turn after starts where this one stopped.
    bool ran = false;
    const size_t count = fds.size() - 1;
    const size_t first = count ? state_->firstSource % count : 0;
    for (size_t k = 0; k < count; ++k) {
        const size_t i = 1 + (first + k) % count;
        if (!fds[i].revents) continue;
        if (ran && turnIsLong()) {
            state_->firstSource = first + k;
            break;
        }
        std::shared_ptr<SourceCallback> callback;
        {
            std::lock_guard lock(state_->mutex);
            for (const auto& s : state_->sources)
                if (s.id == ids[i]) callback = s.callback;
        }
        if (!callback) continue;   // removed by an earlier callback of this turn
        (*callback)(fds[i].revents);
        ran = true;
    }
    return ran;
}

uint64_t NSRunLoop::addBeforeWaitingObserver(std::function<void()> callback) {
    requireMainThread("addBeforeWaitingObserver");
    uint64_t id = 0;
    {
        std::lock_guard lock(state_->mutex);
        id = state_->nextId++;
    }
    state_->beforeWaiting.emplace_back(id, std::make_shared<std::function<void()>>(std::move(callback)));
    return id;
}

void NSRunLoop::removeBeforeWaitingObserver(uint64_t id) {
    requireMainThread("removeBeforeWaitingObserver");
    std::erase_if(state_->beforeWaiting, [id](const auto& entry) { return entry.first == id; });
}

// --- Running ------------------------------------------------------------------------------------

bool NSRunLoop::turnIsLong() const {
    return SliceClock::now() - state_->turnStarted >= kTurnSlice;
}

bool NSRunLoop::runOnce(double maxWait) {
    requireMainThread("runOnce");
    state_->turnStarted = SliceClock::now();
    bool ran = drainMainQueue(false);
    ran |= fireDue();
    ran |= fireRealTimeTimeouts();
    double wait = ran ? 0 : maxWait;
    if (wait > 0 && !state_->beforeWaiting.empty()) {
        const auto observers = state_->beforeWaiting;
        for (const auto& [id, callback] : observers) {
            const bool stillThere = std::any_of(state_->beforeWaiting.begin(), state_->beforeWaiting.end(),
                                                [id = id](const auto& entry) { return entry.first == id; });
            if (stillThere) (*callback)();
        }
    }
    if (wait > 0 && !Clock::current()->isManual()) {
        // Real time brings timers due by itself; a manual clock's only move is advance().
        wait = std::min(wait, nextFireTime() - Clock::current()->now());
    }
    ran |= pollSources(wait);
    if (!ran) {
        ran |= drainMainQueue(false);
        ran |= fireDue();
        ran |= fireRealTimeTimeouts();
    }
    return ran;
}

bool NSRunLoop::runUntil(const std::function<bool()>& done, double realTimeout) {
    requireMainThread("runUntil");
    auto deadline = realTimeAhead(realTimeout);
    while (!done()) {
        double remaining = secondsUntil(deadline);
        if (remaining <= 0) return done();
        runOnce(std::min(remaining, 0.01));
    }
    return true;
}

void NSRunLoop::runUntilIdle() {
    requireMainThread("runUntilIdle");
    for (;;) {
        bool ran = drainMainQueue(true);
        ran |= fireDue();
        ran |= fireRealTimeTimeouts();
        ran |= pollSources(0);
        if (!ran) break;
    }
}

void NSRunLoop::run() {
    requireMainThread("run");
    // What is ready runs at least once, so a stop() sent right after an async still lets it run.
    for (;;) {
        runOnce(state_->stopRequested ? 0 : 60.0);
        if (state_->stopRequested.exchange(false)) return;
    }
}

void NSRunLoop::stop() {
    state_->stopRequested = true;
    wakeUp();
}

void NSRunLoop::reset() {
    requireMainThread("reset");
    std::vector<State::Scheduled> timers;
    std::deque<std::function<void()>> blocks;
    {
        std::lock_guard lock(state_->mutex);
        timers.swap(state_->timers);
        blocks.swap(state_->mainQueue);
        state_->modes = {NSDefaultRunLoopMode};
        state_->stopRequested = false;
    }
    for (auto& s : timers) s.timer->invalidate();
}
