#include "platform/foundation/NSURLConnection.h"

#include <algorithm>
#include <atomic>
#include <curl/curl.h>
#include <mutex>

#include "platform/foundation/CurlMulti.h"
#include "platform/foundation/CurlTransfer.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSRunLoop.h"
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

// One queue for every read and write of the shared URL cache made for an asynchronous load.
std::shared_ptr<DispatchQueue> cacheQueue() {
    // Never destroyed: stores may still be queued while the process exits.
    static auto* queue = new std::shared_ptr<DispatchQueue>(DispatchQueue::serial("url-cache"));
    return *queue;
}

bool mayConsultCache(const NSURLRequest& request) {
    return isGET(request) && request.cachePolicy() != NSURLRequestReloadIgnoringLocalCacheData;
}

// The stored answer that the request's cache policy takes instead of loading, if any; and whether
// the policy lets it load when there is none.
NSURLConnection::CacheAnswer consultCache(const NSURLRequest& request) {
    if (!mayConsultCache(request)) return {};
    auto cached = NSURLCache::sharedURLCache()->cachedResponseForRequest(request);
    switch (request.cachePolicy()) {
    case NSURLRequestReturnCacheDataElseLoad: return {cached, true};
    case NSURLRequestReturnCacheDataDontLoad: return {cached, false};
    default: return cached && cached->isFresh() ? NSURLConnection::CacheAnswer{cached, true} : NSURLConnection::CacheAnswer{};
    }
}

bool mayBeCached(const NSURLRequest& request, const NSHTTPURLResponse& response) {
    if (!isGET(request) || response.statusCode() < 200 || response.statusCode() > 299) return false;
    auto directives = response.cacheControlDirectives();
    return std::find(directives.begin(), directives.end(), "no-store") == directives.end();
}

bool isRedirect(const NSHTTPURLResponse& response) {
    switch (response.statusCode()) {
        case 301:
        case 302:
        case 303:
        case 307:
        case 308: return true;
        default: return false;
    }
}

// The address a Location names, resolved against the address that answered with it.
std::optional<NSURL> resolvedLocation(const std::optional<NSURL>& base, const std::string& location) {
    CURLU* url = curl_url();
    if (!url) return std::nullopt;
    std::optional<NSURL> resolved;
    const bool baseSet = !base || curl_url_set(url, CURLUPART_URL, base->absoluteString().c_str(), 0) == CURLUE_OK;
    if (baseSet && curl_url_set(url, CURLUPART_URL, location.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
        char* text = nullptr;
        if (curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK && text) {
            resolved = NSURL::URLWithString(text);
            curl_free(text);
        }
    }
    curl_url_cleanup(url);
    return resolved;
}

// The request a redirect leads to, as the phone's loader makes it: the same fields at the new address;
// a 303, and a 301 or 302 of a POST, go on as a GET without the body and what describes it.
NSURLRequest redirectedRequest(const NSURLRequest& before, const NSURL& to, NSInteger status) {
    NSURLRequest next = before;
    next.setURL(to);
    const std::string& method = before.HTTPMethod();
    if ((status == 303 && method != "HEAD") || ((status == 301 || status == 302) && method == "POST")) {
        next.setHTTPMethod("GET");
        next.setHTTPBody(NSData());
        next.setValue(std::nullopt, "Content-Type");
        next.setValue(std::nullopt, "Content-Length");
    }
    return next;
}

// More than the cache keeps of one answer is not worth gathering: the body would be held twice while
// it comes (its delegate gathers it too) for nothing.
bool fitsTheCache(size_t bytes) { return bytes <= NSURLCache::sharedURLCache()->largestKept(); }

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
    : request_(std::move(request)), currentRequest_(request_), delegate_(std::move(delegate)) {}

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
    if (!mayConsultCache(request_)) {
        startTransfer(request_);
        return;
    }
    // The stored answer may be on disk, megabytes of a photo: it is read on the cache's own queue,
    // where answers are also stored, so that a load started after another finished sees what it
    // stored, and the main thread never waits on a file.
    cacheQueue()->async([self = shared_from_this(), request = request_] {
        CacheAnswer fromCache = consultCache(request);
        DispatchQueue::main()->async([self, fromCache = std::move(fromCache)]() mutable {
            self->answerFromCache(std::move(fromCache));
        });
    });
}

