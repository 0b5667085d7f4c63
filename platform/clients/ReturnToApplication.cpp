/*
 * Delivers the local clients' answers to the app and builds and reads the URLs that carry them. A
 * client makes a URL with makeURL and passes it to open, which queues it for the opener; the URL
 * handlers then use hasScheme to recognise it and queryItems to unpack it.
 */
#include "platform/clients/ReturnToApplication.h"

#include <mutex>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSString.h"

namespace {

// Guards the opener, which setOpener may replace on one thread while a queued answer reads it on
// the main queue.
std::mutex openerMutex;
ReturnToApplication::Opener& currentOpener() {
    static ReturnToApplication::Opener opener;
    return opener;
}

std::string escaped(const std::string& text) {
    // Everything outside this set is encoded, so a value cannot break the query apart: "a&b=c"
    // becomes "a%26b%3Dc".
    static const NSCharacterSet unreserved = NSCharacterSet::characterSetWithCharactersInString(
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~");
    return NSString::stringByAddingPercentEncodingWithAllowedCharacters(text, unreserved).value_or("");
}

}  // namespace

void ReturnToApplication::setOpener(Opener opener) {
    std::lock_guard lock(openerMutex);
    currentOpener() = std::move(opener);
}

void ReturnToApplication::open(const NSURL& url, const std::string& sourceApplication) {
    DispatchQueue::main()->async([url, sourceApplication] {
        Opener opener;
        {
            std::lock_guard lock(openerMutex);
            // Read when the block runs, so an opener set after open was called still gets the
            // answer. The copy lets the lock go before the call; otherwise an opener that calls
            // setOpener would deadlock.
            opener = currentOpener();
        }
        if (opener) opener(url, sourceApplication);
    });
}

NSURL ReturnToApplication::makeURL(const std::string& scheme, const std::string& host,
                                   const std::vector<std::pair<std::string, std::string>>& items) {
    std::string text = scheme + "://" + escaped(host);
    for (size_t i = 0; i < items.size(); ++i)
        text += (i == 0 ? "?" : "&") + escaped(items[i].first) + "=" + escaped(items[i].second);
    // Every part is escaped, so the text always reads as a URL.
    return *NSURL::URLWithString(text);
}

std::map<std::string, std::string> ReturnToApplication::queryItems(const NSURL& url) {
    std::map<std::string, std::string> items;
    if (!url.query()) return items;
    for (const auto& pair : NSString::componentsSeparatedByString(*url.query(), "&")) {
        if (pair.empty()) continue;
        // Only the first equals sign splits: "k=a=b" gives "k" and "a=b", and a lone "k" gives an
        // empty value.
        const auto equals = pair.find('=');
        const std::string name = pair.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : pair.substr(equals + 1);
        // A repeated name keeps its last value, and text that cannot be unescaped is kept raw.
        items[NSString::stringByRemovingPercentEncoding(name).value_or(name)] =
            NSString::stringByRemovingPercentEncoding(value).value_or(value);
    }
    return items;
}

bool ReturnToApplication::hasScheme(const NSURL& url, const std::string& scheme) {
    return NSString::caseInsensitiveCompare(url.scheme(), scheme) == NSOrderedSame;
}
