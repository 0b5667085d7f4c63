#include "platform/foundation/CurlMulti.h"

#include <poll.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "platform/foundation/NSRunLoop.h"

namespace {
// Transfers handed to curl in one turn.
constexpr size_t kStartsAtOnce = 8;
}  // namespace

CurlMulti& CurlMulti::main() {
    // Never destroyed: transfers may still be running while the process exits.
    static CurlMulti* instance = new CurlMulti();
    return *instance;
}

CurlMulti::CurlMulti() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi_ = curl_multi_init();
    curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &CurlMulti::socketChanged);
    curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &CurlMulti::timerChanged);
    curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
}

void CurlMulti::add(CurlTransfer& transfer, std::function<void()> onEvents) {
    running_[transfer.handle()] = Running{&transfer, std::move(onEvents)};
    ++started_;
    transfer.setPausable();
    // Handed to curl from the timer, on the next turn of the loop, a few a turn.
    waiting_.push_back(transfer.handle());
    if (!nextStart_) nextStart_ = CurlTransfer::Clock::now();
    armTimer();
}

void CurlMulti::remove(CurlTransfer& transfer) {
    auto it = running_.find(transfer.handle());
    if (it == running_.end()) return;
    Running ended = std::move(it->second);   // released after curl has let go of the handle
    running_.erase(it);
    letGo(transfer.handle());
    armTimer();
}

void CurlMulti::letGo(CURL* easy) {
    // One still waiting to be handed over is not curl's yet.
    if (const auto waiting = std::find(waiting_.begin(), waiting_.end(), easy); waiting != waiting_.end())
        waiting_.erase(waiting);
    else
        curl_multi_remove_handle(multi_, easy);
}

void CurlMulti::startWaiting() {
    // curl starts every transfer handed to it at its next timeout, resolving, connecting and sending
    // each: a page's two hundred pictures asked for at once held one turn for tens of milliseconds.
    // They are handed over a few at a time, a millisecond apart.
    for (size_t started = 0; started < kStartsAtOnce && !waiting_.empty(); ++started) {
        curl_multi_add_handle(multi_, waiting_.front());
        waiting_.pop_front();
    }
    nextStart_.reset();
    if (!waiting_.empty()) nextStart_ = CurlTransfer::Clock::now() + std::chrono::milliseconds(1);
}

int CurlMulti::socketChanged(CURL*, curl_socket_t socket, int what, void* self, void*) {
    auto* multi = static_cast<CurlMulti*>(self);
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    auto known = multi->sources_.find(socket);
    if (what == CURL_POLL_REMOVE) {
        if (known != multi->sources_.end()) {
            loop.removeSource(known->second);
            multi->sources_.erase(known);
        }
        return 0;
    }
    short events = 0;
    if (what == CURL_POLL_IN || what == CURL_POLL_INOUT) events |= POLLIN;
    if (what == CURL_POLL_OUT || what == CURL_POLL_INOUT) events |= POLLOUT;
    if (known != multi->sources_.end()) {
        loop.updateSource(known->second, events);
    } else {
        multi->sources_[socket] =
            loop.addSource(socket, events, [multi, socket](short revents) { multi->socketReady(socket, revents); });
    }
    return 0;
}

int CurlMulti::timerChanged(CURLM*, long timeoutMs, void* self) {
    auto* multi = static_cast<CurlMulti*>(self);
    if (timeoutMs < 0) {
        multi->curlDeadline_.reset();
    } else {
        multi->curlDeadline_ = CurlTransfer::Clock::now() + std::chrono::milliseconds(timeoutMs);
    }
    multi->armTimer();
    return 0;
}

void CurlMulti::socketReady(curl_socket_t socket, short revents) {
    int flags = 0;
    if (revents & (POLLIN | POLLHUP)) flags |= CURL_CSELECT_IN;
    if (revents & POLLOUT) flags |= CURL_CSELECT_OUT;
    if (revents & (POLLERR | POLLNVAL)) flags |= CURL_CSELECT_ERR;
    int stillRunning = 0;
    curl_multi_socket_action(multi_, socket, flags, &stillRunning);
    afterCurl();
}

