/*
 * Records a path as a list of moves, lines, cubic curves and closes, and replays it into a drawing
 * context. Rectangles, ovals, rounded rectangles and arcs are all built from the same few
 * appending methods, with quadratic curves and arcs turned into cubics on the way. Those methods
 * share the current point and the start of the subpath, which must stay in step with the element
 * list. The adding methods put a move first in an empty path, so later readers find a starting
 * point.
 */
#include "platform/uikit/UIBezierPath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/graphics/CGContext.h"

namespace {

constexpr CGFloat kTwoPi = 2 * std::numbers::pi;
// Chords per curve in trimmedPath. More chords follow the curve more closely but put more points
// into the result.
constexpr int kFlatteningSteps = 24;

// The cubic in Bernstein form: the four weights add up to 1, so t = 0 gives p0 and t = 1 gives p3.
// Halfway they are 1/8, 3/8, 3/8 and 1/8.
CGPoint pointOnCurve(CGPoint p0, CGPoint c1, CGPoint c2, CGPoint p3, CGFloat t) {
    const CGFloat u = 1 - t;
    const CGFloat a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return {a * p0.x + b * c1.x + c * c2.x + d * p3.x, a * p0.y + b * c1.y + c * c2.y + d * p3.y};
}

CGFloat distance(CGPoint a, CGPoint b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Does not clamp t; a caller that must stay between a and b limits it first.
CGPoint lerp(CGPoint a, CGPoint b, CGFloat t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

}  // namespace

std::shared_ptr<UIBezierPath> UIBezierPath::bezierPath() { return std::make_shared<UIBezierPath>(); }

std::shared_ptr<UIBezierPath> UIBezierPath::bezierPathWithRect(CGRect rect) {
    const CGRect r = CGRectStandardize(rect);
    auto path = bezierPath();
    path->moveToPoint(r.origin);
    path->addLineToPoint({CGRectGetMaxX(r), CGRectGetMinY(r)});
    path->addLineToPoint({CGRectGetMaxX(r), CGRectGetMaxY(r)});
    path->addLineToPoint({CGRectGetMinX(r), CGRectGetMaxY(r)});
    // Closing draws the fourth side, so only three lines are added above.
    path->closePath();
    return path;
}

std::shared_ptr<UIBezierPath> UIBezierPath::bezierPathWithOvalInRect(CGRect rect) {
    const CGRect r = CGRectStandardize(rect);
    auto path = bezierPath();
    // A rectangle without area gives an empty path rather than an oval squashed to a line.
    if (r.size.width <= 0 || r.size.height <= 0) return path;
    path->addArcWithCenter({CGRectGetMidX(r), CGRectGetMidY(r)}, 1, 0, kTwoPi, true);
    path->closePath();
    // A unit circle stretched to the rectangle.
    CGAffineTransform stretch = CGAffineTransformMakeTranslation(-CGRectGetMidX(r), -CGRectGetMidY(r));
    // The order matters: centre to the origin, scale, then back. For the rectangle (0, 0, 100, 50)
    // the circle's rightmost point (51, 25) goes to (1, 0), then (50, 0), then (100, 25).
    stretch = CGAffineTransformConcat(stretch, CGAffineTransformMakeScale(r.size.width / 2, r.size.height / 2));
    stretch = CGAffineTransformConcat(stretch, CGAffineTransformMakeTranslation(CGRectGetMidX(r), CGRectGetMidY(r)));
    path->applyTransform(stretch);
    return path;
}

std::shared_ptr<UIBezierPath> UIBezierPath::bezierPathWithRoundedRect(CGRect rect, CGFloat cornerRadius) {
    const CGRect r = CGRectStandardize(rect);
    // At most half the shorter side, so that opposite corners cannot overlap: 100 by 40 with a
    // radius of 30 gets 20. A negative radius becomes 0 and yields the plain rectangle.
    const CGFloat radius = std::clamp(cornerRadius, 0.0, std::min(r.size.width, r.size.height) / 2);
    if (radius <= 0) return bezierPathWithRect(r);
    const CGFloat minX = CGRectGetMinX(r), minY = CGRectGetMinY(r), maxX = CGRectGetMaxX(r), maxY = CGRectGetMaxY(r);
    constexpr CGFloat pi = std::numbers::pi;
    auto path = bezierPath();
    path->moveToPoint({minX + radius, minY});
    // The straight sides are not added here: each arc first draws a line from the current point to
    // its own start.
    path->addArcWithCenter({maxX - radius, minY + radius}, radius, -pi / 2, 0, true);
    path->addArcWithCenter({maxX - radius, maxY - radius}, radius, 0, pi / 2, true);
    path->addArcWithCenter({minX + radius, maxY - radius}, radius, pi / 2, pi, true);
    path->addArcWithCenter({minX + radius, minY + radius}, radius, pi, 3 * pi / 2, true);
    path->closePath();
    return path;
}

std::shared_ptr<UIBezierPath> UIBezierPath::bezierPathWithArcCenter(CGPoint center, CGFloat radius, CGFloat startAngle,
                                                                    CGFloat endAngle, bool clockwise) {
    auto path = bezierPath();
    path->addArcWithCenter(center, radius, startAngle, endAngle, clockwise);
    return path;
}

void UIBezierPath::moveToPoint(CGPoint point) {
    elements_.push_back({ElementType::MoveTo, {point}});
    currentPoint_ = subpathStart_ = point;
}

void UIBezierPath::addLineToPoint(CGPoint point) {
    // With no point to start from, the line becomes a move to its end and draws nothing.
    if (elements_.empty()) return moveToPoint(point);
    elements_.push_back({ElementType::LineTo, {point}});
    currentPoint_ = point;
}

void UIBezierPath::addCurveToPoint(CGPoint endPoint, CGPoint controlPoint1, CGPoint controlPoint2) {
    if (elements_.empty()) moveToPoint(controlPoint1);
    elements_.push_back({ElementType::CurveTo, {controlPoint1, controlPoint2, endPoint}});
    currentPoint_ = endPoint;
}

void UIBezierPath::addQuadCurveToPoint(CGPoint endPoint, CGPoint controlPoint) {
    if (elements_.empty()) moveToPoint(controlPoint);
    const CGPoint start = currentPoint_;
    // The cubic equal to a quadratic has its control points two thirds of the way from each end to
    // the quadratic's one. With x at 0, 30 and 60 for start, control and end, they fall at 20 and
    // 40.
    addCurveToPoint(endPoint, lerp(start, controlPoint, 2.0 / 3), lerp(endPoint, controlPoint, 2.0 / 3));
}

void UIBezierPath::addArcWithCenter(CGPoint center, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise) {
    CGFloat sweep = endAngle - startAngle;
    if (clockwise) {
        // Clockwise means growing angles, so a negative sweep is wrapped into a positive one: from
        // 3π/2 to 0 is -3π/2, which becomes π/2. A sweep of exactly -2π becomes a full turn. The
        // other direction mirrors this.
        if (sweep < 0) sweep = std::fmod(sweep, kTwoPi) + kTwoPi;
        sweep = std::min(sweep, kTwoPi);
    } else {
        if (sweep > 0) sweep = std::fmod(sweep, kTwoPi) - kTwoPi;
        sweep = std::max(sweep, -kTwoPi);
    }
    const CGPoint start{center.x + radius * std::cos(startAngle), center.y + radius * std::sin(startAngle)};
    if (elements_.empty()) {
        // The tolerance absorbs rounding in cos and sin, so an arc that begins where the path
        // stands adds no tiny line.
        moveToPoint(start);
    } else if (distance(currentPoint_, start) > 1e-9) {
        addLineToPoint(start);
    }
    // Quarter turns at most per curve keep the cubic close to the circle.
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (std::numbers::pi / 2) - 1e-9)));
    const CGFloat step = sweep / pieces;
    // Length of the control handles along the tangents, about 0.5523 times the radius for a
    // quarter turn. It takes the sign of step, which turns the handles round for counterclockwise
    // arcs.
    const CGFloat k = 4.0 / 3.0 * std::tan(step / 4) * radius;
    CGFloat angle = startAngle;
    for (int i = 0; i < pieces; ++i) {
        const CGFloat next = angle + step;
        const CGPoint p0{center.x + radius * std::cos(angle), center.y + radius * std::sin(angle)};
        const CGPoint p3{center.x + radius * std::cos(next), center.y + radius * std::sin(next)};
        const CGPoint c1{p0.x - k * std::sin(angle), p0.y + k * std::cos(angle)};
        const CGPoint c2{p3.x + k * std::sin(next), p3.y - k * std::cos(next)};
        addCurveToPoint(p3, c1, c2);
        angle = next;
    }
}

