/*
 * Gathers the parts of a WeChat share in one object, which message() makes empty and the setters
 * fill in any order.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/clients/WXWebpageObject.h"
#include "platform/foundation/Value.h"

// A message shared into WeChat: a title, a description, a thumbnail (JPEG data) and what it shows.
class WXMediaMessage {
public:
    static std::shared_ptr<WXMediaMessage> message() { return std::make_shared<WXMediaMessage>(); }

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const std::string& description() const { return description_; }
    void setDescription(std::string description) { description_ = std::move(description); }
    // Refers to the message's own data; copy it if it must outlive the message.
    const NSData& thumbData() const { return thumbData_; }
    void setThumbData(NSData thumbData) { thumbData_ = std::move(thumbData); }
    const std::shared_ptr<WXWebpageObject>& mediaObject() const { return mediaObject_; }
    void setMediaObject(std::shared_ptr<WXWebpageObject> mediaObject) { mediaObject_ = std::move(mediaObject); }

private:
    std::string title_;
    std::string description_;
    NSData thumbData_;
    // Null until set, and held jointly with the caller: editing the page afterwards changes this
    // message too.
    std::shared_ptr<WXWebpageObject> mediaObject_;
};
