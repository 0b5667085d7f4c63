/*
 * Slides a panel of coupons up from the bottom over a dimmed backdrop and reports the chosen row
 * when it closes. The owner hands over the list and the starting index, then calls show. A tap on
 * a row only moves the mark, held in selectedCouponIndex_, and redraws the table. The backdrop and
 * the close button both lead to dismiss, which slides the panel out, hides the view and then tells
 * the delegate the marked index. There is no cancel path: closing without a tap reports the index
 * that was already marked.
 */
#include "orders/UsedCouponListView_iPhone.h"

#include "KZLibraries/Additions/UIView+KZLibraries.h"
#include "common/BaseTableViewCell_iPhone.h"
#include "common/StyleGuide_iPhone.h"
#include "common/UIButton+Addition.h"
#include "orders/UsedCouponListViewDelegate_iPhone.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"

using namespace KZLibraries;

namespace {

// Registers the class during static initialisation; the variable itself is not read here.
[[maybe_unused]] const bool registered = Class::registerClass<UsedCouponListView_iPhone>("UsedCouponListView_iPhone");

constexpr const char* kCellIdentifier = "couponCellIdentifier";
constexpr double kRowHeight = 44;
// A grouped table takes a height of 0 as a request for its default gap, so a tiny height is given
// to make the gap vanish.
constexpr double kNoSection = 0.01;

}  // namespace

void UsedCouponListView_iPhone::initWithFrame(CGRect frame) {
    KZView::initWithFrame(frame);
    // This view owns the buttons and the buttons own the handler, so a strong capture would form a
    // cycle and keep the view alive.
    const std::weak_ptr<UsedCouponListView_iPhone> weakSelf = sharedAs<UsedCouponListView_iPhone>();
    auto close = [weakSelf](UIControl& sender) {
        if (const auto self = weakSelf.lock()) self->closeButtonAction(sender);
    };
    const double width = frame.size.width;

    bgButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    bgButton_->setFrame(bounds());
    bgButton_->setBackgroundColor(UIColor::colorWithWhite(0, 0.3));
    bgButton_->setAlpha(0);
    // Set on both closing buttons, so two fingers cannot press them together and start two
    // dismissals.
    bgButton_->setExclusiveTouch(true);
    bgButton_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    bgButton_->addTarget(weakSelf, close, UIControlEventTouchUpInside);
    addSubview(bgButton_);

    contentView_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, frame.size.height - kPanelHeight, width, kPanelHeight));
    contentView_->setBackgroundColor(UIColor::whiteColor());
    contentView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    // Added after the backdrop and so above it: a touch on the panel does not reach the button
    // that closes it.
    addSubview(contentView_);

    auto title = make<UILabel>(&UILabel::initWithFrame, CGRectMake(16, 0, width - 32, kTitleHeight));
    title->setBackgroundColor(UIColor::clearColor());
    title->setFont(StyleGuide_iPhone::titleFontStyle());
    title->setTextColor(StyleGuide_iPhone::darkTextColor());
    title->setTextAlignment(NSTextAlignment::Center);
    title->setText(NSLocalizedString("UseCoupon"));
    title->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    contentView_->addSubview(title);

    closeButton_ = Addition::buttonWithImage(UIImage::imageNamed("icon_searchbar_clean_red"), weakSelf, close);
    if (!closeButton_) {
        // Without its picture the button still closes the panel from the same place.
        closeButton_ = UIButton::buttonWithType(UIButtonType::Custom);
        closeButton_->setFrame(CGRectMake(0, 0, 20, 20));
        closeButton_->addTarget(weakSelf, close, UIControlEventTouchUpInside);
    }
    closeButton_->setCenter(CGPointMake(width - 30, kTitleHeight / 2));
    const CGRect closeFrame = closeButton_->frame();
    // The touch area grows by the same amount on opposite sides, so the centre set above stays
    // put. At a width of 320 a 20 by 20 button centred at 290 starts at 280; it becomes 40 wide
    // from 270 and 48 high.
    closeButton_->setFrame(CGRectMake(closeFrame.origin.x - 10, closeFrame.origin.y - 14, closeFrame.size.width + 20,
                                      closeFrame.size.height + 28));
    closeButton_->setBackgroundColor(UIColor::clearColor());
    closeButton_->setExclusiveTouch(true);
    contentView_->addSubview(closeButton_);

    tableView_ = make<UITableView>(&UITableView::initWithFrameStyle,
                                   CGRectMake(0, kTitleHeight, width, kPanelHeight - kTitleHeight), UITableViewStyle::Grouped);
    tableView_->setBackgroundColor(UIColor::clearColor());
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::SingleLine);
    tableView_->setSeparatorColor(StyleGuide_iPhone::highlightBackgroundColor());
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    tableView_->setDataSource(weakSelf);
    tableView_->setDelegate(weakSelf);
    contentView_->addSubview(tableView_);
}

void UsedCouponListView_iPhone::setDataSource(const Value& dataSource) {
    // The list is the view's own copy, so entries the caller adds or removes later do not show.
    // Anything but an array leaves no list. The table is not reloaded here; setSelectedIndex or
    // show does that.
    dataSource_ = dataSource.isArray() ? dataSource.mutableCopy() : Value();
}

void UsedCouponListView_iPhone::setSelectedIndex(NSInteger index) {
    // selectedIndex_ keeps what the owner set, while selectedCouponIndex_ follows the taps and is
    // the one reported. An index that matches no row, such as -1, marks none and is reported as it
    // is if nothing is tapped. Needs initWithFrame first, for the table.
    selectedIndex_ = index;
    selectedCouponIndex_ = index;
    tableView_->reloadData();
}

