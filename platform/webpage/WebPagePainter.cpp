#include "platform/webpage/WebPagePainter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <utility>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/NSAttributedString.h"
#include "platform/graphics/TextLayout.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"

namespace {

using List = WebDrawingList;

// How far past the visible rectangle shapes are kept: enough that strokes and joins at its edges
// are whole, while no coordinate grows past what the drawing library's fixed-point numbers hold.
constexpr CGFloat kMargin = 64;
// Shrunk copies of pictures kept for drawing.
constexpr size_t kMostScaledPicturesKept = 64;

std::shared_ptr<UIColor> colorOf(const List::Color& color) {
    return UIColor::colorWithRed(color.red / 255.0, color.green / 255.0, color.blue / 255.0, color.alpha / 255.0);
}

CGRect rectOf(const List::Rect& r) { return CGRectMake(r.x, r.y, r.width, r.height); }

CGPoint clamped(CGPoint point, CGRect box) {
    return {std::clamp(point.x, CGRectGetMinX(box), CGRectGetMaxX(box)),
            std::clamp(point.y, CGRectGetMinY(box), CGRectGetMaxY(box))};
}

// A rectangle with elliptical corners as the current path; radii that do not fit are scaled down
// together, as CSS has it.
void addRoundedRect(CGContext& context, CGRect box, const List::Radii& r) {
    const CGFloat w = box.size.width, h = box.size.height;
    if (w <= 0 || h <= 0) return;
    CGFloat f = 1;
    const auto fit = [&](CGFloat a, CGFloat b, CGFloat length) {
        if (a + b > length) f = std::min(f, length / (a + b));
    };
    fit(r.topLeftX, r.topRightX, w);
    fit(r.bottomLeftX, r.bottomRightX, w);
    fit(r.topLeftY, r.bottomLeftY, h);
    fit(r.topRightY, r.bottomRightY, h);
    const CGFloat x = box.origin.x, y = box.origin.y;
    constexpr CGFloat k = 0.5523;   // control points of a quarter ellipse
    const auto at = [f](int32_t radius) { return std::max<CGFloat>(0, radius) * f; };
    const CGFloat tlx = at(r.topLeftX), tly = at(r.topLeftY), trx = at(r.topRightX), try_ = at(r.topRightY);
    const CGFloat brx = at(r.bottomRightX), bry = at(r.bottomRightY), blx = at(r.bottomLeftX), bly = at(r.bottomLeftY);
    context.beginPath();
    context.moveToPoint(x + tlx, y);
    context.addLineToPoint(x + w - trx, y);
    context.addCurveToPoint(x + w - trx * (1 - k), y, x + w, y + try_ * (1 - k), x + w, y + try_);
    context.addLineToPoint(x + w, y + h - bry);
    context.addCurveToPoint(x + w, y + h - bry * (1 - k), x + w - brx * (1 - k), y + h, x + w - brx, y + h);
    context.addLineToPoint(x + blx, y + h);
    context.addCurveToPoint(x + blx * (1 - k), y + h, x, y + h - bly * (1 - k), x, y + h - bly);
    context.addLineToPoint(x, y + tly);
    context.addCurveToPoint(x, y + tly * (1 - k), x + tlx * (1 - k), y, x + tlx, y);
    context.closePath();
}

bool isDrawn(const List::Side& side) {
    return side.width > 0 && side.style != List::BorderStyle::None && side.style != List::BorderStyle::Hidden &&
           side.color.alpha > 0;
}

}  // namespace

// One painting: the context, what shows of the page, and what the painting has spent.
struct WebPagePainter::Painting {
    CGContext& context;
    CGRect visible;
    CGRect reach;   // the visible rectangle and the margin round it
    int clips = 0;
    bool plain = false;   // past the time for decorations
};

WebPagePainter::WebPagePainter(std::shared_ptr<const WebDrawingList> list, Pictures pictures)
    : list_(std::move(list)), pictures_(std::move(pictures)) {
    fonts_.resize(list_ ? list_->fonts.size() : 0);
}

WebPagePainter::~WebPagePainter() = default;

const std::shared_ptr<UIFont>& WebPagePainter::font(uint32_t index) {
    auto& font = fonts_[index];
    if (!font) {
        const List::Font& face = list_->fonts[index];
        font = UIFont::fontWithName(face.faceName, face.points);
        if (!font) font = UIFont::systemFontOfSize(face.points);
    }
    return font;
}

