/*
 * Shows sections of rows, with cells only for the part in view. askForSections collects counts,
 * titles and heights, placeSections turns them into vertical positions, and tile fits cells,
 * headers and footers to the current bounds. Many setters only mark the data stale through
 * needsReload_, and the next layout or geometry question loads it. Row and section edits go
 * through applyUpdates, which moves visible cells to their new paths and then asks for all counts
 * and heights again, so the data source must already hold the new state. Touches and the delete
 * swipe end in delegate or data source calls.
 */
#include "platform/uikit/UITableView.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UISwipeGestureRecognizer.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "platform/uikit/UIWindow.h"

namespace {

constexpr CGFloat kPlainSectionHeaderHeight = 22;
// Serves as default header and default footer height, so neighbouring grouped sections have 10 +
// 10 = 20 between their rows.
constexpr CGFloat kGroupedSectionSpacing = 10;
// How far a finger may stray from where it came down and still tap; exactly 10 is still a tap.
constexpr CGFloat kTapMovement = 10;

bool contains(const std::set<NSInteger>& set, NSInteger value) { return set.count(value) > 0; }

}  // namespace

// The left swipe that reveals a row's delete button; it fails at once on a row that cannot be deleted,
// leaving the touch to the recognizers around the table.
class UITableView::DeleteSwipe : public UISwipeGestureRecognizer {
public:
    // The owner is a plain pointer: the table holds this recognizer, so a shared pointer back
    // would keep both alive. The table's destructor clears it in case something else still holds
    // the recognizer.
    explicit DeleteSwipe(UITableView* owner) : owner_(owner) {
        setDirection(UISwipeGestureRecognizerDirectionLeft);
        addTarget({}, [this](UIGestureRecognizer&) {
            if (owner_ && row_) owner_->showDeleteConfirmation(*row_);
        });
    }
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override {
        UISwipeGestureRecognizer::touchesBegan(touches, event);
        // The base class handles the touch first and may already have settled the gesture, in
        // which case the row is left alone.
        if (!owner_ || state() != UIGestureRecognizerState::Possible) return;
        const auto me = std::static_pointer_cast<UITableView>(owner_->shared_from_this());
        // The row is fixed where the finger comes down, so the button appears there even if the
        // swipe ends over another row.
        row_ = owner_->indexPathForRowAtPoint(touches.front()->locationInView(me));
        if (!row_ || !owner_->mayDeleteBySwipe(*row_)) setState(UIGestureRecognizerState::Failed);
    }
    UITableView* owner_;

private:
    std::optional<NSIndexPath> row_;
};

UITableView::UITableView()
    : separatorColor_(UIColor::colorWithWhite(0.78, 1)), deleteSwipe_(std::make_shared<DeleteSwipe>(this)) {}

void UITableView::initWithFrame(CGRect frame) { initWithFrameStyle(frame, UITableViewStyle::Plain); }

// Style decides the default heights (10 for grouped, 22 for plain), the colours and whether
// headers stick, so it has to be set before the first load.
void UITableView::initWithFrameStyle(CGRect frame, UITableViewStyle style) {
    UIScrollView::initWithFrame(frame);
    style_ = style;
    sectionHeaderHeight_ = style == UITableViewStyle::Grouped ? kGroupedSectionSpacing : kPlainSectionHeaderHeight;
    sectionFooterHeight_ = style == UITableViewStyle::Grouped ? kGroupedSectionSpacing : kPlainSectionHeaderHeight;
    setAlwaysBounceVertical(true);
    setBackgroundColor(style == UITableViewStyle::Grouped ? UIColor::colorWithRed(0.937, 0.937, 0.957, 1)
                                                          : UIColor::whiteColor());
    addGestureRecognizer(deleteSwipe_);
}

// The recognizer is shared and may outlive the table, so its pointer back is cleared here.
UITableView::~UITableView() { static_cast<DeleteSwipe&>(*deleteSwipe_).owner_ = nullptr; }

void UITableView::setDataSource(const std::weak_ptr<UITableViewDataSource>& dataSource) {
    dataSource_ = dataSource;
    // Only marks the data stale; several setters called in a row then cost a single load at the
    // next layout.
    needsReload_ = true;
    setNeedsLayout();
}

std::shared_ptr<UITableViewDelegate> UITableView::delegate() const {
    // The scroll view holds the one delegate. If that object is only a scroll view delegate, the
    // cast gives null and the table acts as if it had none.
    return std::dynamic_pointer_cast<UITableViewDelegate>(UIScrollView::delegate());
}

void UITableView::setDelegate(const std::weak_ptr<UITableViewDelegate>& delegate) {
    // Converted by way of lock(), so a delegate that is already gone is stored as none.
    UIScrollView::setDelegate(std::weak_ptr<UIScrollViewDelegate>(delegate.lock()));
    // Row, header and footer heights come from the delegate, so the old ones no longer hold.
    needsReload_ = true;
    setNeedsLayout();
}

void UITableView::setRowHeight(CGFloat height) {
    // The fallback for rows to which the delegate gives no height of their own.
    rowHeight_ = height;
    needsReload_ = true;
    setNeedsLayout();
}

