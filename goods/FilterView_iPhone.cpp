/*
 * Runs a drop-down sheet through four states: show() moves it from Hidden to Opening, the end of
 * that animation makes it Open, and dismiss() takes it through Closing to didClose(), which hides
 * it again. Two pairs of indexes carry the choice: touches change the current pair, and didClose()
 * either copies it into the selected pair or puts it back. The touch handlers decide which by
 * setting isNeedToRefresh_ before they call dismiss(). The sheet is also the data source and
 * delegate of its own table and the delegate of its filter cell. A list must have been set before
 * show() does anything, and the table and bar follow the container's height through their
 * autoresizing masks.
 */
#include "goods/FilterView_iPhone.h"

#include <algorithm>
#include <cmath>

#include "common/ShownPanels.h"
#include "common/StyleGuide_iPhone.h"
#include "common/UIImage+Addition.h"
#include "goods/FilterViewDelegate_iPhone.h"
#include "goods/SearchItemTableViewCell_iPhone.h"
#include "platform/foundation/NSBundle.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"

namespace {

// The two numbers are also the order on screen, and numberOfSectionsInTableView() must agree with
// them. The row count and the row heights treat every section but this one as the category
// section.
constexpr NSInteger kFilterSection = 0;
constexpr NSInteger kCategorySection = 1;
// A grouped UITableView reads a height of 0 as a wish for its default spacing, so a tiny positive
// height is what really closes the gaps between sections.
constexpr CGFloat kNoHeaderOrFooter = 0.01;
constexpr CGFloat kBarLineHeight = 2;
constexpr CGFloat kBarButtonWidth = 120;
constexpr CGFloat kBarButtonHeight = 40;
// Space the filter row keeps around its three buttons a line.
constexpr CGFloat kFilterRowRoom = 64;

// The two kinds of cell need separate identifiers: with a shared one a plain category cell could
// be dequeued for the filter row, and the cast there would give null.
const std::string kFilterCellIdentifier = "FilterItemCell";
const std::string kCategoryCellIdentifier = "FilterCategoryCell";

// The frame comes back as a value, so the changed copy has to be set again; origin and width stay
// as they were.
void setHeight(UIView& view, CGFloat height) {
    CGRect frame = view.frame();
    frame.size.height = height;
    view.setFrame(frame);
}

void setTop(UIView& view, CGFloat top) {
    CGRect frame = view.frame();
    frame.origin.y = top;
    view.setFrame(frame);
}

// Gives both bar buttons the same size and font. Colours, background and action are left to the
// caller, and the title key goes through localization.
std::shared_ptr<UIButton> barButton(const std::string& titleKey, CGFloat x, CGFloat y) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(CGRectMake(x, y, kBarButtonWidth, kBarButtonHeight));
    button->setTitle(NSLocalizedString(titleKey), UIControlStateNormal);
    button->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
    return button;
}

}  // namespace

