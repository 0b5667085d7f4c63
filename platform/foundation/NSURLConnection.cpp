#include "platform/foundation/NSURLConnection.h"

#include <algorithm>
#include <mutex>

#include "platform/foundation/CurlMulti.h"
#include "platform/foundation/CurlTransfer.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSURLCache.h"

namespace {

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

std::mutex& userAgentMutex() {
    // Never destroyed: jobs on background queues may still use it while the process exits.
    static std::mutex& mutex = *new std::mutex;
    return mutex;
}

std::optional<std::string>& installedUserAgent() {
    // Never destroyed: jobs on background queues may still use it while the process exits.
    static auto& agent = *new std::optional<std::string>;
    return agent;
}

bool isGET(const NSURLRequest& request) { return request.HTTPMethod() == "GET"; }

// The stored answer that the request's cache policy takes instead of loading, if any; and whether
// the policy lets it load when there is none.
struct CacheAnswer {
    std::optional<NSCachedURLResponse> cached;
    bool mayLoad = true;
};

CacheAnswer consultCache(const NSURLRequest& request) {
    if (!isGET(request) || request.cachePolicy() == NSURLRequestReloadIgnoringLocalCacheData) return {};
    auto cached = NSURLCache::sharedURLCache()->cachedResponseForRequest(request);
    switch (request.cachePolicy()) {
    case NSURLRequestReturnCacheDataElseLoad: return {cached, true};
    case NSURLRequestReturnCacheDataDontLoad: return {cached, false};
    default: return cached && cached->isFresh() ? CacheAnswer{cached, true} : CacheAnswer{};
    }
}

bool mayBeCached(const NSURLRequest& request, const NSHTTPURLResponse& response) {
    if (!isGET(request) || response.statusCode() < 200 || response.statusCode() > 299) return false;
    auto directives = response.cacheControlDirectives();
    return std::find(directives.begin(), directives.end(), "no-store") == directives.end();
}

// More than the whole cache holds is not worth gathering.
bool fitsTheCache(size_t bytes) {
    auto cache = NSURLCache::sharedURLCache();
    return bytes <= std::max(cache->memoryCapacity(), cache->diskCapacity());
}

}  // namespace

// --- Asynchronous loading ---------------------------------------------------------------------------

std::shared_ptr<NSURLConnection> NSURLConnection::connectionWithRequest(
    const NSURLRequest& request, std::shared_ptr<NSURLConnectionDataDelegate> delegate) {
    return initWithRequest(request, std::move(delegate), true);
}

std::shared_ptr<NSURLConnection> NSURLConnection::initWithRequest(
    const NSURLRequest& request, std::shared_ptr<NSURLConnectionDataDelegate> delegate, bool startImmediately) {
    auto connection = std::make_shared<NSURLConnection>(request, std::move(delegate));
    if (startImmediately) connection->start();
    return connection;
}

NSURLConnection::NSURLConnection(NSURLRequest request, std::shared_ptr<NSURLConnectionDataDelegate> delegate)
    : request_(std::move(request)), delegate_(std::move(delegate)) {}

// A running connection is kept by CurlMulti, so by now its transfer is out of curl's hands.
NSURLConnection::~NSURLConnection() = default;

void NSURLConnection::scheduleInRunLoop(NSRunLoop&, const NSRunLoopMode&) {}

void NSURLConnection::start() {
    if (started_.exchange(true) || cancelled_) return;
    if (!NSRunLoop::isMainThread()) {
        DispatchQueue::main()->async([self = shared_from_this()] { self->begin(); });
        return;
    }
    begin();
}

