/*
 * A share takes one of two paths, and both end in the same tip. A message handed to the Weibo app
 * is answered later through answered(), while a post over HTTP is answered in its own completion
 * block. The HTTP path rests on the stored session: askToSignIn() requests it, answered() writes
 * it and post() reads it, so it has to be stored before post() runs.
 */
#include "common/WeiboShare.h"

#include "common/ProgressHUD_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "platform/clients/WBAuthorizeRequest.h"
#include "platform/clients/WBHttpRequest.h"
#include "platform/clients/WBImageObject.h"
#include "platform/clients/WBMessageObject.h"
#include "platform/clients/WBSendMessageToWeiboRequest.h"
#include "platform/clients/WeiboSDK.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/Settings.h"

namespace WeiboShare {

namespace {

constexpr const char* kSessionDomain = "sina";

void showOutcome(bool succeeded) {
    TipsHUD_iPhone::showWithTips(NSLocalizedString(succeeded ? "ShareSucceed" : "ShareFailed"),
                                 succeeded ? TipsHUD_iPhone::kTipsTypeSuccess : TipsHUD_iPhone::kTipsTypeError);
}

}  // namespace

void sendToApp(const std::string& text, const NSData& pictureData) {
    auto message = WBMessageObject::message();
    message->setText(text);
    // Without picture bytes the message goes as text alone, with no image object attached.
    if (!pictureData.empty()) {
        auto image = WBImageObject::object();
        image->setImageData(pictureData);
        message->setImageObject(image);
    }
    WeiboSDK::sendRequest(WBSendMessageToWeiboRequest::requestWithMessage(message));
}

// The presence of the domain is the whole test; its contents are not looked at here.
bool hasSession() { return static_cast<bool>(NSUserDefaults::standardUserDefaults()->persistentDomainForName(kSessionDomain)); }

void askToSignIn() {
    auto authorize = WBAuthorizeRequest::request();
    authorize->setRedirectURI(Settings::shared().string("weibo_redirect_uri"));
    authorize->setScope("all");
    WeiboSDK::sendRequest(authorize);
}

void post(const Value& shareInfo, const std::function<void()>& dismissProgress) {
    ProgressHUD_iPhone::showWithTips(NSLocalizedString("OperatingPleaseWait"));
    const Value session = NSUserDefaults::standardUserDefaults()->persistentDomainForName(kSessionDomain);
    Value params = Value::mutableDictionary({
        {"source", Value(Settings::shared().string("weibo_app_key"))},
        {"access_token", Value(session["access_token"].stringValue())},
        {"status", Value(shareInfo["content"].stringValue())},
        {"visible", Value("0")},
    });
    // The picture goes by its address, not as bytes, and the key is left out when the share has
    // none.
    if (shareInfo["image"]) params.setObject(Value(shareInfo["image"].stringValue()), "url");
    WBHttpRequest::requestWithURL(Settings::shared().string("weibo_open_api_base_url") + "/2/statuses/upload_url_text.json",
                                  "POST", params, DispatchQueue::main(),
                                  [dismissProgress](WBHttpRequest&, const Value&, const std::optional<NSError>& error) {
                                      // The block may be empty. It runs on failure as well as
                                      // success, and before the tip, so the progress is put away
                                      // first.
                                      if (dismissProgress) dismissProgress();
                                      showOutcome(!error);
                                  });
}

bool answered(const Value& result, bool shareWaiting) {
    const std::string method = result["method"].stringValue();
    // The application delegate writes the outcome as the text "1" for success.
    const bool succeeded = result["code"].stringValue() == "1";
    if (method == "auth") {
        // A refused sign-in, or one that arrives while no share waits, stores nothing and gives
        // the screen no reason to post.
        if (!succeeded || !shareWaiting) return false;
        Value session = Value::mutableDictionary();
        if (result["access_token"]) session.setObject(Value(result["access_token"].stringValue()), "access_token");
        if (result["user_id"]) session.setObject(Value(result["user_id"].stringValue()), "open_id");
        const auto defaults = NSUserDefaults::standardUserDefaults();
        // Replaces the whole domain, so values of an earlier session do not linger. This comes
        // before returning true because post(), the screen's next step, reads it back.
        defaults->setPersistentDomain(session, kSessionDomain);
        defaults->synchronize();
        return true;
    }
    // A send leaves the screen nothing to post, so the result is false even when it succeeded.
    if (method == "send") showOutcome(succeeded);
    return false;
}

}  // namespace WeiboShare
