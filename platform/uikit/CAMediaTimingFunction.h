#pragma once

#include <memory>
#include <string>

#include "platform/graphics/CGGeometry.h"

extern const std::string kCAMediaTimingFunctionLinear;          // "linear"
extern const std::string kCAMediaTimingFunctionEaseIn;          // "easeIn"
extern const std::string kCAMediaTimingFunctionEaseOut;         // "easeOut"
extern const std::string kCAMediaTimingFunctionEaseInEaseOut;   // "easeInEaseOut"
extern const std::string kCAMediaTimingFunctionDefault;         // "default"

// An animation's pacing: a cubic curve from (0, 0) to (1, 1) through two control points.
class CAMediaTimingFunction {
public:
    // nullptr for a name that is none of the above.
    static std::shared_ptr<CAMediaTimingFunction> functionWithName(const std::string& name);
    static std::shared_ptr<CAMediaTimingFunction> functionWithControlPoints(CGFloat c1x, CGFloat c1y, CGFloat c2x,
                                                                           CGFloat c2y);

    const std::string& name() const { return name_; }   // empty for one made from control points
    // Index 0 is (0, 0), 1 and 2 the control points, 3 is (1, 1).
    CGPoint controlPointAtIndex(int index) const;

    CAMediaTimingFunction(std::string name, CGPoint c1, CGPoint c2);

private:
    std::string name_;
    CGPoint c1_;
    CGPoint c2_;
};
