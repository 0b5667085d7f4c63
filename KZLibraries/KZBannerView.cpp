/*
 * Runs a strip of three copies of the items in one scroll view, creating pages only near the
 * current slot. Timer turns, drags and dot row taps all move the content offset.
 * scrollViewDidScroll turns that offset into scrollPageIndex_, refreshes the dots and loads the
 * neighbouring pages, and recentre then moves a settled scroll back into the middle copy.
 * pageList_ holds 3n entries for n items, so dataSource_ and pageList_ have to change together, as
 * setDataSource does. The timer is a chain of single delayed calls, each tick scheduling the next.
 */
#include "KZLibraries/KZBannerView.h"

#include <cmath>
#include <cstdlib>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/Additions/UIImage+KZLibraries.h"
#include "KZLibraries/Additions/UIView+KZLibraries.h"
#include "KZLibraries/KZBannerInfo.h"
#include "KZLibraries/KZBannerViewDelegate.h"
#include "KZLibraries/KZImageView.h"
#include "KZLibraries/KZPageControlDots.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSURL.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"

namespace {

// Pages this many slots or fewer from a loaded slot are kept.
constexpr NSInteger kKeptSlotDistance = 2;

}  // namespace

// The dot row starts 30 points above the bottom edge and is 20 high, which leaves 10 points below
// it; the flexible top margin keeps that gap when the banner's height changes.
void KZBannerView::initWithFrame(CGRect frame) {
    KZView::initWithFrame(frame);
    const CGRect box = bounds();
    pageControlRect_ = CGRectMake(0, box.size.height - 30, box.size.width, 20);
    const auto me = sharedAs<KZBannerView>();

    scrollView_ = make<UIScrollView>(&UIScrollView::initWithFrame, box);
    scrollView_->setPagingEnabled(true);
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    scrollView_->setScrollsToTop(false);
    scrollView_->setExclusiveTouch(true);
    scrollView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    scrollView_->setDelegate(std::weak_ptr<UIScrollViewDelegate>(me));
    addSubview(scrollView_);

    pageControl_ = make<UIView>(&UIView::initWithFrame, pageControlRect_);
    pageControl_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    pageControl_->setUserInteractionEnabled(pageControlEnabled_);
    addSubview(pageControl_);
    // The handler captures a plain this on purpose: a shared pointer would let the banner keep
    // itself alive through its own pageControlTap_.
    pageControlTap_ = std::make_shared<UITapGestureRecognizer>(
        std::weak_ptr<void>(me), [this](UIGestureRecognizer& recognizer) { pageControlAction(recognizer); });
    pageControl_->addGestureRecognizer(pageControlTap_);

    // The first turn comes a full delay after creation.
    scheduleTimerTick();
}

// scrollView() hands out shared ownership, so the scroll view can outlive the banner and must not
// keep it as delegate.
KZBannerView::~KZBannerView() {
    cancelTimerTick();
    scrollView_->setDelegate(std::weak_ptr<UIScrollViewDelegate>());
}

// Items and slots -----------------------------------------------------------------------------------

NSInteger KZBannerView::itemIndex(NSInteger slot) const {
    // The second addition and modulo handle negative slots, for which C++ gives a negative
    // remainder: with 3 items, slot -1 gives -1 + 3 = 2, the last item, and slot 7 gives 1.
    const NSInteger n = itemCount();
    if (n == 0) return 0;
    return ((slot % n) + n) % n;
}

CGFloat KZBannerView::pageWidth() const { return scrollView_->bounds().size.width; }

void KZBannerView::scrollToSlot(NSInteger slot, bool animated) {
    scrollView_->setContentOffset(CGPointMake(pageWidth() * static_cast<CGFloat>(slot), 0), animated);
}

