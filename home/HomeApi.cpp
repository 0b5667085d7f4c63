/*
 * Sends the home area's requests: each method gathers its parameters, chooses a path and hands the
 * callbacks to requestWithUrl. Most replies go straight to the caller. The two classification
 * lists differ: classificationList keeps each successful reply on disk and falls back on it when a
 * later request fails or is answered with another code. Methods that return the operation give the
 * caller a hold on the request; the others return nothing.
 */
#include "home/HomeApi.h"

#include <optional>
#include <utility>

#include "KZLibraries/KZFileCache.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/PropertyListJSON.h"

namespace {

constexpr NSInteger kSuccessCode = 200;
// Prefix of the cache keys. The top list adds 0 and a sublist adds its category id, so category 12
// is kept under "classificationCacheDataName12".
constexpr const char* kClassificationCacheDataName = "classificationCacheDataName";

Value text(const std::string& value) { return Value(value); }
// Numbers travel as text: page 3 is sent as "3".
Value number(int64_t value) { return Value(NSString::stringWithFormat("%ld", value)); }

void setSort(Value& params, const std::optional<std::string>& sort) {
    // Without a sort the key is absent from the request; an empty text, though, is still sent.
    if (sort) params.setObject(text(*sort), "sort");
}

// The last good reply kept under the key; only a dictionary was ever stored, so anything else (a file
// from elsewhere, a truncated one) counts as none.
std::optional<Value> cachedReply(const std::string& key) {
    // No bytes under the key, bytes that do not parse and a document that is not a dictionary all
    // end in the same empty answer, so callers need one check.
    const auto bytes = KZFileCache::sharedFileCache()->fileFromDiskCacheForKey(key);
    if (!bytes) return std::nullopt;
    const std::string document(bytes->begin(), bytes->end());
    auto reply = PropertyListJSON::parseDocument(document);
    if (!reply || !reply->isDictionary()) return std::nullopt;
    return reply;
}

void keepReply(const Value& reply, const std::string& key) {
    const auto& cache = KZFileCache::sharedFileCache();
    // Written in the format that cachedReply parses; the two have to change together, or replies
    // already on disk stop being readable.
    const std::string document = PropertyListJSON::document(reply);
    // The memory copy of an earlier reply would otherwise be served before the newer file.
    cache->removeForKey(key, false);
    cache->storeFile(NSData(document.begin(), document.end()), key, true);
}

}  // namespace

void HomeApi::seckillsWithPageIndex(int64_t pageIndex, ResponseBlock response, FailureBlock failure) {
    Value params = Value::mutableDictionary();
    params.setObject(number(pageIndex), "page_index");
    requestWithUrl(urlStringWithPath("seckill"), params, std::move(response), std::move(failure));
}

void HomeApi::groupsWithPageIndex(int64_t pageIndex, ResponseBlock response, FailureBlock failure) {
    Value params = Value::mutableDictionary();
    params.setObject(number(pageIndex), "page_index");
    requestWithUrl(urlStringWithPath("group"), params, std::move(response), std::move(failure));
}

std::shared_ptr<KZRequestOperation> HomeApi::categoriesWithPageIndex(int64_t pageIndex, int64_t categoryId,
                                                                     const std::optional<std::string>& sort,
                                                                     int64_t isIndexCate, bool isClassificationType,
                                                                     const Value& webParams, ResponseBlock response,
                                                                     FailureBlock failure) {
    Value params = Value::mutableDictionary();
    params.setObject(number(pageIndex), "page_index");
    params.setObject(number(categoryId), "category_id");
    params.setObject(number(isIndexCate), "is_index_cate");
    setSort(params, sort);
    if (isClassificationType) params.setObject(text("cate"), "from");
    // Parameters from the web fill gaps and do not replace those set above. A "page_index" among
    // them is ignored, while a "sort" gets through when the caller gave none. This loop therefore
    // has to come last.
    for (const auto& [key, value] : webParams.entries()) {
        if (!params[key]) params.setObject(value, key);
    }
    return requestWithUrl(urlStringWithPath("categories"), params, std::move(response), std::move(failure));
}

std::shared_ptr<KZRequestOperation> HomeApi::themesWithPageIndex(int64_t pageIndex, int64_t themeId,
                                                                 const std::optional<std::string>& sort,
                                                                 ResponseBlock response, FailureBlock failure) {
    Value params = Value::mutableDictionary();
    params.setObject(number(pageIndex), "page_index");
    params.setObject(number(themeId), "theme_id");
    setSort(params, sort);
    return requestWithUrl(urlStringWithPath("themes"), params, std::move(response), std::move(failure));
}

void HomeApi::brandList(ResponseBlock response, FailureBlock failure) {
    requestWithUrl(urlStringWithPath("brandstreet/list"), Value(), std::move(response), std::move(failure));
}

