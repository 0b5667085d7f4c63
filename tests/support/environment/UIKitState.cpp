// The views' process-wide state: the application with its windows, key window, delegate and touch
// blocking, the screen, the device, the keyboard, shown sheets, touches and open animations, the
// shared looks, the budget of web pages' pictures, their hosts' places and the page processes.
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIGestureEnvironment.h"
#include "platform/uikit/UIImagePickerController.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/WebContentProcess.h"
#include "platform/uikit/WebHostPlaces.h"
#include "platform/uikit/WebViewBudget.h"
#include "tests/support/environment/TestEnvironment.h"

namespace {

// An animation's end is a timer of the run loop, which the environment empties: left running, it
// would never end, and the completion it holds often holds its view, which holds the animation.
void endAnimations(CALayer& layer) {
    layer.removeAllAnimations();
    for (const auto& sublayer : layer.sublayers()) endAnimations(*sublayer);
}

// A view may hold its superview (a mask view holds the overlay it sits on), which the application
// letting go of the window would not free: every view leaves its superview.
void takeApart(UIView& view) {
    for (const auto& subview : view.subviews()) {
        takeApart(*subview);
        subview->removeFromSuperview();
    }
}

void resetUIKit() {
    for (const auto& window : UIApplication::sharedApplication()->windows()) {
        endAnimations(*window->layer());
        takeApart(*window);
    }
    // Sheets and the keyboard keep windows of their own; they go before the application's list does.
    UIActionSheet::resetForTesting();
    UIKeyboard::sharedKeyboard()->reset();
    UIApplication::sharedApplication()->reset();
    UIGestureEnvironment::resetForTesting();
    UIView::resetAnimationsForTesting();
    UIScreen::mainScreen()->reset();
    UIDevice::currentDevice()->reset();
    UINavigationBar::resetAppearance();
    UIImagePickerController::reset();
    UIViewController::setViewControllerBasedStatusBarAppearance(false);
    WebViewBudget::shared().resetForTesting();
    WebHostPlaces::shared().resetForTesting();
    WebContentProcess::shared().resetForTesting();
}

[[maybe_unused]] const bool registered = TestEnvironment::add(TestEnvironment::Layer::UIKit, resetUIKit);

}  // namespace
