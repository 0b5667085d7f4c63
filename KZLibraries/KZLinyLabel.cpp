/*
 * Works out where the text block sits inside the frame, turns the mode into two end points, and
 * strokes between them before handing over to UILabel for the text. The points are computed afresh
 * from the current text, font, alignment and frame at each drawing, so there is no stored geometry
 * to keep in step.
 */
#include "KZLibraries/KZLinyLabel.h"

#include <algorithm>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"

std::vector<CGPoint> KZLinyLabel::calculatePoints() const {
    const CGSize frameSize = frame().size;
    CGSize textSize = sizeWithFont(text(), font(), frameSize, lineBreakMode());
    textSize.width = std::min(textSize.width, frameSize.width);
    textSize.height = std::min(textSize.height, frameSize.height);
    // The two sides fall back separately and after the clamping, so the block never ends up larger
    // than the frame.
    if (textSize.width == 0) textSize.width = frameSize.width;
    if (textSize.height == 0) textSize.height = frameSize.height;

    const CGFloat w = textSize.width;
    const CGFloat h = textSize.height;
    const CGFloat x0 = textAlignment() == NSTextAlignment::Right    ? frameSize.width - w
                       : textAlignment() == NSTextAlignment::Center ? (frameSize.width - w) / 2
                                                                     : 0;
    // Only x follows the alignment; the block is centred vertically in each case. In a 100 by 40
    // frame, right-aligned text of 60 by 20 gives x0 = 40 and y0 = 10, so mode 2 runs from (40,
    // 30) to (100, 30).
    const CGFloat y0 = (frameSize.height - h) / 2;
    switch (linyMode_) {
        case 0: return {CGPointMake(x0, y0), CGPointMake(x0 + w, y0)};
        case 1: return {CGPointMake(x0, y0 + h / 2), CGPointMake(x0 + w, y0 + h / 2)};
        case 2: return {CGPointMake(x0, y0 + h), CGPointMake(x0 + w, y0 + h)};
        case 3: return {CGPointMake(x0, y0), CGPointMake(x0, y0 + h)};
        case 4: return {CGPointMake(x0 + w / 2, y0), CGPointMake(x0 + w / 2, y0 + h)};
        case 5: return {CGPointMake(x0 + w, y0), CGPointMake(x0 + w, y0 + h)};
        case 6: return {CGPointMake(x0, y0), CGPointMake(x0 + w, y0 + h)};
        case 7: return {CGPointMake(x0, y0 + h), CGPointMake(x0 + w, y0)};
        default: return {};
    }
}

void KZLinyLabel::setFrame(CGRect frame) {
    UILabel::setFrame(frame);
    setNeedsDisplay();
}

void KZLinyLabel::drawRect(CGContext& context, CGRect rect) {
    const std::vector<CGPoint> points = calculatePoints();
    if (points.size() == 2) {
        // Saving the state keeps the stroke colour, width and dash pattern from leaking into the
        // text drawing below.
        context.saveGState();
        context.setStrokeColor(lineColor_ ? lineColor_ : textColor());
        context.setLineWidth(lineWidth_);
        if (isDashLine_) {
            std::vector<CGFloat> lengths{1, 1};
            if (dashLengths_.size() >= 2) {
                lengths.clear();
                for (double length : dashLengths_) lengths.push_back(static_cast<float>(length));
            }
            context.setLineDash(static_cast<CGFloat>(std::max<NSInteger>(dashPhase_, 0)), lengths);
        }
        context.beginPath();
        context.moveToPoint(points[0].x, points[0].y);
        context.addLineToPoint(points[1].x, points[1].y);
        context.strokePath();
        context.restoreGState();
    }
    UILabel::drawRect(context, rect);
}
