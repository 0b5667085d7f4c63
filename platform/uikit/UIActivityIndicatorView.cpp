/*
 * Draws a wheel of fading spokes whose position is worked out from the clock at each drawing, so
 * no frame counter is kept. startAnimating notes the start time, and drawRect turns the time
 * passed since then into the index of the brightest spoke. Starting and stopping also control
 * whether the view is hidden, together with hidesWhenStopped_.
 */
#include "platform/uikit/UIActivityIndicatorView.h"

#include <cmath>
#include <numbers>

#include "platform/foundation/Clock.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"

namespace {

constexpr int kSpokes = 12;
constexpr double kTurnTime = 1.0;     // seconds for the bright spoke to go round
constexpr CGFloat kFaintest = 0.25;   // alpha of the spoke furthest behind the bright one

CGSize sizeForStyle(UIActivityIndicatorViewStyle style) {
    return style == UIActivityIndicatorViewStyle::WhiteLarge ? CGSizeMake(37, 37) : CGSizeMake(20, 20);
}

}  // namespace

void UIActivityIndicatorView::init() { initWithActivityIndicatorStyle(UIActivityIndicatorViewStyle::White); }

void UIActivityIndicatorView::initWithActivityIndicatorStyle(UIActivityIndicatorViewStyle style) {
    initWithFrame(CGRectMake(0, 0, sizeForStyle(style).width, sizeForStyle(style).height));
    style_ = style;
}

void UIActivityIndicatorView::initWithFrame(CGRect frame) {
    UIView::initWithFrame(frame);
    setUserInteractionEnabled(false);
    setOpaque(false);
    // Matches the initial fields: not animating, and hidesWhenStopped_ true.
    setHidden(true);
}

void UIActivityIndicatorView::setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle style) {
    // The frame stays as it is; sizeThatFits gives the size of the new style to a caller who wants
    // to resize.
    style_ = style;
    setNeedsDisplay();
}

std::shared_ptr<UIColor> UIActivityIndicatorView::color() const {
    // A colour set in code wins over the style and outlasts a change of style; setting nullptr
    // brings the style's colour back.
    if (color_) return color_;
    return style_ == UIActivityIndicatorViewStyle::Gray ? UIColor::grayColor() : UIColor::whiteColor();
}

void UIActivityIndicatorView::setColor(std::shared_ptr<UIColor> color) {
    color_ = std::move(color);
    setNeedsDisplay();
}

void UIActivityIndicatorView::setHidesWhenStopped(bool hides) {
    hidesWhenStopped_ = hides;
    // While the wheel turns it stays visible, and stopAnimating applies the new value later.
    if (!animating_) setHidden(hides);
}

void UIActivityIndicatorView::startAnimating() {
    // A repeated start keeps the first start time, so a turning wheel does not jump back to the
    // top.
    if (animating_) return;
    animating_ = true;
    startTime_ = Clock::current()->now();
    setHidden(false);
    setNeedsDisplay();
}

void UIActivityIndicatorView::stopAnimating() {
    if (!animating_) return;
    animating_ = false;
    if (hidesWhenStopped_) setHidden(true);
    setNeedsDisplay();
}

CGSize UIActivityIndicatorView::sizeThatFits(CGSize /*size*/) const { return sizeForStyle(style_); }

void UIActivityIndicatorView::drawRect(CGContext& context, CGRect /*rect*/) {
    const CGRect box = bounds();
    const CGFloat radius = std::min(box.size.width, box.size.height) / 2;
    if (radius <= 0) return;
    // A stopped wheel that is still shown has its brightest spoke at the top.
    const double turns = animating_ ? (Clock::current()->now() - startTime_) / kTurnTime : 0;
    // The whole turns are dropped and the rest is cut into twelfths: after 2.3 s, 0.3 * 12 = 3.6
    // gives spoke 3.
    const int head = static_cast<int>(std::floor(std::fmod(turns, 1.0) * kSpokes)) % kSpokes;
    const auto tint = color();
    context.saveGState();
    context.setLineWidth(radius * 0.2);
    context.setLineCap(CGLineCap::Round);
    for (int i = 0; i < kSpokes; ++i) {
        // Adding kSpokes keeps the remainder from going negative. With head 3, spoke 5 is (3 - 5 +
        // 12) % 12 = 10 behind, and its alpha is 1 - 0.75 * 10 / 11, about 0.32.
        const int behind = (head - i + kSpokes) % kSpokes;
        const CGFloat alpha = 1 - (1 - kFaintest) * behind / (kSpokes - 1);
        // The quarter turn taken off puts spoke 0 at the top; spoke 3 then has angle 0 and points
        // right.
        const double angle = 2 * std::numbers::pi * i / kSpokes - std::numbers::pi / 2;
        const CGFloat c = std::cos(angle), s = std::sin(angle);
        context.setStrokeColor(tint->colorWithAlphaComponent(tint->alpha() * alpha));
        context.beginPath();
        context.moveToPoint(CGRectGetMidX(box) + c * radius * 0.5, CGRectGetMidY(box) + s * radius * 0.5);
        // The line ends at 0.9 of the radius because the round cap adds half the line width, 0.1,
        // and so just reaches the edge.
        context.addLineToPoint(CGRectGetMidX(box) + c * radius * 0.9, CGRectGetMidY(box) + s * radius * 0.9);
        context.strokePath();
    }
    context.restoreGState();
}
