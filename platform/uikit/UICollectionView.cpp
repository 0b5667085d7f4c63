/*
 * Shows the items of a data source as recycled cells, at the places a layout object gives them. A
 * layout pass runs tile, which loads the counts if a reload is pending, prepares the layout if it
 * is stale, then recycles what left the bounds and asks the data source for what came in. Queries
 * bring that work up to date first, so their answers match the present data. Touches run beside
 * this: a press highlights a cell, and lifting the finger selects its item. The visible cells, the
 * single selection and the single press are keyed by index path, not by cell.
 */
#include "platform/uikit/UICollectionView.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/graphics/UIColor.h"
#include "platform/uikit/UICollectionViewDataSource.h"
#include "platform/uikit/UICollectionViewDelegate.h"

namespace {

// In points, measured in a straight line from where the finger came down.
constexpr CGFloat kTapMovement = 10;

}  // namespace

void UICollectionView::initWithFrame(CGRect frame) { initWithFrameCollectionViewLayout(frame, nullptr); }

// The layout may be null; tile then stops early and nothing is shown until one is set. The
// layout's link back to this view is made later, in prepareLayoutIfNeeded.
void UICollectionView::initWithFrameCollectionViewLayout(CGRect frame, std::shared_ptr<UICollectionViewLayout> layout) {
    UIScrollView::initWithFrame(frame);
    layout_ = std::move(layout);
    setBackgroundColor(UIColor::blackColor());
}

UICollectionView::~UICollectionView() = default;

// The old layout lets go of this view. The new one is marked stale, so it is prepared here even if
// it was already prepared for another view.
void UICollectionView::setCollectionViewLayout(std::shared_ptr<UICollectionViewLayout> layout) {
    if (layout == layout_) return;
    if (layout_) layout_->collectionView_.reset();
    layout_ = std::move(layout);
    if (layout_) layout_->valid_ = false;
    setNeedsLayout();
}

// Only marks the reload. The counts are asked for at the next layout pass or query, whichever
// comes first.
void UICollectionView::setDataSource(const std::weak_ptr<UICollectionViewDataSource>& dataSource) {
    dataSource_ = dataSource;
    needsReload_ = true;
    setNeedsLayout();
}

// The delegate lives in the scroll view's slot under its base type. The cast yields null when the
// object there is not a collection view delegate.
std::shared_ptr<UICollectionViewDelegate> UICollectionView::delegate() const {
    return std::dynamic_pointer_cast<UICollectionViewDelegate>(UIScrollView::delegate());
}

void UICollectionView::setDelegate(const std::weak_ptr<UICollectionViewDelegate>& delegate) {
    UIScrollView::setDelegate(std::weak_ptr<UIScrollViewDelegate>(delegate.lock()));
    // A layout may take its measures from the delegate, so a new delegate makes the prepared
    // layout stale.
    if (layout_) layout_->valid_ = false;
    setNeedsLayout();
}

// Reuse

std::shared_ptr<UICollectionViewCell> UICollectionView::dequeueReusableCellWithReuseIdentifier(const std::string& identifier,
                                                                                               const NSIndexPath& /*indexPath*/) {
    return reusableCells_.dequeue(identifier);
}

std::shared_ptr<UICollectionReusableView> UICollectionView::dequeueReusableSupplementaryViewOfKind(const std::string& kind,
                                                                                                   const std::string& identifier,
                                                                                                   const NSIndexPath& /*indexPath*/) {
    // One queue per kind, so a header and a footer registered under the same identifier are not
    // mixed up.
    return reusableSupplementary_[kind].dequeue(identifier);
}

void UICollectionView::enqueueCell(const std::shared_ptr<UICollectionViewCell>& cell) {
    if (pressed_ && visible_.count(*pressed_) && visible_[*pressed_] == cell) endPress();
    reusableCells_.enqueue(cell);
}

void UICollectionView::enqueueSupplementary(const std::string& kind, const std::shared_ptr<UICollectionReusableView>& view) {
    reusableSupplementary_[kind].enqueue(view);
}

// Loading

