// Drawing a layer tree into a context: CALayer::renderInContext and its parts.
#include <algorithm>
#include <cmath>
#include <optional>
#include <span>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/CAShapeLayer.h"
#include "platform/uikit/UIBezierPath.h"

namespace {

constexpr int kShadowBands = 6;

bool isVisibleColor(const std::shared_ptr<UIColor>& color) { return color && color->alpha() > 0; }

// Where a contents picture of the given size lies in the bounds for a gravity.
CGRect placeContents(const std::string& gravity, CGSize size, CGRect bounds) {
    if (gravity == kCAGravityResize || size.width <= 0 || size.height <= 0) return bounds;
    const CGFloat minX = CGRectGetMinX(bounds), minY = CGRectGetMinY(bounds);
    const CGFloat maxX = CGRectGetMaxX(bounds), maxY = CGRectGetMaxY(bounds);
    const CGFloat midX = CGRectGetMidX(bounds), midY = CGRectGetMidY(bounds);
    if (gravity == kCAGravityResizeAspect || gravity == kCAGravityResizeAspectFill) {
        const CGFloat sx = bounds.size.width / size.width, sy = bounds.size.height / size.height;
        const CGFloat s = gravity == kCAGravityResizeAspect ? std::min(sx, sy) : std::max(sx, sy);
        size = CGSizeMake(size.width * s, size.height * s);
        return CGRectMake(midX - size.width / 2, midY - size.height / 2, size.width, size.height);
    }
    CGFloat x = midX - size.width / 2, y = midY - size.height / 2;
    if (gravity == kCAGravityLeft || gravity == kCAGravityTopLeft || gravity == kCAGravityBottomLeft) x = minX;
    if (gravity == kCAGravityRight || gravity == kCAGravityTopRight || gravity == kCAGravityBottomRight) x = maxX - size.width;
    if (gravity == kCAGravityTop || gravity == kCAGravityTopLeft || gravity == kCAGravityTopRight) y = minY;
    if (gravity == kCAGravityBottom || gravity == kCAGravityBottomLeft || gravity == kCAGravityBottomRight) y = maxY - size.height;
    return CGRectMake(x, y, size.width, size.height);
}

void addBoundsPath(CGContext& context, CGRect bounds, CGFloat radius) {
    context.beginPath();
    if (radius > 0) {
        context.addRoundedRect(bounds, radius);
    } else {
        context.addRect(bounds);
    }
}

// The shadow as the shape filled once and stroked in widening soft bands around its edge.
void drawShadow(CGContext& context, const UIBezierPath& shape, const std::shared_ptr<UIColor>& color, CGFloat opacity,
                CGSize offset, CGFloat radius) {
    const CGFloat alpha = std::clamp(color->alpha() * opacity, 0.0, 1.0);
    if (alpha <= 0) return;
    context.saveGState();
    context.translateCTM(offset.width, offset.height);
    if (radius <= 0) {
        context.setFillColor(color->colorWithAlphaComponent(alpha));
        shape.addToContext(context);
        context.fillPath();
    } else {
        // Each band adds the same share, so where all overlap the shadow reaches its full alpha.
        const CGFloat band = 1 - std::pow(1 - alpha, 1.0 / (kShadowBands + 1));
        const auto tint = color->colorWithAlphaComponent(band);
        context.setFillColor(tint);
        shape.addToContext(context);
        context.fillPath();
        context.setStrokeColor(tint);
        for (int i = 1; i <= kShadowBands; ++i) {
            context.setLineWidth(2 * radius * i / kShadowBands);
            shape.addToContext(context);
            context.strokePath();
        }
    }
    context.restoreGState();
}

// Where a layer's tree may paint, in the layer's bounds space; nothing when that cannot be told (a
// shape layer strokes its path wherever the path lies). A view's own drawing stays in its bounds;
// contents, shadows and sublayers may reach past them unless the layer masks to its bounds.
std::optional<CGRect> paintedArea(const CALayer& layer) {
    if (dynamic_cast<const CAShapeLayer*>(&layer)) return std::nullopt;
    const CGRect box = layer.bounds();
    CGRect area = box;
    if (layer.shadowOpacity() > 0 && layer.shadowColor() && !layer.masksToBounds()) {
        const CGRect shape = layer.shadowPath() ? layer.shadowPath()->bounds() : box;
        const CGFloat reach = std::max<CGFloat>(0, layer.shadowRadius());
        area = CGRectUnion(area, CGRectOffset(CGRectInset(shape, -reach, -reach), layer.shadowOffset().width,
                                              layer.shadowOffset().height));
    }
    if (layer.masksToBounds()) return area;
    if (const auto& contents = layer.contents()) {
        const CGFloat pointsPerPixel = contents->scale() / layer.contentsScale();
        const CGSize size = CGSizeMake(contents->size().width * pointsPerPixel, contents->size().height * pointsPerPixel);
        area = CGRectUnion(area, placeContents(layer.contentsGravity(), size, box));
    }
    for (const auto& sublayer : layer.sublayers()) {
        if (sublayer->isHidden() || sublayer->opacity() <= 0) continue;
        const auto inner = paintedArea(*sublayer);
        if (!inner) return std::nullopt;
        const CGSize size = sublayer->bounds().size;
        const CGPoint anchor = sublayer->anchorPoint(), origin = sublayer->bounds().origin;
        const CGAffineTransform toSuperlayer = CGAffineTransformConcat(
            CGAffineTransformMakeTranslation(-anchor.x * size.width - origin.x, -anchor.y * size.height - origin.y),
            CGAffineTransformConcat(sublayer->affineTransform(),
                                    CGAffineTransformMakeTranslation(sublayer->position().x, sublayer->position().y)));
        area = CGRectUnion(area, CGRectApplyAffineTransform(*inner, toSuperlayer));
    }
    return area;
}

}  // namespace

