/*
 * Shows a drop-down sheet over a dimmed background, with one fixed row on the left and the
 * sub-categories on the right. show() and dismiss() move state_ from Hidden through Opening, Open
 * and Closing back to Hidden, and each returns at once in a state it does not fit. show() takes
 * the names and the height from the list and the top edge set by then. A choice is only noted when
 * tapped; the delegate hears of it, or of a plain close, once the closing animation is over.
 */
#include "goods/CategoriesFilterView_iPhone.h"

#include <algorithm>

#include "common/ShownPanels.h"
#include "common/StyleGuide_iPhone.h"
#include "goods/FilterMainClassificationTableViewCell_iPhone.h"
#include "goods/FilterSubClassificationTableViewCell_iPhone.h"
#include "platform/foundation/NSBundle.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCellContentView.h"

namespace {

const std::string kMainIdentifier = "mainClassifCellIdentifier";
const std::string kSubIdentifier = "subClassifCellIdentifier";

// Numbers become their text too; anything else, such as a missing name, becomes an empty string
// and so still gets a row.
std::string textOf(const Value& value) {
    return value.isString() ? value.stringValue() : value.isNumber() ? value.description() : std::string();
}

void setHeight(UIView& view, CGFloat height) {
    CGRect frame = view.frame();
    frame.size.height = std::max<CGFloat>(height, 0);
    view.setFrame(frame);
}

void setTop(UIView& view, CGFloat top) {
    CGRect frame = view.frame();
    frame.origin.y = top;
    view.setFrame(frame);
}

std::shared_ptr<UITableView> column(CGRect frame) {
    auto table = make<UITableView>(&UITableView::initWithFrameStyle, frame, UITableViewStyle::Grouped);
    table->setAutoresizingMask(UIViewAutoresizingFlexibleHeight);
    table->setSeparatorStyle(UITableViewCellSeparatorStyle::SingleLine);
    table->setSeparatorColor(StyleGuide_iPhone::highlightedLightTextColor());
    table->setSeparatorInset(UIEdgeInsets{0, 0, 0, 0});
    table->setBackgroundColor(UIColor::clearColor());
    return table;
}

}  // namespace

void CategoriesFilterView_iPhone::initWithFrame(CGRect frame) {
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::clearColor());
    const CGRect b = bounds();
    const std::weak_ptr<CategoriesFilterView_iPhone> weakSelf = sharedAs<CategoriesFilterView_iPhone>();

    dimView_ = make<UIView>(&UIView::initWithFrame, b);
    dimView_->setBackgroundColor(UIColor::colorWithWhite(0, 0.3));
    dimView_->setAlpha(0);
    addSubview(dimView_);

    closeButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    // Covers the whole view, also above the sheet, and lies over the dim view but under the
    // container added next: a tap beside the sheet closes it, a tap inside reaches the tables.
    closeButton_->setFrame(b);
    closeButton_->addTarget(weakSelf, [weakSelf](UIControl&) {
        if (const auto self = weakSelf.lock()) self->closeButtonAction();
    }, UIControlEventTouchUpInside);
    addSubview(closeButton_);

    // The tables and the line are laid out at full sheet height and stretch with the container, so
    // the animations need to change only the container's height; clipping hides what would stick
    // out.
    containerView_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, b.size.width, kMaximumSheetHeight));
    containerView_->setBackgroundColor(UIColor::colorWithRed(0.9765, 0.9765, 0.9686, 1));
    containerView_->setClipsToBounds(true);
    addSubview(containerView_);

    const auto self = sharedAs<CategoriesFilterView_iPhone>();
    leftTableView_ = column(CGRectMake(0, 0, kLeftColumnWidth, kMaximumSheetHeight));
    leftTableView_->setScrollEnabled(false);
    // UIKit scrolls to the top on a status bar tap only if a single scroll view on screen allows
    // it, so this fixed column stands aside.
    leftTableView_->setScrollsToTop(false);
    leftTableView_->registerClass<FilterMainClassificationTableViewCell_iPhone>(kMainIdentifier);
    leftTableView_->setDataSource(std::weak_ptr<UITableViewDataSource>(self));
    leftTableView_->setDelegate(std::weak_ptr<UITableViewDelegate>(self));
    containerView_->addSubview(leftTableView_);

    auto line = make<UIView>(&UIView::initWithFrame, CGRectMake(kLeftColumnWidth - 0.5, 0, 0.5, kMaximumSheetHeight));
    line->setBackgroundColor(StyleGuide_iPhone::highlightBackgroundColor());
    line->setAutoresizingMask(UIViewAutoresizingFlexibleHeight);
    containerView_->addSubview(line);

    rightTableView_ = column(CGRectMake(kLeftColumnWidth, 0, b.size.width - kLeftColumnWidth, kMaximumSheetHeight));
    rightTableView_->setAllowsSelection(true);
    rightTableView_->registerClass<FilterSubClassificationTableViewCell_iPhone>(kSubIdentifier);
    rightTableView_->setDataSource(std::weak_ptr<UITableViewDataSource>(self));
    rightTableView_->setDelegate(std::weak_ptr<UITableViewDelegate>(self));
    containerView_->addSubview(rightTableView_);

    setHidden(true);
}

