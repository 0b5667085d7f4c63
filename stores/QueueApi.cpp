/*
 * Sends the queueing requests as form posts and turns the replies into objects. The request
 * methods gather their own fields in a dictionary and hand it with a path to post(). There the
 * token, the time stamp and its digest join the fields, and the engine gets two closures: one
 * decodes the body with formatResponseData() before calling the response block, the other passes
 * the error on. The object must be owned by a shared_ptr, because post() calls shared_from_this().
 */
#include "stores/QueueApi.h"

#include <cmath>
#include <utility>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/KZRequestEngine.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Settings.h"

namespace {

// Seconds truncated toward zero, within the 64-bit range whatever the clock says.
int64_t wholeSeconds(double seconds) {
    // Tested first, since comparisons with NaN are false and would let it through to the cast. An
    // infinite value also ends here as 0, not at one of the limits.
    if (!std::isfinite(seconds)) return 0;
    // The bounds lie a little inside the 64-bit limits (about 9.223e18), because converting a
    // double outside the integer's range is undefined behaviour.
    if (seconds >= 9.2e18) return INT64_MAX;
    if (seconds <= -9.2e18) return INT64_MIN;
    return static_cast<int64_t>(std::trunc(seconds));
}

// The service knows cities by their bare name: "上海市" is "上海".
std::string cityName(const std::string& cname) {
    // find() gives a byte offset, which is what substr() takes, so the multi-byte characters
    // before the suffix stay whole.
    const size_t suffix = cname.find("市");
    return suffix == std::string::npos ? cname : cname.substr(0, suffix);
}

}  // namespace

std::shared_ptr<KZRequestOperation> QueueApi::nearQueueInfoWithMaster(const std::optional<std::string>& master,
                                                                      CLLocationCoordinate2D coordinate, int32_t page,
                                                                      int32_t pageSize, const std::string& cname,
                                                                      const std::string& searchName, ResponseBlock resonse,
                                                                      FailureBlock failure) {
    Value fields = Value::mutableDictionary();
    // "%f" writes six decimals: 31.2304161 goes as "31.230416".
    fields.setObject(Value(NSString::stringWithFormat("%f", coordinate.latitude)), "lat");
    fields.setObject(Value(NSString::stringWithFormat("%f", coordinate.longitude)), "lng");
    // Only the presence of master counts: an empty string that was given is still sent, whereas an
    // empty city name or search text below means "not given".
    if (master) fields.setObject(Value(*master), "master");
    // Page 0 is a real page, so a caller leaves this field out with a negative number; for the
    // page size 0 is enough.
    if (page >= 0) fields.setObject(Value(NSString::stringWithFormat("%d", page)), "page");
    if (pageSize >= 1) fields.setObject(Value(NSString::stringWithFormat("%d", pageSize)), "pageSize");
    if (!cname.empty()) fields.setObject(Value(cityName(cname)), "cname");
    if (!searchName.empty()) fields.setObject(Value(searchName), "search");
    return post("queue/near/", fields, std::move(resonse), std::move(failure));
}

std::shared_ptr<KZRequestOperation> QueueApi::shopDetailWithSid(const std::string& sid, ResponseBlock resonse,
                                                                FailureBlock failure) {
    Value fields = Value::mutableDictionary();
    // Sent even when empty, unlike in reqQueueCodeWithSid().
    fields.setObject(Value(sid), "sid");
    return post("queue/detail/", fields, std::move(resonse), std::move(failure));
}

// The operation that post() returns is dropped, so the caller has no handle on the request and
// learns the outcome only through the two blocks.
void QueueApi::reqQueueCodeWithSid(const std::string& sid, const std::string& /*orderId*/, const std::string& phone,
                                   const std::string& peoples, const std::string& /*type*/, ResponseBlock resonse,
                                   FailureBlock failure) {
    Value fields = Value::mutableDictionary();
    if (!sid.empty()) fields.setObject(Value(sid), "sid");
    if (!phone.empty()) fields.setObject(Value(phone), "m");
    if (!peoples.empty()) fields.setObject(Value(peoples), "p");
    post("queue/req/", fields, std::move(resonse), std::move(failure));
}

std::shared_ptr<KZRequestOperation> QueueApi::userQueueInfoWithOrderId(const std::string& /*orderId*/,
                                                                       const std::string& /*serialId*/,
                                                                       const std::string& phone, ResponseBlock resonse,
                                                                       FailureBlock failure) {
    Value fields = Value::mutableDictionary();
    if (!phone.empty()) fields.setObject(Value(phone), "m");
    return post("queue/user/", fields, std::move(resonse), std::move(failure));
}

void QueueApi::cancelQueueWithOrderId(const std::optional<std::string>& orderId,
                                      const std::optional<std::string>& serialId, ResponseBlock resonse,
                                      FailureBlock failure) {
    // The ids are tested separately: with one missing, the request still goes out with the other.
    Value fields = Value::mutableDictionary();
    // The service spells the order id's field so.
    if (orderId) fields.setObject(Value(*orderId), "orderied");
    if (serialId) fields.setObject(Value(*serialId), "serialid");
    post("queue/cancel/", fields, std::move(resonse), std::move(failure));
}

double QueueApi::timestamp() const { return NSDate::date().timeIntervalSince1970; }

std::string QueueApi::signStringWithTimestamp(int64_t timestamp) const {
    const std::string secret = Settings::shared().string("queue_service_secret");
    return KZLibraries::MD5String(NSString::stringWithFormat("%lld%@", static_cast<long long>(timestamp), secret));
}

std::string QueueApi::urlStringWithPath(const std::string& path) const {
    return NSString::stringWithFormat("%@%@", Settings::shared().string("queue_service_base_url"), path);
}

Value QueueApi::formatResponseData(const NSData& data) {
    // The escapes are undone before parsing, as they may stand for the quotes and braces of the
    // JSON itself.
    const auto decoded = NSString::stringByRemovingPercentEncoding(std::string(data.begin(), data.end()));
    if (!decoded) return {};
    return KZLibraries::jsonObject(*decoded);
}

std::shared_ptr<KZRequestOperation> QueueApi::post(const std::string& path, Value fields, ResponseBlock resonse,
                                                   FailureBlock failure) {
    // One reading of the clock for both, so the digest always matches the stamp sent beside it.
    const int64_t t = wholeSeconds(timestamp());
    // These three join whatever the caller gathered. The digest depends only on the stamp and the
    // secret, so a new request field needs no change in the signing.
    fields.setObject(Value(Settings::shared().string("queue_service_token")), "token");
    fields.setObject(Value(NSString::stringWithFormat("%lld", static_cast<long long>(t))), "t");
    fields.setObject(Value(signStringWithTimestamp(t)), "sn");

    auto engine = KZRequestEngine::engine();
    engine->responseParser()->setForamt(2);
    // The success closure holds a strong self, so this object lives as long as that closure does,
    // even when the caller kept no reference to it.
    return engine->post(
        urlStringWithPath(path), fields,
        [self = std::static_pointer_cast<QueueApi>(shared_from_this()), resonse = std::move(resonse)](
            const std::shared_ptr<KZRequestOperation>&, const Value& body) {
            // A reply that does not decode still arrives here, as nil, and not through the failure
            // block, so the caller has to check for it. Either block may be left empty.
            if (resonse) resonse(formatResponseData(body.dataValue()));
        },
        [failure = std::move(failure)](const std::shared_ptr<KZRequestOperation>&, const NSError& error) {
            if (failure) failure(error);
        });
}
