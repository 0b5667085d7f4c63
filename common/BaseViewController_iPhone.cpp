/*
 * Gives the screens built on it a swipe back over a picture of the previous screen, a
 * scroll-to-top button, keyboard tracking, a loading view, the "more" popover and the handling of
 * scanned codes. Leaving a screen takes its pending snapshot and pauses the keyboard observers;
 * coming back restores them. A non-empty snapshot of the previous screen is what turns the swipe
 * on. Animation completions and request replies hold the screen weakly, because it may be gone
 * when they run. The cart, scanner and goods screens are made by class name and reached through
 * small interfaces.
 */
#include "common/BaseViewController_iPhone.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "KZLibraries/Additions/UIView+KZLibraries.h"
#include "app/AppDelegate.h"
#include "app/PageManager.h"
#include "common/AlertView_iPhone.h"
#include "common/PointerLoadingView.h"
#include "common/PopoverView.h"
#include "common/ProgressHUD_iPhone.h"
#include "common/ScannedGoodsScreen.h"
#include "common/ScanningScreen.h"
#include "common/StoreHomeScreen.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "common/UIBarButtonItem+Addition.h"
#include "common/UIButton+Addition.h"
#include "common/UIImage+Addition.h"
#include "goods/GoodsApi.h"
#include "goods/ScanHistoryDao.h"
#include "platform/clients/AnalyticsClient.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/graphics/CompressedImage.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UIWindow.h"

namespace {

[[maybe_unused]] const bool registered =
    Class::registerClass<BaseViewController_iPhone>("BaseViewController_iPhone");

// The offset observer passes this to observeValueForKeyPath(), which ignores calls with another
// key path.
const std::string kContentOffsetKeyPath = "contentOffset";
// The goods source type of the mall; the quick-delivery mode is 2.
constexpr NSInteger kMallMode = 1;
constexpr int64_t kQuickDeliveryMode = 2;

CGFloat screenWidth() { return UIScreen::mainScreen()->bounds().size.width; }

// Without a delegate the result is 0, which differs from the mall mode: openShoppingCart() then
// does nothing and goHome() looks for a store screen first.
NSInteger goodsSourceType() {
    const auto delegate = AppDelegate::sharedAppDelegate();
    return delegate ? delegate->goodsSourceType() : 0;
}

// The application delegate's window; without one, the key window.
std::shared_ptr<UIWindow> applicationWindow() {
    if (const auto delegate = AppDelegate::sharedAppDelegate(); delegate && delegate->window()) return delegate->window();
    return UIApplication::sharedApplication()->keyWindow();
}

// The tab bar shell: the root of the application delegate's window.
std::shared_ptr<UITabBarController> tabBarShell() {
    // There is no fallback to the key window here. A root of another type gives nullptr, which
    // openShoppingCart() takes as being outside the shell.
    const auto delegate = AppDelegate::sharedAppDelegate();
    const auto window = delegate ? delegate->window() : nullptr;
    return window ? std::dynamic_pointer_cast<UITabBarController>(window->rootViewController()) : nullptr;
}

// The first controller of the class on the stack, bottom first.
std::shared_ptr<UIViewController> firstOnStack(const std::shared_ptr<UINavigationController>& navigation,
                                               const std::string& className) {
    // Accepting a null stack lets callers pass navigationController() unchecked.
    if (!navigation) return nullptr;
    for (const auto& controller : navigation->viewControllers()) {
        // A subclass matches too. When the class is on the stack twice, the lower one is returned,
        // so popping to it also removes the upper one.
        if (controller->isKindOfClass(className)) return controller;
    }
    return nullptr;
}

// A new object of the class of that name as a T; nullptr when no such class is built into the app.
template <class T>
std::shared_ptr<T> makeByName(const std::string& className) {
    const auto named = NSClassFromString(className);
    return named ? named->makeAs<T>() : nullptr;
}

// The session's user id: "user_id" of the user-defaults domain "user", 0 when absent.
int64_t sessionUserId() {
    return NSUserDefaults::standardUserDefaults()->persistentDomainForName("user")["user_id"].longLongValue();
}

// The first picture of the goods' first SKU; empty when the record has no SKU or the SKU no picture.
std::string firstSkuImage(const Value& goods) {
    // Types are checked at every level, so a record of another shape ends in an empty string.
    // {"sku": [{"images": ["a.png", "b.png"]}]} gives "a.png".
    const Value sku = goods["sku"];
    const Value first = sku.isArray() ? sku.firstObject() : Value();
    const Value images = first.isDictionary() ? first["images"] : Value();
    return images.isArray() ? images.firstObject().stringValue() : std::string();
}

}  // namespace

// Undoes the registrations and takes down views that can outlive the screen. The swipe pictures
// matter here: they sit in the tab bar's or navigation controller's view, which lives on after
// this screen.
BaseViewController_iPhone::~BaseViewController_iPhone() {
    if (keyboardEventListenersEnabled_) {
        keyboardEventListenersEnabled_ = false;
        // Removal without a notification name drops both keyboard observers at once. The owner is
        // named by its UIResponder address, because in a class with several bases a pointer to
        // another base may differ.
        NSNotificationCenter::defaultCenter().removeObserver(static_cast<UIResponder*>(this));
    }
    removeTapGestureRecognizer();
    if (viewForScrollingToTop_) viewForScrollingToTop_->removeObserver(static_cast<UIResponder*>(this));
    if (scrollToTopButton_) scrollToTopButton_->removeFromSuperview();
    if (loadingView_) loadingView_->stop();
    if (webViewPopOverView_) {
        // Both links are cleared before dismiss(), so that the dismissal has no half-destroyed
        // screen to call back.
        webViewPopOverView_->setDelegate({});
        webViewPopOverView_->setDataSource({});
        webViewPopOverView_->dismiss();
    }
    removeSwipeViews();
}

