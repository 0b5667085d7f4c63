/*
 * Turns each call into one request: it fills a fresh dictionary of parameters, with numbers
 * written as decimal text, and hands it to requestWithUrl() with the path and the callbacks.
 * Optional values are mostly left out when absent, but the rule differs from method to method, so
 * a key that is missing and a key with empty text are not interchangeable. Paging differs too: the
 * keyword search sends an offset and a limit, while the other paged requests send the page index
 * itself.
 */
#include "goods/GoodsApi.h"

#include <limits>
#include <utility>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "platform/foundation/NSString.h"

namespace {

Value text(const std::string& value) { return Value(value); }
// Numbers travel as text, so 20 is stored as "20" and not as a numeric value.
Value integer(NSInteger value) { return Value(NSString::stringWithFormat("%ld", value)); }
// The cast makes the argument match %lld on platforms where int64_t is a plain long.
Value longLong(int64_t value) { return Value(NSString::stringWithFormat("%lld", static_cast<long long>(value))); }

// The user id is sent even when it is 0, and only an empty token is left out. The first
// goodsDetail() does not use this helper, because it sends both values or neither.
void setMember(Value& params, int64_t userId, const std::string& accessToken) {
    params.setObject(longLong(userId), "user_id");
    if (!accessToken.empty()) params.setObject(text(accessToken), "access_token");
}

// Where a page starts; a page past the end of the numbers starts at the last one.
NSInteger pageOffset(NSInteger pageIndex, NSInteger pageSize) {
    NSInteger offset = 0;
    // Page 3 of size 20 gives 60. The builtin reports an overflow instead of running into
    // undefined signed arithmetic, and the signs then tell which end was passed: with 64 bits,
    // 2^62 times 4 gives the maximum and -2^62 times 4 the minimum.
    if (__builtin_mul_overflow(pageIndex, pageSize, &offset))
        return (pageIndex < 0) != (pageSize < 0) ? std::numeric_limits<NSInteger>::min()
                                                 : std::numeric_limits<NSInteger>::max();
    return offset;
}

}  // namespace

// The two empty blocks only fill the callback parameters of requestWithUrl(). An empty keyword is
// still sent, while an empty store code is left out.
std::shared_ptr<KZRequestOperation> GoodsApi::autoSeachCompletion(const std::string& keyword, NSInteger source,
                                                                  const std::string& storeCode) {
    Value params = Value::mutableDictionary();
    params.setObject(text(keyword), "keyword");
    params.setObject(integer(source), "source");
    if (!storeCode.empty()) params.setObject(text(storeCode), "store");
    return requestWithUrl(
        urlStringWithPath("searchv11/match"), params, [](const Value&) {}, [](const NSError&) {});
}

// The page index becomes a row offset: page 2 of size 20 asks for offset 40 and limit 20. The
// category is sent even when empty, a missing sort is left out, but a sort that is present and
// empty still goes along.
std::shared_ptr<KZRequestOperation> GoodsApi::seachGoods(const std::string& keyword, NSInteger source,
                                                         const std::string& category, const std::string& storeCode,
                                                         const std::optional<std::string>& sort, NSInteger pageIndex,
                                                         NSInteger pageSize, ResponseBlock response,
                                                         FailureBlock failure) {
    Value params = Value::mutableDictionary();
    params.setObject(text(keyword), "keyword");
    params.setObject(integer(source), "source");
    params.setObject(text(category), "itemsource");
    params.setObject(integer(pageOffset(pageIndex, pageSize)), "offset");
    params.setObject(integer(pageSize), "limit");
    if (!storeCode.empty()) params.setObject(text(storeCode), "store");
    if (sort) params.setObject(text(*sort), "sort");
    return requestWithUrl(urlStringWithPath("searchv11/search"), params, std::move(response), std::move(failure));
}

// Sends the page index unchanged and returns no operation, so the caller gets no handle to cancel
// it by. guessGoods() uses the same path with the member in place of a page.
void GoodsApi::recommendGoodsWithPage(NSInteger pageIndex, NSInteger, ResponseBlock response, FailureBlock failure) {
    Value params = Value::mutableDictionary();
    params.setObject(integer(pageIndex), "page_index");
    requestWithUrl(urlStringWithPath("home/recommend"), params, std::move(response), std::move(failure));
}

void GoodsApi::goodsDetail(int64_t userId, const std::string& accessToken, int64_t goodsId, int64_t sourceId,
                           const std::optional<std::string>& source, int64_t merchantId, ResponseBlock response,
                           FailureBlock failure) {
    Value params = Value::mutableDictionary();
    // The goods id wins: with id 12 and a full source triple only goods_id=12 is sent. With no id
    // and one part of the triple missing, for example merchant id 0, none of the three goes along,
    // and the request is still made.
    if (goodsId > 0) {
        params.setObject(integer(goodsId), "goods_id");
    } else if (sourceId > 0 && merchantId > 0 && source && !source->empty()) {
        params.setObject(longLong(sourceId), "source_id");
        params.setObject(text(*source), "source");
        params.setObject(longLong(merchantId), "merchant_id");
    }
    // An id without a token, or a token without an id, sends neither, so the request then carries
    // no member at all.
    if (userId > 0 && !accessToken.empty()) {
        params.setObject(longLong(userId), "user_id");
        params.setObject(text(accessToken), "access_token");
    }
    requestWithUrl(urlStringWithPath("goods/detail"), params, std::move(response), std::move(failure));
}

