/*
 * Defines the fill mode names, reads the media clock and works out how long an animation runs.
 */
#include "platform/uikit/CAAnimation.h"

#include <cmath>
#include <limits>

#include "platform/foundation/Clock.h"

const std::string kCAFillModeRemoved = "removed";
const std::string kCAFillModeForwards = "forwards";
const std::string kCAFillModeBackwards = "backwards";
const std::string kCAFillModeBoth = "both";

double CACurrentMediaTime() { return Clock::current()->now(); }

double CAAnimation::activeDuration() const {
    if (std::isinf(repeatCount_)) return std::numeric_limits<double>::infinity();
    // With no duration set, three plays with autoreverse last 0.25 × 3 × 2 = 1.5 s.
    const double single = duration_ > 0 ? duration_ : 0.25;
    const double plays = repeatCount_ > 0 ? repeatCount_ : 1;
    return single * plays * (autoreverses_ ? 2 : 1);
}
