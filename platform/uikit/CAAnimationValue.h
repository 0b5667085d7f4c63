#pragma once

#include <memory>
#include <variant>

#include "platform/graphics/CGAffineTransform.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/uikit/CATransform3D.h"

class UIColor;

// What an animation goes from and to: nothing, a number ("opacity", "transform.rotation.x"), a point,
// a size, a rectangle, a transform or a colour.
using CAAnimationValue = std::variant<std::monostate, double, CGPoint, CGSize, CGRect, CATransform3D,
                                      std::shared_ptr<UIColor>>;
