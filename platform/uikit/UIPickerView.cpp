/*
 * Shows columns of rows with the selected row of each in the middle. Counts are fetched from the
 * data source on first need and cached in columns_, while widths, heights and row views are asked
 * of the delegate during layout. A selection is just an index: changing it requests a layout,
 * which rebuilds the rows around the new middle. Code selects through selectRow, which stays
 * silent, and the user's choice goes through userSelectRow, which tells the delegate.
 */
#include "platform/uikit/UIPickerView.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIPickerViewDataSource.h"
#include "platform/uikit/UIPickerViewDelegate.h"
#include "platform/uikit/UIScreen.h"

namespace {

constexpr CGFloat kPickerHeight = 216;
constexpr CGFloat kDefaultRowHeight = 32;
constexpr CGFloat kTitleFontSize = 21;

}  // namespace

void UIPickerView::init() {
    initWithFrame(CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width, kPickerHeight));
}

void UIPickerView::initWithFrame(CGRect frame) {
    UIView::initWithFrame(frame);
    setOpaque(false);
}

void UIPickerView::setDataSource(const std::weak_ptr<UIPickerViewDataSource>& dataSource) {
    dataSource_ = dataSource;
    // The old columns stay until the counts are next needed; their selections are then clamped to
    // the new source's rows.
    loaded_ = false;
    setNeedsLayout();
}

void UIPickerView::setDelegate(const std::weak_ptr<UIPickerViewDelegate>& delegate) {
    delegate_ = delegate;
    // The cached counts come from the data source alone, so they remain valid here.
    setNeedsLayout();
}

void UIPickerView::setShowsSelectionIndicator(bool shows) {
    showsSelectionIndicator_ = shows;
    setNeedsDisplay();
}

// Counts and selection

void UIPickerView::loadIfNeeded() const {
    if (loaded_) return;
    // Set before the source is asked, so a source that queries the picker from its answer does not
    // start the load again.
    loaded_ = true;
    const auto source = dataSource();
    auto* self = const_cast<UIPickerView*>(this);
    const NSInteger count = source ? std::max<NSInteger>(0, source->numberOfComponentsInPickerView(*self)) : 0;
    // Columns that remain keep their selection and wheel; added ones start at row 0 with no wheel.
    columns_.resize(static_cast<size_t>(count));
    for (size_t component = 0; component < columns_.size(); ++component) loadColumn(component);
}

void UIPickerView::loadColumn(size_t component) const {
    const auto source = dataSource();
    auto& column = columns_[component];
    auto* self = const_cast<UIPickerView*>(this);
    column.rows = source ? std::max<NSInteger>(0, source->numberOfRowsInComponent(*self, static_cast<NSInteger>(component))) : 0;
    // Selected row 11 becomes 4 when the column shrinks to 5 rows, and 0 when it is empty.
    column.selected = std::clamp<NSInteger>(column.selected, 0, std::max<NSInteger>(0, column.rows - 1));
}

// The shared range check for component numbers, loading the counts first. The pointer leads into
// columns_, so it must not be kept across a reload that may resize the vector.
UIPickerView::Column* UIPickerView::column(NSInteger component) const {
    loadIfNeeded();
    if (component < 0 || component >= static_cast<NSInteger>(columns_.size())) return nullptr;
    return &columns_[static_cast<size_t>(component)];
}

NSInteger UIPickerView::numberOfComponents() const {
    loadIfNeeded();
    return static_cast<NSInteger>(columns_.size());
}

NSInteger UIPickerView::numberOfRowsInComponent(NSInteger component) const {
    const auto* found = column(component);
    return found ? found->rows : 0;
}

void UIPickerView::reloadAllComponents() {
    loaded_ = false;
    loadIfNeeded();
    setNeedsLayout();
}

void UIPickerView::reloadComponent(NSInteger component) {
    // Without loaded counts there is no valid set of columns to refresh one of, so all are loaded.
    if (!loaded_) return reloadAllComponents();
    if (!column(component)) return;
    loadColumn(static_cast<size_t>(component));
    setNeedsLayout();
}

