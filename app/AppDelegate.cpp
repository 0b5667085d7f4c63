#include "app/AppDelegate.h"

#include <string>

#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIWebView.h"

namespace {

// The token the app appends to the web agent so that its pages know the member; the signed-out form
// carries no member.
constexpr std::string_view kAgentToken = " Lumenbay(";
constexpr std::string_view kSignedOutAgentToken = " Lumenbay(null/null/null/iOS)";

// What a page would read as its agent: a new web view picks up the registered "UserAgent" default.
std::string freshWebViewAgent() {
    auto webView = make<UIWebView>();
    return webView->stringByEvaluatingJavaScriptFromString("navigator.userAgent");
}

}  // namespace

std::shared_ptr<AppDelegate> AppDelegate::sharedAppDelegate() {
    return std::dynamic_pointer_cast<AppDelegate>(UIApplication::sharedApplication()->delegate());
}

bool AppDelegate::checkIsLoginAndShowLogin(bool /*showLogin*/) {
    return false;
}

void AppDelegate::logout() {
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->removeObjectForKey("should_clear_user_info");
    for (const char* domain : {"user", "tencent", "sina", "wechat"}) defaults->removePersistentDomainForName(domain);

    std::string agent = freshWebViewAgent();
    const NSRange token = NSString::rangeOfString(agent, kAgentToken, NSCaseInsensitiveSearch);
    if (token.location != NSNotFound) {
        const NSRange rest = NSMakeRange(token.location, NSString::length(agent) - token.location);
        const NSRange close = NSString::rangeOfString(agent, ")", NSCaseInsensitiveSearch, rest);
        if (close.location != NSNotFound) {
            agent = NSString::stringByReplacingCharactersInRange(
                agent, NSMakeRange(token.location, NSMaxRange(close) - token.location), kSignedOutAgentToken);
            defaults->registerDefaults(Value::dictionary({{"UserAgent", Value(agent)}}));
        }
    }
    defaults->synchronize();
}

void AppDelegate::logoutAndShowLogin() {
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->removeObjectForKey("should_clear_user_info");
    for (const char* domain : {"user", "tencent", "sina"}) defaults->removePersistentDomainForName(domain);
    defaults->synchronize();
}

void AppDelegate::checkVersions(bool /*userInitiated*/) {}
