/*
 * Builds the cubic pacing curves that animations use and hands their points back. A curve comes
 * either from one of five known names, each mapped to a fixed pair of control points, or from four
 * numbers given by the caller. The end points (0, 0) and (1, 1) are not stored; they are supplied
 * when points are read back by index.
 */
#include "platform/uikit/CAMediaTimingFunction.h"

const std::string kCAMediaTimingFunctionLinear = "linear";
const std::string kCAMediaTimingFunctionEaseIn = "easeIn";
const std::string kCAMediaTimingFunctionEaseOut = "easeOut";
const std::string kCAMediaTimingFunctionEaseInEaseOut = "easeInEaseOut";
const std::string kCAMediaTimingFunctionDefault = "default";

CAMediaTimingFunction::CAMediaTimingFunction(std::string name, CGPoint c1, CGPoint c2)
    : name_(std::move(name)), c1_(c1), c2_(c2) {}

std::shared_ptr<CAMediaTimingFunction> CAMediaTimingFunction::functionWithName(const std::string& name) {
    if (name == kCAMediaTimingFunctionLinear) return std::make_shared<CAMediaTimingFunction>(name, CGPoint{0, 0}, CGPoint{1, 1});
    // Halfway along this curve y is 0.5 while x is 0.42 * 0.375 + 0.375 + 0.125 = 0.6575, hence
    // the slow start.
    if (name == kCAMediaTimingFunctionEaseIn) return std::make_shared<CAMediaTimingFunction>(name, CGPoint{0.42, 0}, CGPoint{1, 1});
    if (name == kCAMediaTimingFunctionEaseOut) return std::make_shared<CAMediaTimingFunction>(name, CGPoint{0, 0}, CGPoint{0.58, 1});
    if (name == kCAMediaTimingFunctionEaseInEaseOut)
        return std::make_shared<CAMediaTimingFunction>(name, CGPoint{0.42, 0}, CGPoint{0.58, 1});
    if (name == kCAMediaTimingFunctionDefault)
        return std::make_shared<CAMediaTimingFunction>(name, CGPoint{0.25, 0.1}, CGPoint{0.25, 1});
    return nullptr;
}

std::shared_ptr<CAMediaTimingFunction> CAMediaTimingFunction::functionWithControlPoints(CGFloat c1x, CGFloat c1y,
                                                                                      CGFloat c2x, CGFloat c2y) {
    return std::make_shared<CAMediaTimingFunction>(std::string(), CGPoint{c1x, c1y}, CGPoint{c2x, c2y});
}

// An index outside 0 to 3 is answered like 0, with (0, 0).
CGPoint CAMediaTimingFunction::controlPointAtIndex(int index) const {
    switch (index) {
        case 1: return c1_;
        case 2: return c2_;
        case 3: return {1, 1};
        default: return {0, 0};
    }
}