void UICollectionView::askForCounts() {
    // Without a data source there are no sections, so the loop below does not run and source is
    // not used while null. Negative answers count as 0.
    const auto source = dataSource();
    const NSInteger sections = source ? std::max<NSInteger>(0, source->numberOfSectionsInCollectionView(*this)) : 0;
    counts_.assign(static_cast<size_t>(sections), 0);
    for (NSInteger s = 0; s < sections; ++s) {
        counts_[static_cast<size_t>(s)] = std::max<NSInteger>(0, source->numberOfItemsInSection(*this, s));
    }
    needsReload_ = false;
    // Places worked out from the old counts no longer hold.
    if (layout_) layout_->valid_ = false;
}

void UICollectionView::loadIfNeeded() {
    if (needsReload_) reloadData();
}

// The load comes first because it can mark the layout stale. After that the layout is prepared
// again only if it is stale or the size changed: scrolling moves the bounds' origin and keeps it,
// while going from 320 by 480 to 480 by 320 prepares it anew.
void UICollectionView::prepareLayoutIfNeeded() {
    loadIfNeeded();
    if (!layout_) return;
    const CGSize size = bounds().size;
    if (layout_->valid_ && size.width == preparedWidth_ && size.height == preparedHeight_) return;
    layout_->collectionView_ = std::static_pointer_cast<UICollectionView>(shared_from_this());
    // The valid flag and the size are set before prepareLayout, so a query the layout makes to
    // this view while preparing does not start a second preparation.
    layout_->valid_ = true;
    preparedWidth_ = size.width;
    preparedHeight_ = size.height;
    layout_->prepareLayout();
    setContentSize(layout_->collectionViewContentSize());
}

// The press ends first, while its cell can still be found in visible_. The selection is dropped
// without telling the delegate. Counts are fetched at once, but new cells are made in the next
// layout pass.
void UICollectionView::reloadData() {
    endPress();
    for (const auto& [path, cell] : visible_) enqueueCell(cell);
    visible_.clear();
    for (const auto& [key, view] : visibleSupplementary_) enqueueSupplementary(key.first, view);
    visibleSupplementary_.clear();
    selected_.reset();
    askForCounts();
    setNeedsLayout();
}

// Gives back the views whose index path matches and lets the rest stay on screen. Unlike
// reloadData it keeps the selection. The counts of all sections are asked for again, and the
// layout is run before returning, so the replacements are in place for the caller. A pending full
// reload takes over, since it covers this one.
void UICollectionView::reloadWhere(const std::function<bool(const NSIndexPath&)>& reloaded, bool supplementaryToo) {
    if (needsReload_) return reloadData();
    endPress();
    for (auto it = visible_.begin(); it != visible_.end();) {
        if (!reloaded(it->first)) {
            ++it;
            continue;
        }
        const auto cell = it->second;
        it = visible_.erase(it);
        enqueueCell(cell);
    }
    if (supplementaryToo) {
        for (auto it = visibleSupplementary_.begin(); it != visibleSupplementary_.end();) {
            if (!reloaded(it->first.second)) {
                ++it;
                continue;
            }
            // View and kind are copied out first, because erasing the entry destroys the key and
            // the pointer that the iterator refers to.
            const auto view = it->second;
            const std::string kind = it->first.first;
            it = visibleSupplementary_.erase(it);
            enqueueSupplementary(kind, view);
        }
    }
    askForCounts();
    setNeedsLayout();
    layoutIfNeeded();
}

void UICollectionView::reloadSections(const std::vector<NSInteger>& sections) {
    const std::set<NSInteger> chosen(sections.begin(), sections.end());
    reloadWhere([&](const NSIndexPath& path) { return chosen.count(path.section()) > 0; }, true);
}

void UICollectionView::reloadItemsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths) {
    // The set drops duplicates and makes the test for each visible item cheap. Headers and footers
    // are left alone here, while reloadSections replaces them as well.
    const std::set<NSIndexPath> chosen(indexPaths.begin(), indexPaths.end());
    reloadWhere([&](const NSIndexPath& path) { return chosen.count(path) > 0; }, false);
}

NSInteger UICollectionView::numberOfSections() {
    loadIfNeeded();
    return static_cast<NSInteger>(counts_.size());
}

NSInteger UICollectionView::numberOfItemsInSection(NSInteger section) {
    loadIfNeeded();
    // A section out of range counts as empty.
    if (section < 0 || section >= static_cast<NSInteger>(counts_.size())) return 0;
    return counts_[static_cast<size_t>(section)];
}

