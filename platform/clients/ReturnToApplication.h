#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/NSURL.h"

// How WeChat, QQ and Weibo bring the user back with their answer: they open this app with a URL of
// the scheme the app registered with them. On the phone the system hands that URL to the application
// delegate's open-URL callback, which offers it to the clients' URL handlers. Here the local clients
// hand it, on the main queue, to the opener set below; the runner and the UI tests set one that calls
// the application delegate. Without an opener the answer is lost, as when the app is gone.
class ReturnToApplication {
public:
    using Opener = std::function<void(const NSURL& url, const std::string& sourceApplication)>;

    static void setOpener(Opener opener);
    // From any thread; the opener runs later, on the main queue.
    static void open(const NSURL& url, const std::string& sourceApplication);

    // The answer URLs of the local clients: "<scheme>://<host>?<name>=<value>&…", each part escaped.
    static NSURL makeURL(const std::string& scheme, const std::string& host,
                         const std::vector<std::pair<std::string, std::string>>& items);
    // The query of such a URL, unescaped; empty when it has none.
    static std::map<std::string, std::string> queryItems(const NSURL& url);
    // Schemes compare without regard to case.
    static bool hasScheme(const NSURL& url, const std::string& scheme);
};
