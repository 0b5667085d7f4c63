/*
 * Builds a modal card with a title, a close button and a table of radio rows, and turns a tap on a
 * row into a report to the delegate. The view tree is created once in initWithFrame, and the
 * setters then write into those subviews, so initialisation has to come first. The list, the key
 * name and the selected index are the state behind the rows; cells read them afresh whenever the
 * table reloads. Showing and dismissing go through the presenter, whose stage decides whether a
 * show may start, while touches on the overlay's window are switched off for as long as the picker
 * is up.
 */
#include "orders/ItemPickerView_iPhone.h"

#include "KZLibraries/Additions/UIView+KZLibraries.h"
#include "KZLibraries/KZView.h"
#include "app/AppDelegate.h"
#include "common/BaseTableViewCell_iPhone.h"
#include "common/StyleGuide_iPhone.h"
#include "common/UIButton+Addition.h"
#include "orders/ItemPickerView_iPhoneDelegate.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCellContentView.h"
#include "platform/uikit/UIWindow.h"

using namespace KZLibraries;

namespace {

// Runs during static initialisation, so the class is registered under its name before main begins;
// the variable itself is never read.
[[maybe_unused]] const bool registered = Class::registerClass<ItemPickerView_iPhone>("ItemPickerView_iPhone");

// Taken off the window's width once, not per side: a centred card in a 320 point window is 310
// wide, with 5 points free on each side.
constexpr CGFloat kCardInset = 10;
constexpr CGFloat kCardHeight = 300;
constexpr CGFloat kTitleHeight = 40;
constexpr CGFloat kCloseGrow = 10;
// Measured from the card's right edge to the centre of the button, not to its edge.
constexpr CGFloat kCloseFromRight = 23;
constexpr CGFloat kHairline = 0.5;
// Nearly zero, so that the header and the footer take no visible room.
constexpr CGFloat kNoSectionGap = 0.01;
constexpr CGFloat kRowHeight = 40;
constexpr CGFloat kRadioLeft = 15;
constexpr CGFloat kTextGap = 15;
constexpr CGFloat kTextWidth = 200;

std::shared_ptr<UIWindow> applicationWindow() {
    const auto app = AppDelegate::sharedAppDelegate();
    return app ? app->window() : nullptr;
}

// Serves as both header and footer; the flexible width lets it follow the table if that is
// resized.
std::shared_ptr<UIView> clearSpacer(const UITableView& tableView) {
    auto spacer = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, tableView.bounds().size.width, kNoSectionGap));
    spacer->setBackgroundColor(UIColor::clearColor());
    spacer->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    return spacer;
}

}  // namespace

// The object must already be owned by a shared_ptr here, because sharedAs supplies the weak
// reference given to the button and the table. The window's bounds are read once, at this point;
// show looks the window up again but does not resize the view.
void ItemPickerView_iPhone::initWithFrame(CGRect /*frame*/) {
    const auto window = applicationWindow();
    UIView::initWithFrame(window ? window->bounds() : CGRectZero);
    setBackgroundColor(UIColor::colorWithWhite(0, 0.3));

    const CGFloat P = bounds().size.width - kCardInset;
    containerView_ = make<KZView>(&KZView::initWithFrame, CGRectMake(0, 0, P, kCardHeight));
    containerView_->setCenter(KZRectGetCenter(bounds()));
    containerView_->setBackgroundColor(UIColor::whiteColor());
    containerView_->layer()->setBorderWidth(kHairline);
    containerView_->layer()->setBorderColor(StyleGuide_iPhone::highlightedDarkTextColor());
    containerView_->layer()->setCornerRadius(3);
    containerView_->setClipsToBounds(true);
    // The card starts transparent and this class never raises the alpha itself; its appearance is
    // left to the presenter.
    containerView_->setAlpha(0);
    addSubview(containerView_);

    titleLabel_ = make<UILabel>(&UILabel::initWithFrame, CGRectMake(0, 0, P, kTitleHeight));
    titleLabel_->setBackgroundColor(UIColor::clearColor());
    titleLabel_->setFont(StyleGuide_iPhone::titleFontStyle());
    titleLabel_->setTextColor(StyleGuide_iPhone::darkTextColor());
    titleLabel_->setTextAlignment(NSTextAlignment::Center);
    containerView_->addSubview(titleLabel_);

    // The view owns the button and the table, so they get only a weak reference back; a strong one
    // in the button's closure would form a cycle and keep the picker alive.
    const std::weak_ptr<ItemPickerView_iPhone> weakSelf = sharedAs<ItemPickerView_iPhone>();
    closeButton_ = Addition::buttonWithImageNamed("icon_searchbar_clean_red", weakSelf, [weakSelf](UIControl& sender) {
        if (const auto self = weakSelf.lock()) self->closeButtonAction(sender);
    });
    // Without a button from the helper a plain one takes its place, so the layout below always has
    // an object to work on.
    if (!closeButton_) closeButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    // The touch area grows while the picture keeps its size.
    CGRect close = closeButton_->frame();
    // A negative inset enlarges the frame by 10 points on each side, so a 24 by 24 button becomes
    // 44 by 44. The equal image insets below take those 10 points back for the picture.
    close = CGRectInset(close, -kCloseGrow, -kCloseGrow);
    closeButton_->setFrame(close);
    closeButton_->setImageEdgeInsets(UIEdgeInsetsMake(kCloseGrow, kCloseGrow, kCloseGrow, kCloseGrow));
    // The centre is set after the resize, which moved the origin. On a 310 wide card it lands at x
    // 287 and y 20, the middle of the title strip.
    closeButton_->setCenter(CGPointMake(P - kCloseFromRight, titleLabel_->center().y));
    containerView_->addSubview(closeButton_);

    tableView_ = make<UITableView>(&UITableView::initWithFrameStyle,
                                   CGRectMake(0, kTitleHeight, P, kCardHeight - kTitleHeight), UITableViewStyle::Plain);
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::SingleLine);
    tableView_->setSeparatorColor(StyleGuide_iPhone::highlightedLightTextColor());
    tableView_->setBackgroundColor(UIColor::clearColor());
    tableView_->setScrollsToTop(false);
    // The separator inset exists only from iOS 7 on, so the version is checked before it is set. A
    // version such as 6.1.3 reads as 6.1 and skips the call.
    if (NSString::floatValue(UIDevice::currentDevice()->systemVersion()) >= 7) {
        tableView_->setSeparatorInset(UIEdgeInsetsZero);
    }
    tableView_->setDataSource(weakSelf);
    tableView_->setDelegate(weakSelf);
    containerView_->addSubview(tableView_);

    const CGRect table = tableView_->frame();
    auto hairline = make<UIView>(&UIView::initWithFrame, CGRectMake(table.origin.x, table.origin.y, table.size.width, kHairline));
    hairline->setBackgroundColor(StyleGuide_iPhone::highlightBackgroundColor());
    hairline->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    // Added after the table and at the table's top edge, so the line is drawn over the rows that
    // scroll beneath it.
    containerView_->addSubview(hairline);
}