void NSURLConnection::answerFromCache(CacheAnswer fromCache) {
    if (cancelled_ || ended_) return;
    if (fromCache.cached) {
        answeredFromCache_ = true;
        transfer_->push(CurlTransfer::Response{fromCache.cached->response()});
        if (!fromCache.cached->data().empty()) transfer_->push(CurlTransfer::Data{.bytes = {}, .stored = fromCache.cached->sharedData()});
        transfer_->push(CurlTransfer::Finished{});
        deliverEvents();
        return;
    }
    if (!fromCache.mayLoad) {
        transfer_->push(CurlTransfer::Failed{transfer_->errorWithCode(NSURLErrorResourceUnavailable)});
        deliverEvents();
        return;
    }
    startTransfer(request_);
}

void NSURLConnection::startTransfer(const NSURLRequest& request) {
    if (transfer_ && transfer_->handle()) CurlMulti::main().remove(*transfer_);
    currentRequest_ = request;
    transfer_ = std::make_unique<CurlTransfer>(request);
    // Redirects are followed here, so that the delegate has its say over each.
    transfer_->setFollowsRedirects(false);
    if (auto error = transfer_->open(defaultUserAgent())) {
        transfer_->push(CurlTransfer::Failed{*error});
        DispatchQueue::main()->async([self = shared_from_this()] { self->deliverEvents(); });
        return;
    }
    CurlMulti::main().add(*transfer_, [self = shared_from_this()] { self->deliverEvents(); });
    // Suspended while the cache was asked: the transfer starts held.
    if (suspended_) CurlMulti::main().hold(*transfer_, true);
}

bool NSURLConnection::followRedirect(const NSHTTPURLResponse& response) {
    if (answeredFromCache_ || !isRedirect(response)) return false;
    const std::optional<std::string> location = response.valueForHTTPHeaderField("Location");
    const auto target = location ? resolvedLocation(currentRequest_.URL(), *location) : std::nullopt;
    if (!target) return false;
    if (++redirects_ > CurlTransfer::kMaximumRedirects) {
        const NSError error = transfer_->errorWithCode(NSURLErrorHTTPTooManyRedirects);
        auto delegate = std::move(delegate_);
        ended_ = true;
        if (delegate) delegate->didFailWithError(*this, error);
        return true;
    }
    const NSURLRequest next = redirectedRequest(currentRequest_, *target, response.statusCode());
    // The delegate may cancel this connection, or let it and itself go, while it answers.
    const auto delegate = delegate_;
    const std::optional<NSURLRequest> chosen = delegate ? delegate->willSendRequest(*this, next, response) : next;
    if (cancelled_ || ended_) return true;
    if (!chosen) return false;
    startTransfer(*chosen);
    return true;
}

void NSURLConnection::cancel() {
    cancelled_ = true;
    if (!NSRunLoop::isMainThread()) {
        DispatchQueue::main()->async([self = shared_from_this()] { self->stop(); });
        return;
    }
    stop();
}

void NSURLConnection::suspend() {
    if (suspended_ || cancelled_ || ended_) return;
    suspended_ = true;
    if (transfer_ && transfer_->handle()) CurlMulti::main().hold(*transfer_, true);
}