void BaseViewController_iPhone::init() {
    KZViewController::init();
    // Two screen heights: on a screen 568 points high the scroll-to-top button appears from an
    // offset of 1136.
    distanceForScrollingToTop_ = 2 * UIScreen::mainScreen()->bounds().size.height;
}

void BaseViewController_iPhone::loadView() { KZViewController::loadView(); }

void BaseViewController_iPhone::viewDidLoad() {
    KZViewController::viewDidLoad();
    navigationItem()->setHidesBackButton(true);
    view()->setBackgroundColor(StyleGuide_iPhone::themeBackgroundColor());
    // From 7.0 the platform lets content run under the bars. Extending no edge keeps the view
    // between them, as on earlier systems, so frames computed from the view's bounds hold on both.
    if (NSString::floatValue(UIDevice::currentDevice()->systemVersion()) >= 7.0f) {
        setNeedsStatusBarAppearanceUpdate();
        setEdgesForExtendedLayout(UIRectEdgeNone);
        setExtendedLayoutIncludesOpaqueBars(false);
        setModalPresentationCapturesStatusBarAppearance(false);
    }
}

void BaseViewController_iPhone::viewWillAppear(bool animated) {
    KZViewController::viewWillAppear(animated);
    // Opens the page record that viewWillDisappear() closes under the same className(). A subclass
    // overriding either method has to call this one, or the pair is broken.
    AnalyticsClient::beginLogPageView(className());
}

void BaseViewController_iPhone::viewDidAppear(bool animated) {
    KZViewController::viewDidAppear(animated);
    // The two similar flags differ: keyboardEventListenersEnabled_ tells whether the observers are
    // registered now, isKeyboardEventListenersEnabled_ that they were on when the screen went out
    // of sight and are owed back.
    if (isKeyboardEventListenersEnabled_) {
        isKeyboardEventListenersEnabled_ = false;
        setKeyboardEventListenersEnabled(true);
    }
}

void BaseViewController_iPhone::viewWillDisappear(bool animated) {
    takeDueSnapshot();   // still as the member sees it
    // An alert over this screen goes with it: over the next screen it would ask for this one.
    AlertView_iPhone::screenWillGoOutOfSight(*this);
    KZViewController::viewWillDisappear(animated);
    AnalyticsClient::endLogPageView(className());
}

void BaseViewController_iPhone::viewDidDisappear(bool animated) {
    KZViewController::viewDidDisappear(animated);
    // A hidden screen must not listen, or the keyboard of the screen above would put a tap
    // recognizer on this one's view. The reminder flag is set just when there was something to
    // switch off, so viewDidAppear() does not enable what was never enabled.
    if (keyboardEventListenersEnabled_) {
        setKeyboardEventListenersEnabled(false);
        isKeyboardEventListenersEnabled_ = true;
    }
}

void BaseViewController_iPhone::didReceiveMemoryWarning() { KZViewController::didReceiveMemoryWarning(); }

// Swipe back.

std::shared_ptr<UIView> BaseViewController_iPhone::swipeContainer() {
    // The tab bar controller's view comes first, so that the tab bar slides away together with the
    // screen. With neither controller the result is null and the pan handler returns early.
    if (const auto tabs = tabBarController()) return tabs->view();
    if (const auto navigation = navigationController()) return navigation->view();
    return nullptr;
}

std::shared_ptr<UIImage> BaseViewController_iPhone::previousControllerImage() const {
    return previousControllerSnapshot_ ? previousControllerSnapshot_->image() : nullptr;
}

std::shared_ptr<UIImage> BaseViewController_iPhone::currentControllerImage() {
    const auto& snapshot = currentControllerSnapshot();
    return snapshot ? snapshot->image() : nullptr;
}

const std::shared_ptr<CompressedImage>& BaseViewController_iPhone::currentControllerSnapshot() {
    // Asking for the snapshot settles a due one first, so the caller gets the view as it looks now
    // rather than an older picture.
    takeDueSnapshot();
    return currentControllerSnapshot_;
}

void BaseViewController_iPhone::setCurrentControllerImage(const std::shared_ptr<UIImage>& image) {
    // A picture given outright cancels the due one; otherwise the next takeDueSnapshot() would
    // overwrite it.
    dueSnapshotView_.reset();
    currentControllerSnapshot_ = CompressedImage::compressedImageWithImage(image);
}

void BaseViewController_iPhone::setCurrentControllerImageDue(const std::shared_ptr<UIView>& view) {
    // Just the view is noted, weakly. The costly capture waits for viewWillDisappear() or for the
    // first request for the snapshot, whichever comes first.
    dueSnapshotView_ = view;
}

void BaseViewController_iPhone::takeDueSnapshot() {
    const auto view = dueSnapshotView_.lock();
    // Cleared before the capture, so one request gives at most one picture. If the view has gone
    // meanwhile, the earlier snapshot stays.
    dueSnapshotView_.reset();
    if (view) currentControllerSnapshot_ = CompressedImage::compressedImageWithImage(KZLibraries::captureImage(*view));
}

void BaseViewController_iPhone::setPreviousControllerImage(const std::shared_ptr<UIImage>& image) {
    setPreviousControllerSnapshot(CompressedImage::compressedImageWithImage(image));
}

