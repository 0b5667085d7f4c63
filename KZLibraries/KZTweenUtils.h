#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/graphics/CGGeometry.h"

class NSTimer;
class UIView;

// A frame-by-frame animation of one view, stepped by a repeating timer of 1/60 s in the common run
// loop modes (so it keeps going while a list is dragged). Each firing advances the animation's own
// time by exactly 1/60 s: a stalled main thread slows the animation down rather than skipping
// frames. It animates either the view's frame or its transform (scale, then rotation, then
// translation), and always its alpha, along one of the 31 easing curves below.
//
// rect, alpha, endScale, endRotate and endTranslation hold changes (target minus start), not
// targets. The start frame and alpha are read from the view when the tween starts.
//
// The view is not owned; a running tween is kept alive by its timer. Main thread only.
class KZTweenUtils : public std::enable_shared_from_this<KZTweenUtils> {
public:
    using CompletedBlock = std::function<void()>;

    // Curve codes: in each triple ease-in, ease-out, ease-in-out. A code outside 0 to 30 eases
    // every value to 0.
    enum TweenType : int {
        Linear = 0,
        QuadEaseIn, QuadEaseOut, QuadEaseInOut,
        CubicEaseIn, CubicEaseOut, CubicEaseInOut,
        QuartEaseIn, QuartEaseOut, QuartEaseInOut,
        QuintEaseIn, QuintEaseOut, QuintEaseInOut,
        SineEaseIn, SineEaseOut, SineEaseInOut,
        ExpoEaseIn, ExpoEaseOut, ExpoEaseInOut,
        CircEaseIn, CircEaseOut, CircEaseInOut,
        ElasticEaseIn, ElasticEaseOut, ElasticEaseInOut,
        BackEaseIn, BackEaseOut, BackEaseInOut,
        BounceEaseIn, BounceEaseOut, BounceEaseInOut,
    };

    static constexpr double frameInterval = 1.0 / 60.0;
    static constexpr float defaultDuration = 0.3f;
    static constexpr float defaultBackOvershoot = 1.70158f;

    // Keys of the start values in the timer's user information.
    static constexpr const char* tweenRectKey = "tweenRect";
    static constexpr const char* tweenAlphaKey = "tweenAlpha";
    static constexpr const char* tweenScaleXKey = "tweenScaleX";
    static constexpr const char* tweenScaleYKey = "tweenScaleY";
    static constexpr const char* tweenRotateKey = "tweenRotate";
    static constexpr const char* tweenTranslationXKey = "tweenTranslationX";
    static constexpr const char* tweenTranslationYKey = "tweenTranslationY";

    // A new idle tween.
    static std::shared_ptr<KZTweenUtils> tween();

    // Restarts from time 0 when already running.
    void start();
    // Ends at once where the last step left the view; the completion is dropped uncalled and every
    // setting returns to its default.
    void stop();
    void tick(NSTimer& timer);

    // The curve `type` at the tween's current time, from start over change in duration.
    double valueWithType(int type, double start, double end, double duration) const;

