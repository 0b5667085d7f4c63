#include "platform/uikit/WebResourceLoad.h"

#include <algorithm>

#include "platform/foundation/NSCachedURLResponse.h"
#include "platform/foundation/NSHTTPURLResponse.h"

void WebResourceLoad::didReceiveResponse(NSURLConnection& connection, const NSHTTPURLResponse& response) {
    body_.clear();
    auto owner = owner_.lock();
    if (!owner) return;
    // Cancelling lets this delegate go: it stays alive until the end of the call.
    const auto keepAlive = shared_from_this();
    const std::optional<size_t> most = owner->loadAnswered(url_, response);
    if (!most) {
        connection.cancel();
        return;
    }
    most_ = *most;
    // Room for the whole body where its length is told: grown as it came, a phone photo's few
    // megabytes were copied again at every doubling, on the main thread.
    const long long expected = response.expectedContentLength();
    if (expected > 0) body_.reserve(static_cast<size_t>(std::min<long long>(expected, static_cast<long long>(most_))));
}

void WebResourceLoad::didReceiveData(NSURLConnection& connection, const NSData& data) {
    auto owner = owner_.lock();
    if (!owner) return;
    // Its owner may cancel the load, which lets this delegate go, while it is told.
    const auto keepAlive = shared_from_this();
    if (body_.size() + data.size() > most_) {
        connection.cancel();
        owner->loadFailed(url_, true);
        return;
    }
    body_.insert(body_.end(), data.begin(), data.end());
    owner->loadCameOn(url_, data.size());
}

std::optional<NSCachedURLResponse> WebResourceLoad::willCacheResponse(NSURLConnection&, const NSCachedURLResponse& proposed) {
    if (!picture_) return proposed;
    // The page keeps the bytes itself, within its budget: a copy in the cache's memory would be the
    // same bytes twice, outside it.
    return NSCachedURLResponse(proposed.response(), proposed.data(), proposed.userInfo(), NSURLCacheStorageAllowedOnDiskOnly);
}

void WebResourceLoad::connectionDidFinishLoading(NSURLConnection&) {
    if (auto owner = owner_.lock()) owner->loadArrived(url_, std::move(body_));
}

void WebResourceLoad::didFailWithError(NSURLConnection&, const NSError&) {
    if (auto owner = owner_.lock()) owner->loadFailed(url_, false);
}
