/*
 * Holds the profile that WBHttpRequest::requestForUserProfile hands to its handler, as plain
 * strings that stay empty until set.
 */
#pragma once

#include <string>

// A Weibo account's public profile.
class WeiboUser {
public:
    const std::string& userID() const { return userID_; }
    void setUserID(std::string userID) { userID_ = std::move(userID); }
    const std::string& screenName() const { return screenName_; }
    void setScreenName(std::string screenName) { screenName_ = std::move(screenName); }
    const std::string& avatarLargeUrl() const { return avatarLargeUrl_; }
    void setAvatarLargeUrl(std::string avatarLargeUrl) { avatarLargeUrl_ = std::move(avatarLargeUrl); }
    // "m", "f" or "n".
    const std::string& gender() const { return gender_; }
    // Stored as given, without a check against the three letters, so a reader needs a case for
    // other values, the empty one included.
    void setGender(std::string gender) { gender_ = std::move(gender); }

private:
    std::string userID_;
    std::string screenName_;
    std::string avatarLargeUrl_;
    std::string gender_;
};