void UIPickerView::selectRow(NSInteger row, NSInteger component, bool /*animated*/) {
    auto* found = column(component);
    // A row outside the column is ignored and the selection stays.
    if (!found || row < 0 || row >= found->rows) return;
    found->selected = row;
    setNeedsLayout();
}

NSInteger UIPickerView::selectedRowInComponent(NSInteger component) const {
    const auto* found = column(component);
    // An empty column stores 0 as its selection, so the row count is checked to report -1 instead.
    return found && found->rows > 0 ? found->selected : -1;
}

void UIPickerView::userSelectRow(NSInteger row, NSInteger component) {
    auto* found = column(component);
    if (!found || row < 0 || row >= found->rows) return;
    found->selected = row;
    setNeedsLayout();
    // Keeps the picker alive through the delegate call, which may release its last owner.
    const auto keep = weak_from_this().lock();
    // Told after the selection is stored, and also when the row was already the selected one.
    if (auto d = delegate()) d->didSelectRow(*this, row, component);
}

std::shared_ptr<UIView> UIPickerView::viewForRow(NSInteger row, NSInteger component) const {
    const auto* found = column(component);
    if (!found) return nullptr;
    // Finds only rows placed by the last layout; a selection made since then shows up here after
    // the next one.
    for (const auto& [shownRow, view] : found->shown) {
        if (shownRow == row) return view;
    }
    return nullptr;
}

// Geometry

CGFloat UIPickerView::rowHeight(NSInteger component) const {
    const auto d = delegate();
    const auto answer = d ? d->rowHeightForComponent(*const_cast<UIPickerView*>(this), component) : std::nullopt;
    // A height of zero or less falls back to the default, which also keeps the division by the
    // height in layoutSubviews valid.
    return answer && *answer > 0 ? *answer : kDefaultRowHeight;
}

// Columns without an answer from the delegate share the width the others leave equally. In 320
// points, one answer of 100 and two missing ones give 100, 110 and 110. If the answers use up the
// bounds, the share is 0; the answers themselves are not scaled down.
std::vector<CGFloat> UIPickerView::columnWidths() const {
    loadIfNeeded();
    const auto d = delegate();
    std::vector<std::optional<CGFloat>> answers;
    CGFloat answered = 0;
    size_t unanswered = 0;
    for (size_t component = 0; component < columns_.size(); ++component) {
        auto answer = d ? d->widthForComponent(*const_cast<UIPickerView*>(this), static_cast<NSInteger>(component))
                        : std::nullopt;
        if (answer) {
            answered += std::max<CGFloat>(0, *answer);
        } else {
            ++unanswered;
        }
        answers.push_back(answer);
    }
    const CGFloat share = unanswered ? std::max<CGFloat>(0, bounds().size.width - answered) / static_cast<CGFloat>(unanswered) : 0;
    std::vector<CGFloat> widths;
    for (const auto& answer : answers) widths.push_back(answer ? std::max<CGFloat>(0, *answer) : share);
    return widths;
}

CGSize UIPickerView::rowSizeForComponent(NSInteger component) const {
    const auto widths = columnWidths();
    if (component < 0 || component >= static_cast<NSInteger>(widths.size())) return CGSizeZero;
    return CGSizeMake(widths[static_cast<size_t>(component)], rowHeight(component));
}

CGSize UIPickerView::sizeThatFits(CGSize size) const {
    // The height is fixed whatever is proposed; only a positive width is taken over.
    return CGSizeMake(size.width > 0 ? size.width : UIScreen::mainScreen()->bounds().size.width, kPickerHeight);
}

