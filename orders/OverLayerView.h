#pragma once

#include <memory>

#include "KZLibraries/KZView.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UIGestureRecognizerDelegate.h"

class UIGestureRecognizer;
class UIPanGestureRecognizer;
class UIWindow;

// A floating cart icon in a window of its own above the application's window: it can be dragged and
// snaps to the nearest screen edge when let go, steps above the keyboard, dims itself after a while,
// and plays the flight of goods into the cart. The application makes none (its delegate's
// overLayerView stays empty), so screens asking it to show or hide find nobody; one made anyway starts
// transparent, and show does nothing. Made with make(); main thread only.
class OverLayerView : public KZView, public UIGestureRecognizerDelegate {
public:
    static constexpr double kInactiveAlpha = 0.75;

    ~OverLayerView() override;
    // The icon's window takes this frame: its size, moved to its origin.
    void initWithFrame(CGRect frame) override;

    // Does nothing: nothing ever asks the icon to appear.
    void show() {}
    // Fades the window out, when showing.
    void hide();
    bool isShowing() const { return isShowing_; }
    // Goods fly from the middle of the application window into the icon.
    void playAddAnimation();

    void panGestureRecognizerAction(UIGestureRecognizer& recognizer);
    void keyboardDidShowNotification(const NSNotification& notification);
    void keyboardDidHideNotification(const NSNotification& notification);
    // Full opacity in 0.2 s, and back to 0.75 in 0.2 s.
    void activity();
    void inactivity();
    bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override;

    const std::shared_ptr<UIWindow>& overLayerWindow() const { return overLayerWindow_; }
    // The window's offset from the screen's origin.
    CGPoint translation() const;

private:
    // The window's room to move: the screen less the window's size.
    CGSize room() const;
    void moveTo(CGPoint translation);
    // Where the gesture's touches are on the screen. The window moves under the finger, so the
    // finger's way is measured on the screen, not in the window.
    CGPoint fingerOnScreen(const UIGestureRecognizer& recognizer) const;

    std::shared_ptr<UIWindow> overLayerWindow_;
    std::shared_ptr<UIPanGestureRecognizer> panGestureRecognizer_;
    CGPoint currentTranslation_ = CGPointZero;
    CGPoint fingerAtBegin_ = CGPointZero;
    CGPoint lastFinger_ = CGPointZero;
    CGPoint beforeKeyboardTranslation_ = CGPointZero;
    bool isShowing_ = false;
};