void UITableView::setSectionHeaderHeight(CGFloat height) {
    sectionHeaderHeight_ = height;
    needsReload_ = true;
    setNeedsLayout();
}

void UITableView::setSectionFooterHeight(CGFloat height) {
    sectionFooterHeight_ = height;
    needsReload_ = true;
    setNeedsLayout();
}

void UITableView::setTableHeaderView(std::shared_ptr<UIView> view) {
    if (tableHeaderView_ && tableHeaderView_ != view) tableHeaderView_->removeFromSuperview();
    tableHeaderView_ = std::move(view);
    // The height is read from the view's frame at this moment. placeSections keeps applying the
    // stored value, so a header that is resized later has to be set again to take effect.
    tableHeaderHeight_ = tableHeaderView_ ? tableHeaderView_->frame().size.height : 0;
    if (tableHeaderView_ && tableHeaderView_->superview().get() != this) addSubview(tableHeaderView_);
    // While a load is pending sections_ is out of date, and the load places the sections itself.
    if (!needsReload_) placeSections();
    setNeedsLayout();
}

void UITableView::setTableFooterView(std::shared_ptr<UIView> view) {
    if (tableFooterView_ && tableFooterView_ != view) tableFooterView_->removeFromSuperview();
    tableFooterView_ = std::move(view);
    // As with the header, the height is read once here; placeSections puts the view right below
    // the last section.
    tableFooterHeight_ = tableFooterView_ ? tableFooterView_->frame().size.height : 0;
    if (tableFooterView_ && tableFooterView_->superview().get() != this) addSubview(tableFooterView_);
    if (!needsReload_) placeSections();
    setNeedsLayout();
}

void UITableView::setSeparatorStyle(UITableViewCellSeparatorStyle style) {
    separatorStyle_ = style;
    // Passing false refreshes only the frame and separator of a cell already on display, without
    // telling the delegate.
    for (const auto& [path, cell] : visible_) showCell(path, cell, false);
}

void UITableView::setSeparatorColor(std::shared_ptr<UIColor> color) {
    separatorColor_ = std::move(color);
    for (const auto& [path, cell] : visible_) showCell(path, cell, false);
}

void UITableView::setSeparatorInset(UIEdgeInsets insets) {
    separatorInset_ = insets;
    for (const auto& [path, cell] : visible_) showCell(path, cell, false);
}

void UITableView::setEditing(bool editing, bool animated) {
    editing_ = editing;
    // Swipe deletion is not offered in editing mode, so a button left open from before is closed.
    hideDeleteConfirmation();
    for (const auto& [path, cell] : visible_) cell->setEditing(editing, animated);
}

// Reuse

std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCellWithIdentifier(const std::string& identifier) {
    return reusableCells_.dequeue(identifier);
}

void UITableView::enqueue(const std::shared_ptr<UITableViewCell>& cell) {
    if (pressed_ && visible_.count(*pressed_) && visible_[*pressed_] == cell) {
        cell->setHighlighted(false);
        pressed_.reset();
    }
    reusableCells_.enqueue(cell);
}

// Loading

void UITableView::loadIfNeeded() {
    // Geometry questions come through here, so they can be asked before the first layout has run.
    if (needsReload_) reloadData();
}

// Rebuilds sections_ from nothing with counts, titles and heights. The positions are not valid
// until placeSections has run as well.
void UITableView::askForSections() {
    const auto source = dataSource();
    const auto d = delegate();
    const bool grouped = style_ == UITableViewStyle::Grouped;
    // Negative counts are taken as zero. Without a data source the count is zero too, so the loops
    // below never touch the null source.
    const NSInteger count = source ? std::max<NSInteger>(0, source->numberOfSectionsInTableView(*this)) : 0;
    sections_.assign(static_cast<size_t>(count), Section{});
    for (NSInteger s = 0; s < count; ++s) {
        sections_[static_cast<size_t>(s)].rows = std::max<NSInteger>(0, source->numberOfRowsInSection(*this, s));
    }
    for (NSInteger s = 0; s < count; ++s) {
        auto& section = sections_[static_cast<size_t>(s)];
        section.title = source->titleForHeaderInSection(*this, s);
        const auto header = d ? d->heightForHeaderInSection(*this, s) : std::nullopt;
        const auto footer = d ? d->heightForFooterInSection(*this, s) : std::nullopt;
        // In a grouped table an answer of zero or less means the default, so the spacing stays. In
        // a plain table zero really hides the header or footer; without an answer, a header
        // appears only for a section with a title and a footer not at all.
        if (grouped) {
            section.headerHeight = header && *header > 0 ? *header : sectionHeaderHeight_;
            section.footerHeight = footer && *footer > 0 ? *footer : sectionFooterHeight_;
        } else {
            section.headerHeight = header ? std::max<CGFloat>(0, *header) : (section.title ? sectionHeaderHeight_ : 0);
            section.footerHeight = footer ? std::max<CGFloat>(0, *footer) : 0;
        }
        section.rowHeights.resize(static_cast<size_t>(section.rows));
        for (NSInteger r = 0; r < section.rows; ++r) {
            const auto height = d ? d->heightForRowAtIndexPath(*this, NSIndexPath(r, s)) : std::nullopt;
            // Clamped at zero so that row tops never decrease going down, which the binary
            // searches in indexPathForRowAtPoint and tile rely on.
            section.rowHeights[static_cast<size_t>(r)] = std::max<CGFloat>(0, height.value_or(rowHeight_));
        }
    }
    needsReload_ = false;
}

