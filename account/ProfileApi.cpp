/*
 * Turns each member operation into a set of named text parameters and a URL, then sends them. Most
 * calls start from the member id, add their own fields through the small setters, and go out
 * through requestWithUrl; the setter chosen decides whether an empty or absent value is sent or
 * left out. The two picture uploads share a separate path, upload, which runs its own request
 * engine and passes replies through the common handling before the caller sees them. Callbacks are
 * moved along, not kept in the object.
 */
#include "account/ProfileApi.h"

#include "KZLibraries/KZRequestEngine.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Settings.h"

namespace {

// Sends the name even when the text is empty; use it where the server should see an empty value.
void setText(Value& params, const char* name, const std::string& text) { params.setObject(Value(text), name); }

// Leaves the name out when the text is empty, so the request cannot be used to clear that value.
void setNonEmpty(Value& params, const char* name, const std::string& text) {
    if (!text.empty()) setText(params, name, text);
}

// Tells absent from empty: nullopt adds nothing, while an empty string is sent as one. An address
// form can therefore blank a field on purpose.
void setGiven(Value& params, const char* name, const std::optional<std::string>& text) {
    if (text) setText(params, name, *text);
}

// Numbers travel as decimal text, so 2 is sent as "2", and 0 is sent as "0" rather than left out.
void setNumber(Value& params, const char* name, int64_t number) {
    setText(params, name, NSString::stringWithFormat("%ld", number));
}

// The id is not checked: 0 goes out as "0". Callers that may be signed out need another way, as
// provinceList has.
Value memberParameters(int64_t userId) {
    Value params = Value::mutableDictionary();
    setText(params, "member_id", NSString::stringWithFormat("%lld", userId));
    return params;
}

// Takes the path without a leading slash: "add/address" becomes "member/add/address" under the
// base URL.
std::string memberUrl(const std::string& path) { return BaseModel::baseUrlWithPath("member/" + path); }

// The add and edit forms share everything after the ids.
void setAddress(Value& params, const std::optional<std::string>& consigneeName,
                const std::optional<std::string>& mobile, const std::optional<std::string>& zipCode,
                const std::optional<std::string>& province, int64_t provinceCode,
                const std::optional<std::string>& city, int64_t cityCode, const std::optional<std::string>& area,
                int64_t areaCode, const std::optional<std::string>& street,
                const std::optional<std::string>& streetCode, const std::optional<std::string>& storeCode,
                const std::optional<std::string>& address) {
    // The text fields are optional but the three numeric codes are not: an unknown province, city
    // or area code is still sent, as "0" when the caller passes 0. Adding a field here changes
    // both the add and the edit request.
    setGiven(params, "consignee_name", consigneeName);
    setGiven(params, "mobile_phone_number", mobile);
    setGiven(params, "zip_code", zipCode);
    setGiven(params, "province", province);
    setNumber(params, "province_code", provinceCode);
    setGiven(params, "city", city);
    setNumber(params, "city_code", cityCode);
    setGiven(params, "area", area);
    setNumber(params, "area_code", areaCode);
    setGiven(params, "street", street);
    setGiven(params, "street_code", streetCode);
    setGiven(params, "store_code", storeCode);
    setGiven(params, "detail_address", address);
}

// The one address type for which a store code is sent.
constexpr NSInteger kStoreAddresses = 2;

}  // namespace

void ProfileApi::userProfile(int64_t userId, NSInteger loginType, const std::string& openId,
                             ResponseBlock response, FailureBlock failure) {
    Value params = memberParameters(userId);
    setNumber(params, "platform", loginType);
    setText(params, "openid", openId);
    requestWithUrl(memberUrl("fetch/profile"), params, std::move(response), std::move(failure));
}

void ProfileApi::modifyProfile(int64_t userId, NSInteger loginType, const std::string& openId, NSInteger gender,
                               const std::string& nickName, const std::string& avatar, ResponseBlock response,
                               FailureBlock failure) {
    Value params = memberParameters(userId);
    setNumber(params, "platform", loginType);
    setText(params, "openid", openId);
    // Zero and negative values are both left out, so this call cannot reset a gender once it is
    // set.
    if (gender > 0) setNumber(params, "gender", gender);
    setNonEmpty(params, "nickname", nickName);
    setNonEmpty(params, "headimgurl", avatar);
    requestWithUrl(memberUrl("modify/profile"), params, std::move(response), std::move(failure));
}