void CALayer::renderInContext(CGContext& context) {
    const CoverPath covered = coverPath();
    context.saveGState();
    context.translateCTM(-bounds_.origin.x, -bounds_.origin.y);
    renderBody(context, covered);
    context.restoreGState();
}

void CALayer::renderTree(CGContext& context, std::span<const CALayer* const> covered) {
    if (hidden_ || opacity_ <= 0) return;
    const CGAffineTransform turn = affineTransform();
    if (turn.a * turn.d - turn.b * turn.c == 0) return;   // squeezed flat: nothing shows
    context.saveGState();
    context.translateCTM(position_.x, position_.y);
    context.concatCTM(turn);
    context.translateCTM(-anchorPoint_.x * bounds_.size.width - bounds_.origin.x,
                         -anchorPoint_.y * bounds_.size.height - bounds_.origin.y);
    renderBody(context, covered);
    context.restoreGState();
}

void CALayer::renderBody(CGContext& context, std::span<const CALayer* const> covered) {
    if (opacity_ >= 1) return renderContent(context, covered);
    // Opacity applies to the layer as a whole: draw it apart, then lay it down at that alpha. The
    // group covers the whole pixels around what the layer's tree can paint (a faded bar is a bar's
    // worth of pixels, not a screen's), placed on the context's own pixel grid so that nothing is
    // resampled; where that area cannot be told, the whole context.
    const CGFloat scale = context.scale();
    const CGAffineTransform toPixels = context.getCTM();
    const CGFloat pixelWidth = static_cast<CGFloat>(context.pixelWidth()), pixelHeight = static_cast<CGFloat>(context.pixelHeight());
    CGRect pixels = CGRectMake(0, 0, pixelWidth, pixelHeight);
    if (const auto area = paintedArea(*this)) {
        const CGRect reach = CGRectApplyAffineTransform(*area, toPixels);
        // A pixel more on each side for the edges' smoothing.
        const CGFloat minX = std::max<CGFloat>(0, std::floor(CGRectGetMinX(reach)) - 1);
        const CGFloat minY = std::max<CGFloat>(0, std::floor(CGRectGetMinY(reach)) - 1);
        const CGFloat maxX = std::min(pixelWidth, std::ceil(CGRectGetMaxX(reach)) + 1);
        const CGFloat maxY = std::min(pixelHeight, std::ceil(CGRectGetMaxY(reach)) + 1);
        if (!(maxX > minX && maxY > minY)) return;   // wholly off the context
        pixels = CGRectMake(minX, minY, maxX - minX, maxY - minY);
    }
    CGContext group(CGSizeMake(pixels.size.width / scale, pixels.size.height / scale), false, scale);
    group.setResampledPictures(context.resampledPictures());   // its pixels are the context's, shifted whole
    group.concatCTM(CGAffineTransformConcat(
        CGAffineTransformConcat(toPixels, CGAffineTransformMakeTranslation(-pixels.origin.x, -pixels.origin.y)),
        CGAffineTransformMakeScale(1 / scale, 1 / scale)));
    renderContent(group, covered);
    const auto picture = group.takeImage();
    context.saveGState();
    context.concatCTM(CGAffineTransformConcat(CGAffineTransformMakeScale(scale, scale), CGAffineTransformInvert(toPixels)));
    context.drawImage(*picture,
                      CGRectMake(pixels.origin.x / scale, pixels.origin.y / scale, pixels.size.width / scale,
                                 pixels.size.height / scale),
                      CGBlendMode::Normal, std::max(0.0, opacity_));
    context.restoreGState();
}

