/*
 * Runs HTTP requests on one operation queue that all engines share. A call builds a request with
 * the engine's builder, or a default one, wraps it in an operation that reports to blocks or to a
 * delegate, and in most cases queues it. A finished body passes through the engine's parser before
 * the caller sees it, except for images. Reachability notifications widen or narrow the shared
 * queue, so one engine's reaction affects the requests of the others. Operations hold the engine
 * through their handlers, so it outlives its caller's reference while they need it.
 */
#include "KZLibraries/KZRequestEngine.h"

#include <stdexcept>

#include "platform/foundation/DispatchQueue.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIApplication.h"

const std::string kKZRequestEngineOperationCountChanged = "kKZRequestEngineOperationCountChanged";

namespace {

// How many requests may run at once on each kind of network. The Wi-Fi width is also the starting
// width, in force until a notification reports mobile data.
constexpr NSInteger kWiFiWidth = 6;
constexpr NSInteger kMobileDataWidth = 2;

// Count reports come on the main thread, where the activity indicator lives.
void operationCountChanged(NSUInteger count) {
    // The notification carries a pointer to this local value, so an observer must read the count
    // during the call and not keep the pointer.
    Value number(count);
    NSNotificationCenter::defaultCenter().postNotificationName(kKZRequestEngineOperationCountChanged, &number);
    // The indicator stays on from the first queued request until the count is back to zero.
    UIApplication::sharedApplication()->setNetworkActivityIndicatorVisible(count > 0);
}

}  // namespace

NSOperationQueue& KZRequestEngine::sharedRequestQueue() {
    static DispatchOnceToken once;
    static NSOperationQueue* queue = nullptr;   // lives as long as the process
    // The once token lets the first callers arrive on several threads and still creates a single
    // queue. The observer is attached in the same step, before anyone can add an operation, so no
    // count change is missed.
    dispatchOnce(once, [] {
        queue = new NSOperationQueue;
        queue->setMaxConcurrentOperationCount(kWiFiWidth);
        queue->addOperationCountObserver(operationCountChanged);
    });
    return *queue;
}

void KZRequestEngine::resetForTesting() {
    auto& queue = sharedRequestQueue();
    // Cancelling does not wait for running operations to end. The queue and its count observer
    // stay in place for the next user.
    queue.cancelAllOperations();
    queue.setMaxConcurrentOperationCount(kWiFiWidth);
}

std::shared_ptr<KZRequestEngine> KZRequestEngine::engine() {
    auto engine = std::make_shared<KZRequestEngine>(Token{});
    // A separate step because init uses shared_from_this, which works only once a shared_ptr owns
    // the object; the constructor would be too early.
    engine->init();
    return engine;
}

KZRequestEngine::KZRequestEngine(Token) {}

void KZRequestEngine::init() {
    // Creates the queue now if this is the first engine.
    sharedRequestQueue();
    // The notification centre keeps the callback. A strong reference in it would keep the engine
    // alive, and the destructor that removes the observer would never run.
    std::weak_ptr<KZRequestEngine> weak = weak_from_this();
    auto changed = [weak](const NSNotification& notification) {
        if (auto self = weak.lock()) self->reachabilityChanged(notification);
    };
    NSNotificationCenter::defaultCenter().addObserver(shared_from_this(), kReachabilityChangedNotification, nullptr,
                                                      changed);
    // The notifier starts off the calling thread. Holding self until startNotifier returns means
    // the destructor, which stops the monitor, cannot run before the start is done.
    DispatchQueue::global(DispatchQueue::Priority::Background)->async(
        [self = shared_from_this(), monitor = reachability_] { monitor->startNotifier(); });
}

// Reached only when neither a caller, nor an operation's handler, nor the background start above
// still holds the engine.
KZRequestEngine::~KZRequestEngine() {
    NSNotificationCenter::defaultCenter().removeObserver(this);
    if (reachability_) reachability_->stopNotifier();
}

void KZRequestEngine::reachabilityChanged(const NSNotification& notification) {
    // The cast is unchecked: whoever posts this notification must pass a Reachability as its
    // object, or null, which is ignored.
    const auto* monitor = static_cast<const Reachability*>(notification.object);
    if (!monitor) return;
    switch (monitor->currentReachabilityStatus()) {
    case ReachableViaWiFi: sharedRequestQueue().setMaxConcurrentOperationCount(kWiFiWidth); break;
    case ReachableViaWWAN:
        // In Wi-Fi-only mode the width drops to 0: running requests continue, but queued ones wait
        // until a Wi-Fi notification sets it back to 6. Otherwise mobile data gets 2.
        sharedRequestQueue().setMaxConcurrentOperationCount(wifiOnlyMode_ ? 0 : kMobileDataWidth);
        break;
    default: break;   // nothing to reach: what is queued waits at the width it had
    }
}

// --- Requests ----------------------------------------------------------------------------------------

