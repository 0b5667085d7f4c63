/*
 * Keeps an on/off state and draws it as a rounded track with a round thumb at one end. A completed
 * touch goes through endTrackingWithTouch to setOn, which stores the state and asks for a redraw,
 * and then to the control's targets. Colours left null are replaced by defaults when they are
 * read, so drawing goes through the getters, not the fields.
 */
#include "platform/uikit/UISwitch.h"

#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"

namespace {

constexpr CGSize kSwitchSize{51, 31};
constexpr CGFloat kThumbInset = 2;

}  // namespace

void UISwitch::initWithFrame(CGRect frame) {
    // Only the origin of the frame is used; setFrame does the same, so later layout cannot resize
    // the switch either.
    UIControl::initWithFrame(CGRectMake(frame.origin.x, frame.origin.y, kSwitchSize.width, kSwitchSize.height));
    setOpaque(false);
}

void UISwitch::setOn(bool on, bool /*animated*/) {
    if (on_ == on) return;
    on_ = on;
    setNeedsDisplay();
}

std::shared_ptr<UIColor> UISwitch::onTintColor() const {
    return onTintColor_ ? onTintColor_ : UIColor::colorWithRed(0.3, 0.85, 0.39, 1);
}

void UISwitch::setOnTintColor(std::shared_ptr<UIColor> color) {
    onTintColor_ = std::move(color);
    setNeedsDisplay();
}

std::shared_ptr<UIColor> UISwitch::tintColor() const { return tintColor_ ? tintColor_ : UIColor::colorWithWhite(0.9, 1); }

void UISwitch::setTintColor(std::shared_ptr<UIColor> color) {
    tintColor_ = std::move(color);
    setNeedsDisplay();
}

std::shared_ptr<UIColor> UISwitch::thumbTintColor() const { return thumbTintColor_ ? thumbTintColor_ : UIColor::whiteColor(); }

void UISwitch::setThumbTintColor(std::shared_ptr<UIColor> color) {
    thumbTintColor_ = std::move(color);
    setNeedsDisplay();
}

void UISwitch::setFrame(CGRect frame) {
    UIControl::setFrame(CGRectMake(frame.origin.x, frame.origin.y, kSwitchSize.width, kSwitchSize.height));
}

CGSize UISwitch::sizeThatFits(CGSize /*size*/) const { return kSwitchSize; }

void UISwitch::endTrackingWithTouch(UITouch* /*touch*/, UIEvent* event) {
    if (!isTouchInside()) return;
    // The state flips before the actions go out, so a handler that reads isOn gets the new value.
    setOn(!on_, true);
    sendActions(UIControlEventValueChanged, event);
}

void UISwitch::drawRect(CGContext& context, CGRect /*rect*/) {
    const CGRect track = bounds();
    const CGFloat radius = track.size.height / 2;
    context.saveGState();
    if (on_) {
        context.setFillColor(onTintColor());
        context.beginPath();
        context.addRoundedRect(track, radius);
        context.fillPath();
    } else {
        context.setFillColor(UIColor::whiteColor());
        context.beginPath();
        context.addRoundedRect(track, radius);
        context.fillPath();
        context.setStrokeColor(tintColor());
        context.setLineWidth(kThumbInset);
        context.beginPath();
        // A stroke straddles its path, so the path is pulled in by half the line width: 1 point
        // in, radius 14.5, which keeps the 2-point border inside the track.
        context.addRoundedRect(CGRectInset(track, kThumbInset / 2, kThumbInset / 2), radius - kThumbInset / 2);
        context.strokePath();
    }
    // With a 31-point track the thumb is 27 across; its left edge is at 2 when off and at 51 − 2 −
    // 27 = 22 when on.
    const CGFloat thumb = track.size.height - 2 * kThumbInset;
    const CGFloat x = on_ ? CGRectGetMaxX(track) - kThumbInset - thumb : track.origin.x + kThumbInset;
    context.setFillColor(thumbTintColor());
    context.fillEllipseInRect(CGRectMake(x, track.origin.y + kThumbInset, thumb, thumb));
    context.restoreGState();
}
