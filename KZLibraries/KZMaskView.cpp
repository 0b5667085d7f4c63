/*
 * Shows a view on a full-screen overlay and keeps it centred in the space the keyboard leaves
 * free, turned to match the status bar orientation. show() attaches the overlay to a window, sets
 * it up for the mask type and places the view at once; later keyboard and orientation
 * notifications run the same placement inside an animation. dismiss() drops the overlay, and the
 * next show() builds a new one. The observers last as long as the view, so placement also runs
 * while it is dismissed.
 */
#include "KZLibraries/KZMaskView.h"

#include <cmath>
#include <numbers>
#include <typeinfo>

#include "platform/graphics/UIColor.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"

void KZMaskView::initWithFrame(CGRect frame) {
    UIView::initWithFrame(frame);
    setAlpha(0);
    setUserInteractionEnabled(false);
    setBackgroundColor(UIColor::clearColor());
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);

    // The observations end in the destructor, on the main thread, so the raw pointer never outlives us.
    auto& center = NSNotificationCenter::defaultCenter();
    for (const std::string* name : {&UIApplicationDidChangeStatusBarOrientationNotification, &UIKeyboardWillHideNotification,
                                    &UIKeyboardDidHideNotification, &UIKeyboardWillShowNotification,
                                    &UIKeyboardDidShowNotification}) {
        observations_.push_back(center.addObserverForName(
            *name, nullptr, [this](const NSNotification& notification) { positionNotification(&notification); }));
    }
}

KZMaskView::~KZMaskView() {
    for (uint64_t token : observations_) NSNotificationCenter::defaultCenter().removeObserverToken(token);
    overlayView_.reset();
}

// Created on first use and again after dismiss(). The result refers to the member itself, so it
// turns null once dismiss() resets it; copy it to keep the overlay longer.
const std::shared_ptr<UIControl>& KZMaskView::overlayView() {
    if (!overlayView_) {
        overlayView_ = make<UIControl>(&UIControl::initWithFrame, UIScreen::mainScreen()->bounds());
        overlayView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        overlayView_->setBackgroundColor(UIColor::clearColor());
    }
    return overlayView_;
}

double KZMaskView::visibleKeyboardHeight() const {
    // The keyboard lives in a window of its own class, the first one that is not a plain window.
    for (const auto& window : UIApplication::sharedApplication()->windows()) {
        // The exact type is compared, so a subclass of UIWindow counts as the keyboard's window
        // too. The search ends at the first such window, giving 0 if no keyboard is directly
        // inside it.
        if (typeid(*window) == typeid(UIWindow)) continue;
        for (const auto& view : window->subviews()) {
            if (std::dynamic_pointer_cast<UIKeyboard>(view)) return view->bounds().size.height;
        }
        return 0;
    }
    return 0;
}