// Tears down what an earlier call set up before building anew, so it can be called repeatedly
// without leaving two recognizers on the view. An empty snapshot stops after the teardown, which
// leaves the screen without a swipe back.
void BaseViewController_iPhone::setPreviousControllerSnapshot(std::shared_ptr<CompressedImage> snapshot) {
    previousControllerSnapshot_ = std::move(snapshot);
    if (panGestureRecognizer_) {
        if (const auto view = panGestureRecognizer_->view()) view->removeGestureRecognizer(panGestureRecognizer_);
        panGestureRecognizer_ = nullptr;
    }
    removeSwipeViews();
    preEffectImageView_ = nullptr;
    backShadowImageView_ = nullptr;
    if (!previousControllerSnapshot_) return;

    // The recognizer gets a weak pointer to the screen: the screen holds the recognizer, and a
    // strong pointer back would form a cycle that keeps both alive.
    panGestureRecognizer_ = std::make_shared<UIPanGestureRecognizer>(
        weak_from_this(), [this](UIGestureRecognizer& recognizer) { backEffectPanGestureRecognizer(recognizer); });
    panGestureRecognizer_->setDelegate(sharedAs<BaseViewController_iPhone>());
    view()->addGestureRecognizer(panGestureRecognizer_);

    preEffectImageView_ = make<UIImageView>(&UIImageView::initWithImage, nullptr);
    // The picture starts where the navigation controller's view starts in the window; without a
    // navigation controller the origin stays zero.
    CGPoint origin{};
    if (const auto navigation = navigationController())
        origin = navigation->view()->convertPointToView(CGPointZero, applicationWindow());
    CGRect snapshotFrame{origin, previousControllerSnapshot_->size()};
    preEffectImageView_->setFrame(snapshotFrame);
    preEffectImageView_->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin);

    backShadowImageView_ = make<UIImageView>(&UIImageView::initWithImage, Addition::resizeableImageNamed("ctrl_shadow"));
    const CGFloat shadowWidth = backShadowImageView_->frame().size.width;
    // A negative x of the shadow's own width puts its right edge on the container's left edge: a
    // shadow 10 wide spans -10 to 0.
    backShadowImageView_->setFrame(CGRectMake(-shadowWidth, snapshotFrame.origin.y, shadowWidth, snapshotFrame.size.height));
    backShadowImageView_->setAutoresizingMask(UIViewAutoresizingFlexibleHeight);
}

void BaseViewController_iPhone::backEffectPanGestureRecognizer(UIGestureRecognizer& recognizer) {
    // The cast relies on this handler being set on the pan recognizer alone; with another kind of
    // recognizer the behaviour would be undefined.
    auto& pan = static_cast<UIPanGestureRecognizer&>(recognizer);
    const auto container = swipeContainer();
    if (!container || !preEffectImageView_) return;
    const CGFloat width = screenWidth();
    const CGPoint translation = pan.translationInView(view());

    switch (pan.state()) {
        case UIGestureRecognizerState::Began:
            // The first translation decides the direction: (10, 4) starts a swipe, (4, 10) is
            // given up, and equal parts count as horizontal. isSwipingBack_ is not set yet at this
            // point, so a Cancelled call brought on by the switch below finds nothing to settle.
            if (std::fabs(static_cast<float>(translation.x)) < std::fabs(static_cast<float>(translation.y))) {
                // Switching it off and on cancels the gesture: a vertical drag belongs to the content.
                pan.setEnabled(false);
                pan.setEnabled(true);
                return;
            }
            isSwipingBack_ = true;
            // The picture is fetched from the snapshot when a swipe begins and dropped when it
            // ends, so the image view does not hold it in between.
            preEffectImageView_->setImage(previousControllerImage());
            preEffectImageView_->setTransform(CGAffineTransformMakeTranslation(-width / 2, 0));
            // Index 0 puts the picture behind the container's other subviews, so it shows just
            // where the container has moved away.
            container->insertSubview(preEffectImageView_, 0);
            {
                CGRect shadowFrame = backShadowImageView_->frame();
                shadowFrame.origin.x = -shadowFrame.size.width;
                backShadowImageView_->setFrame(shadowFrame);
            }
            // The shadow lies above the picture. As a subview of the container it travels with it,
            // so the Changed case need not move it.
            container->insertSubviewAboveSubview(backShadowImageView_, preEffectImageView_);
            container->setTransform(CGAffineTransformIdentity);
            return;
        case UIGestureRecognizerState::Changed: {
            if (!isSwipingBack_) return;
            // The clamp keeps a drag to the left from pulling the container off its place, and a
            // long one from pushing it beyond the screen's width.
            const CGFloat x = std::clamp(translation.x, CGFloat(0), width);
            // The picture moves inside a container that itself moves by x, so on screen it travels
            // at half the speed. With a width of 320 and x at 100, the transform is -210 and the
            // picture stands at -110; at x 320 it is -320 and the picture stands at 0, exactly
            // filling the screen.
            preEffectImageView_->setTransform(CGAffineTransformMakeTranslation(-x / 2 - width / 2, 0));
            container->setTransform(CGAffineTransformMakeTranslation(x, 0));
            return;
        }
        case UIGestureRecognizerState::Ended:
        // A cancelled drag is settled by the same rule as a finished one, so the container is not
        // left halfway.
        case UIGestureRecognizerState::Cancelled: {
            if (!isSwipingBack_) return;
            isSwipingBack_ = false;
            const CGFloat velocity = pan.velocityInView(view()).x;
            // Distance decides first, then a fast flick overrides it either way. With a width of
            // 320, a release at 40 still goes back if the velocity reaches kSwipeBackVelocity, and
            // one at 200 returns if it reaches the negative of it.
            bool goBack = translation.x >= width / 2;
            if (velocity >= kSwipeBackVelocity) goBack = true;
            if (velocity <= -kSwipeBackVelocity) goBack = false;
            finishSwipeBack(goBack);
            return;
        }
        default:
            return;
    }
}

