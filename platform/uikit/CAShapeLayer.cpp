/*
 * Draws a path on top of whatever the base layer draws: the fill first, then the stroke, so the
 * line covers the edge of the fill. The cap, join and fill rule are kept as strings and turned
 * into drawing calls here, where an unknown string falls back to butt, miter or non-zero.
 */
#include "platform/uikit/CAShapeLayer.h"

#include "platform/graphics/CGContext.h"
#include "platform/uikit/UIBezierPath.h"

const std::string kCAFillRuleNonZero = "non-zero";
const std::string kCAFillRuleEvenOdd = "even-odd";
const std::string kCALineCapButt = "butt";
const std::string kCALineCapRound = "round";
const std::string kCALineCapSquare = "square";
const std::string kCALineJoinMiter = "miter";
const std::string kCALineJoinRound = "round";
const std::string kCALineJoinBevel = "bevel";

void CAShapeLayer::drawInContext(CGContext& context) {
    CALayer::drawInContext(context);
    if (!path_ || path_->isEmpty()) return;
    if (fillColor_ && fillColor_->alpha() > 0) {
        context.setFillColor(fillColor_);
        path_->addToContext(context);
        if (fillRule_ == kCAFillRuleEvenOdd) context.eoFillPath(); else context.fillPath();
    }
    // A stretch that is empty or reversed, such as start 0.6 and end 0.4, draws no stroke but
    // leaves the fill alone.
    if (strokeColor_ && strokeColor_->alpha() > 0 && lineWidth_ > 0 && strokeEnd_ > strokeStart_) {
        context.setStrokeColor(strokeColor_);
        context.setLineWidth(lineWidth_);
        context.setLineCap(lineCap_ == kCALineCapRound ? CGLineCap::Round
                           : lineCap_ == kCALineCapSquare ? CGLineCap::Square : CGLineCap::Butt);
        context.setLineJoin(lineJoin_ == kCALineJoinRound ? CGLineJoin::Round
                            : lineJoin_ == kCALineJoinBevel ? CGLineJoin::Bevel : CGLineJoin::Miter);
        context.setLineDash(lineDashPhase_, lineDashPattern_);
        if (strokeStart_ <= 0 && strokeEnd_ >= 1) {
            path_->addToContext(context);
        } else {
            // With 0.25 and 0.75 the middle half of the path is stroked; the fill above still used
            // the whole path.
            path_->trimmedPath(strokeStart_, strokeEnd_)->addToContext(context);
        }
        context.strokePath();
    }
}
