#pragma once

#include <functional>
#include <memory>

#include "KZLibraries/KZTweenUtils.h"
#include "platform/uikit/UIView.h"

// The kit's base view: it can tween its own frame, alpha, scale, rotation and translation (see
// KZTweenUtils). One tween, made on the first animation, serves every later one; starting an
// animation stops the running one where it stands, without its completion. Made with make();
// main thread only.
class KZView : public UIView {
public:
    using CompletedBlock = KZTweenUtils::CompletedBlock;

    // The running tween stops with the view; its completion is not called.
    ~KZView() override;

    // To the frame, alpha kept.
    void animationToRect(CGRect rect, float duration, int tweenType, CompletedBlock onCompleted);
    // To the alpha, frame kept.
    void animationToAlpha(float alpha, float duration, int tweenType, CompletedBlock onCompleted);
    void animationToRect(CGRect rect, float alpha, float duration, int tweenType, CompletedBlock onCompleted);
    // The whole transform, from the given start values (the current transform is not read): scale,
    // then rotation in radians, then translation in points; alpha from the current one.
    void animationToScale(CGPoint scale, CGPoint startScale, float rotate, float startRotate, CGPoint translation,
                          CGPoint startTranslation, float alpha, float duration, int tweenType,
                          CompletedBlock onCompleted);

    // nullptr before the first animation.
    const std::shared_ptr<KZTweenUtils>& tween() const { return tween_; }
    void setTween(std::shared_ptr<KZTweenUtils> tween) { tween_ = std::move(tween); }

private:
    KZTweenUtils& freshTween();

    std::shared_ptr<KZTweenUtils> tween_;
};