CGFloat CategoriesFilterView_iPhone::openHeight() const {
    // The space from the sheet's top to the view's bottom, capped at kMaximumSheetHeight and never
    // negative: a view 480 high with the top at 400 leaves at most 80, and with the top at 500 it
    // gives 0.
    return std::max<CGFloat>(std::min(bounds().size.height - touchPointY_, kMaximumSheetHeight), 0);
}

void CategoriesFilterView_iPhone::setTouchPointY(CGFloat touchPointY) {
    if (touchPointY == touchPointY_) return;
    touchPointY_ = touchPointY;
    // The dim view keeps its height and so reaches past the bottom edge when moved down; the close
    // button does not move, so taps above the sheet still close it.
    setTop(*dimView_, touchPointY_);
    setTop(*containerView_, touchPointY_);
    setHeight(*containerView_, openHeight());
}

void CategoriesFilterView_iPhone::show() {
    if (state_ != State::Hidden) return;
    // One name per record, empty ones included, so a row number is also an index into
    // subCateList_.
    names_.clear();
    if (subCateList_.isArray())
        for (const Value& record : subCateList_.allValues()) names_.push_back(textOf(record["catename"]));
    rightTableView_->reloadData();
    isNeedToRefresh_ = false;
    // Starts from a sliver of 1 point, from which the animation unrolls the sheet to its target
    // height.
    setHeight(*containerView_, 1);
    setHidden(false);
    dimView_->setAlpha(0);
    state_ = State::Opening;
    ShownPanels::add(sharedAs<CategoriesFilterView_iPhone>());
    const CGFloat target = openHeight();
    const std::weak_ptr<CategoriesFilterView_iPhone> weakSelf = sharedAs<CategoriesFilterView_iPhone>();
    UIView::animateWithDuration(
        kAnimationDuration,
        [weakSelf, target] {
            const auto self = weakSelf.lock();
            if (!self) return;
            setHeight(*self->containerView_, target);
            self->dimView_->setAlpha(1);
        },
        [weakSelf](bool) {
            const auto self = weakSelf.lock();
            // A dismiss() during the opening has already set Closing, and this late completion
            // must not turn it back to Open.
            if (self && self->state_ == State::Opening) self->state_ = State::Open;
        });
}