std::shared_ptr<KZRequestOperation> HomeApi::brandGoodsList(int64_t brandId, int64_t pageIndex,
                                                            const std::optional<std::string>& sort,
                                                            ResponseBlock response, FailureBlock failure) {
    Value params = Value::mutableDictionary();
    params.setObject(number(brandId), "brand_id");
    params.setObject(number(pageIndex), "page_index");
    setSort(params, sort);
    return requestWithUrl(urlStringWithPath("brandstreet/goodslist"), params, std::move(response), std::move(failure));
}

std::shared_ptr<KZRequestOperation> HomeApi::mainClassificationList(ResponseBlock response, FailureBlock failure) {
    return classificationList("goods_category/toplist", Value(),
                              NSString::stringWithFormat("%@0", kClassificationCacheDataName), std::move(response),
                              std::move(failure));
}

std::shared_ptr<KZRequestOperation> HomeApi::subClassificationList(int64_t cateId, ResponseBlock response,
                                                                   FailureBlock failure) {
    Value params = Value::mutableDictionary();
    params.setObject(number(cateId), "cate_id");
    return classificationList("goods_category/sublist", params,
                              NSString::stringWithFormat("%@%ld", kClassificationCacheDataName, cateId),
                              std::move(response), std::move(failure));
}

// Calls back with the freshest usable answer. Code 200 is stored and delivered; another code or a
// failed request delivers the stored reply if there is one. The caller is not told that a reply
// came from the cache. The key must identify path and parameters together, since the cache sees
// nothing else of the request.
std::shared_ptr<KZRequestOperation> HomeApi::classificationList(const std::string& path, const Value& params,
                                                                const std::string& cacheKey, ResponseBlock response,
                                                                FailureBlock failure) {
    return requestWithUrl(
        urlStringWithPath(path), params,
        [cacheKey, response](const Value& reply) {
            if (reply["code"].integerValue() == kSuccessCode) {
                // Stored before the response runs, so the cache already holds this reply when the
                // caller acts on it. Replies with other codes are never stored and cannot displace
                // a good one.
                keepReply(reply, cacheKey);
                if (response) response(reply);
                return;
            }
            const auto cached = cachedReply(cacheKey);
            // With nothing stored, the unsuccessful reply itself goes to response, not to failure,
            // so the caller still has to look at its code.
            if (response) response(cached ? *cached : reply);
        },
        [cacheKey, response, failure](const NSError& error) {
            // A stored reply turns the failure into an ordinary response; failure is called when
            // the cache has nothing to offer.
            if (const auto cached = cachedReply(cacheKey)) {
                if (response) response(*cached);
                return;
            }
            if (failure) failure(error);
        });
}

std::shared_ptr<KZRequestOperation> HomeApi::homeModuleData(ResponseBlock response, FailureBlock failure) {
    Value params = Value::mutableDictionary();
    // The home page and the store page share one path and are told apart by this position.
    params.setObject(text("APP_INDEX"), "position");
    return requestWithUrl(baseUrlWithPath("wap/page/fetch"), params, std::move(response), std::move(failure));
}

std::shared_ptr<KZRequestOperation> HomeApi::storeModuleDataWithStoreCode(const std::optional<std::string>& storeCode,
                                                                          ResponseBlock response,
                                                                          FailureBlock failure) {
    Value params = Value::mutableDictionary();
    params.setObject(text("APP_DJ"), "position");
    // A missing or empty store code leaves "mall_id" out, and the request is sent without naming a
    // store.
    if (storeCode && !storeCode->empty()) params.setObject(text(*storeCode), "mall_id");
    return requestWithUrl(baseUrlWithPath("wap/page/fetch"), params, std::move(response), std::move(failure));
}

void HomeApi::clearCartGoodsWithoutStoreCode(const std::string& storeCode, ResponseBlock response,
                                             FailureBlock failure) {
    // The store code becomes part of the path instead of a parameter, so it goes through
    // pathSegment before being inserted.
    requestWithUrl(urlStringWithPath(NSString::stringWithFormat("cart/store/flush/%@", pathSegment(storeCode))),
                   Value(), std::move(response), std::move(failure));
}

void HomeApi::searchPlaceholder(int64_t textId, ResponseBlock response, FailureBlock failure) {
    Value params = Value::mutableDictionary();
    params.setObject(number(textId), "text_id");
    requestWithUrl(urlStringWithPath("get_text"), params, std::move(response), std::move(failure));
}

void HomeApi::hotSearchData(const std::optional<std::string>& mallId, ResponseBlock response, FailureBlock failure) {
    Value params = Value::mutableDictionary();
    // An absent id and an empty one are treated alike: the parameter is omitted, and the
    // dictionary may be sent empty.
    if (mallId && !mallId->empty()) params.setObject(text(*mallId), "mall_id");
    requestWithUrl(urlStringWithPath("hotsearch/list"), params, std::move(response), std::move(failure));
}
