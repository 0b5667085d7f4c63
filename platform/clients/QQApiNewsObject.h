/*
 * Describes one shared link, built through the two objectWithURL factories, which differ only in
 * how the preview picture is given. The address has no setter, while the title, description,
 * picture and content type can be changed before sending. SendMessageToQQReq carries the object to
 * QQApiInterface.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Value.h"

// What a shared link shows as.
enum QQApiURLTargetType : int {
    QQApiURLTargetTypeNotSpecified = 0,
    QQApiURLTargetTypeAudio = 1,
    QQApiURLTargetTypeVideo = 2,
    QQApiURLTargetTypeNews = 3,
};

// A link shared into QQ: its address, title, description and a preview picture, by address or as
// JPEG data.
class QQApiNewsObject {
public:
    static std::shared_ptr<QQApiNewsObject> objectWithURL(std::string url, std::string title, std::string description,
                                                          std::string previewImageURL) {
        auto news = std::make_shared<QQApiNewsObject>();
        news->url_ = std::move(url);
        news->title_ = std::move(title);
        news->description_ = std::move(description);
        news->previewImageURL_ = std::move(previewImageURL);
        return news;
    }
    // Builds on the overload above and then adds the picture data, leaving the picture address
    // empty.
    static std::shared_ptr<QQApiNewsObject> objectWithURL(std::string url, std::string title, std::string description,
                                                          NSData previewImageData) {
        // The typed std::string() picks the overload that takes an address; passing NSData here
        // would call this one again.
        auto news = objectWithURL(std::move(url), std::move(title), std::move(description), std::string());
        news->previewImageData_ = std::move(previewImageData);
        return news;
    }

    const std::string& url() const { return url_; }
    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const std::string& description() const { return description_; }
    void setDescription(std::string description) { description_ = std::move(description); }
    const std::string& previewImageURL() const { return previewImageURL_; }
    void setPreviewImageURL(std::string previewImageURL) { previewImageURL_ = std::move(previewImageURL); }
    const NSData& previewImageData() const { return previewImageData_; }
    void setPreviewImageData(NSData previewImageData) { previewImageData_ = std::move(previewImageData); }
    int targetContentType() const { return targetContentType_; }
    // Takes a plain int and stores it unchecked, so a number outside QQApiURLTargetType is kept as
    // it is.
    void setTargetContentType(int type) { targetContentType_ = type; }

private:
    // Empty when the object was made without a factory; QQApiInterface then refuses the share with
    // QQApiMessageContentInvalid.
    std::string url_;
    std::string title_;
    std::string description_;
    std::string previewImageURL_;
    // Independent of previewImageURL_: setting one does not clear the other, so an object can hold
    // both.
    NSData previewImageData_;
    int targetContentType_ = QQApiURLTargetTypeNotSpecified;
};
