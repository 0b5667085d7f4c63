#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "KZLibraries/KZRequestOperationDelegate.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSHTTPURLResponse.h"
#include "platform/foundation/NSOperation.h"
#include "platform/foundation/NSURLConnection.h"
#include "platform/foundation/NSURLConnectionDataDelegate.h"
#include "platform/foundation/NSURLRequest.h"

enum KZRequestOperationState : int64_t {
    KZRequestOperationStateReady = 1,
    KZRequestOperationStateExecuting = 2,
    KZRequestOperationStateFinished = 3,
};

// One HTTP exchange, run as a concurrent operation so that a queue can bound how many run at once.
// start() is called on a queue thread and hops to the main thread, where the connection runs; every
// callback and delegate call comes on the main thread.
//
// The exchange ends with exactly one of the two callbacks: success for a status from 200 to 299, and
// failure for a transport failure or any other final status (the status is the error's code, in
// NSURLErrorDomain, with the response headers as userInfo). A cancelled operation calls nothing, not
// even its delegate, and lets its callbacks go. Server certificates are checked as the platform
// always checks them; nothing here accepts a certificate the platform refuses.
class KZRequestOperation : public NSOperation, public NSURLConnectionDataDelegate {
public:
    using SuccessBlock = std::function<void(const std::shared_ptr<KZRequestOperation>& operation,
                                            const NSHTTPURLResponse& response, const NSData& receiveData)>;
    using FailureBlock =
        std::function<void(const std::shared_ptr<KZRequestOperation>& operation, const NSError& error)>;
    // (bytes in this piece, total so far, total expected: -1 when unknown)
    using ProgressBlock = std::function<void(long long bytes, long long totalBytes, long long totalBytesExpected)>;

    explicit KZRequestOperation(NSURLRequest request);
    KZRequestOperation(NSURLRequest request, SuccessBlock success, FailureBlock failure);
    ~KZRequestOperation() override;
    KZRequestOperation(const KZRequestOperation&) = delete;
    KZRequestOperation& operator=(const KZRequestOperation&) = delete;

    // A running exchange cannot be duplicated or archived: a copy is nothing.
    std::shared_ptr<KZRequestOperation> copy() const { return nullptr; }
    static bool supportsSecureCoding() { return true; }

    void setSuccessHandler(SuccessBlock success, FailureBlock failure);
    void setSuccessHandler(SuccessBlock success) { successBlock_ = std::move(success); }
    void setFailureHandler(FailureBlock failure) { failureBlock_ = std::move(failure); }
    void setDownloadProgressHandler(ProgressBlock progress) { downloadProgressBlock_ = std::move(progress); }
    void setUploadProgressHandler(ProgressBlock progress) { uploadProgressBlock_ = std::move(progress); }

    // NSOperation
    void start() override;
    void main() override { start(); }
    void cancel() override;
    bool isReady() const override { return state_ == KZRequestOperationStateReady && NSOperation::isReady(); }
    bool isExecuting() const override { return state_ == KZRequestOperationStateExecuting; }
    bool isFinished() const override { return state_ == KZRequestOperationStateFinished; }
    bool isAsynchronous() const override { return true; }

    int64_t state() const { return state_; }
    std::weak_ptr<KZRequestOperationDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<KZRequestOperationDelegate> delegate) { delegate_ = std::move(delegate); }

    const NSURLRequest& request() const { return request_; }
    void setRequest(NSURLRequest request) { request_ = std::move(request); }
    const std::optional<NSHTTPURLResponse>& response() const { return response_; }
    const NSData& receiveData() const { return receiveData_; }
    uint64_t downloadedBytesLength() const { return downloadedBytesLength_; }
    std::shared_ptr<NSURLConnection> connection() const;
    const SuccessBlock& successBlock() const { return successBlock_; }
    const FailureBlock& failureBlock() const { return failureBlock_; }
    const ProgressBlock& uploadProgressBlock() const { return uploadProgressBlock_; }
    const ProgressBlock& downloadProgressBlock() const { return downloadProgressBlock_; }

    // NSURLConnectionDataDelegate, on the main thread.
    // A redirect to another origin (scheme, host or port) goes on without the header fields this
    // request was given, but for its agent and body type: what was meant for one server (a session, a
    // signature) is not handed to whichever server it sends the request on to.
    std::optional<NSURLRequest> willSendRequest(NSURLConnection& connection, const NSURLRequest& request,
                                                const std::optional<NSHTTPURLResponse>& redirectResponse) override;
    void didReceiveResponse(NSURLConnection& connection, const NSHTTPURLResponse& response) override;
    void didReceiveData(NSURLConnection& connection, const NSData& data) override;
    void didSendBodyData(NSURLConnection& connection, long long bytesWritten, long long totalBytesWritten,
                         long long totalBytesExpectedToWrite) override;
    std::optional<NSCachedURLResponse> willCacheResponse(NSURLConnection& connection,
                                                         const NSCachedURLResponse& proposed) override;
    void connectionDidFinishLoading(NSURLConnection& connection) override;
    void didFailWithError(NSURLConnection& connection, const NSError& error) override;

private:
    std::shared_ptr<KZRequestOperation> self();
    // Moves forward only (ready, executing, finished) and tells the queue; returns whether it moved.
    bool setState(int64_t state);
    void startConnection();
    void requestFailureHandle(const std::optional<NSError>& error);
    void dropHandlers();

    std::atomic<int64_t> state_ = KZRequestOperationStateReady;
    NSURLRequest request_;
    std::optional<NSHTTPURLResponse> response_;
    NSData receiveData_;
    uint64_t downloadedBytesLength_ = 0;
    SuccessBlock successBlock_;
    FailureBlock failureBlock_;
    ProgressBlock uploadProgressBlock_;
    ProgressBlock downloadProgressBlock_;
    std::weak_ptr<KZRequestOperationDelegate> delegate_;

    // Guards the connection, which cancel() may reach from any thread.
    mutable std::mutex mutex_;
    std::shared_ptr<NSURLConnection> connection_;
};
