#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/GatheredData.h"
#include "platform/foundation/NSCachedURLResponse.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSHTTPURLResponse.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSURLConnectionDataDelegate.h"
#include "platform/foundation/NSURLRequest.h"

class CurlTransfer;

// Loads one request over HTTP or HTTPS, on the main run loop, and tells its delegate what happens
// (see NSURLConnectionDataDelegate for the order). Redirects (301, 302, 303, 307, 308) are followed,
// each after the delegate's willSendRequest has had its say, and only the final answer is reported; certificates are verified; an HTTP error status is an
// answer like any other, not a failure. Transport failures are errors of NSURLErrorDomain.
//
// A GET may be answered from NSURLCache::sharedURLCache() as the request's cache policy allows, and
// a GET answered 2xx by the network is offered to it (through willCacheResponse) unless the answer
// says "no-store" or is larger than the cache keeps of one answer (NSURLCache::largestKept): only
// that much of a body is ever gathered for it. Under NSURLRequestUseProtocolCachePolicy a stored answer serves while it is
// fresh by its Cache-Control max-age or its Expires, counted on the app's clock from when it was
// stored; one without either is loaded again. The cache is read and written on a queue of its own,
// never on the main thread: an answer is stored a moment after the delegate hears the load finish,
// and a load started after that moment is answered from it.
//
// As on the phone, a running connection keeps itself and its delegate alive until it finishes,
// fails or is cancelled, so a caller need not hold it. Everything is reported on the main thread;
// start and cancel may be called from any thread (from elsewhere they take effect on the main one).
class NSURLConnection : public std::enable_shared_from_this<NSURLConnection> {
public:
    // Made and started.
    static std::shared_ptr<NSURLConnection> connectionWithRequest(const NSURLRequest& request,
                                                                  std::shared_ptr<NSURLConnectionDataDelegate> delegate);
    static std::shared_ptr<NSURLConnection> initWithRequest(const NSURLRequest& request,
                                                            std::shared_ptr<NSURLConnectionDataDelegate> delegate,
                                                            bool startImmediately = true);
    NSURLConnection(NSURLRequest request, std::shared_ptr<NSURLConnectionDataDelegate> delegate);
    ~NSURLConnection();

    // The app runs one loop, the main one, and its network sources are watched in every mode, so a
    // connection behaves as one scheduled in the common modes whatever mode is named here.
    void scheduleInRunLoop(NSRunLoop& runLoop, const NSRunLoopMode& mode);
    // Starts loading; the first report comes on a later turn of the main run loop. Once only.
    void start();
    // Stops loading; the delegate hears nothing more and is let go.
    void cancel();
    // Ours, as a session's task is suspended: the delegate hears nothing more, and the answer is read
    // no further (its time-out does not run), until resume; what had come meanwhile is told then.
    // Main thread only.
    void suspend();
    void resume();
    bool isSuspended() const { return suspended_; }

    const NSURLRequest& originalRequest() const { return request_; }

    // Loads on the calling thread, blocking it, on a curl handle of its own (never through the main
    // run loop), so it works on the main thread and on any other. Gives the body, with the response,
    // for any HTTP answer (a 404 included); nothing, with the error, for a transport failure. Uses
    // the shared URL cache as an asynchronous load does (without a delegate to ask).
    static std::optional<NSData> sendSynchronousRequest(const NSURLRequest& request,
                                                        std::optional<NSHTTPURLResponse>* response,
                                                        std::optional<NSError>* error);

    // The User-Agent of requests that do not set their own: "<bundle name>/<bundle version>
    // CFNetwork/758.5.3 Darwin/15.6.0", the form the phone's loader gives on the system the app
    // runs as. Callable from any thread.
    static std::string defaultUserAgent();
    static void setDefaultUserAgent(std::string userAgent);
    // Back to the agent made from the main bundle, made again on next use (the bundle may have moved).
    static void resetDefaultUserAgent();

    // The longest any request waits without progress, whatever its own time-out asks; 0 (the default)
    // leaves every request its own. Lets a test see a stalled peer time out in a moment rather than in
    // the app's 45 s. Taken when a request starts; callable from any thread.
    static double timeoutIntervalLimit();
    static void setTimeoutIntervalLimit(double seconds);
    // With true, a request to any host but this machine's own (localhost, 127.0.0.1, ::1) fails at
    // once as a host that cannot be found, without asking the resolver: tests reach nothing outside,
    // and no picture of a made-up host keeps a test waiting on a lookup. False (the default) loads
    // everything. Taken when a request starts; callable from any thread.
    static bool loadsOnlyLocalHosts();
    static void setLoadsOnlyLocalHosts(bool onlyLocal);

    // What the shared URL cache answers a request with: the stored answer its policy takes instead of
    // loading, if any, and whether the policy lets it load when there is none.
    struct CacheAnswer {
        std::optional<NSCachedURLResponse> cached;
        bool mayLoad = true;
    };

private:
    void begin();
    void answerFromCache(CacheAnswer fromCache);
    void stop();
    void deliverEvents();
    void offerToCache();
    // A redirect's answer: followed with the request the delegate answers (true), or not (false).
    bool followRedirect(const NSHTTPURLResponse& response);
    void startTransfer(const NSURLRequest& request);

    NSURLRequest request_;
    // The request of the hop under way: the original until a redirect is followed.
    NSURLRequest currentRequest_;
    long redirects_ = 0;
    // Owned while loading, as the phone's connection retains its delegate; let go when it ends.
    std::shared_ptr<NSURLConnectionDataDelegate> delegate_;
    std::unique_ptr<CurlTransfer> transfer_;
    std::atomic<bool> cancelled_ = false;
    std::atomic<bool> started_ = false;
    bool ended_ = false;
    bool delivering_ = false;
    bool suspended_ = false;
    // The answer, gathered for the URL cache while it may still be kept there.
    bool answeredFromCache_ = false;
    bool gathering_ = false;
    std::optional<NSHTTPURLResponse> response_;
    GatheredData body_;
};