void NSURLConnection::begin() {
    if (cancelled_) return;
    transfer_ = std::make_unique<CurlTransfer>(request_);
    // Answers that need no network still arrive on a later turn of the loop, as loaded ones do.
    auto deliverLater = [this] {
        DispatchQueue::main()->async([self = shared_from_this()] { self->deliverEvents(); });
    };

    CacheAnswer fromCache = consultCache(request_);
    if (fromCache.cached) {
        answeredFromCache_ = true;
        transfer_->push(CurlTransfer::Response{fromCache.cached->response()});
        if (!fromCache.cached->data().empty()) transfer_->push(CurlTransfer::Data{fromCache.cached->data()});
        transfer_->push(CurlTransfer::Finished{});
        deliverLater();
        return;
    }
    if (!fromCache.mayLoad) {
        transfer_->push(CurlTransfer::Failed{transfer_->errorWithCode(NSURLErrorResourceUnavailable)});
        deliverLater();
        return;
    }
    if (auto error = transfer_->open(defaultUserAgent())) {
        transfer_->push(CurlTransfer::Failed{*error});
        deliverLater();
        return;
    }
    CurlMulti::main().add(*transfer_, [self = shared_from_this()] { self->deliverEvents(); });
}

void NSURLConnection::cancel() {
    cancelled_ = true;
    if (!NSRunLoop::isMainThread()) {
        DispatchQueue::main()->async([self = shared_from_this()] { self->stop(); });
        return;
    }
    stop();
}

void NSURLConnection::stop() {
    auto self = shared_from_this();   // CurlMulti may hold the last reference
    ended_ = true;
    if (transfer_) {
        CurlMulti::main().remove(*transfer_);
        transfer_.reset();
    }
    delegate_.reset();
}

void NSURLConnection::deliverEvents() {
    // A delegate that pumps the run loop from a callback would otherwise get later events before the
    // one it is handling returns; the loop below picks them up in order instead.
    if (delivering_) return;
    auto self = shared_from_this();
    delivering_ = true;
    while (!cancelled_ && !ended_ && transfer_) {
        std::optional<CurlTransfer::Event> event = transfer_->takeEvent();
        if (!event) break;
        std::visit(Overloaded{
                       [&](CurlTransfer::Response& e) {
                           response_ = e.response;
                           body_.clear();
                           gathering_ = !answeredFromCache_ && mayBeCached(request_, e.response) &&
                                        (e.response.expectedContentLength() < 0 ||
                                         fitsTheCache(static_cast<size_t>(e.response.expectedContentLength())));
                           if (delegate_) delegate_->didReceiveResponse(*this, e.response);
                       },
                       [&](CurlTransfer::Data& e) {
                           if (gathering_) {
                               body_.insert(body_.end(), e.bytes.begin(), e.bytes.end());
                               if (!fitsTheCache(body_.size())) {
                                   gathering_ = false;
                                   NSData().swap(body_);
                               }
                           }
                           if (delegate_) delegate_->didReceiveData(*this, e.bytes);
                       },
                       [&](CurlTransfer::SentBody& e) {
                           if (delegate_)
                               delegate_->didSendBodyData(*this, e.bytesWritten, e.totalBytesWritten,
                                                          e.totalBytesExpectedToWrite);
                       },
                       [&](CurlTransfer::Finished&) {
                           offerToCache();
                           if (cancelled_) return;
                           auto delegate = std::move(delegate_);
                           ended_ = true;
                           if (delegate) delegate->connectionDidFinishLoading(*this);
                       },
                       [&](CurlTransfer::Failed& e) {
                           auto delegate = std::move(delegate_);
                           ended_ = true;
                           if (delegate) delegate->didFailWithError(*this, e.error);
                       },
                   },
                   *event);
    }
    delivering_ = false;
    if (ended_) transfer_.reset();
}

void NSURLConnection::offerToCache() {
    if (!gathering_ || !response_) return;
    gathering_ = false;
    NSCachedURLResponse proposed(*response_, std::move(body_));
    std::optional<NSCachedURLResponse> chosen = delegate_ ? delegate_->willCacheResponse(*this, proposed) : proposed;
    if (chosen && !cancelled_) NSURLCache::sharedURLCache()->storeCachedResponse(*chosen, request_);
}

