#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "KZLibraries/KZScrollViewDelegate.h"
#include "KZLibraries/KZViewController.h"
#include "KZLibraries/KZWaterfallViewControllerDelegate.h"
#include "platform/graphics/CGGeometry.h"

class KZView;
class UIScrollView;
class UIView;

// A screen that shows item views of different heights in two columns under an optional header, each
// new item going under the column that ends higher. Only the items around the visible part live (at
// most kMaximumLiveItems views); an item that comes back is made again by the delegate and put where
// it was first placed, so every item is placed once. The scroll view's pull-down refresh and
// show-more (UIScrollView+KZLibraries) are passed through to the delegate.
//
// Nothing shows until loadItems or clearAndReloadData is called. Made with make(); main thread only.
class KZWaterfallViewController : public KZViewController, public KZScrollViewDelegate {
public:
    static constexpr size_t kMaximumLiveItems = 10;
    static constexpr CGFloat kDefaultSpacing = 10;

    KZWaterfallViewController() = default;
    ~KZWaterfallViewController() override = default;

    // Fills the view and stretches with it; no scroll indicators; this controller is its delegate.
    const std::shared_ptr<UIScrollView>& scrollView() const { return scrollView_; }

    // At the top of the content; the items start below it.
    const std::shared_ptr<KZView>& headerView() const { return headerView_; }
    void setHeaderView(std::shared_ptr<KZView> headerView);

    std::shared_ptr<KZWaterfallViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<KZWaterfallViewControllerDelegate>& delegate) { delegate_ = delegate; }

    // 1 while the user moves towards later items (and after loading, appearing and reloading), -1 while
    // towards earlier ones (and when scrolling to the top).
    int scrollDirection() const { return scrollDirection_; }
    // The frame of every item placed so far, by item index.
    const std::vector<CGRect>& positionList() const { return positionList_; }
    // The live item views, in item order.
    const std::vector<std::shared_ptr<UIView>>& itemList() const { return itemList_; }

    // Starts again from the top: every item is forgotten and the scroll view keeps only the header and
    // an attached refresh header and show-more footer.
    void clearAndReloadData();
    // Places the items around the visible part, in the current direction.
    void loadItems();
    // The live view of the index, or a new one from the delegate in its place; nullptr outside the item
    // count or when the delegate gives none.
    std::shared_ptr<UIView> waterfallItemAtIndex(NSInteger index);
    // The live view of the index, if any.
    std::shared_ptr<UIView> dequeueReusableItemViewWithIndex(NSInteger index) const;

    void loadView() override;
    void viewWillAppear(bool animated) override;

    void scrollViewDidScroll(UIScrollView& scrollView) override;
    bool scrollViewShouldScrollToTop(UIScrollView& scrollView) override;
    void scrollViewDidScrollToTop(UIScrollView& scrollView) override;
    void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) override;
    void scrollViewDidRefresh(UIScrollView& scrollView) override;
    void scrollViewDidShowMore(UIScrollView& scrollView) override;
    std::optional<bool> scrollViewIsLoading(UIScrollView& scrollView) override;

private:
    NSInteger itemCount();
    CGFloat spacing();
    CGFloat headerHeight() const;
    CGPoint columnOrigin();
    bool isLive(const std::shared_ptr<UIView>& view) const;
    bool isShown(const std::shared_ptr<UIView>& view) const;
    void bringHeaderToFront();
    void loadEarlierItems(NSInteger from);
    void loadLaterItems(NSInteger from, NSInteger count);
    void updateContentHeight();

    std::shared_ptr<UIScrollView> scrollView_;
    std::shared_ptr<KZView> headerView_;
    std::weak_ptr<KZWaterfallViewControllerDelegate> delegate_;
    int scrollDirection_ = 1;
    std::vector<CGRect> positionList_;
    std::vector<std::shared_ptr<UIView>> itemList_;
    bool listsMade_ = false;
};
