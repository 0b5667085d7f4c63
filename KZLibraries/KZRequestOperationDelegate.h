#pragma once

#include <memory>

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSHTTPURLResponse.h"
#include "platform/foundation/Value.h"

class KZRequestOperation;

// Told by a request operation, on the main thread, after its callbacks on success and before them
// on failure. A cancelled operation tells nothing.
class KZRequestOperationDelegate {
public:
    virtual ~KZRequestOperationDelegate() = default;

    // A status from 200 to 299, with the body as it came.
    virtual void didFinishWithResponse(const std::shared_ptr<KZRequestOperation>& operation,
                                       const NSHTTPURLResponse& response,
                                       const NSData& receiveData) = 0;
    // A transport failure, or a final status outside 200 to 299 (the status is the error's code).
    virtual void didFailWithError(const std::shared_ptr<KZRequestOperation>& operation,
                                  const NSError& error) = 0;

    // Each piece of the body: its size, the bytes received so far and the expected total (-1 when
    // the server did not say).
    virtual void didDownloadBytes(const std::shared_ptr<KZRequestOperation>& /*operation*/,
                                  long long /*bytes*/, long long /*totalBytes*/,
                                  long long /*totalBytesExpected*/) {}
    virtual void didUploadBytes(const std::shared_ptr<KZRequestOperation>& /*operation*/,
                                long long /*bytes*/, long long /*totalBytes*/,
                                long long /*totalBytesExpected*/) {}
};
