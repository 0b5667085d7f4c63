#pragma once

#include <memory>

#include "platform/uikit/UIView.h"

class UIColor;

// The phone's values: a large white wheel of 37 points, a white and a grey one of 20.
enum class UIActivityIndicatorViewStyle : int { WhiteLarge = 0, White = 1, Gray = 2 };

// A wheel of twelve spokes whose brightest spoke goes round once a second on the run loop's clock while
// it animates. It takes no touches. With hidesWhenStopped (the default) it is hidden whenever it is not
// animating, so a new one starts hidden.
class UIActivityIndicatorView : public UIView {
public:
    // The white style.
    void init() override;
    void initWithFrame(CGRect frame) override;
    // Framed to the style's size at the origin.
    virtual void initWithActivityIndicatorStyle(UIActivityIndicatorViewStyle style);

    UIActivityIndicatorViewStyle activityIndicatorViewStyle() const { return style_; }
    void setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle style);
    // The spokes' colour; by default white, or grey for the grey style.
    std::shared_ptr<UIColor> color() const;
    void setColor(std::shared_ptr<UIColor> color);
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool hides);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }

    CGSize sizeThatFits(CGSize size) const override;
    void drawRect(CGContext& context, CGRect rect) override;

private:
    UIActivityIndicatorViewStyle style_ = UIActivityIndicatorViewStyle::White;
    std::shared_ptr<UIColor> color_;
    bool hidesWhenStopped_ = true;
    bool animating_ = false;
    double startTime_ = 0;
};
