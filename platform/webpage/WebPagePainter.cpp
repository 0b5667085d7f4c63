/*
 * Replays the operations of a drawing list into a context, in list order, so that later ones lie
 * over earlier ones. The slicing paint relays the clips its Progress holds, skips what lies off
 * the rectangle and hands the rest to draw, which branches on the operation's kind and looks up
 * its font, background, borders or picture by index. Every clip in force stands both as a saved
 * graphics state in the context and as an index in one list shared through Painting; applyClip,
 * draw and paint must keep the two in step. Before a slice returns, those states are restored, so
 * its clips live on only in Progress.
 */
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

// Components from 0 to 255 become fractions of one: 51 becomes 0.2, and an alpha of 255 is opaque.
std::shared_ptr<UIColor> colorOf(const List::Color& color) {
    return UIColor::colorWithRed(color.red / 255.0, color.green / 255.0, color.blue / 255.0, color.alpha / 255.0);
}

CGRect rectOf(const List::Rect& r) { return CGRectMake(r.x, r.y, r.width, r.height); }

// Each axis is held by itself, so a point beyond the box on one axis keeps its other coordinate.
// The box must not be a null rectangle, since std::clamp needs its lower bound no greater than its
// upper.
CGPoint clamped(CGPoint point, CGRect box) {
    return {std::clamp(point.x, CGRectGetMinX(box), CGRectGetMaxX(box)),
            std::clamp(point.y, CGRectGetMinY(box), CGRectGetMaxY(box))};
}

// A rectangle with elliptical corners as the current path; radii that do not fit are scaled down
// together, as CSS has it.
void addRoundedRect(CGContext& context, CGRect box, const List::Radii& r) {
    const CGFloat w = box.size.width, h = box.size.height;
    // An empty box returns before beginPath, leaving the context's path as it was; past here both
    // lengths divided below are above zero.
    if (w <= 0 || h <= 0) return;
    CGFloat f = 1;
    // Lowers the one shared factor when two radii along a side overrun it; the tightest of the
    // four sides decides. With radii of 80 and 120 on a side of 100, f becomes 0.5 and they are
    // drawn as 40 and 60, every other corner shrinking by half too.
    const auto fit = [&](CGFloat a, CGFloat b, CGFloat length) {
        if (a + b > length) f = std::min(f, length / (a + b));
    };
    fit(r.topLeftX, r.topRightX, w);
    fit(r.bottomLeftX, r.bottomRightX, w);
    fit(r.topLeftY, r.bottomLeftY, h);
    fit(r.topRightY, r.bottomRightY, h);
    const CGFloat x = box.origin.x, y = box.origin.y;
    constexpr CGFloat k = 0.5523;   // control points of a quarter ellipse
    // A negative radius counts as zero, which gives a square corner.
    const auto at = [f](int32_t radius) { return std::max<CGFloat>(0, radius) * f; };
    // The underscore in try_ is there because try is a C++ keyword.
    const CGFloat tlx = at(r.topLeftX), tly = at(r.topLeftY), trx = at(r.topRightX), try_ = at(r.topRightY);
    const CGFloat brx = at(r.bottomRightX), bry = at(r.bottomRightY), blx = at(r.bottomLeftX), bly = at(r.bottomLeftY);
    // Drops any earlier path, then goes round from the top edge past the top left corner, along
    // the top and down the right side. A curve's control points lie (1 - k) of the radius from its
    // corner: about 4.48 points for a radius of 10. Where both radii of a corner are zero its
    // curve shrinks to the corner point, so square corners need no branch.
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

// The pixels a box of the page takes where the context draws it: at the context's scale and at any
// zoom its transform draws the page at, so that a page drawn smaller wants its pictures smaller.
CGSize drawnPixels(const CGContext& context, CGSize size) {
    // The lengths of the transformed unit vectors give the scale on each axis, so a rotation or a
    // flip in the transform does not change the size found.
    const CGAffineTransform m = context.getCTM();
    // A zoom that fits 750 points into 320 makes 640 pixels of them a hair more.
    const auto whole = [](CGFloat pixels) { return std::ceil(pixels - 1e-6); };
    // Rounded up, so a part of a pixel counts as a whole one: 100 points at scale 2 and a zoom of
    // 320/750 come to 85.33, hence 86.
    return CGSizeMake(whole(size.width * std::hypot(m.a, m.b)), whole(size.height * std::hypot(m.c, m.d)));
}

// A side that fails this is not painted, but its width still shapes the slanted ends of its
// neighbours.
bool isDrawn(const List::Side& side) {
    return side.width > 0 && side.style != List::BorderStyle::None && side.style != List::BorderStyle::Hidden &&
           side.color.alpha > 0;
}

}  // namespace