WebPagePainter::Painted WebPagePainter::paint(CGContext& context, CGRect visible, const Budget& budget) {
    Painted painted;
    if (!list_ || CGRectIsEmpty(visible)) return painted;
    Painting p{context, visible, CGRectInset(visible, -kMargin, -kMargin)};
    const double started = budget.clock ? budget.clock() : 0;
    // A face the app loads for the first time is the app's cost, once, not the page's: its time is
    // not the painting's.
    double loading = 0;
    const auto elapsed = [&] { return budget.clock ? budget.clock() - started - loading : 0.0; };
    const auto face = [&](uint32_t index) -> const std::shared_ptr<UIFont>& {
        if (fonts_[index] || !budget.clock) return font(index);
        const double before = budget.clock();
        const auto& made = font(index);
        NSTextAttributes sample;
        sample.font = made;
        TextLayout::shared(NSAttributedString("x", sample));
        loading += budget.clock() - before;
        return made;
    };

    const auto& operations = list_->operations;
    for (size_t i = 0; i < operations.size(); ++i) {
        const List::Operation& op = operations[i];
        const CGRect box = rectOf(op.box);
        // Clips change what follows wherever they lie; anything else off the visible rectangle draws
        // nothing and costs nothing.
        const bool state = op.kind == List::Kind::Clip || op.kind == List::Kind::EndClip;
        if (!state && !(op.kind == List::Kind::Background && list_->backgrounds[op.index].root)) {
            const CGRect bounds = op.kind == List::Kind::Background ? rectOf(list_->backgrounds[op.index].clipBox) : box;
            if (!CGRectIntersectsRect(bounds, op.kind == List::Kind::Borders ? p.reach : visible)) continue;
        }
        if (budget.clock) {
            const double spent = elapsed();
            if (spent >= budget.everything) {
                painted.operationsLeftOut = operations.size() - i;
                break;
            }
            p.plain = spent >= budget.decorations;
        }
        switch (op.kind) {
            case List::Kind::Text: {
                const List::Font& entry = list_->fonts[op.index];
                const std::string_view text = list_->textOf(op);
                if (text.empty() || op.color.alpha == 0) break;
                const auto ink = colorOf(op.color);
                NSTextAttributes attributes;
                attributes.font = face(op.index);
                attributes.foregroundColor = ink;
                // A page repeats its words: each is laid out once, and drawn wherever it comes.
                const auto layout = TextLayout::shared(NSAttributedString(std::string(text), attributes));
                if (layout->lines().empty()) break;
                // On the line's baseline, which the layout puts the font's descent above the box's bottom.
                const CGFloat baseline = CGRectGetMaxY(box) - entry.descent;
                context.drawTextLayout(*layout, CGPointMake(box.origin.x, baseline - layout->lines().front().origin.y));
                if (entry.decoration == 0) break;
                if (p.plain) {
                    ++painted.decorationsLeftOut;
                    break;
                }
                const CGFloat thickness = std::max<CGFloat>(1, entry.points / 14.0);
                context.setFillColor(ink);
                const auto line = [&](CGFloat y) { context.fillRect(CGRectMake(box.origin.x, y, box.size.width, thickness)); };
                if (entry.decoration & List::Underline) line(baseline + std::max<CGFloat>(1, entry.descent / 3.0));
                if (entry.decoration & List::LineThrough) line(baseline - entry.ascent * 0.3 - thickness / 2);
                if (entry.decoration & List::Overline) line(box.origin.y);
                break;
            }
            case List::Kind::Background: {
                const List::Background& bg = list_->backgrounds[op.index];
                // The root's background is the whole canvas's.
                const CGRect area = bg.root ? visible : CGRectIntersection(rectOf(bg.clipBox), visible);
                if (CGRectIsEmpty(area)) break;
                context.saveGState();
                const bool rounded = !bg.root && bg.radii.any() && CGRectContainsRect(p.reach, box);
                if (rounded && p.plain) ++painted.decorationsLeftOut;
                if (rounded && !p.plain) {
                    addRoundedRect(context, box, bg.radii);
                    context.clip();
                }
                context.clipToRect(area);
                if (op.color.alpha > 0) {
                    context.setFillColor(colorOf(op.color));
                    context.fillRect(area);
                }
                const auto image = bg.picture == List::kNoPicture ? nullptr : pictures_(list_->pictures[bg.picture]);
                // A tile under a point wide would take more pixels of the picture to each point than
                // drawing can afford; a page has no use for one.
                const CGRect tile = rectOf(bg.tile);
                if (image && tile.size.width >= 1 && tile.size.height >= 1 && p.plain) ++painted.decorationsLeftOut;
                if (image && tile.size.width >= 1 && tile.size.height >= 1 && !p.plain) {
                    CGRect band = area;
                    const CGRect infinite = CGRectInset(area, -1, -1);
                    switch (bg.repeat) {
                        case List::Repeat::None: band = CGRectIntersection(area, tile); break;
                        case List::Repeat::AcrossOnly:
                            band = CGRectIntersection(area, CGRectMake(infinite.origin.x, tile.origin.y, infinite.size.width, tile.size.height));
                            break;
                        case List::Repeat::DownOnly:
                            band = CGRectIntersection(area, CGRectMake(tile.origin.x, infinite.origin.y, tile.size.width, infinite.size.height));
                            break;
                        case List::Repeat::Both: break;
                    }
                    if (!CGRectIsEmpty(band)) {
                        const auto shown = scaledPicture(image, list_->pictures[bg.picture], tile.size, context.scale());
                        const CGSize size = shown->size();
                        const CGFloat sx = tile.size.width / size.width, sy = tile.size.height / size.height;
                        // The picture repeats from the tile's corner; only the band shows of it.
                        context.translateCTM(tile.origin.x, tile.origin.y);
                        context.scaleCTM(sx, sy);
                        context.setFillColor(UIColor::colorWithPatternImage(shown));
                        context.fillRect(CGRectMake((band.origin.x - tile.origin.x) / sx, (band.origin.y - tile.origin.y) / sy,
                                                    band.size.width / sx, band.size.height / sy));
                    }
                }
                context.restoreGState();
                break;
            }
            case List::Kind::Borders: {
                if (p.plain) {
                    ++painted.decorationsLeftOut;
                    break;
                }
                const List::Borders& borders = list_->borders[op.index];
                const CGRect reach = p.reach;
                const List::Side& top = borders.sides[0];
                const bool uniform = std::all_of(std::begin(borders.sides), std::end(borders.sides),
                                                 [&](const List::Side& side) { return side == top; });
                context.saveGState();
                if (uniform && isDrawn(top) && borders.radii.any() && CGRectContainsRect(reach, box)) {
                    // All sides alike round their corners: one stroke along the middle of the border.
                    List::Radii inner = borders.radii;
                    for (int32_t* r : {&inner.topLeftX, &inner.topLeftY, &inner.topRightX, &inner.topRightY,
                                       &inner.bottomRightX, &inner.bottomRightY, &inner.bottomLeftX, &inner.bottomLeftY})
                        *r = std::max(0, *r - top.width / 2);
                    const CGFloat w = top.width;
                    addRoundedRect(context, CGRectInset(box, w / 2, w / 2), inner);
                    context.setStrokeColor(colorOf(top.color));
                    context.setLineWidth(w);
                    if (top.style == List::BorderStyle::Dotted) context.setLineDash(0, {w, w});
                    if (top.style == List::BorderStyle::Dashed) context.setLineDash(0, {3 * w, 3 * w});
                    context.strokePath();
                    context.restoreGState();
                    break;
                }
                const CGFloat x = box.origin.x, y = box.origin.y, r = CGRectGetMaxX(box), b = CGRectGetMaxY(box);
                const CGFloat tw = borders.sides[0].width, rw = borders.sides[1].width, bw = borders.sides[2].width,
                              lw = borders.sides[3].width;
                // Each side a trapezoid from the outer edge to the inner one, meeting its neighbours on
                // the corners' diagonals; dotted and dashed sides a dashed line along their middle.
                const auto side = [&](const List::Side& border, std::array<CGPoint, 4> corners, CGPoint from, CGPoint to) {
                    if (!isDrawn(border)) return;
                    if (border.style == List::BorderStyle::Dotted || border.style == List::BorderStyle::Dashed) {
                        const CGFloat w = border.width;
                        context.setStrokeColor(colorOf(border.color));
                        context.setLineWidth(w);
                        context.setLineDash(0, border.style == List::BorderStyle::Dotted ? std::vector<CGFloat>{w, w}
                                                                                         : std::vector<CGFloat>{3 * w, 3 * w});
                        context.beginPath();
                        const CGPoint a = clamped(from, reach), z = clamped(to, reach);
                        context.moveToPoint(a.x, a.y);
                        context.addLineToPoint(z.x, z.y);
                        context.strokePath();
                        context.setLineDash(0, {});
                        return;
                    }
                    context.setFillColor(colorOf(border.color));
                    context.beginPath();
                    for (size_t i = 0; i < corners.size(); ++i) {
                        const CGPoint point = clamped(corners[i], reach);
                        if (i == 0) context.moveToPoint(point.x, point.y);
                        else context.addLineToPoint(point.x, point.y);
                    }
                    context.closePath();
                    context.fillPath();
                };
                side(borders.sides[0], {{{x, y}, {r, y}, {r - rw, y + tw}, {x + lw, y + tw}}}, {x, y + tw / 2}, {r, y + tw / 2});
                side(borders.sides[1], {{{r, y}, {r, b}, {r - rw, b - bw}, {r - rw, y + tw}}}, {r - rw / 2, y}, {r - rw / 2, b});
                side(borders.sides[2], {{{x, b}, {r, b}, {r - rw, b - bw}, {x + lw, b - bw}}}, {x, b - bw / 2}, {r, b - bw / 2});
                side(borders.sides[3], {{{x, y}, {x, b}, {x + lw, b - bw}, {x + lw, y + tw}}}, {x + lw / 2, y}, {x + lw / 2, b});
                context.restoreGState();
                break;
            }
            case List::Kind::ListMarker: {
                if (p.plain) {
                    ++painted.decorationsLeftOut;
                    break;
                }
                if (op.index != List::kNoPicture) {
                    if (const auto image = pictures_(list_->pictures[op.index])) {
                        const CGSize size = image->size();
                        context.drawImage(*image, CGRectMake(box.origin.x, CGRectGetMidY(box) - size.height / 2, size.width, size.height));
                    }
                    break;
                }
                context.setFillColor(colorOf(op.color));
                context.setStrokeColor(colorOf(op.color));
                switch (static_cast<List::Marker>(op.detail)) {
                    case List::Marker::Circle:
                        context.setLineWidth(1);
                        context.strokeEllipseInRect(CGRectInset(box, 0.5, 0.5));
                        break;
                    case List::Marker::Disc: context.fillEllipseInRect(box); break;
                    case List::Marker::Square: context.fillRect(box); break;
                    case List::Marker::Other: break;   // numbered markers come as text
                }
                break;
            }
            case List::Kind::Clip: {
                context.saveGState();
                ++p.clips;
                CGRect clip = box;
                if (!(op.detail & List::Across)) {
                    clip.origin.x = p.reach.origin.x;
                    clip.size.width = p.reach.size.width;
                }
                if (!(op.detail & List::Down)) {
                    clip.origin.y = p.reach.origin.y;
                    clip.size.height = p.reach.size.height;
                }
                const List::Radii& corners = list_->clipCorners[op.index];
                const bool rounded = corners.any() && CGRectContainsRect(p.reach, clip);
                if (rounded && p.plain) ++painted.decorationsLeftOut;
                if (rounded && !p.plain) {
                    addRoundedRect(context, clip, corners);
                    context.clip();
                    break;
                }
                const CGRect kept = CGRectIntersection(clip, p.reach);
                context.clipToRect(CGRectIsNull(kept) ? CGRectZero : kept);
                break;
            }
            case List::Kind::EndClip:
                if (p.clips == 0) break;
                context.restoreGState();
                --p.clips;
                break;
        }
    }
    for (; p.clips > 0; --p.clips) context.restoreGState();
    return painted;
}

