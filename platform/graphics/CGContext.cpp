/*
 * Draws paths, images and text into a bitmap through a Cairo context whose user space is in
 * points. The graphics state lives in two places, Cairo's own (matrix, clip, line style) and the
 * State stack (colours, alpha, blend mode, mask), and saveGState and restoreGState must move both
 * together. Path calls build up Cairo's current path, and the drawing calls run through composite,
 * which applies blend mode, alpha and mask around a callback that does the painting. The finished
 * pixels leave as a copied image, as the bitmap itself, as raw bytes or as a PNG.
 */
#include "platform/graphics/CGContext.h"

#include <cairo.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/graphics/BitmapPool.h"
#include "platform/graphics/ResampledPictures.h"
#include "platform/graphics/TextLayout.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"

// The part of the graphics state that Cairo does not hold for us. Copying it for a save shares the
// colours and the mask by pointer, so a mask must be replaced and not drawn into once it is set.
struct CGContext::State {
    std::shared_ptr<UIColor> fillColor = UIColor::blackColor();
    std::shared_ptr<UIColor> strokeColor = UIColor::blackColor();
    CGFloat alpha = 1;
    CGBlendMode blendMode = CGBlendMode::Normal;
    std::shared_ptr<cairo_surface_t> mask;   // A8 over the bitmap's pixels; none: nothing masked
};

namespace {

cairo_operator_t toOperator(CGBlendMode mode) {
    switch (mode) {
        case CGBlendMode::Normal: return CAIRO_OPERATOR_OVER;
        case CGBlendMode::Multiply: return CAIRO_OPERATOR_MULTIPLY;
        case CGBlendMode::Screen: return CAIRO_OPERATOR_SCREEN;
        case CGBlendMode::Clear: return CAIRO_OPERATOR_CLEAR;
        case CGBlendMode::Copy: return CAIRO_OPERATOR_SOURCE;
        case CGBlendMode::SourceIn: return CAIRO_OPERATOR_IN;
        case CGBlendMode::SourceAtop: return CAIRO_OPERATOR_ATOP;
        case CGBlendMode::DestinationIn: return CAIRO_OPERATOR_DEST_IN;
        case CGBlendMode::DestinationOut: return CAIRO_OPERATOR_DEST_OUT;
        case CGBlendMode::PlusLighter: return CAIRO_OPERATOR_ADD;
    }
    // Reached only by a number outside the enum, which then draws as Normal.
    return CAIRO_OPERATOR_OVER;
}

// Cairo lets these reach past the shape drawn (they act on the whole clip); the phone does not.
bool reachesPastShape(CGBlendMode mode) {
    return mode == CGBlendMode::Clear || mode == CGBlendMode::Copy || mode == CGBlendMode::SourceIn ||
           mode == CGBlendMode::DestinationIn;
}

cairo_matrix_t toCairo(const CGAffineTransform& t) {
    cairo_matrix_t matrix;
    // Cairo takes the values in the order xx, yx, xy, yy, x0, y0, which is the same order as a, b,
    // c, d, tx, ty.
    cairo_matrix_init(&matrix, t.a, t.b, t.c, t.d, t.tx, t.ty);
    return matrix;
}

bool hasArea(CGRect rect) {
    // The placements divide by width and height, so zero and infinite sizes are refused here.
    // Negative sizes pass, which is why callers standardize the rectangle first.
    return !CGRectIsNull(rect) && rect.size.width != 0 && rect.size.height != 0 && std::isfinite(rect.size.width) &&
           std::isfinite(rect.size.height);
}

int pixelExtent(CGFloat points, CGFloat scale) {
    // Part of a pixel needs a whole one, but rounding noise must not add a row: 100.0000001 gives
    // 100, while 100.3 gives 101. Negative sizes become 0.
    return static_cast<int>(std::max(0.0, std::ceil(points * scale - 1e-6)));
}

// The stored bitmap as a source whose pattern space is `toPixels` of user space.
cairo_pattern_t* bitmapPattern(cairo_surface_t* bitmap, const CGAffineTransform& toPixels, cairo_extend_t extend) {
    // The pattern holds its own reference to the bitmap. The pattern itself belongs to the caller,
    // who must destroy it.
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(bitmap);
    const cairo_matrix_t matrix = toCairo(toPixels);
    cairo_pattern_set_matrix(pattern, &matrix);
    cairo_pattern_set_extend(pattern, extend);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
    return pattern;
}

// User space to the bitmap's pixels for the phone's CGContextDrawImage placement in `rect`.
CGAffineTransform bottomUpPlacement(const UIImage& image, CGRect rect) {
    // The y factor is negative because the picture's first row goes to the rectangle's largest y.
    // For 40 rows in a rectangle from y = 10 to 30, sy is 2: y = 30 gives row 0 and y = 10 gives
    // row 40. The rectangle must have passed hasArea.
    const CGFloat sx = image.pixelWidth() / rect.size.width;
    const CGFloat sy = image.pixelHeight() / rect.size.height;
    return CGAffineTransformMake(sx, 0, 0, -sy, -rect.origin.x * sx, CGRectGetMaxY(rect) * sy);
}

void copyRows(cairo_surface_t* surface, uint8_t* out) {
    // Cairo may still hold drawing back; it has to reach memory before the bytes are read
    // directly.
    cairo_surface_flush(surface);
    const size_t width = static_cast<size_t>(cairo_image_surface_get_width(surface));
    const size_t height = static_cast<size_t>(cairo_image_surface_get_height(surface));
    const size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(surface));
    const unsigned char* data = cairo_image_surface_get_data(surface);
    if (!data) return;
    // Cairo may pad its rows, so the stride can exceed width * 4. The output is packed without
    // padding and needs room for width * height * 4 bytes.
    for (size_t row = 0; row < height; ++row) std::memcpy(out + row * width * 4, data + row * stride, width * 4);
}

}  // namespace

