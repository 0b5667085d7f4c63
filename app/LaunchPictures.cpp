/*
 * Passes one picture from a background download to the shared cache on the main queue; the caller
 * gets no result, and a failed download stores nothing.
 */
#include "app/LaunchPictures.h"

#include <optional>

#include "KZLibraries/KZImageCache.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/NSURLConnection.h"
#include "platform/foundation/NSURLRequest.h"
#include "platform/graphics/UIImage.h"

void LaunchPictures::fetchForNextLaunch(const std::string& address) {
    const auto url = NSURL::URLWithString(address);
    if (address.empty() || !url) return;
    // The synchronous request blocks its thread until it finishes, so it must stay off the main
    // queue; address and URL are captured by value because the caller's reference may be gone by
    // then.
    DispatchQueue::global(DispatchQueue::Priority::Background)->async([address, url = *url] {
        std::optional<NSHTTPURLResponse> response;
        std::optional<NSError> error;
        auto data = NSURLConnection::sendSynchronousRequest(NSURLRequest(url, NSURLRequestReloadIgnoringLocalCacheData),
                                                            &response, &error);
        // An error page or a cut-off file is no picture, and a later launch would show it as one.
        if (!data || data->empty() || !UIImage::imageWithData(*data, 2)) return;
        DispatchQueue::main()->async([address, bytes = std::move(*data)]() mutable {
            KZImageCache::sharedImageCache()->storeImageData(std::move(bytes), address, true);
        });
    });
}
