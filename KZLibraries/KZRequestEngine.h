#pragma once

#include <functional>
#include <memory>
#include <string>

#include "KZLibraries/KZRequestBuilder.h"
#include "KZLibraries/KZRequestEngineDelegate.h"
#include "KZLibraries/KZRequestOperation.h"
#include "KZLibraries/KZRequestOperationDelegate.h"
#include "KZLibraries/KZResponseParser.h"
#include "platform/device/Reachability.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/Value.h"

class UIImage;

// Posted on the main thread whenever the number of requests in the shared queue changes. Its object
// is a `const Value*`, the number of requests, valid while the notification is delivered.
extern const std::string kKZRequestEngineOperationCountChanged;   // "kKZRequestEngineOperationCountChanged"

// The front door of the kit's HTTP layer. A caller makes an engine, sets headers on its builder and
// the format of its parser, and calls a request method: the engine builds the request, wraps it in
// a KZRequestOperation and puts it on the one request queue that every engine shares. Callbacks come
// on the main thread.
//
// An engine need not be kept: each of its requests keeps it until the request has ended. The shared
// queue runs 6 requests at once until a reachability monitor reports a change; then Wi-Fi means 6,
// mobile data 2 (0, holding every request, in Wi-Fi-only mode), and a lost network keeps the width.
// Engine methods are for the main thread.
class KZRequestEngine : public KZRequestOperationDelegate, public std::enable_shared_from_this<KZRequestEngine> {
    struct Token {
        explicit Token() = default;
    };

public:
    // (operation, the body as the parser read it: a mutable JSON container for format 0, nil when
    // the body is not JSON, the bytes as data for any other format)
    using SuccessBlock = std::function<void(const std::shared_ptr<KZRequestOperation>& operation, const Value& object)>;
    using ImageSuccessBlock = std::function<void(const std::shared_ptr<KZRequestOperation>& operation,
                                                 const std::shared_ptr<UIImage>& image)>;
    using FailureBlock = KZRequestOperation::FailureBlock;
    // (bytes written, total bytes written, total bytes expected)
    using UploadProgressBlock = KZRequestOperation::ProgressBlock;

    static std::shared_ptr<KZRequestEngine> engine();
    // Between tests: every request of the shared queue cancelled, and the queue as wide as at its start.
    // Requests already running end on the main run loop, which must be pumped until the queue is empty.
    static void resetForTesting();
    explicit KZRequestEngine(Token);
    ~KZRequestEngine() override;
    KZRequestEngine(const KZRequestEngine&) = delete;
    KZRequestEngine& operator=(const KZRequestEngine&) = delete;

    // Requests, each queued at once; the operation is returned to cancel it, ask isExecuting() or
    // become its delegate. "GET" carries the parameters in the query, "POST" in a form body.
    std::shared_ptr<KZRequestOperation> get(const std::string& urlString, const Value& parameters,
                                            SuccessBlock success, FailureBlock failure);
    std::shared_ptr<KZRequestOperation> post(const std::string& urlString, const Value& parameters,
                                             SuccessBlock success, FailureBlock failure);
    // Multipart: the parameters as fields, then whatever the callback appends.
    std::shared_ptr<KZRequestOperation> post(const std::string& urlString, const Value& parameters,
                                             KZMultipartFormDataBlock appendsFormData, SuccessBlock success,
                                             FailureBlock failure);
    // Multipart with the file as the part "file".
    std::shared_ptr<KZRequestOperation> uploadFile(const std::string& urlString, const Value& parameters,
                                                   const NSURL& file, SuccessBlock success,
                                                   UploadProgressBlock progress, FailureBlock failure);
    // Multipart with the bytes as one "application/octet-stream" part.
    std::shared_ptr<KZRequestOperation> uploadData(const std::string& urlString, const Value& parameters,
                                                   const NSData& fileData, const std::string& name,
                                                   const std::string& fileName, SuccessBlock success,
                                                   UploadProgressBlock progress, FailureBlock failure);
    std::shared_ptr<KZRequestOperation> get(const NSURL& url, SuccessBlock success, FailureBlock failure);
    // Prepared but not queued: nothing happens until the caller queues or starts it. The success
    // callback gets the body as an image (nil when the bytes are not one).
    std::shared_ptr<KZRequestOperation> imageDownload(const std::string& urlString, ImageSuccessBlock success,
                                                      FailureBlock failure);
    // The delegate given becomes this engine's delegate, which hears what the request reports.
    std::shared_ptr<KZRequestOperation> get(const std::string& urlString, const Value& parameters,
                                            std::weak_ptr<KZRequestEngineDelegate> delegate);
    std::shared_ptr<KZRequestOperation> post(const std::string& urlString, const Value& parameters,
                                             std::weak_ptr<KZRequestEngineDelegate> delegate);

