/*
 * Turns coupon operations into HTTP requests: a method gathers its values as text in a dictionary,
 * picks an address and hands both to requestWithUrl() with the caller's blocks. Online mall calls
 * build their address with baseUrlWithPath(), the other dictionary requests with
 * urlStringWithPath(). The list methods return the operation, so a caller can keep hold of a
 * running request. The QR code call goes its own way, driving the request engine directly because
 * its reply is bare text.
 */
#include "coupons/CouponApi.h"

#include <utility>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/KZRequestEngine.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Settings.h"

namespace {

Value text(const std::string& value) { return Value(value); }
// Numbers travel as decimal text, like the other values: 42 becomes "42". The long long parameter
// takes 64-bit ids as well as page and category numbers.
Value decimal(long long value) { return Value(NSString::stringWithFormat("%lld", value)); }

// The member of a request: "user_id" (or "member_id" for the online mall) and the token when there is one.
Value memberParameters(const char* idName, int64_t userId, const std::string& accessToken) {
    // A fresh dictionary is made for each call, so the caller can add its own keys without
    // touching another request.
    Value params = Value::mutableDictionary();
    params.setObject(decimal(userId), idName);
    // With an empty token the key is left out altogether, not sent as empty text.
    if (!accessToken.empty()) params.setObject(text(accessToken), "access_token");
    return params;
}

// The server reads a keyword decoded twice: once here, once more by the body's own encoding.
void addKeyword(Value& params, const std::string& keyWord) {
    // No search means no "keyword" key. The key is also left out when the encoding below gives no
    // result.
    if (keyWord.empty()) return;
    // This is the first of the two encodings: "&" becomes "%26" here, and the body's encoding then
    // escapes the percent sign, giving "%2526". Dropping this step would leave the server decoding
    // once too often.
    if (const auto encoded = KZLibraries::stringURIEncoding(keyWord)) params.setObject(text(*encoded), "keyword");
}

// The whole body of the QR reply is the picture's path: text only when it is UTF-8 through and through.
Value utf8Text(const NSData& bytes) {
    const std::string raw(bytes.begin(), bytes.end());
    // Bytes that are not valid UTF-8 do not survive the trip to UTF-16 and back unchanged, so a
    // difference marks them and an empty Value is returned. An empty body passes the test and
    // comes back as empty text.
    if (NSString::fromUTF16(NSString::utf16(raw)) != raw) return {};
    return Value(raw);
}

}  // namespace

// Returns nothing, so unlike the list calls it gives the caller no operation to hold; the outcome
// arrives only through the blocks.
void CouponApi::myCouponCounts(int64_t userId, const std::string& accessToken, ResponseBlock response,
                               FailureBlock failure) {
    requestWithUrl(urlStringWithPath("coupon/my_coupon_count"), memberParameters("user_id", userId, accessToken),
                   std::move(response), std::move(failure));
}

// Lists a shop's coupons without naming a member. The filters are sent even when they are empty;
// only the keyword is dropped in that case.
std::shared_ptr<KZRequestOperation> CouponApi::couponList(const std::string& storeId, const std::string& source,
                                                          const std::string& sort, NSInteger categoryId,
                                                          const std::string& categoryKey, const std::string& keyWord,
                                                          NSInteger pageIndex, ResponseBlock response,
                                                          FailureBlock failure) {
    Value params = Value::mutableDictionary();
    params.setObject(text(storeId), "shop_id");
    params.setObject(text(source), "coupon_source");
    params.setObject(text(sort), "sort");
    // The two category values go under unlike names: the text key as "type" and the number as
    // "cate_id".
    params.setObject(text(categoryKey), "type");
    params.setObject(decimal(categoryId), "cate_id");
    params.setObject(decimal(pageIndex), "page_index");
    addKeyword(params, keyWord);
    return requestWithUrl(urlStringWithPath("coupon/coupon_list_v2"), params, std::move(response),
                          std::move(failure));
}