void NSURLConnection::resume() {
    if (!suspended_) return;
    suspended_ = false;
    if (cancelled_ || ended_) return;
    if (transfer_ && transfer_->handle()) CurlMulti::main().hold(*transfer_, false);
    // What came before it was held is told on the next turn, as anything that comes.
    DispatchQueue::main()->async([self = shared_from_this()] { self->deliverEvents(); });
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
    // A body of megabytes comes as hundreds of pieces in one turn: once the turn has run long, the
    // rest are delivered on the next.
    bool delivered = false;
    while (!cancelled_ && !ended_ && !suspended_ && transfer_) {
        if (delivered && NSRunLoop::mainRunLoop().turnIsLong()) {
            DispatchQueue::main()->async([self] { self->deliverEvents(); });
            break;
        }
        delivered = true;
        std::optional<CurlTransfer::Event> event = transfer_->takeEvent();
        if (!event) break;
        std::visit(Overloaded{
                       [&](CurlTransfer::Response& e) {
                           if (followRedirect(e.response)) return;
                           response_ = e.response;
                           body_.clear();
                           gathering_ = !answeredFromCache_ && mayBeCached(request_, e.response) &&
                                        (e.response.expectedContentLength() < 0 ||
                                         fitsTheCache(static_cast<size_t>(e.response.expectedContentLength())));
                           // Grown as it came, a body of megabytes was copied again at every doubling.
                           if (gathering_ && e.response.expectedContentLength() > 0)
                               body_.reserve(static_cast<size_t>(e.response.expectedContentLength()));
                           if (delegate_) delegate_->didReceiveResponse(*this, e.response);
                       },
                       [&](CurlTransfer::Data& e) {
                           if (gathering_) {
                               body_.append(e.piece().data(), e.piece().data() + e.piece().size());
                               if (!fitsTheCache(body_.size())) {
                                   gathering_ = false;
                                   body_.clear();
                               }
                           }
                           if (!delegate_) return;
                           // Handed over as the piece itself: a delegate that keeps it whole copies nothing.
                           const std::shared_ptr<const NSData> piece =
                               e.stored ? e.stored : std::make_shared<const NSData>(std::move(e.bytes));
                           delegate_->didReceiveData(*this, piece);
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
    NSCachedURLResponse proposed(*response_, body_.take());
    std::optional<NSCachedURLResponse> chosen = delegate_ ? delegate_->willCacheResponse(*this, proposed) : proposed;
    if (!chosen || cancelled_) return;
    // Written on the cache's queue, off the main thread; the cache installed now is the one kept in.
    cacheQueue()->async([cache = NSURLCache::sharedURLCache(), chosen = std::move(*chosen), request = request_] {
        cache->storeCachedResponse(chosen, request);
    });
}

// --- Synchronous loading ----------------------------------------------------------------------------

std::optional<NSData> NSURLConnection::sendSynchronousRequest(const NSURLRequest& request,
                                                              std::optional<NSHTTPURLResponse>* response,
                                                              std::optional<NSError>* error) {
    if (response) response->reset();
    if (error) error->reset();
    CurlTransfer transfer(request);

    NSURLConnection::CacheAnswer fromCache = consultCache(request);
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
                       [&](CurlTransfer::Data& e) { body.insert(body.end(), e.piece().begin(), e.piece().end()); },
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

// --- Time-out limit ---------------------------------------------------------------------------------

namespace {
std::atomic<double>& installedTimeoutLimit() {
    static std::atomic<double> limit{0};
    return limit;
}
}  // namespace

double NSURLConnection::timeoutIntervalLimit() { return installedTimeoutLimit().load(); }

void NSURLConnection::setTimeoutIntervalLimit(double seconds) { installedTimeoutLimit().store(std::max(0.0, seconds)); }

namespace {
std::atomic<bool>& installedOnlyLocalHosts() {
    static std::atomic<bool> onlyLocal{false};
    return onlyLocal;
}
}  // namespace

bool NSURLConnection::loadsOnlyLocalHosts() { return installedOnlyLocalHosts().load(); }

void NSURLConnection::setLoadsOnlyLocalHosts(bool onlyLocal) { installedOnlyLocalHosts().store(onlyLocal); }
