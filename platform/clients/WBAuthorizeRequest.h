#pragma once

#include <memory>
#include <string>

#include "platform/clients/WBBaseRequest.h"

// Asks the user to let the app act with the Weibo account.
class WBAuthorizeRequest : public WBBaseRequest {
public:
    static std::shared_ptr<WBAuthorizeRequest> request() { return std::make_shared<WBAuthorizeRequest>(); }

    // The redirect address the app registered with Weibo.
    const std::string& redirectURI() const { return redirectURI_; }
    void setRedirectURI(std::string redirectURI) { redirectURI_ = std::move(redirectURI); }
    const std::string& scope() const { return scope_; }
    void setScope(std::string scope) { scope_ = std::move(scope); }

private:
    std::string redirectURI_;
    std::string scope_;
};
