/*
 * Lays out item views in two columns and keeps a small sliding range of them alive. Scrolling sets
 * a direction and calls loadItems, which walks towards earlier or later items from the live ones,
 * then resizes the content. Two lists carry the state: itemList_ holds the live views in item
 * order, and positionList_ holds the first frame of each placed item, so a view made again returns
 * to its old place. New items must be placed in index order, because each position is worked out
 * from the items before it.
 */
#include "KZLibraries/KZWaterfallViewController.h"

#include <algorithm>

#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "KZLibraries/Additions/UIView+KZLibraries.h"
#include "KZLibraries/Additions/UIView+KZWaterfallViewController.h"
#include "KZLibraries/KZView.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UIScrollView.h"

using KZLibraries::waterfallItemTag;

namespace {

// Room made up front in the position cache; it grows past this as items are placed.
constexpr NSInteger kPositionListInitialRoom = 1024;

// The tag is the only link from a view to its item index, so it must be set before the view enters
// itemList_.
NSInteger itemIndex(const UIView& item) { return static_cast<NSInteger>(waterfallItemTag(item)); }

}  // namespace

void KZWaterfallViewController::loadView() {
    KZViewController::loadView();
    const auto root = view();
    scrollView_ = make<UIScrollView>(&UIScrollView::initWithFrame, root->bounds());
    scrollView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    scrollView_->setDelegate(sharedAs<KZWaterfallViewController>());
    scrollView_->setContentSize(scrollView_->bounds().size);
    root->addSubview(scrollView_);
    scrollDirection_ = 1;
}

void KZWaterfallViewController::viewWillAppear(bool animated) {
    KZViewController::viewWillAppear(animated);
    scrollDirection_ = 1;
}

void KZWaterfallViewController::setHeaderView(std::shared_ptr<KZView> headerView) {
    if (headerView_) headerView_->removeFromSuperview();
    headerView_ = std::move(headerView);
    // Asking for the view makes it load if it has not yet, and loadView is what creates
    // scrollView_.
    view();
    if (headerView_) scrollView_->addSubview(headerView_);
    // The zero width leaves nothing to scroll sideways. Items already placed are not moved for the
    // new header.
    scrollView_->setContentSize(CGSizeMake(0, headerHeight()));
}

void KZWaterfallViewController::clearAndReloadData() {
    view();
    if (headerView_) headerView_->removeFromSuperview();
    // Both are held here before all subviews are removed, so that they can be put back afterwards.
    const auto refreshHeader = KZLibraries::refreshView(*scrollView_);
    const auto showMoreFooter = KZLibraries::showMoreView(*scrollView_);
    KZLibraries::removeAllSubviews(*scrollView_);
    if (refreshHeader) scrollView_->addSubview(refreshHeader);
    if (showMoreFooter) scrollView_->addSubview(showMoreFooter);
    if (headerView_) scrollView_->addSubview(headerView_);
    itemList_.clear();
    positionList_.clear();
    scrollView_->setContentOffset(CGPointZero);
    // With -1 left over from scrolling back, loadItems would walk backwards from item 0 and place
    // nothing after it.
    scrollDirection_ = 1;
    loadItems();
}

NSInteger KZWaterfallViewController::itemCount() {
    const auto d = delegate();
    if (!d) return 0;
    // A missing delegate or a missing answer counts as no items, which makes loadItems return
    // early.
    return d->numberOfItemsInWaterfallView(*this).value_or(0);
}

CGFloat KZWaterfallViewController::spacing() {
    const auto d = delegate();
    const auto answer = d ? d->spacingWidthInWaterfallView(*this) : std::nullopt;
    // Zero is a valid spacing; only a negative or missing answer falls back to the default.
    return answer && *answer >= 0 ? *answer : kDefaultSpacing;
}

CGFloat KZWaterfallViewController::headerHeight() const {
    return headerView_ ? KZLibraries::height(*headerView_) : 0;
}

bool KZWaterfallViewController::isLive(const std::shared_ptr<UIView>& view) const {
    return std::find(itemList_.begin(), itemList_.end(), view) != itemList_.end();
}

bool KZWaterfallViewController::isShown(const std::shared_ptr<UIView>& view) const {
    // A live item need not be in the scroll view: items placed out of sight are kept in itemList_
    // without being added.
    return view->superview() == scrollView_;
}

void KZWaterfallViewController::bringHeaderToFront() {
    if (headerView_) scrollView_->bringSubviewToFront(headerView_);
}

