/*
 * Animates a view's frame or its transform, together with its alpha, from a repeating timer.
 * start() freezes the start values in the timer's userInfo; each tick() derives the elapsed time,
 * has valueWithType() ease each property and sets the results on the view. The end values are
 * changes added to the start, not targets. The last tick calls stop(), which clears the settings,
 * and then the completion block, so the settings must be given again before another start().
 */
#include "KZLibraries/KZTweenUtils.h"

#include <cmath>
#include <numbers>

#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/CGAffineTransform.h"
#include "platform/uikit/UIView.h"

namespace {

constexpr double kPi = std::numbers::pi;

// rectFromValue() reads the same four keys back, so the two must change together.
Value rectValue(CGRect rect) {
    return Value::dictionary({{"x", Value(rect.origin.x)},
                              {"y", Value(rect.origin.y)},
                              {"width", Value(rect.size.width)},
                              {"height", Value(rect.size.height)}});
}

CGRect rectFromValue(const Value& value) {
    return CGRectMake(value["x"].doubleValue(), value["y"].doubleValue(), value["width"].doubleValue(),
                      value["height"].doubleValue());
}

// Concatenation applies its first argument first: scale, then rotation, then translation. With the
// translation last it is neither scaled nor turned: scale 2 with translation 10 moves the view by
// 10, not 20.
CGAffineTransform composedTransform(double scaleX, double scaleY, double rotate, double translationX,
                                    double translationY) {
    return CGAffineTransformConcat(
        CGAffineTransformConcat(CGAffineTransformMakeScale(scaleX, scaleY), CGAffineTransformMakeRotation(rotate)),
        CGAffineTransformMakeTranslation(translationX, translationY));
}

}  // namespace

std::shared_ptr<KZTweenUtils> KZTweenUtils::tween() { return std::make_shared<KZTweenUtils>(); }

void KZTweenUtils::start() {
    // Without this, a second start() would leave two timers counting firings_ together, and the
    // animation would run at double speed.
    if (timer_ && timer_->isValid()) timer_->invalidate();

    const auto view = view_.lock();
    // Taken once, because every tick changes the view: easing from its current frame would add the
    // change again and again.
    Value startValues = Value::mutableDictionary();
    if (isControlByRect_) {
        startValues.setObject(rectValue(view ? view->frame() : CGRectZero), tweenRectKey);
    } else {
        startValues.setObject(Value(float(startScale_.x)), tweenScaleXKey);
        startValues.setObject(Value(float(startScale_.y)), tweenScaleYKey);
        startValues.setObject(Value(startRotate_), tweenRotateKey);
        startValues.setObject(Value(float(startTranslation_.x)), tweenTranslationXKey);
        startValues.setObject(Value(float(startTranslation_.y)), tweenTranslationYKey);
    }
    // Alpha starts from the view in both modes, while scale, rotation and translation start from
    // the properties set beforehand.
    startValues.setObject(Value(view ? float(view->alpha()) : 0.0f), tweenAlphaKey);

    currentTime_ = 0;
    firings_ = 0;
    isAnimating_ = true;
    // The closure holds this object, so a running animation needs no other owner until the timer
    // is let go. shared_from_this() requires that a shared_ptr already owns the object, as with
    // one made by tween().
    timer_ = NSTimer::timerWithTimeInterval(
        frameInterval, true, [self = shared_from_this()](NSTimer& timer) { self->tick(timer); }, startValues);
    // In the common modes the timer also fires while the user drags a scroll view; in the default
    // mode alone it would pause.
    NSRunLoop::currentRunLoop().addTimer(timer_, NSRunLoopCommonModes);
}

// Ends the run where it stands: the view keeps its present look and the completion block is
// dropped without being called. The scales go back to zero, so a new transform run must set its
// start scale, or the view grows from nothing.
void KZTweenUtils::stop() {
    isAnimating_ = false;
    if (timer_) timer_->invalidate();
    timer_ = nullptr;
    rect_ = CGRectZero;
    alpha_ = 0;
    startRotate_ = 0;
    endRotate_ = 0;
    startScale_ = CGPointZero;
    endScale_ = CGPointZero;
    startTranslation_ = CGPointZero;
    endTranslation_ = CGPointZero;
    tweenType_ = Linear;
    duration_ = defaultDuration;
    view_.reset();
    completedBlock_ = nullptr;
    currentTime_ = 0;
    firings_ = 0;
}