void ProfileApi::uploadAvatar(const NSData& picture, ResponseBlock response, FailureBlock failure) {
    // Goes out with no form fields, so the request body does not name the member; modifyProfile is
    // the call that ties an avatar address to one.
    upload(Settings::shared().string("avatar_upload_url"), Value::mutableDictionary(), picture, std::move(response),
           std::move(failure));
}

void ProfileApi::mailingAddressWithUserId(int64_t userId, NSInteger addressType, const std::string& storeCode,
                                          ResponseBlock response, FailureBlock failure) {
    Value params = memberParameters(userId);
    setNumber(params, "address_type", addressType);
    // With type 0 a store code such as "S1" is dropped; with type 2 it is sent, unless it is
    // empty.
    if (addressType == kStoreAddresses) setNonEmpty(params, "store_code", storeCode);
    requestWithUrl(memberUrl("fetch/address"), params, std::move(response), std::move(failure));
}

void ProfileApi::addMailingAddressWithUserId(
    int64_t userId, const std::optional<std::string>& consigneeName, const std::optional<std::string>& mobile,
    const std::optional<std::string>& zipCode, const std::optional<std::string>& province, int64_t provinceCode,
    const std::optional<std::string>& city, int64_t cityCode, const std::optional<std::string>& area,
    int64_t areaCode, const std::optional<std::string>& street, const std::optional<std::string>& streetCode,
    const std::optional<std::string>& storeCode, const std::optional<std::string>& address, ResponseBlock response,
    FailureBlock failure) {
    Value params = memberParameters(userId);
    setAddress(params, consigneeName, mobile, zipCode, province, provinceCode, city, cityCode, area, areaCode, street,
               streetCode, storeCode, address);
    requestWithUrl(memberUrl("add/address"), params, std::move(response), std::move(failure));
}

void ProfileApi::editMailingAddressWithUserId(
    int64_t userId, int64_t addressId, const std::optional<std::string>& consigneeName,
    const std::optional<std::string>& mobile, const std::optional<std::string>& zipCode,
    const std::optional<std::string>& province, int64_t provinceCode, const std::optional<std::string>& city,
    int64_t cityCode, const std::optional<std::string>& area, int64_t areaCode,
    const std::optional<std::string>& street, const std::optional<std::string>& streetCode,
    const std::optional<std::string>& storeCode, const std::optional<std::string>& address, ResponseBlock response,
    FailureBlock failure) {
    Value params = memberParameters(userId);
    // The address id is the only parameter that sets an edit apart from an add; the path differs
    // as well.
    setNumber(params, "member_address_id", addressId);
    setAddress(params, consigneeName, mobile, zipCode, province, provinceCode, city, cityCode, area, areaCode, street,
               streetCode, storeCode, address);
    requestWithUrl(memberUrl("edit/address"), params, std::move(response), std::move(failure));
}

void ProfileApi::deleteMailingAddressWithUserId(int64_t userId, int64_t addressId, ResponseBlock response,
                                                FailureBlock failure) {
    Value params = memberParameters(userId);
    setNumber(params, "member_address_id", addressId);
    requestWithUrl(memberUrl("delete/address"), params, std::move(response), std::move(failure));
}

void ProfileApi::defultMailingAddressWithUserId(int64_t userId, int64_t addressId, int64_t oldAddressId,
                                                ResponseBlock response, FailureBlock failure) {
    Value params = memberParameters(userId);
    setNumber(params, "member_address_id", addressId);
    // The key is sent in either case: an old id of 57 gives "57", while 0 or -1 gives an empty
    // text.
    setText(params, "default_address_id", oldAddressId < 1 ? "" : NSString::stringWithFormat("%ld", oldAddressId));
    requestWithUrl(memberUrl("set/address"), params, std::move(response), std::move(failure));
}

void ProfileApi::provinceList(int64_t userId, const std::string& accessToken, ResponseBlock response,
                              FailureBlock failure) {
    Value params = Value::mutableDictionary();
    // Uses "user_id" and skips ids below 1, so memberParameters, which would send "member_id" as
    // "0", does not fit here.
    if (userId > 0) setText(params, "user_id", NSString::stringWithFormat("%lld", userId));
    setNonEmpty(params, "access_token", accessToken);
    requestWithUrl(urlStringWithPath("get_province_list"), params, std::move(response), std::move(failure));
}

