#include "platform/graphics/UIGraphicsImageRenderer.h"

#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIGraphics.h"

std::shared_ptr<UIImage> UIGraphicsImageRenderer::imageWithActions(const std::function<void(CGContext&)>& actions) const {
    UIGraphicsBeginImageContextWithOptions(size_, opaque_, scale_);
    std::shared_ptr<UIImage> image;
    if (const auto context = UIGraphicsGetCurrentContext()) {
        if (actions) actions(*context);
        // Actions that began contexts of their own and left them open have the top of the stack.
        if (UIGraphicsGetCurrentContext() == context) image = context->takeImage();
    }
    UIGraphicsEndImageContext();
    return image;
}