// Stacks everything from the top down. With no table header, a plain section with a 22 high header
// and two rows of 44 gets top 0, row tops 22 and 66, and bottom 110 without a footer; the next
// section starts at 110.
void UITableView::placeSections() {
    const CGFloat width = bounds().size.width;
    CGFloat y = tableHeaderHeight_;
    for (auto& section : sections_) {
        section.top = y;
        y += section.headerHeight;
        section.rowTops.resize(section.rowHeights.size());
        for (size_t r = 0; r < section.rowHeights.size(); ++r) {
            section.rowTops[r] = y;
            y += section.rowHeights[r];
        }
        y += section.footerHeight;
        section.bottom = y;
    }
    if (tableHeaderView_) tableHeaderView_->setFrame(CGRectMake(0, 0, width, tableHeaderHeight_));
    if (tableFooterView_) tableFooterView_->setFrame(CGRectMake(0, y, width, tableFooterHeight_));
    // The content is exactly as wide as the table, which lets layoutSubviews notice a changed
    // width by comparing the two.
    setContentSize(CGSizeMake(width, y + tableFooterHeight_));
}

// A list that shrank below the view is brought back, unless a finger or a slow-down holds it.
void UITableView::clampOffsetIfIdle() {
    if (isTracking() || isDragging() || isDecelerating()) return;
    const CGPoint offset = contentOffset();
    const CGFloat most = maximumContentOffset().y;
    // Only the lower end is checked; an offset above the top is left as it is.
    if (offset.y > most) setContentOffset(CGPointMake(offset.x, most));
}

// Entries may hold null for a section whose header or footer has no view. Clearing the maps makes
// tileSupplementary ask the delegate again.
void UITableView::dropSupplementaryViews() {
    for (auto* shown : {&headerViews_, &footerViews_}) {
        for (const auto& [section, view] : *shown) {
            if (view) view->removeFromSuperview();
        }
        shown->clear();
    }
}

void UITableView::reloadData() {
    // Comes before visible_ is cleared, because the cell with the open button is found there by
    // its path.
    hideDeleteConfirmation();
    pressed_.reset();
    // The old cells go to the pool, where the next tiling can get them back by identifier.
    for (const auto& [path, cell] : visible_) enqueue(cell);
    visible_.clear();
    dropSupplementaryViews();
    // After a reload the same path may name a different row, so the selection is not carried over.
    selected_.reset();
    askForSections();
    placeSections();
    clampOffsetIfIdle();
    // No cells are made here; tile asks for them at the next layout.
    setNeedsLayout();
}

// Updates

void UITableView::reloadSections(const std::vector<NSInteger>& sections, UITableViewRowAnimation) {
    // The six edit methods only describe the change; queueUpdate decides whether it applies now or
    // waits for endUpdates.
    queueUpdate({Update::Kind::ReloadSections, {}, sections});
}

void UITableView::reloadRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths, UITableViewRowAnimation) {
    queueUpdate({Update::Kind::ReloadRows, indexPaths, {}});
}

void UITableView::insertRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths, UITableViewRowAnimation) {
    queueUpdate({Update::Kind::InsertRows, indexPaths, {}});
}

void UITableView::deleteRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths, UITableViewRowAnimation) {
    queueUpdate({Update::Kind::DeleteRows, indexPaths, {}});
}

void UITableView::insertSections(const std::vector<NSInteger>& sections, UITableViewRowAnimation) {
    queueUpdate({Update::Kind::InsertSections, {}, sections});
}

void UITableView::deleteSections(const std::vector<NSInteger>& sections, UITableViewRowAnimation) {
    queueUpdate({Update::Kind::DeleteSections, {}, sections});
}

void UITableView::beginUpdates() { ++updateDepth_; }

void UITableView::endUpdates() {
    // Pairs may nest and only the outermost applies: after two begins, the first end leaves the
    // depth at 1 and returns, the second reaches 0. An end without a begin does nothing.
    if (updateDepth_ == 0 || --updateDepth_ > 0) return;
    // Taken out of the member first, because applying calls the data source and delegate, which
    // may queue further edits.
    const auto updates = std::move(pendingUpdates_);
    pendingUpdates_.clear();
    // Runs even when nothing was queued, so an empty begin and end pair makes the table ask for
    // its heights again.
    applyUpdates(updates);
}

void UITableView::queueUpdate(Update update) {
    pendingUpdates_.push_back(std::move(update));
    // Outside a batch an edit is applied as a batch of one before the call returns.
    if (updateDepth_ > 0) return;
    const auto updates = std::move(pendingUpdates_);
    pendingUpdates_.clear();
    applyUpdates(updates);
}