// Runs the rest of the swipe as an animation and does the real navigation in its completion, when
// the picture of the previous screen already covers the place where that screen will appear.
void BaseViewController_iPhone::finishSwipeBack(bool goBack) {
    const auto container = swipeContainer();
    const auto snapshot = preEffectImageView_;
    const CGFloat width = screenWidth();
    // Held weakly: the animations live on these views' layers, which must not keep them in turn.
    const std::weak_ptr<UIView> weakContainer = container;
    const std::weak_ptr<UIImageView> weakSnapshot = snapshot;
    const std::weak_ptr<UIImageView> weakShadow = backShadowImageView_;
    const std::weak_ptr<BaseViewController_iPhone> weakSelf = sharedAs<BaseViewController_iPhone>();
    UIView::animateWithDuration(
        kAnimationDuration,
        [&] {
            // Going back ends at -width inside a container moved by +width, which is 0 on screen.
            // Staying returns both to the values set when the swipe began.
            snapshot->setTransform(CGAffineTransformMakeTranslation(goBack ? -width : -width / 2, 0));
            container->setTransform(goBack ? CGAffineTransformMakeTranslation(width, 0) : CGAffineTransformIdentity);
        },
        [=](bool) {
            if (const auto view = weakSnapshot.lock()) {
                view->removeFromSuperview();
                view->setImage(nullptr);
            }
            if (const auto view = weakShadow.lock()) view->removeFromSuperview();
            if (!goBack) return;
            // The container outlives this screen and shows the next one, so its shift has to be
            // undone before the pop; otherwise the previous screen would appear a full width to
            // the right.
            if (const auto view = weakContainer.lock()) view->setTransform(CGAffineTransformIdentity);
            const auto self = weakSelf.lock();
            // The null sender asks for a step without animation, because the swipe has already
            // shown the movement. A true result means the step was taken; after false a plain pop
            // follows.
            if (self && !self->backButtonAction(nullptr)) {
                if (const auto navigation = self->navigationController()) navigation->popViewControllerAnimated(false);
            }
        });
}

void BaseViewController_iPhone::removeSwipeViews() {
    if (preEffectImageView_) {
        preEffectImageView_->removeFromSuperview();
        preEffectImageView_->setImage(nullptr);
    }
    if (backShadowImageView_) backShadowImageView_->removeFromSuperview();
    // With the flag down, later Changed or Ended calls of a drag in progress return at once
    // instead of moving views that have been taken out.
    isSwipingBack_ = false;
}

// Most screens have no back way of their own: their back item just goes back a screen, animated when
// a person tapped it.
bool BaseViewController_iPhone::backButtonAction(UIControl* sender) {
    // On a stack of A and B, calling this on B pops to A and returns true. On A alone, or while
    // another screen is on top, it changes nothing and returns false, leaving the step to the
    // caller.
    const auto navigation = navigationController();
    if (!navigation || navigation->viewControllers().size() < 2 || navigation->topViewController().get() != this)
        return false;
    navigation->popViewControllerAnimated(sender != nullptr);
    return true;
}

// Scroll-to-top button.

void BaseViewController_iPhone::setViewForScrollingToTop(std::shared_ptr<UIScrollView> scrollView) {
    // Returning for the same view keeps the offset observer from being registered a second time.
    if (scrollView == viewForScrollingToTop_) return;
    // The observer is registered on the old scroll view, so it has to be removed before the member
    // is replaced and that view is out of reach.
    if (viewForScrollingToTop_) viewForScrollingToTop_->removeObserver(static_cast<UIResponder*>(this));
    viewForScrollingToTop_ = std::move(scrollView);

    if (!viewForScrollingToTop_) {
        isScrollToTopButtonHidden_ = true;
        if (scrollToTopButton_) scrollToTopButton_->removeFromSuperview();
        scrollToTopButton_ = nullptr;
        return;
    }
    viewForScrollingToTop_->addContentOffsetObserver(
        shared_from_this(), [this](CGPoint oldOffset, CGPoint newOffset) {
            if (viewForScrollingToTop_)
                observeValueForKeyPath(kContentOffsetKeyPath, *viewForScrollingToTop_, oldOffset, newOffset);
        });
    // A button made for an earlier scroll view is reused; its place and visibility are worked out
    // again below.
    if (!scrollToTopButton_) {
        scrollToTopButton_ = Addition::buttonWithImageNamed(
            "icon_float_up", weak_from_this(), [this](UIControl& sender) { scrollToTopButtonAction(sender); });
    }
    if (!scrollToTopButton_) return;
    placeScrollToTopButton();
    scrollToTopButton_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleTopMargin);
    view()->addSubview(scrollToTopButton_);
    isScrollToTopButtonHidden_ = viewForScrollingToTop_->contentOffset().y < distanceForScrollingToTop_;
    // The starting state is applied without a fade. Alpha goes back to 1 because an earlier
    // fade-out may have left it at 0.
    scrollToTopButton_->setAlpha(1);
    scrollToTopButton_->setHidden(isScrollToTopButtonHidden_);
}

// Puts the button at the lower right of the scroll view. For a view 320 by 480 at the origin and a
// button 40 by 40, the button's origin is 280 and 440, each less the margin.
void BaseViewController_iPhone::placeScrollToTopButton() {
    CGRect frame = scrollToTopButton_->frame();
    frame.origin.x = viewForScrollingToTop_->frame().size.width - kScrollToTopMargin - frame.size.width;
    frame.origin.y = CGRectGetMaxY(viewForScrollingToTop_->frame()) - kScrollToTopMargin - frame.size.height;
    scrollToTopButton_->setFrame(frame);
}

