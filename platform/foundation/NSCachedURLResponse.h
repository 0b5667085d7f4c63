#pragma once

#include <memory>
#include <utility>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSHTTPURLResponse.h"
#include "platform/foundation/Value.h"

// Where a cached answer may be kept: the phone's three values, and one of ours, numbered well apart
// from them. NSURLCacheStorageAllowedOnDiskOnly keeps the answer in the disk part only, never in
// memory, for answers whose bytes the app already holds and counts elsewhere (a web page's pictures):
// stored, it replaces any earlier copy of the URL in memory, and read back from disk it stays there.
enum NSURLCacheStoragePolicy : NSUInteger {
    NSURLCacheStorageAllowed = 0,
    NSURLCacheStorageAllowedInMemoryOnly = 1,
    NSURLCacheStorageNotAllowed = 2,
    NSURLCacheStorageAllowedOnDiskOnly = 100,   // ours
};

// An answer as the URL cache keeps it: the response, its body and where it may be stored. A value;
// copies share the body.
class NSCachedURLResponse {
public:
    NSCachedURLResponse(NSHTTPURLResponse response, NSData data, Value userInfo = {},
                        NSURLCacheStoragePolicy storagePolicy = NSURLCacheStorageAllowed)
        : response_(std::move(response)),
          data_(std::make_shared<const NSData>(std::move(data))),
          userInfo_(std::move(userInfo)),
          storagePolicy_(storagePolicy) {}
    // Over bytes another answer already holds: the two share them, as two cached responses made over
    // one data object do on the phone.
    NSCachedURLResponse(NSHTTPURLResponse response, std::shared_ptr<const NSData> data, Value userInfo = {},
                        NSURLCacheStoragePolicy storagePolicy = NSURLCacheStorageAllowed)
        : response_(std::move(response)),
          data_(data ? std::move(data) : std::make_shared<const NSData>()),
          userInfo_(std::move(userInfo)),
          storagePolicy_(storagePolicy) {}

    const NSHTTPURLResponse& response() const { return response_; }
    const NSData& data() const { return *data_; }
    const std::shared_ptr<const NSData>& sharedData() const { return data_; }
    const Value& userInfo() const { return userInfo_; }
    NSURLCacheStoragePolicy storagePolicy() const { return storagePolicy_; }
    // When the cache took it, on the app's clock; how old a stored answer is, for freshness.
    NSDate storedAt() const { return storedAt_; }
    // Whether it may still serve a request of the protocol's cache policy: younger than its
    // Cache-Control max-age, else than its Expires (taken from its Date, else from storedAt()).
    // no-cache, no-store, a malformed max-age or neither lifetime make it stale.
    bool isFresh() const;

private:
    friend class NSURLCache;
    NSHTTPURLResponse response_;
    std::shared_ptr<const NSData> data_;
    Value userInfo_;
    NSURLCacheStoragePolicy storagePolicy_ = NSURLCacheStorageAllowed;
    NSDate storedAt_ = NSDate::date();
};