// Deleted and reloaded paths are read as positions before the update and inserted ones as
// positions after it, whatever order the calls came in. The edits only decide where existing cells
// go; the new counts come from the data source alone.
void UITableView::applyUpdates(const std::vector<Update>& updates) {
    if (needsReload_) return reloadData();   // nothing shown yet: the first load asks for everything

    // Sets merge an index given twice and hand the numbers out in ascending order, which the
    // shifting below needs.
    std::set<NSInteger> deletedSections, reloadedSections, insertedSections;
    std::set<NSIndexPath> deletedRows, reloadedRows, insertedRows;
    for (const auto& update : updates) {
        switch (update.kind) {
            case Update::Kind::ReloadRows: reloadedRows.insert(update.rows.begin(), update.rows.end()); break;
            case Update::Kind::DeleteRows: deletedRows.insert(update.rows.begin(), update.rows.end()); break;
            case Update::Kind::InsertRows: insertedRows.insert(update.rows.begin(), update.rows.end()); break;
            case Update::Kind::ReloadSections: reloadedSections.insert(update.sections.begin(), update.sections.end()); break;
            case Update::Kind::DeleteSections: deletedSections.insert(update.sections.begin(), update.sections.end()); break;
            case Update::Kind::InsertSections: insertedSections.insert(update.sections.begin(), update.sections.end()); break;
        }
    }
    // Gives a section's number after the update, or none if it was deleted. With section 0 deleted
    // and 1 inserted, old section 2 first drops to 1, then the insertion at 1 pushes it back to 2.
    auto mapSection = [&](NSInteger s) -> std::optional<NSInteger> {
        if (contains(deletedSections, s)) return std::nullopt;
        NSInteger moved = s - static_cast<NSInteger>(std::distance(deletedSections.begin(), deletedSections.lower_bound(s)));
        for (const NSInteger inserted : insertedSections) {
            if (inserted <= moved) ++moved;
        }
        return moved;
    };
    // Where a row shown before the update is afterwards; none when it goes or is asked for again.
    auto mapRow = [&](const NSIndexPath& path) -> std::optional<NSIndexPath> {
        // Reloaded rows count as gone, so their cells are pooled and the data source is asked for
        // new ones.
        if (contains(reloadedSections, path.section()) || deletedRows.count(path) || reloadedRows.count(path)) return std::nullopt;
        const auto section = mapSection(path.section());
        if (!section) return std::nullopt;
        NSInteger row = path.row();
        // Deletions are matched by the old section number and insertions by the new one. With row
        // 1 deleted and row 2 inserted, old row 3 drops to 2 and is then pushed to 3.
        for (const auto& gone : deletedRows) {
            if (gone.section() == path.section() && gone.row() < path.row()) --row;
        }
        for (const auto& added : insertedRows) {
            if (added.section() == *section && added.row() <= row) ++row;
        }
        return NSIndexPath(row, *section);
    };

    // An open delete button closes if its row goes, and otherwise follows it. Hiding has to happen
    // while visible_ still uses the old paths.
    if (deleteConfirmation_ && !mapRow(*deleteConfirmation_)) hideDeleteConfirmation();
    if (deleteConfirmation_) deleteConfirmation_ = mapRow(*deleteConfirmation_);
    // The press is dropped rather than moved, so lifting the finger after an update selects
    // nothing.
    if (pressed_) {
        if (auto cell = visible_.count(*pressed_) ? visible_[*pressed_] : nullptr) cell->setHighlighted(false);
        pressed_.reset();
    }
    // Built as a separate map, since changing keys in place could overwrite a cell whose own move
    // is still to come.
    std::map<NSIndexPath, std::shared_ptr<UITableViewCell>> kept;
    for (const auto& [path, cell] : visible_) {
        if (const auto moved = mapRow(path)) {
            kept[*moved] = cell;
        } else {
            enqueue(cell);
        }
    }
    visible_ = std::move(kept);
    // The selection follows its row and is lost when the row is deleted or reloaded.
    if (selected_) selected_ = mapRow(*selected_);

    // Section numbers, titles and views may have changed, so headers and footers are all asked for
    // afresh.
    dropSupplementaryViews();
    askForSections();
    placeSections();
    clampOffsetIfIdle();
    setNeedsLayout();
    // Lays out now, so cells for the new rows are in place when the edit call returns.
    layoutIfNeeded();
}

// Geometry

NSInteger UITableView::numberOfSections() {
    loadIfNeeded();
    return static_cast<NSInteger>(sections_.size());
}

NSInteger UITableView::numberOfRowsInSection(NSInteger section) {
    loadIfNeeded();
    // An unknown section has no rows, an answer that rectForRowAtIndexPath uses for its own range
    // check.
    if (section < 0 || section >= static_cast<NSInteger>(sections_.size())) return 0;
    return sections_[static_cast<size_t>(section)].rows;
}

CGRect UITableView::rectForSection(NSInteger section) {
    loadIfNeeded();
    if (section < 0 || section >= static_cast<NSInteger>(sections_.size())) return CGRectZero;
    const auto& s = sections_[static_cast<size_t>(section)];
    return CGRectMake(0, s.top, bounds().size.width, s.bottom - s.top);
}

CGRect UITableView::rectForHeaderInSection(NSInteger section) {
    const CGRect all = rectForSection(section);
    // An unknown section gives an empty rectangle too, so this check also guards the index into
    // sections_ below.
    if (CGRectIsEmpty(all)) return CGRectZero;
    // This is the resting place; a plain header on display may stick elsewhere, as stickyRect
    // works out.
    return CGRectMake(0, all.origin.y, all.size.width, sections_[static_cast<size_t>(section)].headerHeight);
}

