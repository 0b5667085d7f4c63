// An HTTP answer's head and body as the network hands them over, through building the response
// (fields merged by name), its freshness, the URL cache's file on disk and a later launch reading it;
// then the same bytes as a damaged cache file in place of the one written.
//
// Input: header lines ("Name: value", split at the first colon) up to the first empty line, then
// the body.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/NSCachedURLResponse.h"
#include "platform/foundation/NSHTTPURLResponse.h"
#include "platform/foundation/NSURLCache.h"
#include "tests/support/TestHome.h"

namespace {

constexpr NSUInteger kDiskCapacity = 64u << 20;

struct Answer {
    std::vector<std::pair<std::string, std::string>> fields;
    NSData body;
};

Answer answerOf(std::string_view bytes) {
    Answer answer;
    while (!bytes.empty()) {
        const size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) break;
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        answer.fields.emplace_back(std::string(line.substr(0, colon)), std::string(line.substr(colon + 1)));
    }
    answer.body.assign(bytes.begin(), bytes.end());
    return answer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TestHome home;
    const std::string folder = home.path() + "/URLCache";
    const NSURL url = *NSURL::URLWithString("http://127.0.0.1/goods/list?page=1");
    const NSURLRequest request(url);
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const Answer answer = answerOf(bytes);
    const NSCachedURLResponse cached(NSHTTPURLResponse(url, 200, answer.fields), answer.body);
    const NSHTTPURLResponse& response = cached.response();
    for (const char* name : {"Content-Type", "content-length", "CACHE-CONTROL", "Expires", "Date"}) {
        (void)response.valueForHTTPHeaderField(name);
    }
    (void)response.cacheControlDirectives();
    (void)cached.isFresh();

    {
        NSURLCache cache(0, kDiskCapacity, folder);
        cache.storeCachedResponse(cached, request);
    }
    {
        // A later launch: the answer comes back from disk as it went in.
        NSURLCache reopened(0, kDiskCapacity, folder);
        const auto found = reopened.cachedResponseForRequest(request);
        if (reopened.currentDiskUsage() > 0 || found) {
            if (!found || found->data() != answer.body) std::abort();
            if (!found->response().allHeaderFields().isEqual(response.allHeaderFields())) std::abort();
            (void)found->isFresh();
        }
    }

    // The input itself as the file of that answer.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ofstream(entry.path(), std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(size));
    }
    {
        NSURLCache damaged(0, kDiskCapacity, folder);
        if (const auto found = damaged.cachedResponseForRequest(request)) (void)found->isFresh();
        damaged.removeAllCachedResponses();
    }
    return 0;
}