void CurlMulti::timerFired() {
    timeout_.reset();
    timeoutDue_.reset();
    if (nextStart_ && *nextStart_ <= CurlTransfer::Clock::now()) startWaiting();
    if (curlDeadline_ && *curlDeadline_ <= CurlTransfer::Clock::now()) {
        curlDeadline_.reset();
        int stillRunning = 0;
        curl_multi_socket_action(multi_, CURL_SOCKET_TIMEOUT, 0, &stillRunning);
    }
    afterCurl();
}

void CurlMulti::afterCurl() {
    std::vector<std::function<void()>> toTell;
    auto finish = [&](CURL* easy) {
        auto it = running_.find(easy);
        toTell.push_back(std::move(it->second.onEvents));
        running_.erase(it);
        letGo(easy);
    };

    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        auto it = running_.find(message->easy_handle);
        if (it == running_.end()) continue;
        it->second.transfer->completed(message->data.result);
        finish(message->easy_handle);
    }
    auto now = CurlTransfer::Clock::now();
    std::vector<CURL*> late;
    for (auto& [easy, running] : running_) {
        if (!running.transfer->isHeld() && running.transfer->deadline() <= now) late.push_back(easy);
    }
    for (CURL* easy : late) {
        running_[easy].transfer->timedOut();
        finish(easy);
    }
    for (auto& [easy, running] : running_) {
        if (running.transfer->hasEvents()) toTell.push_back(running.onEvents);
    }
    armTimer();
    bool paused = false;
    for (auto& [easy, running] : running_) paused = paused || (running.transfer->isPaused() && !running.transfer->isHeld());
    if (paused) resumeLater();
    tellInSlices(std::move(toTell));
}

void CurlMulti::resumeLater() {
    if (resumeTimeout_) return;
    // Armed now, it falls due after the timeouts of this turn have run: the next turn.
    resumeTimeout_ = NSRunLoop::mainRunLoop().addRealTimeTimeout(0, [this] {
        resumeTimeout_.reset();
        std::vector<CURL*> paused;
        for (auto& [easy, running] : running_)
            if (running.transfer->isPaused() && !running.transfer->isHeld()) paused.push_back(easy);
        for (CURL* easy : paused) {
            // A transfer resumed may end, or its owner remove another, before the next is resumed.
            if (const auto it = running_.find(easy); it != running_.end()) it->second.transfer->resume();
        }
        afterCurl();
    });
}

size_t CurlMulti::transfersHeld() const {
    return static_cast<size_t>(std::count_if(running_.begin(), running_.end(), [](const auto& running) {
        return running.second.transfer && running.second.transfer->isHeld();
    }));
}

void CurlMulti::hold(CurlTransfer& transfer, bool held) {
    transfer.setHeld(held);
    if (!held && transfer.isPaused() && running_.count(transfer.handle())) resumeLater();
    armTimer();
}

void CurlMulti::tellInSlices(std::vector<std::function<void()>> toTell) {
    // Each told transfer hands its data to its connection's delegate there and then: a page's pictures
    // finishing together would hold the turn for all of them. Once the turn has run long, the rest
    // are told on the next (told twice, a transfer finds nothing new the second time).
    for (size_t i = 0; i < toTell.size(); ++i) {
        if (i > 0 && NSRunLoop::mainRunLoop().turnIsLong()) {
            std::vector<std::function<void()>> rest(std::make_move_iterator(toTell.begin() + static_cast<std::ptrdiff_t>(i)),
                                                    std::make_move_iterator(toTell.end()));
            NSRunLoop::mainRunLoop().enqueue([this, rest = std::move(rest)]() mutable { tellInSlices(std::move(rest)); });
            return;
        }
        toTell[i]();
    }
}

void CurlMulti::armTimer() {
    std::optional<CurlTransfer::Clock::time_point> due = curlDeadline_;
    if (nextStart_ && (!due || *nextStart_ < *due)) due = nextStart_;
    for (auto& [easy, running] : running_) {
        if (running.transfer->isHeld()) continue;
        auto deadline = running.transfer->deadline();
        if (!due || deadline < *due) due = deadline;
    }
    if (due == timeoutDue_) return;
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    if (timeout_) loop.cancelRealTimeTimeout(*timeout_);
    timeout_.reset();
    timeoutDue_ = due;
    if (!due) return;
    double seconds = std::chrono::duration<double>(*due - CurlTransfer::Clock::now()).count();
    timeout_ = loop.addRealTimeTimeout(std::max(0.0, seconds), [this] { timerFired(); });
}