CGRect UITableView::rectForFooterInSection(NSInteger section) {
    const CGRect all = rectForSection(section);
    if (CGRectIsEmpty(all)) return CGRectZero;
    const CGFloat height = sections_[static_cast<size_t>(section)].footerHeight;
    return CGRectMake(0, CGRectGetMaxY(all) - height, all.size.width, height);
}

CGRect UITableView::rectForRowAtIndexPath(const NSIndexPath& indexPath) {
    // Loads if needed and gets 0 rows for an unknown section, so one test covers both indexes
    // before they are used.
    if (indexPath.row() < 0 || indexPath.row() >= numberOfRowsInSection(indexPath.section())) return CGRectZero;
    const auto& s = sections_[static_cast<size_t>(indexPath.section())];
    const auto r = static_cast<size_t>(indexPath.row());
    return CGRectMake(0, s.rowTops[r], bounds().size.width, s.rowHeights[r]);
}

std::optional<NSIndexPath> UITableView::indexPathForRowAtPoint(CGPoint point) {
    loadIfNeeded();
    if (point.x < 0 || point.x >= bounds().size.width) return std::nullopt;
    for (size_t s = 0; s < sections_.size(); ++s) {
        const auto& section = sections_[s];
        if (point.y < section.top || point.y >= section.bottom) continue;
        // Finds the first row that starts below the point; the row before it is the candidate.
        // With tops 22 and 66 and heights of 44, y = 70 gives row 1, while y = 10 comes before the
        // first row and lies in the header.
        const auto after = std::upper_bound(section.rowTops.begin(), section.rowTops.end(), point.y);
        if (after == section.rowTops.begin()) return std::nullopt;
        const auto r = static_cast<size_t>(after - section.rowTops.begin() - 1);
        // Below the last row is the footer, which belongs to no row.
        if (point.y >= section.rowTops[r] + section.rowHeights[r]) return std::nullopt;
        return NSIndexPath(static_cast<NSInteger>(r), static_cast<NSInteger>(s));
    }
    return std::nullopt;
}

std::shared_ptr<UITableViewCell> UITableView::cellForRowAtIndexPath(const NSIndexPath& indexPath) {
    // Pending changes are laid out first, so the answer fits the current data; a row without a
    // cell on display gives null.
    layoutIfNeeded();
    const auto it = visible_.find(indexPath);
    return it == visible_.end() ? nullptr : it->second;
}

std::optional<NSIndexPath> UITableView::indexPathForCell(const std::shared_ptr<UITableViewCell>& cell) {
    layoutIfNeeded();
    for (const auto& [path, shown] : visible_) {
        if (shown == cell) return path;
    }
    return std::nullopt;
}

std::vector<std::shared_ptr<UITableViewCell>> UITableView::visibleCells() {
    layoutIfNeeded();
    std::vector<std::shared_ptr<UITableViewCell>> cells;
    // The cells come in path order, and may include one out of sight that tile keeps because its
    // text is being edited.
    for (const auto& [path, cell] : visible_) cells.push_back(cell);
    return cells;
}

std::vector<NSIndexPath> UITableView::indexPathsForVisibleRows() {
    layoutIfNeeded();
    std::vector<NSIndexPath> paths;
    for (const auto& [path, cell] : visible_) paths.push_back(path);
    return paths;
}

void UITableView::scrollToRowAtIndexPath(const NSIndexPath& indexPath, UITableViewScrollPosition position, bool animated) {
    const CGRect row = rectForRowAtIndexPath(indexPath);
    // An unknown path gives a zero rectangle and stops here, before its section is used as an
    // index. A row of no height further down still has a position and can be scrolled to.
    if (CGRectIsEmpty(row) && row.origin.y == 0) return;
    const UIEdgeInsets insets = contentInset();
    const CGFloat height = bounds().size.height;
    const CGFloat shownTop = contentOffset().y + insets.top;
    const CGFloat shownBottom = contentOffset().y + height - insets.bottom;
    // A plain header that sticks covers the top of what shows.
    const CGFloat pinned = style_ == UITableViewStyle::Plain ? sections_[static_cast<size_t>(indexPath.section())].headerHeight : 0;
    // Without a wanted position the table scrolls just enough: to the top or bottom edge if the
    // row is cut off there, not at all if it shows in full.
    if (position == UITableViewScrollPosition::None) {
        if (row.origin.y < shownTop + pinned) {
            position = UITableViewScrollPosition::Top;
        } else if (CGRectGetMaxY(row) > shownBottom) {
            position = UITableViewScrollPosition::Bottom;
        } else {
            return;
        }
    }
    // For a row at 500, 44 high, in a table 480 high with a 22 high sticky header and no insets,
    // Top gives 478, leaving the row just under the header; Middle gives 522 - 240 = 282 and
    // Bottom 544 - 480 = 64.
    CGFloat y = 0;
    switch (position) {
        case UITableViewScrollPosition::Top: y = row.origin.y - pinned - insets.top; break;
        case UITableViewScrollPosition::Middle:
            y = CGRectGetMidY(row) - (height - insets.top - insets.bottom) / 2 - insets.top;
            break;
        default: y = CGRectGetMaxY(row) - height + insets.bottom; break;
    }
    // Clamped to the scrollable range, so a row near either end may not reach the position asked
    // for.
    setContentOffset(clampedContentOffset(CGPointMake(contentOffset().x, y)), animated);
}

