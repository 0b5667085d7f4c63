/*
 * Helpers for scaled pictures: a cache key, the scaling itself, a shared two-at-a-time queue to do
 * it on, and a fade for showing the result. They share no state apart from that queue, which is
 * made on first use.
 */
#include "KZLibraries/KZThumbnail.h"

#include <charconv>

#include "KZLibraries/Additions/UIImage+KZLibraries.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/CAMediaTimingFunction.h"
#include "platform/uikit/CATransition.h"

namespace KZThumbnail {
namespace {

// The shortest text that reads back as the same number: 100, 80, 100.5.
std::string number(double value) {
    char text[32];
    // to_chars writes no terminating zero, so the string is cut at the returned end. The shortest
    // form of a double takes at most 24 characters, so 32 suffice.
    auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

}  // namespace

std::string key(const std::string& url, CGSize displaySize, UIViewContentMode endContentMode) {
    // The size as the platform writes it: "{100, 80}".
    return url + "_{" + number(displaySize.width) + ", " + number(displaySize.height) + "}_" +
           std::to_string(static_cast<long>(endContentMode));
}

std::shared_ptr<UIImage> make(const std::shared_ptr<UIImage>& image, CGSize displaySize, UIViewContentMode endContentMode) {
    return endContentMode == UIViewContentMode::ScaleAspectFit ? KZLibraries::imageFitInSize(image, displaySize)
                                                               : KZLibraries::imageFillInSize(image, displaySize);
}

const std::shared_ptr<NSOperationQueue>& queue() {
    // Never destroyed: a thumbnail may still be in the making while the process exits.
    static const auto& made = *new std::shared_ptr<NSOperationQueue>([] {
        auto queue = std::make_shared<NSOperationQueue>();
        queue->setMaxConcurrentOperationCount(2);
        return queue;
    }());
    return made;
}

// A transition blends the layer's old contents into its new ones; setting the new picture is left
// to the caller.
void addFade(UIView& view) {
    auto transition = CATransition::animation();
    transition->setDuration(0.2);
    transition->setTimingFunction(CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseInEaseOut));
    transition->setType(kCATransitionFade);
    view.layer()->addAnimation(transition, "");
}

}  // namespace KZThumbnail
