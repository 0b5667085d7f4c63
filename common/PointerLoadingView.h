#pragma once

#include <memory>
#include <vector>

#include "KZLibraries/KZTweenUtils.h"
#include "KZLibraries/KZView.h"

class NSTimer;

// The application's loading animation: eight pointers hanging from the top edge turn around the
// centre one after another, each a full turn in a second easing out, 0.12 s behind the one before;
// the figure repeats every 2 s. One timer of 50 steps a second drives them all, in the common modes so
// that it keeps going while a list is dragged. Made with make(); main thread only.
class PointerLoadingView : public KZView {
public:
    static constexpr double kTickInterval = 0.02;
    static constexpr double kCycleDuration = 2.0;
    static constexpr double kPointerDelay = 0.12;
    static constexpr int kPointerCount = 8;

    ~PointerLoadingView() override;
    void initWithFrame(CGRect frame) override;

    // Stops the animation on the way out.
    void removeFromSuperview() override;
    void tick(NSTimer& timer);

    // A new 40 × 40 loading view centred in the view, keeping to the centre as it resizes; not added.
    static std::shared_ptr<PointerLoadingView> loadingInView(const std::shared_ptr<UIView>& view);

    // Nothing while running; the pointers are made on the first start after a change of style.
    void start();
    void stop();
    bool isAnimating() const;

    // 1 turns counter-clockwise, anything else clockwise.
    int loadingDirection() const { return loadingDirection_; }
    void setLoadingDirection(int direction) { loadingDirection_ = direction; }
    // 0 the dark pointers, anything else the white ones. A change drops the pointers already made.
    int loadingStyle() const { return loadingStyle_; }
    void setLoadingStyle(int style);

    // Seconds into the current cycle, and the pointers by tag.
    double currentTime() const { return currentTime_; }
    const std::vector<std::shared_ptr<KZView>>& pointerList() const { return pointerList_; }

private:
    void makePointers();

    std::vector<std::shared_ptr<KZView>> pointerList_;
    std::shared_ptr<NSTimer> timer_;
    double currentTime_ = 0;
    std::shared_ptr<KZTweenUtils> tweenUtils_;
    int loadingDirection_ = 0;
    int loadingStyle_ = 0;
};