// A scale of zero or less counts as 1. A size of 320 by 480 points at scale 2 makes a bitmap of
// 640 by 960 pixels.
CGContext::CGContext(CGSize size, bool opaque, CGFloat scale)
    : size_(size), scale_(scale > 0 ? scale : 1), opaque_(opaque) {
    // An opaque context starts painted black all over (start), so its memory need not be cleared.
    start(BitmapPool::createSurface(pixelExtent(size.width, scale_), pixelExtent(size.height, scale_), !opaque));
}

// Takes over the caller's reference to the surface and puts everything back to its defaults. The
// constructor and takeImage both come through here, so the two give the same starting state.
void CGContext::start(cairo_surface_t* surface) {
    surface_ = surface;
    cr_ = cairo_create(surface_);
    if (opaque_) {
        cairo_set_source_rgb(cr_, 0, 0, 0);
        cairo_paint(cr_);
    }
    // Turns points into pixels underneath whatever the caller adds to the matrix later. The line
    // width after it is therefore one point, not one pixel.
    cairo_scale(cr_, scale_, scale_);
    cairo_set_line_width(cr_, 1);
    cairo_set_miter_limit(cr_, 10);
    // The bottom state, which restoreGState leaves in place so that state() has something to
    // return.
    states_.assign(1, State());
}

