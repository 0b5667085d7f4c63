/*
 * Keeps a view inside a small window of its own and places that window on the screen through a
 * single translation transform. Dragging, the snap to an edge and the step above the keyboard
 * write this transform, and translation() reads the position back from it. Dimming works on the
 * view's alpha and hiding on the window's, so the two do not disturb each other. The delayed
 * dimming is queued on the main run loop under this object, so a new drag, a flight, hiding or
 * destruction can cancel it.
 */
#include "orders/OverLayerView.h"

#include <algorithm>

#include "KZLibraries/Additions/UIView+KZLibraries.h"
#include "app/AppDelegate.h"
#include "coupons/OverLayerAddEffectView.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"

namespace {

// The flag exists for its initialiser, which enters the class under its name during static
// initialisation; nothing reads it.
[[maybe_unused]] const bool registered = Class::registerClass<OverLayerView>("OverLayerView");

constexpr double kFadeDuration = 0.2;
constexpr double kSnapDuration = 0.3;
constexpr double kHideDuration = 0.1;
// Seconds until the view dims, counted from the end of a drag here and from the start of a flight
// below.
constexpr double kInactiveAfterDrag = 3;
constexpr double kInactiveAfterFlight = 5;

}  // namespace

// Animation blocks hold the window by shared pointer, so it can outlive this object for a moment.
// Making it transparent and hidden here takes it off the screen at once, whoever still holds it.
OverLayerView::~OverLayerView() {
    NSNotificationCenter::defaultCenter().removeObserver(this);
    NSRunLoop::mainRunLoop().cancelPreviousPerformRequestsWithTarget(this);
    if (overLayerWindow_) {
        overLayerWindow_->setAlpha(0);
        overLayerWindow_->setHidden(true);
    }
}

void OverLayerView::initWithFrame(CGRect frame) {
    KZView::initWithFrame(CGRectMake(10, 10, frame.size.width - 20, frame.size.height - 20));
    setBackgroundColor(UIColor::clearColor());

    // The window starts at the screen's origin and the requested origin goes into the transform
    // instead. A frame of (250, 400, 60, 60) gives a 60 by 60 window with a translation of (250,
    // 400), so translation() is also the position on the screen.
    overLayerWindow_ = make<UIWindow>(&UIWindow::initWithFrame, CGRectMake(0, 0, frame.size.width, frame.size.height));
    // One below the alert level keeps the window over ordinary windows but under alerts.
    overLayerWindow_->setWindowLevel(UIWindowLevelAlert - 1);
    overLayerWindow_->setBackgroundColor(UIColor::clearColor());
    overLayerWindow_->setTransform(CGAffineTransformMakeTranslation(frame.origin.x, frame.origin.y));
    overLayerWindow_->setAlpha(0);
    overLayerWindow_->setHidden(false);
    // From here the view fills the window, in place of the inset frame handed to the base class.
    setFrame(overLayerWindow_->bounds());
    overLayerWindow_->addSubview(sharedAs<UIView>());

    const std::weak_ptr<OverLayerView> weakSelf = sharedAs<OverLayerView>();
    // This object owns the recognizer, so its action holds only a weak reference; a strong one
    // would close an ownership cycle.
    panGestureRecognizer_ = std::make_shared<UIPanGestureRecognizer>(weakSelf, [weakSelf](UIGestureRecognizer& recognizer) {
        if (const auto self = weakSelf.lock()) self->panGestureRecognizerAction(recognizer);
    });
    panGestureRecognizer_->setDelegate(weakSelf);
    overLayerWindow_->addGestureRecognizer(panGestureRecognizer_);

    auto& center = NSNotificationCenter::defaultCenter();
    // Both keyboard observers are registered under this object, which lets the destructor remove
    // them with one call.
    center.addObserver(sharedAs<OverLayerView>(), UIKeyboardDidShowNotification, nullptr,
                       [weakSelf](const NSNotification& notification) {
                           if (const auto self = weakSelf.lock()) self->keyboardDidShowNotification(notification);
                       });
    center.addObserver(sharedAs<OverLayerView>(), UIKeyboardDidHideNotification, nullptr,
                       [weakSelf](const NSNotification& notification) {
                           if (const auto self = weakSelf.lock()) self->keyboardDidHideNotification(notification);
                       });
}

CGPoint OverLayerView::translation() const {
    const CGAffineTransform transform = overLayerWindow_->transform();
    return CGPointMake(transform.tx, transform.ty);
}