void KZTweenUtils::tick(NSTimer& timer) {
    const auto keepAlive = shared_from_this();   // stop() lets the timer go, and the timer holds us
    const Value startValues = timer.userInfo();
    const double startAlpha = startValues[tweenAlphaKey].doubleValue();

    // Counted in whole firings, so that a run of sixtieths adds up without drift: 30 firings are
    // exactly half a second.
    ++firings_;
    currentTime_ = firings_ / 60.0;
    // Cut to the duration so that the curves end on exactly start plus change and their t == d
    // tests hold. With 0.51 s, the 31st firing reaches 0.517 and is cut to 0.51.
    if (currentTime_ >= duration_) currentTime_ = duration_;

    // If the view has gone, the count still runs to its end and the completion block is still
    // called.
    if (const auto view = view_.lock()) {
        // The curves divide by the duration, so without one the full change is applied at the
        // first firing: width 100 with change 50 becomes 150 at once.
        if (duration_ <= 0) {
            if (isControlByRect_) {
                const CGRect from = rectFromValue(startValues[tweenRectKey]);
                view->setFrame(CGRectMake(from.origin.x + rect_.origin.x, from.origin.y + rect_.origin.y,
                                          from.size.width + rect_.size.width, from.size.height + rect_.size.height));
            } else {
                view->setTransform(composedTransform(
                    startValues[tweenScaleXKey].doubleValue() + endScale_.x,
                    startValues[tweenScaleYKey].doubleValue() + endScale_.y,
                    startValues[tweenRotateKey].doubleValue() + endRotate_,
                    startValues[tweenTranslationXKey].doubleValue() + endTranslation_.x,
                    startValues[tweenTranslationYKey].doubleValue() + endTranslation_.y));
            }
            view->setAlpha(startAlpha + alpha_);
        } else {
            const auto eased = [&](double start, double change) {
                return valueWithType(tweenType_, start, change, duration_);
            };
            if (isControlByRect_) {
                const CGRect from = rectFromValue(startValues[tweenRectKey]);
                view->setFrame(CGRectMake(eased(from.origin.x, rect_.origin.x), eased(from.origin.y, rect_.origin.y),
                                          eased(from.size.width, rect_.size.width),
                                          eased(from.size.height, rect_.size.height)));
            } else {
                view->setTransform(composedTransform(
                    eased(startValues[tweenScaleXKey].doubleValue(), endScale_.x),
                    eased(startValues[tweenScaleYKey].doubleValue(), endScale_.y),
                    eased(startValues[tweenRotateKey].doubleValue(), endRotate_),
                    eased(startValues[tweenTranslationXKey].doubleValue(), endTranslation_.x),
                    eased(startValues[tweenTranslationYKey].doubleValue(), endTranslation_.y)));
            }
            view->setAlpha(eased(startAlpha, alpha_));
        }
    }

    if (currentTime_ >= duration_) {
        // Reset before the callback, so that it may start a new animation on the same view.
        CompletedBlock completed = completedBlock_;
        stop();
        if (completed) completed();
    }
}