void CategoriesFilterView_iPhone::dismiss() {
    if (state_ != State::Opening && state_ != State::Open) return;
    state_ = State::Closing;
    ShownPanels::remove(*this);
    // Taken before the sheet shrinks to 1 point; didClose() puts it back once the view is hidden.
    const CGRect frame = containerView_->frame();
    const std::weak_ptr<CategoriesFilterView_iPhone> weakSelf = sharedAs<CategoriesFilterView_iPhone>();
    UIView::animateWithDuration(
        kAnimationDuration,
        [weakSelf] {
            const auto self = weakSelf.lock();
            if (!self) return;
            setHeight(*self->containerView_, 1);
            self->dimView_->setAlpha(0);
        },
        [weakSelf, frame](bool) {
            if (const auto self = weakSelf.lock()) self->didClose(frame);
        });
}

void CategoriesFilterView_iPhone::didClose(CGRect frame) {
    state_ = State::Hidden;
    setHidden(true);
    containerView_->setFrame(frame);
    // State and flag are reset before the delegate is called, so it can call show() again from its
    // callback.
    const bool report = isNeedToRefresh_;
    isNeedToRefresh_ = false;
    const auto listener = delegate();
    if (!listener) return;
    if (report) {
        // Rows and records share their numbering, so the chosen row picks the record whose id is
        // reported.
        const Value record = subCateList_.isArray() && currentSelectedIndex_ >= 0
                                 ? subCateList_[static_cast<NSUInteger>(currentSelectedIndex_)]
                                 : Value();
        listener->didSelectWithSubCategoriesId(*this, record["category_id"].longLongValue());
    } else {
        listener->categoriesFilterViewDidDismiss(*this);
    }
}

void CategoriesFilterView_iPhone::closeButtonAction() { dismiss(); }

NSInteger CategoriesFilterView_iPhone::numberOfRowsInSection(UITableView& tableView, NSInteger) {
    return &tableView == leftTableView_.get() ? 1 : static_cast<NSInteger>(names_.size());
}

std::shared_ptr<UITableViewCell> CategoriesFilterView_iPhone::cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    if (&tableView == leftTableView_.get()) {
        auto cell = std::dynamic_pointer_cast<FilterMainClassificationTableViewCell_iPhone>(
            tableView.dequeueReusableCellWithIdentifier(kMainIdentifier));
        if (!cell) return cell;
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
        cell->contentLabel()->setText(NSBundle::mainBundle()->localizedStringForKey("Classification", std::string()));
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<FilterSubClassificationTableViewCell_iPhone>(
        tableView.dequeueReusableCellWithIdentifier(kSubIdentifier));
    if (!cell) return cell;
    const auto row = static_cast<size_t>(std::max<NSInteger>(indexPath.row(), 0));
    cell->contentLabel()->setText(row < names_.size() ? names_[row] : std::string());
    // Cleared on the other rows, since a recycled cell may still carry the mark. show() reloads
    // the table, which is when a new choice gets its mark.
    cell->setAccessoryView(indexPath.row() == currentSelectedIndex_
                               ? make<UIImageView>(&UIImageView::initWithImage, UIImage::imageNamed("icon_screening_selected"))
                               : nullptr);
    return cell;
}

std::optional<CGFloat> CategoriesFilterView_iPhone::heightForRowAtIndexPath(UITableView&, const NSIndexPath&) { return kRowHeight; }
// Close to nothing rather than 0, because a grouped table takes 0 as a request for its default
// spacing.
std::optional<CGFloat> CategoriesFilterView_iPhone::heightForHeaderInSection(UITableView&, NSInteger) { return 0.01; }
std::optional<CGFloat> CategoriesFilterView_iPhone::heightForFooterInSection(UITableView&, NSInteger) { return 0.01; }

void CategoriesFilterView_iPhone::didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    if (&tableView != rightTableView_.get()) return;
    tableView.deselectRowAtIndexPath(indexPath, false);
    // Tapping the marked row does not set isNeedToRefresh_, so didClose() reports a dismissal and
    // not a choice.
    if (indexPath.row() != currentSelectedIndex_) {
        currentSelectedIndex_ = indexPath.row();
        isNeedToRefresh_ = true;
    }
    dismiss();
}