// Builds the whole view tree once, at the maximum sheet height, and leaves it hidden. The order of
// the addSubview calls matters: the close button lies over the dimming but under the sheet, so it
// gets the touches that miss the sheet and none that hit it.
void FilterView_iPhone::initWithFrame(CGRect frame) {
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::clearColor());
    const CGRect b = bounds();
    // The button handlers capture this weak pointer. A strong one would make a cycle, since the
    // view owns the buttons and the buttons own their handlers, and the view would never be freed.
    const std::weak_ptr<FilterView_iPhone> weakSelf = sharedAs<FilterView_iPhone>();

    dimView_ = make<UIView>(&UIView::initWithFrame, b);
    dimView_->setBackgroundColor(UIColor::colorWithWhite(0, 0.3));
    dimView_->setAlpha(0);
    addSubview(dimView_);

    closeButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    // Covers the full bounds and is not moved by setTouchPointY(), so a touch above the sheet
    // closes the panel as well as one on the dimmed part.
    closeButton_->setFrame(b);
    closeButton_->setExclusiveTouch(true);
    closeButton_->addTarget(
        weakSelf, [weakSelf](UIControl&) {
            if (auto self = weakSelf.lock()) self->closeButtonAction();
        },
        UIControlEventTouchUpInside);
    addSubview(closeButton_);

    containerView_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, b.size.width, kMaximumSheetHeight));
    containerView_->setBackgroundColor(UIColor::whiteColor());
    addSubview(containerView_);

    // The list and the bar follow the sheet as it grows and shrinks: the bar stays at its bottom.
    tableView_ = make<UITableView>(&UITableView::initWithFrameStyle,
                                   CGRectMake(0, 0, b.size.width, kMaximumSheetHeight - kButtonBarHeight),
                                   UITableViewStyle::Grouped);
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::SingleLine);
    tableView_->setSeparatorColor(StyleGuide_iPhone::highlightedLightTextColor());
    tableView_->setSeparatorInset(UIEdgeInsets{0, 0, 0, 0});
    tableView_->setBackgroundColor(UIColor::clearColor());
    tableView_->setAllowsSelection(true);
    // The table gets weak references only, because this view already owns the table.
    tableView_->setDataSource(std::weak_ptr<UITableViewDataSource>(sharedAs<FilterView_iPhone>()));
    tableView_->setDelegate(std::weak_ptr<UITableViewDelegate>(sharedAs<FilterView_iPhone>()));
    containerView_->addSubview(tableView_);

    buttonBar_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, kMaximumSheetHeight - kButtonBarHeight,
                                                                 b.size.width, kButtonBarHeight));
    buttonBar_->setBackgroundColor(UIColor::clearColor());
    // The flexible top margin keeps the bar's height and its distance to the sheet's bottom when
    // the container is resized.
    buttonBar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    auto line = make<UIImageView>(&UIImageView::initWithImage, UIImage::imageNamed("icon_login_line"));
    line->setFrame(CGRectMake(0, 0, b.size.width, kBarLineHeight));
    line->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    buttonBar_->addSubview(line);

    // Splits the space the two buttons leave into three equal gaps. At a width of 320 the gap is
    // (320 - 240) / 3, about 26.7, so Reset starts at 26.7 and Done at 173.3. The top is (60 - 40)
    // / 2 = 10.
    const CGFloat gap = (b.size.width - 2 * kBarButtonWidth) / 3;
    const CGFloat buttonTop = (kButtonBarHeight - kBarButtonHeight) / 2;
    resetButton_ = barButton("Reset", gap, buttonTop);
    resetButton_->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
    resetButton_->setTitleColor(StyleGuide_iPhone::highlightedDarkTextColor(), UIControlStateHighlighted);
    resetButton_->setBackgroundImage(Addition::resizeableImageNamed("bt_grey_default"), UIControlStateNormal);
    resetButton_->addTarget(
        weakSelf, [weakSelf](UIControl&) {
            if (auto self = weakSelf.lock()) self->resetButtonAction();
        },
        UIControlEventTouchUpInside);
    buttonBar_->addSubview(resetButton_);

    doneButton_ = barButton("Done", 2 * gap + kBarButtonWidth, buttonTop);
    doneButton_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    doneButton_->setBackgroundImage(Addition::resizeableImageNamed("bt_red_default"), UIControlStateNormal);
    doneButton_->addTarget(
        weakSelf, [weakSelf](UIControl&) {
            if (auto self = weakSelf.lock()) self->doneButtonAction();
        },
        UIControlEventTouchUpInside);
    buttonBar_->addSubview(doneButton_);
    containerView_->addSubview(buttonBar_);

    setHidden(true);
}

// The flag is set before the comparison, so that giving an empty list, which equals the initial
// one, still counts as given and lets show() open. An equal list skips the reload.
void FilterView_iPhone::setCategoryList(std::vector<std::string> categoryList) {
    listsGiven_ = true;
    if (categoryList == categoryList_) return;
    categoryList_ = std::move(categoryList);
    tableView_->reloadData();
}

void FilterView_iPhone::setFilterList(std::vector<std::string> filterList) {
    listsGiven_ = true;
    if (filterList == filterList_) return;
    filterList_ = std::move(filterList);
    tableView_->reloadData();
}

