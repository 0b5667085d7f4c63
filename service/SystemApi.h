#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/Value.h"
#include "service/BaseModel.h"

class KZRequestOperation;

// The requests that belong to no feature: start configuration, version check, daily sign-on, the
// push switch, the mobile-data gift, the in-store Wi-Fi login and image recognition. Made for one
// call, like every service object. The methods that return the running operation are those whose
// callers may cancel a request still running before sending the next.
class SystemApi : public BaseModel {
public:
    // "version/update": the reply is the version record.
    std::shared_ptr<KZRequestOperation> systemVersion(ResponseBlock response, FailureBlock failure);
    // "app_init", outside the service prefix: tab bar configuration and the start and pop-up adverts.
    std::shared_ptr<KZRequestOperation> advertAndTabbarConfig(ResponseBlock response, FailureBlock failure);
    // "popad".
    void systemAdvertInfo(ResponseBlock response, FailureBlock failure);
    // Today's sign-on state of the member, and signing on.
    void signOnStatus(int64_t userId, const std::string& accessToken, ResponseBlock response, FailureBlock failure);
    void signOn(int64_t userId, const std::string& accessToken, ResponseBlock response, FailureBlock failure);
    // Switches pushes for the member: 1 on, 2 off; the open id is that of the outside login, empty
    // when there is none.
    void enablePush(int64_t memberId, NSInteger enable, NSInteger loginType, const std::string& openId,
                    ResponseBlock response, FailureBlock failure);
    // The in-store Wi-Fi portal's login: a SOAP call whose "return" element holds a JSON object with
    // "errorCode". The access key is the portal's constant for this app, which the caller reads from
    // the settings. A reply without that element reaches the response as nil; a reply that is not XML
    // reaches the failure, with the XML parser's error.
    void verifyOneKeyWifi(const std::string& deviceAddress, const std::string& mobile, const std::string& secret,
                          ResponseBlock response, FailureBlock failure);
    // Uploads a JPEG to the recognition service; the reply tells by "found" and "id" which goods it shows.
    std::shared_ptr<KZRequestOperation> imageRecognition(const NSData& jpegData, ResponseBlock response,
                                                         FailureBlock failure);
    // The mobile-data gift: whether this device and phone may take it, and taking it.
    void whetherAllowToTakeTraffic(const std::string& deviceToken, NSInteger actId, const std::string& phoneNumber,
                                   ResponseBlock response, FailureBlock failure);
    void takeTraffic(const std::string& deviceToken, NSInteger actId, const std::string& phoneNumber,
                     NSInteger needVerifyCode, const std::string& verifyCode, ResponseBlock response,
                     FailureBlock failure);

    // The SOAP text of the portal login. Values are escaped as XML text, so none can change the
    // document; an empty value leaves its element out.
    static std::string portalAuthEnvelope(const std::string& deviceAddress, const std::string& mobile,
                                          const std::string& secret, const std::string& serviceNamespace);
};