void UsedCouponListView_iPhone::show() {
    // Picks up a list set since the last reload. The mark is not reset, so a reopened panel starts
    // from the last tapped row unless the owner sets an index again.
    tableView_->reloadData();
    const double height = bounds().size.height;
    // The start position and the clear backdrop must be set before the animation, which moves from
    // the current values to those in its block.
    setTop(*contentView_, height - 0.01);
    bgButton_->setAlpha(0);
    setHidden(false);
    UIView::animateWithDuration(kDuration, [this, height] {
        setTop(*contentView_, height - kPanelHeight);
        bgButton_->setAlpha(1);
    });
}

void UsedCouponListView_iPhone::dismiss() {
    const double height = bounds().size.height;
    const std::weak_ptr<UsedCouponListView_iPhone> weakSelf = sharedAs<UsedCouponListView_iPhone>();
    UIView::animateWithDuration(
        kDuration,
        [this, height] {
            // The panel goes 50 points past the bottom edge, so no part of it is left in view.
            setTop(*contentView_, height + 50);
            bgButton_->setAlpha(0);
        },
        [weakSelf](bool) {
            // The completion runs after the slide, when the owner may have dropped the view; then
            // nothing is reported. Otherwise the lock keeps the view alive through the delegate's
            // call, even if the delegate lets go of it there.
            const auto self = weakSelf.lock();
            if (!self) return;
            // Hidden before the report, so a delegate that calls show again is not undone by a
            // late hide.
            self->setHidden(true);
            if (const auto listener = self->delegate()) listener->didSelectedCouponAtIndex(*self, self->selectedCouponIndex_);
        });
}

void UsedCouponListView_iPhone::closeButtonAction(UIControl& /*sender*/) { dismiss(); }

NSInteger UsedCouponListView_iPhone::numberOfRowsInSection(UITableView& /*tableView*/, NSInteger /*section*/) {
    return couponCount();
}

std::shared_ptr<UITableViewCell> UsedCouponListView_iPhone::cellForRowAtIndexPath(UITableView& tableView,
                                                                                  const NSIndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell) {
        // Settings shared by all rows are made once per cell; the text and the radio picture below
        // are set on each pass, since a reused cell still carries another row's.
        cell = make<BaseTableViewCell_iPhone>(&BaseTableViewCell_iPhone::initWithStyle, UITableViewCellStyle::Default,
                                              std::string(kCellIdentifier));
        cell->setBackgroundColor(UIColor::whiteColor());
        auto background = make<UIView>(&UIView::initWithFrame, cell->bounds());
        background->setBackgroundColor(UIColor::whiteColor());
        cell->setBackgroundView(background);
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
        cell->textLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
        cell->textLabel()->setTextColor(StyleGuide_iPhone::darkTextColor());
    }
    // The row is checked against the count, so a row past the end of the list does not index into
    // it.
    const Value coupon = indexPath.row() < couponCount() ? dataSource_[static_cast<NSUInteger>(indexPath.row())] : Value();
    cell->textLabel()->setText(coupon["describe"].stringValue());
    cell->setAccessoryView(make<UIImageView>(
        &UIImageView::initWithImage,
        UIImage::imageNamed(indexPath.row() == selectedCouponIndex_ ? "radiobox_selected" : "radiobox_default")));
    return cell;
}

std::optional<CGFloat> UsedCouponListView_iPhone::heightForRowAtIndexPath(UITableView& /*tableView*/,
                                                                          const NSIndexPath& /*indexPath*/) {
    return kRowHeight;
}

std::optional<CGFloat> UsedCouponListView_iPhone::heightForHeaderInSection(UITableView& /*tableView*/,
                                                                           NSInteger /*section*/) {
    return kNoSection;
}

std::shared_ptr<UIView> UsedCouponListView_iPhone::viewForHeaderInSection(UITableView& /*tableView*/,
                                                                          NSInteger /*section*/) {
    auto header = make<UIView>(&UIView::initWithFrame, CGRectZero);
    header->setBackgroundColor(UIColor::whiteColor());
    return header;
}

std::optional<CGFloat> UsedCouponListView_iPhone::heightForFooterInSection(UITableView& tableView, NSInteger /*section*/) {
    // With no coupons the footer is as tall as the table and carries the message. The test must
    // agree with the one in viewForFooterInSection, or the message would get no room.
    return couponCount() > 0 ? kNoSection : tableView.bounds().size.height;
}

std::shared_ptr<UIView> UsedCouponListView_iPhone::viewForFooterInSection(UITableView& tableView, NSInteger /*section*/) {
    if (couponCount() > 0) return nullptr;
    const CGSize size = tableView.bounds().size;
    auto footer = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, size.width, size.height));
    footer->setBackgroundColor(UIColor::clearColor());
    // Centres the 20 point line: in a table 300 high it starts at 140.
    auto label = make<UILabel>(&UILabel::initWithFrame, CGRectMake(0, (size.height - 20) / 2, size.width, 20));
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(StyleGuide_iPhone::normalFontStyle());
    label->setTextColor(StyleGuide_iPhone::darkTextColor());
    label->setTextAlignment(NSTextAlignment::Center);
    label->setText(NSLocalizedString("HaveNoCoupons"));
    footer->addSubview(label);
    return footer;
}

void UsedCouponListView_iPhone::didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, false);
    // The tap neither closes the panel nor tells the delegate, so the choice can change until
    // dismiss. Tapping the marked row again keeps it marked.
    selectedCouponIndex_ = indexPath.row();
    // Reloading redraws both the row that loses the mark and the one that gains it.
    tableView_->reloadData();
}