// The argument named end is the change: fading from 1 to 0 passes 1 and -1. The time comes from
// currentTime_, so tick() must update that first. In the curves t is the elapsed time, b the
// start, c the change and d the duration. An unknown type gives 0, whatever the start.
double KZTweenUtils::valueWithType(int type, double start, double end, double duration) const {
    const float t = float(currentTime_);
    const float b = float(start);
    const float c = float(end);
    const float d = float(duration);
    switch (type) {
    case Linear: return linearWithT(t, b, c, d);
    case QuadEaseIn: return quadEaseInWithT(t, b, c, d);
    case QuadEaseOut: return quadEaseOutWithT(t, b, c, d);
    case QuadEaseInOut: return quadEaseInOutWithT(t, b, c, d);
    case CubicEaseIn: return cubicEaseInWithT(t, b, c, d);
    case CubicEaseOut: return cubicEaseOutWithT(t, b, c, d);
    case CubicEaseInOut: return cubicEaseInOutWithT(t, b, c, d);
    case QuartEaseIn: return quartEaseInWithT(t, b, c, d);
    case QuartEaseOut: return quartEaseOutWithT(t, b, c, d);
    case QuartEaseInOut: return quartEaseInOutWithT(t, b, c, d);
    case QuintEaseIn: return quintEaseInWithT(t, b, c, d);
    case QuintEaseOut: return quintEaseOutWithT(t, b, c, d);
    case QuintEaseInOut: return quintEaseInOutWithT(t, b, c, d);
    case SineEaseIn: return sineEaseInWithT(t, b, c, d);
    case SineEaseOut: return sineEaseOutWithT(t, b, c, d);
    case SineEaseInOut: return sineEaseInOutWithT(t, b, c, d);
    case ExpoEaseIn: return expoEaseInWithT(t, b, c, d);
    case ExpoEaseOut: return expoEaseOutWithT(t, b, c, d);
    case ExpoEaseInOut: return expoEaseInOutWithT(t, b, c, d);
    case CircEaseIn: return circEaseInWithT(t, b, c, d);
    case CircEaseOut: return circEaseOutWithT(t, b, c, d);
    case CircEaseInOut: return circEaseInOutWithT(t, b, c, d);
    case ElasticEaseIn: return elasticEaseInWithT(t, b, c, d);
    case ElasticEaseOut: return elasticEaseOutWithT(t, b, c, d);
    case ElasticEaseInOut: return elasticEaseInOutWithT(t, b, c, d);
    case BackEaseIn: return backEaseInWithT(t, b, c, d);
    case BackEaseOut: return backEaseOutWithT(t, b, c, d);
    case BackEaseInOut: return backEaseInOutWithT(t, b, c, d);
    case BounceEaseIn: return bounceEaseInWithT(t, b, c, d);
    case BounceEaseOut: return bounceEaseOutWithT(t, b, c, d);
    case BounceEaseInOut: return bounceEaseInOutWithT(t, b, c, d);
    default: return 0;
    }
}

float KZTweenUtils::linearWithT(float t, float b, float c, float d) { return c * t / d + b; }

float KZTweenUtils::quadEaseInWithT(float t, float b, float c, float d) {
    t /= d;
    return c * t * t + b;
}

// The ease-in parabola turned over: fast first, then slowing. Halfway through, 0.75 of the change
// is done, against 0.25 for the ease-in.
float KZTweenUtils::quadEaseOutWithT(float t, float b, float c, float d) {
    t /= d;
    return -c * t * (t - 2) + b;
}

float KZTweenUtils::quadEaseInOutWithT(float t, float b, float c, float d) {
    // Time now runs from 0 to 2, so 1 is the middle, where both halves give c / 2 + b. A quarter
    // of the way in, t is 0.5 and the result is c / 8 + b; at three quarters it is 0.875 * c + b.
    t /= d / 2;
    if (t < 1) return c / 2 * t * t + b;
    t -= 1;
    return -c / 2 * (t * (t - 2) - 1) + b;
}

float KZTweenUtils::cubicEaseInWithT(float t, float b, float c, float d) {
    t /= d;
    return c * t * t * t + b;
}

float KZTweenUtils::cubicEaseOutWithT(float t, float b, float c, float d) {
    // Shifted to run from -1 to 0, so the cube climbs from -1 to 0 and adding 1 gives 0 to 1.
    // Halfway: 1 - 0.125 = 0.875.
    t = t / d - 1;
    return c * (t * t * t + 1) + b;
}

float KZTweenUtils::cubicEaseInOutWithT(float t, float b, float c, float d) {
    t /= d / 2;
    if (t < 1) return c / 2 * t * t * t + b;
    // The second half runs from -1 to 0 and adds 2 before halving, so it goes from c / 2 to c.
    t -= 2;
    return c / 2 * (t * t * t + 2) + b;
}

float KZTweenUtils::quartEaseInWithT(float t, float b, float c, float d) {
    t /= d;
    return c * t * t * t * t + b;
}

float KZTweenUtils::quartEaseOutWithT(float t, float b, float c, float d) {
    t = t / d - 1;
    // An even power is positive on both sides of zero, hence the minus signs here, where the cubic
    // and quintic curves have plus. Halfway: 1 - 1/16 = 0.9375.
    return -c * (t * t * t * t - 1) + b;
}

