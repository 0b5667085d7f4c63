#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/NSURL.h"

// Addresses as a page's references name them.
class WebAddress {
public:
    // A reference (absolute, or relative to the base) as the URL a browser would go to: resolved, with
    // what a URL may not hold unescaped percent-escaped. Nothing when it makes no URL.
    static std::optional<NSURL> resolve(std::string_view reference, const std::string& base);
};
