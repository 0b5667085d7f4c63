#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/CGGeometry.h"
#include "platform/uikit/UIGestureRecognizerDelegate.h"
#include "platform/uikit/UIView.h"

class UIButton;
class UIControl;
class UIImageView;
class UILabel;
class UIPanGestureRecognizer;

// A bottom sheet for filtering a goods list by a price range, chosen with two pins on a five-step
// scale (the steps between the pins shown in red), and by one of a fixed list of hot brands. It keeps
// its choice to itself: minimumPrice, maximumPrice and hotBrand are plain storage for a screen that
// would use the panel. A screen makes it over its view's bounds, adds it and calls show. Made with
// make(&CategoryFilterView_iPhone::initWithFrame, frame); main thread only.
class CategoryFilterView_iPhone : public UIView, public UIGestureRecognizerDelegate {
public:
    static constexpr CGFloat kContainerHeight = 350;
    static constexpr double kFadeDuration = 0.1;
    static constexpr double kSlideDuration = 0.3;
    static constexpr double kSnapDuration = 0.23;
    // A pin is taken by a touch this far above or below it.
    static constexpr CGFloat kPinGrabMargin = 15;
    static constexpr CGFloat kSideMargin = 15;
    static constexpr CGFloat kStepLabelWidth = 30;
    static constexpr CGFloat kStepLabelHeight = 28;

    // Left to right; the last means "higher".
    static const std::vector<std::string>& priceSteps();
    // The first means "all".
    static const std::vector<std::string>& hotBrands();

    void initWithFrame(CGRect frame) override;

    // Fades in, then slides the sheet up.
    void show();
    // Slides the sheet down, fades out and leaves its superview.
    void dismiss();

    void closeButtonAction(UIControl& sender);
    void confirmButtonAction(UIControl& sender);
    // The touched brand gets the red border, every other one the plain one.
    void brandButtonAction(UIControl& sender);
    void panGestureRecognizerAction(UIPanGestureRecognizer& recognizer);
    bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override;

    int64_t minimumPrice() const { return minimumPrice_; }
    void setMinimumPrice(int64_t price) { minimumPrice_ = price; }
    int64_t maximumPrice() const { return maximumPrice_; }
    void setMaximumPrice(int64_t price) { maximumPrice_ = price; }
    const std::string& hotBrand() const { return hotBrand_; }
    void setHotBrand(const std::string& brand) { hotBrand_ = brand; }

    // The parts, for whoever checks them.
    const std::shared_ptr<UIView>& containerView() const { return containerView_; }
    const std::shared_ptr<UIImageView>& leftPin() const { return leftPin_; }
    const std::shared_ptr<UIImageView>& rightPin() const { return rightPin_; }
    const std::shared_ptr<UIImageView>& leftBar() const { return leftBar_; }
    const std::shared_ptr<UIImageView>& centreBar() const { return centreBar_; }
    const std::shared_ptr<UIImageView>& rightBar() const { return rightBar_; }
    const std::vector<std::shared_ptr<UILabel>>& stepLabels() const { return stepLabels_; }
    const std::vector<std::shared_ptr<UIButton>>& brandButtons() const { return brandButtons_; }
    const std::shared_ptr<UIView>& redStepsView() const { return redStepsView_; }
    const std::shared_ptr<UIButton>& closeButton() const { return closeButton_; }
    const std::shared_ptr<UIButton>& confirmButton() const { return confirmButton_; }

private:
    enum class Dragging { None, Left, Right };

    std::shared_ptr<UIView> addLine(CGFloat y);
    void makeRedSteps();
    // The red labels span from the left pin's left edge to the right pin's right edge.
    void spanRedSteps();
    void placeLeftPin(CGFloat centreX);
    void placeRightPin(CGFloat centreX);
    void snapDraggedPin();

    int64_t minimumPrice_ = 0;
    int64_t maximumPrice_ = 0;
    std::string hotBrand_;

    std::shared_ptr<UIView> containerView_;
    std::shared_ptr<UIButton> closeButton_;
    std::vector<std::shared_ptr<UILabel>> stepLabels_;
    CGRect stepsRect_ = CGRectZero;
    std::shared_ptr<UIImageView> leftBar_;
    std::shared_ptr<UIImageView> centreBar_;
    std::shared_ptr<UIImageView> rightBar_;
    std::shared_ptr<UIImageView> leftPin_;
    std::shared_ptr<UIImageView> rightPin_;
    std::shared_ptr<UIView> redStepsView_;
    std::shared_ptr<UIImageView> redStepsImageView_;
    std::vector<std::shared_ptr<UIButton>> brandButtons_;
    std::shared_ptr<UIButton> confirmButton_;
    Dragging dragging_ = Dragging::None;
};
