#pragma once

#include <memory>
#include <string>

#include "platform/clients/BaseReq.h"
#include "platform/clients/WXMediaMessage.h"

enum WXScene : int {
    WXSceneSession = 0,    // a chat with friends
    WXSceneTimeline = 1,   // Moments
};

// Shares a text or a media message into a chat or Moments.
class SendMessageToWXReq : public BaseReq {
public:
    const std::string& text() const { return text_; }
    void setText(std::string text) { text_ = std::move(text); }
    const std::shared_ptr<WXMediaMessage>& message() const { return message_; }
    void setMessage(std::shared_ptr<WXMediaMessage> message) { message_ = std::move(message); }
    // YES: the text alone; NO: the message.
    bool bText() const { return bText_; }
    void setBText(bool bText) { bText_ = bText; }
    int scene() const { return scene_; }
    void setScene(int scene) { scene_ = scene; }

private:
    std::string text_;
    std::shared_ptr<WXMediaMessage> message_;
    bool bText_ = false;
    int scene_ = WXSceneSession;
};
