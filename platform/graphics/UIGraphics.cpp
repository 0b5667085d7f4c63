/*
 * Keeps a stack of drawing contexts for each thread, plus one screen scale that all threads share.
 * A push or the beginning of an image context adds an entry, and the matching pop or end removes
 * it; lookups and image reads see the top entry alone. Each begin and its end must therefore run
 * on the same thread.
 */
#include "platform/graphics/UIGraphics.h"

#include <atomic>
#include <cmath>
#include <vector>

#include "platform/graphics/CGContext.h"

namespace {

struct Entry {
    std::shared_ptr<CGContext> context;   // nullptr for an image context of no size
    bool isImageContext = false;
};

std::vector<Entry>& contextStack() {
    thread_local std::vector<Entry> stack;
    return stack;
}

std::atomic<double> screenScale{2.0};

}  // namespace

std::shared_ptr<CGContext> UIGraphicsGetCurrentContext() {
    const auto& stack = contextStack();
    return stack.empty() ? nullptr : stack.back().context;
}

void UIGraphicsPushContext(std::shared_ptr<CGContext> context) { contextStack().push_back({std::move(context), false}); }

void UIGraphicsPopContext() {
    auto& stack = contextStack();
    if (!stack.empty()) stack.pop_back();
}

void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, CGFloat scale) {
    if (scale <= 0) scale = UIGraphicsScreenScale();
    std::shared_ptr<CGContext> context;
    // A NaN side already fails the comparison with 0; the finite checks are there for infinity.
    if (size.width > 0 && size.height > 0 && std::isfinite(size.width) && std::isfinite(size.height)) {
        context = std::make_shared<CGContext>(size, opaque, scale);
    }
    contextStack().push_back({std::move(context), true});
}

void UIGraphicsBeginImageContext(CGSize size) { UIGraphicsBeginImageContextWithOptions(size, false, 1); }

std::shared_ptr<UIImage> UIGraphicsGetImageFromCurrentImageContext() {
    const auto& stack = contextStack();
    if (stack.empty() || !stack.back().isImageContext || !stack.back().context) return nullptr;
    return stack.back().context->makeImage();
}

void UIGraphicsEndImageContext() {
    auto& stack = contextStack();
    // With a pushed context on top, a stray end removes nothing, so a view keeps the context it is
    // drawing into.
    if (!stack.empty() && stack.back().isImageContext) stack.pop_back();
}

void UIGraphicsSetScreenScale(CGFloat scale) {
    if (scale > 0) screenScale = scale;
}

CGFloat UIGraphicsScreenScale() { return screenScale; }
