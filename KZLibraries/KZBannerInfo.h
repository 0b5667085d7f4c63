#pragma once

#include <string>

#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/Value.h"

// One item of a banner: its picture's address, and what the caller needs to act on a tap.
class KZBannerInfo {
public:
    const std::string& idString() const { return idString_; }
    void setIdString(std::string idString) { idString_ = std::move(idString); }
    // As the caller defines it.
    NSInteger type() const { return type_; }
    void setType(NSInteger type) { type_ = type; }
    const std::string& titleString() const { return titleString_; }
    void setTitleString(std::string titleString) { titleString_ = std::move(titleString); }
    // The page's picture.
    const std::string& imageUrl() const { return imageUrl_; }
    void setImageUrl(std::string imageUrl) { imageUrl_ = std::move(imageUrl); }
    // As the caller defines it.
    const std::string& link() const { return link_; }
    void setLink(std::string link) { link_ = std::move(link); }
    const std::string& desc() const { return desc_; }
    void setDesc(std::string desc) { desc_ = std::move(desc); }
    // The caller's own record of the item (the home page keeps the server's picture record here).
    const Value& userInfo() const { return userInfo_; }
    void setUserInfo(Value userInfo) { userInfo_ = std::move(userInfo); }

private:
    std::string idString_;
    NSInteger type_ = 0;
    std::string titleString_;
    std::string imageUrl_;
    std::string link_;
    std::string desc_;
    Value userInfo_;
};