// One painting: the context, what shows of the page, and the clips in force.
struct WebPagePainter::Painting {
    CGContext& context;
    CGRect visible;
    CGRect reach;   // the visible rectangle and the margin round it
    // Indices of the Clip operations in force, outermost first. Each stands for one saveGState not
    // yet restored, so a push or a pop here must go with a save or a restore there.
    std::vector<uint32_t>& clips;
};

WebPagePainter::WebPagePainter(std::shared_ptr<const WebDrawingList> list, Pictures pictures,
                               std::vector<std::shared_ptr<UIFont>> fonts)
    : list_(std::move(list)), pictures_(std::move(pictures)), fonts_(std::move(fonts)) {
    // Makes room for exactly one face per font of the list: missing ones are null until font()
    // makes them, surplus ones are dropped, and a null list has none.
    fonts_.resize(list_ ? list_->fonts.size() : 0);
}

WebPagePainter::~WebPagePainter() = default;

// The size is held between 1 and kMostPoints, so 0 gives 1 and 900 gives 480. Where no face is
// found by the name, the system font of the same size stands in.
std::shared_ptr<UIFont> WebPagePainter::faceFor(const WebDrawingList::Font& face) {
    const int points = std::clamp(face.points, 1, kMostPoints);
    auto font = UIFont::fontWithName(face.faceName, points);
    return font ? font : UIFont::systemFontOfSize(points);
}

// Makes a face on first use and keeps it. The index must be within the list's fonts; the reference
// stays good because fonts_ is not resized after construction.
const std::shared_ptr<UIFont>& WebPagePainter::font(uint32_t index) {
    auto& font = fonts_[index];
    if (!font) font = faceFor(list_->fonts[index]);
    return font;
}

// A default Slice has no clock, so the sliced paint below cannot stop early and its result needs
// no look.
void WebPagePainter::paint(CGContext& context, CGRect visible) {
    Progress progress;
    paint(context, visible, progress, Slice());
}

bool WebPagePainter::paint(CGContext& context, CGRect visible, Progress& progress, const Slice& slice) {
    const size_t count = list_ ? list_->operations.size() : 0;
    // An empty rectangle, a missing list and a painting already done all count as finished, and
    // progress is moved to the end.
    if (CGRectIsEmpty(visible) || progress.next >= count) {
        progress = {count, {}};
        return true;
    }
    std::vector<uint32_t> clips;
    Painting p{context, visible, CGRectInset(visible, -kMargin, -kMargin), clips};
    // The clips the last slice stopped inside, laid down again as they were.
    for (const uint32_t clip : progress.clips) {
        // Outermost first, as each clip narrows the one before. This goes past draw, so the index
        // has to be pushed here by hand.
        applyClip(p, list_->operations[clip]);
        clips.push_back(clip);
    }
    // Read after the clips are back in place, so laying them down does not use up the slice's
    // time.
    const double started = slice.clock ? slice.clock() : 0;
    bool drewOne = false;
    size_t i = progress.next;
    for (; i < count; ++i) {
        const List::Operation& op = list_->operations[i];
        // Clips change what follows wherever they lie; anything else off the visible rectangle draws
        // nothing and costs nothing.
        const bool state = op.kind == List::Kind::Clip || op.kind == List::Kind::EndClip;
        // The root's background fills whatever is visible, so its own box must not rule it out.
        if (!state && !(op.kind == List::Kind::Background && list_->backgrounds[op.index].root)) {
            const CGRect bounds = op.kind == List::Kind::Background ? rectOf(list_->backgrounds[op.index].clipBox) : rectOf(op.box);
            // Borders are tested against the wider reach: with a visible rectangle from 0 to 568,
            // one lying at 600 is still drawn, as the reach goes on to 632.
            if (!CGRectIntersectsRect(bounds, op.kind == List::Kind::Borders ? p.reach : visible)) continue;
        }
        // The time is looked at before an operation is drawn, so the one stopped at is left whole
        // for the next slice. Until something other than a clip has been drawn the slice goes on,
        // even with zero seconds allowed; otherwise repeated slices could stop at the same place
        // for ever.
        if (!state && drewOne && slice.clock && slice.clock() - started >= slice.seconds) break;
        draw(p, i);
        drewOne = drewOne || !state;
    }
    progress.next = i;
    // Copied before the states are unwound, as the next slice needs the clips that were open at
    // this operation.
    progress.clips = clips;
    // Hands the context back with the caller's own state on top. This also closes clips the list
    // never ended.
    for (size_t open = clips.size(); open > 0; --open) context.restoreGState();
    if (i < count) return false;
    progress.clips.clear();
    return true;
}

