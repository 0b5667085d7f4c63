/*
 * Turns each call into a parameter dictionary and an address, and leaves sealing, sending and the
 * central reply handling to requestWithUrl. The Wi-Fi login and the image upload talk to other
 * services, so they drive a request engine themselves and must add the headers and call
 * processCommonResponse on their own. Their reply blocks hold the object through shared_from_this,
 * which works only when a shared_ptr already owns it. Ids, numbers and switches travel as decimal
 * text.
 */
#include "service/SystemApi.h"

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/KZRequestEngine.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Settings.h"
#include "service/PortalReply.h"

std::shared_ptr<KZRequestOperation> SystemApi::systemVersion(ResponseBlock response, FailureBlock failure) {
    return requestWithUrl(urlStringWithPath("version/update"), Value(), std::move(response), std::move(failure));
}

std::shared_ptr<KZRequestOperation> SystemApi::advertAndTabbarConfig(ResponseBlock response, FailureBlock failure) {
    return requestWithUrl(baseUrlWithPath("app_init"), Value(), std::move(response), std::move(failure));
}

// The operation that requestWithUrl returns is dropped here, as in the other methods without a
// result: the request runs on and keeps this object, but the caller has nothing to cancel it with.
void SystemApi::systemAdvertInfo(ResponseBlock response, FailureBlock failure) {
    requestWithUrl(urlStringWithPath("popad"), Value(), std::move(response), std::move(failure));
}

void SystemApi::signOnStatus(int64_t userId, const std::string& accessToken, ResponseBlock response,
                             FailureBlock failure) {
    Value params = Value::mutableDictionary();
    params.setObject(Value(NSString::stringWithFormat("%lld", userId)), "user_id");
    // An empty token leaves the key out altogether, so the request then carries user_id alone.
    if (!accessToken.empty()) params.setObject(Value(accessToken), "access_token");
    requestWithUrl(urlStringWithPath("customer/signin/history/today"), params, std::move(response),
                   std::move(failure));
}

void SystemApi::signOn(int64_t userId, const std::string& accessToken, ResponseBlock response, FailureBlock failure) {
    Value params = Value::mutableDictionary();
    params.setObject(Value(NSString::stringWithFormat("%lld", userId)), "user_id");
    if (!accessToken.empty()) params.setObject(Value(accessToken), "access_token");
    requestWithUrl(urlStringWithPath("customer/signin"), params, std::move(response), std::move(failure));
}

void SystemApi::enablePush(int64_t memberId, NSInteger enable, NSInteger loginType, const std::string& openId,
                           ResponseBlock response, FailureBlock failure) {
    Value params = Value::mutableDictionary();
    params.setObject(Value(NSString::stringWithFormat("%lld", memberId)), "member_id");
    params.setObject(Value(NSString::stringWithFormat("%ld", enable)), "enable_app_push");
    params.setObject(Value(NSString::stringWithFormat("%ld", loginType)), "platform");
    // Set even when empty, unlike the access token above, so the key is present for a member
    // without an outside login.
    params.setObject(Value(openId), "openid");
    requestWithUrl(baseUrlWithPath("member/modify/push"), params, std::move(response), std::move(failure));
}

std::string SystemApi::portalAuthEnvelope(const std::string& deviceAddress, const std::string& mobile,
                                          const std::string& secret, const std::string& serviceNamespace) {
    // Every value goes in escaped, so nothing a caller passes can close an element or open one.
    std::string text;
    text += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    text += "<soap:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
            "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">\n";
    text += "<soap:Body>\n";
    text += NSString::stringWithFormat("<portalAuth xmlns=\"%@\">\n", KZLibraries::escapeHTML(serviceNamespace));
    using KZLibraries::escapeHTML;
    // The three elements are independent and keep this order. With an empty mobile and the other
    // two values given, the body holds userIp followed directly by key.
    if (!deviceAddress.empty()) text += NSString::stringWithFormat("<userIp>%@</userIp>\n", escapeHTML(deviceAddress));
    if (!mobile.empty()) text += NSString::stringWithFormat("<userName>%@</userName>\n", escapeHTML(mobile));
    if (!secret.empty()) text += NSString::stringWithFormat("<key>%@</key>\n", escapeHTML(secret));
    text += "</portalAuth>\n";
    text += "</soap:Body>\n";
    text += "</soap:Envelope>";
    return text;
}