// Where a new item goes: under the column that ends higher, judged by the last live item and the
// latest item of the other column.
CGPoint KZWaterfallViewController::columnOrigin() {
    const CGFloat s = spacing();
    const CGFloat leftX = s;
    // With spacing 10 and width 320 the right column starts at 165, which leaves 145 for the left
    // one between its two gaps.
    const CGFloat rightX = (s + view()->bounds().size.width) / 2;
    const CGFloat firstRow = s + headerHeight();
    if (itemList_.empty()) return {leftX, firstRow};
    if (itemList_.size() == 1) return {rightX, firstRow};

    const auto& last = itemList_.back();
    // Columns are told apart by exact equality with the spacing, here and in loadEarlierItems, so
    // the spacing must stay the same while placed items are kept.
    const bool lastInLeft = KZLibraries::left(*last) == s;
    const CGFloat lastX = lastInLeft ? leftX : rightX;
    const CGFloat otherX = lastInLeft ? rightX : leftX;
    const auto inOtherColumn = [&](CGRect frame) { return (frame.origin.x == s) != lastInLeft; };

    std::optional<CGFloat> otherBottom;
    const size_t n = itemList_.size();
    // Looks at up to three live items before the last one, newest first, which usually finds the
    // other column without the cache.
    for (size_t back = 2; back <= 4 && back <= n; ++back) {
        const CGRect frame = itemList_[n - back]->frame();
        if (inOtherColumn(frame)) {
            otherBottom = CGRectGetMaxY(frame);
            break;
        }
    }
    if (!otherBottom) {
        // A tall item can leave the last few all in one column; the other column then ends with an
        // earlier item, which the position cache still has.
        const size_t before = std::min<size_t>(waterfallItemTag(*last), positionList_.size());
        for (size_t i = before; i-- > 0;) {
            if (inOtherColumn(positionList_[i])) {
                otherBottom = CGRectGetMaxY(positionList_[i]);
                break;
            }
        }
    }
    // Nothing has been placed in the other column yet, so it starts at its first row.
    if (!otherBottom) return {otherX, firstRow};

    const CGFloat lastBottom = KZLibraries::bottom(*last);
    // The cast drops the fraction, so bottoms less than a point apart count as equal and the item
    // goes left. With spacing 10, a last bottom of 300 and another of 250 put the new item in the
    // other column at 260.
    const long difference = static_cast<long>(lastBottom - *otherBottom);
    if (difference >= 1) return {otherX, s + *otherBottom};
    if (difference < 0) return {lastX, s + lastBottom};
    return {leftX, s + lastBottom};
}

std::shared_ptr<UIView> KZWaterfallViewController::waterfallItemAtIndex(NSInteger index) {
    if (index < 0 || index >= itemCount()) return nullptr;
    // A live view is returned as it is, neither asked for again nor moved.
    if (auto live = dequeueReusableItemViewWithIndex(index)) return live;
    const auto d = delegate();
    auto item = d ? d->viewAtIndex(*this, index) : nullptr;
    if (!item) return nullptr;
    KZLibraries::setWaterfallItemTag(*item, static_cast<NSUInteger>(index));
    // An item placed before gets its whole cached frame back, size included, whatever size the
    // delegate gave it this time.
    if (static_cast<size_t>(index) < positionList_.size()) {
        item->setFrame(positionList_[static_cast<size_t>(index)]);
    } else {
        // Only the origin is set, so a new item keeps the delegate's size. The origin is measured
        // from the last live item, so that must be the item just before this index. Adding the
        // view to the lists is left to the caller.
        KZLibraries::setOrigin(*item, columnOrigin());
    }
    return item;
}

std::shared_ptr<UIView> KZWaterfallViewController::dequeueReusableItemViewWithIndex(NSInteger index) const {
    if (index < 0) return nullptr;
    for (const auto& item : itemList_) {
        if (itemIndex(*item) == index) return item;
    }
    return nullptr;
}

void KZWaterfallViewController::loadItems() {
    view();
    const NSInteger count = itemCount();
    if (count <= 0) return;
    if (!listsMade_) {
        positionList_.reserve(static_cast<size_t>(std::min(count, kPositionListInitialRoom)));
        // One more than the limit, because an item is inserted before the surplus one is dropped.
        itemList_.reserve(kMaximumLiveItems + 1);
        listsMade_ = true;
    }

    // The walk starts from the first live item, or from item 0 when nothing is live.
    const auto anchor = itemList_.empty() ? waterfallItemAtIndex(0) : itemList_.front();
    if (!anchor) return;
    if (!isShown(anchor)) {
        scrollView_->insertSubview(anchor, 0);
        bringHeaderToFront();
    }
    if (!isLive(anchor)) itemList_.insert(itemList_.begin(), anchor);
    // Seeds the cache with item 0; after that, entry i belongs to item i.
    if (positionList_.empty()) positionList_.push_back(anchor->frame());

    // Going back starts at the first live item, going on at the last, so each walk extends the
    // live range at its own end.
    if (scrollDirection_ == -1) loadEarlierItems(itemIndex(*anchor));
    else loadLaterItems(itemIndex(*itemList_.back()), count);
    updateContentHeight();
}