void KZBannerView::setDataSource(std::vector<std::shared_ptr<KZBannerInfo>> dataSource) {
    // This compares pointers, not contents: new KZBannerInfo objects with equal fields count as
    // new items and rebuild the strip. On a match the timer and the scroll position stay as they
    // are.
    if (dataSource == dataSource_) {
        changePageControlForIndex(itemIndex(scrollPageIndex_));
        return;
    }
    const bool wasAutoScroll = autoScroll_;
    // Switching off here and back on at the end is what restarts the wait, because setAutoScroll
    // ignores a value it already has. It also revives a chain that had ended for lack of items.
    setAutoScroll(false);
    dataSource_ = std::move(dataSource);
    const NSInteger n = itemCount();
    // Slot n is the first item in the middle copy. It is stored before the scroll below, so that
    // scrollViewDidScroll finds the slot already current and does nothing.
    scrollPageIndex_ = n;
    pageList_.assign(static_cast<size_t>(3 * n), nullptr);
    KZLibraries::removeAllSubviews(*scrollView_);
    KZLibraries::removeAllSubviews(*pageControl_);
    const CGSize page = scrollView_->bounds().size;
    scrollView_->setContentSize(CGSizeMake(page.width * static_cast<CGFloat>(3 * n), page.height));
    scrollToSlot(n, false);
    changePageControlForIndex(0);
    applyItemCount();
    loadPagesAroundCurrentSlot();
    setAutoScroll(wasAutoScroll);
}

// Each line acts only while its setting is on. With the setting off, the setter has already hidden
// the row or stopped scrolling, and the item count must not undo that.
void KZBannerView::applyItemCount() {
    const NSInteger n = itemCount();
    if (pageControlVisible_) pageControl_->setHidden(n < 2);
    if (scrollEnabled_) scrollView_->setScrollEnabled(n > 1);
}

// Each call also drops the pages more than two slots from its own index, so together they leave
// just these three: around slot 4 of 9, the calls keep 1 to 5, 2 to 6 and 3 to 7, which have 3 to
// 5 in common.
void KZBannerView::loadPagesAroundCurrentSlot() {
    loadPageAtIndex(scrollPageIndex_ - 1);
    loadPageAtIndex(scrollPageIndex_);
    loadPageAtIndex(scrollPageIndex_ + 1);
}

void KZBannerView::loadPageAtIndex(NSInteger index) {
    const NSInteger slots = static_cast<NSInteger>(pageList_.size());
    // Callers pass neighbours without checking them, so -1 or 3n can arrive here. Without items
    // the strip has no slots and every index is turned away.
    if (index < 0 || index >= slots) return;
    const CGSize size = scrollView_->bounds().size;
    auto& page = pageList_[static_cast<size_t>(index)];
    if (!page) {
        page = make<KZImageView>(&KZImageView::initWithFrame, scrollView_->bounds());
        page->setBeforeContentMode(loadFailedContentMode_);
        page->setEndContentMode(UIViewContentMode::ScaleAspectFill);
        // The tag is the item's index, not the slot. It is what bannerTapAction reports, and it
        // stays right when recentre moves the page to another copy of the same item.
        page->setTag(itemIndex(index));
        page->setUserInteractionEnabled(true);
        page->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>(
            std::weak_ptr<void>(sharedAs<KZBannerView>()),
            [this](UIGestureRecognizer& recognizer) { bannerTapAction(recognizer); }));
        scrollView_->addSubview(page);
        const auto& info = dataSource_[static_cast<size_t>(itemIndex(index))];
        // A null item is treated as one with an empty address, and an address that can't be
        // encoded leads to a request without a URL.
        const auto encoded = KZLibraries::utf8StringEncoding(info ? info->imageUrl() : std::string());
        page->setImageWithURL(encoded ? NSURL::URLWithString(*encoded) : std::nullopt,
                              loadFailedImageName_ ? UIImage::imageNamed(*loadFailedImageName_) : nullptr);
    }
    // The frame is set for existing pages too; layoutSubviews relies on this to fit them to a new
    // size.
    page->setFrame(CGRectMake(size.width * static_cast<CGFloat>(index), 0, size.width, size.height));
    for (NSInteger slot = 0; slot < slots; ++slot) {
        auto& other = pageList_[static_cast<size_t>(slot)];
        if (!other || std::abs(slot - index) <= kKeptSlotDistance) continue;
        // The scroll view and pageList_ each hold the page, so both have to let go before it can
        // be freed.
        other->removeFromSuperview();
        other.reset();
    }
}

// Dots -------------------------------------------------------------------------------------------------

std::shared_ptr<UIImage> KZBannerView::currentDotImage() const {
    if (pageIndicatorHighlightedImageName_) return UIImage::imageNamed(*pageIndicatorHighlightedImageName_);
    return KZLibraries::imageWithSolidColor(UIColor::whiteColor(), CGSizeMake(8, 8), 0.2);
}

std::shared_ptr<UIImage> KZBannerView::inactiveDotImage() const {
    if (pageIndicatorImageName_) return UIImage::imageNamed(*pageIndicatorImageName_);
    return KZLibraries::imageWithSolidColor(UIColor::whiteColor(), CGSizeMake(8, 8), 1.0);
}

