#pragma once

class CAAnimation;

// Told when an animation added to a layer starts and when it stops: finished is NO when it was removed
// (or replaced under its key) before its end.
class CAAnimationDelegate {
public:
    virtual ~CAAnimationDelegate() = default;
    virtual void animationDidStart(CAAnimation&) {}
    virtual void animationDidStop(CAAnimation&, bool /*finished*/) {}
};