// Moves the dimming and the sheet to the new top and gives the sheet the largest height that fits
// below it: with bounds 568 high, a top of 300 leaves 268, and a top of 100 is capped at 340.
// show() later lays out the table and bar against this height.
void FilterView_iPhone::setTouchPointY(CGFloat touchPointY) {
    if (touchPointY == touchPointY_) return;
    touchPointY_ = touchPointY;
    setTop(*dimView_, touchPointY_);
    setTop(*containerView_, touchPointY_);
    setContainerHeight(std::min(bounds().size.height - touchPointY_, kMaximumSheetHeight));
}

// Writes both indexes, so a mark pending in an open panel is replaced too. Only the category
// section is reloaded, to move the red text; the index is not checked against the list.
void FilterView_iPhone::setSelectedCategoryIndex(NSInteger index) {
    selectedCategoryIndex_ = currentCategoryIndex_ = index;
    tableView_->reloadSections({kCategorySection}, UITableViewRowAnimation::None);
}

void FilterView_iPhone::setSelectedFilterIndex(NSInteger index) {
    selectedFilterIndex_ = currentFilterIndex_ = index;
    tableView_->reloadSections({kFilterSection}, UITableViewRowAnimation::None);
}

// Negative heights become 0, which covers a touch point below the bottom of the bounds.
void FilterView_iPhone::setContainerHeight(CGFloat height) { setHeight(*containerView_, std::max<CGFloat>(height, 0)); }

// Three buttons share a line: a table 320 wide gives (320 - 64) / 3, about 85.3 each. The row's
// height and its cell both use this width, so the measured height fits what is drawn.
CGFloat FilterView_iPhone::itemWidth() const { return (tableView_->bounds().size.width - kFilterRowRoom) / 3; }

CGFloat FilterView_iPhone::filterRowHeight() const {
    return SearchItemTableViewCell_iPhone::cellHeightForData(filterList_, itemWidth(),
                                                             StyleGuide_iPhone::summaryFontStyle());
}

// Works in three steps: lay out the table and bar at the container's present height, shrink the
// container to its starting height, then animate it to the target. Since the masks keep the
// differences, the layout must come before the shrinking.
void FilterView_iPhone::show() {
    if (!listsGiven_ || state_ != State::Hidden) return;
    tableView_->reloadData();

    const CGFloat containerHeight = containerView_->frame().size.height;
    CGFloat barHeight = 0;
    if (!filterList_.empty()) {
        barHeight = kButtonBarHeight;
        containerView_->addSubview(buttonBar_);
    } else {
        buttonBar_->removeFromSuperview();
    }
    // A bar that was out of the view tree did not follow the container's resizing, so its frame is
    // set afresh each time.
    buttonBar_->setFrame(CGRectMake(0, containerHeight - kButtonBarHeight, containerView_->bounds().size.width,
                                    kButtonBarHeight));
    // Leaves the table shorter than the container by exactly the bar. From a container of 340 with
    // a bar of 60 the table is 280; when the container shrinks to 60 the table goes to 0, and at
    // 200 it is 140.
    setHeight(*tableView_, std::max<CGFloat>(containerHeight - barHeight, 0));

    // Never past the window's bottom, where the bar would be out of reach.
    const CGFloat room = std::min(kMaximumSheetHeight, bounds().size.height - touchPointY_);
    // With a bar of 60, a filter row of 50 and five categories of 34 the content is 280, which is
    // used as it is if there is room. Ten categories make 450, which is cut to 340, and the table
    // scrolls.
    const CGFloat content = barHeight + filterRowHeight() +
                            categoryRowHeight() * static_cast<CGFloat>(categoryList_.size());
    const CGFloat target = std::max<CGFloat>(std::min(std::floor(content), room), 0);

    currentCategoryIndex_ = selectedCategoryIndex_;
    currentFilterIndex_ = selectedFilterIndex_;
    isNeedToRefresh_ = false;
    // Starts at the bar's height, not at 0, so the bar stays at full size while it fades in;
    // without filter words the sheet grows from nothing.
    setContainerHeight(barHeight);
    setHidden(false);
    dimView_->setAlpha(0);
    buttonBar_->setAlpha(0);
    state_ = State::Opening;
    ShownPanels::add(sharedAs<FilterView_iPhone>());

    const std::weak_ptr<FilterView_iPhone> weakSelf = sharedAs<FilterView_iPhone>();
    UIView::animateWithDuration(
        kAnimationDuration,
        [weakSelf, target] {
            const auto self = weakSelf.lock();
            if (!self) return;
            self->setContainerHeight(target);
            self->dimView_->setAlpha(1);
            self->buttonBar_->setAlpha(1);
        },
        [weakSelf](bool) {
            const auto self = weakSelf.lock();
            // A dismiss() during the opening animation has already set Closing. Without this check
            // the late completion would mark the panel Open again.
            if (self && self->state_ == State::Opening) self->state_ = State::Open;
        });
}