// Items in view

std::vector<std::shared_ptr<UICollectionViewCell>> UICollectionView::visibleCells() {
    // Runs a pending layout first, so the list reflects the present offset and data. Items the
    // data source gave no cell for are missing from it.
    layoutIfNeeded();
    std::vector<std::shared_ptr<UICollectionViewCell>> cells;
    for (const auto& [path, cell] : visible_) cells.push_back(cell);
    return cells;
}

std::vector<NSIndexPath> UICollectionView::indexPathsForVisibleItems() {
    layoutIfNeeded();
    std::vector<NSIndexPath> paths;
    for (const auto& [path, cell] : visible_) paths.push_back(path);
    return paths;
}

// Null for an item that is out of view, even if it exists in the data. Callers here treat that as
// nothing to update.
std::shared_ptr<UICollectionViewCell> UICollectionView::cellForItemAtIndexPath(const NSIndexPath& indexPath) {
    layoutIfNeeded();
    const auto it = visible_.find(indexPath);
    return it == visible_.end() ? nullptr : it->second;
}

std::optional<NSIndexPath> UICollectionView::indexPathForCell(const std::shared_ptr<UICollectionViewCell>& cell) {
    layoutIfNeeded();
    for (const auto& [path, shown] : visible_) {
        if (shown == cell) return path;
    }
    return std::nullopt;
}

std::optional<NSIndexPath> UICollectionView::indexPathForItemAtPoint(CGPoint point) {
    prepareLayoutIfNeeded();
    if (!layout_) return std::nullopt;
    // The layout is asked about a square of one point, which may also touch a neighbour, so the
    // exact frame decides. With items from 0 to 100 and from 100 to 200, x 100 belongs to the
    // second, as a rectangle does not contain its far edge.
    for (const auto& attributes : layout_->layoutAttributesForElementsInRect(CGRectMake(point.x, point.y, 1, 1))) {
        if (attributes->representedElementCategory() == UICollectionElementCategory::Cell &&
            CGRectContainsPoint(attributes->frame(), point)) {
            return attributes->indexPath();
        }
    }
    return std::nullopt;
}

std::shared_ptr<UICollectionViewLayoutAttributes> UICollectionView::layoutAttributesForItemAtIndexPath(const NSIndexPath& indexPath) {
    prepareLayoutIfNeeded();
    return layout_ ? layout_->layoutAttributesForItemAtIndexPath(indexPath) : nullptr;
}

// Works out a target offset for each axis by itself. If several flags are given for one axis, the
// first tested wins: top, then centre, then bottom; left, then centre, then right.
void UICollectionView::scrollToItemAtIndexPath(const NSIndexPath& indexPath, UICollectionViewScrollPosition position, bool animated) {
    const auto attributes = layoutAttributesForItemAtIndexPath(indexPath);
    if (!attributes) return;
    const CGRect item = attributes->frame();
    const UIEdgeInsets insets = contentInset();
    const CGSize size = bounds().size;
    const CGPoint now = contentOffset();
    CGPoint target = now;
    // Without a choice on an axis, only as far as needed to show the whole item.
    auto nearest = [](CGFloat offset, CGFloat low, CGFloat high, CGFloat start, CGFloat end) {
        if (start < offset + low) return start - low;
        if (end > offset + high) return end - high;
        return offset;
    };
    if (position & UICollectionViewScrollPositionTop) {
        target.y = item.origin.y - insets.top;
    } else if (position & UICollectionViewScrollPositionCenteredVertically) {
        // Centres within the part the insets leave free. An item with its middle at 1050, in a
        // view 480 high with a top inset of 20, gives 1050 - 230 - 20 = 800, so the free part runs
        // from 820 to 1280.
        target.y = CGRectGetMidY(item) - (size.height - insets.top - insets.bottom) / 2 - insets.top;
    } else if (position & UICollectionViewScrollPositionBottom) {
        target.y = CGRectGetMaxY(item) - size.height + insets.bottom;
    } else {
        target.y = nearest(now.y, insets.top, size.height - insets.bottom, item.origin.y, CGRectGetMaxY(item));
    }
    if (position & UICollectionViewScrollPositionLeft) {
        target.x = item.origin.x - insets.left;
    } else if (position & UICollectionViewScrollPositionCenteredHorizontally) {
        target.x = CGRectGetMidX(item) - (size.width - insets.left - insets.right) / 2 - insets.left;
    } else if (position & UICollectionViewScrollPositionRight) {
        target.x = CGRectGetMaxX(item) - size.width + insets.right;
    } else {
        target.x = nearest(now.x, insets.left, size.width - insets.right, item.origin.x, CGRectGetMaxX(item));
    }
    // The target can lie beyond the ends of the content, as when the last item is asked to the
    // top, hence the clamping.
    setContentOffset(clampedContentOffset(target), animated);
}