NSURLRequest KZRequestEngine::requestWith(const std::string& urlString, const Value& parameters,
                                          const std::string& method) {
    // Without a builder of its own the engine makes a fresh default one for each request, so no
    // headers carry over between them.
    auto builder = requestBuilder_ ? requestBuilder_ : KZRequestBuilder::builder();
    // Passing nullptr for the error means that a failure to write the parameters is not reported;
    // the request goes on as the builder left it.
    auto request = builder->requestWithURLString(urlString, parameters, method, nullptr);
    // A request that could not be built still runs, and fails as one without a URL does.
    return request ? *request : NSURLRequest();
}

NSURLRequest KZRequestEngine::multipartRequestWith(const std::string& urlString, const Value& parameters,
                                                   const KZMultipartFormDataBlock& appendsFormData) {
    auto builder = requestBuilder_ ? requestBuilder_ : KZRequestBuilder::builder();
    auto request = builder->multipartFormRequestWithURLString(urlString, parameters, appendsFormData, "POST", nullptr);
    return request ? *request : NSURLRequest();
}

std::shared_ptr<KZRequestOperation> KZRequestEngine::enqueued(const NSURLRequest& request, SuccessBlock success,
                                                              FailureBlock failure, UploadProgressBlock progress) {
    auto operation = requestOperationWithRequest(request, std::move(success), std::move(failure));
    // The progress handler must be in place before queueing, because the operation may start as
    // soon as it is added.
    if (progress) operation->setUploadProgressHandler(std::move(progress));
    enqueueOperation(operation);
    return operation;
}

std::shared_ptr<KZRequestOperation> KZRequestEngine::get(const std::string& urlString, const Value& parameters,
                                                         SuccessBlock success, FailureBlock failure) {
    return enqueued(requestWith(urlString, parameters, "GET"), std::move(success), std::move(failure));
}

std::shared_ptr<KZRequestOperation> KZRequestEngine::post(const std::string& urlString, const Value& parameters,
                                                          SuccessBlock success, FailureBlock failure) {
    return enqueued(requestWith(urlString, parameters, "POST"), std::move(success), std::move(failure));
}

std::shared_ptr<KZRequestOperation> KZRequestEngine::post(const std::string& urlString, const Value& parameters,
                                                          KZMultipartFormDataBlock appendsFormData,
                                                          SuccessBlock success, FailureBlock failure) {
    // The form callback has already run when this returns, since the body is built here; only the
    // success and failure blocks are called later.
    return enqueued(multipartRequestWith(urlString, parameters, appendsFormData), std::move(success),
                    std::move(failure));
}

std::shared_ptr<KZRequestOperation> KZRequestEngine::uploadFile(const std::string& urlString, const Value& parameters,
                                                                const NSURL& file, SuccessBlock success,
                                                                UploadProgressBlock progress, FailureBlock failure) {
    // Capturing the file by reference works because the builder calls this lambda before
    // multipartRequestWith returns and does not keep it.
    auto request = multipartRequestWith(urlString, parameters, [&file](KZMultipartFormDataAppendProtocol& formData) {
        formData.appendPartWithFileURL(file, "file", nullptr);
    });
    return enqueued(request, std::move(success), std::move(failure), std::move(progress));
}

std::shared_ptr<KZRequestOperation> KZRequestEngine::uploadData(const std::string& urlString, const Value& parameters,
                                                                const NSData& fileData, const std::string& name,
                                                                const std::string& fileName, SuccessBlock success,
                                                                UploadProgressBlock progress, FailureBlock failure) {
    auto request = multipartRequestWith(urlString, parameters, [&](KZMultipartFormDataAppendProtocol& formData) {
        // The caller picks the field name here, whereas uploadFile always uses "file".
        formData.appendPartWithData(fileData, name, fileName);
    });
    return enqueued(request, std::move(success), std::move(failure), std::move(progress));
}

std::shared_ptr<KZRequestOperation> KZRequestEngine::get(const NSURL& url, SuccessBlock success, FailureBlock failure) {
    // Going back through the text form gives the request the same builder settings and headers as
    // the other calls.
    return enqueued(requestWith(url.absoluteString(), Value(), "GET"), std::move(success), std::move(failure));
}

std::shared_ptr<KZRequestOperation> KZRequestEngine::imageDownload(const std::string& urlString,
                                                                   ImageSuccessBlock success, FailureBlock failure) {
    // Unlike get and post, this operation is returned without being queued: nothing is loaded
    // until the caller hands it to enqueueOperation or starts it otherwise.
    auto operation = std::make_shared<KZRequestOperation>(requestWith(urlString, Value(), "GET"));
    operation->setSuccessHandler(
        [self = shared_from_this(), success = std::move(success)](const std::shared_ptr<KZRequestOperation>& op,
                                                                  const NSHTTPURLResponse&, const NSData& data) {
            // The bytes go straight to UIImage and bypass responseParser_. Without a success block
            // nothing is decoded.
            if (success) success(op, UIImage::imageWithData(data));
        },
        std::move(failure));
    return operation;
}

