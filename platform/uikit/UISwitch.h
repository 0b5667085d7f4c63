#pragma once

#include <memory>

#include "platform/uikit/UIControl.h"

class UIColor;

// An on/off control, always 51 × 31 points whatever frame it is given. A tap (touch up inside) flips it
// and sends value changed; setOn never sends anything.
class UISwitch : public UIControl {
public:
    void initWithFrame(CGRect frame) override;

    bool isOn() const { return on_; }
    void setOn(bool on) { setOn(on, false); }
    // The thumb's slide is not drawn: the new position shows at once either way.
    void setOn(bool on, bool animated);

    // The track's colour while on (green by default), its border while off (light grey by default), the
    // thumb's colour (white by default).
    std::shared_ptr<UIColor> onTintColor() const;
    void setOnTintColor(std::shared_ptr<UIColor> color);
    std::shared_ptr<UIColor> tintColor() const;
    void setTintColor(std::shared_ptr<UIColor> color);
    std::shared_ptr<UIColor> thumbTintColor() const;
    void setThumbTintColor(std::shared_ptr<UIColor> color);

    void setFrame(CGRect frame) override;
    CGSize sizeThatFits(CGSize size) const override;
    void endTrackingWithTouch(UITouch* touch, UIEvent* event) override;
    void drawRect(CGContext& context, CGRect rect) override;

private:
    bool on_ = false;
    std::shared_ptr<UIColor> onTintColor_;
    std::shared_ptr<UIColor> tintColor_;
    std::shared_ptr<UIColor> thumbTintColor_;
};