// Only an opening or open panel can close, so a second call while it is closing starts no second
// animation. Called without a handler having set isNeedToRefresh_, it ends as a close without a
// change, since show() cleared the flag.
void FilterView_iPhone::dismiss() {
    if (state_ != State::Opening && state_ != State::Open) return;
    state_ = State::Closing;
    ShownPanels::remove(*this);
    // Read before the animation changes it, because didClose() restores this height for the next
    // show() to lay out against.
    const CGFloat openHeight = containerView_->frame().size.height;
    const CGFloat closedHeight = filterList_.empty() ? 0 : kButtonBarHeight;
    const std::weak_ptr<FilterView_iPhone> weakSelf = sharedAs<FilterView_iPhone>();
    UIView::animateWithDuration(
        kAnimationDuration,
        [weakSelf, closedHeight] {
            const auto self = weakSelf.lock();
            if (!self) return;
            self->setContainerHeight(closedHeight);
            self->dimView_->setAlpha(0);
            self->buttonBar_->setAlpha(0);
        },
        [weakSelf, openHeight](bool) {
            if (auto self = weakSelf.lock()) self->didClose(openHeight);
        });
}

// Puts the view back into its resting form first, then settles the choice. State and flag are
// reset before the delegate is called, or a show() from within the callback would be refused or
// its flag overwritten.
void FilterView_iPhone::didClose(CGFloat openHeight) {
    state_ = State::Hidden;
    setHidden(true);
    setContainerHeight(openHeight);
    buttonBar_->setAlpha(1);
    const bool report = isNeedToRefresh_;
    isNeedToRefresh_ = false;
    // The delegate may open the panel again from its callback: the choice is settled before it hears.
    if (report) {
        selectedCategoryIndex_ = currentCategoryIndex_;
        selectedFilterIndex_ = currentFilterIndex_;
        if (auto d = delegate()) d->didSelectWithCategoryIndex(*this, currentCategoryIndex_, currentFilterIndex_);
    } else {
        currentCategoryIndex_ = selectedCategoryIndex_;
        currentFilterIndex_ = selectedFilterIndex_;
        if (auto d = delegate()) d->filterViewDidDismiss(*this);
    }
}

// Drops what was marked: with 3 committed and 5 marked, didClose() sets the mark back to 3.
void FilterView_iPhone::closeButtonAction() {
    isNeedToRefresh_ = false;
    dismiss();
}

// Marks the first category and first filter word but commits nothing and leaves the panel open.
// Done must follow for the reset to count; a touch outside restores the committed pair.
void FilterView_iPhone::resetButtonAction() {
    currentCategoryIndex_ = 0;
    currentFilterIndex_ = 0;
    tableView_->reloadData();
}

// Compares with the committed pair, not with the last touch, so marking another row and then
// returning to the first one closes as unchanged.
void FilterView_iPhone::doneButtonAction() {
    isNeedToRefresh_ =
        currentCategoryIndex_ != selectedCategoryIndex_ || currentFilterIndex_ != selectedFilterIndex_;
    dismiss();
}