// Unlike the other overload this one takes no token and sends the user id alone when it is above
// 0. The key "c" is always present, with empty text when there is no scanned content, and the
// coordinate is sent whatever its value.
void GoodsApi::goodsDetail(int64_t userId, const std::optional<std::string>& scanContent,
                           const std::optional<std::string>& storeCode, double longitude, double latitude,
                           NSInteger type, ResponseBlock response, FailureBlock failure) {
    Value params = Value::mutableDictionary();
    if (userId > 0) params.setObject(longLong(userId), "user_id");
    // A code that cannot be escaped (bytes that are no text) is looked up as no code at all.
    const std::string content = scanContent ? KZLibraries::stringURIEncoding(*scanContent).value_or("") : "";
    params.setObject(text(content), "c");
    if (storeCode && !storeCode->empty()) params.setObject(text(*storeCode), "mall_id");
    // %f writes six decimals, so 12.5 becomes "12.500000"; finer digits are rounded away.
    params.setObject(text(NSString::stringWithFormat("%f", longitude)), "lo");
    params.setObject(text(NSString::stringWithFormat("%f", latitude)), "la");
    params.setObject(integer(type), "type");
    requestWithUrl(urlStringWithPath("goods/scan_buy"), params, std::move(response), std::move(failure));
}

// The index and size go out as given, with no offset computed: page 2 of size 20 is sent as
// page_index=2 and page_size=20.
void GoodsApi::collectionGoodsList(int64_t userId, const std::string& accessToken, NSInteger pageIndex,
                                   NSInteger pageSize, ResponseBlock response, FailureBlock failure) {
    Value params = Value::mutableDictionary();
    setMember(params, userId, accessToken);
    params.setObject(integer(pageIndex), "page_index");
    params.setObject(integer(pageSize), "page_size");
    requestWithUrl(urlStringWithPath("favorite/list"), params, std::move(response), std::move(failure));
}

// Adding and removing send the same parameters, and only the path differs. The goods id is sent
// without a check, so the caller must pass a valid one.
void GoodsApi::collectGoods(int64_t userId, const std::string& accessToken, int64_t goodsId, NSInteger type,
                            ResponseBlock response, FailureBlock failure) {
    Value params = Value::mutableDictionary();
    setMember(params, userId, accessToken);
    params.setObject(integer(goodsId), "goods_id");
    const char* path = type == 1 ? "favorite/add" : "favorite/cancel";
    requestWithUrl(urlStringWithPath(path), params, std::move(response), std::move(failure));
}

void GoodsApi::guessGoods(int64_t userId, const std::string& accessToken, ResponseBlock response,
                          FailureBlock failure) {
    Value params = Value::mutableDictionary();
    setMember(params, userId, accessToken);
    requestWithUrl(urlStringWithPath("home/recommend"), params, std::move(response), std::move(failure));
}

// The two optional texts are treated differently: a missing sort leaves its key out, while a
// missing keyword is sent as empty text. Only the page index is sent, as this request has no page
// size.
std::shared_ptr<KZRequestOperation> GoodsApi::merchantInfo(int64_t merchantId, NSInteger pageIndex,
                                                           const std::optional<std::string>& sort,
                                                           const std::optional<std::string>& keyWord,
                                                           ResponseBlock response, FailureBlock failure) {
    Value params = Value::mutableDictionary();
    params.setObject(longLong(merchantId), "merchant_id");
    params.setObject(integer(pageIndex), "page_index");
    if (sort) params.setObject(text(*sort), "sort");
    params.setObject(text(keyWord.value_or("")), "keyword");
    return requestWithUrl(urlStringWithPath("merchant"), params, std::move(response), std::move(failure));
}

// Each code is tested by itself, so province 11, city 0 and area 5 send the province and the area
// without a city. The goods id follows the same rule, and the channel is a fixed value sent every
// time.
std::shared_ptr<KZRequestOperation> GoodsApi::areaPromotion(int64_t goodsId, NSInteger provinceCode, NSInteger cityCode,
                                                            NSInteger areaCode, ResponseBlock response,
                                                            FailureBlock failure) {
    Value params = Value::mutableDictionary();
    if (goodsId > 0) params.setObject(integer(goodsId), "goods_id");
    if (provinceCode > 0) params.setObject(integer(provinceCode), "province_code");
    if (cityCode > 0) params.setObject(integer(cityCode), "city_code");
    if (areaCode > 0) params.setObject(integer(areaCode), "area_code");
    params.setObject(text("ZLV"), "channel");
    return requestWithUrl(urlStringWithPath("goods/area_promotion"), params, std::move(response), std::move(failure));
}
