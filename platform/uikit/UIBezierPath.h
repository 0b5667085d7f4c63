#pragma once

#include <memory>
#include <vector>

#include "platform/graphics/CGAffineTransform.h"
#include "platform/graphics/CGGeometry.h"

class CGContext;

// A path of lines and curves in view coordinates (y downward): what shape layers trace and what a
// shadow may follow. Arcs are kept as cubic curves, so a path is only moves, lines, curves and closes.
class UIBezierPath {
public:
    enum class ElementType { MoveTo, LineTo, CurveTo, Close };
    struct Element {
        ElementType type = ElementType::MoveTo;
        CGPoint points[3];   // MoveTo/LineTo: the point; CurveTo: two control points, then the end
    };

    static std::shared_ptr<UIBezierPath> bezierPath();
    static std::shared_ptr<UIBezierPath> bezierPathWithRect(CGRect rect);
    static std::shared_ptr<UIBezierPath> bezierPathWithOvalInRect(CGRect rect);
    static std::shared_ptr<UIBezierPath> bezierPathWithRoundedRect(CGRect rect, CGFloat cornerRadius);
    // Clockwise as seen on the screen: angles grow from the x axis toward the y axis.
    static std::shared_ptr<UIBezierPath> bezierPathWithArcCenter(CGPoint center, CGFloat radius, CGFloat startAngle,
                                                                 CGFloat endAngle, bool clockwise);

    void moveToPoint(CGPoint point);
    void addLineToPoint(CGPoint point);
    void addCurveToPoint(CGPoint endPoint, CGPoint controlPoint1, CGPoint controlPoint2);
    void addQuadCurveToPoint(CGPoint endPoint, CGPoint controlPoint);
    // Joins the current point to the arc's start with a line (or moves there in an empty path).
    void addArcWithCenter(CGPoint center, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise);
    void closePath();
    void appendPath(const UIBezierPath& other);
    void applyTransform(const CGAffineTransform& transform);
    void removeAllPoints();

    bool isEmpty() const { return elements_.empty(); }
    CGPoint currentPoint() const { return currentPoint_; }
    // The box around every point, control points included, as the phone's bounds; CGRectNull when empty.
    CGRect bounds() const;
    const std::vector<Element>& elements() const { return elements_; }

    // Replaces the context's current path with this one.
    void addToContext(CGContext& context) const;
    // The stretch of the path between two fractions of its length (0 … 1), curves flattened into short
    // lines: how a shape layer draws strokeStart and strokeEnd.
    std::shared_ptr<UIBezierPath> trimmedPath(CGFloat start, CGFloat end) const;

private:
    std::vector<Element> elements_;
    CGPoint currentPoint_;
    CGPoint subpathStart_;
};