NSInteger FilterView_iPhone::numberOfSectionsInTableView(UITableView&) { return 2; }

// The filter section keeps its single row even when there are no filter words.
NSInteger FilterView_iPhone::numberOfRowsInSection(UITableView&, NSInteger section) {
    return section == kFilterSection ? 1 : static_cast<NSInteger>(categoryList_.size());
}

std::shared_ptr<UITableViewCell> FilterView_iPhone::cellForRowAtIndexPath(UITableView& tableView,
                                                                          const NSIndexPath& indexPath) {
    if (indexPath.section() == kFilterSection) {
        auto cell = std::dynamic_pointer_cast<SearchItemTableViewCell_iPhone>(
            tableView.dequeueReusableCellWithIdentifier(kFilterCellIdentifier));
        if (!cell) {
            cell = make<SearchItemTableViewCell_iPhone>(&SearchItemTableViewCell_iPhone::initWithStyle,
                                                        UITableViewCellStyle::Default, kFilterCellIdentifier);
            cell->setBackgroundColor(UIColor::whiteColor());
            cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
            cell->setDelegate(std::weak_ptr<SearchItemTableViewCell_iPhoneDelegate>(sharedAs<FilterView_iPhone>()));
        }
        // Set on reused cells too, since the width, the marked word and the list can all have
        // changed since the cell was made.
        cell->setItemWith(itemWidth());
        cell->setTextFont(StyleGuide_iPhone::summaryFontStyle());
        cell->setSelectedIndex(currentFilterIndex_);
        cell->setDataSource(filterList_);
        return cell;
    }

    auto cell = tableView.dequeueReusableCellWithIdentifier(kCategoryCellIdentifier);
    if (!cell) {
        cell = make<UITableViewCell>(&UITableViewCell::initWithStyle, UITableViewCellStyle::Default,
                                     kCategoryCellIdentifier);
        cell->setBackgroundColor(UIColor::whiteColor());
        cell->textLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
    }
    // A negative row turns into a huge unsigned number, so this one comparison catches both ends,
    // and such a row shows empty text.
    const auto row = static_cast<std::size_t>(indexPath.row());
    cell->textLabel()->setText(row < categoryList_.size() ? categoryList_[row] : std::string());
    // Both colours are set explicitly, because a reused cell may still be red from the row it
    // showed before.
    cell->textLabel()->setTextColor(indexPath.row() == currentCategoryIndex_ ? StyleGuide_iPhone::redTextColor()
                                                                          : StyleGuide_iPhone::darkTextColor());
    return cell;
}

std::optional<CGFloat> FilterView_iPhone::heightForRowAtIndexPath(UITableView&, const NSIndexPath& indexPath) {
    return indexPath.section() == kFilterSection ? filterRowHeight() : categoryRowHeight();
}

std::optional<CGFloat> FilterView_iPhone::heightForHeaderInSection(UITableView&, NSInteger) { return kNoHeaderOrFooter; }

std::optional<CGFloat> FilterView_iPhone::heightForFooterInSection(UITableView&, NSInteger) { return kNoHeaderOrFooter; }

// With filter words a touch only marks the category, and Done decides. Without them there is no
// bar, so the touch itself is the decision and closes the panel. The flag must be computed before
// the index is overwritten, or the comparison would find no difference.
void FilterView_iPhone::didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, false);
    if (indexPath.section() != kCategorySection) return;
    if (!filterList_.empty()) {
        currentCategoryIndex_ = indexPath.row();
        tableView.reloadSections({kCategorySection}, UITableViewRowAnimation::None);
        return;
    }
    isNeedToRefresh_ = indexPath.row() != currentCategoryIndex_;
    currentCategoryIndex_ = indexPath.row();
    dismiss();
}

// Updates the cell directly, so no table reload is needed; the new mark stays pending until Done.
void FilterView_iPhone::didSelectCellWithIndex(SearchItemTableViewCell_iPhone& cell, NSInteger index) {
    currentFilterIndex_ = index;
    cell.setSelectedIndex(index);
}
