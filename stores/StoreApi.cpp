/*
 * Builds the requests for stores and delivery ranges. Each method turns its arguments into a path
 * and, where the service takes some, a dictionary of text parameters, and passes both to
 * requestWithUrl. No method keeps anything in the object, so calls do not depend on one another.
 */
#include "stores/StoreApi.h"

#include <utility>

#include "platform/foundation/NSString.h"

namespace {

// Formats degrees as text with six decimals, so 31.2 is sent as "31.200000". Both methods that
// send a point use it.
Value coordinate(double degrees) { return Value(NSString::stringWithFormat("%f", degrees)); }

}  // namespace

// Longitude comes first here, while nearByAddressList takes latitude first. Both are doubles, so
// the compiler accepts swapped arguments.
std::shared_ptr<KZRequestOperation> StoreApi::nearestStore(double longitude, double latitude,
                                                           ResponseBlock response, FailureBlock failure) {
    Value params = Value::mutableDictionary();
    params.setObject(coordinate(longitude), "longitude");
    params.setObject(coordinate(latitude), "latitude");
    return requestWithUrl(urlStringWithPath("mall/position"), params, std::move(response), std::move(failure));
}

std::shared_ptr<KZRequestOperation> StoreApi::storeList(ResponseBlock response, FailureBlock failure) {
    return requestWithUrl(urlStringWithPath("mall/list"), Value(), std::move(response), std::move(failure));
}

std::shared_ptr<KZRequestOperation> StoreApi::cityList(ResponseBlock response, FailureBlock failure) {
    return requestWithUrl(urlStringWithPath("merchant/rang/all"), Value(), std::move(response), std::move(failure));
}

// The parameter names are "lat" and "lon", not the full words nearestStore sends. The page index
// goes out exactly as given, so the caller decides where counting starts.
std::shared_ptr<KZRequestOperation> StoreApi::nearByAddressList(double latitude, double longitude,
                                                                NSUInteger pageIndex, ResponseBlock response,
                                                                FailureBlock failure) {
    Value params = Value::mutableDictionary();
    params.setObject(coordinate(latitude), "lat");
    params.setObject(coordinate(longitude), "lon");
    params.setObject(Value(NSString::stringWithFormat("%lu", pageIndex)), "page_index");
    return requestWithUrl(urlStringWithPath("merchant/rang/near"), params, std::move(response), std::move(failure));
}

std::shared_ptr<KZRequestOperation> StoreApi::addressSearchStore(const std::string& province, const std::string& city,
                                                                 const std::string& address,
                                                                 ResponseBlock /*response*/,
                                                                 FailureBlock /*failure*/) {
    const std::string path = NSString::stringWithFormat("match/merchant/rang/%@/%@/%@", pathSegment(province),
                                                        pathSegment(city), pathSegment(address));
    return requestWithUrl(urlStringWithPath(path), Value(), nullptr, nullptr);
}

// Hands back no operation, so the callbacks are the caller's only link to the request. With both
// strings empty the parameter dictionary is still sent, just without entries.
void StoreApi::matchStoreStreets(const std::string& storeCode, const std::string& keyword, ResponseBlock response,
                                 FailureBlock failure) {
    Value params = Value::mutableDictionary();
    if (!storeCode.empty()) params.setObject(Value(storeCode), "merchant_code");
    if (!keyword.empty()) params.setObject(Value(keyword), "keyword");
    requestWithUrl(urlStringWithPath("match/merchant/storecode"), params, std::move(response), std::move(failure));
}
