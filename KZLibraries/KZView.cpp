/*
 * Turns each requested animation into differences for one reused tween, then starts it. The
 * rectangle forms measure frame and alpha from where the view stands now, while the scale form
 * measures its transform from start values passed by the caller. Both go through freshTween, so a
 * running tween is stopped before its settings change.
 */
#include "KZLibraries/KZView.h"

KZView::~KZView() {
    if (tween_) tween_->stop();
}

KZTweenUtils& KZView::freshTween() {
    // Stopping comes first because the callers overwrite the settings of this same object; a new
    // tween is made only when none is held.
    if (tween_) tween_->stop();
    else tween_ = KZTweenUtils::tween();
    return *tween_;
}

void KZView::animationToRect(CGRect rect, float duration, int tweenType, CompletedBlock onCompleted) {
    animationToRect(rect, float(alpha()), duration, tweenType, std::move(onCompleted));
}

void KZView::animationToAlpha(float alpha, float duration, int tweenType, CompletedBlock onCompleted) {
    animationToRect(frame(), alpha, duration, tweenType, std::move(onCompleted));
}

void KZView::animationToRect(CGRect rect, float alpha, float duration, int tweenType, CompletedBlock onCompleted) {
    KZTweenUtils& tween = freshTween();
    const CGRect current = frame();
    // The tween is given the distance to go, not the target: from x 10 to x 30 it gets 20.
    tween.setRect(CGRectMake(rect.origin.x - current.origin.x, rect.origin.y - current.origin.y,
                             rect.size.width - current.size.width, rect.size.height - current.size.height));
    tween.setAlpha(alpha - float(this->alpha()));
    tween.setTweenType(tweenType);
    tween.setDuration(duration);
    // Set on each run, since the reused tween may still hold the value from a scale animation.
    tween.setIsControlByRect(true);
    tween.setView(sharedAs<UIView>());
    tween.setCompletedBlock(std::move(onCompleted));
    tween.start();
}

void KZView::animationToScale(CGPoint scale, CGPoint startScale, float rotate, float startRotate, CGPoint translation,
                              CGPoint startTranslation, float alpha, float duration, int tweenType,
                              CompletedBlock onCompleted) {
    KZTweenUtils& tween = freshTween();
    tween.setStartScale(startScale);
    tween.setEndScale(CGPointMake(scale.x - startScale.x, scale.y - startScale.y));
    tween.setStartRotate(startRotate);
    tween.setEndRotate(rotate - startRotate);
    tween.setStartTranslation(startTranslation);
    tween.setEndTranslation(CGPointMake(translation.x - startTranslation.x, translation.y - startTranslation.y));
    tween.setAlpha(alpha - float(this->alpha()));
    tween.setTweenType(tweenType);
    tween.setDuration(duration);
    tween.setIsControlByRect(false);
    tween.setView(sharedAs<UIView>());
    tween.setCompletedBlock(std::move(onCompleted));
    tween.start();
}