    // Robert Penner's easing equations: t elapsed time, b start, c change, d duration.
    static float linearWithT(float t, float b, float c, float d);
    static float quadEaseInWithT(float t, float b, float c, float d);
    static float quadEaseOutWithT(float t, float b, float c, float d);
    static float quadEaseInOutWithT(float t, float b, float c, float d);
    static float cubicEaseInWithT(float t, float b, float c, float d);
    static float cubicEaseOutWithT(float t, float b, float c, float d);
    static float cubicEaseInOutWithT(float t, float b, float c, float d);
    static float quartEaseInWithT(float t, float b, float c, float d);
    static float quartEaseOutWithT(float t, float b, float c, float d);
    static float quartEaseInOutWithT(float t, float b, float c, float d);
    static float quintEaseInWithT(float t, float b, float c, float d);
    static float quintEaseOutWithT(float t, float b, float c, float d);
    static float quintEaseInOutWithT(float t, float b, float c, float d);
    static float sineEaseInWithT(float t, float b, float c, float d);
    static float sineEaseOutWithT(float t, float b, float c, float d);
    static float sineEaseInOutWithT(float t, float b, float c, float d);
    static float expoEaseInWithT(float t, float b, float c, float d);
    static float expoEaseOutWithT(float t, float b, float c, float d);
    static float expoEaseInOutWithT(float t, float b, float c, float d);
    static float circEaseInWithT(float t, float b, float c, float d);
    static float circEaseOutWithT(float t, float b, float c, float d);
    static float circEaseInOutWithT(float t, float b, float c, float d);
    static float elasticEaseInWithT(float t, float b, float c, float d);
    static float elasticEaseOutWithT(float t, float b, float c, float d);
    static float elasticEaseInOutWithT(float t, float b, float c, float d);
    static float backEaseInWithT(float t, float b, float c, float d);
    static float backEaseInWithT(float t, float b, float c, float d, float s);
    static float backEaseOutWithT(float t, float b, float c, float d);
    static float backEaseOutWithT(float t, float b, float c, float d, float s);
    static float backEaseInOutWithT(float t, float b, float c, float d);
    static float backEaseInOutWithT(float t, float b, float c, float d, float s);
    static float bounceEaseInWithT(float t, float b, float c, float d);
    static float bounceEaseOutWithT(float t, float b, float c, float d);
    static float bounceEaseInOutWithT(float t, float b, float c, float d);

    bool isAnimating() const { return isAnimating_; }
    bool isControlByRect() const { return isControlByRect_; }
    void setIsControlByRect(bool byRect) { isControlByRect_ = byRect; }
    CGRect rect() const { return rect_; }
    void setRect(CGRect change) { rect_ = change; }
    float alpha() const { return alpha_; }
    void setAlpha(float change) { alpha_ = change; }
    CGPoint startScale() const { return startScale_; }
    void setStartScale(CGPoint scale) { startScale_ = scale; }
    CGPoint endScale() const { return endScale_; }
    void setEndScale(CGPoint change) { endScale_ = change; }
    float startRotate() const { return startRotate_; }
    void setStartRotate(float radians) { startRotate_ = radians; }
    float endRotate() const { return endRotate_; }
    void setEndRotate(float change) { endRotate_ = change; }
    CGPoint startTranslation() const { return startTranslation_; }
    void setStartTranslation(CGPoint translation) { startTranslation_ = translation; }
    CGPoint endTranslation() const { return endTranslation_; }
    void setEndTranslation(CGPoint change) { endTranslation_ = change; }
    int tweenType() const { return tweenType_; }
    void setTweenType(int type) { tweenType_ = type; }
    float duration() const { return duration_; }
    void setDuration(float seconds) { duration_ = seconds; }
    std::shared_ptr<UIView> view() const { return view_.lock(); }
    void setView(std::weak_ptr<UIView> view) { view_ = std::move(view); }
    const CompletedBlock& completedBlock() const { return completedBlock_; }
    void setCompletedBlock(CompletedBlock block) { completedBlock_ = std::move(block); }

private:
    std::shared_ptr<NSTimer> timer_;
    double currentTime_ = 0;
    uint64_t firings_ = 0;
    bool isAnimating_ = false;
    bool isControlByRect_ = false;
    CGRect rect_ = CGRectZero;
    float alpha_ = 0;
    CGPoint startScale_ = CGPointZero;
    CGPoint endScale_ = CGPointZero;
    float startRotate_ = 0;
    float endRotate_ = 0;
    CGPoint startTranslation_ = CGPointZero;
    CGPoint endTranslation_ = CGPointZero;
    int tweenType_ = Linear;
    float duration_ = defaultDuration;
    std::weak_ptr<UIView> view_;
    CompletedBlock completedBlock_;
};