// Selection

void UITableView::selectRowAtIndexPath(const std::optional<NSIndexPath>& indexPath, bool animated, UITableViewScrollPosition position) {
    if (selected_ && selected_ != indexPath) deselectRowAtIndexPath(*selected_, animated);
    // Passing no path just clears the selection.
    if (!indexPath) return;
    selected_ = indexPath;
    // A row out of sight has no cell to mark; showCell applies the selection when it gets one. The
    // delegate is not told of a selection made in code.
    if (auto cell = cellForRowAtIndexPath(*indexPath)) cell->setSelected(true, animated);
    if (position != UITableViewScrollPosition::None) scrollToRowAtIndexPath(*indexPath, position, animated);
}

void UITableView::deselectRowAtIndexPath(const NSIndexPath& indexPath, bool animated) {
    if (selected_ == indexPath) selected_.reset();
    // The cell is unmarked even when the path is not the recorded selection.
    if (auto cell = cellForRowAtIndexPath(indexPath)) cell->setSelected(false, animated);
}

void UITableView::selectRowFromTouch(const NSIndexPath& indexPath) {
    const auto d = delegate();
    // The delegate may refuse with no path or send the selection to another row; everything below
    // works on its answer.
    const auto target = d ? d->willSelectRowAtIndexPath(*this, indexPath) : std::optional<NSIndexPath>(indexPath);
    if (!target) return;
    // Tapping the selected row again skips the deselection but is still reported as selected.
    if (selected_ && *selected_ != *target) {
        // Copied, because deselecting empties selected_ and the delegate still has to be told the
        // path.
        const NSIndexPath old = *selected_;
        deselectRowAtIndexPath(old, false);
        if (d) d->didDeselectRowAtIndexPath(*this, old);
    }
    selected_ = target;
    if (auto cell = cellForRowAtIndexPath(*target)) cell->setSelected(true, false);
    if (d) d->didSelectRowAtIndexPath(*this, *target);
}

// Touches reach the table from its cells through the responder chain.

void UITableView::touchesBegan(const UITouchSet& touches, UIEvent*) {
    if (touches.empty()) return;
    if (deleteConfirmation_) {   // this touch only closes the delete button
        hideDeleteConfirmation();
        return;
    }
    // One press at a time: a second finger is ignored while a row is held down.
    if (!selectionAllowed() || pressed_) return;
    const auto me = std::static_pointer_cast<UITableView>(shared_from_this());
    const auto path = indexPathForRowAtPoint(touches.front()->locationInView(me));
    if (!path) return;
    pressed_ = path;
    // Held weakly and checked by the later handlers, so only the finger that started the press can
    // move or end it.
    pressingTouch_ = touches.front();
    pressStart_ = touches.front()->locationInView(me);
    if (auto cell = cellForRowAtIndexPath(*path)) cell->setHighlighted(true);
}

// A finger that wanders off where it came down is not tapping a row.
void UITableView::touchesMoved(const UITouchSet& touches, UIEvent*) {
    const auto touch = pressingTouch_.lock();
    if (!pressed_ || !touch || std::find(touches.begin(), touches.end(), touch) == touches.end()) return;
    const auto me = std::static_pointer_cast<UITableView>(shared_from_this());
    const CGPoint now = touch->locationInView(me);
    // Straight-line distance: 6 across and 8 down is exactly 10 and still a tap, 6 and 9 is about
    // 10.8 and cancels the press.
    if (std::hypot(now.x - pressStart_.x, now.y - pressStart_.y) > kTapMovement) touchesCancelled({}, nullptr);
}

void UITableView::touchesEnded(const UITouchSet& touches, UIEvent*) {
    const auto touch = pressingTouch_.lock();
    if (!pressed_ || !touch || std::find(touches.begin(), touches.end(), touch) == touches.end()) return;
    // The press is copied out and cleared before the delegate is called, which may reload the
    // table or change its rows.
    const NSIndexPath path = *pressed_;
    pressed_.reset();
    if (auto cell = cellForRowAtIndexPath(path)) cell->setHighlighted(false);
    const auto me = std::static_pointer_cast<UITableView>(shared_from_this());
    // Selects only if the finger lifts over the row where it came down.
    if (indexPathForRowAtPoint(touch->locationInView(me)) == path) selectRowFromTouch(path);
}

// Ignores its arguments, so the table can also call it with an empty set to drop a press itself.
void UITableView::touchesCancelled(const UITouchSet&, UIEvent*) {
    if (!pressed_) return;
    if (auto cell = cellForRowAtIndexPath(*pressed_)) cell->setHighlighted(false);
    pressed_.reset();
}

void UITableView::dragWillBegin() {
    hideDeleteConfirmation();
    // Once a drag takes the touch over, lifting the finger must not select the row where it began.
    touchesCancelled({}, nullptr);
}

