#pragma once

#include <memory>
#include <optional>

#include "platform/foundation/NSCachedURLResponse.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSHTTPURLResponse.h"
#include "platform/foundation/NSURLRequest.h"
#include "platform/foundation/Value.h"

class NSURLConnection;

// What a connection tells its delegate, on the main thread, in this order: body-sent progress (for
// a request with a body), willSendRequest for each redirect, the response, the body in pieces, willCacheResponse (for an answer the
// URL cache could keep), then exactly one of connectionDidFinishLoading or didFailWithError. A
// failure may come at any point, after nothing or after some of the rest; after cancel nothing comes.
class NSURLConnectionDataDelegate {
public:
    virtual ~NSURLConnectionDataDelegate() = default;

    // A redirect: the request that follows it (the one before with the new URL, its header fields kept;
    // a POST answered 301, 302 or 303 goes on as a GET without its body) and the redirect's answer.
    // The request answered goes out instead; nothing stops there, and the redirect's own answer becomes
    // the response. By default the redirect is followed as it is.
    virtual std::optional<NSURLRequest> willSendRequest(NSURLConnection& /*connection*/, const NSURLRequest& request,
                                                        const std::optional<NSHTTPURLResponse>& /*redirectResponse*/) {
        return request;
    }
    virtual void didReceiveResponse(NSURLConnection& /*connection*/, const NSHTTPURLResponse& /*response*/) {}
    virtual void didReceiveData(NSURLConnection& /*connection*/, const NSData& /*data*/) {}
    // The same piece as the data object itself, which the delegate may keep as it is instead of
    // copying it (a body that comes in one piece, as a cached answer does). By default it is told as
    // the bytes above.
    virtual void didReceiveData(NSURLConnection& connection, const std::shared_ptr<const NSData>& data) {
        didReceiveData(connection, *data);
    }
    // expected: the body's full length.
    virtual void didSendBodyData(NSURLConnection& /*connection*/, long long /*bytesWritten*/,
                                 long long /*totalBytesWritten*/, long long /*totalBytesExpectedToWrite*/) {}
    // What the URL cache keeps of the answer: the proposal as it is by default; nothing keeps nothing.
    virtual std::optional<NSCachedURLResponse> willCacheResponse(NSURLConnection& /*connection*/,
                                                                 const NSCachedURLResponse& proposed) {
        return proposed;
    }
    virtual void connectionDidFinishLoading(NSURLConnection& /*connection*/) {}
    virtual void didFailWithError(NSURLConnection& /*connection*/, const NSError& /*error*/) {}
};
