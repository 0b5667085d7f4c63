/*
 * Draws a button with a coloured bar over it. drawRect() lets the platform draw first, then fills
 * underLineRect() with currentUnderLineColor(), both worked out afresh from the bounds, insets and
 * state. Since nothing drawn is kept, the setters only store their value and ask for a redraw.
 */
#include "common/UnderLineButton.h"

#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"

namespace {

bool sameColour(const std::shared_ptr<UIColor>& a, const std::shared_ptr<UIColor>& b) {
    // With either one missing they are equal only if both are; this also keeps the call below off
    // a null pointer.
    if (!a || !b) return a == b;
    return a->isEqual(*b);
}

}  // namespace

std::shared_ptr<UnderLineButton> UnderLineButton::buttonWithType(UIButtonType type) {
    auto button = make<UnderLineButton>();
    button->setButtonType(type);
    button->setExclusiveTouch(true);
    return button;
}

void UnderLineButton::drawRect(CGContext& context, CGRect rect) {
    UIButton::drawRect(context, rect);
    const auto colour = currentUnderLineColor();
    // Neither a bar colour nor a title colour for the state: the button stays without a bar.
    if (!colour) return;
    context.setFillColor(colour);
    context.fillRect(underLineRect());
}

CGRect UnderLineButton::underLineRect() const {
    const CGSize size = bounds().size;
    const double t = underlineHeight_;
    // Flush with the bottom edge: in a button 100 by 30 with height 1 the bar is at y 29, 100
    // wide.
    CGRect bar = CGRectMake(0, size.height - t, size.width, t);
    if (underLineInsets_ == UIEdgeInsetsZero) return bar;
    bar.origin.x = underLineInsets_.left;
    bar.size.width = size.width - underLineInsets_.left - underLineInsets_.right;
    if (underLineInsets_.top != 0) {
        // A top inset wins over a bottom one. With height 30 and bar 1, top 2 gives y 31, and
        // bottom 2 without a top gives y 27.
        bar.origin.y = size.height - t + underLineInsets_.top;
    } else if (underLineInsets_.bottom != 0) {
        bar.origin.y = size.height - t - underLineInsets_.bottom;
    }
    return bar;
}

std::shared_ptr<UIColor> UnderLineButton::currentUnderLineColor() const {
    const UIControlState current = state();
    if (current == UIControlStateNormal && underLineColor_) return underLineColor_;
    // The state is compared whole, not bit by bit: a button both highlighted and selected matches
    // neither and takes the title colour of that combined state.
    if ((current == UIControlStateHighlighted || current == UIControlStateSelected) && highlightUnderLineColor_) {
        return highlightUnderLineColor_;
    }
    return titleColorForState(current);
}

void UnderLineButton::setHighlighted(bool highlighted) {
    UIButton::setHighlighted(highlighted);
    setNeedsDisplay();
}

void UnderLineButton::setSelected(bool selected) {
    UIButton::setSelected(selected);
    setNeedsDisplay();
}

void UnderLineButton::setTitleColor(std::shared_ptr<UIColor> color, UIControlState state) {
    UIButton::setTitleColor(std::move(color), state);
    // The bar may be borrowing the title colour, so it has to be drawn again too.
    setNeedsDisplay();
}

void UnderLineButton::setFrame(CGRect frame) {
    UIButton::setFrame(frame);
    setNeedsDisplay();
}

void UnderLineButton::setUnderLineColor(std::shared_ptr<UIColor> color) {
    if (sameColour(color, underLineColor_)) return;
    underLineColor_ = std::move(color);
    setNeedsDisplay();
}

void UnderLineButton::setHighlightUnderLineColor(std::shared_ptr<UIColor> color) {
    if (sameColour(color, highlightUnderLineColor_)) return;
    highlightUnderLineColor_ = std::move(color);
    setNeedsDisplay();
}

void UnderLineButton::setUnderLineInsets(const UIEdgeInsets& insets) {
    if (insets == underLineInsets_) return;
    underLineInsets_ = insets;
    setNeedsDisplay();
}

void UnderLineButton::setUnderlineHeight(double height) {
    if (height == underlineHeight_) return;
    underlineHeight_ = height;
    setNeedsDisplay();
}
