#pragma once

#include <memory>

#include "platform/graphics/CGGeometry.h"

class CGContext;
class UIImage;

// The current drawing context, as a stack per thread: views push theirs while they draw, and image
// contexts are begun and ended around drawing that makes a picture.
std::shared_ptr<CGContext> UIGraphicsGetCurrentContext();
void UIGraphicsPushContext(std::shared_ptr<CGContext> context);
void UIGraphicsPopContext();

// A scale of 0 means the screen's. An empty size begins no context (the stack still needs its end).
void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, CGFloat scale);
void UIGraphicsBeginImageContext(CGSize size);   // transparent, scale 1
// nullptr unless the current context is one begun above.
std::shared_ptr<UIImage> UIGraphicsGetImageFromCurrentImageContext();
void UIGraphicsEndImageContext();

// The screen's scale for image contexts of scale 0; 2 unless the app's screen says otherwise.
void UIGraphicsSetScreenScale(CGFloat scale);
CGFloat UIGraphicsScreenScale();
