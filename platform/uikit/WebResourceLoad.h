#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NSURLConnection.h"

class NSHTTPURLResponse;

// One ask of a page's picture or style sheet: tells its owner what came of it, naming the resource and
// the ask (a picture's address may be asked more than once at once), each piece of the body as it came
// (the owner keeps the body, one for all the asks of its address), and stops an answer past the most
// its owner takes. Main thread only.
class WebResourceLoad : public NSURLConnectionDataDelegate, public std::enable_shared_from_this<WebResourceLoad> {
public:
    class Owner {
    public:
        virtual ~Owner() = default;
        // Its answer's head: the most of a body to take, or nothing to stop it there.
        virtual std::optional<size_t> loadAnswered(const std::string& url, uint64_t ask, const NSHTTPURLResponse& response) = 0;
        // The next piece of its body, `from` bytes into it.
        virtual void loadCameOn(const std::string& url, uint64_t ask, size_t from, const std::shared_ptr<const NSData>& data) = 0;
        // Its body is whole: `length` bytes, all told before.
        virtual void loadArrived(const std::string& url, uint64_t ask, size_t length) = 0;
        // forGood: past the most it takes. Otherwise it failed for the network (no answer, a reset, a
        // time-out, the connection closed before the body was whole).
        virtual void loadFailed(const std::string& url, uint64_t ask, bool forGood) = 0;
    };

    WebResourceLoad(std::weak_ptr<Owner> owner, std::string url, uint64_t ask, size_t most, bool picture)
        : owner_(std::move(owner)), url_(std::move(url)), ask_(ask), most_(most), picture_(picture) {}

    void didReceiveResponse(NSURLConnection& connection, const NSHTTPURLResponse& response) override;
    void didReceiveData(NSURLConnection& connection, const std::shared_ptr<const NSData>& data) override;
    std::optional<NSCachedURLResponse> willCacheResponse(NSURLConnection&, const NSCachedURLResponse& proposed) override;
    void connectionDidFinishLoading(NSURLConnection&) override;
    void didFailWithError(NSURLConnection&, const NSError&) override;

private:
    std::weak_ptr<Owner> owner_;
    std::string url_;
    uint64_t ask_;
    size_t most_;
    bool picture_;
    size_t received_ = 0;
};