// The dot images are looked up on each call, so an indicator name set later shows at the next
// refresh of the row.
void KZBannerView::changePageControlForIndex(NSInteger index) {
    KZPageControlDots::changePageControlForIndex(*pageControl_, itemCount(), index, currentDotImage(),
                                                 inactiveDotImage());
}

// Settings ---------------------------------------------------------------------------------------------

void KZBannerView::setScrollEnabled(bool enabled) {
    if (enabled == scrollEnabled_) return;
    scrollEnabled_ = enabled;
    scrollView_->setScrollEnabled(enabled && itemCount() > 1);
}

void KZBannerView::setAutoScroll(bool autoScroll) {
    if (autoScroll == autoScroll_) return;
    autoScroll_ = autoScroll;
    cancelTimerTick();
    if (autoScroll_) scheduleTimerTick();
}

void KZBannerView::setDelay(double delay) {
    if (delay == delay_) return;
    delay_ = delay;
    restartTimedPaging();
}

// When timed paging is off, both calls change nothing. During a drag it is off as well, and a new
// delay then counts from the end of the drag.
void KZBannerView::restartTimedPaging() {
    const bool wasAutoScroll = autoScroll_;
    setAutoScroll(false);
    setAutoScroll(wasAutoScroll);
}

void KZBannerView::setPageControlVisible(bool visible) {
    if (visible == pageControlVisible_) return;
    pageControlVisible_ = visible;
    pageControl_->setHidden(!visible || itemCount() < 2);
}

void KZBannerView::setPageControlEnabled(bool enabled) {
    if (enabled == pageControlEnabled_) return;
    pageControlEnabled_ = enabled;
    pageControl_->setUserInteractionEnabled(enabled);
}

void KZBannerView::setPageControlRect(CGRect rect) {
    if (CGRectEqualToRect(rect, pageControlRect_)) return;
    pageControlRect_ = rect;
    pageControl_->setFrame(rect);
}

// Layout and scrolling ---------------------------------------------------------------------------------

void KZBannerView::layoutSubviews() {
    KZView::layoutSubviews();
    const NSInteger n = itemCount();
    const CGSize page = scrollView_->bounds().size;
    scrollView_->setContentSize(CGSizeMake(page.width * static_cast<CGFloat>(3 * n), page.height));
    // The offset depends on the page width, so it is worked out again from the slot: at slot 4, a
    // width going from 320 to 375 moves it from 1280 to 1500.
    scrollToSlot(scrollPageIndex_, false);
    changePageControlForIndex(itemIndex(scrollPageIndex_));
    applyItemCount();
    loadPagesAroundCurrentSlot();
}

void KZBannerView::scrollViewDidScroll(UIScrollView& scrollView) {
    const CGFloat width = scrollView.bounds().size.width;
    // A zero width would make the division below meaningless, and without items there is no slot
    // to show.
    if (width <= 0 || itemCount() == 0) return;
    // Rounds to the nearest page, so the slot changes halfway: at width 320, offset 1100 gives
    // floor(2.94) + 1 = 3 and offset 1120 gives 3 + 1 = 4. An offset of -200 gives -1, a slot
    // outside the strip.
    const NSInteger slot = static_cast<NSInteger>(std::floor((scrollView.contentOffset().x - width / 2) / width)) + 1;
    if (slot == scrollPageIndex_) return;
    scrollPageIndex_ = slot;
    changePageControlForIndex(itemIndex(slot));
    loadPagesAroundCurrentSlot();
}

void KZBannerView::scrollViewWillBeginDragging(UIScrollView& /*scrollView*/) {
    // Remembers the setting first, because the next line overwrites it; a banner with timed paging
    // off therefore stays off after the drag.
    isTimerPaused_ = autoScroll_;
    setAutoScroll(false);
}

void KZBannerView::scrollViewDidEndDragging(UIScrollView& /*scrollView*/, bool /*willDecelerate*/) {
    setAutoScroll(isTimerPaused_);
}

void KZBannerView::scrollViewDidEndDecelerating(UIScrollView& /*scrollView*/) { recentre(); }

void KZBannerView::scrollViewDidEndScrollingAnimation(UIScrollView& /*scrollView*/) { recentre(); }