void CALayer::renderContent(CGContext& context, std::span<const CALayer* const> covered) {
    const CGRect box = CGRectMake(bounds_.origin.x, bounds_.origin.y, bounds_.size.width, bounds_.size.height);
    const CGFloat radius = std::clamp(cornerRadius_, 0.0, std::min(box.size.width, box.size.height) / 2);
    // Under a cover in its sublayers, this layer's own looks and the sublayers before the one holding
    // the cover are hidden, and not drawn.
    const bool ownLooksShow = covered.empty() || std::none_of(sublayers_.begin(), sublayers_.end(), [&](const auto& layer) {
                                  return layer.get() == covered.front();
                              });
    if (ownLooksShow) covered = {};

    if (ownLooksShow) {
        if (shadowOpacity_ > 0 && shadowColor_ && !masksToBounds_) {
            if (shadowPath_) {
                drawShadow(context, *shadowPath_, shadowColor_, shadowOpacity_, shadowOffset_, shadowRadius_);
            } else if (isVisibleColor(backgroundColor_) || contents_) {
                drawShadow(context, *UIBezierPath::bezierPathWithRoundedRect(box, radius), shadowColor_, shadowOpacity_,
                           shadowOffset_, shadowRadius_);
            }
        }
        if (isVisibleColor(backgroundColor_)) {
            context.setFillColor(backgroundColor_);
            addBoundsPath(context, box, radius);
            context.fillPath();
        }
    }

    context.saveGState();
    if (masksToBounds_) {
        addBoundsPath(context, box, radius);
        context.clip();
    }
    if (ownLooksShow) {
        if (contents_) {
            const CGFloat pointsPerPixel = contents_->scale() / contentsScale_;
            const CGSize size = CGSizeMake(contents_->size().width * pointsPerPixel, contents_->size().height * pointsPerPixel);
            context.drawImage(*contents_, placeContents(contentsGravity_, size, box));
        }
        context.saveGState();
        UIGraphicsPushContext(std::shared_ptr<CGContext>(std::shared_ptr<void>(), &context));
        drawInContext(context);
        UIGraphicsPopContext();
        context.restoreGState();
    }
    // A copy: a view's drawing may have changed the tree.
    const auto drawn = sublayers();
    auto from = drawn.begin();
    if (!covered.empty()) {
        from = std::find_if(drawn.begin(), drawn.end(), [&](const auto& layer) { return layer.get() == covered.front(); });
        if (from != drawn.end()) (*from++)->renderTree(context, covered.subspan(1));
    }
    for (; from != drawn.end(); ++from) (*from)->renderTree(context, {});
    context.restoreGState();

    if (borderWidth_ > 0 && isVisibleColor(borderColor_)) {
        context.setStrokeColor(borderColor_);
        context.setLineWidth(borderWidth_);
        addBoundsPath(context, CGRectInset(box, borderWidth_ / 2, borderWidth_ / 2), std::max(0.0, radius - borderWidth_ / 2));
        context.strokePath();
    }
}
