#include "platform/uikit/WebResourceLoad.h"

#include <algorithm>

#include "platform/foundation/NSCachedURLResponse.h"
#include "platform/foundation/NSHTTPURLResponse.h"

void WebResourceLoad::didReceiveResponse(NSURLConnection& connection, const NSHTTPURLResponse& response) {
    whole_.reset();
    body_.clear();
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
    // Room for the whole body where its length is told: grown as it came, a phone photo's few
    // megabytes were copied again at every doubling, on the main thread.
    const long long expected = response.expectedContentLength();
    if (expected > 0) body_.reserve(static_cast<size_t>(std::min<long long>(expected, static_cast<long long>(most_))));
}

void WebResourceLoad::didReceiveData(NSURLConnection& connection, const std::shared_ptr<const NSData>& data) {
    auto owner = owner_.lock();
    if (!owner) return;
    // Its owner may cancel the load, which lets this delegate go, while it is told.
    const auto keepAlive = shared_from_this();
    if (gathered() + data->size() > most_) {
        connection.cancel();
        owner->loadFailed(url_, ask_, true);
        return;
    }
    if (!whole_ && body_.empty()) {
        whole_ = data;
    } else {
        if (whole_) {
            body_.append(whole_->data(), whole_->data() + whole_->size());
            whole_.reset();
        }
        body_.append(data->data(), data->data() + data->size());
    }
    owner->loadCameOn(url_, ask_, data->size());
}

std::optional<NSCachedURLResponse> WebResourceLoad::willCacheResponse(NSURLConnection&, const NSCachedURLResponse& proposed) {
    if (!picture_) return proposed;
    // The page keeps the bytes itself, within its budget: a copy in the cache's memory would be the
    // same bytes twice, outside it.
    return NSCachedURLResponse(proposed.response(), proposed.sharedData(), proposed.userInfo(), NSURLCacheStorageAllowedOnDiskOnly);
}

void WebResourceLoad::connectionDidFinishLoading(NSURLConnection&) {
    auto owner = owner_.lock();
    if (!owner) return;
    owner->loadArrived(url_, ask_, whole_ ? std::move(whole_) : std::make_shared<const NSData>(body_.take()));
}

void WebResourceLoad::didFailWithError(NSURLConnection&, const NSError&) {
    if (auto owner = owner_.lock()) owner->loadFailed(url_, ask_, false);
}
