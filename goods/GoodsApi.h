#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NSObjCRuntime.h"
#include "service/BaseModel.h"

class KZRequestOperation;

// Requests of the goods catalogue: search completion and keyword search, goods detail, the look-up
// of a scanned code, favourites, recommended goods, a merchant's goods and the delivery-area
// promotion of one goods. Made for one call, like every service object. The list, search,
// completion, merchant and area requests return the running operation, which their callers keep to
// cancel it (the completion's caller also reads its reply as the operation's delegate).
//
// Source ("source"): the caller's goods source type, 1 the mall, 2 quick delivery from a store.
class GoodsApi : public BaseModel {
public:
    // Completion of a keyword as it is typed. It has no callbacks: the reply ("matches") reaches the
    // delegate of the returned operation.
    std::shared_ptr<KZRequestOperation> autoSeachCompletion(const std::string& keyword, NSInteger source,
                                                            const std::string& storeCode);
    // One page of a keyword search, counted from 0; category is the filter's key, empty for none.
    std::shared_ptr<KZRequestOperation> seachGoods(const std::string& keyword, NSInteger source,
                                                   const std::string& category, const std::string& storeCode,
                                                   const std::optional<std::string>& sort, NSInteger pageIndex,
                                                   NSInteger pageSize, ResponseBlock response, FailureBlock failure);
    // The page size is not sent: the server has its own.
    void recommendGoodsWithPage(NSInteger pageIndex, NSInteger pageSize, ResponseBlock response, FailureBlock failure);
    // A goods by its id, or, without one, by its source triple (source id, source, merchant id), sent
    // only whole. The member goes with it only when both the id and the token are there.
    void goodsDetail(int64_t userId, const std::string& accessToken, int64_t goodsId, int64_t sourceId,
                     const std::optional<std::string>& source, int64_t merchantId, ResponseBlock response,
                     FailureBlock failure);
    // The goods behind a scanned code, near the given coordinate. The scanned text travels escaped
    // twice (here, and by the pipeline as every value), as the service reads it.
    void goodsDetail(int64_t userId, const std::optional<std::string>& scanContent,
                     const std::optional<std::string>& storeCode, double longitude, double latitude, NSInteger type,
                     ResponseBlock response, FailureBlock failure);
    void collectionGoodsList(int64_t userId, const std::string& accessToken, NSInteger pageIndex, NSInteger pageSize,
                             ResponseBlock response, FailureBlock failure);
    // Type 1 adds the goods to the favourites; any other type removes it.
    void collectGoods(int64_t userId, const std::string& accessToken, int64_t goodsId, NSInteger type,
                      ResponseBlock response, FailureBlock failure);
    void guessGoods(int64_t userId, const std::string& accessToken, ResponseBlock response, FailureBlock failure);
    std::shared_ptr<KZRequestOperation> merchantInfo(int64_t merchantId, NSInteger pageIndex,
                                                     const std::optional<std::string>& sort,
                                                     const std::optional<std::string>& keyWord, ResponseBlock response,
                                                     FailureBlock failure);
    // Codes of 0 or below are left out one by one.
    std::shared_ptr<KZRequestOperation> areaPromotion(int64_t goodsId, NSInteger provinceCode, NSInteger cityCode,
                                                      NSInteger areaCode, ResponseBlock response, FailureBlock failure);
};