void KZBannerView::recentre() {
    const NSInteger n = itemCount();
    const NSInteger slot = scrollPageIndex_;
    if (n == 0 || (slot >= n && slot < 2 * n)) return;
    // The same item in the middle copy: with 3 items, slot 6 goes to 3 and slot 2 goes to 5.
    const NSInteger target = n + itemIndex(slot);
    const bool slotInStrip = slot >= 0 && slot < static_cast<NSInteger>(pageList_.size());
    // The page moves along with its picture, so the jump shows the same content and needs no new
    // load. The target can already have a page when the copies are close: with 2 items, slot 5
    // goes to 3, only two slots away.
    if (slotInStrip && pageList_[static_cast<size_t>(slot)]) {
        auto page = std::move(pageList_[static_cast<size_t>(slot)]);
        // A page left at the target would stay in the scroll view with nothing pointing at it.
        if (auto& stale = pageList_[static_cast<size_t>(target)]) {
            stale->removeFromSuperview();
            stale.reset();
        }
        CGRect frame = page->frame();
        frame.origin.x = pageWidth() * static_cast<CGFloat>(target);
        page->setFrame(frame);
        pageList_[static_cast<size_t>(target)] = std::move(page);
    }
    // The jump is not animated. scrollViewDidScroll picks up the new offset, makes the target the
    // current slot and loads its neighbours.
    scrollToSlot(target, false);
}

// Timed paging -----------------------------------------------------------------------------------------

void KZBannerView::scheduleTimerTick() {
    // Not retained by the run loop: the destructor cancels the call, so `this` is alive whenever it runs.
    NSRunLoop::mainRunLoop().performAfterDelay(this, delay_, [this] {
        // Locking gives null once the last owner is gone; otherwise keep holds the banner alive
        // until the tick is done.
        const auto keep = weak_from_this().lock();
        if (keep) timerTick();
    });
}

void KZBannerView::cancelTimerTick() { NSRunLoop::mainRunLoop().cancelPreviousPerformRequestsWithTarget(this); }

void KZBannerView::timerTick() {
    const NSInteger n = itemCount();
    // Returning without scheduling ends the chain, although autoScroll_ stays true.
    if (n <= 1) return;
    if (isViewControllerOnTop() && reachesIntoKeyWindow()) {
        const NSInteger next = scrollPageIndex_ + 1;
        // The dots change as the turn starts. scrollPageIndex_ is left to scrollViewDidScroll,
        // which updates it when the animation passes the halfway point.
        changePageControlForIndex(itemIndex(next));
        scrollToSlot(next, true);
    }
    scheduleTimerTick();
}

std::shared_ptr<UIViewController> KZBannerView::firstViewController() const {
    for (auto responder = nextResponder(); responder; responder = responder->nextResponder()) {
        if (auto controller = std::dynamic_pointer_cast<UIViewController>(responder)) return controller;
    }
    return nullptr;
}

bool KZBannerView::isViewControllerOnTop() const {
    const auto controller = firstViewController();
    // A banner outside any view controller has no screen to be covered, so it keeps turning.
    if (!controller) return true;
    const auto navigation = controller->navigationController();
    if (!navigation) return controller->presentedViewController() == nullptr;
    return navigation->presentedViewController() == nullptr && navigation->topViewController() == controller;
}

bool KZBannerView::reachesIntoKeyWindow() const {
    const auto keyWindow = UIApplication::sharedApplication()->keyWindow();
    if (!keyWindow) return true;
    const CGRect shown = convertRectToView(bounds(), keyWindow);
    // Only the vertical position counts, and touching an edge is enough: a banner 200 high still
    // turns at y = -200, but not at -201.
    return CGRectGetMaxY(shown) >= 0 && CGRectGetMinY(shown) <= keyWindow->bounds().size.height;
}

// Taps -------------------------------------------------------------------------------------------------

void KZBannerView::bannerTapAction(UIGestureRecognizer& recognizer) {
    const auto page = recognizer.view();
    if (!page) return;
    if (auto delegate = this->delegate()) delegate->didSelectBannerAtIndex(*this, page->tag());
}

void KZBannerView::pageControlAction(UIGestureRecognizer& recognizer) {
    if (dataSource_.empty()) return;
    // Restarts the wait so that a timed turn doesn't follow right after the tap.
    restartTimedPaging();
    const CGPoint at = recognizer.locationInView(pageControl_);
    // A tap in the left half of the row goes back one page, any other goes forward, whichever dot
    // was hit.
    const bool back = at.x < pageControl_->bounds().size.width / 2;
    scrollToSlot(scrollPageIndex_ + (back ? -1 : 1), true);
}
