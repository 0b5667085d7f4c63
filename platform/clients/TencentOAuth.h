#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/clients/TCAPIRequest.h"
#include "platform/clients/TCAPIRequestDelegate.h"
#include "platform/clients/TencentSessionDelegate.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSURL.h"

// The QQ sign-in client: one session of the app with QQ, made with the app's QQ app id.
//
// Signing in goes through the QQ application (or QQ's page in the browser), which answers by opening
// the app with a URL of the scheme "tencent<app id>" (see ReturnToApplication); handed to
// HandleOpenURL, it completes the session that asked and its delegate hears the outcome. Without a
// network the delegate hears so at once. Here the local QQ (LocalQQ) answers as it is set.
// Made with std::make_shared; main thread.
class TencentOAuth : public std::enable_shared_from_this<TencentOAuth> {
public:
    // Also registers the app id with QQ for QQApiInterface.
    TencentOAuth(std::string appId, std::weak_ptr<TencentSessionDelegate> delegate);

    const std::string& appId() const { return appId_; }
    void setAppId(std::string appId);
    const std::string& accessToken() const { return accessToken_; }
    void setAccessToken(std::string accessToken) { accessToken_ = std::move(accessToken); }
    const std::string& openId() const { return openId_; }
    void setOpenId(std::string openId) { openId_ = std::move(openId); }
    const std::optional<NSDate>& expirationDate() const { return expirationDate_; }
    void setExpirationDate(std::optional<NSDate> expirationDate) { expirationDate_ = expirationDate; }
    const std::string& localAppId() const { return localAppId_; }
    void setLocalAppId(std::string localAppId) { localAppId_ = std::move(localAppId); }
    const std::string& redirectURI() const { return redirectURI_; }
    void setRedirectURI(std::string redirectURI) { redirectURI_ = std::move(redirectURI); }
    std::shared_ptr<TencentSessionDelegate> sessionDelegate() const { return delegate_.lock(); }

    // A token that has not expired.
    bool isSessionValid() const;
    // In the QQ application, or in the browser with inSafari; NO when neither can be used.
    bool authorize(const std::vector<std::string>& permissions, bool inSafari);
    // The profile, to the delegate's getUserInfoResponse; NO without a valid session.
    bool getUserInfo();
    // A request of QQ's open interface; its answer goes to the callback later on the main queue (not
    // while this call runs). NO without a valid session or a request.
    bool sendAPIRequest(const std::shared_ptr<TCAPIRequest>& request, std::weak_ptr<TCAPIRequestDelegate> callback);

    static bool iphoneQQInstalled();
    // YES when the URL is QQ's answer to a sign-in.
    static bool HandleOpenURL(const NSURL& url);

private:
    void completeLogin(const NSURL& url);

    std::string appId_;
    std::weak_ptr<TencentSessionDelegate> delegate_;
    std::string accessToken_;
    std::string openId_;
    std::optional<NSDate> expirationDate_;
    std::string localAppId_;
    std::string redirectURI_;
};