void BaseViewController_iPhone::observeValueForKeyPath(const std::string& keyPath, UIScrollView& object,
                                                       CGPoint /*oldValue*/, CGPoint newValue) {
    if (keyPath != kContentOffsetKeyPath || &object != viewForScrollingToTop_.get() || !scrollToTopButton_) return;
    // Views added to the screen after the button would cover it, so it is brought forward at each
    // change of offset. Its y is recomputed too, because the scroll view's frame may have changed
    // since.
    view()->bringSubviewToFront(scrollToTopButton_);
    CGRect frame = scrollToTopButton_->frame();
    frame.origin.y = CGRectGetMaxY(object.frame()) - kScrollToTopMargin - frame.size.height;
    scrollToTopButton_->setFrame(frame);

    const auto button = scrollToTopButton_;
    const std::weak_ptr<UIButton> weakButton = button;
    const std::weak_ptr<BaseViewController_iPhone> weakSelf = sharedAs<BaseViewController_iPhone>();
    // The flag turns when a fade starts, not when it ends, so one crossing of the threshold starts
    // one animation. With a threshold of 1136, going from 1140 to 1130 fades the button out and
    // 1120 starts nothing more.
    if (newValue.y < distanceForScrollingToTop_ && !isScrollToTopButtonHidden_) {
        isScrollToTopButtonHidden_ = true;
        UIView::animateWithDuration(kAnimationDuration, 0, UIViewAnimationOptionBeginFromCurrentState,
                                    [&] { button->setAlpha(0); },
                                    [weakButton, weakSelf](bool) {
                                        // Unless it was brought back while fading out.
                                        const auto self = weakSelf.lock();
                                        const auto fading = weakButton.lock();
                                        // Once the screen is gone there is no flag left to ask,
                                        // and the button is simply hidden.
                                        if (fading && (!self || self->isScrollToTopButtonHidden_)) fading->setHidden(true);
                                    });
    } else if (newValue.y >= distanceForScrollingToTop_ && isScrollToTopButtonHidden_) {
        // Unhidden before the fade, since a hidden view would not show its alpha rising.
        button->setHidden(false);
        isScrollToTopButtonHidden_ = false;
        UIView::animateWithDuration(kAnimationDuration, [&] { button->setAlpha(1); });
    }
}

void BaseViewController_iPhone::scrollToTopButtonAction(UIControl& /*sender*/) { scrollToTop(); }

void BaseViewController_iPhone::scrollToTop() {
    // The animated scroll reports offsets on its way up, so the observer fades the button out as
    // the threshold is passed.
    if (viewForScrollingToTop_) viewForScrollingToTop_->setContentOffset(CGPointZero, true);
}

// Keyboard.

void BaseViewController_iPhone::setKeyboardEventListenersEnabled(bool enabled) {
    // Without this check a repeated call would register the observers twice, and one notification
    // would be handled two times.
    if (enabled == keyboardEventListenersEnabled_) return;
    keyboardEventListenersEnabled_ = enabled;
    auto& center = NSNotificationCenter::defaultCenter();
    if (enabled) {
        center.addObserver(shared_from_this(), UIKeyboardWillShowNotification, nullptr,
                           [this](const NSNotification& notification) { keyboardWillShowNotification(notification); });
        center.addObserver(shared_from_this(), UIKeyboardWillHideNotification, nullptr,
                           [this](const NSNotification& notification) { keyboardWillHideNotification(notification); });
    } else {
        const void* owner = static_cast<UIResponder*>(this);
        // Removed by name, so other notifications observed for this screen stay in place, unlike
        // in the destructor.
        center.removeObserver(owner, UIKeyboardWillShowNotification);
        center.removeObserver(owner, UIKeyboardWillHideNotification);
        // With the observers gone, no hide notification would come to take the recognizer off, and
        // it would go on catching taps.
        removeTapGestureRecognizer();
    }
}

void BaseViewController_iPhone::removeTapGestureRecognizer() {
    if (!tapGestureRecognizer_) return;
    if (const auto view = tapGestureRecognizer_->view()) view->removeGestureRecognizer(tapGestureRecognizer_);
    tapGestureRecognizer_ = nullptr;
}

void BaseViewController_iPhone::keyboardWillShowNotification(const NSNotification& notification) {
    // The platform may announce the keyboard again while it is already up, for instance when its
    // height changes; replacing the recognizer keeps them from piling up on the view.
    removeTapGestureRecognizer();
    tapGestureRecognizer_ = std::make_shared<UITapGestureRecognizer>(
        weak_from_this(), [this](UIGestureRecognizer& recognizer) { tapGestureAction(recognizer); });
    tapGestureRecognizer_->setDelegate(sharedAs<BaseViewController_iPhone>());
    view()->addGestureRecognizer(tapGestureRecognizer_);

    const Value& info = notification.userInfo;
    // Unpacks the notification for the hook: the frames at the start and end of the movement, its
    // duration in seconds and its curve.
    keyboardWillShowFromRect(UIKeyboard::CGRectValue(info[UIKeyboardFrameBeginUserInfoKey]),
                             UIKeyboard::CGRectValue(info[UIKeyboardFrameEndUserInfoKey]),
                             info[UIKeyboardAnimationDurationUserInfoKey].floatValue(),
                             info[UIKeyboardAnimationCurveUserInfoKey].integerValue());
}