std::shared_ptr<KZRequestOperation> KZRequestEngine::get(const std::string& urlString, const Value& parameters,
                                                         std::weak_ptr<KZRequestEngineDelegate> delegate) {
    // The delegate is held weakly, so the caller must keep it alive to hear the outcome; once it
    // is gone, the forwarding methods below drop the events.
    auto operation = requestOperationWithRequest(requestWith(urlString, parameters, "GET"), std::move(delegate));
    enqueueOperation(operation);
    return operation;
}

std::shared_ptr<KZRequestOperation> KZRequestEngine::post(const std::string& urlString, const Value& parameters,
                                                          std::weak_ptr<KZRequestEngineDelegate> delegate) {
    auto operation = requestOperationWithRequest(requestWith(urlString, parameters, "POST"), std::move(delegate));
    enqueueOperation(operation);
    return operation;
}

std::shared_ptr<KZRequestOperation> KZRequestEngine::requestOperationWithRequest(const NSURLRequest& request,
                                                                                 SuccessBlock success,
                                                                                 FailureBlock failure) {
    auto operation = std::make_shared<KZRequestOperation>(request);
    // The success handler keeps the engine (and so its parser) until the exchange is over.
    operation->setSuccessHandler(
        [self = shared_from_this(), success = std::move(success)](const std::shared_ptr<KZRequestOperation>& op,
                                                                  const NSHTTPURLResponse& response,
                                                                  const NSData& data) {
            // Parsing happens only if there is a block to receive the result. The check is also
            // needed because calling an empty std::function throws.
            if (success) success(op, self->parse(response, data));
        },
        [failure = std::move(failure)](const std::shared_ptr<KZRequestOperation>& op, const NSError& error) {
            if (failure) failure(op, error);
        });
    return operation;
}

std::shared_ptr<KZRequestOperation> KZRequestEngine::requestOperationWithRequest(
    const NSURLRequest& request, std::weak_ptr<KZRequestEngineDelegate> delegate) {
    // An empty or expired delegate leaves the engine's present one in place, so callers may omit
    // it and rely on the one set earlier.
    if (!delegate.expired()) setDelegate(std::move(delegate));
    auto operation = std::make_shared<KZRequestOperation>(request);
    // An operation holds its delegate weakly; these handlers keep the engine until the exchange is
    // over, so that a caller need not keep it to be told.
    auto keep = shared_from_this();
    operation->setSuccessHandler([keep](const std::shared_ptr<KZRequestOperation>&, const NSHTTPURLResponse&,
                                        const NSData&) {},
                                 [keep](const std::shared_ptr<KZRequestOperation>&, const NSError&) {});
    // The operation reports to the engine, not to the caller's delegate. The forwarding methods
    // below pass each event on, which is where the parser gets its turn.
    operation->setDelegate(weak_from_this());
    return operation;
}

void KZRequestEngine::enqueueOperation(const std::shared_ptr<KZRequestOperation>& operation) {
    // Null is ignored, and so is an operation that has already started or ended, since each one
    // runs only once.
    if (!operation || operation->state() != KZRequestOperationStateReady) return;
    try {
        sharedRequestQueue().addOperation(operation);
    } catch (const std::invalid_argument&) {
        // Already in a queue: it runs there.
    }
}

Value KZRequestEngine::parse(const NSHTTPURLResponse& response, const NSData& receiveData) const {
    // A body the parser cannot read reaches the caller as nil; why is of no use to it.
    return responseParser_ ? responseParser_->parsingWith(response, receiveData, nullptr) : Value();
}

// --- Forwarding --------------------------------------------------------------------------------------

void KZRequestEngine::didFinishWithResponse(const std::shared_ptr<KZRequestOperation>& operation,
                                            const NSHTTPURLResponse& response,
                                            const NSData& receiveData) {
    // Locking keeps the delegate alive for the length of the call. If it has gone, the body is not
    // parsed at all.
    if (auto delegate = delegate_.lock())
        delegate->didFinishWithResponse(operation, parse(response, receiveData));
}

void KZRequestEngine::didFailWithError(const std::shared_ptr<KZRequestOperation>& operation,
                                       const NSError& error) {
    if (auto delegate = delegate_.lock()) delegate->didFailWithError(operation, error);
}

void KZRequestEngine::didDownloadBytes(const std::shared_ptr<KZRequestOperation>& operation,
                                       long long bytes, long long totalBytes,
                                       long long totalBytesExpected) {
    // Byte counts pass through unchanged, the expected total included.
    if (auto delegate = delegate_.lock())
        delegate->didDownloadBytes(operation, bytes, totalBytes, totalBytesExpected);
}

void KZRequestEngine::didUploadBytes(const std::shared_ptr<KZRequestOperation>& operation,
                                     long long bytes, long long totalBytes,
                                     long long totalBytesExpected) {
    if (auto delegate = delegate_.lock())
        delegate->didUploadBytes(operation, bytes, totalBytes, totalBytesExpected);
}
