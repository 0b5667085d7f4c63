#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/device/CLLocation.h"
#include "platform/foundation/Value.h"
#include "service/BaseModel.h"

// The outside restaurant-queueing service: restaurants near a point or in a city, one restaurant with
// its queue types, taking a number, the member's numbers and cancelling one. It is not the chain's
// service: plain form posts to its own address, signed with a time stamp and a digest, answered with
// percent-encoded JSON. None of the pipeline's sealing, common headers or central handling applies.
//
// The application token and the signing secret are deployment settings ("queue_service_token",
// "queue_service_secret"); the secret only enters the digest and never leaves the device. Made for
// one call, like every service object. The response gets the decoded reply object, nil when the
// reply does not decode.
class QueueApi : public BaseModel {
public:
    // "queue/near/". The position always goes ("%f"); the master when given; the page from 0 on and the
    // page size from 1 on; a city name cut before its first "市"; the search text when not empty.
    std::shared_ptr<KZRequestOperation> nearQueueInfoWithMaster(const std::optional<std::string>& master,
                                                                CLLocationCoordinate2D coordinate, int32_t page,
                                                                int32_t pageSize, const std::string& cname,
                                                                const std::string& searchName, ResponseBlock resonse,
                                                                FailureBlock failure);
    // "queue/detail/": one restaurant and its queue types.
    std::shared_ptr<KZRequestOperation> shopDetailWithSid(const std::string& sid, ResponseBlock resonse,
                                                          FailureBlock failure);
    // "queue/req/": a number for the member at the restaurant; empty values are left out. The order id
    // and type are accepted and not sent.
    void reqQueueCodeWithSid(const std::string& sid, const std::string& orderId, const std::string& phone,
                             const std::string& peoples, const std::string& type, ResponseBlock resonse,
                             FailureBlock failure);
    // "queue/user/": the member's numbers, by mobile number. The ids are accepted and not sent.
    std::shared_ptr<KZRequestOperation> userQueueInfoWithOrderId(const std::string& orderId, const std::string& serialId,
                                                                 const std::string& phone, ResponseBlock resonse,
                                                                 FailureBlock failure);
    // "queue/cancel/": gives a number back, by the ids its record carries.
    void cancelQueueWithOrderId(const std::optional<std::string>& orderId, const std::optional<std::string>& serialId,
                                ResponseBlock resonse, FailureBlock failure);

    // Seconds since 1970, now.
    double timestamp() const;
    // The digest of a request sent at the time stamp: MD5 of the stamp's decimal text followed by the
    // secret, in lower-case hex.
    std::string signStringWithTimestamp(int64_t timestamp) const;
    // The queueing service's base address followed by the path.
    std::string urlStringWithPath(const std::string& path) const override;
    // Reply bytes to an object: UTF-8 text, percent-escapes undone, then JSON; nil where a step fails.
    static Value formatResponseData(const NSData& data);

private:
    std::shared_ptr<KZRequestOperation> post(const std::string& path, Value fields, ResponseBlock resonse,
                                             FailureBlock failure);
};
