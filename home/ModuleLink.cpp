#include "home/ModuleLink.h"

#include <memory>

#include "app/AppDelegate.h"
#include "common/WebViewController_iPhone.h"
#include "platform/foundation/Make.h"
#include "platform/foundation/NSURLRequest.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UIWindow.h"
#include "service/BaseModel.h"

namespace {

constexpr std::string_view kDownloadPage = "downloadPage/view/download.html";

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The first of the keys whose value is a non-empty text; the last key is taken whatever it holds.
std::string linkField(const Value& picture) {
    for (const char* key : {"href_value", "link_url"}) {
        const Value value = picture[key];
        if (value.isString() && !value.stringValue().empty()) return value.stringValue();
    }
    const Value last = picture["urlParam"];
    return last.isString() ? last.stringValue() : std::string();
}

// The navigation stack of the tab the shell shows; the shell is the application window's root.
std::shared_ptr<UINavigationController> selectedNavigationController() {
    const auto delegate = AppDelegate::sharedAppDelegate();
    const auto window = delegate ? delegate->window() : nullptr;
    const auto shell = window ? std::dynamic_pointer_cast<UITabBarController>(window->rootViewController()) : nullptr;
    return shell ? std::dynamic_pointer_cast<UINavigationController>(shell->selectedViewController()) : nullptr;
}

}  // namespace

std::string ModuleLink::linkForPicture(const Value& picture) {
    const Value type = picture["type"];
    if (type.isString() && !type.stringValue().empty()) {
        // The type goes in as it stands: a record may carry further query items after it.
        return BaseModel::baseUrlWithPath(std::string(kDownloadPage) + "?type=" + type.stringValue());
    }
    return linkWithText(linkField(picture));
}

std::string ModuleLink::linkWithText(std::string_view text) {
    if (text.empty()) return std::string();
    // Secure addresses are addresses too: wrapping one as a query would send the user nowhere.
    if (startsWith(text, "http://") || startsWith(text, "https://") || text.find(kDownloadPage) != std::string_view::npos)
        return std::string(text);
    return BaseModel::baseUrlWithPath(std::string(kDownloadPage) + "?" + std::string(text));
}

std::optional<NSURL> ModuleLink::URLForLink(std::string_view link) {
    if (link.empty()) return std::nullopt;
    if (auto url = NSURL::URLWithString(link)) return url;
    // Escaped as a whole address: the separators of scheme, path and query stay.
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string escaped;
    for (const unsigned char c : link) {
        const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          std::string_view("-_.~:/?&=").find(static_cast<char>(c)) != std::string_view::npos;
        if (kept) {
            escaped += static_cast<char>(c);
        } else {
            escaped += '%';
            escaped += hex[c >> 4];
            escaped += hex[c & 0xF];
        }
    }
    return NSURL::URLWithString(escaped);
}

void ModuleLink::openLink(const std::string& link) {
    if (link.empty()) return;
    const auto url = URLForLink(link);
    if (!url) return;
    if (!WebViewController_iPhone::shouldStartLoadWithRequest(NSURLRequest::requestWithURL(url))) return;
    const auto navigation = selectedNavigationController();
    if (!navigation) return;
    auto page = make<WebViewController_iPhone>();
    // The page gets the link as the module gave it; only the router's URL was escaped.
    page->setLinkUrl(link);
    page->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(page, true);
}
