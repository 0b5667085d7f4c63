/*
 * Records layer property changes while a context is open and turns them into layer animations when
 * it is committed. begin() pushes the context on a stack, current() reads the top,
 * layerPropertyWillChange() stores what changes, and commit() takes the context off, attaches the
 * animations and gives the completion block to a counter that their stop callbacks share. That
 * counter can outlive the context, because the callbacks hold it.
 */
#include "platform/uikit/UIViewAnimationContext.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/NSRunLoop.h"
#include "platform/uikit/CABasicAnimation.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/CAMediaTimingFunction.h"
#include "platform/uikit/CATransition.h"

namespace {

// The pointers are not owned, so a context has to stay alive from begin() to commit().
std::vector<UIViewAnimationContext*>& contextStack() {
    static std::vector<UIViewAnimationContext*> stack;
    return stack;
}

bool& enabledFlag() {
    static bool enabled = true;
    return enabled;
}

}  // namespace

// Counts the layer animations of one block down to its completion.
struct UIViewAnimationContext::Completion {
    std::function<void(bool)> block;
    int pending = 0;
    bool allFinished = true;

    void animationStopped(bool finished) {
        allFinished = allFinished && finished;
        // The block is moved out before it runs, so a later stop cannot run it again and its
        // captures are released when this call returns.
        if (--pending == 0 && block) {
            auto run = std::move(block);
            block = nullptr;
            run(allFinished);
        }
    }
};

UIViewAnimationContext::UIViewAnimationContext(double duration, double delay, UIViewAnimationOptions options,
                                               std::function<void(bool finished)> completion)
    : duration_(duration), delay_(delay), completion_(std::move(completion)) {
    // The curve sits in bits 16 and 17 of the options: 2 << 16 is 131072, and shifting it back and
    // masking with 3 gives curve 2.
    setCurve(static_cast<UIViewAnimationCurve>((options >> 16) & 3));
    if (options & UIViewAnimationOptionRepeat) repeatCount_ = HUGE_VALF;
    autoreverses_ = (options & UIViewAnimationOptionAutoreverse) != 0;
}

UIViewAnimationContext* UIViewAnimationContext::current() {
    auto& stack = contextStack();
    return stack.empty() ? nullptr : stack.back();
}

bool UIViewAnimationContext::animationsEnabled() { return enabledFlag(); }
void UIViewAnimationContext::setAnimationsEnabled(bool enabled) { enabledFlag() = enabled; }

void UIViewAnimationContext::resetForTesting() {
    contextStack().clear();
    enabledFlag() = true;
}

void UIViewAnimationContext::setCurve(UIViewAnimationCurve curve) {
    switch (curve) {
        case UIViewAnimationCurve::EaseIn: timingFunctionName_ = kCAMediaTimingFunctionEaseIn; break;
        case UIViewAnimationCurve::EaseOut: timingFunctionName_ = kCAMediaTimingFunctionEaseOut; break;
        case UIViewAnimationCurve::Linear: timingFunctionName_ = kCAMediaTimingFunctionLinear; break;
        default: timingFunctionName_ = kCAMediaTimingFunctionEaseInEaseOut; break;
    }
}

void UIViewAnimationContext::setTransition(std::shared_ptr<CALayer> layer, std::string type, std::string subtype) {
    transitionLayer_ = std::move(layer);
    transitionType_ = std::move(type);
    transitionSubtype_ = std::move(subtype);
}

void UIViewAnimationContext::begin() { contextStack().push_back(this); }

void UIViewAnimationContext::layerPropertyWillChange(CALayer& layer, const std::string& key, CAAnimationValue from,
                                                     CAAnimationValue to) {
    if (!animationsEnabled() || transitionLayer_) return;
    // One entry per layer and key: a change from 0 to 5 and then from 5 to 9 leaves a single entry
    // from 0 to 9.
    for (auto& change : changes_) {
        if (change.key == key && change.layer.lock().get() == &layer) {
            change.to = std::move(to);   // the first value stays where the animation starts
            return;
        }
    }
    changes_.push_back({layer.weak_from_this(), key, std::move(from), std::move(to)});
}

void UIViewAnimationContext::commit() {
    auto& stack = contextStack();
    // Searching for this context, not popping the top, keeps the stack right when contexts are
    // committed out of order. A reverse iterator's base() is one element further on, hence the
    // next().
    const auto it = std::find(stack.rbegin(), stack.rend(), this);
    if (it != stack.rend()) stack.erase(std::next(it).base());

    auto completion = std::make_shared<Completion>();
    completion->block = std::move(completion_);
    if (!animationsEnabled()) {
        NSRunLoop::mainRunLoop().enqueue([completion] {
            if (completion->block) completion->block(true);
        });
        return;
    }

    const double now = CACurrentMediaTime();
    auto configure = [&](CAAnimation& animation) {
        animation.setDuration(duration_);
        // An absolute time: with now at 100 and a delay of 0.5 the animation begins at 100.5. The
        // clock is read once, so the animations of one block begin together.
        animation.setBeginTime(delay_ > 0 ? now + delay_ : 0);
        animation.setRepeatCount(repeatCount_);
        animation.setAutoreverses(autoreverses_);
        // Filling backwards shows the from value during a delay; without it the layer would
        // already show its new value.
        animation.setFillMode(kCAFillModeBoth);
        animation.setTimingFunction(CAMediaTimingFunction::functionWithName(timingFunctionName_));
        ++completion->pending;
        animation.onStop_ = [completion](bool finished) { completion->animationStopped(finished); };
    };

    // A duration of 0 would mean the layer's default; a block of 0 seconds ends at once.
    const bool timed = duration_ > 0;
    if (timed && transitionLayer_) {
        auto transition = CATransition::animation();
        transition->setType(transitionType_);
        transition->setSubtype(transitionSubtype_);
        configure(*transition);
        transitionLayer_->addAnimation(transition, "transition");
    } else if (timed) {
        for (auto& change : changes_) {
            auto layer = change.layer.lock();
            if (!layer) continue;
            auto animation = CABasicAnimation::animationWithKeyPath(change.key);
            animation->setFromValue(std::move(change.from));
            animation->setToValue(std::move(change.to));
            configure(*animation);
            // A later animation of the same property runs beside this one instead of replacing it.
            std::string key = change.key;
            // With "position" taken the key becomes "position-2", then "position-3".
            for (int n = 2; layer->animationForKey(key); ++n) key = change.key + "-" + std::to_string(n);
            layer->addAnimation(animation, key);
        }
    }
    // Nothing was animated: no duration, no changes or no layer left alive. One count is added by
    // hand, so that the timer's single stop brings it back to 0 and runs the block. A delay of 0.5
    // and a duration of 0.3 with autoreverse wait 0.5 + 0.6 = 1.1 seconds.
    if (completion->pending == 0) {
        ++completion->pending;
        const double total = std::max(0.0, delay_ + (timed ? duration_ * (autoreverses_ ? 2 : 1) : 0));
        NSRunLoop::mainRunLoop().performAfterDelay(nullptr, total, [completion] { completion->animationStopped(true); },
                                                   {NSRunLoopCommonModes});
    }
    changes_.clear();
    transitionLayer_.reset();
}