// Selection

void UICollectionView::selectItemAtIndexPath(const std::optional<NSIndexPath>& indexPath, bool animated,
                                             UICollectionViewScrollPosition position) {
    if (selected_ && selected_ != indexPath) deselectItemAtIndexPath(*selected_, animated);
    if (!indexPath) return;
    selected_ = indexPath;
    // An item out of view has no cell to mark; tile marks it from selected_ when its cell appears.
    if (auto cell = cellForItemAtIndexPath(*indexPath)) cell->setSelected(true);
    if (position != UICollectionViewScrollPositionNone) scrollToItemAtIndexPath(*indexPath, position, animated);
}

void UICollectionView::deselectItemAtIndexPath(const NSIndexPath& indexPath, bool /*animated*/) {
    if (selected_ == indexPath) selected_.reset();
    if (auto cell = cellForItemAtIndexPath(indexPath)) cell->setSelected(false);
}

std::vector<NSIndexPath> UICollectionView::indexPathsForSelectedItems() const {
    return selected_ ? std::vector<NSIndexPath>{*selected_} : std::vector<NSIndexPath>{};
}

// The path for taps, which consults the delegate. A refusal comes before anything has changed. The
// delegate hears of the old item's deselection before the new item's selection; tapping the
// selected item again reports only the selection.
void UICollectionView::selectItemFromTouch(const NSIndexPath& indexPath) {
    const auto d = delegate();
    if (d && !d->shouldSelectItemAtIndexPath(*this, indexPath)) return;
    if (selected_ && *selected_ != indexPath) {
        // Copied because deselecting empties selected_, and the delegate is still to be given the
        // path.
        const NSIndexPath old = *selected_;
        deselectItemAtIndexPath(old, false);
        if (d) d->didDeselectItemAtIndexPath(*this, old);
    }
    selected_ = indexPath;
    if (auto cell = cellForItemAtIndexPath(indexPath)) cell->setSelected(true);
    if (d) d->didSelectItemAtIndexPath(*this, indexPath);
}

// Can be called without a press. The press is forgotten even if its cell has gone, and no
// selection is made.
void UICollectionView::endPress() {
    if (!pressed_) return;
    const auto it = visible_.find(*pressed_);
    pressed_.reset();
    if (it != visible_.end()) it->second->setHighlighted(false);
}

// Touches reach the collection view from its cells through the responder chain.

void UICollectionView::touchesBegan(const UITouchSet& touches, UIEvent*) {
    // One press at a time: a second finger is ignored while the first holds an item.
    if (touches.empty() || !allowsSelection_ || pressed_) return;
    const auto me = std::static_pointer_cast<UICollectionView>(shared_from_this());
    pressStart_ = touches.front()->locationInView(me);
    const auto path = indexPathForItemAtPoint(pressStart_);
    if (!path) return;
    pressed_ = path;
    // Held weakly and compared later, so that another finger's movement or lifting does not affect
    // this press.
    pressingTouch_ = touches.front();
    if (auto cell = cellForItemAtIndexPath(*path)) cell->setHighlighted(true);
}

// A finger that wanders off where it came down is not tapping an item.
void UICollectionView::touchesMoved(const UITouchSet& touches, UIEvent*) {
    const auto touch = pressingTouch_.lock();
    if (!pressed_ || !touch || std::find(touches.begin(), touches.end(), touch) == touches.end()) return;
    const auto me = std::static_pointer_cast<UICollectionView>(shared_from_this());
    const CGPoint now = touch->locationInView(me);
    // A move of 6 across and 8 down is exactly 10 and still a tap; anything farther ends the
    // press, and coming back does not restore it.
    if (std::hypot(now.x - pressStart_.x, now.y - pressStart_.y) > kTapMovement) endPress();
}