// Has no shop, category or keyword filter; the client type, the sort order and the page decide
// what comes back.
std::shared_ptr<KZRequestOperation> CouponApi::onlineCouponList(const std::string& clientType,
                                                                const std::string& sort, NSInteger pageIndex,
                                                                ResponseBlock response, FailureBlock failure) {
    Value params = Value::mutableDictionary();
    params.setObject(text(clientType), "client_type");
    params.setObject(text(sort), "sort");
    params.setObject(decimal(pageIndex), "page_index");
    return requestWithUrl(baseUrlWithPath("coupon/online/fetch"), params, std::move(response), std::move(failure));
}

std::shared_ptr<KZRequestOperation> CouponApi::myCouponList(int64_t userId, const std::string& accessToken,
                                                            const std::string& listType,
                                                            const std::string& couponSource,
                                                            const std::string& keyWord, NSInteger pageIndex,
                                                            ResponseBlock response, FailureBlock failure) {
    // Starts from the member's id and token, then adds the filters to the same dictionary.
    Value params = memberParameters("user_id", userId, accessToken);
    params.setObject(text(listType), "list_type");
    params.setObject(text(couponSource), "coupon_source");
    params.setObject(decimal(pageIndex), "page_index");
    addKeyword(params, keyWord);
    return requestWithUrl(urlStringWithPath("coupon/my_coupon_list_v2"), params, std::move(response),
                          std::move(failure));
}

std::shared_ptr<KZRequestOperation> CouponApi::myOnlineCouponList(int64_t userId, const std::string& accessToken,
                                                                  const std::string& listType, NSInteger pageIndex,
                                                                  ResponseBlock response, FailureBlock failure) {
    // The online mall knows the member as "member_id"; the other member calls in this class that
    // use this helper say "user_id".
    Value params = memberParameters("member_id", userId, accessToken);
    // The list type is called "status" here, while myCouponList() sends it as "list_type". The
    // names are part of each request and cannot be swapped.
    params.setObject(text(listType), "status");
    params.setObject(decimal(pageIndex), "page_index");
    return requestWithUrl(baseUrlWithPath("coupon/online/user_coupons/fetch"), params, std::move(response),
                          std::move(failure));
}

void CouponApi::fetchCoupon(int64_t userId, const std::string& accessToken, int64_t couponId,
                            const std::string& couponSource, ResponseBlock response, FailureBlock failure) {
    Value params = memberParameters("user_id", userId, accessToken);
    params.setObject(decimal(couponId), "cp_id");
    // Receiving a coupon names its origin "source"; the list and detail requests say
    // "coupon_source".
    params.setObject(text(couponSource), "source");
    requestWithUrl(urlStringWithPath("coupon/receive_coupon_v2"), params, std::move(response), std::move(failure));
}

// An online coupon is picked out by merchant and template together, where fetchCoupon() uses a
// single coupon id.
void CouponApi::fetchOnlineCoupon(int64_t userId, const std::string& accessToken, int64_t merchantId,
                                  int64_t templateId, ResponseBlock response, FailureBlock failure) {
    Value params = Value::mutableDictionary();
    params.setObject(decimal(userId), "member_id");
    // The token is set directly here, so the key is present even when the token is empty, unlike
    // in requests built with memberParameters().
    params.setObject(text(accessToken), "access_token");
    params.setObject(decimal(merchantId), "merchant_id");
    params.setObject(decimal(templateId), "template_id");
    requestWithUrl(baseUrlWithPath("coupon/online/receive"), params, std::move(response), std::move(failure));
}

void CouponApi::purchaseCoupon(int64_t userId, const std::string& accessToken, int64_t couponId,
                               NSUInteger quantity, ResponseBlock response, FailureBlock failure) {
    Value params = memberParameters("user_id", userId, accessToken);
    params.setObject(decimal(couponId), "cp_id");
    // The quantity is unsigned, so it has its own format instead of going through decimal(), which
    // takes a signed number.
    params.setObject(Value(NSString::stringWithFormat("%lu", quantity)), "quantity");
    requestWithUrl(urlStringWithPath("coupon/buycoupon"), params, std::move(response), std::move(failure));
}