void SystemApi::verifyOneKeyWifi(const std::string& deviceAddress, const std::string& mobile,
                                 const std::string& secret, ResponseBlock response, FailureBlock failure) {
    // The text is built before the request starts and the form block captures its own copy, so the
    // block does not depend on how long the caller's strings live.
    const std::string envelope =
        portalAuthEnvelope(deviceAddress, mobile, secret, Settings::shared().string("wifi_portal_namespace"));
    // The path brings its own leading slash, so the setting is expected to end without one.
    const std::string url = Settings::shared().string("wifi_portal_base_url") + "/MolVaneV2/ws/PortalAuth?wsdl";

    auto engine = KZRequestEngine::engine();
    // The helper decides by host: the session headers go along only if the portal's address counts
    // as one of the service's own.
    addCommonHeaderFieldsForEngine(*engine, url);
    // Must be set before the post. The success block needs the raw bytes of the reply, because
    // PortalReply parses the XML itself.
    engine->responseParser()->setForamt(2);
    engine->post(
        url, Value(),
        [envelope](KZMultipartFormDataAppendProtocol& formData) {
            formData.appendPartWithPlainText(NSData(envelope.begin(), envelope.end()));
        },
        [self = shared_from_this(), response, failure](const std::shared_ptr<KZRequestOperation>&,
                                                       const Value& body) {
            std::optional<NSError> error;
            // Three outcomes follow. Bytes that are not XML set the error and end in the failure
            // block; XML without a usable "return" element gives nil, which the central handling
            // leaves alone and the response block receives; otherwise the parsed JSON goes through
            // both.
            const Value reply = PortalReply::read(body.dataValue(), &error);
            if (error) {
                if (failure) failure(*error);
                // Without this return a reply that is not XML would reach both callbacks.
                return;
            }
            self->processCommonResponse(reply);
            if (response) response(reply);
        },
        [failure](const std::shared_ptr<KZRequestOperation>&, const NSError& error) {
            // Transport errors arrive here, parse errors in the block above. Both blocks need the
            // failure callback, so each captures a copy and neither may move it.
            if (failure) failure(error);
        });
}

std::shared_ptr<KZRequestOperation> SystemApi::imageRecognition(const NSData& jpegData, ResponseBlock response,
                                                                FailureBlock failure) {
    const std::string url = Settings::shared().string("image_recognition_base_url") + "/api/v1/scannables/search";
    auto engine = KZRequestEngine::engine();
    // As with the portal, the headers are added only if the host is one of the service's own.
    addCommonHeaderFieldsForEngine(*engine, url);
    // Each callback is used by one block only, so both can be moved in. The picture goes out as a
    // file part and is not sealed, since requestWithUrl is not involved.
    return engine->uploadData(
        url, Value(), jpegData, "image_file", "image_file.jpg",
        [self = shared_from_this(), response = std::move(response)](const std::shared_ptr<KZRequestOperation>&,
                                                                    const Value& reply) {
            // Runs before the callback so that the caller sees the reply with its nulls already
            // removed.
            self->processCommonResponse(reply);
            if (response) response(reply);
        },
        nullptr,
        [failure = std::move(failure)](const std::shared_ptr<KZRequestOperation>&, const NSError& error) {
            if (failure) failure(error);
        });
}

void SystemApi::whetherAllowToTakeTraffic(const std::string& deviceToken, NSInteger actId,
                                          const std::string& phoneNumber, ResponseBlock response,
                                          FailureBlock failure) {
    Value params = Value::mutableDictionary();
    params.setObject(Value(deviceToken), "device_token");
    params.setObject(Value(NSString::stringWithFormat("%ld", actId)), "act_id");
    // The phone goes along only at exactly 11 characters; with 10 typed so far, the question is
    // asked for the device and activity alone. Only the length is checked, not that they are
    // digits.
    if (NSString::length(phoneNumber) == 11) params.setObject(Value(phoneNumber), "phone");
    requestWithUrl(baseUrlWithPath("activity/flow/isSend"), params, std::move(response), std::move(failure));
}

void SystemApi::takeTraffic(const std::string& deviceToken, NSInteger actId, const std::string& phoneNumber,
                            NSInteger needVerifyCode, const std::string& verifyCode, ResponseBlock response,
                            FailureBlock failure) {
    Value params = Value::mutableDictionary();
    params.setObject(Value(deviceToken), "device_token");
    params.setObject(Value(NSString::stringWithFormat("%ld", actId)), "act_id");
    // Here the phone is sent whatever its length, and the captcha below even when empty, so a
    // caller wanting a check makes it beforehand.
    params.setObject(Value(phoneNumber), "phone");
    params.setObject(Value(NSString::stringWithFormat("%ld", needVerifyCode)), "need_captcha");
    params.setObject(Value(verifyCode), "captcha");
    requestWithUrl(baseUrlWithPath("activity/flow/send"), params, std::move(response), std::move(failure));
}
