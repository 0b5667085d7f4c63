/*
 * Adds pull-down refresh and show-more to a scroll view, with the settings stored as associated
 * values and the header and footer found again by tag on each call. detectScrolling runs at each
 * scroll step, updates the header during a pull and starts show-more near the bottom.
 * detectDragging runs on release, opens the top inset and tells the delegate once that animation
 * has finished. refreshCompleted and showMoreCompleted close the two cycles. A view is made when
 * its feature is switched on, so its class name has to be set before that.
 */
#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"

#include "KZLibraries/KZRefreshViewClass.h"
#include "KZLibraries/KZRefreshViewDelegate.h"
#include "KZLibraries/KZScrollViewDelegate.h"
#include "KZLibraries/KZShowMoreViewClass.h"
#include "KZLibraries/KZShowMoreViewDelegate.h"
#include "platform/device/Reachability.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIScrollView.h"

namespace KZLibraries {
namespace {

// Seconds the top inset takes to open and to close. kTouchesRefusedWhileHeaderGoes is also 0.5, so
// touches come back about when the closing animation ends.
constexpr double kInsetAnimationDuration = 0.5;
// After a refresh the header waits this long in view before it goes, when it was held in view.
constexpr double kHeaderHoldAfterRefresh = 1.0;
// Touches stay refused this long once the header starts going.
constexpr double kTouchesRefusedWhileHeaderGoes = 0.5;

// There is no nil check as in className, so the NO default rests on boolValue of a value that was
// not set.
bool flag(const UIScrollView& scrollView, const std::string& key) {
    return scrollView.associatedValue(key).boolValue();
}

void setFlag(UIScrollView& scrollView, const std::string& key, bool on) {
    scrollView.setAssociatedValue(key, Value(NSString::stringWithFormat("%d", on ? 1 : 0)));
}

// Only a missing value gives the fallback; a stored empty name comes back as it is.
std::string className(const UIScrollView& scrollView, const std::string& key, const char* fallback) {
    const Value stored = scrollView.associatedValue(key);
    return stored.isNil() ? std::string(fallback) : stored.stringValue();
}

// The name is looked up on each call, so the drag distance follows the current refreshClass, even
// when the attached header was made from another class.
std::shared_ptr<const KZRefreshViewClass> headerClass(const UIScrollView& scrollView) {
    return KZRefreshViewClass::classNamed(refreshClass(scrollView));
}

std::shared_ptr<const KZShowMoreViewClass> footerClass(const UIScrollView& scrollView) {
    return KZShowMoreViewClass::classNamed(showMoreClass(scrollView));
}

// Null when there is no header and also when the tagged view is not a KZRefreshViewDelegate;
// callers then skip the header's messages but still handle inset and delegate.
std::shared_ptr<KZRefreshViewDelegate> header(UIScrollView& scrollView) {
    return std::dynamic_pointer_cast<KZRefreshViewDelegate>(refreshView(scrollView));
}

std::shared_ptr<KZShowMoreViewDelegate> footer(UIScrollView& scrollView) {
    return std::dynamic_pointer_cast<KZShowMoreViewDelegate>(showMoreView(scrollView));
}

std::shared_ptr<KZScrollViewDelegate> listDelegate(const UIScrollView& scrollView) {
    return std::dynamic_pointer_cast<KZScrollViewDelegate>(scrollView.delegate());
}

// A delegate that does not answer counts as loading: nothing may start then.
bool mayStartLoading(UIScrollView& scrollView) {
    const auto delegate = listDelegate(scrollView);
    if (!delegate) return false;
    const auto loading = delegate->scrollViewIsLoading(scrollView);
    return loading.has_value() && !*loading;
}

Reachability& internetMonitor() {
    // Kept for the life of the process: asked on every scroll step, and never torn down at exit
    // behind the monitors' registry.
    static auto* monitor = new std::shared_ptr<Reachability>(Reachability::reachabilityForInternetConnection());
    return **monitor;
}

// The flag is tested first, so the reachability monitor is not even created until a list that
// requires the network asks.
bool heldBackByNetwork(const UIScrollView& scrollView) {
    return networkRequiredToRefresh(scrollView) && internetMonitor().currentReachabilityStatus() == NotReachable;
}

// The footer starts where the content ends: with content 1000 high and a drag distance of 60 it
// covers y 1000 to 1060, the room made by the bottom inset.
void placeFooter(UIScrollView& scrollView, UIView& footerView, CGFloat dragDistance) {
    footerView.setFrame(CGRectMake(0, scrollView.contentSize().height, scrollView.bounds().size.width, dragDistance));
}

// Changes the top alone, because the bottom inset holds the room for the show-more footer.
void setTopInset(UIScrollView& scrollView, CGFloat top) {
    UIEdgeInsets insets = scrollView.contentInset();
    insets.top = top;
    scrollView.setContentInset(insets);
}

}  // namespace

bool pullDownRefreshEnabled(const UIScrollView& scrollView) { return flag(scrollView, kPullDownRefreshKey); }

void setPullDownRefreshEnabled(UIScrollView& scrollView, bool enabled) {
    if (enabled == pullDownRefreshEnabled(scrollView)) return;
    setFlag(scrollView, kPullDownRefreshKey, enabled);
    if (!enabled) {
        // Once removed, the header is no longer found by its tag, so switching on again makes a
        // new one from the class named at that time.
        if (auto view = refreshView(scrollView)) view->removeFromSuperview();
        return;
    }
    const auto cls = headerClass(scrollView);
    auto view = refreshView(scrollView);
    if (!view && cls) {
        view = cls->makeView();
        // The tag is the only link to the view; without it later calls would not find the header
        // and it would get no messages.
        if (view) view->setTag(kRefreshViewTag);
    }
    if (!view) return;
    const CGFloat height = cls ? cls->contentHeight() : 0;
    // A height of 60 gives y -60, so the header's lower edge meets the content's top at 0.
    view->setFrame(CGRectMake(0, -height, scrollView.bounds().size.width, height));
    if (!view->superview()) scrollView.addSubview(view);
}

bool pullUpShowMoreEnabled(const UIScrollView& scrollView) { return flag(scrollView, kPullUpShowMoreKey); }

void setPullUpShowMoreEnabled(UIScrollView& scrollView, bool enabled) {
    // Without a check for change, calling this again with true places the footer anew for a
    // changed width or content height.
    setFlag(scrollView, kPullUpShowMoreKey, enabled);
    UIEdgeInsets insets = scrollView.contentInset();
    if (!enabled) {
        if (auto view = showMoreView(scrollView)) view->removeFromSuperview();
        insets.bottom = 0;
        scrollView.setContentInset(insets);
        return;
    }
    const auto cls = footerClass(scrollView);
    auto view = showMoreView(scrollView);
    if (!view && cls) {
        view = cls->makeView();
        if (view) view->setTag(kShowMoreViewTag);
    }
    // Without a registered class the distance is 0, so no room is made at the bottom.
    const CGFloat dragDistance = cls ? cls->dragDistance() : 0;
    if (view) placeFooter(scrollView, *view, dragDistance);
    insets.bottom = dragDistance;
    scrollView.setContentInset(insets);
    if (view && !view->superview()) scrollView.addSubview(view);
}

bool networkRequiredToRefresh(const UIScrollView& scrollView) {
    return flag(scrollView, kNetworkRequiredToRefreshKey);
}

void setNetworkRequiredToRefresh(UIScrollView& scrollView, bool required) {
    if (required == networkRequiredToRefresh(scrollView)) return;
    setFlag(scrollView, kNetworkRequiredToRefreshKey, required);
}

std::string refreshClass(const UIScrollView& scrollView) {
    return className(scrollView, kRefreshClassKey, "KZPullDownRefreshView");
}

void setRefreshClass(UIScrollView& scrollView, const std::string& name) {
    // Naming the default while nothing is stored stores nothing; the key stays unset.
    if (name == refreshClass(scrollView)) return;
    scrollView.setAssociatedValue(kRefreshClassKey, Value(name));
}

std::string showMoreClass(const UIScrollView& scrollView) {
    return className(scrollView, kShowMoreClassKey, "KZPullUpShowMoreView");
}

void setShowMoreClass(UIScrollView& scrollView, const std::string& name) {
    if (name == showMoreClass(scrollView)) return;
    scrollView.setAssociatedValue(kShowMoreClassKey, Value(name));
}

void detectScrolling(UIScrollView& scrollView) {
    if (heldBackByNetwork(scrollView)) return;
    const CGPoint offset = scrollView.contentOffset();

    if (pullDownRefreshEnabled(scrollView)) {
        // A running load ends the whole step, show-more included, so the two kinds of load do not
        // overlap. The same test further down serves lists that have pull-down refresh off.
        if (!mayStartLoading(scrollView)) return;
        const auto cls = headerClass(scrollView);
        if (cls && offset.y < 0) {
            if (auto view = header(scrollView)) {
                // With a drag distance of 60, an offset of -40 calls canRefresh, while -60 and -75
                // call willRefresh.
                if (offset.y > -cls->dragDistance()) view->canRefresh();
                else view->willRefresh();
            }
        }
    }

    if (!pullUpShowMoreEnabled(scrollView)) return;
    if (!mayStartLoading(scrollView)) return;
    const auto cls = footerClass(scrollView);
    if (!cls) return;
    // Content 1000 high, a drag distance of 60 and a view 480 high give 460: there the view's
    // lower edge is at 940, 60 short of the end. Content only 300 high gives -240, so show-more is
    // already due at offset 0.
    const CGFloat trigger = scrollView.contentSize().height - cls->dragDistance() - scrollView.bounds().size.height;
    if (offset.y >= trigger) {
        // The footer starts before the delegate is told, so a delegate that calls
        // showMoreCompleted at once still leaves it stopped. The delegate must answer
        // scrollViewIsLoading with true from then on, or the next scroll step past the trigger
        // asks again.
        if (auto view = footer(scrollView)) view->startLoading();
        if (auto delegate = listDelegate(scrollView)) delegate->scrollViewDidShowMore(scrollView);
    }
    // Placed last and on steps short of the trigger too, so the footer follows content that has
    // grown, even during the delegate call above.
    if (auto view = showMoreView(scrollView)) placeFooter(scrollView, *view, cls->dragDistance());
}

void detectDragging(UIScrollView& scrollView) {
    if (heldBackByNetwork(scrollView)) return;
    if (scrollView.isDragging() || !pullDownRefreshEnabled(scrollView)) return;
    if (!mayStartLoading(scrollView)) return;
    const auto cls = headerClass(scrollView);
    if (!cls) return;

    const CGPoint offset = scrollView.contentOffset();
    // The limit matches detectScrolling: with a distance of 60, a release at -59 cancels and one
    // at exactly -60 refreshes.
    if (offset.y > -cls->dragDistance()) {
        if (auto view = header(scrollView)) view->cancelRefresh();
        return;
    }

    // Weak, so that a pending animation does not keep a discarded list alive; the callback does
    // nothing when the list is gone or the animation was cut short.
    const std::weak_ptr<UIScrollView> weakScrollView = scrollView.sharedAs<UIScrollView>();
    UIView::beginAnimations(kStartRefreshLoadingAnimation);
    UIView::setAnimationDuration(kInsetAnimationDuration);
    UIView::setAnimationCurve(UIViewAnimationCurve::EaseInOut);
    UIView::setAnimationDidStopCallback([weakScrollView](const std::string&, bool finished) {
        const auto target = weakScrollView.lock();
        if (!finished || !target) return;
        if (auto delegate = listDelegate(*target)) delegate->scrollViewDidRefresh(*target);
        if (auto view = header(*target)) view->inRefresh();
    });
    // The inset has to change between beginAnimations and commitAnimations to be animated with the
    // settings above.
    setTopInset(scrollView, cls->dragDistance());
    // From system 8 on, a new inset would move the content at once; keep it where the finger left it.
    if (NSString::floatValue(UIDevice::currentDevice()->systemVersion()) >= 8) scrollView.setContentOffset(offset);
    UIView::commitAnimations();
}

void refreshCompleted(UIScrollView& scrollView) {
    if (!pullDownRefreshEnabled(scrollView)) return;
    // Applies to the whole application and is paired with endIgnoringInteractionEvents in finish.
    // Each path below must reach finish, or touches stay refused.
    UIApplication::sharedApplication()->beginIgnoringInteractionEvents();
    if (auto view = header(scrollView)) view->endRefresh();

    // Holds the scroll view strongly, unlike the callback in detectDragging, so it still exists
    // when a delayed finish runs.
    auto finish = [target = scrollView.sharedAs<UIScrollView>()] {
        // Counted from finish: touches are refused for 0.5 s when it runs at once, and for 1.0 +
        // 0.5 = 1.5 s when the header was held.
        DispatchQueue::main()->after(kTouchesRefusedWhileHeaderGoes,
                                     [] { UIApplication::sharedApplication()->endIgnoringInteractionEvents(); });
        NSUserDefaults::standardUserDefaults()->setDouble(NSDate::date().timeIntervalSince1970, kLastRefreshDateKey);
        UIView::beginAnimations(kStopRefreshLoadingAnimation);
        UIView::setAnimationDuration(kInsetAnimationDuration);
        UIView::setAnimationCurve(UIViewAnimationCurve::EaseInOut);
        setTopInset(*target, 0);
        UIView::commitAnimations();
        // Puts the header back into the state detectScrolling gives it for a short pull, ready for
        // the next one.
        if (auto view = header(*target)) view->canRefresh();
    };
    // A top inset of 0 means the header is not held open, as when the screen started the load
    // without a pull, so finish runs before this call returns.
    if (scrollView.contentInset().top == 0) finish();
    else DispatchQueue::main()->after(kHeaderHoldAfterRefresh, std::move(finish));
}

void showMoreCompleted(UIScrollView& scrollView) {
    const auto view = showMoreView(scrollView);
    if (!view) return;
    // The cast guards the message alone; a footer of another type is still moved below.
    if (auto loading = std::dynamic_pointer_cast<KZShowMoreViewDelegate>(view)) loading->stopLoading();
    CGRect frame = view->frame();
    // The content size must already include the new items: if it grew from 1000 to 1600, the
    // footer moves to y 1600 and keeps its width and height.
    frame.origin.y = scrollView.contentSize().height;
    view->setFrame(frame);
}

std::shared_ptr<UIView> refreshView(UIScrollView& scrollView) { return scrollView.viewWithTag(kRefreshViewTag); }

std::shared_ptr<UIView> showMoreView(UIScrollView& scrollView) { return scrollView.viewWithTag(kShowMoreViewTag); }

}  // namespace KZLibraries