void ItemPickerView_iPhone::setDataSource(const Value& list) {
    // An equal list returns early and causes no reload. The selected index is left alone when the
    // list changes, so the same row number stays marked in the new list; a caller wanting another
    // mark has to set it.
    if (list == dataSource_) return;
    dataSource_ = list.copy();
    tableView_->reloadData();
}

void ItemPickerView_iPhone::setTitleString(const std::string& title) {
    if (title == titleString_) return;
    titleString_ = title;
    titleLabel_->setText(title);
}

void ItemPickerView_iPhone::setSelectedIndex(int64_t index) {
    // Stored without a range check, since it is only compared with row numbers. The delegate is
    // not told; only a tap reports a choice.
    selectedIndex_ = index;
    tableView_->reloadData();
}

// With the key "name", a record whose name is 5 gives "5", and a bare text gives nothing; with no
// key the bare text "Red" gives "Red". Setting the key does not reload the table, so it belongs
// before the list or the index is set.
std::string ItemPickerView_iPhone::textOfItemAtIndex(NSInteger index) const {
    if (index < 0 || !dataSource_.isArray()) return {};
    const Value item = dataSource_.objectAtIndex(static_cast<NSUInteger>(index));
    const Value text = keyName_.empty() ? item : (item.isDictionary() ? item[keyName_] : Value());
    // A number under the key reads as its text; a list, a record or a null as nothing.
    return text.isString() || text.isNumber() ? text.stringValue() : std::string();
}

// Showing and dismissing

std::shared_ptr<UIView> ItemPickerView_iPhone::overlayWindow() {
    // A missing delegate, overlay or window yields null, and both callers then leave touches
    // alone.
    const auto app = AppDelegate::sharedAppDelegate();
    const auto overlay = app ? app->overLayerView() : nullptr;
    return overlay ? overlay->window() : nullptr;
}

void ItemPickerView_iPhone::show() {
    const auto window = applicationWindow();
    // Anything but the hidden stage makes a repeated call do nothing, so the overlay is not
    // disabled again for a picker already up.
    if (!window || presenter_->stage() != SheetPresenter::Stage::Hidden) return;
    if (const auto overlay = overlayWindow()) overlay->setUserInteractionEnabled(false);
    presenter_->show(sharedAs<UIView>(), containerView_, window);
}

void ItemPickerView_iPhone::dismiss() {
    // Restoring the overlay's touches is handed to the presenter as a callback. It captures
    // nothing and looks the overlay up again, so it does not depend on the picker still existing.
    presenter_->dismiss(sharedAs<UIView>(), containerView_, [] {
        if (const auto overlay = overlayWindow()) overlay->setUserInteractionEnabled(true);
    });
}

