/*
 * Pairs the text of a Weibo post with its picture, for WBSendMessageToWeiboRequest to carry.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/clients/WBImageObject.h"

// A message posted to Weibo: its text and, optionally, a picture.
class WBMessageObject {
public:
    static std::shared_ptr<WBMessageObject> message() { return std::make_shared<WBMessageObject>(); }

    const std::string& text() const { return text_; }
    void setText(std::string text) { text_ = std::move(text); }
    const std::shared_ptr<WBImageObject>& imageObject() const { return imageObject_; }
    void setImageObject(std::shared_ptr<WBImageObject> imageObject) { imageObject_ = std::move(imageObject); }

private:
    std::string text_;
    // Null for a post without a picture. Held jointly with the caller, so later edits to the
    // picture show here.
    std::shared_ptr<WBImageObject> imageObject_;
};