// Swipe to delete

bool UITableView::mayDeleteBySwipe(const NSIndexPath& indexPath) {
    const auto source = dataSource();
    // A data source that gives no answer counts as not allowing the edit.
    if (editing_ || !source || !source->canEditRowAtIndexPath(*this, indexPath).value_or(false)) return false;
    const auto d = delegate();
    // Without a delegate an editable row is taken to be deletable.
    const auto style = d ? d->editingStyleForRowAtIndexPath(*this, indexPath) : UITableViewCellEditingStyle::Delete;
    return style == UITableViewCellEditingStyle::Delete;
}

void UITableView::showDeleteConfirmation(const NSIndexPath& indexPath) {
    // At most one row has its button open, so an earlier one is closed first.
    hideDeleteConfirmation();
    const auto cell = cellForRowAtIndexPath(indexPath);
    if (!cell) return;
    // The finger that swiped is also pressing the row; without this, lifting it could select the
    // row as well.
    if (pressed_) touchesCancelled({}, nullptr);
    const auto d = delegate();
    const auto title = d ? d->titleForDeleteConfirmationButtonForRowAtIndexPath(*this, indexPath) : std::nullopt;
    deleteConfirmation_ = indexPath;
    // The table holds the cell and the cell is handed this closure, so a shared pointer in it
    // could keep the table alive.
    std::weak_ptr<UITableView> weak = std::static_pointer_cast<UITableView>(shared_from_this());
    cell->showDeleteConfirmation(title.value_or("Delete"), [weak] {
        if (auto table = weak.lock()) table->commitDeleteFromButton();
    });
}

void UITableView::hideDeleteConfirmation() {
    if (!deleteConfirmation_) return;
    // Looked up before the path is cleared; a row that no longer has a cell is simply forgotten.
    const auto it = visible_.find(*deleteConfirmation_);
    deleteConfirmation_.reset();
    if (it != visible_.end()) it->second->hideDeleteConfirmation();
}

void UITableView::commitDeleteFromButton() {
    if (!deleteConfirmation_) return;
    // Copied, since hiding the button clears the stored path.
    const NSIndexPath path = *deleteConfirmation_;
    hideDeleteConfirmation();
    // The table does not remove the row itself; it stays until the data source deletes it or
    // reloads the table.
    if (auto source = dataSource()) source->commitEditingStyle(*this, UITableViewCellEditingStyle::Delete, path);
}

// Layout

void UITableView::layoutSubviews() {
    UIScrollView::layoutSubviews();
    loadIfNeeded();
    // After a change of width, positions and frames are set again from the stored heights; the
    // delegate is not asked for new ones.
    if (contentSize().width != bounds().size.width) placeSections();
    tile();
}

void UITableView::tile() {
    const CGRect visible = bounds();
    const CGFloat top = visible.origin.y, bottom = CGRectGetMaxY(visible);
    std::vector<NSIndexPath> wanted;
    for (size_t s = 0; s < sections_.size(); ++s) {
        const auto& section = sections_[s];
        if (section.bottom <= top || section.top >= bottom) continue;
        // Starts at the last row whose top is at or above the visible top: with tops 22, 66 and
        // 110 and a visible top of 70, that is row 1. If all rows start lower, the result of -1 is
        // raised to 0.
        const auto after = std::upper_bound(section.rowTops.begin(), section.rowTops.end(), top);
        for (auto r = static_cast<size_t>(std::max<std::ptrdiff_t>(0, after - section.rowTops.begin() - 1));
             r < section.rowTops.size() && section.rowTops[r] < bottom; ++r) {
            // Skips rows of no height and a first row that ends exactly at the visible top. The
            // paths come out in ascending order, as the binary search below requires.
            if (section.rowHeights[r] > 0 && section.rowTops[r] + section.rowHeights[r] > top) {
                wanted.emplace_back(static_cast<NSInteger>(r), static_cast<NSInteger>(s));
            }
        }
    }

    // The cell that holds the text being edited stays out of reuse while it is out of sight, as a shrinking
    // table (the keyboard coming up) would otherwise take the field away from under the typing.
    const auto w = window();
    const auto editing = w ? std::dynamic_pointer_cast<UIView>(w->firstResponder()) : nullptr;
    // Cells that left the view are pooled before new ones are asked for, so they can serve the
    // rows that just came in.
    for (auto it = visible_.begin(); it != visible_.end();) {
        if (std::binary_search(wanted.begin(), wanted.end(), it->first) ||
            (editing && editing->isDescendantOfView(it->second))) {
            ++it;
            continue;
        }
        const auto cell = it->second;
        it = visible_.erase(it);
        enqueue(cell);
    }
    const auto source = dataSource();
    for (const auto& path : wanted) {
        if (const auto it = visible_.find(path); it != visible_.end()) {
            // A cell that stays still gets its frame again, as its row may have moved.
            showCell(path, it->second, false);
            continue;
        }
        // If the data source gives no cell the row stays blank, and it is asked again at the next
        // layout.
        auto cell = source ? source->cellForRowAtIndexPath(*this, path) : nullptr;
        if (cell) showCell(path, cell, true);
    }
    // Done after the cells, so plain headers and footers can be brought in front of them.
    tileSupplementary(headerViews_, true, visible);
    tileSupplementary(footerViews_, false, visible);
}

