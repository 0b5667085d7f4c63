#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/CAAnimationValue.h"
#include "platform/uikit/UIView.h"

class CALayer;

// One block (or named) view animation while its changes are made: it collects the property changes of
// view layers and, when committed, puts an animation on each of those layers and runs the completion
// once all of them have ended (with YES only if every one finished), or after delay + duration when
// nothing changed. Contexts nest; changes go to the innermost.
class UIViewAnimationContext {
public:
    UIViewAnimationContext(double duration, double delay, UIViewAnimationOptions options,
                           std::function<void(bool finished)> completion);

    static UIViewAnimationContext* current();
    static bool animationsEnabled();
    static void setAnimationsEnabled(bool enabled);
    // Between tests: no context open, animations on.
    static void resetForTesting();

    // Makes this the innermost context until commit().
    void begin();
    // Leaves the context and starts what it collected.
    void commit();

    void setDuration(double duration) { duration_ = duration; }
    void setDelay(double delay) { delay_ = delay; }
    void setCurve(UIViewAnimationCurve curve);
    void setRepeatCount(float count) { repeatCount_ = count; }
    void setAutoreverses(bool autoreverses) { autoreverses_ = autoreverses; }
    void setCompletion(std::function<void(bool finished)> completion) { completion_ = std::move(completion); }
    // A transition of this layer replaces the property animations: the changes are not animated one by
    // one but behind the transition.
    void setTransition(std::shared_ptr<CALayer> layer, std::string type, std::string subtype);

    void layerPropertyWillChange(CALayer& layer, const std::string& key, CAAnimationValue from, CAAnimationValue to);

private:
    struct Change {
        std::weak_ptr<CALayer> layer;
        std::string key;
        CAAnimationValue from;
        CAAnimationValue to;
    };
    struct Completion;

    double duration_ = 0;
    double delay_ = 0;
    std::string timingFunctionName_;
    float repeatCount_ = 0;
    bool autoreverses_ = false;
    std::function<void(bool finished)> completion_;
    std::vector<Change> changes_;
    std::shared_ptr<CALayer> transitionLayer_;
    std::string transitionType_;
    std::string transitionSubtype_;
};