// Sends the user id without a token, which is why the dictionary is built by hand. Coupon, order
// and code are all sent, and one that is empty goes as empty text.
void CouponApi::couponDetail(int64_t userId, const std::string& couponId, const std::string& orderId,
                             const std::string& couponCode, const std::string& couponSource, ResponseBlock response,
                             FailureBlock failure) {
    Value params = Value::mutableDictionary();
    params.setObject(decimal(userId), "user_id");
    params.setObject(text(couponId), "cp_id");
    params.setObject(text(orderId), "order_id");
    params.setObject(text(couponCode), "cp_code");
    params.setObject(text(couponSource), "coupon_source");
    requestWithUrl(urlStringWithPath("coupon/coupon_detail_v2"), params, std::move(response), std::move(failure));
}

void CouponApi::couponQrCodeImage(int64_t /*userId*/, const std::string& couponCode, ResponseBlock response,
                                  FailureBlock failure) {
    // The code is a query value: escaped whole, so an "&" or "#" in it can neither end it nor add another.
    const auto encoded = KZLibraries::stringURIEncoding(couponCode);
    // When the encoding gives no result, the code is escaped by pathSegment() instead, so the
    // address still carries a content value.
    const std::string content = encoded ? *encoded : pathSegment(couponCode);
    // The escaped code goes in as an argument, not as part of the format, so its percent signs are
    // not read as format marks. A code "A&B" ends the address as "/qrcode?content=A%26B".
    const std::string url =
        NSString::stringWithFormat("%@/qrcode?content=%@", Settings::shared().string("asset_base_url"), content);

    auto engine = KZRequestEngine::engine();
    // The engine is used without requestWithUrl(), so the common headers have to be added here,
    // before the request starts.
    addCommonHeaderFieldsForEngine(*engine, url);
    // Set before get(), so the parser is ready by the time a reply can arrive.
    engine->responseParser()->setForamt(2);
    engine->get(
        url, Value(),
        [self = shared_from_this(), response = std::move(response)](const std::shared_ptr<KZRequestOperation>&,
                                                                    const Value& body) {
            // The caller receives the path as text, or an empty Value when the bytes are not
            // UTF-8; the latter still counts as a response, not a failure. Either block may be
            // empty.
            if (response) response(utf8Text(body.dataValue()));
        },
        [failure = std::move(failure)](const std::shared_ptr<KZRequestOperation>&, const NSError& error) {
            if (failure) failure(error);
        });
}

// Order and coupon code go together, so the request names one coupon within an order.
void CouponApi::couponRefundDetail(int64_t userId, const std::string& accessToken, const std::string& orderId,
                                   const std::string& couponCode, ResponseBlock response, FailureBlock failure) {
    Value params = memberParameters("user_id", userId, accessToken);
    params.setObject(text(orderId), "order_id");
    params.setObject(text(couponCode), "cp_code");
    requestWithUrl(urlStringWithPath("coupon_order/refund_apply_detail"), params, std::move(response),
                   std::move(failure));
}

// Sends the same four values as couponRefundDetail(), and only the path differs: this one
// withdraws the application that the other one reads.
void CouponApi::cancelCouponRefund(int64_t userId, const std::string& accessToken, const std::string& orderId,
                                   const std::string& couponCode, ResponseBlock response, FailureBlock failure) {
    Value params = memberParameters("user_id", userId, accessToken);
    params.setObject(text(orderId), "order_id");
    params.setObject(text(couponCode), "cp_code");
    requestWithUrl(urlStringWithPath("coupon_order/refund_apply_cancel"), params, std::move(response),
                   std::move(failure));
}
