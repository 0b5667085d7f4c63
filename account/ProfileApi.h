#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/Value.h"
#include "service/BaseModel.h"

class KZRequestOperation;

// The member's profile and what hangs on it: the profile itself and its avatar, the mailing
// addresses, the province list, the VIP card, the invitation text and the real-name identity with
// its ID-card photos. Made for one call, like every service object; it keeps nothing, the province
// list's cache included, which belongs to the screens that show the list.
//
// Member paths lie under the versioned service base ("/member/…"); the province list and the
// invitation under the service prefix. The two photo uploads go to the asset servers as plain
// multipart forms beside the sealed pipeline; their replies still get the central handling, but
// there "code" 0 is success and anything else, 200 included, a failure described by "message"; the
// stored picture's address is "assetsUrl".
//
// A text passed as std::optional is left out only when absent; an empty one is sent empty.
class ProfileApi : public BaseModel {
public:
    // Without a social login the open id goes as the empty text.
    void userProfile(int64_t userId, NSInteger loginType, const std::string& openId, ResponseBlock response,
                     FailureBlock failure);
    // A gender of 0 and an empty nickname or avatar address are left out, so they stay as they are.
    void modifyProfile(int64_t userId, NSInteger loginType, const std::string& openId, NSInteger gender,
                       const std::string& nickName, const std::string& avatar, ResponseBlock response,
                       FailureBlock failure);
    // The picture as the part "file" of "file.jpg", to "avatar_upload_url".
    void uploadAvatar(const NSData& picture, ResponseBlock response, FailureBlock failure);

    // Address type 0: the mall addresses; 2: those inside the quick-delivery stores' areas, of one
    // store when a store code is given (no other type sends one). The reply's "address".
    void mailingAddressWithUserId(int64_t userId, NSInteger addressType, const std::string& storeCode,
                                  ResponseBlock response, FailureBlock failure);
    void addMailingAddressWithUserId(int64_t userId, const std::optional<std::string>& consigneeName,
                                     const std::optional<std::string>& mobile,
                                     const std::optional<std::string>& zipCode,
                                     const std::optional<std::string>& province, int64_t provinceCode,
                                     const std::optional<std::string>& city, int64_t cityCode,
                                     const std::optional<std::string>& area, int64_t areaCode,
                                     const std::optional<std::string>& street,
                                     const std::optional<std::string>& streetCode,
                                     const std::optional<std::string>& storeCode,
                                     const std::optional<std::string>& address, ResponseBlock response,
                                     FailureBlock failure);
    void editMailingAddressWithUserId(int64_t userId, int64_t addressId,
                                      const std::optional<std::string>& consigneeName,
                                      const std::optional<std::string>& mobile,
                                      const std::optional<std::string>& zipCode,
                                      const std::optional<std::string>& province, int64_t provinceCode,
                                      const std::optional<std::string>& city, int64_t cityCode,
                                      const std::optional<std::string>& area, int64_t areaCode,
                                      const std::optional<std::string>& street,
                                      const std::optional<std::string>& streetCode,
                                      const std::optional<std::string>& storeCode,
                                      const std::optional<std::string>& address, ResponseBlock response,
                                      FailureBlock failure);
    void deleteMailingAddressWithUserId(int64_t userId, int64_t addressId, ResponseBlock response,
                                        FailureBlock failure);
    // The previous default goes as the empty text when there was none (an id below 1).
    void defultMailingAddressWithUserId(int64_t userId, int64_t addressId, int64_t oldAddressId,
                                        ResponseBlock response, FailureBlock failure);

    // Provinces with their cities and districts in the reply's "data". Signed out: user id 0 and an
    // empty token, which send nothing.
    void provinceList(int64_t userId, const std::string& accessToken, ResponseBlock response, FailureBlock failure);

    // The reply's "card".
    std::shared_ptr<KZRequestOperation> vipCardInfo(int64_t userId, ResponseBlock response, FailureBlock failure);
    // Mobile, card number and SMS code (template 1003) are left out when empty.
    void bindingVipCard(int64_t userId, const std::string& mobile, const std::string& cardNo,
                        const std::string& captcha, ResponseBlock response, FailureBlock failure);
    void unbindingVipCard(int64_t userId, ResponseBlock response, FailureBlock failure);

    // "share_title", "share_content", "url" and "content".
    void inviteContent(ResponseBlock response, FailureBlock failure);

    // Name, number and the two photo addresses are left out when empty.
    void uploadRealInformation(int64_t userId, const std::string& name, const std::string& idNumber,
                               const std::string& frontPhoto, const std::string& backPhoto,
                               ResponseBlock response, FailureBlock failure);
    // One side of the ID card (type 1 front, 2 back) to "asset_base_url" + "/upload/idcard", with the
    // fields "member_id", "idno" and "type" beside the picture; the reply also answers "type".
    void uploadIdCardPhoto(int64_t userId, const NSData& idCardPhoto, const std::string& idNumber, NSInteger type,
                           ResponseBlock response, FailureBlock failure);

private:
    void upload(const std::string& url, const Value& fields, const NSData& picture, ResponseBlock response,
                FailureBlock failure);
};