void UITableView::showCell(const NSIndexPath& indexPath, const std::shared_ptr<UITableViewCell>& cell, bool isNew) {
    cell->setFrame(rectForRowAtIndexPath(indexPath));
    const bool separated = separatorStyle_ != UITableViewCellSeparatorStyle::None;
    cell->setSeparator(separated, separatorColor_, separatorInset_);
    // For a cell already on display the rest is skipped, which leaves its selection and editing
    // state alone and does not announce it twice.
    if (!isNew) return;
    // The data source may return a cell without having dequeued it; out of the pool, it cannot be
    // handed to a second row.
    reusableCells_.remove(cell);
    // A reused cell may still carry the state of its former row, so both states are set outright.
    cell->setSelected(selected_ == indexPath, false);
    cell->setEditing(editing_, false);
    visible_[indexPath] = cell;
    // Inserted at the bottom, so that cells lie beneath the headers and footers.
    if (cell->superview().get() != this) insertSubview(cell, 0);
    // Told last, so what the delegate changes on the cell is not overwritten by the setup above.
    if (auto d = delegate()) d->willDisplayCell(*this, cell, indexPath);
}

CGRect UITableView::stickyRect(NSInteger s, bool header, CGRect visible) const {
    const auto& section = sections_[static_cast<size_t>(s)];
    const CGFloat width = visible.size.width;
    if (header) {
        CGFloat y = section.top;
        if (style_ == UITableViewStyle::Plain) {
            // A plain header stays at the visible top until its section runs out. For a section
            // from 0 to 110 with a 22 high header, a visible top of 50 puts it at 50, but at 100
            // it stops at 110 - 22 = 88 and is pushed off with its section.
            y = std::max(y, visible.origin.y + contentInset().top);
            y = std::min(y, section.bottom - section.headerHeight);
        }
        return CGRectMake(0, y, width, section.headerHeight);
    }
    CGFloat y = section.bottom - section.footerHeight;
    if (style_ == UITableViewStyle::Plain) {
        // The mirror image for footers: with a section ending at 500, a 20 high footer and a view
        // ending at 300, it sits at 280 instead of 480. It never rises over the place of its own
        // header.
        y = std::min(y, CGRectGetMaxY(visible) - contentInset().bottom - section.footerHeight);
        y = std::max(y, section.top + section.headerHeight);
    }
    return CGRectMake(0, y, width, section.footerHeight);
}

void UITableView::tileSupplementary(std::map<NSInteger, std::shared_ptr<UIView>>& shown, bool headers, CGRect visible) {
    const auto d = delegate();
    std::set<NSInteger> inView;
    for (size_t i = 0; i < sections_.size(); ++i) {
        const auto s = static_cast<NSInteger>(i);
        const auto& section = sections_[i];
        // A height of zero means there is no header or footer, so the delegate is not asked for a
        // view.
        if ((headers ? section.headerHeight : section.footerHeight) <= 0) continue;
        const CGRect rect = stickyRect(s, headers, visible);
        if (!CGRectIntersectsRect(rect, visible)) continue;
        inView.insert(s);
        auto it = shown.find(s);
        if (it == shown.end()) {
            std::shared_ptr<UIView> view;
            if (d) view = headers ? d->viewForHeaderInSection(*this, s) : d->viewForFooterInSection(*this, s);
            // The delegate's view comes first; a title is only the fallback, and only for headers.
            if (!view && headers && section.title) {
                view = make<UIView>();
                view->setBackgroundColor(style_ == UITableViewStyle::Plain ? UIColor::colorWithWhite(0.97, 1)
                                                                           : UIColor::clearColor());
                // Leaves 15 on each side, so a 320 wide table gives a 290 wide label; the resizing
                // mask keeps those margins when the frame is set again below.
                auto label = make<UILabel>(&UILabel::initWithFrame,
                                           CGRectMake(15, 0, rect.size.width - 30, rect.size.height));
                label->setText(*section.title);
                label->setFont(UIFont::boldSystemFontOfSize(14));
                label->setTextColor(UIColor::colorWithWhite(style_ == UITableViewStyle::Plain ? 0.2 : 0.43, 1));
                label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
                view->addSubview(label);
            }
            it = shown.emplace(s, view).first;   // none is remembered too, so it is asked once
        }
        if (const auto& view = it->second) {
            // Set at every layout, which is what makes a plain header keep its place while the
            // rows scroll.
            view->setFrame(rect);
            if (view->superview().get() != this) {
                addSubview(view);
            } else if (style_ == UITableViewStyle::Plain) {
                // A sticking header or footer overlaps rows, so it has to stay above them; grouped
                // ones rest between rows and need no reordering.
                bringSubviewToFront(view);
            }
        }
    }
    // Sections out of view lose their entry, even one that holds null, so the delegate is asked
    // again when they return.
    for (auto it = shown.begin(); it != shown.end();) {
        if (inView.count(it->first)) {
            ++it;
            continue;
        }
        if (it->second) it->second->removeFromSuperview();
        it = shown.erase(it);
    }
}