std::shared_ptr<UIImage> WebPagePainter::scaledPicture(const std::shared_ptr<UIImage>& image, const std::string& source,
                                                       CGSize tile, CGFloat scale) {
    // Shrinking much at every paint costs many of the picture's pixels for each one drawn: a copy at
    // the drawn size is made once instead.
    const CGSize pixels = CGSizeMake(std::ceil(tile.width * scale), std::ceil(tile.height * scale));
    if (image->pixelWidth() <= 2 * pixels.width && image->pixelHeight() <= 2 * pixels.height) return image;
    std::string key = source;
    key += '\x1f' + std::to_string(static_cast<long long>(pixels.width)) + 'x' +
           std::to_string(static_cast<long long>(pixels.height));
    if (const auto found = scaledPictures_.find(key); found != scaledPictures_.end() && found->second.original == image)
        return found->second.scaled;
    CGContext copy(CGSizeMake(pixels.width / scale, pixels.height / scale), false, scale);
    copy.drawImage(*image, CGRectMake(0, 0, pixels.width / scale, pixels.height / scale));
    auto scaled = copy.takeImage();
    if (scaledPictures_.size() >= kMostScaledPicturesKept) scaledPictures_.clear();
    scaledPictures_[key] = {image, scaled};
    return scaled;
}
