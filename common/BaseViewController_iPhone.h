#pragma once

#include <memory>
#include <string>

#include "KZLibraries/KZViewController.h"
#include "common/AlertView_iPhoneDelegate.h"
#include "common/PopoverViewDataSource.h"
#include "common/PopoverViewDelegate.h"
#include "common/QRDetectViewController_iPhoneDelegate.h"
#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/uikit/UIGestureRecognizerDelegate.h"

struct NSNotification;
class CompressedImage;
class PointerLoadingView;
class PopoverView;
class UIBarButtonItem;
class UIButton;
class UIControl;
class UIImage;
class UIImageView;
class UIPanGestureRecognizer;
class UIScrollView;
class UITapGestureRecognizer;
class UIView;

// The base of every screen of the application but the scanning screen and the tab bar shell. It gives
// each screen the theme background and bar settings, page views reported under its class name, a
// swipe from the left that drags the screen away over a snapshot of the one below and goes back, a
// floating scroll-to-top button for one scroll view, keyboard hooks heard only while the screen is on
// screen (with tap-to-close), a pointer loading view, a "nothing more" list footer, the "more" bar item
// with its popover of further actions (cart, share, search, scan, home), and the handling of a code
// read by the scanning screen: the goods lookup, the goods screen and the scan history.
//
// Screens of other features are reached by their class names (platform/foundation/Class.h): the cart
// (ShoppingCartViewController_iPhone), the scanner (QRDetectViewController_iPhone, ScanningScreen), the
// goods screen (GoodsDetailViewController_iPhone, ScannedGoodsScreen) and the quick-delivery home
// (TavioViewController_iPhone, StoreHomeScreen). Where one is missing the action stops there; a scan
// whose goods screen is missing resumes scanning and is still kept in the history. The goods service
// (GoodsApi) and the scan history (ScanHistoryDao) are called directly. Made with make(); main thread
// only.
class BaseViewController_iPhone : public KZViewController,
                                  public UIGestureRecognizerDelegate,
                                  public QRDetectViewController_iPhoneDelegate,
                                  public AlertView_iPhoneDelegate,
                                  public PopoverViewDelegate,
                                  public PopoverViewDataSource {
public:
    static constexpr double kAnimationDuration = 0.3;
    // A swipe released at least this fast (points per second) goes back, at most its negative stays;
    // in between, the distance decides at half the screen's width.
    static constexpr CGFloat kSwipeBackVelocity = 300;
    static constexpr CGFloat kScrollToTopMargin = 25;
    static constexpr CGFloat kNoMoreViewHeight = 44;
    static constexpr CGFloat kPopoverRowHeight = 40;
    static constexpr NSInteger kPopoverRowCount = 4;
    static constexpr CGSize kPopoverContentSize{100, 200};
    // The "more" button's rectangle grows by this above and below before the popover is placed.
    static constexpr CGFloat kPopoverAnchorOutset = 15;
    static constexpr CGFloat kPopoverTitleMinimumScale = 0.7142857142857143;
    // The alert of a lookup that found no goods; its dismissal resumes scanning.
    static constexpr NSInteger kScanAlertTag = 12999;
    // The popover's rows.
    static constexpr NSInteger kRowShoppingCart = 0;
    static constexpr NSInteger kRowShare = 1;
    static constexpr NSInteger kRowSearch = 2;
    static constexpr NSInteger kRowScan = 3;
    static constexpr NSInteger kRowHome = 4;

    ~BaseViewController_iPhone() override;
    // The scroll-to-top distance: twice the main screen's height.
    void init() override;
    void loadView() override;
    // No platform back button, the theme background, and no bars under the view.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void didReceiveMemoryWarning() override;
    // A change of a value the screen observes; the base observes the "contentOffset" of
    // viewForScrollingToTop.
    virtual void observeValueForKeyPath(const std::string& keyPath, UIScrollView& object, CGPoint oldValue,
                                        CGPoint newValue);

    // Opens the popover of further actions under the control.
    void commonMoreButtonAction(UIControl& sender);
    void backEffectPanGestureRecognizer(UIGestureRecognizer& recognizer);
    // Closes the keyboard.
    virtual void tapGestureAction(UIGestureRecognizer& recognizer);
    void scrollToTopButtonAction(UIControl& sender);
    void keyboardWillShowNotification(const NSNotification& notification);
    void keyboardWillHideNotification(const NSNotification& notification);

    // Every recognizer may begin.
    bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override;
    // The keyboard's tap leaves a touch on a selectable table row to the row.
    bool shouldReceiveTouch(UIGestureRecognizer& recognizer, UITouch& touch) override;

    // The popover: four rows of 40 in the base (cart, share, search, scan); a screen that reports five
    // gets the home row too.
    NSInteger numberOfRowsInPopoverView(PopoverView& popoverView) override;
    CGFloat heightForRowAtIndex(PopoverView& popoverView, NSInteger row) override;
    std::shared_ptr<UIView> viewForRowAtIndex(PopoverView& popoverView, NSInteger row) override;
    void popoverViewDidDismiss(PopoverView& popoverView) override;
    // Cart and scan and home act here; share and search are the subclasses'.
    void didSelectRowAtIndex(PopoverView& popoverView, NSInteger row) override;

    // A code read by the scanner this screen opened: looked up, then the goods screen or the reason.
    void didDetectText(ScanningScreen& controller, const std::string& text) override;
    // The alert of a lookup without goods resumes scanning.
    void didDismissWithButtonIndex(AlertView_iPhone& alertView, NSInteger buttonIndex) override;
    // The first scanner on this screen's navigation stack reads frames again.
    void continueToScan();

    // The back item's action, and what a completed swipe back calls (with nothing). The base pops the
    // screen when it is the top of a stack (animated when a sender is given) and answers YES; a screen
    // whose back ends its own way overrides this. A NO leaves the popping to the swipe.
    virtual bool backButtonAction(UIControl* sender);

    // Hooks of the keyboard while the listeners are on: the keyboard's frame at the start and at the
    // end (screen coordinates), the duration and the animation curve. Empty in the base.
    virtual void keyboardWillShowFromRect(CGRect fromRect, CGRect toRect, double duration, NSInteger curve);
    virtual void keyboardWillHideFromRect(CGRect fromRect, CGRect toRect, double duration, NSInteger curve);

    // The pointer loading view in the middle of the screen's view; one at a time.
    void showLoading();
    // Fades it out and removes it, which stops it.
    void hideLoading();
    // A new list footer, as wide as the view and 44 high, saying that there is nothing more.
    std::shared_ptr<UIView> noMoreView();
    // A new "more" bar item that opens the popover.
    std::shared_ptr<UIBarButtonItem> moreBarButtonItem();
    // viewForScrollingToTop scrolls to its top, animated.
    virtual void scrollToTop();

    // The snapshot of the screen underneath; while there is one the screen can be swiped back. Kept
    // deflated: a stack of screens would otherwise hold a screen's bitmap each for a swipe that seldom
    // comes. The picture is whole again while a swipe shows it, or while anyone holds it.
    std::shared_ptr<UIImage> previousControllerImage() const;
    void setPreviousControllerImage(const std::shared_ptr<UIImage>& image);
    const std::shared_ptr<CompressedImage>& previousControllerSnapshot() const { return previousControllerSnapshot_; }
    void setPreviousControllerSnapshot(std::shared_ptr<CompressedImage> snapshot);
    // The snapshot of this screen for the next one pushed on top (kept by root screens), kept as above.
    // A snapshot that is due is taken when it is asked for.
    std::shared_ptr<UIImage> currentControllerImage();
    void setCurrentControllerImage(const std::shared_ptr<UIImage>& image);
    const std::shared_ptr<CompressedImage>& currentControllerSnapshot();
    // Makes the snapshot due: it is taken of the view when it is next asked for, or as this screen
    // starts to disappear, whichever comes first. A root screen appears before its content has come,
    // and a picture taken then would slide in as an empty page under the next screen's swipe back;
    // taken as the screen is left, it shows what the member last saw. Until then the screen keeps the
    // snapshot it had.
    void setCurrentControllerImageDue(const std::shared_ptr<UIView>& view);
    // The scroll view whose content offset shows and hides the scroll-to-top button.
    const std::shared_ptr<UIScrollView>& viewForScrollingToTop() const { return viewForScrollingToTop_; }
    void setViewForScrollingToTop(std::shared_ptr<UIScrollView> scrollView);
    // The vertical content offset from which the button shows.
    double distanceForScrollingToTop() const { return distanceForScrollingToTop_; }
    void setDistanceForScrollingToTop(double distance) { distanceForScrollingToTop_ = distance; }
    bool keyboardEventListenersEnabled() const { return keyboardEventListenersEnabled_; }
    void setKeyboardEventListenersEnabled(bool enabled);
    // The loading view while shown.
    const std::shared_ptr<PointerLoadingView>& loadingView() const { return loadingView_; }

    // The parts the base made, for screens that arrange around them.
    const std::shared_ptr<PopoverView>& popoverView() const { return webViewPopOverView_; }
    const std::shared_ptr<UIButton>& scrollToTopButton() const { return scrollToTopButton_; }
    bool isScrollToTopButtonHidden() const { return isScrollToTopButtonHidden_; }
    const std::shared_ptr<UIPanGestureRecognizer>& panGestureRecognizer() const { return panGestureRecognizer_; }
    const std::shared_ptr<UITapGestureRecognizer>& tapGestureRecognizer() const { return tapGestureRecognizer_; }

private:
    // The view that moves during a swipe back: the tab bar controller's, else the navigation
    // controller's.
    std::shared_ptr<UIView> swipeContainer();
    void finishSwipeBack(bool goBack);
    void removeSwipeViews();
    void placeScrollToTopButton();
    void removeTapGestureRecognizer();
    void takeDueSnapshot();
    void openShoppingCart();
    void openScanner();
    void goHome();
    void recordScan(const std::string& content, const Value& goods);

    std::shared_ptr<CompressedImage> previousControllerSnapshot_;
    std::shared_ptr<CompressedImage> currentControllerSnapshot_;
    std::weak_ptr<UIView> dueSnapshotView_;   // the shell's view, which the screen does not own
    std::shared_ptr<UIScrollView> viewForScrollingToTop_;
    double distanceForScrollingToTop_ = 0;
    bool keyboardEventListenersEnabled_ = false;
    std::shared_ptr<PointerLoadingView> loadingView_;

    std::shared_ptr<PopoverView> webViewPopOverView_;
    // Shows the snapshot only while a swipe is under way.
    std::shared_ptr<UIImageView> preEffectImageView_;
    std::shared_ptr<UIImageView> backShadowImageView_;
    std::shared_ptr<UIPanGestureRecognizer> panGestureRecognizer_;
    // A swipe back under way: the snapshot is in the container.
    bool isSwipingBack_ = false;
    std::shared_ptr<UIButton> scrollToTopButton_;
    bool isScrollToTopButtonHidden_ = true;
    std::shared_ptr<UITapGestureRecognizer> tapGestureRecognizer_;
    // The listeners were on when the screen went off screen, to be turned on when it comes back.
    bool isKeyboardEventListenersEnabled_ = false;
};
