/*
 * Stores up to three values for an animation of one key path. The setters check neither that the
 * values are of the same kind nor that they suit the key path.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/uikit/CAAnimationValue.h"
#include "platform/uikit/CAPropertyAnimation.h"

// A property animation between two values.
class CABasicAnimation : public CAPropertyAnimation {
public:
    static std::shared_ptr<CABasicAnimation> animationWithKeyPath(std::string keyPath);

    const CAAnimationValue& fromValue() const { return fromValue_; }
    void setFromValue(CAAnimationValue value) { fromValue_ = std::move(value); }
    const CAAnimationValue& toValue() const { return toValue_; }
    void setToValue(CAAnimationValue value) { toValue_ = std::move(value); }
    const CAAnimationValue& byValue() const { return byValue_; }
    void setByValue(CAAnimationValue value) { byValue_ = std::move(value); }

private:
    // All three start as std::monostate, the variant's first alternative, which marks a value that
    // was not given.
    CAAnimationValue fromValue_;
    CAAnimationValue toValue_;
    CAAnimationValue byValue_;
};
