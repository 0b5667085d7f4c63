#pragma once

#include <cstdint>
#include <string>

#include "service/BaseModel.h"

// The lottery wheel: an activity (its prize sectors, the member's chances left, rules and recent
// winners), one draw, the prizes the member has won and one won prize. Made for one call, like every
// service object. An empty access token or store is left out rather than sent empty.
class WheelApi : public BaseModel {
public:
    // "lottery/activity". The position goes as "lo" and "la" only when both coordinates are known
    // (neither is 0).
    std::shared_ptr<KZRequestOperation> wheelInfo(int64_t userId, const std::string& accessToken, int64_t wheelId,
                                                  const std::string& storeCode, double longitude, double latitude,
                                                  ResponseBlock resonse, FailureBlock failure);
    // "lottery/lottery": one draw.
    std::shared_ptr<KZRequestOperation> wheelAction(int64_t userId, const std::string& accessToken, int64_t wheelId,
                                                    ResponseBlock resonse, FailureBlock failure);
    // "lottery/myaward": the prizes won.
    std::shared_ptr<KZRequestOperation> myPrizes(int64_t userId, const std::string& accessToken, ResponseBlock resonse,
                                                 FailureBlock failure);
    // "lottery/award_detail": one won prize, by the id of its draw.
    std::shared_ptr<KZRequestOperation> prizeDetail(int64_t userId, const std::string& accessToken, int64_t logId,
                                                    ResponseBlock resonse, FailureBlock failure);
};