void UIPickerView::layoutSubviews() {
    loadIfNeeded();
    const CGRect box = bounds();
    const auto widths = columnWidths();
    CGFloat total = 0;
    for (const CGFloat width : widths) total += width;
    // Centres the columns as a group. When they are wider than the bounds they start at 0 and run
    // over the right edge.
    CGFloat x = std::max<CGFloat>(0, (box.size.width - total) / 2);
    const auto d = delegate();

    for (size_t index = 0; index < columns_.size(); ++index) {
        auto& column = columns_[index];
        const auto component = static_cast<NSInteger>(index);
        if (!column.wheel) {
            column.wheel = make<UIView>();
            column.wheel->setClipsToBounds(true);
            column.wheel->setOpaque(false);
        }
        if (column.wheel->superview().get() != this) addSubview(column.wheel);
        column.wheel->setFrame(CGRectMake(x, 0, widths[index], box.size.height));
        x += widths[index];

        // The old views leave the wheel but stay alive in previous, so they can be offered to the
        // delegate for reuse below.
        auto previous = std::move(column.shown);
        column.shown.clear();
        for (const auto& entry : previous) entry.second->removeFromSuperview();
        if (column.rows == 0) continue;

        const CGFloat height = rowHeight(component);
        const CGFloat middleTop = box.size.height / 2 - height / 2;
        // Rows needed above the middle one, plus one to spare. At 216 points high with rows of 32,
        // middleTop is 92, 92 / 32 rounds up to 3, and the reach is 4.
        const auto reach = static_cast<NSInteger>(std::ceil(middleTop / height)) + 1;
        const NSInteger first = std::max<NSInteger>(0, column.selected - reach);
        const NSInteger last = std::min<NSInteger>(column.rows - 1, column.selected + reach);
        for (NSInteger row = first; row <= last; ++row) {
            const CGRect cell = CGRectMake(0, middleTop + static_cast<CGFloat>(row - column.selected) * height, widths[index], height);
            // Drops the spare rows that lie fully outside. In the same example the rows 4 away
            // span -36 to -4 and 220 to 252, so 7 rows at most are shown.
            if (CGRectGetMaxY(cell) <= 0 || cell.origin.y >= box.size.height) continue;
            std::shared_ptr<UIView> reusable;
            for (const auto& entry : previous) {
                // A view is offered only for the row it showed before, never for another one.
                if (entry.first == row) reusable = entry.second;
            }
            std::shared_ptr<UIView> view = d ? d->viewForRow(*this, row, component, reusable) : nullptr;
            // Without a view from the delegate the row gets a new label on each layout, blank if
            // there is no title either.
            if (!view) {
                auto label = make<UILabel>();
                label->setFont(UIFont::systemFontOfSize(kTitleFontSize));
                label->setTextAlignment(NSTextAlignment::Center);
                if (d) label->setText(d->titleForRow(*this, row, component).value_or(""));
                view = label;
            }
            const CGSize size = view->frame().size;
            // A view without a size fills the cell; one with a size, including a reused one, keeps
            // it and is only centred.
            if (size.width <= 0 || size.height <= 0) {
                view->setFrame(cell);
            } else {
                view->setCenter(CGPointMake(CGRectGetMidX(cell), CGRectGetMidY(cell)));
            }
            column.wheel->addSubview(view);
            column.shown.emplace_back(row, view);
        }
    }
    // Wheels of columns that a reload dropped.
    std::vector<std::shared_ptr<UIView>> wheels;
    for (const auto& column : columns_) wheels.push_back(column.wheel);
    // A reload that shrinks columns_ loses those columns' wheel pointers while the wheels are
    // still subviews. wheels_ remembers the last layout's wheels, so going from three columns to
    // two still finds the third and removes it.
    for (const auto& wheel : wheels_) {
        if (std::find(wheels.begin(), wheels.end(), wheel) == wheels.end()) wheel->removeFromSuperview();
    }
    wheels_ = std::move(wheels);
}

void UIPickerView::drawRect(CGContext& context, CGRect /*rect*/) {
    if (!showsSelectionIndicator_) return;
    const CGRect box = bounds();
    // The first column's row height sets the lines for the full width, even if other columns
    // differ.
    const CGFloat height = rowHeight(0);
    context.saveGState();
    context.setFillColor(UIColor::colorWithWhite(0.8, 1));
    // The lines lie just outside the middle row: at 216 high with rows of 32 they cover 91.5 to 92
    // and 124 to 124.5.
    context.fillRect(CGRectMake(0, box.size.height / 2 - height / 2 - 0.5, box.size.width, 0.5));
    context.fillRect(CGRectMake(0, box.size.height / 2 + height / 2, box.size.width, 0.5));
    context.restoreGState();
}