float KZTweenUtils::quartEaseInOutWithT(float t, float b, float c, float d) {
    t /= d / 2;
    if (t < 1) return c / 2 * t * t * t * t + b;
    t -= 2;
    return -c / 2 * (t * t * t * t - 2) + b;
}

float KZTweenUtils::quintEaseInWithT(float t, float b, float c, float d) {
    t /= d;
    return c * t * t * t * t * t + b;
}

float KZTweenUtils::quintEaseOutWithT(float t, float b, float c, float d) {
    t = t / d - 1;
    return c * (t * t * t * t * t + 1) + b;
}

float KZTweenUtils::quintEaseInOutWithT(float t, float b, float c, float d) {
    t /= d / 2;
    if (t < 1) return c / 2 * t * t * t * t * t + b;
    t -= 2;
    return c / 2 * (t * t * t * t * t + 2) + b;
}

float KZTweenUtils::sineEaseInWithT(float t, float b, float c, float d) {
    // A quarter of a cosine wave: the factor goes from 0 to 1, with about 0.293 at the middle.
    return float(-c * std::cos(t / d * (kPi / 2)) + c + b);
}

float KZTweenUtils::sineEaseOutWithT(float t, float b, float c, float d) {
    return float(c * std::sin(t / d * (kPi / 2)) + b);
}

float KZTweenUtils::sineEaseInOutWithT(float t, float b, float c, float d) {
    // Half a cosine wave, from 1 down to -1, so the factor is 0.5 at the middle.
    return float(-c / 2 * (std::cos(kPi * t / d) - 1) + b);
}

float KZTweenUtils::expoEaseInWithT(float t, float b, float c, float d) {
    // The power never reaches zero: at t = 0 it would still give 2^-10, about 0.001 of the change.
    if (t == 0) return b;
    return float(c * std::pow(2.0, 10 * (t / d - 1)) + b);
}

float KZTweenUtils::expoEaseOutWithT(float t, float b, float c, float d) {
    // The same remainder at the other end: the formula would stop at about 0.999 of the change.
    if (t == d) return b + c;
    return float(c * (1 - std::pow(2.0, -10 * t / d)) + b);
}

float KZTweenUtils::expoEaseInOutWithT(float t, float b, float c, float d) {
    if (t == 0) return b;
    if (t == d) return b + c;
    t /= d / 2;
    if (t < 1) return float(c / 2 * std::pow(2.0, 10 * (t - 1)) + b);
    return float(c / 2 * (2 - std::pow(2.0, -10 * (t - 1))) + b);
}

float KZTweenUtils::circEaseInWithT(float t, float b, float c, float d) {
    t /= d;
    // A quarter circle. t / d must lie between 0 and 1, or the root has no real value; tick()
    // keeps it there. At 0.6 the factor is 1 - 0.8 = 0.2.
    return float(-c * (std::sqrt(double(1 - t * t)) - 1) + b);
}

float KZTweenUtils::circEaseOutWithT(float t, float b, float c, float d) {
    t = t / d - 1;
    return float(c * std::sqrt(double(1 - t * t)) + b);
}

float KZTweenUtils::circEaseInOutWithT(float t, float b, float c, float d) {
    t /= d / 2;
    if (t < 1) return float(-c / 2 * (std::sqrt(double(1 - t * t)) - 1) + b);
    t -= 2;
    return float(c / 2 * (std::sqrt(double(1 - t * t)) + 1) + b);
}

// The elastic curves swing with amplitude c; the period is 0.3 of the duration (0.45 for in-out).
float KZTweenUtils::elasticEaseInWithT(float t, float b, float c, float d) {
    if (t == 0) return b;
    t /= d;
    if (t == 1) return b + c;
    const float p = d * 0.3f;
    // A quarter of a period as phase shift puts the sine at -1 when the shifted time is 0, so the
    // swing meets b + c there.
    const float s = p / 4;
    t -= 1;
    return float(-(c * std::pow(2.0, 10 * t) * std::sin((t * d - s) * (2 * kPi) / p)) + b);
}