void UICollectionView::touchesEnded(const UITouchSet& touches, UIEvent*) {
    const auto touch = pressingTouch_.lock();
    if (!pressed_ || !touch || std::find(touches.begin(), touches.end(), touch) == touches.end()) return;
    // Copied before endPress clears it. The item chosen is the one first pressed, not the one
    // under the finger when it lifts.
    const NSIndexPath path = *pressed_;
    endPress();
    selectItemFromTouch(path);
}

void UICollectionView::touchesCancelled(const UITouchSet&, UIEvent*) { endPress(); }

// Once the finger scrolls the content, lifting it must not select an item.
void UICollectionView::dragWillBegin() { endPress(); }

// Layout

void UICollectionView::layoutSubviews() {
    UIScrollView::layoutSubviews();
    tile();
}

// Compares what the layout wants in view with what is shown: surplus views are recycled, kept ones
// are placed again, and missing ones are fetched. It runs on each layout pass, so views already in
// place are not asked for again.
void UICollectionView::tile() {
    prepareLayoutIfNeeded();
    if (!layout_) return;
    // The bounds' origin is the scroll offset, so this is the visible part in the content's
    // coordinates, which the layout uses.
    const CGRect visible = bounds();
    std::map<NSIndexPath, std::shared_ptr<UICollectionViewLayoutAttributes>> cells;
    std::map<SupplementaryKey, std::shared_ptr<UICollectionViewLayoutAttributes>> supplementary;
    for (const auto& attributes : layout_->layoutAttributesForElementsInRect(visible)) {
        if (attributes->representedElementCategory() == UICollectionElementCategory::Cell) {
            cells[attributes->indexPath()] = attributes;
        } else {
            // The kind is part of the key because a section's header and footer can share an index
            // path.
            supplementary[{attributes->representedElementKind(), attributes->indexPath()}] = attributes;
        }
    }

    // Recycling comes before fetching, so the data source can reuse in this same pass the cells
    // that have just left.
    for (auto it = visible_.begin(); it != visible_.end();) {
        if (cells.count(it->first)) {
            ++it;
            continue;
        }
        const auto cell = it->second;
        it = visible_.erase(it);
        enqueueCell(cell);
    }
    for (auto it = visibleSupplementary_.begin(); it != visibleSupplementary_.end();) {
        if (supplementary.count(it->first)) {
            ++it;
            continue;
        }
        const auto view = it->second;
        const std::string kind = it->first.first;
        it = visibleSupplementary_.erase(it);
        enqueueSupplementary(kind, view);
    }

    auto place = [](UIView& view, const UICollectionViewLayoutAttributes& attributes) {
        view.setFrame(attributes.frame());
        view.setAlpha(attributes.alpha());
        view.setHidden(attributes.isHidden());
    };
    const auto source = dataSource();
    for (const auto& [path, attributes] : cells) {
        if (const auto it = visible_.find(path); it != visible_.end()) {
            place(*it->second, *attributes);
            continue;
        }
        auto cell = source ? source->cellForItemAtIndexPath(*this, path) : nullptr;
        // An item without a cell stays blank and is not recorded, so the data source is asked for
        // it again on the next pass.
        if (!cell) continue;
        // A cell now on show must not also wait in the queue, where it could be handed out for a
        // second item.
        reusableCells_.remove(cell);
        place(*cell, *attributes);
        // A recycled cell may still carry the selected look of its former item, so the state is
        // set either way.
        cell->setSelected(selected_ == path);
        visible_[path] = cell;
        // Cells go in at the bottom and supplementary views are added on top, so headers cover
        // cells where they overlap.
        if (cell->superview().get() != this) insertSubview(cell, 0);
    }
    for (const auto& [key, attributes] : supplementary) {
        if (const auto it = visibleSupplementary_.find(key); it != visibleSupplementary_.end()) {
            place(*it->second, *attributes);
            continue;
        }
        auto view = source ? source->viewForSupplementaryElementOfKind(*this, key.first, key.second) : nullptr;
        if (!view) continue;
        place(*view, *attributes);
        visibleSupplementary_[key] = view;
        if (view->superview().get() != this) addSubview(view);
    }
}
