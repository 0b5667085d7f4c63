#include "platform/uikit/WebResourceLoad.h"

#include <algorithm>
#include <utility>

#include "platform/foundation/NSCachedURLResponse.h"
#include "platform/foundation/NSHTTPURLResponse.h"

void WebResourceLoad::didReceiveResponse(NSURLConnection& connection, const NSHTTPURLResponse& response) {
    received_ = 0;
    auto owner = owner_.lock();
    if (!owner) return;
    // Cancelling lets this delegate go: it stays alive until the end of the call.
    const auto keepAlive = shared_from_this();
    const std::optional<size_t> most = owner->loadAnswered(url_, ask_, response);
    if (!most) {
        connection.cancel();
        return;
    }
    most_ = *most;
}

void WebResourceLoad::didReceiveData(NSURLConnection& connection, const std::shared_ptr<const NSData>& data) {
    auto owner = owner_.lock();
    if (!owner) return;
    // Its owner may cancel the load, which lets this delegate go, while it is told.
    const auto keepAlive = shared_from_this();
    if (received_ + data->size() > most_) {
        connection.cancel();
        owner->loadFailed(url_, ask_, true);
        return;
    }
    const size_t from = std::exchange(received_, received_ + data->size());
    owner->loadCameOn(url_, ask_, from, data);
}

std::optional<NSCachedURLResponse> WebResourceLoad::willCacheResponse(NSURLConnection&, const NSCachedURLResponse& proposed) {
    if (!picture_) return proposed;
    // The page keeps the bytes itself, within its budget: a copy in the cache's memory would be the
    // same bytes twice, outside it.
    return NSCachedURLResponse(proposed.response(), proposed.sharedData(), proposed.userInfo(), NSURLCacheStorageAllowedOnDiskOnly);
}

void WebResourceLoad::connectionDidFinishLoading(NSURLConnection&) {
    if (auto owner = owner_.lock()) owner->loadArrived(url_, ask_, received_);
}

void WebResourceLoad::didFailWithError(NSURLConnection&, const NSError&) {
    if (auto owner = owner_.lock()) owner->loadFailed(url_, ask_, false);
}
