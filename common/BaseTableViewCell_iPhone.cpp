/*
 * Makes table rows transparent and, on systems before 7.0, takes over their layout. Each layout
 * there sizes the backgrounds and the content first, then asks the enclosing table for its
 * separator style and this cell's row, and draws or removes the lines to match. The row is looked
 * up anew each time, so a reused cell gets the lines of its new place.
 */
#include "common/BaseTableViewCell_iPhone.h"

#include "KZLibraries/Additions/UIImage+KZLibraries.h"
#include "common/StyleGuide_iPhone.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCellContentView.h"

namespace {

// The call on the right does the work during static initialisation; the constant's value is not
// read, hence maybe_unused.
[[maybe_unused]] const bool registered =
    Class::registerClass<BaseTableViewCell_iPhone>("BaseTableViewCell_iPhone");

// The width a standard accessory (a disclosure mark, a check mark) takes from the content.
constexpr CGFloat kStandardAccessoryWidth = 30;
constexpr CGFloat kSeparatorHeight = 1;

// The flexible masks let the view follow the cell when its size changes after init.
std::shared_ptr<UIView> clearBackground(CGRect bounds) {
    auto view = make<UIView>(&UIView::initWithFrame, bounds);
    view->setBackgroundColor(UIColor::clearColor());
    view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    return view;
}

}  // namespace

BaseTableViewCell_iPhone::~BaseTableViewCell_iPhone() = default;

void BaseTableViewCell_iPhone::initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) {
    UITableViewCell::initWithStyle(style, std::move(reuseIdentifier));
    setBackgroundColor(UIColor::clearColor());
    contentView()->setBackgroundColor(UIColor::clearColor());
    setBackgroundView(clearBackground(bounds()));
    // An empty view in place of the platform's selection background is what removes the highlight.
    setSelectedBackgroundView(clearBackground(bounds()));
}

// floatValue() reads the leading number: "6.1.3" gives 6.1 and goes on, "10.2" returns and keeps
// the platform's layout.
void BaseTableViewCell_iPhone::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    // Asking the table for the row lays the table out, and with it this cell again.
    if (layingOutSeparators_ || NSString::floatValue(UIDevice::currentDevice()->systemVersion()) >= 7.0f) return;
    layingOutSeparators_ = true;
    layoutBeforeSystem7();
    layingOutSeparators_ = false;
}

void BaseTableViewCell_iPhone::layoutBeforeSystem7() {
    const CGRect cellBounds = bounds();
    if (backgroundView()) backgroundView()->setFrame(cellBounds);
    if (selectedBackgroundView()) selectedBackgroundView()->setFrame(cellBounds);
    CGRect content = cellBounds;
    // In a cell 320 wide, an accessory view at x 280 leaves 280 for the content, a standard mark
    // leaves 290, and neither leaves 320.
    if (accessoryView())
        content.size.width = accessoryView()->frame().origin.x;
    else if (accessoryType() != UITableViewCellAccessoryType::None)
        content.size.width = cellBounds.size.width - kStandardAccessoryWidth;
    contentView()->setFrame(content);

    std::shared_ptr<UITableView> table;
    for (auto responder = nextResponder(); responder && !table; responder = responder->nextResponder())
        table = std::dynamic_pointer_cast<UITableView>(responder);
    // Outside a table the value set by setShowSeparator() stands.
    if (table) showSeparator_ = table->separatorStyle() != UITableViewCellSeparatorStyle::None;

    if (!showSeparator_) {
        removeSeparators();
        return;
    }
    const auto indexPath = table ? table->indexPathForCell(sharedAs<UITableViewCell>()) : std::nullopt;
    // Without a known row the lines stay as they were. Past this point the table is not null,
    // since the row came from it.
    if (!indexPath) return;

    const CGFloat width = cellBounds.size.width;
    const CGFloat height = cellBounds.size.height;
    // The line is half as high as its view, so the content modes below pin it to the cell's edge
    // instead of stretching it.
    const auto line =
        KZLibraries::imageWithSolidColor(StyleGuide_iPhone::highlightBackgroundColor(), CGSizeMake(width, 0.5), 1);
    if (indexPath->row() == 0) {
        if (!topSeparator_) topSeparator_ = make<UIImageView>(&UIImageView::initWithImage, line);
        topSeparator_->setImage(line);
        topSeparator_->setContentMode(UIViewContentMode::Top);
        topSeparator_->setFrame(CGRectMake(0, 0, width, kSeparatorHeight));
        if (topSeparator_->superview().get() != this) addSubview(topSeparator_);
    } else if (topSeparator_) {
        topSeparator_->removeFromSuperview();
        topSeparator_ = nullptr;
    }

    if (!bottomSeparator_) bottomSeparator_ = make<UIImageView>(&UIImageView::initWithImage, line);
    bottomSeparator_->setImage(line);
    bottomSeparator_->setContentMode(UIViewContentMode::Bottom);
    // With a width of 320 and inserts of 15 and 10, a middle row's line starts at 15 and is 295
    // wide; the last row's runs from 0 to 320.
    const bool lastRow = indexPath->row() == table->numberOfRowsInSection(indexPath->section()) - 1;
    bottomSeparator_->setFrame(lastRow ? CGRectMake(0, height - kSeparatorHeight, width, kSeparatorHeight)
                                       : CGRectMake(leftSeparatorInsert_, height - kSeparatorHeight,
                                                    width - leftSeparatorInsert_ - rightSeparatorInsert_,
                                                    kSeparatorHeight));
    if (bottomSeparator_->superview().get() != this) addSubview(bottomSeparator_);
}

void BaseTableViewCell_iPhone::removeSeparators() {
    if (topSeparator_) topSeparator_->removeFromSuperview();
    if (bottomSeparator_) bottomSeparator_->removeFromSuperview();
    topSeparator_ = nullptr;
    bottomSeparator_ = nullptr;
}
