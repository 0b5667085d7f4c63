#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"
#include "service/BaseModel.h"

class KZRequestOperation;

// Requests of the home page and of the catalogue lists hanging off it (categories, themes, the brand
// street, the category tree), the module pages of the home and of a quick-delivery store, and the
// search words. Made for one call, like every service object. The methods that return the running
// operation are those whose callers may cancel a list request before asking for the next.
//
// The two category-tree lists keep their last good reply in the shared file cache, on disk under
// "classificationCacheDataName" followed by 0 (the top list) or by the category id, and hand it on
// when the server answers with another code or cannot be reached: a category screen that once
// loaded keeps showing a list for as long as the cache keeps the file.
class HomeApi : public BaseModel {
public:
    void seckillsWithPageIndex(int64_t pageIndex, ResponseBlock response, FailureBlock failure);
    void groupsWithPageIndex(int64_t pageIndex, ResponseBlock response, FailureBlock failure);
    // One page of a category. The web page's own parameters (webParams, a dictionary) join after the
    // request's own, never replacing one of them.
    std::shared_ptr<KZRequestOperation> categoriesWithPageIndex(int64_t pageIndex, int64_t categoryId,
                                                                const std::optional<std::string>& sort,
                                                                int64_t isIndexCate, bool isClassificationType,
                                                                const Value& webParams, ResponseBlock response,
                                                                FailureBlock failure);
    std::shared_ptr<KZRequestOperation> themesWithPageIndex(int64_t pageIndex, int64_t themeId,
                                                            const std::optional<std::string>& sort,
                                                            ResponseBlock response, FailureBlock failure);
    // The brand street: "streetlist".
    void brandList(ResponseBlock response, FailureBlock failure);
    // One page of a brand's goods: "brandinfo", "goodses", "pagination".
    std::shared_ptr<KZRequestOperation> brandGoodsList(int64_t brandId, int64_t pageIndex,
                                                       const std::optional<std::string>& sort, ResponseBlock response,
                                                       FailureBlock failure);
    // The top categories, and the sub-categories of one; both fall back on their last good reply.
    std::shared_ptr<KZRequestOperation> mainClassificationList(ResponseBlock response, FailureBlock failure);
    std::shared_ptr<KZRequestOperation> subClassificationList(int64_t cateId, ResponseBlock response,
                                                              FailureBlock failure);
    // The module pages, outside the service prefix: the home page's, and a quick-delivery store's.
    std::shared_ptr<KZRequestOperation> homeModuleData(ResponseBlock response, FailureBlock failure);
    std::shared_ptr<KZRequestOperation> storeModuleDataWithStoreCode(const std::optional<std::string>& storeCode,
                                                                     ResponseBlock response, FailureBlock failure);
    // Empties the cart of every goods that is not of the store.
    void clearCartGoodsWithoutStoreCode(const std::string& storeCode, ResponseBlock response, FailureBlock failure);
    // The search field's placeholder text of the given text id.
    void searchPlaceholder(int64_t textId, ResponseBlock response, FailureBlock failure);
    // Hot words, hot channels and liked goods for the search prompt; of the mall when one is given.
    void hotSearchData(const std::optional<std::string>& mallId, ResponseBlock response, FailureBlock failure);

private:
    std::shared_ptr<KZRequestOperation> classificationList(const std::string& path, const Value& params,
                                                           const std::string& cacheKey, ResponseBlock response,
                                                           FailureBlock failure);
};
