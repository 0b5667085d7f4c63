#include "KZLibraries/KZRequestOperation.h"

#include <algorithm>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"

namespace {

// The port an address names, else its scheme's own.
std::optional<int> effectivePort(const NSURL& url) {
    if (url.port()) return url.port();
    const std::string scheme = NSString::lowercaseString(url.scheme());
    if (scheme == "http") return 80;
    if (scheme == "https") return 443;
    return std::nullopt;
}

bool sameOrigin(const std::optional<NSURL>& a, const std::optional<NSURL>& b) {
    if (!a || !b) return false;
    return NSString::lowercaseString(a->scheme()) == NSString::lowercaseString(b->scheme()) &&
           NSString::lowercaseString(a->host()) == NSString::lowercaseString(b->host()) && effectivePort(*a) == effectivePort(*b);
}

// The Content-Length is the server's word: a body buffer is sized by it only up to this much, so a
// huge or lying length cannot exhaust memory before a single byte has come.
constexpr long long kMaxReservedBodyLength = 4LL << 20;

}  // namespace

KZRequestOperation::KZRequestOperation(NSURLRequest request) : request_(std::move(request)) {}

KZRequestOperation::KZRequestOperation(NSURLRequest request, SuccessBlock success, FailureBlock failure)
    : KZRequestOperation(std::move(request)) {
    setSuccessHandler(std::move(success), std::move(failure));
}

KZRequestOperation::~KZRequestOperation() {
    delegate_.reset();
    std::shared_ptr<NSURLConnection> connection;
    {
        std::lock_guard lock(mutex_);
        connection = std::move(connection_);
    }
    if (connection) connection->cancel();
}

void KZRequestOperation::setSuccessHandler(SuccessBlock success, FailureBlock failure) {
    successBlock_ = std::move(success);
    failureBlock_ = std::move(failure);
}

std::shared_ptr<NSURLConnection> KZRequestOperation::connection() const {
    std::lock_guard lock(mutex_);
    return connection_;
}

std::shared_ptr<KZRequestOperation> KZRequestOperation::self() {
    return std::static_pointer_cast<KZRequestOperation>(weak_from_this().lock());
}

bool KZRequestOperation::setState(int64_t state) {
    int64_t current = state_;
    do {
        if (state <= current) return false;
    } while (!state_.compare_exchange_weak(current, state));
    stateDidChange();
    return true;
}

// --- Running -----------------------------------------------------------------------------------------

void KZRequestOperation::start() {
    auto self = this->self();
    if (isCancelled() || !self) {
        setState(KZRequestOperationStateFinished);
        return;
    }
    if (!setState(KZRequestOperationStateExecuting)) return;   // started before, or already over
    // The connection and every callback live on the main run loop, whichever queue thread starts us.
    DispatchQueue::main()->async([self] { self->startConnection(); });
}

void KZRequestOperation::startConnection() {
    auto self = this->self();
    std::shared_ptr<NSURLConnection> previous, connection;
    {
        std::lock_guard lock(mutex_);
        previous = std::move(connection_);
        // Checked under the lock so that a cancel from another thread either sees this connection or
        // stops it from being made.
        if (!isCancelled()) connection = connection_ = NSURLConnection::initWithRequest(request_, self, false);
    }
    if (previous) previous->cancel();
    if (!connection) {
        // Cancelled between start() and now: cancel() may have seen us still ready, so finish here.
        setState(KZRequestOperationStateFinished);
        return;
    }
    connection->scheduleInRunLoop(NSRunLoop::currentRunLoop(), NSRunLoopCommonModes);
    connection->start();
}

void KZRequestOperation::cancel() {
    if (isFinished()) return;
    auto self = this->self();   // stopping the connection lets go of its hold on us
    NSOperation::cancel();
    std::shared_ptr<NSURLConnection> connection;
    {
        std::lock_guard lock(mutex_);
        connection = std::move(connection_);
    }
    if (connection) connection->cancel();
    if (state_ == KZRequestOperationStateExecuting) setState(KZRequestOperationStateFinished);
    // What the callbacks captured (screens, engines) is let go on the main thread, where it lives.
    if (NSRunLoop::isMainThread() || !self) {
        dropHandlers();
    } else {
        DispatchQueue::main()->async([self] { self->dropHandlers(); });
    }
}

void KZRequestOperation::dropHandlers() {
    successBlock_ = nullptr;
    failureBlock_ = nullptr;
    uploadProgressBlock_ = nullptr;
    downloadProgressBlock_ = nullptr;
}

