#pragma once

#include <memory>

#include "platform/foundation/NSError.h"
#include "platform/foundation/Value.h"

class KZRequestOperation;

// Hears the requests an engine made with a delegate (get or post with a delegate, or
// requestOperationWithRequest with a delegate), on the main thread.
class KZRequestEngineDelegate {
public:
    virtual ~KZRequestEngineDelegate() = default;

    // The body as the engine's parser read it (nil when it could not).
    virtual void didFinishWithResponse(const std::shared_ptr<KZRequestOperation>& /*operation*/,
                                       const Value& /*object*/) {}
    virtual void didFailWithError(const std::shared_ptr<KZRequestOperation>& /*operation*/,
                                  const NSError& /*error*/) {}
    virtual void didDownloadBytes(const std::shared_ptr<KZRequestOperation>& /*operation*/,
                                  long long /*bytes*/, long long /*totalBytes*/,
                                  long long /*totalBytesExpected*/) {}
    virtual void didUploadBytes(const std::shared_ptr<KZRequestOperation>& /*operation*/,
                                long long /*bytes*/, long long /*totalBytes*/,
                                long long /*totalBytesExpected*/) {}
};