void WebPagePainter::applyClip(Painting& p, const List::Operation& op) {
    CGContext& context = p.context;
    // Saved before any clipping, on every path through here, so that one restoreGState undoes this
    // clip whatever shape it took. Callers record the index themselves.
    context.saveGState();
    CGRect clip = rectOf(op.box);
    // An axis the operation does not clip takes the reach's extent, which leaves it open as far as
    // anything is drawn while keeping the numbers small.
    if (!(op.detail & List::Across)) {
        clip.origin.x = p.reach.origin.x;
        clip.size.width = p.reach.size.width;
    }
    if (!(op.detail & List::Down)) {
        clip.origin.y = p.reach.origin.y;
        clip.size.height = p.reach.size.height;
    }
    const List::Radii& corners = list_->clipCorners[op.index];
    // A curved path is built only for a clip wholly within the reach, so none of its coordinates
    // goes beyond; any other clip becomes a rectangle cut to the reach.
    if (corners.any() && CGRectContainsRect(p.reach, clip)) {
        addRoundedRect(context, clip, corners);
        context.clip();
        return;
    }
    const CGRect kept = CGRectIntersection(clip, p.reach);
    // Rectangles that do not meet give the null rectangle, whose origin is infinite. A zero
    // rectangle stands in for it and hides what follows up to the matching EndClip.
    context.clipToRect(CGRectIsNull(kept) ? CGRectZero : kept);
}

