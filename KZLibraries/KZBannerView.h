#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "KZLibraries/KZView.h"
#include "platform/uikit/UIScrollViewDelegate.h"

class KZBannerInfo;
class KZBannerViewDelegate;
class KZImageView;
class UIGestureRecognizer;
class UIImage;
class UIScrollView;
class UIViewController;

// An endless, self-advancing banner of URL pictures with a row of page dots.
//
// The scroll view holds a strip of 3n slots of its width for n items; slot s shows item s mod n.
// Whenever a scroll settles, the current slot is brought back into the middle copy [n, 2n), so the
// user can always page both ways. Only the pages near the current slot exist: every page load lets
// go of the pages more than two slots away from the slot it loaded.
//
// Timed paging is a chain of delayed calls on the main run loop, started at creation: every `delay`
// seconds the banner turns to the next page, unless its screen is covered or it is scrolled out of
// the key window, in which case it only waits for the next turn. A drag holds the chain and restarts
// it from its end. With one item or none the chain stops until autoScroll or delay is changed or a
// new data source is set.
//
// Made with make(); main thread only.
class KZBannerView : public KZView, public UIScrollViewDelegate {
public:
    // Ends the chain of timed paging and leaves the scroll view without delegate.
    ~KZBannerView() override;
    // The scroll view fills the banner and the dot row runs along its bottom, both following its size.
    void initWithFrame(CGRect frame) override;

    std::shared_ptr<KZBannerViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<KZBannerViewDelegate>& delegate) { delegate_ = delegate; }

    const std::vector<std::shared_ptr<KZBannerInfo>>& dataSource() const { return dataSource_; }
    // The same items again only refresh the dots. New items start over on the first item, with the
    // full delay before the first turn.
    void setDataSource(std::vector<std::shared_ptr<KZBannerInfo>> dataSource);

    // Paging by hand; the scroll view scrolls only with more than one item besides.
    bool scrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled);
    // Timed paging. Switching it on waits the full delay before the first turn.
    bool autoScroll() const { return autoScroll_; }
    void setAutoScroll(bool autoScroll);
    // Seconds between turns; a change restarts the wait.
    double delay() const { return delay_; }
    void setDelay(double delay);
    // The dot row shows only with more than one item besides.
    bool pageControlVisible() const { return pageControlVisible_; }
    void setPageControlVisible(bool visible);
    // Whether the dot row takes taps.
    bool pageControlEnabled() const { return pageControlEnabled_; }
    void setPageControlEnabled(bool enabled);
    CGRect pageControlRect() const { return pageControlRect_; }
    void setPageControlRect(CGRect rect);
    // Image names of the other items' dots and of the current one's. Without a name the dots are
    // 8-point white squares, opaque for the others and at alpha 0.2 for the current one.
    const std::optional<std::string>& pageIndicatorImageName() const { return pageIndicatorImageName_; }
    void setPageIndicatorImageName(std::optional<std::string> name) { pageIndicatorImageName_ = std::move(name); }
    const std::optional<std::string>& pageIndicatorHighlightedImageName() const {
        return pageIndicatorHighlightedImageName_;
    }
    void setPageIndicatorHighlightedImageName(std::optional<std::string> name) {
        pageIndicatorHighlightedImageName_ = std::move(name);
    }
    // Shown on a page until its picture has arrived, and for good when it fails; pictures themselves
    // always fill their page (aspect fill).
    const std::optional<std::string>& loadFailedImageName() const { return loadFailedImageName_; }
    void setLoadFailedImageName(std::optional<std::string> name) { loadFailedImageName_ = std::move(name); }
    UIViewContentMode loadFailedContentMode() const { return loadFailedContentMode_; }
    void setLoadFailedContentMode(UIViewContentMode mode) { loadFailedContentMode_ = mode; }

    const std::shared_ptr<UIScrollView>& scrollView() const { return scrollView_; }
    // The dot row.
    const std::shared_ptr<UIView>& pageControl() const { return pageControl_; }
    // The current slot of the strip.
    NSInteger scrollPageIndex() const { return scrollPageIndex_; }
    // Each slot's page, or null where none exists.
    const std::vector<std::shared_ptr<KZImageView>>& pageList() const { return pageList_; }

    // Makes the page of a slot when it has none and puts it in its place, then lets go of the pages
    // more than two slots away. Nothing for a slot outside the strip.
    void loadPageAtIndex(NSInteger index);
    // Shows item `index` as the current one in the dot row.
    void changePageControlForIndex(NSInteger index);
    // One turn of timed paging (see the class comment).
    void timerTick();
    // The first view controller up the responder chain; null when there is none.
    std::shared_ptr<UIViewController> firstViewController() const;

    void layoutSubviews() override;

    void scrollViewDidScroll(UIScrollView& scrollView) override;
    void scrollViewWillBeginDragging(UIScrollView& scrollView) override;
    void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(UIScrollView& scrollView) override;
    void scrollViewDidEndScrollingAnimation(UIScrollView& scrollView) override;

private:
    NSInteger itemCount() const { return static_cast<NSInteger>(dataSource_.size()); }
    // The item a slot shows (0 without items).
    NSInteger itemIndex(NSInteger slot) const;
    CGFloat pageWidth() const;
    void scrollToSlot(NSInteger slot, bool animated);
    // Dots, hand scrolling and the pages around the current slot, as the item count wants them.
    void applyItemCount();
    void loadPagesAroundCurrentSlot();
    // Brings a settled scroll back into the middle copy of the strip.
    void recentre();
    // Whether the turn may be taken: the screen on top, the banner inside the key window.
    bool isViewControllerOnTop() const;
    bool reachesIntoKeyWindow() const;
    void scheduleTimerTick();
    void cancelTimerTick();
    // Off and back to what it was: the wait starts again.
    void restartTimedPaging();
    std::shared_ptr<UIImage> currentDotImage() const;
    std::shared_ptr<UIImage> inactiveDotImage() const;
    void bannerTapAction(UIGestureRecognizer& recognizer);
    void pageControlAction(UIGestureRecognizer& recognizer);

    std::weak_ptr<KZBannerViewDelegate> delegate_;
    std::vector<std::shared_ptr<KZBannerInfo>> dataSource_;
    bool scrollEnabled_ = true;
    bool autoScroll_ = true;
    double delay_ = 5.0;
    bool pageControlVisible_ = true;
    bool pageControlEnabled_ = true;
    CGRect pageControlRect_;
    std::optional<std::string> pageIndicatorImageName_;
    std::optional<std::string> pageIndicatorHighlightedImageName_;
    std::optional<std::string> loadFailedImageName_;
    UIViewContentMode loadFailedContentMode_ = UIViewContentMode::ScaleAspectFill;

    std::shared_ptr<UIScrollView> scrollView_;
    std::shared_ptr<UIView> pageControl_;
    std::shared_ptr<UIGestureRecognizer> pageControlTap_;
    NSInteger scrollPageIndex_ = 0;
    std::vector<std::shared_ptr<KZImageView>> pageList_;
    // autoScroll as it was when the drag began.
    bool isTimerPaused_ = false;
};
