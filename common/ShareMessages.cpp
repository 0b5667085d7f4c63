/*
 * Builds the requests for WeChat and QQ from content the calling screen has prepared, hands them
 * to the client libraries, and turns QQ's later answer into a tip. In both senders one flag picks
 * between a chat with friends and the public feed. Nothing is kept between calls.
 */
#include "common/ShareMessages.h"

#include "common/TipsHUD_iPhone.h"
#include "platform/clients/APIResponse.h"
#include "platform/clients/QQApiInterface.h"
#include "platform/clients/QQApiNewsObject.h"
#include "platform/clients/SendMessageToQQReq.h"
#include "platform/clients/SendMessageToWXReq.h"
#include "platform/clients/WXApi.h"
#include "platform/clients/WXMediaMessage.h"
#include "platform/clients/WXWebpageObject.h"
#include "platform/foundation/NSBundle.h"

namespace ShareMessages {

void sendWechatPage(const std::string& link, const std::string& title, const std::string& description,
                    const NSData& thumbnail, bool friends) {
    auto page = WXWebpageObject::object();
    page->setWebpageUrl(link);
    auto message = WXMediaMessage::message();
    message->setTitle(title);
    message->setDescription(description);
    // Without bytes the thumbnail is left unset, and the page goes out with its link and words
    // alone.
    if (!thumbnail.empty()) message->setThumbData(thumbnail);
    message->setMediaObject(page);
    auto request = std::make_shared<SendMessageToWXReq>();
    request->setBText(false);
    request->setMessage(message);
    request->setScene(friends ? WXSceneSession : WXSceneTimeline);
    WXApi::sendReq(request);
}

void sendQQNews(const std::shared_ptr<QQApiNewsObject>& news, bool friends) {
    // The type is set on the caller's own object, before the request wraps it.
    news->setTargetContentType(QQApiURLTargetTypeNews);
    const auto request = SendMessageToQQReq::reqWithContent(news);
    if (friends) {
        QQApiInterface::sendReq(request);
    } else {
        QQApiInterface::SendReqToQZone(request);
    }
}

void showQQAnswer(const APIResponse& response, bool repeatedShare) {
    // Both codes must be 0 for a success: a retCode of 0 with a detailRetCode of 5 still shows the
    // error tip.
    if (response.retCode() != 0 || response.detailRetCode() != 0) {
        TipsHUD_iPhone::showWithTips(NSLocalizedString(repeatedShare ? "RepeatShareFailed" : "ShareFailed"), TipsHUD_iPhone::kTipsTypeError);
        return;
    }
    TipsHUD_iPhone::showWithTips(NSLocalizedString("ShareSucceed"), TipsHUD_iPhone::kTipsTypeSuccess);
}

}  // namespace ShareMessages
