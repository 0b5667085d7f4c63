#pragma once

#include <memory>

#include "platform/graphics/CGGeometry.h"

class UIImage;
class UIView;

// Frame shortcuts of the kit: each reads the view's frame, and each setter changes only its own value,
// keeping the rest of the frame.
namespace KZLibraries {

CGPoint origin(const UIView& view);
void setOrigin(UIView& view, CGPoint origin);
CGSize size(const UIView& view);
void setSize(UIView& view, CGSize size);
CGFloat width(const UIView& view);
void setWidth(UIView& view, CGFloat width);
CGFloat height(const UIView& view);
void setHeight(UIView& view, CGFloat height);
CGFloat top(const UIView& view);
void setTop(UIView& view, CGFloat top);
CGFloat left(const UIView& view);
void setLeft(UIView& view, CGFloat left);
// y + height; setting it moves the view, the height stays.
CGFloat bottom(const UIView& view);
void setBottom(UIView& view, CGFloat bottom);
// x + width; setting it moves the view, the width stays.
CGFloat right(const UIView& view);
void setRight(UIView& view, CGFloat right);

void removeAllSubviews(UIView& view);
// The view as it looks now, in a picture of its size at the screen's scale.
std::shared_ptr<UIImage> captureImage(UIView& view);

}  // namespace KZLibraries

// The rectangle's middle.
CGPoint KZRectGetCenter(CGRect rect);