void BaseViewController_iPhone::keyboardWillHideNotification(const NSNotification& notification) {
    removeTapGestureRecognizer();
    const Value& info = notification.userInfo;
    keyboardWillHideFromRect(UIKeyboard::CGRectValue(info[UIKeyboardFrameBeginUserInfoKey]),
                             UIKeyboard::CGRectValue(info[UIKeyboardFrameEndUserInfoKey]),
                             info[UIKeyboardAnimationDurationUserInfoKey].floatValue(),
                             info[UIKeyboardAnimationCurveUserInfoKey].integerValue());
}

// Empty here; the arguments let a subclass move its content in step with the keyboard.
void BaseViewController_iPhone::keyboardWillShowFromRect(CGRect /*fromRect*/, CGRect /*toRect*/, double /*duration*/,
                                                         NSInteger /*curve*/) {}

void BaseViewController_iPhone::keyboardWillHideFromRect(CGRect /*fromRect*/, CGRect /*toRect*/, double /*duration*/,
                                                         NSInteger /*curve*/) {}

void BaseViewController_iPhone::tapGestureAction(UIGestureRecognizer& /*recognizer*/) {
    removeTapGestureRecognizer();
    // Asking the window rather than this view also reaches a field outside the view, such as one
    // in the navigation bar; true makes the field give up the focus even if it would refuse.
    if (const auto window = applicationWindow()) window->endEditing(true);
}

bool BaseViewController_iPhone::gestureRecognizerShouldBegin(UIGestureRecognizer& /*recognizer*/) { return true; }

// Decides whether a tap closes the keyboard or goes to a table row. Recognizers other than the
// keyboard one take every touch.
bool BaseViewController_iPhone::shouldReceiveTouch(UIGestureRecognizer& recognizer, UITouch& touch) {
    if (&recognizer != tapGestureRecognizer_.get()) return true;
    const auto touched = touch.view();
    // Touches elsewhere, a button placed inside a row included, go to the recognizer; just the
    // content view itself stands for a tap on the row.
    if (!touched || !touched->isKindOfClass("UITableViewCellContentView")) return true;
    for (auto responder = touched->nextResponder(); responder; responder = responder->nextResponder()) {
        if (const auto table = std::dynamic_pointer_cast<UITableView>(responder))
            return !(table->isEditing() ? table->allowsSelectionDuringEditing() : table->allowsSelection());
    }
    return true;
}

// Loading view and list footer.

void BaseViewController_iPhone::showLoading() {
    // A loading view already up is faded out first; replacing the pointer alone would leave the
    // old view on screen with nothing to remove it.
    if (loadingView_) hideLoading();
    loadingView_ = PointerLoadingView::loadingInView(view());
    view()->addSubview(loadingView_);
    loadingView_->start();
}

void BaseViewController_iPhone::hideLoading() {
    if (!loadingView_) return;
    // The member is emptied before the fade starts, so a second call during it returns at once and
    // showLoading() can put up a new view meanwhile. The local pointer keeps the view alive
    // through the call.
    const auto loading = std::move(loadingView_);
    loadingView_ = nullptr;
    const std::weak_ptr<PointerLoadingView> weakLoading = loading;
    UIView::animateWithDuration(kAnimationDuration, [&] { loading->setAlpha(0); }, [weakLoading](bool) {
        if (const auto fading = weakLoading.lock()) fading->removeFromSuperview();
    });
}

// Builds a new footer on each call, because a view has one superview at a time and a shared one
// would vanish from the list that had it before.
std::shared_ptr<UIView> BaseViewController_iPhone::noMoreView() {
    auto footer = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, view()->bounds().size.width, kNoMoreViewHeight));
    footer->setBackgroundColor(UIColor::clearColor());
    auto label = make<UILabel>(&UILabel::initWithFrame, footer->bounds());
    label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(StyleGuide_iPhone::summaryFontStyle());
    label->setTextColor(StyleGuide_iPhone::darkTextColor());
    label->setTextAlignment(NSTextAlignment::Center);
    label->setText(NSLocalizedString("NoAnyMore"));
    footer->addSubview(label);
    return footer;
}

// The "more" bar item and its popover.

std::shared_ptr<UIBarButtonItem> BaseViewController_iPhone::moreBarButtonItem() {
    return Addition::barButtonItemWithImageNamed("icon_more", weak_from_this(),
                                                 [this](UIControl& sender) { commonMoreButtonAction(sender); });
}

void BaseViewController_iPhone::commonMoreButtonAction(UIControl& sender) {
    // Made on first use and kept for later taps; the destructor clears the links set here.
    if (!webViewPopOverView_) {
        webViewPopOverView_ = make<PopoverView>(&PopoverView::initWithFrame, CGRectZero);
        webViewPopOverView_->setDelegate(sharedAs<BaseViewController_iPhone>());
        webViewPopOverView_->setDataSource(sharedAs<BaseViewController_iPhone>());
        webViewPopOverView_->setContentSize(kPopoverContentSize);
    }
    CGRect anchor = sender.bounds();
    // The origin moves up by the outset and the height grows by twice as much, so the gap is the
    // same above and below the button.
    anchor.origin.y -= kPopoverAnchorOutset;
    anchor.size.height += 2 * kPopoverAnchorOutset;
    // The popover is placed in the window's coordinates, so the anchor is converted from the
    // button's own.
    webViewPopOverView_->showWithRect(sender.convertRectToView(anchor, applicationWindow()));
}

NSInteger BaseViewController_iPhone::numberOfRowsInPopoverView(PopoverView& /*popoverView*/) { return kPopoverRowCount; }

CGFloat BaseViewController_iPhone::heightForRowAtIndex(PopoverView& /*popoverView*/, NSInteger /*row*/) {
    return kPopoverRowHeight;
}

