#pragma once

#include <memory>
#include <string>

#include "platform/foundation/NSObjCRuntime.h"
#include "service/BaseModel.h"

class KZRequestOperation;

// Stores (malls) and the delivery ranges of quick delivery: the store nearest a point, the store
// chooser's list, the cities with delivery ranges, the delivery addresses near a point, the stores
// that deliver to a typed address, and the streets of one store's ranges. Made for one call, like
// every service object. Coordinates are those the app keeps (BD-09).
class StoreApi : public BaseModel {
public:
    // "mall/position": the reply's "mall" is the nearest store.
    std::shared_ptr<KZRequestOperation> nearestStore(double longitude, double latitude, ResponseBlock response,
                                                     FailureBlock failure);
    // "mall/list": "hotmalles" and the city groups "mallgroups".
    std::shared_ptr<KZRequestOperation> storeList(ResponseBlock response, FailureBlock failure);
    // "merchant/rang/all": the cities with delivery ranges under "rang".
    std::shared_ptr<KZRequestOperation> cityList(ResponseBlock response, FailureBlock failure);
    // "merchant/rang/near": one page of delivery addresses near the point. Its caller reads the reply
    // as the delegate of the returned operation.
    std::shared_ptr<KZRequestOperation> nearByAddressList(double latitude, double longitude, NSUInteger pageIndex,
                                                          ResponseBlock response, FailureBlock failure);
    // The stores that deliver to an address of a city. Province, city and address each go into the
    // address as one path segment, so nothing typed can add or climb one. The callbacks given are not
    // used: the caller reads the reply as the delegate of the returned operation.
    std::shared_ptr<KZRequestOperation> addressSearchStore(const std::string& province, const std::string& city,
                                                           const std::string& address, ResponseBlock response,
                                                           FailureBlock failure);
    // "match/merchant/storecode": the streets of a store's ranges that match a keyword; an empty
    // store code or keyword is left out.
    void matchStoreStreets(const std::string& storeCode, const std::string& keyword, ResponseBlock response,
                           FailureBlock failure);
};