// A null notification means the call comes from show(): the keyboard is measured on screen and the
// view moves without animation.
void KZMaskView::positionNotification(const NSNotification* notification) {
    const auto orientation = static_cast<int>(UIApplication::sharedApplication()->statusBarOrientation());
    const bool portrait = orientation == 1 || orientation == 2;
    const bool landscape = orientation == 3 || orientation == 4;

    double keyboardHeight = 0;
    double duration = 0;
    if (notification) {
        const CGRect keyboardFrame = UIKeyboard::CGRectValue(notification->userInfo[UIKeyboardFrameBeginUserInfoKey]);
        duration = notification->userInfo[UIKeyboardAnimationDurationUserInfoKey].doubleValue();
        // Only the two show notifications take the height from the notification; the others,
        // orientation changes included, measure the keyboard on screen.
        if (notification->name == UIKeyboardWillShowNotification || notification->name == UIKeyboardDidShowNotification) {
            keyboardHeight = portrait ? keyboardFrame.size.height : keyboardFrame.size.width;
        } else {
            keyboardHeight = visibleKeyboardHeight();
        }
    } else {
        keyboardHeight = visibleKeyboardHeight();
    }

    CGRect orientationFrame = UIScreen::mainScreen()->bounds();
    CGRect statusBarFrame = UIApplication::sharedApplication()->statusBarFrame();
    // The sizes are handled as those of the upright screen, so landscape swaps their sides: 320 by
    // 480 becomes 480 by 320. The keyboard's height was read from its width above for the same
    // reason.
    if (landscape) {
        const float screenWidth = static_cast<float>(orientationFrame.size.width);
        orientationFrame.size.width = orientationFrame.size.height;
        orientationFrame.size.height = screenWidth;
        const float statusBarWidth = static_cast<float>(statusBarFrame.size.width);
        statusBarFrame.size.width = statusBarFrame.size.height;
        statusBarFrame.size.height = statusBarWidth;
    }

    double activeHeight = orientationFrame.size.height;
    if (keyboardHeight > 0) activeHeight += statusBarFrame.size.height * 2;
    activeHeight -= keyboardHeight;
    // The centre lies a little above the middle of the free height. On an upright 320 by 480
    // screen with a 20 point status bar and a 216 point keyboard, 480 + 40 - 216 = 304, and 45% of
    // that, rounded down, gives posY = 136.
    const double posY = std::floor(static_cast<float>(activeHeight) * 0.45f);
    const double posX = orientationFrame.size.width / 2;

    CGPoint newCenter;
    double rotateAngle = 0;
    // posX and posY are measured as the user sees the screen, while the centre is set in upright
    // coordinates, so landscape exchanges them. With posX = 240, posY = 89 and a turned height of
    // 320, orientation 3 gives (231, 240) and orientation 4 gives (89, 240).
    switch (orientation) {
    case 2:
        rotateAngle = std::numbers::pi;
        newCenter = CGPointMake(posX, orientationFrame.size.height - posY);
        break;
    case 3:
        rotateAngle = std::numbers::pi / 2;
        newCenter = CGPointMake(orientationFrame.size.height - posY, posX);
        break;
    case 4:
        rotateAngle = -std::numbers::pi / 2;
        newCenter = CGPointMake(posY, posX);
        break;
    default:
        newCenter = CGPointMake(posX, posY);
        break;
    }

    if (notification) {
        // The block holds the view weakly, so it neither keeps the view alive nor touches it after
        // it is gone.
        std::weak_ptr<KZMaskView> weakSelf = sharedAs<KZMaskView>();
        UIView::animateWithDuration(duration, 0, UIViewAnimationOptionAllowUserInteraction,
                                    [weakSelf, newCenter, rotateAngle] {
                                        if (auto self = weakSelf.lock()) self->onPositionChanged(newCenter, rotateAngle);
                                    },
                                    nullptr);
    } else {
        onPositionChanged(newCenter, rotateAngle);
    }
}

void KZMaskView::show() {
    const auto& overlay = overlayView();
    if (!overlay->superview()) {
        const auto windows = UIApplication::sharedApplication()->windows();
        // Walks from the last window back, so the overlay goes to the last one at the normal level
        // and not into an alert or keyboard window at another level.
        for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
            if ((*it)->windowLevel() == UIWindowLevelNormal) {
                (*it)->addSubview(overlay);
                break;
            }
        }
    }
    if (!superview()) overlay->addSubview(sharedAs<UIView>());

    // Applied at each call, so a changed mask type takes effect by calling show() again. An
    // overlay with interaction on catches touches meant for the views behind it; the default lets
    // them through.
    switch (maskType_) {
    case kMaskTypeBlack:
        overlay->setUserInteractionEnabled(true);
        overlay->setBackgroundColor(UIColor::colorWithWhite(0, 0.5));
        break;
    case kMaskTypeClear:
        overlay->setUserInteractionEnabled(true);
        overlay->setBackgroundColor(UIColor::clearColor());
        break;
    default:
        overlay->setUserInteractionEnabled(false);
        overlay->setBackgroundColor(UIColor::clearColor());
        break;
    }

    // Placed before it becomes opaque, so the view does not appear at its old position first.
    positionNotification(nullptr);
    if (alpha() != 1) setAlpha(1);
}

void KZMaskView::dismiss() {
    if (!isVisible()) return;
    setAlpha(0);
    if (overlayView_) {
        overlayView_->setUserInteractionEnabled(false);
        overlayView_->removeFromSuperview();
        overlayView_.reset();
    }
}