void UIBezierPath::closePath() {
    // Closing twice in a row adds nothing.
    if (elements_.empty() || elements_.back().type == ElementType::Close) return;
    elements_.push_back({ElementType::Close, {}});
    currentPoint_ = subpathStart_;
}

void UIBezierPath::appendPath(const UIBezierPath& other) {
    elements_.insert(elements_.end(), other.elements_.begin(), other.elements_.end());
    // An empty path has no position of its own, so the current point and subpath start stay as
    // they are.
    if (!other.elements_.empty()) {
        currentPoint_ = other.currentPoint_;
        subpathStart_ = other.subpathStart_;
    }
}

void UIBezierPath::applyTransform(const CGAffineTransform& transform) {
    for (auto& element : elements_) {
        for (auto& point : element.points) point = CGPointApplyAffineTransform(point, transform);
    }
    // These move with the elements; otherwise the next segment or close would continue from the
    // old place.
    currentPoint_ = CGPointApplyAffineTransform(currentPoint_, transform);
    subpathStart_ = CGPointApplyAffineTransform(subpathStart_, transform);
}

void UIBezierPath::removeAllPoints() {
    elements_.clear();
    currentPoint_ = subpathStart_ = CGPointZero;
}

CGRect UIBezierPath::bounds() const {
    // The null rectangle is neutral in a union, and is what an empty path answers. Curves count
    // with their control points, so the box encloses the curve but can be larger than it.
    CGRect box = CGRectNull;
    auto include = [&](CGPoint p) { box = CGRectUnion(box, CGRectMake(p.x, p.y, 0, 0)); };
    for (const auto& element : elements_) {
        switch (element.type) {
            case ElementType::MoveTo:
            case ElementType::LineTo: include(element.points[0]); break;
            case ElementType::CurveTo:
                for (const auto& p : element.points) include(p);
                break;
            case ElementType::Close: break;
        }
    }
    return box;
}