// Going back, bottoms fall steadily only within a column: an item that ends above the visible part
// closes its own column, while the other column may still reach into view with earlier items. The
// cached frames tell how far back to go without making the views that stay out of sight.
void KZWaterfallViewController::loadEarlierItems(NSInteger from) {
    const CGFloat s = spacing();
    const CGFloat top = scrollView_->contentOffset().y;
    NSInteger earliest = from;
    bool leftColumnDone = false;
    bool rightColumnDone = false;
    for (NSInteger index = from; index >= 0; --index) {
        // Without a cached frame its place is unknown, so the item has to be made.
        if (static_cast<size_t>(index) >= positionList_.size()) {
            earliest = index;
            continue;
        }
        const CGRect placed = positionList_[static_cast<size_t>(index)];
        if (CGRectGetMaxY(placed) < top) {
            (placed.origin.x == s ? leftColumnDone : rightColumnDone) = true;
            // With the top at 1000, a left item ending at 980 closes only the left column; a right
            // item further back ending at 1005 still moves earliest down to its index.
            if (leftColumnDone && rightColumnDone) break;
        } else {
            earliest = index;
        }
    }

    // Live items that were out of sight when they were made may have come into view since.
    for (NSInteger index = itemIndex(*itemList_.back()); index >= earliest; --index) {
        const auto item = waterfallItemAtIndex(index);
        if (!item) break;
        // Indexes fall during this walk, so inserting at the front keeps itemList_ in item order.
        if (!isLive(item)) itemList_.insert(itemList_.begin(), item);
        if (itemList_.size() > kMaximumLiveItems) {
            // The surplus is dropped from the far end, away from the direction of the walk.
            itemList_.back()->removeFromSuperview();
            itemList_.pop_back();
        }
        if (CGRectGetMaxY(item->frame()) < top) continue;
        if (!isShown(item)) scrollView_->insertSubview(item, 0);
    }
}

void KZWaterfallViewController::loadLaterItems(NSInteger from, NSInteger count) {
    // Begins with the last live item itself, since an earlier walk may have placed it below the
    // visible part without showing it.
    for (NSInteger index = from; index < count; ++index) {
        const auto item = waterfallItemAtIndex(index);
        if (!item) break;
        if (!isLive(item)) itemList_.push_back(item);
        // Appends only the next unplaced index, so an item that comes back is not recorded twice.
        if (static_cast<size_t>(index) == positionList_.size()) positionList_.push_back(item->frame());
        if (itemList_.size() > kMaximumLiveItems) {
            itemList_.front()->removeFromSuperview();
            itemList_.erase(itemList_.begin());
        }
        // Checked after the item is recorded: at offset 0 and height 480, an item starting at 500
        // is placed and kept live, but not added to the scroll view until a later call.
        if (CGRectGetMinY(item->frame()) > scrollView_->contentOffset().y + scrollView_->bounds().size.height) break;
        if (!isShown(item)) scrollView_->addSubview(item);
        bringHeaderToFront();
    }
}

void KZWaterfallViewController::updateContentHeight() {
    const CGFloat s = spacing();
    CGFloat height = s + headerHeight();
    const size_t placed = positionList_.size();
    if (placed == 1) {
        // An item 200 high with spacing 10 and a header of 50 gives 270.
        height = positionList_[0].size.height + 2 * s + headerHeight();
    } else if (placed > 1) {
        height = s + std::max(CGRectGetMaxY(positionList_[placed - 1]), CGRectGetMaxY(positionList_[placed - 2]));
    }
    // Never shorter than the view, so that the content can always be pulled.
    const CGFloat viewHeight = scrollView_->bounds().size.height;
    if (height <= viewHeight) height = viewHeight + 1;
    scrollView_->setContentSize(CGSizeMake(0, height));
}

void KZWaterfallViewController::scrollViewDidScroll(UIScrollView& scrollView) {
    const CGFloat velocity = scrollView.panGestureRecognizer()->velocityInView(scrollView.sharedAs<UIView>()).y;
    // A finger moving up has negative velocity and brings later items. At zero velocity the last
    // direction stands.
    if (velocity < 0) scrollDirection_ = 1;
    else if (velocity > 0) scrollDirection_ = -1;
    loadItems();
    // The delegate is told after loadItems, so it sees the lists already updated.
    if (auto d = delegate()) d->waterfallViewDidScroll(*this);
}

bool KZWaterfallViewController::scrollViewShouldScrollToTop(UIScrollView& scrollView) {
    // Set before the scroll begins, so that scroll callbacks on the way up load earlier items even
    // without a finger moving.
    scrollDirection_ = -1;
    return scrollView.scrollsToTop();
}

void KZWaterfallViewController::scrollViewDidScrollToTop(UIScrollView&) {
    scrollDirection_ = -1;
    // Runs once more at the final offset to fill in the items at the top.
    loadItems();
}

void KZWaterfallViewController::scrollViewDidEndDragging(UIScrollView&, bool) {
    if (auto d = delegate()) d->waterfallViewDidEndDragging(*this);
}

void KZWaterfallViewController::scrollViewDidRefresh(UIScrollView&) {
    if (auto d = delegate()) d->waterfallViewDidRefresh(*this);
}

void KZWaterfallViewController::scrollViewDidShowMore(UIScrollView&) {
    if (auto d = delegate()) d->waterfallViewDidShowMore(*this);
}

std::optional<bool> KZWaterfallViewController::scrollViewIsLoading(UIScrollView&) {
    const auto d = delegate();
    const auto loading = d ? d->waterfallViewIsLoading(*this) : std::nullopt;
    // A missing delegate or answer is reported as loading.
    return loading.value_or(true);
}
