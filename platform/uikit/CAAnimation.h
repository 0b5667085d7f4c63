#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/uikit/AssociatedObjects.h"

class CAAnimationDelegate;
class CAMediaTimingFunction;

extern const std::string kCAFillModeRemoved;     // "removed"
extern const std::string kCAFillModeForwards;    // "forwards"
extern const std::string kCAFillModeBackwards;   // "backwards"
extern const std::string kCAFillModeBoth;        // "both"

// Seconds on the main run loop's clock: the time line of animations' beginTime.
double CACurrentMediaTime();

// An animation added to a layer. Headless, it changes no model value: what it has is timing. It runs
// from its begin time for its active duration on the main run loop's clock (in the common modes) and
// then tells its delegate that it finished. Codes may keep their own values with it (the associated
// values and objects).
class CAAnimation : public AssociatedObjects {
public:
    virtual ~CAAnimation() = default;

    // 0 stands for the phone's default of 0.25 s.
    double duration() const { return duration_; }
    void setDuration(double duration) { duration_ = duration; }
    // 0: when it is added; otherwise a time of CACurrentMediaTime().
    double beginTime() const { return beginTime_; }
    void setBeginTime(double beginTime) { beginTime_ = beginTime; }
    // 0 plays once; HUGE_VALF repeats for ever.
    float repeatCount() const { return repeatCount_; }
    void setRepeatCount(float repeatCount) { repeatCount_ = repeatCount; }
    bool autoreverses() const { return autoreverses_; }
    void setAutoreverses(bool autoreverses) { autoreverses_ = autoreverses; }
    // YES: the layer drops it when it ends; NO: it stays listed under its key.
    bool isRemovedOnCompletion() const { return removedOnCompletion_; }
    void setRemovedOnCompletion(bool removed) { removedOnCompletion_ = removed; }
    const std::string& fillMode() const { return fillMode_; }
    void setFillMode(std::string fillMode) { fillMode_ = std::move(fillMode); }
    const std::shared_ptr<CAMediaTimingFunction>& timingFunction() const { return timingFunction_; }
    void setTimingFunction(std::shared_ptr<CAMediaTimingFunction> function) { timingFunction_ = std::move(function); }
    std::shared_ptr<CAAnimationDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<CAAnimationDelegate>& delegate) { delegate_ = delegate; }

    // From start to end: the duration times the plays, twice with autoreverse; infinity for ever.
    double activeDuration() const;

private:
    friend class CALayer;
    friend class UIViewAnimationContext;

    double duration_ = 0;
    double beginTime_ = 0;
    float repeatCount_ = 0;
    bool autoreverses_ = false;
    bool removedOnCompletion_ = true;
    std::string fillMode_ = "removed";
    std::shared_ptr<CAMediaTimingFunction> timingFunction_;
    std::weak_ptr<CAAnimationDelegate> delegate_;
    // Told of the end besides the delegate: how a block animation learns that its layers are done.
    std::function<void(bool finished)> onStop_;
};
