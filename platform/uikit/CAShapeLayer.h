/*
 * Holds what a shape layer needs for drawing: a path, two colours, and the settings of its stroke
 * and fill. Setters pass the field and its new value to the inherited change() instead of
 * assigning directly, and drawInContext later reads the fields. Values out of range are dealt with
 * at drawing time.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/CALayer.h"

// The header holds the path through a shared pointer, so the full type is needed where
// drawInContext calls its methods.
class UIBezierPath;

extern const std::string kCAFillRuleNonZero;    // "non-zero"
extern const std::string kCAFillRuleEvenOdd;    // "even-odd"
extern const std::string kCALineCapButt;        // "butt"
extern const std::string kCALineCapRound;       // "round"
extern const std::string kCALineCapSquare;      // "square"
extern const std::string kCALineJoinMiter;      // "miter"
extern const std::string kCALineJoinRound;      // "round"
extern const std::string kCALineJoinBevel;      // "bevel"

// A layer that draws a path: filled (opaque black by default), then stroked (no stroke colour by
// default), the stroke limited to the stretch from strokeStart to strokeEnd of the path's length.
class CAShapeLayer : public CALayer {
public:
    static std::shared_ptr<CAShapeLayer> layer() { return std::make_shared<CAShapeLayer>(); }

    const std::shared_ptr<UIBezierPath>& path() const { return path_; }
    // The layer shares the path object with the caller; a null path is allowed and draws nothing
    // beyond the base layer.
    void setPath(std::shared_ptr<UIBezierPath> path) { change(path_, std::move(path)); }
    const std::shared_ptr<UIColor>& fillColor() const { return fillColor_; }
    // Null, like a fully transparent colour, turns the fill off.
    void setFillColor(std::shared_ptr<UIColor> color) { change(fillColor_, std::move(color)); }
    const std::shared_ptr<UIColor>& strokeColor() const { return strokeColor_; }
    void setStrokeColor(std::shared_ptr<UIColor> color) { change(strokeColor_, std::move(color)); }
    CGFloat lineWidth() const { return lineWidth_; }
    // A width of zero or less turns the stroke off.
    void setLineWidth(CGFloat width) { change(lineWidth_, width); }
    const std::vector<CGFloat>& lineDashPattern() const { return lineDashPattern_; }
    void setLineDashPattern(std::vector<CGFloat> pattern) { change(lineDashPattern_, std::move(pattern)); }
    CGFloat lineDashPhase() const { return lineDashPhase_; }
    void setLineDashPhase(CGFloat phase) { change(lineDashPhase_, phase); }
    const std::string& lineCap() const { return lineCap_; }
    void setLineCap(std::string cap) { change(lineCap_, std::move(cap)); }
    const std::string& lineJoin() const { return lineJoin_; }
    void setLineJoin(std::string join) { change(lineJoin_, std::move(join)); }
    const std::string& fillRule() const { return fillRule_; }
    void setFillRule(std::string rule) { change(fillRule_, std::move(rule)); }
    CGFloat strokeStart() const { return strokeStart_; }
    // Start and end are fractions of the path's length. A start at or below 0 with an end at or
    // above 1 strokes the untrimmed path.
    void setStrokeStart(CGFloat start) { change(strokeStart_, start); }
    CGFloat strokeEnd() const { return strokeEnd_; }
    void setStrokeEnd(CGFloat end) { change(strokeEnd_, end); }

    void drawInContext(CGContext& context) override;

private:
    std::shared_ptr<UIBezierPath> path_;
    std::shared_ptr<UIColor> fillColor_ = UIColor::blackColor();
    std::shared_ptr<UIColor> strokeColor_;
    CGFloat lineWidth_ = 1;
    std::vector<CGFloat> lineDashPattern_;
    CGFloat lineDashPhase_ = 0;
    // These three defaults spell out the values of the butt, miter and non-zero constants. As
    // literals they do not depend on those global strings having been constructed yet.
    std::string lineCap_ = "butt";
    std::string lineJoin_ = "miter";
    std::string fillRule_ = "non-zero";
    CGFloat strokeStart_ = 0;
    CGFloat strokeEnd_ = 1;
};
