/*
 * Sends one GET to the configured base address and hands the collected body, or nullopt on
 * failure, to a completion. The request object is the connection's delegate: it gathers the chunks
 * in data_, and each ending goes through finish.
 */
#include "account/WeChatOpenRequest.h"

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "platform/foundation/NSURLConnection.h"
#include "platform/foundation/NSURLRequest.h"
#include "platform/foundation/Settings.h"

namespace {

constexpr double kTimeout = 45;

}  // namespace

// Trailing slashes of the base are dropped so exactly one precedes the path. Items a=1 and b=2
// become "?a=1&b=2"; only values are encoded, and one that cannot be encoded is sent empty.
std::string WeChatOpenRequest::urlString(const std::string& path, const QueryItems& query) {
    std::string base = Settings::shared().string("wechat_open_api_base_url");
    while (!base.empty() && base.back() == '/') base.pop_back();
    std::string url = base + "/" + path;
    char separator = '?';
    for (const auto& [name, value] : query) {
        url += separator + name + "=" + KZLibraries::stringURIEncoding(value).value_or("");
        separator = '&';
    }
    return url;
}

void WeChatOpenRequest::get(const std::string& path, const QueryItems& query, Completion completion) {
    auto request = std::make_shared<WeChatOpenRequest>(std::move(completion));
    const auto url = NSURL::URLWithString(urlString(path, query));
    // Here the completion runs before get returns.
    if (!url) {
        request->finish(std::nullopt);
        return;
    }
    NSURLConnection::connectionWithRequest(NSURLRequest(url, NSURLRequestReloadIgnoringLocalCacheData, kTimeout),
                                           request);
}

// A new response starts the body over. The HTTP status is not examined.
void WeChatOpenRequest::didReceiveResponse(NSURLConnection& /*connection*/, const NSHTTPURLResponse& /*response*/) {
    data_.clear();
}

void WeChatOpenRequest::didReceiveData(NSURLConnection& /*connection*/, const NSData& data) {
    data_.insert(data_.end(), data.begin(), data.end());
}

std::optional<NSCachedURLResponse> WeChatOpenRequest::willCacheResponse(NSURLConnection& /*connection*/,
                                                                        const NSCachedURLResponse& /*proposed*/) {
    return std::nullopt;
}

void WeChatOpenRequest::connectionDidFinishLoading(NSURLConnection& /*connection*/) { finish(data_); }

void WeChatOpenRequest::didFailWithError(NSURLConnection& /*connection*/, const NSError& /*error*/) { finish(std::nullopt); }

// The completion is moved out first, so it runs at most once. Clearing data_ leaves the argument
// intact, as the optional holds its own bytes.
void WeChatOpenRequest::finish(const std::optional<NSData>& data) {
    Completion completion = std::move(completion_);
    completion_ = nullptr;
    data_.clear();
    if (completion) completion(data);
}
