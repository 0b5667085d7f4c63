#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/NSURLConnectionDataDelegate.h"
#include "platform/foundation/Value.h"

class NSURLConnection;

// One plain GET of WeChat's open platform (the setting "wechat_open_api_base_url"), as the WeChat
// sign-in exchanges its code for a token and reads the profile. The query carries the app's secret
// and the user's token, so the request goes without the service's headers and neither reads nor
// fills the URL cache; every query value is escaped. The body comes back on the main thread, or
// nothing when the request failed. Main thread only.
class WeChatOpenRequest : public NSURLConnectionDataDelegate, public std::enable_shared_from_this<WeChatOpenRequest> {
public:
    using Completion = std::function<void(const std::optional<NSData>& data)>;
    using QueryItems = std::vector<std::pair<std::string, std::string>>;

    // Starts the request; the connection keeps it until it has answered.
    static void get(const std::string& path, const QueryItems& query, Completion completion);
    // The address of a path and its query.
    static std::string urlString(const std::string& path, const QueryItems& query);

    explicit WeChatOpenRequest(Completion completion) : completion_(std::move(completion)) {}

    void didReceiveResponse(NSURLConnection& connection, const NSHTTPURLResponse& response) override;
    void didReceiveData(NSURLConnection& connection, const NSData& data) override;
    std::optional<NSCachedURLResponse> willCacheResponse(NSURLConnection& connection,
                                                         const NSCachedURLResponse& proposed) override;
    void connectionDidFinishLoading(NSURLConnection& connection) override;
    void didFailWithError(NSURLConnection& connection, const NSError& error) override;

private:
    void finish(const std::optional<NSData>& data);

    Completion completion_;
    NSData data_;
};
