#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/GatheredData.h"
#include "platform/foundation/NSURLConnection.h"

class NSHTTPURLResponse;

// One ask of a page's picture or style sheet: gathers its answer, up to the most its owner takes,
// and tells its owner what came, naming the resource and the ask (a picture's address may be asked
// twice at once). Main thread only.
class WebResourceLoad : public NSURLConnectionDataDelegate, public std::enable_shared_from_this<WebResourceLoad> {
public:
    class Owner {
    public:
        virtual ~Owner() = default;
        // Its answer's head: the most of a body to gather, or nothing to stop it there.
        virtual std::optional<size_t> loadAnswered(const std::string& url, uint64_t ask, const NSHTTPURLResponse& response) = 0;
        virtual void loadCameOn(const std::string& url, uint64_t ask, size_t bytes) = 0;
        virtual void loadArrived(const std::string& url, uint64_t ask, std::shared_ptr<const NSData> body) = 0;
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
    size_t gathered() const { return whole_ ? whole_->size() : body_.size(); }

    std::weak_ptr<Owner> owner_;
    std::string url_;
    uint64_t ask_;
    size_t most_;
    bool picture_;
    // The body while it is a single piece, kept as it came: a cached answer's megabytes come as one,
    // and copying them cost the main thread a turn of its own. From a second piece on, gathered here.
    std::shared_ptr<const NSData> whole_;
    GatheredData body_;
};