// These are the largest translations a drag may reach: a 60 by 60 window on a 320 by 568 screen
// has 260 by 508. The window must not be larger than the screen, because std::clamp needs an upper
// bound that is not below its lower one.
CGSize OverLayerView::room() const {
    const CGSize screen = UIScreen::mainScreen()->bounds().size;
    const CGSize window = overLayerWindow_->bounds().size;
    return CGSizeMake(screen.width - window.width, screen.height - window.height);
}

// The transform is replaced, not added to, so callers pass a position and not a step.
void OverLayerView::moveTo(CGPoint translation) {
    overLayerWindow_->setTransform(CGAffineTransformMakeTranslation(translation.x, translation.y));
}

bool OverLayerView::gestureRecognizerShouldBegin(UIGestureRecognizer& /*recognizer*/) { return true; }

// Dragging

CGPoint OverLayerView::fingerOnScreen(const UIGestureRecognizer& recognizer) const {
    const CGPoint inWindow = recognizer.locationInView(overLayerWindow_);
    // The frame includes the transform, so its origin is where the window now stands. A touch at
    // (20, 30) in a window moved to (250, 400) is at (270, 430) on the screen.
    const CGPoint origin = overLayerWindow_->frame().origin;
    return CGPointMake(origin.x + inWindow.x, origin.y + inWindow.y);
}

void OverLayerView::panGestureRecognizerAction(UIGestureRecognizer& recognizer) {
    // A touch keeps its place in the window as it was at its last move; the window has moved since
    // then, so the end of a drag is where the finger last moved to.
    const bool ending = recognizer.state() == UIGestureRecognizerState::Ended ||
                        recognizer.state() == UIGestureRecognizerState::Cancelled;
    const CGPoint finger = ending ? lastFinger_ : fingerOnScreen(recognizer);
    lastFinger_ = finger;
    const CGSize limits = room();
    if (recognizer.state() == UIGestureRecognizerState::Began) {
        // Forgets the position saved for the keyboard, so that the keyboard's hiding does not pull
        // the window away from where the user drags it.
        beforeKeyboardTranslation_ = CGPointZero;
        // Without this, the dimming queued by an earlier drag or flight could fire in the middle
        // of this one.
        NSRunLoop::mainRunLoop().cancelPreviousPerformRequestsWithTarget(this);
        activity();
        currentTranslation_ = translation();
        // Where the finger went down: a pan begins only once the finger has moved a little.
        CGPoint already = CGPointZero;
        if (const auto* pan = dynamic_cast<const UIPanGestureRecognizer*>(&recognizer)) {
            already = pan->translationInView(overLayerWindow_);
        }
        // With the finger at (270, 430) and a pan of (10, 0) already made, the drag counts from
        // (260, 430). The window then catches up those 10 points at the next move.
        fingerAtBegin_ = CGPointMake(finger.x - already.x, finger.y - already.y);
        return;
    }
    const CGPoint moved = CGPointMake(finger.x - fingerAtBegin_.x, finger.y - fingerAtBegin_.y);
    switch (recognizer.state()) {
        case UIGestureRecognizerState::Changed:
            // The position is worked out afresh from the start of the drag, so clamping leaves no
            // error behind. From (250, 400), a way of (30, -20) gives (280, 380), held to (260,
            // 380) when the room is 260 by 508.
            moveTo(CGPointMake(std::clamp(currentTranslation_.x + moved.x, 0.0, limits.width),
                               std::clamp(currentTranslation_.y + moved.y, 0.0, limits.height)));
            break;
        case UIGestureRecognizerState::Ended:
        case UIGestureRecognizerState::Cancelled: {
            const CGPoint start = currentTranslation_;
            currentTranslation_ = CGPointZero;
            const std::weak_ptr<OverLayerView> weakSelf = sharedAs<OverLayerView>();
            NSRunLoop::mainRunLoop().performAfterDelay(this, kInactiveAfterDrag, [weakSelf] {
                if (const auto self = weakSelf.lock()) self->inactivity();
            });
            // Where the finger left it, kept on screen as the drag itself was, then onto the nearest
            // edge of the quarter it is in.
            const double W = limits.width;
            const double H = limits.height;
            double a = std::clamp(start.x + moved.x, 0.0, W);
            double b = std::clamp(start.y + moved.y, 0.0, H);
            // The halves leave just two edges to compare, one at the side and one at the top or
            // bottom, and a tie goes to the side. With room of 260 by 508, (40, 90) is nearer the
            // left and ends at (0, 90).
            const bool left = a < W / 2;
            const bool upper = b < H / 2;
            if (left && upper) {
                (a <= b ? a : b) = 0;
            } else if (left) {
                // For (100, 470) in that room, the left edge is 100 away and the bottom 38, so the
                // window ends at (100, 508).
                if (a <= H - b) a = 0; else b = H;
            } else if (upper) {
                if (b >= W - a) a = W; else b = 0;
            } else {
                if (W - a <= H - b) a = W; else b = H;
            }
            const auto window = overLayerWindow_;
            UIView::animateWithDuration(kSnapDuration, [window, a, b] {
                window->setTransform(CGAffineTransformMakeTranslation(a, b));
            });
            break;
        }
        default: break;
    }
}