void UIBezierPath::addToContext(CGContext& context) const {
    context.beginPath();
    for (const auto& element : elements_) {
        const CGPoint* p = element.points;
        switch (element.type) {
            case ElementType::MoveTo: context.moveToPoint(p[0].x, p[0].y); break;
            case ElementType::LineTo: context.addLineToPoint(p[0].x, p[0].y); break;
            case ElementType::CurveTo: context.addCurveToPoint(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y); break;
            case ElementType::Close: context.closePath(); break;
        }
    }
}

// Returns the stretch between two fractions of the path's length, in three passes: flatten to
// polylines, add up their length, then walk them and copy what lies in range. Curves come back as
// short lines, and closes as plain lines.
std::shared_ptr<UIBezierPath> UIBezierPath::trimmedPath(CGFloat start, CGFloat end) const {
    start = std::clamp(start, 0.0, 1.0);
    end = std::clamp(end, 0.0, 1.0);
    auto result = bezierPath();
    if (end <= start) return result;

    // Flatten into subpaths of points.
    std::vector<std::vector<CGPoint>> polylines;
    CGPoint current, subpathStart;
    for (const auto& element : elements_) {
        switch (element.type) {
            case ElementType::MoveTo:
                polylines.push_back({element.points[0]});
                current = subpathStart = element.points[0];
                break;
            case ElementType::LineTo:
                if (polylines.empty()) polylines.push_back({current});
                polylines.back().push_back(element.points[0]);
                current = element.points[0];
                break;
            case ElementType::CurveTo:
                if (polylines.empty()) polylines.push_back({current});
                // Starts at 1 because the curve's first point already ends the polyline.
                for (int i = 1; i <= kFlatteningSteps; ++i) {
                    polylines.back().push_back(pointOnCurve(current, element.points[0], element.points[1],
                                                            element.points[2], CGFloat(i) / kFlatteningSteps));
                }
                current = element.points[2];
                break;
            case ElementType::Close:
                if (!polylines.empty()) polylines.back().push_back(subpathStart);
                current = subpathStart;
                // Segments added after a close without a move continue from the subpath's start.
                // If none follow, this single point has no length and draws nothing.
                polylines.push_back({current});
                break;
        }
    }

    CGFloat total = 0;
    for (const auto& line : polylines) {
        for (size_t i = 1; i < line.size(); ++i) total += distance(line[i - 1], line[i]);
    }
    if (total <= 0) return result;
    // Lines of 30 and 10 trimmed from 0.25 to 0.8 give 10 and 32: the first is drawn from a third
    // of its length to its end, the second over its first fifth.
    const CGFloat from = start * total, to = end * total;

    // Runs on across polylines, so jumps between subpaths take up no length.
    CGFloat walked = 0;
    for (const auto& line : polylines) {
        // Reset for each polyline, so every drawn subpath begins with its own move.
        bool drawing = false;
        for (size_t i = 1; i < line.size(); ++i) {
            const CGFloat length = distance(line[i - 1], line[i]);
            const CGFloat segStart = walked, segEnd = walked + length;
            walked = segEnd;
            if (length <= 0 || segEnd <= from || segStart >= to) {
                // A zero-length segment inside the range keeps the line going, so no needless move
                // splits it.
                drawing = drawing && segStart < to;
                continue;
            }
            // The limits 0 and 1 matter for segments that begin before the range or end after it;
            // those wholly inside are copied whole.
            const CGPoint a = lerp(line[i - 1], line[i], std::max(0.0, (from - segStart) / length));
            const CGPoint b = lerp(line[i - 1], line[i], std::min(1.0, (to - segStart) / length));
            if (!drawing) {
                result->moveToPoint(a);
                drawing = true;
            }
            result->addLineToPoint(b);
        }
    }
    return result;
}