float KZTweenUtils::elasticEaseOutWithT(float t, float b, float c, float d) {
    if (t == 0) return b;
    t /= d;
    if (t == 1) return b + c;
    const float p = d * 0.3f;
    const float s = p / 4;
    // The swing dies away by a factor of 2^10 over the run, which leaves a small remainder at the
    // end; the t == 1 case above lands exactly.
    return float(c * std::pow(2.0, -10 * t) * std::sin((t * d - s) * (2 * kPi) / p) + c + b);
}

float KZTweenUtils::elasticEaseInOutWithT(float t, float b, float c, float d) {
    if (t == 0) return b;
    t /= d / 2;
    if (t == 2) return b + c;
    const float p = d * (0.3f * 1.5f);
    const float s = p / 4;
    // Now -1 to 1, with the halves meeting at 0: both give c / 2 + b there.
    t -= 1;
    if (t < 0) return float(-0.5 * (c * std::pow(2.0, 10 * t) * std::sin((t * d - s) * (2 * kPi) / p)) + b);
    return float(c * std::pow(2.0, -10 * t) * std::sin((t * d - s) * (2 * kPi) / p) * 0.5 + c + b);
}

float KZTweenUtils::backEaseInWithT(float t, float b, float c, float d) {
    return backEaseInWithT(t, b, c, d, defaultBackOvershoot);
}

float KZTweenUtils::backEaseInWithT(float t, float b, float c, float d, float s) {
    t /= d;
    // For a positive s the value first goes backwards past b, until t reaches s / (s + 1). With s
    // = 1 and t = 0.25 the factor is 0.0625 * (0.5 - 1), about -0.03.
    return c * t * t * ((s + 1) * t - s) + b;
}

float KZTweenUtils::backEaseOutWithT(float t, float b, float c, float d) {
    return backEaseOutWithT(t, b, c, d, defaultBackOvershoot);
}

float KZTweenUtils::backEaseOutWithT(float t, float b, float c, float d, float s) {
    t = t / d - 1;
    // The mirror image: it passes b + c and then comes back to it.
    return c * (t * t * ((s + 1) * t + s) + 1) + b;
}

float KZTweenUtils::backEaseInOutWithT(float t, float b, float c, float d) {
    return backEaseInOutWithT(t, b, c, d, defaultBackOvershoot);
}

float KZTweenUtils::backEaseInOutWithT(float t, float b, float c, float d, float s) {
    // Each half covers only half of the change, so the overshoot is enlarged for it.
    s *= 1.525f;
    t /= d / 2;
    if (t < 1) return c / 2 * (t * t * ((s + 1) * t - s)) + b;
    t -= 2;
    return c / 2 * (t * t * ((s + 1) * t + s) + 2) + b;
}

float KZTweenUtils::bounceEaseInWithT(float t, float b, float c, float d) {
    // The ease-out run backwards in time and subtracted from the full change, so the small bounces
    // come first.
    return c - bounceEaseOutWithT(d - t, 0, c, d) + b;
}

float KZTweenUtils::bounceEaseOutWithT(float t, float b, float c, float d) {
    // Four parabolas of the same steepness; 7.5625 is 2.75 squared, so the first reaches the full
    // change at t = 1 / 2.75. Each later one is centred between its limits and dips less: to 0.75,
    // 0.9375 and 0.984375 of the change. They join at the full change, so the value never jumps.
    t /= d;
    if (t < 1 / 2.75f) return c * (7.5625f * t * t) + b;
    if (t < 2 / 2.75f) {
        t -= 1.5f / 2.75f;
        return c * (7.5625f * t * t + 0.75f) + b;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return c * (7.5625f * t * t + 0.9375f) + b;
    }
    t -= 2.625f / 2.75f;
    return c * (7.5625f * t * t + 0.984375f) + b;
}

float KZTweenUtils::bounceEaseInOutWithT(float t, float b, float c, float d) {
    // Each half plays a whole curve at double speed and half height, from a start of 0 so that b
    // is added only once. A quarter of the way in, the ease-in at its middle gives 0.234, halved
    // to about 0.117 of the change.
    if (t < d / 2) return bounceEaseInWithT(t * 2, 0, c, d) * 0.5f + b;
    return bounceEaseOutWithT(t * 2 - d, 0, c, d) * 0.5f + c * 0.5f + b;
}