void OverLayerView::activity() {
    UIView::animateWithDuration(kFadeDuration, [this] { setAlpha(1); });
}

void OverLayerView::inactivity() {
    UIView::animateWithDuration(kFadeDuration, [this] { setAlpha(kInactiveAlpha); });
}

// The keyboard

void OverLayerView::keyboardDidShowNotification(const NSNotification& notification) {
    const CGRect keyboard = UIKeyboard::CGRectValue(notification.userInfo[UIKeyboardFrameEndUserInfoKey]);
    const double duration = notification.userInfo[UIKeyboardAnimationDurationUserInfoKey].doubleValue();
    const CGPoint now = translation();
    // Acts only when the window's top lies below the keyboard's top. Once the window has stepped
    // up, a repeated notice for the same keyboard stops here and leaves the saved position alone.
    if (CGRectGetMinY(keyboard) >= now.y) return;
    beforeKeyboardTranslation_ = now;
    const auto window = overLayerWindow_;
    // The window's bottom comes to rest on the keyboard's top: with the keyboard at 352 and a
    // height of 60, y becomes 292.
    const double y = CGRectGetMinY(keyboard) - window->bounds().size.height;
    UIView::animateWithDuration(duration, [window, now, y] {
        window->setTransform(CGAffineTransformMakeTranslation(now.x, y));
    });
}

void OverLayerView::keyboardDidHideNotification(const NSNotification& notification) {
    // A zero point means that nothing is saved: the keyboard moved nothing, or a drag has begun
    // since.
    if (beforeKeyboardTranslation_.x == 0 && beforeKeyboardTranslation_.y == 0) return;
    const double duration = notification.userInfo[UIKeyboardAnimationDurationUserInfoKey].doubleValue();
    const CGPoint back = beforeKeyboardTranslation_;
    const auto window = overLayerWindow_;
    UIView::animateWithDuration(duration, [window, back] {
        window->setTransform(CGAffineTransformMakeTranslation(window->transform().tx, back.y));
    });
    beforeKeyboardTranslation_ = CGPointZero;
}

// Hiding and the flight

void OverLayerView::hide() {
    // The flag drops before the fade starts, so a second call during the fade returns here.
    if (!isShowing_) return;
    overLayerWindow_->layer()->removeAllAnimations();
    NSRunLoop::mainRunLoop().cancelPreviousPerformRequestsWithTarget(this);
    isShowing_ = false;
    const auto window = overLayerWindow_;
    // The window is hidden only on completion, since hiding it earlier would cut off the fade.
    UIView::animateWithDuration(
        kHideDuration, 0, UIViewAnimationOptionBeginFromCurrentState | UIViewAnimationOptionAllowUserInteraction,
        [window] { window->setAlpha(0); }, [window](bool) { window->setHidden(true); });
}

void OverLayerView::playAddAnimation() {
    const auto app = AppDelegate::sharedAppDelegate();
    const auto appWindow = app ? app->window() : nullptr;
    if (appWindow) {
        const CGRect window = overLayerWindow_->frame();
        auto flight = make<OverLayerAddEffectView>(&OverLayerAddEffectView::initWithFrame, window);
        flight->setAnimateImageName("icon_float_trolley_default");
        // Both points are measured from the icon window's origin. With a 320 by 568 application
        // window and the icon at (250, 400), the flight starts at (-90, -116) and ends at the
        // centre of the view.
        flight->setStartCenterPoint(CGPointMake(appWindow->bounds().size.width / 2 - window.origin.x,
                                                appWindow->bounds().size.height / 2 - window.origin.y));
        flight->setEndCenterPoint(KZRectGetCenter(frame()));
        appWindow->addSubview(flight);
        flight->startAnimation();
    }
    // Runs even when there is no application window to fly in. Dropping the earlier timer makes
    // the five seconds count from the latest flight.
    NSRunLoop::mainRunLoop().cancelPreviousPerformRequestsWithTarget(this);
    setAlpha(1);
    const std::weak_ptr<OverLayerView> weakSelf = sharedAs<OverLayerView>();
    NSRunLoop::mainRunLoop().performAfterDelay(this, kInactiveAfterFlight, [weakSelf] {
        if (const auto self = weakSelf.lock()) self->inactivity();
    });
}