std::shared_ptr<KZRequestOperation> ProfileApi::vipCardInfo(int64_t userId, ResponseBlock response,
                                                            FailureBlock failure) {
    // Returns the request operation, unlike the other calls, so the caller can keep hold of the
    // running request.
    return requestWithUrl(memberUrl("fetch/cardinfo"), memberParameters(userId), std::move(response),
                          std::move(failure));
}

void ProfileApi::bindingVipCard(int64_t userId, const std::string& mobile, const std::string& cardNo,
                                const std::string& captcha, ResponseBlock response, FailureBlock failure) {
    // Each of the three is left out on its own, so a call with only a card number sends just
    // "cardno" and the member id.
    Value params = memberParameters(userId);
    setNonEmpty(params, "phone", mobile);
    setNonEmpty(params, "cardno", cardNo);
    setNonEmpty(params, "captcha", captcha);
    requestWithUrl(memberUrl("bind/card"), params, std::move(response), std::move(failure));
}

void ProfileApi::unbindingVipCard(int64_t userId, ResponseBlock response, FailureBlock failure) {
    requestWithUrl(memberUrl("unbind/card"), memberParameters(userId), std::move(response), std::move(failure));
}

void ProfileApi::inviteContent(ResponseBlock response, FailureBlock failure) {
    // Passes an empty Value since this request has no parameters, not even the member id.
    requestWithUrl(urlStringWithPath("invitation"), Value(), std::move(response), std::move(failure));
}

void ProfileApi::uploadRealInformation(int64_t userId, const std::string& name, const std::string& idNumber,
                                       const std::string& frontPhoto, const std::string& backPhoto,
                                       ResponseBlock response, FailureBlock failure) {
    Value params = memberParameters(userId);
    setNonEmpty(params, "full_name", name);
    setNonEmpty(params, "idno", idNumber);
    // These are the addresses of photos already stored, not the pictures themselves, so
    // uploadIdCardPhoto has to have finished for both sides first.
    setNonEmpty(params, "id_photo_head", frontPhoto);
    setNonEmpty(params, "id_photo_tail", backPhoto);
    requestWithUrl(memberUrl("identity"), params, std::move(response), std::move(failure));
}

void ProfileApi::uploadIdCardPhoto(int64_t userId, const NSData& idCardPhoto, const std::string& idNumber,
                                   NSInteger type, ResponseBlock response, FailureBlock failure) {
    Value fields = memberParameters(userId);
    // Unlike in uploadRealInformation, the number is sent even when empty, so the form has the
    // same three fields each time.
    setText(fields, "idno", idNumber);
    setNumber(fields, "type", type);
    // The base address is read from the settings on each call and joined with a slash, so the
    // setting should not end in one.
    upload(NSString::stringWithFormat("%@/upload/idcard", Settings::shared().string("asset_base_url")), fields,
           idCardPhoto, std::move(response), std::move(failure));
}

void ProfileApi::upload(const std::string& url, const Value& fields, const NSData& picture, ResponseBlock response,
                        FailureBlock failure) {
    // Each upload gets its engine from a fresh call, and the common headers are added before
    // uploadData so that they go out with this request.
    auto engine = KZRequestEngine::engine();
    addCommonHeaderFieldsForEngine(*engine, url);
    // The success callback holds a shared pointer to this object, because callers may drop theirs
    // once the call is made and processCommonResponse still needs it. The object must therefore be
    // owned by a shared_ptr. The failure callback uses no member and captures only the block.
    engine->uploadData(
        url, fields, picture, "file", "file.jpg",
        [self = shared_from_this(), response = std::move(response)](const std::shared_ptr<KZRequestOperation>&,
                                                                    const Value& reply) {
            // The common handling runs first, so any effect it has is in place when the caller's
            // block starts.
            self->processCommonResponse(reply);
            // Each reply that arrives comes this way, even one whose "code" reports a failure, so
            // the caller must check the code itself. An empty block is allowed and skipped.
            if (response) response(reply);
        },
        nullptr,
        [failure = std::move(failure)](const std::shared_ptr<KZRequestOperation>&, const NSError& error) {
            // Reached when the engine reports an error instead of a reply; the common handling is
            // not run for it.
            if (failure) failure(error);
        });
}
