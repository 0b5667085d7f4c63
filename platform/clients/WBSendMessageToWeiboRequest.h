/*
 * Wraps a message as a Weibo request, which WeiboSDK::sendRequest recognises by its type.
 */
#pragma once

#include <memory>

#include "platform/clients/WBBaseRequest.h"
#include "platform/clients/WBMessageObject.h"

// Posts a message through the Weibo application.
class WBSendMessageToWeiboRequest : public WBBaseRequest {
public:
    static std::shared_ptr<WBSendMessageToWeiboRequest> requestWithMessage(std::shared_ptr<WBMessageObject> message) {
        auto request = std::make_shared<WBSendMessageToWeiboRequest>();
        request->message_ = std::move(message);
        return request;
    }

    const std::shared_ptr<WBMessageObject>& message() const { return message_; }

private:
    // Shared with the caller, not copied; null when the request wasn't made through
    // requestWithMessage.
    std::shared_ptr<WBMessageObject> message_;
};