// The row views are buttons without an action; a choice arrives in didSelectRowAtIndex(). Both
// methods go by the same row constants, so reordering those keeps title and action together.
std::shared_ptr<UIView> BaseViewController_iPhone::viewForRowAtIndex(PopoverView& popoverView, NSInteger row) {
    std::string title;
    std::string icon;
    switch (row) {
        case kRowShoppingCart: title = "ShoppingCart", icon = "icon_more_shopcar"; break;
        case kRowShare: title = "Share", icon = "icon_more_share"; break;
        case kRowSearch: title = "Search", icon = "icon_more_search"; break;
        case kRowScan: title = "Scan", icon = "icon_more_scan"; break;
        case kRowHome: title = goodsSourceType() == kMallMode ? "Home" : "MolvaneToHome", icon = "icon_more_home"; break;
        default: break;
    }
    // An unknown row skips the text lookup and gets a blank button of the same size.
    auto button = Addition::buttonWithTitle(title.empty() ? std::string() : NSLocalizedString(title),
                                            StyleGuide_iPhone::normalFontStyle(), {}, nullptr);
    // Lets a long translation shrink, down to the minimum scale, before it is cut off at the
    // popover's fixed width.
    button->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    button->titleLabel()->setMinimumScaleFactor(kPopoverTitleMinimumScale);
    if (!icon.empty()) button->setImage(UIImage::imageNamed(icon), UIControlStateNormal);
    button->setFrame(CGRectMake(0, 0, popoverView.contentSize().width, kPopoverRowHeight));
    button->setContentEdgeInsets(UIEdgeInsetsMake(0, 10, 0, 10));
    button->setTitleEdgeInsets(UIEdgeInsetsMake(0, 10, 0, 0));
    button->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::Left);
    button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    return button;
}

void BaseViewController_iPhone::popoverViewDidDismiss(PopoverView& /*popoverView*/) {}

void BaseViewController_iPhone::didSelectRowAtIndex(PopoverView& /*popoverView*/, NSInteger row) {
    switch (row) {
        case kRowShoppingCart: openShoppingCart(); break;
        case kRowScan: openScanner(); break;
        case kRowHome: goHome(); break;
        default: break;
    }
}

void BaseViewController_iPhone::openShoppingCart() {
    // Outside the mall mode the row has no effect.
    if (goodsSourceType() != kMallMode) return;
    // The cart of the selected tab's stack; a screen outside the shell uses its own stack.
    std::shared_ptr<UINavigationController> navigation;
    if (const auto shell = tabBarShell())
        navigation = std::dynamic_pointer_cast<UINavigationController>(shell->selectedViewController());
    if (!navigation) navigation = navigationController();
    if (!navigation) return;
    // An open cart is returned to instead of being pushed twice: a stack of list, cart and goods
    // becomes list and cart.
    if (const auto cart = firstOnStack(navigation, "ShoppingCartViewController_iPhone")) {
        navigation->popToViewController(cart, true);
        return;
    }
    const auto cart = makeByName<UIViewController>("ShoppingCartViewController_iPhone");
    if (!cart) return;
    // Has to be set before the push, which reads it to decide whether the tab bar goes away.
    cart->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(cart, true);
}

void BaseViewController_iPhone::openScanner() {
    const auto navigation = navigationController();
    const auto scanner = makeByName<UIViewController>("QRDetectViewController_iPhone");
    // A dynamic_cast of nullptr gives nullptr, so the check below covers both an unknown class and
    // one that is not a ScanningScreen. The raw pointer is borrowed and valid as long as scanner
    // holds the object.
    auto* scanning = dynamic_cast<ScanningScreen*>(scanner.get());
    if (!navigation || !scanning) return;
    // Set before the push, so that the first code found already has a receiver; it arrives in
    // didDetectText().
    scanning->setDetectDelegate(sharedAs<BaseViewController_iPhone>());
    // A store screen on the stack makes this a scan for that store: didDetectText() sends the
    // store code along just in the quick-delivery mode set here.
    if (const auto home = firstOnStack(navigation, "TavioViewController_iPhone")) {
        scanning->setGoodsSourceType(kQuickDeliveryMode);
        const auto* store = dynamic_cast<const StoreHomeScreen*>(home.get());
        // A home screen that does not implement StoreHomeScreen gives an empty code.
        scanning->setStoreCode(store ? store->storeCode() : std::string());
    }
    scanner->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(scanner, true);
}

void BaseViewController_iPhone::goHome() {
    const Value homeLink = Value::dictionary({{"type", Value("home")}});
    // Outside the mall, home is the store screen already on the stack, and popping to it keeps its
    // state. In the mall mode, or when no such screen is found, the link below leads home.
    if (goodsSourceType() != kMallMode) {
        const auto navigation = navigationController();
        if (const auto home = firstOnStack(navigation, "TavioViewController_iPhone")) {
            navigation->popToViewController(home, true);
            return;
        }
    }
    PageManager::sharedManager()->processSpecialLinkWithInfo(homeLink);
}

// A scanned code.