CGContext::~CGContext() {
    // Cairo's context holds a reference to the surface besides our own, so both have to go before
    // the pixels can.
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

// Ask for this afresh after a save or restore, since the top of the stack is then another entry.
CGContext::State& CGContext::state() { return states_.back(); }

size_t CGContext::pixelWidth() const { return static_cast<size_t>(cairo_image_surface_get_width(surface_)); }
size_t CGContext::pixelHeight() const { return static_cast<size_t>(cairo_image_surface_get_height(surface_)); }

void CGContext::saveGState() {
    // Cairo does not save the path with the rest, so a path under construction carries on across a
    // save and a restore.
    cairo_save(cr_);
    states_.push_back(state());
}

void CGContext::restoreGState() {
    // A restore without a matching save is ignored. Passed on to Cairo, it would put the context
    // into an error state in which nothing draws any more.
    if (states_.size() < 2) return;
    cairo_restore(cr_);
    states_.pop_back();
}

// A null colour is accepted and draws as fully transparent, see setSource.
void CGContext::setFillColor(const std::shared_ptr<UIColor>& color) { state().fillColor = color; }
void CGContext::setStrokeColor(const std::shared_ptr<UIColor>& color) { state().strokeColor = color; }
// The width is in user space and is measured by the matrix in force when the stroke is drawn, not
// by the one in force now.
void CGContext::setLineWidth(CGFloat width) { cairo_set_line_width(cr_, std::max(0.0, width)); }

void CGContext::setLineCap(CGLineCap cap) {
    cairo_set_line_cap(cr_, cap == CGLineCap::Round    ? CAIRO_LINE_CAP_ROUND
                            : cap == CGLineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                       : CAIRO_LINE_CAP_BUTT);
}

void CGContext::setLineJoin(CGLineJoin join) {
    cairo_set_line_join(cr_, join == CGLineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                             : join == CGLineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                         : CAIRO_LINE_JOIN_MITER);
}

void CGContext::setLineDash(CGFloat phase, const std::vector<CGFloat>& lengths) {
    // Cairo's context fails for good on a negative length or on lengths that are all zero. Those,
    // and an empty list, give a solid line instead.
    const bool usable = std::none_of(lengths.begin(), lengths.end(), [](CGFloat l) { return l < 0; }) &&
                        std::any_of(lengths.begin(), lengths.end(), [](CGFloat l) { return l > 0; });
    if (!usable) {
        cairo_set_dash(cr_, nullptr, 0, 0);
        return;
    }
    cairo_set_dash(cr_, lengths.data(), static_cast<int>(lengths.size()), phase);
}

void CGContext::setAlpha(CGFloat alpha) { state().alpha = std::clamp(alpha, 0.0, 1.0); }
void CGContext::setBlendMode(CGBlendMode mode) { state().blendMode = mode; }

void CGContext::translateCTM(CGFloat tx, CGFloat ty) { cairo_translate(cr_, tx, ty); }
void CGContext::scaleCTM(CGFloat sx, CGFloat sy) {
    if (sx != 0 && sy != 0) cairo_scale(cr_, sx, sy);   // a singular matrix would break the context for good
}
void CGContext::rotateCTM(CGFloat angle) { cairo_rotate(cr_, angle); }

void CGContext::concatCTM(const CGAffineTransform& transform) {
    // A singular matrix is skipped for the same reason as a zero factor in scaleCTM.
    if (transform.a * transform.d - transform.b * transform.c == 0) return;
    const cairo_matrix_t matrix = toCairo(transform);
    cairo_transform(cr_, &matrix);
}

CGAffineTransform CGContext::getCTM() const {
    // The result includes the scale set in start: a fresh context at scale 2 reports a = d = 2.
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    return CGAffineTransformMake(m.xx, m.yx, m.xy, m.yy, m.x0, m.y0);
}

void CGContext::beginPath() { cairo_new_path(cr_); }
void CGContext::moveToPoint(CGFloat x, CGFloat y) { cairo_move_to(cr_, x, y); }
void CGContext::addLineToPoint(CGFloat x, CGFloat y) { cairo_line_to(cr_, x, y); }

void CGContext::addCurveToPoint(CGFloat cp1x, CGFloat cp1y, CGFloat cp2x, CGFloat cp2y, CGFloat x, CGFloat y) {
    cairo_curve_to(cr_, cp1x, cp1y, cp2x, cp2y, x, y);
}

void CGContext::addQuadCurveToPoint(CGFloat cpx, CGFloat cpy, CGFloat x, CGFloat y) {
    // Without a current point the control point serves as the start.
    double x0 = cpx, y0 = cpy;
    if (cairo_has_current_point(cr_)) cairo_get_current_point(cr_, &x0, &y0);
    // Cairo has only cubic curves. The same curve comes from control points two thirds of the way
    // from each end to the single one: from (0, 0) by (3, 3) to (6, 0) they are (2, 2) and (4, 2).
    cairo_curve_to(cr_, x0 + 2.0 / 3 * (cpx - x0), y0 + 2.0 / 3 * (cpy - y0), x + 2.0 / 3 * (cpx - x),
                   y + 2.0 / 3 * (cpy - y), x, y);
}

void CGContext::closePath() { cairo_close_path(cr_); }

void CGContext::addRect(CGRect rect) {
    if (CGRectIsNull(rect)) return;
    cairo_rectangle(cr_, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
}

void CGContext::addEllipseInRect(CGRect rect) {
    rect = CGRectStandardize(rect);
    if (!hasArea(rect)) return;
    cairo_save(cr_);
    // A unit circle stretched to the rectangle: 40 by 20 gives radii of 20 and 10. The matrix is
    // restored before anything is stroked, so the outline keeps an even width while the path keeps
    // its shape.
    cairo_translate(cr_, CGRectGetMidX(rect), CGRectGetMidY(rect));
    cairo_scale(cr_, rect.size.width / 2, rect.size.height / 2);
    // Without this, Cairo would draw a line from the current point to the start of the arc.
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, 0, 0, 1, 0, 2 * std::numbers::pi);
    cairo_close_path(cr_);
    cairo_restore(cr_);
}

void CGContext::addRoundedRect(CGRect rect, CGFloat cornerRadius) {
    rect = CGRectStandardize(rect);
    if (!hasArea(rect)) return;
    // Two corners must fit along the shorter side: a radius of 20 in a rectangle of 100 by 30
    // becomes 15. A negative radius becomes 0 and gives a plain rectangle.
    const CGFloat r = std::clamp(cornerRadius, 0.0, std::min(rect.size.width, rect.size.height) / 2);
    if (r == 0) {
        addRect(rect);
        return;
    }
    const CGFloat minX = CGRectGetMinX(rect), maxX = CGRectGetMaxX(rect);
    const CGFloat minY = CGRectGetMinY(rect), maxY = CGRectGetMaxY(rect);
    constexpr CGFloat pi = std::numbers::pi;
    cairo_new_sub_path(cr_);
    // Only the corners are given. Cairo joins each arc to the end of the one before with a
    // straight line, and closing the path adds the last side, so the order of the arcs matters.
    cairo_arc(cr_, maxX - r, minY + r, r, -pi / 2, 0);
    cairo_arc(cr_, maxX - r, maxY - r, r, 0, pi / 2);
    cairo_arc(cr_, minX + r, maxY - r, r, pi / 2, pi);
    cairo_arc(cr_, minX + r, minY + r, r, pi, 3 * pi / 2);
    cairo_close_path(cr_);
}

void CGContext::addArc(CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise) {
    if (radius < 0) return;
    // Clockwise here means that the angle decreases, which looks anticlockwise where y points
    // down.
    if (clockwise) {
        cairo_arc_negative(cr_, x, y, radius, startAngle, endAngle);
    } else {
        cairo_arc(cr_, x, y, radius, startAngle, endAngle);
    }
}

// Rounds the corner at (x1, y1) between the line from the current point and the line on to (x2,
// y2). It finds the circle of the given radius that touches both lines, draws straight to the
// first touching point and then follows the arc to the second, where the path is left.
void CGContext::addArcToPoint(CGFloat x1, CGFloat y1, CGFloat x2, CGFloat y2, CGFloat radius) {
    // With no current point the path starts at the corner itself; la is then 0 and no arc is
    // drawn.
    if (!cairo_has_current_point(cr_)) cairo_move_to(cr_, x1, y1);
    double x0 = 0, y0 = 0;
    cairo_get_current_point(cr_, &x0, &y0);
    const CGFloat ax = x0 - x1, ay = y0 - y1;   // toward the start
    const CGFloat bx = x2 - x1, by = y2 - y1;   // toward the end
    const CGFloat la = std::hypot(ax, ay), lb = std::hypot(bx, by);
    const CGFloat cross = ax * by - ay * bx;
    // No circle fits when a side has no length, the three points lie on one line or there is no
    // radius. The path then runs straight to the corner, and the divisions below stay clear of
    // zero.
    if (radius <= 0 || la == 0 || lb == 0 || std::fabs(cross) < 1e-12) {
        cairo_line_to(cr_, x1, y1);
        return;
    }
    const CGFloat ux = ax / la, uy = ay / la, vx = bx / lb, vy = by / lb;
    // Rounding can push the product just past 1 or -1, where acos would give NaN.
    const CGFloat angle = std::acos(std::clamp(ux * vx + uy * vy, -1.0, 1.0));
    // The touching points lie this far from the corner along each side, and the centre lies on the
    // line that halves the angle. For a right angle and radius 10 the tangent is 10 and the centre
    // is about 14.14 away.
    const CGFloat tangent = radius / std::tan(angle / 2);
    const CGFloat bisectorLength = std::hypot(ux + vx, uy + vy);
    const CGFloat centreDistance = radius / std::sin(angle / 2);
    const CGFloat cx = x1 + (ux + vx) / bisectorLength * centreDistance;
    const CGFloat cy = y1 + (uy + vy) / bisectorLength * centreDistance;
    const CGFloat t1x = x1 + ux * tangent, t1y = y1 + uy * tangent;
    const CGFloat t2x = x1 + vx * tangent, t2y = y1 + vy * tangent;
    cairo_line_to(cr_, t1x, t1y);
    // From (0, 0) round (10, 0) to (10, 10) with radius 5, the centre is (5, 5) and the arc runs
    // from (5, 0) to (10, 5), from -90 degrees to 0. The cross product is -100, so the angle
    // increases.
    const CGFloat start = std::atan2(t1y - cy, t1x - cx);
    const CGFloat end = std::atan2(t2y - cy, t2x - cx);
    // The short way round, which is the side the corner turns to.
    if (cross < 0) {
        cairo_arc(cr_, cx, cy, radius, start, end);
    } else {
        cairo_arc_negative(cr_, cx, cy, radius, start, end);
    }
}

bool CGContext::isPathEmpty() const {
    // The copy is ours and has to be destroyed. If Cairo is in an error state it hands back a path
    // without data, which counts as empty here.
    cairo_path_t* path = cairo_copy_path(cr_);
    const bool empty = path->num_data == 0;
    cairo_path_destroy(path);
    return empty;
}

// Runs draw with the given blend mode, alpha and clip mask applied to its result as a whole. The
// callback sets its own source and must leave the state stack alone, because mask refers into the
// top entry. Cairo's operator is back at OVER afterwards, which the next group relies on.
template <typename Draw> void CGContext::composite(CGBlendMode mode, CGFloat alpha, Draw&& draw) {
    const std::shared_ptr<cairo_surface_t>& mask = state().mask;
    const cairo_operator_t op = toOperator(mode);
    // With nothing to lay the result through, the callback can paint straight onto the bitmap,
    // which saves a temporary surface.
    if (!mask && alpha >= 1) {
        cairo_set_operator(cr_, op);
        draw();
        cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
        return;
    }
    // Draw alone first, then lay the result down once through the alpha and the mask.
    cairo_push_group(cr_);
    draw();
    cairo_pop_group_to_source(cr_);
    // Masking takes no alpha of its own, so the alpha is worked into the source by a second group
    // first.
    if (mask && alpha < 1) {
        cairo_push_group(cr_);
        cairo_paint_with_alpha(cr_, alpha);
        cairo_pop_group_to_source(cr_);
    }
    cairo_set_operator(cr_, op);
    if (mask) {
        cairo_save(cr_);
        // The mask is in bitmap pixels, so it is laid down without the matrix. The source keeps
        // the place it had when it was set, so the drawing does not move.
        cairo_identity_matrix(cr_);
        cairo_mask_surface(cr_, mask.get(), 0, 0);
        cairo_restore(cr_);
    } else {
        cairo_paint_with_alpha(cr_, alpha);
    }
    cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
}

void CGContext::setSource(const std::shared_ptr<UIColor>& color) {
    // With no colour the paint is transparent, so under Normal nothing changes.
    if (!color) {
        cairo_set_source_rgba(cr_, 0, 0, 0, 0);
        return;
    }
    if (const auto& image = color->patternImage()) {
        // The tile repeats from the origin of user space at its own size in points: 20 pixels at
        // scale 2 repeat every 10 points.
        const CGAffineTransform toPixels = CGAffineTransformMakeScale(image->scale(), image->scale());
        cairo_pattern_t* pattern = bitmapPattern(image->cairoSurface(), toPixels, CAIRO_EXTEND_REPEAT);
        cairo_set_source(cr_, pattern);
        // Cairo's context now holds its own reference to the pattern.
        cairo_pattern_destroy(pattern);
        return;
    }
    CGFloat red = 0, green = 0, blue = 0, alpha = 1;
    color->getRed(&red, &green, &blue, &alpha);
    cairo_set_source_rgba(cr_, red, green, blue, alpha);
}

void CGContext::fill(bool evenOdd) {
    // The rule has to be set before the clip below, which follows it as well, so that the clip and
    // the fill cover the same shape.
    cairo_set_fill_rule(cr_, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    const bool bounded = reachesPastShape(state().blendMode);
    // For the modes that would change the bitmap outside the shape, the shape itself becomes the
    // clip. The path is preserved because the fill still needs it, and the restore takes the clip
    // away again.
    if (bounded) {
        cairo_save(cr_);
        cairo_clip_preserve(cr_);
    }
    composite(state().blendMode, state().alpha, [this] {
        setSource(state().fillColor);
        // This uses up the path; a caller that needs it again must copy it first, as drawPath
        // does.
        cairo_fill(cr_);
    });
    if (bounded) cairo_restore(cr_);
}

void CGContext::fillPath() { fill(false); }
void CGContext::eoFillPath() { fill(true); }

void CGContext::strokePath() {
    // Unlike fill, this does not clip to the shape, so a mode such as DestinationIn acts on the
    // whole clip area when stroking.
    composite(state().blendMode, state().alpha, [this] {
        setSource(state().strokeColor);
        cairo_stroke(cr_);
    });
}

void CGContext::drawPath(CGPathDrawingMode mode) {
    const bool evenOdd = mode == CGPathDrawingMode::EOFill || mode == CGPathDrawingMode::EOFillStroke;
    switch (mode) {
        case CGPathDrawingMode::Fill:
        case CGPathDrawingMode::EOFill: fill(evenOdd); break;
        case CGPathDrawingMode::Stroke: strokePath(); break;
        case CGPathDrawingMode::FillStroke:
        case CGPathDrawingMode::EOFillStroke: {
            // Filling empties the path, so a copy is put back for the stroke. The stroke comes
            // second and lies over the fill with the inner half of its width.
            cairo_path_t* path = cairo_copy_path(cr_);
            fill(evenOdd);
            cairo_append_path(cr_, path);
            cairo_path_destroy(path);
            strokePath();
            break;
        }
    }
}

void CGContext::fillRect(CGRect rect) {
    // Replaces any path being built, and leaves none behind. A null rectangle adds nothing and so
    // fills nothing.
    cairo_new_path(cr_);
    addRect(rect);
    fill(false);
}

void CGContext::strokeRect(CGRect rect) {
    cairo_new_path(cr_);
    addRect(rect);
    strokePath();
}

void CGContext::clearRect(CGRect rect) {
    if (CGRectIsNull(rect)) return;
    // Goes to Cairo directly, past composite, so alpha, blend mode and mask have no say; the
    // current clip still bounds it. The restore brings back the clip and operator but not the
    // path.
    cairo_save(cr_);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_clip(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr_);
    cairo_restore(cr_);
}

void CGContext::fillEllipseInRect(CGRect rect) {
    cairo_new_path(cr_);
    // A rectangle without area adds no path, so nothing is filled.
    addEllipseInRect(rect);
    fill(false);
}

void CGContext::strokeEllipseInRect(CGRect rect) {
    cairo_new_path(cr_);
    addEllipseInRect(rect);
    strokePath();
}

void CGContext::clipToRect(CGRect rect) {
    // Clipping uses up the current path, so the caller's is set aside and put back afterwards.
    cairo_path_t* kept = cairo_copy_path(cr_);
    cairo_new_path(cr_);
    if (CGRectIsNull(rect)) {
        // An empty rectangle clips everything away: nothing shows until restoreGState brings the
        // earlier clip back.
        cairo_rectangle(cr_, 0, 0, 0, 0);
    } else {
        cairo_rectangle(cr_, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    }
    cairo_clip(cr_);
    cairo_append_path(cr_, kept);
    cairo_path_destroy(kept);
}

void CGContext::clip() {
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
    // The clip only ever narrows, to where the old one and the path overlap, and the path is used
    // up. To widen it again, save the state before and restore it after.
    cairo_clip(cr_);
}

void CGContext::eoClip() {
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_clip(cr_);
}

CGRect CGContext::clipBoundingBox() const {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // The box is in user space, so under a turned matrix it can be larger than the clip. A mask
    // set by clipToMask is not counted, since Cairo knows nothing of it.
    cairo_clip_extents(cr_, &x1, &y1, &x2, &y2);
    return CGRectMake(x1, y1, x2 - x1, y2 - y1);
}

// Builds a new coverage map as large as the bitmap, one alpha byte per pixel, from the mask
// picture's alpha. Like an ordinary clip it narrows what was there before and ends with the
// matching restoreGState.
void CGContext::clipToMask(CGRect rect, const UIImage& mask) {
    rect = CGRectStandardize(rect);
    cairo_surface_t* coverage =
        cairo_image_surface_create(CAIRO_FORMAT_A8, static_cast<int>(pixelWidth()), static_cast<int>(pixelHeight()));
    cairo_t* m = cairo_create(coverage);
    // The new surface starts at zero coverage, so a rectangle without area hides everything drawn
    // later.
    if (hasArea(rect)) {
        cairo_matrix_t ctm;
        cairo_get_matrix(cr_, &ctm);
        // With the same matrix as the drawing, the mask lands on the very pixels the rectangle
        // covers now. Later changes to the matrix do not move it.
        cairo_set_matrix(m, &ctm);
        cairo_pattern_t* pattern = bitmapPattern(mask.cairoSurface(), bottomUpPlacement(mask, rect), CAIRO_EXTEND_PAD);
        cairo_set_source(m, pattern);
        cairo_pattern_destroy(pattern);
        cairo_rectangle(m, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
        cairo_fill(m);
    }
    if (const auto& previous = state().mask) {
        // The earlier mask is already in pixels. Painting it with IN multiplies the two coverages:
        // 0.5 over 0.5 leaves 0.25.
        cairo_identity_matrix(m);
        cairo_set_source_surface(m, previous.get(), 0, 0);
        cairo_set_operator(m, CAIRO_OPERATOR_IN);
        cairo_paint(m);
    }
    cairo_destroy(m);
    // The new surface replaces the pointer in this state only. Saved states may share the old
    // mask, so it is left as it was for them to come back to.
    state().mask = std::shared_ptr<cairo_surface_t>(coverage, cairo_surface_destroy);
}

void CGContext::drawImage(const UIImage& image, CGRect rect) { paintImage(image, rect, state().blendMode, state().alpha); }

void CGContext::drawImage(const UIImage& image, CGRect rect, CGBlendMode blendMode, CGFloat alpha) {
    // The given blend mode stands in for the state's, but the alphas multiply: 0.5 in the state
    // and 0.5 here draw at 0.25.
    paintImage(image, rect, blendMode, state().alpha * std::clamp(alpha, 0.0, 1.0));
}

// Draws the picture upright into the rectangle, in nine parts if it has caps and as one piece
// otherwise. The caller's path, clip and matrix are the same afterwards.
void CGContext::paintImage(const UIImage& image, CGRect rect, CGBlendMode mode, CGFloat alpha) {
    rect = CGRectStandardize(rect);
    const CGSize shown = image.size();
    // The sizes are divisors further down, so an empty rectangle or picture has to stop here.
    if (!hasArea(rect) || shown.width <= 0 || shown.height <= 0) return;
    cairo_path_t* kept = cairo_copy_path(cr_);
    cairo_save(cr_);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    // Keeps the modes that reach past the shape inside the rectangle, as fill does with its own
    // shape.
    cairo_clip(cr_);

    const CGFloat s = image.scale();
    const UIEdgeInsets caps = image.capInsets();
    if (image.isResizable() && !(caps == UIEdgeInsetsZero)) {
        // Nine parts: caps keep their size (shrunk together when the rectangle is smaller than
        // both), the rest tiles or stretches.
        const CGFloat fitX = std::min(1.0, caps.left + caps.right > 0 ? rect.size.width / (caps.left + caps.right) : 1.0);
        const CGFloat fitY = std::min(1.0, caps.top + caps.bottom > 0 ? rect.size.height / (caps.top + caps.bottom) : 1.0);
        const CGFloat srcX[] = {0, caps.left, shown.width - caps.right, shown.width};
        const CGFloat srcY[] = {0, caps.top, shown.height - caps.bottom, shown.height};
        const CGFloat dstX[] = {rect.origin.x, rect.origin.x + caps.left * fitX, CGRectGetMaxX(rect) - caps.right * fitX,
                                CGRectGetMaxX(rect)};
        const CGFloat dstY[] = {rect.origin.y, rect.origin.y + caps.top * fitY, CGRectGetMaxY(rect) - caps.bottom * fitY,
                                CGRectGetMaxY(rect)};
        const bool tile = image.resizingMode() == UIImageResizingMode::Tile;
        // All nine parts go into one callback, so alpha and mask apply to the assembled picture
        // and not to each part.
        composite(mode, alpha, [&] {
            for (int row = 0; row < 3; ++row) {
                for (int column = 0; column < 3; ++column) {
                    const CGFloat dw = dstX[column + 1] - dstX[column], dh = dstY[row + 1] - dstY[row];
                    // Source slices in pixels. Caps that meet leave no middle; as on the phone, the
                    // pixel line at the seam then fills the room between them.
                    CGFloat sx = srcX[column] * s, sw = (srcX[column + 1] - srcX[column]) * s;
                    CGFloat sy = srcY[row] * s, sh = (srcY[row + 1] - srcY[row]) * s;
                    // A picture 20 pixels wide at scale 1 with caps of 10 and 10 has no middle: sx
                    // is 10 and sw is 0, so the column at pixel 10 is stretched. The clamp keeps
                    // the column inside the picture when the caps reach its edge.
                    if (column == 1 && sw <= 0 && dw > 0 && image.pixelWidth() > 0) {
                        sx = std::clamp(std::floor(sx), 0.0, CGFloat(image.pixelWidth() - 1));
                        sw = 1;
                    }
                    if (row == 1 && sh <= 0 && dh > 0 && image.pixelHeight() > 0) {
                        sy = std::clamp(std::floor(sy), 0.0, CGFloat(image.pixelHeight() - 1));
                        sh = 1;
                    }
                    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) continue;
                    // Cut out as a surface of its own, the slice repeats or pads from its own
                    // edges and does not take in its neighbours.
                    cairo_surface_t* part = cairo_surface_create_for_rectangle(image.cairoSurface(), sx, sy, sw, sh);
                    const bool repeatX = tile && column == 1;
                    const bool repeatY = tile && row == 1;
                    // Pixels per point. A middle of 20 pixels at scale 2 over 40 points tiles at
                    // 2, repeating every 10 points, or stretches at 0.5. Only the middle row and
                    // column tile; caps keep to their own extent.
                    const CGFloat fx = repeatX ? s : sw / dw;
                    const CGFloat fy = repeatY ? s : sh / dh;
                    const CGAffineTransform toPixels =
                        CGAffineTransformMake(fx, 0, 0, fy, -dstX[column] * fx, -dstY[row] * fy);
                    cairo_pattern_t* pattern =
                        bitmapPattern(part, toPixels, repeatX || repeatY ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
                    cairo_set_source(cr_, pattern);
                    cairo_rectangle(cr_, dstX[column], dstY[row], dw, dh);
                    cairo_fill(cr_);
                    cairo_pattern_destroy(pattern);
                    cairo_surface_destroy(part);
                }
            }
        });
    } else {
        // Stored pixels → stored points → upright picture → the rectangle.
        CGAffineTransform placement = CGAffineTransformMakeScale(1 / s, 1 / s);
        placement = CGAffineTransformConcat(placement, image.orientationTransform());
        // The shown size is that of the upright picture, so this step has to follow the
        // orientation.
        placement = CGAffineTransformConcat(placement, CGAffineTransformMakeScale(rect.size.width / shown.width,
                                                                                   rect.size.height / shown.height));
        placement = CGAffineTransformConcat(placement, CGAffineTransformMakeTranslation(rect.origin.x, rect.origin.y));
        composite(mode, alpha, [&] {
            // Cairo wants the way from user space back to pixels, hence the inverse. For 100
            // pixels at scale 2 drawn 25 wide at x = 10, the placement is 0.25x + 10 and the
            // inverse 4x - 40, so x = 35 gives pixel 100.
            cairo_pattern_t* pattern =
                bitmapPattern(image.cairoSurface(), CGAffineTransformInvert(placement), CAIRO_EXTEND_PAD);
            // A resampled copy stands in for the direct pattern when there is one; null means draw
            // directly. The name hides the saved path only inside this block.
            if (cairo_pattern_t* kept = keptPattern(pattern, rect)) {
                cairo_pattern_destroy(pattern);
                pattern = kept;
            }
            cairo_set_source(cr_, pattern);
            cairo_pattern_destroy(pattern);
            cairo_rectangle(cr_, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
            cairo_fill(cr_);
        });
    }
    cairo_restore(cr_);
    // The restore does not touch the path, so the caller's is put back by hand, once the matrix it
    // was copied under is in force again.
    cairo_new_path(cr_);
    cairo_append_path(cr_, kept);
    cairo_path_destroy(kept);
}

// Asks resampled_, when the context has one, for a pattern to use in place of the direct one. Null
// means the caller goes on with its own; any other result is the caller's to destroy.
cairo_pattern_t* CGContext::keptPattern(cairo_pattern_t* direct, CGRect rect) {
    if (!resampled_) return nullptr;
    cairo_matrix_t toDevice;
    cairo_get_matrix(cr_, &toDevice);
    if (toDevice.xy != 0 || toDevice.yx != 0) return nullptr;   // turned: drawn as it comes
    // The whole pixels the rectangle touches; a hair's breadth past a pixel's edge touches nothing.
    constexpr double kHair = 1e-9;
    // The rectangle's edges in device pixels. A negative scale swaps them, which is why the
    // smaller and larger are picked out below.
    const double ax = toDevice.xx * rect.origin.x + toDevice.x0, bx = toDevice.xx * CGRectGetMaxX(rect) + toDevice.x0;
    const double ay = toDevice.yy * rect.origin.y + toDevice.y0, by = toDevice.yy * CGRectGetMaxY(rect) + toDevice.y0;
    // Edges at 10.4 and 20.2 give pixels 10 to 21. Edges at 9.9999999999 and 20.0000000001, off
    // only by rounding, give 10 to 20 and not 9 to 21.
    const double left = std::floor(std::min(ax, bx) + kHair), right = std::ceil(std::max(ax, bx) - kHair);
    const double top = std::floor(std::min(ay, by) + kHair), bottom = std::ceil(std::max(ay, by) - kHair);
    const double width = static_cast<double>(pixelWidth()), height = static_cast<double>(pixelHeight());
    // Nothing of it on the bitmap, or far more of it off than on: not worth keeping.
    if (right <= 0 || bottom <= 0 || left >= width || top >= height) return nullptr;
    // On a bitmap of 100 by 100, a picture covering 200 by 100 pixels still passes, one of 201 by
    // 100 does not.
    if ((right - left) * (bottom - top) > 2 * width * height) return nullptr;
    return resampled_->patternFor(direct, toDevice, static_cast<int>(left), static_cast<int>(top),
                                  static_cast<int>(right), static_cast<int>(bottom));
}

// Places the stored pixels with the first row at the rectangle's largest y, so the picture looks
// upside down where y points down. Unlike paintImage, it takes no account of orientation, scale or
// caps.
void CGContext::drawCGImage(CGRect rect, const UIImage& image) {
    rect = CGRectStandardize(rect);
    if (!hasArea(rect) || image.pixelWidth() == 0 || image.pixelHeight() == 0) return;
    cairo_path_t* kept = cairo_copy_path(cr_);
    cairo_save(cr_);
    cairo_new_path(cr_);
    // Bounds the modes that reach past the shape, as in paintImage.
    cairo_rectangle(cr_, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_clip(cr_);
    composite(state().blendMode, state().alpha, [&] {
        cairo_pattern_t* pattern = bitmapPattern(image.cairoSurface(), bottomUpPlacement(image, rect), CAIRO_EXTEND_PAD);
        cairo_set_source(cr_, pattern);
        cairo_pattern_destroy(pattern);
        cairo_rectangle(cr_, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
        cairo_fill(cr_);
    });
    cairo_restore(cr_);
    cairo_new_path(cr_);
    cairo_append_path(cr_, kept);
    cairo_path_destroy(kept);
}

void CGContext::drawTextLayout(const TextLayout& layout, CGPoint origin) {
    // The layout draws on the same Cairo context, so the caller's path is set aside for it and it
    // starts with an empty one.
    cairo_path_t* kept = cairo_copy_path(cr_);
    cairo_new_path(cr_);
    composite(state().blendMode, state().alpha, [&] { layout.drawInCairo(cr_, origin); });
    cairo_new_path(cr_);
    cairo_append_path(cr_, kept);
    cairo_path_destroy(kept);
}

// Copies the pixels, so later drawing here does not change the image. The copy is not destroyed in
// this method because the image takes over its reference.
std::shared_ptr<UIImage> CGContext::makeImage() const {
    cairo_surface_flush(surface_);
    // Painted over whole with the source operator: no need to clear it first.
    cairo_surface_t* copy =
        BitmapPool::createSurface(static_cast<int>(pixelWidth()), static_cast<int>(pixelHeight()), false);
    cairo_t* cr = cairo_create(copy);
    cairo_set_source_surface(cr, surface_, 0, 0);
    // Replaces each pixel, alpha included; with OVER, the old contents of the uncleared buffer
    // would show through the transparent parts.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    return std::make_shared<UIImage>(copy, scale_, UIImageOrientation::Up);
}

// Gives the bitmap away without copying it. Whatever the context held, from the state stack to
// matrix, clip and path, is reset.
std::shared_ptr<UIImage> CGContext::takeImage() {
    cairo_surface_flush(surface_);
    // The image takes over the context's reference; nothing draws into those pixels again.
    auto image = std::make_shared<UIImage>(surface_, scale_, UIImageOrientation::Up);
    // Drops the reference Cairo's context had to the surface, leaving the image's.
    cairo_destroy(cr_);
    size_ = CGSizeZero;
    // An empty surface keeps the context usable: later calls and the destructor still find a valid
    // cr_ and surface_, but there are no pixels to draw on.
    start(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 0, 0));
    return image;
}

// The pixels row by row from the top without padding, four bytes each in the order blue, green,
// red, alpha, with the colours premultiplied by alpha.
NSData CGContext::bgraPixels() const {
    NSData out(pixelWidth() * pixelHeight() * 4);
    copyRows(surface_, out.data());
    // Cairo stores each pixel as one 32-bit number with alpha in the top byte. On a little-endian
    // machine its bytes already lie in the order wanted; on a big-endian one they lie the other
    // way round.
    if constexpr (std::endian::native != std::endian::little) {
        for (size_t i = 0; i < out.size(); i += 4) std::reverse(out.begin() + i, out.begin() + i + 4);
    }
    return out;
}

NSData CGContext::greyPixels() const {
    const NSData bgra = bgraPixels();
    NSData grey(bgra.size() / 4);
    for (size_t i = 0; i < grey.size(); ++i) {
        const unsigned blue = bgra[4 * i], green = bgra[4 * i + 1], red = bgra[4 * i + 2];
        // The weights add up to 1000 and the 500 rounds to the nearest: white gives 255 and pure
        // red 76, so the result fits a byte. The colours are premultiplied, so a fully transparent
        // pixel comes out black.
        grey[i] = static_cast<uint8_t>((299 * red + 587 * green + 114 * blue + 500) / 1000);
    }
    return grey;
}

bool CGContext::writePNG(const std::string& path) const {
    cairo_surface_flush(surface_);
    // False covers every failure alike, whether in the surface, the encoding or the writing of the
    // file.
    return cairo_surface_write_to_png(surface_, path.c_str()) == CAIRO_STATUS_SUCCESS;
}
