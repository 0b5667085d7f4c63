#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/NSURL.h"
#include "platform/foundation/Value.h"

// The links of a content page's modules. A picture record or a title's More link names its target
// either as a whole web address or as the bare query of the service's download page (which the link
// router turns into a native screen); these operations make the address and open it: download-page
// links through the link router, every other link in a new web view screen on the selected tab.
// Main thread only.
class ModuleLink {
public:
    // The link a picture record opens: a non-empty "type" names a download-page link with that type
    // (inserted as it stands, so further query items pass on); otherwise the first non-empty text of
    // "href_value", "link_url", "urlParam", as linkWithText makes it. Empty when the record names none.
    static std::string linkForPicture(const Value& picture);
    // A web address ("http://" or "https://" at the start) or a text that already names the download
    // page stays as it is; anything else is a query of the download page under the service base
    // address. Empty for an empty text.
    static std::string linkWithText(std::string_view text);
    // The URL of a link: as it stands when it is one, else with what may not stand in a URL and each of
    // "!*'();@+$,%#[]" percent-escaped (UTF-8); nothing when even that makes no URL.
    static std::optional<NSURL> URLForLink(std::string_view link);
    // Hands the link to the web view screen's link check, which routes download-page links; any other
    // link is pushed, animated, in a new web view screen (without the tab bar) on the navigation
    // controller of the tab shell's selected tab. Nothing for an empty link.
    static void openLink(const std::string& link);
};
