#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <curl/curl.h>

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSHTTPURLResponse.h"
#include "platform/foundation/NSURLRequest.h"

// One HTTP exchange over one curl easy handle, for NSURLConnection. curl's callbacks only record what
// happened as events; whoever drives the handle (CurlMulti on the main run loop, or the blocking loop
// of a synchronous request) takes them afterwards, so no caller's code ever runs inside curl.
//
// Events come in the order a connection reports them: body-sent progress, then the final response
// (never an interim 1xx one, nor a redirect that curl follows), then body pieces, then exactly one of
// Finished or Failed.
class CurlTransfer {
public:
    struct Response { NSHTTPURLResponse response; };
    // A body piece as it came; or, for an answer the URL cache gave, its whole body, shared with the
    // cache rather than copied (megabytes of a photo, on the main thread).
    struct Data {
        NSData bytes;
        std::shared_ptr<const NSData> stored;
        const NSData& piece() const { return stored ? *stored : bytes; }
    };
    struct SentBody { long long bytesWritten, totalBytesWritten, totalBytesExpectedToWrite; };
    struct Finished {};
    struct Failed { NSError error; };
    using Event = std::variant<Response, Data, SentBody, Finished, Failed>;
    using Clock = std::chrono::steady_clock;

    explicit CurlTransfer(NSURLRequest request);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    // Whether curl follows redirects itself (the default) or hands a redirect's answer over as the
    // response, for a connection that follows them on its own. Set before open.
    void setFollowsRedirects(bool follows) { followsRedirects_ = follows; }
    // How many redirects curl follows at most.
    static constexpr long kMaximumRedirects = 16;

    // Makes the easy handle. Nothing, when the request cannot go out (no URL, a scheme other than
    // http or https): the error says why.
    std::optional<NSError> open(const std::string& defaultUserAgent);
    CURL* handle() const { return handle_; }
    const NSURLRequest& request() const { return request_; }

    // For the driver: curl is done with the handle, or the request went without progress too long.
    void completed(CURLcode result);
    void timedOut();
    // When the request times out unless bytes move before then.
    Clock::time_point deadline() const { return lastProgress_ + idleTimeout_; }

    void push(Event event) { events_.push_back(std::move(event)); }
    bool hasEvents() const { return !events_.empty(); }
    // A body read on the main thread pauses once the loop's turn has run long, to go on the next:
    // whether it is paused, and resuming it (its first piece then taken whatever the turn).
    // Only a transfer the run loop drives (CurlMulti) may pause: a synchronous one has no next turn.
    void setPausable() { pausable_ = true; }
    bool isPaused() const { return paused_; }
    void resume();
    // Held by its owner: it reads nothing more (it pauses at its next piece) until let go, and its
    // idle time-out does not run meanwhile.
    void setHeld(bool held);
    bool isHeld() const { return held_; }
    std::optional<Event> takeEvent();

    // The error for a failed curl result, in the URL error domain.
    NSError errorFor(CURLcode result) const;
    // detail: curl's own wording, kept for whoever reads a log.
    NSError errorWithCode(NSInteger code, const char* detail = nullptr) const;

private:
    static size_t onHeader(char* buffer, size_t size, size_t count, void* self);
    static size_t onBody(char* buffer, size_t size, size_t count, void* self);
    static int onProgress(void* self, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t uploadTotal,
                          curl_off_t uploaded);
    void header(std::string_view line);
    void reportUploaded(long long uploaded);
    void emitResponse();
    void touch() { lastProgress_ = Clock::now(); }

    NSURLRequest request_;
    CURL* handle_ = nullptr;
    curl_slist* headerList_ = nullptr;
    bool sendsBody_ = false;
    bool followsRedirects_ = true;
    std::deque<Event> events_;
    bool pausable_ = false;
    bool paused_ = false;
    bool resuming_ = false;
    bool held_ = false;
    Clock::time_point lastProgress_ = Clock::now();
    Clock::duration idleTimeout_{};

    // The head being received; a new status line (after a redirect or an interim 1xx) starts over.
    NSInteger status_ = 0;
    std::vector<std::pair<std::string, std::string>> fields_;
    bool responseEmitted_ = false;
    long long uploadReported_ = 0;
};