// --- Connection events (main thread) -----------------------------------------------------------------
// A callback may cancel the operation or replace its handlers, so each is called through a copy.

std::optional<NSURLRequest> KZRequestOperation::willSendRequest(NSURLConnection&, const NSURLRequest& request,
                                                                const std::optional<NSHTTPURLResponse>& redirectResponse) {
    if (!redirectResponse || sameOrigin(request_.URL(), request.URL())) return request;
    NSURLRequest next = request;
    for (const std::string& field : request_.allHTTPHeaderFields().allKeys()) {
        const std::string lower = NSString::lowercaseString(field);
        if (lower != "user-agent" && lower != "content-type") next.setValue(std::nullopt, field);
    }
    return next;
}

void KZRequestOperation::didReceiveResponse(NSURLConnection&, const NSHTTPURLResponse& response) {
    auto self = this->self();
    if (isCancelled()) {
        setState(KZRequestOperationStateFinished);
        return;
    }
    response_ = response;
    long long expected = response.expectedContentLength();
    receiveData_ = NSData();
    receiveData_.reserve(static_cast<size_t>(std::clamp(expected, 0LL, kMaxReservedBodyLength)));
    downloadedBytesLength_ = 0;
}

void KZRequestOperation::didReceiveData(NSURLConnection&, const NSData& data) {
    auto self = this->self();
    if (isCancelled()) {
        setState(KZRequestOperationStateFinished);
        return;
    }
    receiveData_.insert(receiveData_.end(), data.begin(), data.end());
    downloadedBytesLength_ += data.size();
    long long bytes = static_cast<long long>(data.size());
    long long expected = response_ ? response_->expectedContentLength() : -1;
    if (ProgressBlock progress = downloadProgressBlock_) {
        DispatchQueue::main()->async([self, progress, bytes, expected] {
            if (self->isCancelled()) return;
            progress(bytes, static_cast<long long>(self->downloadedBytesLength_), expected);
        });
    }
    if (auto delegate = delegate_.lock()) {
        delegate->didDownloadBytes(self, bytes, static_cast<long long>(downloadedBytesLength_),
                                   expected);
    }
}

void KZRequestOperation::didSendBodyData(NSURLConnection&, long long bytesWritten, long long totalBytesWritten,
                                         long long totalBytesExpectedToWrite) {
    auto self = this->self();
    if (isCancelled()) {
        setState(KZRequestOperationStateFinished);
        return;
    }
    if (ProgressBlock progress = uploadProgressBlock_)
        progress(bytesWritten, totalBytesWritten, totalBytesExpectedToWrite);
    if (auto delegate = delegate_.lock())
        delegate->didUploadBytes(self, bytesWritten, totalBytesWritten, totalBytesExpectedToWrite);
}

std::optional<NSCachedURLResponse> KZRequestOperation::willCacheResponse(NSURLConnection&, const NSCachedURLResponse&) {
    // Every request asks the network; a stored answer would only take space.
    return std::nullopt;
}

void KZRequestOperation::connectionDidFinishLoading(NSURLConnection&) {
    auto self = this->self();
    setState(KZRequestOperationStateFinished);
    if (isCancelled()) return;
    if (!response_) {
        requestFailureHandle(NSError(NSURLErrorDomain, NSURLErrorBadServerResponse));
        return;
    }
    NSInteger status = response_->statusCode();
    if (status >= 200 && status <= 299) {
        // Held to the end: what the callback captured (the engine, for one) may be the delegate.
        SuccessBlock success = successBlock_;
        if (success) success(self, *response_, receiveData_);
        dropHandlers();
        if (auto delegate = delegate_.lock())
            delegate->didFinishWithResponse(self, *response_, receiveData_);
        return;
    }
    // Every other final status is a failure, those outside 300 to 599 included: a caller waits for
    // one of the two callbacks to end its loading state.
    requestFailureHandle(NSError(NSURLErrorDomain, status, response_->allHeaderFields()));
}

void KZRequestOperation::didFailWithError(NSURLConnection&, const NSError& error) {
    auto self = this->self();
    setState(KZRequestOperationStateFinished);
    requestFailureHandle(error);
}

void KZRequestOperation::requestFailureHandle(const std::optional<NSError>& error) {
    if (isCancelled() || !error) return;
    auto self = this->self();
    if (auto delegate = delegate_.lock()) delegate->didFailWithError(self, *error);
    if (FailureBlock failure = failureBlock_) failure(self, *error);
    dropHandlers();
}