void BaseViewController_iPhone::didDetectText(ScanningScreen& controller, const std::string& text) {
    const auto delegate = AppDelegate::sharedAppDelegate();
    // A guest is not turned away: the lookup goes out with user id 0.
    const int64_t userId = delegate && delegate->checkIsLoginAndShowLogin(false) ? sessionUserId() : 0;
    ProgressHUD_iPhone::showWithTips(NSLocalizedString("LoadingPleaseWait"));

    // Outside the quick-delivery mode the request carries an empty store code, not an absent one.
    // The controller is read here, before the request, because it may be gone when the reply
    // comes.
    const std::string storeCode = controller.goodsSourceType() == kQuickDeliveryMode ? controller.storeCode() : "";
    const CLLocationCoordinate2D coordinate = delegate ? delegate->currentCoordinate() : CLLocationCoordinate2D{};

    const std::weak_ptr<BaseViewController_iPhone> weakSelf = sharedAs<BaseViewController_iPhone>();
    std::weak_ptr<UIResponder> weakScanner;
    // ScanningScreen is a separate interface, so the cast crosses over to the object's UIResponder
    // part to get a weak pointer. If that fails the pointer stays empty and just the handover of
    // the snapshot is skipped.
    if (auto* responder = dynamic_cast<UIResponder*>(&controller)) weakScanner = responder->weak_from_this();
    // The service object goes at once: the request keeps what it needs until the reply. The wait box
    // takes every touch, so it goes on every path, whether or not the screen is still there.
    std::make_shared<GoodsApi>()->goodsDetail(
        userId, std::optional<std::string>(text), std::optional<std::string>(storeCode), coordinate.longitude,
        coordinate.latitude, controller.scanType(),
        [weakSelf, weakScanner, text](const Value& reply) {
            ProgressHUD_iPhone::dismissSharedHUD();
            const auto self = weakSelf.lock();
            if (!self) return;
            // Three outcomes follow: 200 with goods opens the goods screen, 200 without goods
            // shows the message in an alert and scanning resumes once it is dismissed, and another
            // code shows a tip and resumes at once.
            const NSInteger code = reply["code"].integerValue();
            const Value goods = reply["goods"];
            if (code == 200 && goods.isDictionary()) {
                const auto navigation = self->navigationController();
                const auto detail = makeByName<UIViewController>("GoodsDetailViewController_iPhone");
                if (navigation && detail) {
                    if (auto* scanned = dynamic_cast<ScannedGoodsScreen*>(detail.get())) {
                        scanned->setGoodsInfo(goods);
                        scanned->setStoreInfo(reply["store_info"]);
                    }
                    detail->setHidesBottomBarWhenPushed(true);
                    // The stack goes from this screen and the scanner to this screen and the
                    // goods. The goods screen will lie directly on this one, so it needs the
                    // scanner's picture of what was below it, not a picture of the scanner. It is
                    // handed over before the pop takes the scanner off.
                    const auto scanner = std::dynamic_pointer_cast<UIViewController>(weakScanner.lock());
                    const auto* scanning = dynamic_cast<ScanningScreen*>(scanner.get());
                    auto* detailScreen = dynamic_cast<BaseViewController_iPhone*>(detail.get());
                    if (scanning && detailScreen && navigation->topViewController() == scanner)
                        detailScreen->setPreviousControllerImage(scanning->previousControllerImage());
                    // The scanner leaves without animation, so a single transition is seen, and
                    // going back from the goods leads here rather than to the camera.
                    navigation->popToViewController(self, false);
                    navigation->pushViewController(detail, true);
                } else {
                    // Without a goods screen to go to, the scanner goes on.
                    self->continueToScan();
                }
                // Runs after either branch, so a recognised code enters the history even when no
                // goods screen could be made.
                self->recordScan(text, goods);
            } else if (code == 200) {
                const auto alert = AlertView_iPhone::alertView();
                alert->setAlertViewType(1);
                alert->setMessage(reply["message"].stringValue());
                alert->addButtonWithTitle(NSLocalizedString("Confirm"));
                alert->setDelegate(self);
                // The tag lets didDismissWithButtonIndex() tell this alert from others that have
                // the same delegate.
                alert->setTag(kScanAlertTag);
                alert->show();
            } else {
                TipsHUD_iPhone::showWithTips(reply["message"].stringValue(), TipsHUD_iPhone::kTipsTypeWarning);
                self->continueToScan();
            }
        },
        [weakSelf](const NSError&) {
            ProgressHUD_iPhone::dismissSharedHUD();
            if (const auto self = weakSelf.lock()) self->continueToScan();
        });
}

// Builds the record in two layers: the goods found, as additional data, inside the scan with its
// raw text, time and user.
void BaseViewController_iPhone::recordScan(const std::string& content, const Value& goods) {
    auto found = std::make_shared<ScanGoodsEntity>();
    found->setGoodsId(goods["goods_id"].longLongValue());
    found->setGoodsName(goods["goods_name"].stringValue());
    found->setImageUrl(firstSkuImage(goods));
    auto record = std::make_shared<ScanHistoryEntity>();
    record->setAdditionalData(std::move(found));
    record->setContent(content);
    // Seconds since 1970 as text with six decimals: 12.5 would become "12.500000".
    record->setDate(NSString::stringWithFormat("%f", NSDate::date().timeIntervalSince1970));
    // Read again rather than taken from the lookup: a scan made while signed out is kept under whoever
    // the stored session names.
    record->setUserId(sessionUserId());
    // A failed write leaves the scan out of the history; the goods screen is already open.
    ScanHistoryDao::dao()->insertScanHistory(record);
}

// The button does not matter, since every dismissal of the scan alert ends the wait; alerts with
// another tag are ignored.
void BaseViewController_iPhone::didDismissWithButtonIndex(AlertView_iPhone& alertView, NSInteger /*buttonIndex*/) {
    if (alertView.tag() == kScanAlertTag) continueToScan();
}

// Clears the detecting state of the scanner, which is found again by class rather than remembered.
// If the person has left it meanwhile, the null passes through the cast and nothing happens.
void BaseViewController_iPhone::continueToScan() {
    const auto scanner = firstOnStack(navigationController(), "QRDetectViewController_iPhone");
    if (auto* scanning = dynamic_cast<ScanningScreen*>(scanner.get())) scanning->setIsDetecting(false);
}