void ItemPickerView_iPhone::closeButtonAction(UIControl& /*sender*/) {
    // The delegate hears of the cancel before the dismissal begins, and selectedIndex still holds
    // the last choice.
    if (const auto listener = delegate()) listener->itemPickerViewDidCancel(*this);
    dismiss();
}

// The list

NSInteger ItemPickerView_iPhone::numberOfSectionsInTableView(UITableView& /*tableView*/) { return 1; }

NSInteger ItemPickerView_iPhone::numberOfRowsInSection(UITableView& /*tableView*/, NSInteger /*section*/) {
    // A value that is not a list, such as the one held before any list is set, gives an empty
    // table.
    return dataSource_.isArray() ? static_cast<NSInteger>(dataSource_.count()) : 0;
}

std::optional<CGFloat> ItemPickerView_iPhone::heightForHeaderInSection(UITableView& /*tableView*/, NSInteger /*section*/) {
    return kNoSectionGap;
}

std::shared_ptr<UIView> ItemPickerView_iPhone::viewForHeaderInSection(UITableView& tableView, NSInteger /*section*/) {
    return clearSpacer(tableView);
}

std::optional<CGFloat> ItemPickerView_iPhone::heightForFooterInSection(UITableView& /*tableView*/, NSInteger /*section*/) {
    return kNoSectionGap;
}

std::shared_ptr<UIView> ItemPickerView_iPhone::viewForFooterInSection(UITableView& tableView, NSInteger /*section*/) {
    return clearSpacer(tableView);
}

std::optional<CGFloat> ItemPickerView_iPhone::heightForRowAtIndexPath(UITableView& /*tableView*/,
                                                                      const NSIndexPath& /*indexPath*/) {
    return kRowHeight;
}

std::shared_ptr<UITableViewCell> ItemPickerView_iPhone::cellForRowAtIndexPath(UITableView& tableView,
                                                                              const NSIndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier(kCellIdentifier);
    // Only a new cell gets its backgrounds, radio and label; a reused one already has them and is
    // found by tag further down.
    if (!cell) {
        cell = make<BaseTableViewCell_iPhone>(&BaseTableViewCell_iPhone::initWithStyle, UITableViewCellStyle::Default,
                                              std::string(kCellIdentifier));
        auto background = make<UIView>(&UIView::initWithFrame, cell->bounds());
        background->setBackgroundColor(UIColor::whiteColor());
        cell->setBackgroundView(background);
        auto selectedBackground = make<UIView>(&UIView::initWithFrame, cell->bounds());
        selectedBackground->setBackgroundColor(StyleGuide_iPhone::highlightBackgroundColor());
        cell->setSelectedBackgroundView(selectedBackground);

        auto radio = UIButton::buttonWithType(UIButtonType::Custom);
        const auto picture = UIImage::imageNamed("radiobox_default");
        radio->setImage(picture, UIControlStateNormal);
        radio->setImage(UIImage::imageNamed("radiobox_selected"), UIControlStateSelected);
        // Without the picture an 18 by 18 size stands in: the radio sits at y 11 in the 40 point
        // row, and the text starts at x 48, which is 15 + 18 + 15.
        const CGSize size = picture ? picture->size() : CGSizeMake(18, 18);
        radio->setFrame(CGRectMake(kRadioLeft, (kRowHeight - size.height) / 2, size.width, size.height));
        // The radio only displays the state; with its own touches off, a tap on it goes to the row
        // and selects that.
        radio->setUserInteractionEnabled(false);
        radio->setTag(kRadioTag);
        cell->contentView()->addSubview(radio);

        auto text = make<UILabel>(&UILabel::initWithFrame, CGRectMake(CGRectGetMaxX(radio->frame()) + kTextGap,
                                                                      radio->frame().origin.y, kTextWidth, size.height));
        text->setBackgroundColor(UIColor::clearColor());
        text->setFont(StyleGuide_iPhone::normalFontStyle());
        text->setTextColor(StyleGuide_iPhone::darkTextColor());
        text->setTag(kTextTag);
        cell->contentView()->addSubview(text);
    }
    // Set on every pass, new cell or not, because a reused cell still shows the mark and text of
    // its former row.
    if (const auto radio = std::dynamic_pointer_cast<UIButton>(cell->contentView()->viewWithTag(kRadioTag))) {
        radio->setSelected(indexPath.row() == selectedIndex_);
    }
    if (const auto text = std::dynamic_pointer_cast<UILabel>(cell->contentView()->viewWithTag(kTextTag))) {
        text->setText(textOfItemAtIndex(indexPath.row()));
    }
    return cell;
}

void ItemPickerView_iPhone::didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    // With row 2 selected, another tap on row 2 only clears the highlight: nothing is reported and
    // the card stays open.
    if (indexPath.row() == selectedIndex_) return;
    // The index changes before the delegate is called, so the listener can read the new choice
    // from selectedIndex.
    selectedIndex_ = indexPath.row();
    tableView.reloadData();
    if (const auto listener = delegate()) listener->itemPickerViewDidSelect(*this);
    dismiss();
}
