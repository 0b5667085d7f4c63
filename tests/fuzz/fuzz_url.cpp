// URLs from replies, pages and links: parsing any text, and appending a component to a parsed URL.
// Input: the URL's text, then (after the first line break) the component.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/foundation/NSURL.h"

namespace {

void read(const NSURL& url) {
    (void)url.path();
    (void)url.isFileURL();
    // A URL's own text is a URL, the same one.
    const auto again = NSURL::URLWithString(url.absoluteString());
    if (!again || !(*again == url) || again->host() != url.host() || again->port() != url.port()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto whole = NSURL::URLWithString(text)) read(*whole);

    const size_t lineBreak = text.find('\n');
    const std::string_view base = text.substr(0, lineBreak);
    const std::string_view component = lineBreak == std::string_view::npos ? std::string_view() : text.substr(lineBreak + 1);
    if (const auto url = NSURL::URLWithString(base)) {
        read(*url);
        if (const auto appended = url->URLByAppendingPathComponent(component)) {
            read(*appended);
            if (appended->query() != url->query() || appended->fragment() != url->fragment()) std::abort();
        }
    }
    if (text.find('\0') == std::string_view::npos) read(NSURL::fileURLWithPath(text));
    return 0;
}
