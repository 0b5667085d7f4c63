#include "platform/webcontent/WebContentServer.h"

#include <errno.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "platform/webcontent/WebPageEngine.h"
#include "platform/webpage/WebPageWire.h"

namespace {

double processSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

timespec timespecOf(double seconds) {
    timespec at{};
    at.tv_sec = static_cast<time_t>(seconds);
    at.tv_nsec = static_cast<long>((seconds - static_cast<double>(at.tv_sec)) * 1e9);
    if (at.tv_nsec >= 1'000'000'000) at.tv_nsec = 999'999'999;
    if (at.tv_nsec < 0) at.tv_nsec = 0;
    return at;
}

// Pages whose time is kept, at most: the app shows a few at once.
constexpr size_t kPagesAccounted = 64;

}  // namespace

WebContentServer::WebContentServer(int channel) : channel_(channel) {
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGKILL;
    timer_t timer{};
    if (timer_create(CLOCK_PROCESS_CPUTIME_ID, &event, &timer) == 0) {
        timer_ = timer;
        timerMade_ = true;
    } else {
        std::perror("plumora-web-content: no CPU timer");
    }
}

WebContentServer::~WebContentServer() {
    if (timerMade_) timer_delete(static_cast<timer_t>(timer_));
}

int WebContentServer::run() {
    // Without its time limit, a page could hold this process for ever: none is laid out then.
    if (!timerMade_) return 1;
    std::string message;
    // A request's time runs from its reading to its answer's writing: a page's markup and sheets may
    // be hundreds of megabytes to read, and on a busy machine writing the answer out takes a good part
    // of the time.
    for (double started = processSeconds(); readMessage(message); started = processSeconds()) {
        auto request = WebPageWire::readRequest(message);
        if (!request) {
            std::fprintf(stderr, "plumora-web-content: a request that is not one\n");
            return 2;
        }
        message.clear();
        message.shrink_to_fit();
        if (spent_.size() >= kPagesAccounted && !spent_.count(request->page)) spent_.clear();
        double& spent = spent_[request->page];
        const double reading = processSeconds() - started;
        killAfter(std::min(request->limits.cpuSeconds, request->limits.pageCpuSeconds - spent) - reading);
        if (engine_ && engine_->reads(*request)) {
            engine_->update(*request);
        } else {
            engine_.reset();   // the last page's memory goes before the next page's comes
            engine_ = std::make_unique<WebPageEngine>(*request);
        }
        const bool written = writeAll(WebPageWire::frame(engine_->answer()));
        disarm();
        spent += processSeconds() - started;
        if (!written) return 0;
    }
    return 0;
}

void WebContentServer::killAfter(double seconds) {
    // A page that has spent its time already is past its limit as it starts.
    if (seconds <= 0) raise(SIGKILL);
    itimerspec when{};
    when.it_value = timespecOf(processSeconds() + seconds);
    timer_settime(static_cast<timer_t>(timer_), TIMER_ABSTIME, &when, nullptr);
}

void WebContentServer::disarm() {
    const itimerspec never{};
    timer_settime(static_cast<timer_t>(timer_), 0, &never, nullptr);
}

bool WebContentServer::readMessage(std::string& message) {
    const auto readExactly = [this](char* into, size_t size) {
        while (size > 0) {
            const ssize_t got = ::read(channel_, into, size);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            into += got;
            size -= static_cast<size_t>(got);
        }
        return true;
    };
    char header[WebPageWire::kHeaderBytes];
    if (!readExactly(header, sizeof header)) return false;
    const uint32_t length = WebPageWire::frameLength(header);
    if (length > WebPageWire::kMostRequestBytes) return false;
    message.resize(length);
    return readExactly(message.data(), length);
}

bool WebContentServer::writeAll(const std::string& bytes) {
    const char* at = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t wrote = ::write(channel_, at, left);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        at += wrote;
        left -= static_cast<size_t>(wrote);
    }
    return true;
}
