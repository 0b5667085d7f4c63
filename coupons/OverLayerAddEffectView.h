#pragma once

#include <memory>
#include <string>

#include "platform/uikit/UIView.h"

class KZTweenUtils;
class NSTimer;
class UIImageView;

// Shows where a taken coupon went: a small picture pops up with an overshooting zoom (0.6 s), then
// flies on a curve to the end point, shrinking and fading (1 s), and the view removes itself. It draws
// nothing itself; the picture is not clipped to it. Callers put it at the window's origin, so its
// points are the window's, start it and let it go: the running timer keeps it until it is done. Made
// with make(); main thread only.
class OverLayerAddEffectView : public UIView {
public:
    // One tick of either phase.
    static constexpr double kTickInterval = 0.033;
    static constexpr double kZoomDuration = 0.6;
    static constexpr double kMoveDuration = 1.0;

    ~OverLayerAddEffectView() override;
    void initWithFrame(CGRect frame) override;

    const std::string& animateImageName() const { return animateImageName_; }
    // A new name puts a new picture of that name on the start point at half size.
    void setAnimateImageName(const std::string& name);
    CGPoint startCenterPoint() const { return startCenterPoint_; }
    // Also moves the picture there.
    void setStartCenterPoint(CGPoint point);
    CGPoint endCenterPoint() const { return endCenterPoint_; }
    void setEndCenterPoint(CGPoint point) { endCenterPoint_ = point; }

    // Nothing while an animation runs.
    void startAnimation();
    bool isAnimating() const { return timer_ != nullptr; }

    void zoomTick(NSTimer& timer);
    void moveTick(NSTimer& timer);

    const std::shared_ptr<UIImageView>& animateImageView() const { return animateImageView_; }

private:
    void makeImageView(const std::shared_ptr<UIImage>& image);
    void startTimer(void (OverLayerAddEffectView::*tick)(NSTimer&));
    void stopTimer();

    std::string animateImageName_;
    CGPoint startCenterPoint_ = CGPointZero;
    CGPoint endCenterPoint_ = CGPointZero;
    std::shared_ptr<UIImageView> animateImageView_;
    std::shared_ptr<NSTimer> timer_;
    double elapsed_ = 0;
    std::shared_ptr<KZTweenUtils> tween_;
};