void WebPagePainter::draw(Painting& p, size_t index) {
    CGContext& context = p.context;
    const CGRect& visible = p.visible;
    const List::Operation& op = list_->operations[index];
    const CGRect box = rectOf(op.box);
    switch (op.kind) {
        case List::Kind::Text: {
            const List::Font& entry = list_->fonts[op.index];
            const std::string_view text = list_->textOf(op);
            // Tested before a face or a layout is asked for, so text that would not show costs
            // neither.
            if (text.empty() || op.color.alpha == 0) break;
            const auto ink = colorOf(op.color);
            NSTextAttributes attributes;
            attributes.font = font(op.index);
            attributes.foregroundColor = ink;
            // A page repeats its words: each is laid out once, and drawn wherever it comes.
            const auto layout = TextLayout::shared(NSAttributedString(std::string(text), attributes));
            if (layout->lines().empty()) break;
            // On the line's baseline, which the layout puts the font's descent above the box's bottom.
            const CGFloat baseline = CGRectGetMaxY(box) - entry.descent;
            // Cast before dividing, so the fraction of a point is kept.
            const CGFloat lead = static_cast<CGFloat>(op.lead) / List::kLeadUnits;
            // The layout is placed by its own origin, so its first line's offset is taken off: for
            // a baseline at 100 and a line origin of 12 it is drawn at 88.
            context.drawTextLayout(*layout, CGPointMake(box.origin.x + lead, baseline - layout->lines().front().origin.y));
            if (entry.decoration == 0) break;
            // A fourteenth of the font size but at least a point: 28 points give 2, and 10 points
            // give 1.
            const CGFloat thickness = std::max<CGFloat>(1, entry.points / 14.0);
            context.setFillColor(ink);
            const auto line = [&](CGFloat y) { context.fillRect(CGRectMake(box.origin.x, y, box.size.width, thickness)); };
            // The decorations are flags and may come together. They run the width of the box, not
            // of the glyphs. With a descent of 6 the underline starts 2 points below the baseline;
            // a line through is centred three tenths of the ascent above it.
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
            // The clips, the translation and the scale below are for this background alone; the
            // restore at its end undoes them together.
            context.saveGState();
            // The corners are those of the box, while the area comes from the clip box; both clips
            // apply, so only what lies in both is painted.
            const bool rounded = !bg.root && bg.radii.any() && CGRectContainsRect(p.reach, box);
            if (rounded) {
                addRoundedRect(context, box, bg.radii);
                context.clip();
            }
            context.clipToRect(area);
            // The colour goes down first, so it shows through clear parts of the picture and
            // stands alone while there is no picture yet.
            if (op.color.alpha > 0) {
                context.setFillColor(colorOf(op.color));
                context.fillRect(area);
            }
            // A tile under a point wide would take more pixels of the picture to each point than
            // drawing can afford; a page has no use for one.
            const CGRect tile = rectOf(bg.tile);
            const bool drawn = bg.picture != List::kNoPicture && tile.size.width >= 1 && tile.size.height >= 1;
            const auto shown = drawn ? pictures_(list_->pictures[bg.picture], drawnPixels(context, tile.size), tile) : nullptr;
            if (shown) {
                CGRect band = area;
                // A point larger than the area on every side, so crossing with it cuts nothing on
                // that axis. For an area from 100 to 300 down the page and a tile from 150 to 200,
                // AcrossOnly leaves a band of full width from 150 to 200.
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
                    const CGSize size = shown->size();
                    const CGFloat sx = tile.size.width / size.width, sy = tile.size.height / size.height;
                    // The picture repeats from the tile's corner; only the band shows of it.
                    context.translateCTM(tile.origin.x, tile.origin.y);
                    // Scaled after the move, so the tile's corner is given in page points. From
                    // here on one unit is one unit of the picture, hence the divisions below: a
                    // picture 40 wide in a tile 20 wide has sx 0.5, and a band of 60 points is
                    // filled as 120.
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
                // The path lies half the width inside the box, so the stroke covers just the
                // border. The radii shrink to match: an outer radius of 10 with a border of 4 is
                // stroked at 8.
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
            // The sides are stored in the order top, right, bottom, left.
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
                    // Holding both ends within the reach bounds the number of dashes, however tall
                    // or wide the box is.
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
            // For a box of 100 by 50 at the origin, with a top of 2 and sides of 4, the top is the
            // shape (0,0), (100,0), (96,2), (4,2), or a dashed line from (0,1) to (100,1).
            side(borders.sides[0], {{{x, y}, {r, y}, {r - rw, y + tw}, {x + lw, y + tw}}}, {x, y + tw / 2}, {r, y + tw / 2});
            side(borders.sides[1], {{{r, y}, {r, b}, {r - rw, b - bw}, {r - rw, y + tw}}}, {r - rw / 2, y}, {r - rw / 2, b});
            side(borders.sides[2], {{{x, b}, {r, b}, {r - rw, b - bw}, {x + lw, b - bw}}}, {x, b - bw / 2}, {r, b - bw / 2});
            side(borders.sides[3], {{{x, y}, {x, b}, {x + lw, b - bw}, {x + lw, y + tw}}}, {x + lw / 2, y}, {x + lw / 2, b});
            context.restoreGState();
            break;
        }
        case List::Kind::ListMarker: {
            if (op.index != List::kNoPicture) {
                // The marker's box is its picture's size.
                if (box.size.width >= 1 && box.size.height >= 1) {
                    if (const auto image = pictures_(list_->pictures[op.index], drawnPixels(context, box.size), box))
                        context.drawImage(*image, box);
                }
                break;
            }
            context.setFillColor(colorOf(op.color));
            context.setStrokeColor(colorOf(op.color));
            // Here detail holds the marker's shape; in a Clip operation the same field holds the
            // axis flags.
            switch (static_cast<List::Marker>(op.detail)) {
                case List::Marker::Circle:
                    context.setLineWidth(1);
                    // Drawn in by half the line's width, so the outline stays inside the box.
                    context.strokeEllipseInRect(CGRectInset(box, 0.5, 0.5));
                    break;
                case List::Marker::Disc: context.fillEllipseInRect(box); break;
                case List::Marker::Square: context.fillRect(box); break;
                case List::Marker::Other: break;   // numbered markers come as text
            }
            break;
        }
        case List::Kind::Clip:
            applyClip(p, op);
            // The operation's index is kept rather than its rectangle, as a later slice lays the
            // clip down again from the list.
            p.clips.push_back(static_cast<uint32_t>(index));
            break;
        case List::Kind::EndClip:
            // An EndClip with no clip open is passed over; restoring here would take away a state
            // this painting did not save.
            if (p.clips.empty()) break;
            context.restoreGState();
            p.clips.pop_back();
            break;
    }
}
