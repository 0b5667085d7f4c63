/*
 * Puts together the parameters of the lottery requests and hands them to requestWithUrl, whose
 * operation goes back to the caller. Each request starts from the same member parameters and adds
 * the keys it needs, and the response and failure blocks are moved on without being called here.
 */
#include "coupons/WheelApi.h"

#include <cmath>
#include <utility>

#include "platform/foundation/NSString.h"

namespace {

// Ids are sent as decimal strings, so user 42 becomes "42". The dictionary is built anew for each
// call, which lets the callers add their own keys to it.
Value memberParameters(int64_t userId, const std::string& accessToken) {
    Value params = Value::mutableDictionary();
    params.setObject(Value(NSString::stringWithFormat("%lld", userId)), "user_id");
    if (!accessToken.empty()) params.setObject(Value(accessToken), "access_token");
    return params;
}

// A coordinate of 0 is one the device never reported; one that is no number at all is not sent either.
bool isKnown(double coordinate) { return coordinate != 0 && std::isfinite(coordinate); }

}  // namespace

std::shared_ptr<KZRequestOperation> WheelApi::wheelInfo(int64_t userId, const std::string& accessToken, int64_t wheelId,
                         const std::string& storeCode, double longitude, double latitude, ResponseBlock resonse,
                         FailureBlock failure) {
    Value params = memberParameters(userId, accessToken);
    params.setObject(Value(NSString::stringWithFormat("%lld", wheelId)), "lottery_id");
    if (!storeCode.empty()) params.setObject(Value(storeCode), "mall_id");
    // The position is sent as a pair or not at all: longitude 0 with latitude 51.5 adds neither
    // key.
    if (isKnown(longitude) && isKnown(latitude)) {
        // "%f" writes six decimals, so 2.5 is sent as "2.500000".
        params.setObject(Value(NSString::stringWithFormat("%f", longitude)), "lo");
        params.setObject(Value(NSString::stringWithFormat("%f", latitude)), "la");
    }
    return requestWithUrl(urlStringWithPath("lottery/activity"), params, std::move(resonse), std::move(failure));
}

std::shared_ptr<KZRequestOperation> WheelApi::wheelAction(int64_t userId, const std::string& accessToken, int64_t wheelId, ResponseBlock resonse,
                           FailureBlock failure) {
    Value params = memberParameters(userId, accessToken);
    params.setObject(Value(NSString::stringWithFormat("%lld", wheelId)), "lottery_id");
    return requestWithUrl(urlStringWithPath("lottery/lottery"), params, std::move(resonse), std::move(failure));
}

std::shared_ptr<KZRequestOperation> WheelApi::myPrizes(int64_t userId, const std::string& accessToken,
                                                       ResponseBlock resonse, FailureBlock failure) {
    // The list needs no key beyond the member parameters, so they are passed straight on.
    return requestWithUrl(urlStringWithPath("lottery/myaward"), memberParameters(userId, accessToken), std::move(resonse),
                   std::move(failure));
}

std::shared_ptr<KZRequestOperation> WheelApi::prizeDetail(int64_t userId, const std::string& accessToken,
                                                          int64_t logId, ResponseBlock resonse, FailureBlock failure) {
    Value params = memberParameters(userId, accessToken);
    params.setObject(Value(NSString::stringWithFormat("%lld", logId)), "log_id");
    return requestWithUrl(urlStringWithPath("lottery/award_detail"), params, std::move(resonse), std::move(failure));
}