    // Building blocks; neither queues the operation.
    std::shared_ptr<KZRequestOperation> requestOperationWithRequest(const NSURLRequest& request, SuccessBlock success,
                                                                    FailureBlock failure);
    // The operation reports to this engine, which passes it on to its delegate (the one given, when
    // one is given).
    std::shared_ptr<KZRequestOperation> requestOperationWithRequest(const NSURLRequest& request,
                                                                    std::weak_ptr<KZRequestEngineDelegate> delegate);
    // An operation that is already queued, running or over is left alone.
    void enqueueOperation(const std::shared_ptr<KZRequestOperation>& operation);

    // The queue every engine shares.
    static NSOperationQueue& sharedRequestQueue();

    const std::shared_ptr<KZRequestBuilder>& requestBuilder() const { return requestBuilder_; }
    void setRequestBuilder(std::shared_ptr<KZRequestBuilder> builder) { requestBuilder_ = std::move(builder); }
    const std::shared_ptr<KZResponseParser>& responseParser() const { return responseParser_; }
    void setResponseParser(std::shared_ptr<KZResponseParser> parser) { responseParser_ = std::move(parser); }
    const std::shared_ptr<Reachability>& reachability() const { return reachability_; }
    void setReachability(std::shared_ptr<Reachability> reachability) { reachability_ = std::move(reachability); }
    std::weak_ptr<KZRequestEngineDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<KZRequestEngineDelegate> delegate) { delegate_ = std::move(delegate); }
    bool wifiOnlyMode() const { return wifiOnlyMode_; }
    void setWifiOnlyMode(bool wifiOnly) { wifiOnlyMode_ = wifiOnly; }

    // Sets the shared queue's width from the status of the monitor that posted (any monitor).
    void reachabilityChanged(const NSNotification& notification);

    // KZRequestOperationDelegate: passed on to the delegate, the body read by the parser.
    void didFinishWithResponse(const std::shared_ptr<KZRequestOperation>& operation,
                               const NSHTTPURLResponse& response, const NSData& receiveData) override;
    void didFailWithError(const std::shared_ptr<KZRequestOperation>& operation,
                          const NSError& error) override;
    void didDownloadBytes(const std::shared_ptr<KZRequestOperation>& operation, long long bytes,
                          long long totalBytes, long long totalBytesExpected) override;
    void didUploadBytes(const std::shared_ptr<KZRequestOperation>& operation, long long bytes,
                        long long totalBytes, long long totalBytesExpected) override;

private:
    void init();
    NSURLRequest requestWith(const std::string& urlString, const Value& parameters, const std::string& method);
    NSURLRequest multipartRequestWith(const std::string& urlString, const Value& parameters,
                                      const KZMultipartFormDataBlock& appendsFormData);
    std::shared_ptr<KZRequestOperation> enqueued(const NSURLRequest& request, SuccessBlock success,
                                                 FailureBlock failure, UploadProgressBlock progress = nullptr);
    Value parse(const NSHTTPURLResponse& response, const NSData& receiveData) const;

    std::shared_ptr<KZRequestBuilder> requestBuilder_ = KZRequestBuilder::builder();
    std::shared_ptr<KZResponseParser> responseParser_ = KZResponseParser::parser();
    std::shared_ptr<Reachability> reachability_ = Reachability::reachabilityForInternetConnection();
    std::weak_ptr<KZRequestEngineDelegate> delegate_;
    bool wifiOnlyMode_ = false;
};
