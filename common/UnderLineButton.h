#pragma once

#include <memory>

#include "platform/graphics/UIEdgeInsets.h"
#include "platform/uikit/UIButton.h"

class UIColor;

// A button that draws a bar along its bottom edge in a colour that follows its state: the tab-like
// switches of lists. Without colours of its own the bar takes the title colour of the state. Made
// with make() (exclusive touch off) or buttonWithType (exclusive touch on); main thread only.
class UnderLineButton : public UIButton {
public:
    // A button of that kind with the bar's defaults, taking its touches exclusively.
    static std::shared_ptr<UnderLineButton> buttonWithType(UIButtonType type);

    // The button, then the bar over it.
    void drawRect(CGContext& context, CGRect rect) override;

    // The platform's behaviour, then a redraw.
    void setHighlighted(bool highlighted) override;
    void setSelected(bool selected) override;
    void setTitleColor(std::shared_ptr<UIColor> color, UIControlState state);
    void setFrame(CGRect frame) override;

    // The bar in the normal state; an equal colour changes nothing.
    const std::shared_ptr<UIColor>& underLineColor() const { return underLineColor_; }
    void setUnderLineColor(std::shared_ptr<UIColor> color);
    // The bar while highlighted and while selected.
    const std::shared_ptr<UIColor>& highlightUnderLineColor() const { return highlightUnderLineColor_; }
    void setHighlightUnderLineColor(std::shared_ptr<UIColor> color);
    // Left and right narrow the bar; a top inset moves it down, else a bottom inset moves it up.
    UIEdgeInsets underLineInsets() const { return underLineInsets_; }
    void setUnderLineInsets(const UIEdgeInsets& insets);
    double underlineHeight() const { return underlineHeight_; }
    void setUnderlineHeight(double height);

    // Where the bar goes in the current bounds, and the colour it takes in the current state.
    CGRect underLineRect() const;
    std::shared_ptr<UIColor> currentUnderLineColor() const;

private:
    std::shared_ptr<UIColor> underLineColor_;
    std::shared_ptr<UIColor> highlightUnderLineColor_;
    UIEdgeInsets underLineInsets_ = UIEdgeInsetsZero;
    double underlineHeight_ = 1.0;
};