// --- Synchronous loading ----------------------------------------------------------------------------

std::optional<NSData> NSURLConnection::sendSynchronousRequest(const NSURLRequest& request,
                                                              std::optional<NSHTTPURLResponse>* response,
                                                              std::optional<NSError>* error) {
    if (response) response->reset();
    if (error) error->reset();
    CurlTransfer transfer(request);

    CacheAnswer fromCache = consultCache(request);
    if (fromCache.cached) {
        if (response) *response = fromCache.cached->response();
        return fromCache.cached->data();
    }
    if (!fromCache.mayLoad) {
        if (error) *error = transfer.errorWithCode(NSURLErrorResourceUnavailable);
        return std::nullopt;
    }
    if (auto failure = transfer.open(defaultUserAgent())) {
        if (error) *error = *failure;
        return std::nullopt;
    }

    // A multi handle of this call's own, polled on this thread: curl's waits and the idle time-out
    // are both served by one blocking poll.
    CURLM* multi = curl_multi_init();
    curl_multi_add_handle(multi, transfer.handle());
    for (bool done = false; !done;) {
        int running = 0;
        curl_multi_perform(multi, &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            transfer.completed(message->data.result);
            done = true;
        }
        if (done) break;
        auto idleLeft = transfer.deadline() - CurlTransfer::Clock::now();
        if (idleLeft <= CurlTransfer::Clock::duration::zero()) {
            transfer.timedOut();
            break;
        }
        long wait = static_cast<long>(std::chrono::ceil<std::chrono::milliseconds>(idleLeft).count());
        long curlWait = -1;
        curl_multi_timeout(multi, &curlWait);
        if (curlWait >= 0) wait = std::min(wait, curlWait);
        curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::min(wait, 60L * 60 * 1000)), nullptr);
    }
    curl_multi_remove_handle(multi, transfer.handle());
    curl_multi_cleanup(multi);

    NSData body;
    std::optional<NSHTTPURLResponse> answer;
    std::optional<NSData> result;
    while (auto event = transfer.takeEvent()) {
        std::visit(Overloaded{
                       [&](CurlTransfer::Response& e) { answer = e.response; },
                       [&](CurlTransfer::Data& e) { body.insert(body.end(), e.bytes.begin(), e.bytes.end()); },
                       [&](CurlTransfer::SentBody&) {},
                       [&](CurlTransfer::Finished&) {
                           if (answer && mayBeCached(request, *answer) && fitsTheCache(body.size())) {
                               NSURLCache::sharedURLCache()->storeCachedResponse(NSCachedURLResponse(*answer, body), request);
                           }
                           result = std::move(body);
                       },
                       [&](CurlTransfer::Failed& e) {
                           if (error) *error = e.error;
                       },
                   },
                   *event);
    }
    if (response) *response = answer;
    return result;
}

// --- User agent -------------------------------------------------------------------------------------

std::string NSURLConnection::defaultUserAgent() {
    std::lock_guard lock(userAgentMutex());
    auto& agent = installedUserAgent();
    if (!agent) {
        auto bundle = NSBundle::mainBundle();
        std::string name = bundle->objectForInfoDictionaryKey("CFBundleName").stringValue();
        if (name.empty()) name = bundle->objectForInfoDictionaryKey("CFBundleExecutable").stringValue();
        if (name.empty()) name = program_invocation_short_name;
        std::string version = bundle->objectForInfoDictionaryKey("CFBundleVersion").stringValue();
        if (version.empty()) version = "1";
        agent = name + "/" + version + " CFNetwork/758.5.3 Darwin/15.6.0";
    }
    return *agent;
}

void NSURLConnection::setDefaultUserAgent(std::string userAgent) {
    std::lock_guard lock(userAgentMutex());
    installedUserAgent() = std::move(userAgent);
}

void NSURLConnection::resetDefaultUserAgent() {
    std::lock_guard lock(userAgentMutex());
    installedUserAgent().reset();
}
