/*
 * Builds a modal sheet from a title, a table of radio rows and a Confirm button, and acts as the
 * table's data source and delegate. initWithFrame creates the subviews that the setters, show and
 * the table callbacks rely on, so it has to run first. selectedIndex_ is the shared state:
 * setSelectedIndex and a row tap write it and reload the table, and cellForRowAtIndexPath turns it
 * into the marked radio button. Confirm hands the sheet to the delegate, then dismisses it.
 * Showing and hiding go through presenter_, whose stage decides whether show and Confirm act at
 * all.
 */
#include "orders/ReasonPickerView_iPhone.h"

#include "KZLibraries/KZView.h"
#include "app/AppDelegate.h"
#include "common/BaseTableViewCell_iPhone.h"
#include "common/StyleGuide_iPhone.h"
#include "common/UIImage+Addition.h"
#include "orders/ReasonPickerView_iPhoneDelegate.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCellContentView.h"
#include "platform/uikit/UIWindow.h"

namespace {

// The registration happens as a side effect of initializing this constant; nothing reads the
// value, hence maybe_unused.
[[maybe_unused]] const bool registered = Class::registerClass<ReasonPickerView_iPhone>("ReasonPickerView_iPhone");

// The total for both sides: a 320-point window gives a card 310 wide, centred with 5 points free
// at the left and at the right.
constexpr CGFloat kCardInset = 10;
// Splits into 40 for the title, 220 for the table and 40 for the button strip. Five rows of 40
// need 200, so they fit without scrolling.
constexpr CGFloat kCardHeight = 300;
constexpr CGFloat kTitleHeight = 40;
constexpr CGFloat kHairline = 0.5;
// Just above zero, so the section header and footer exist but take no visible room.
constexpr CGFloat kNoSectionGap = 0.01;
constexpr CGFloat kRowHeight = 40;
constexpr CGFloat kRadioLeft = 15;
constexpr CGFloat kTextGap = 15;
constexpr CGFloat kTextWidth = 200;
constexpr CGFloat kConfirmWidth = 150;
constexpr CGFloat kConfirmHeight = 32;
// The button strip runs from 260 to 300: 4 points of gap, 32 of button and 4 left below it.
constexpr CGFloat kConfirmGap = 4;

// Null when there is no application delegate yet or it has no window; both callers test for that.
std::shared_ptr<UIWindow> applicationWindow() {
    const auto app = AppDelegate::sharedAppDelegate();
    return app ? app->window() : nullptr;
}

std::shared_ptr<UIView> clearSpacer(const UITableView& tableView) {
    auto spacer = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, tableView.bounds().size.width, kNoSectionGap));
    spacer->setBackgroundColor(UIColor::clearColor());
    return spacer;
}

std::shared_ptr<UIView> hairline(CGRect frame) {
    auto line = make<UIView>(&UIView::initWithFrame, frame);
    line->setBackgroundColor(StyleGuide_iPhone::highlightBackgroundColor());
    line->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    return line;
}

}  // namespace

void ReasonPickerView_iPhone::initWithFrame(CGRect /*frame*/) {
    const auto window = applicationWindow();
    // The window is looked up again in show, which refuses to present without one.
    UIView::initWithFrame(window ? window->bounds() : CGRectZero);
    // The 0.3 is the alpha of the colour, not of the view, so the backdrop dims what lies behind
    // while the card on it stays opaque.
    setBackgroundColor(UIColor::colorWithWhite(0, 0.3));

    const CGFloat width = bounds().size.width - kCardInset;
    containerView_ = make<KZView>(&KZView::initWithFrame, CGRectMake(0, 0, width, kCardHeight));
    containerView_->setCenter(CGPointMake(CGRectGetMidX(bounds()), CGRectGetMidY(bounds())));
    containerView_->setBackgroundColor(UIColor::whiteColor());
    containerView_->layer()->setBorderWidth(kHairline);
    containerView_->layer()->setBorderColor(StyleGuide_iPhone::highlightedDarkTextColor());
    containerView_->layer()->setCornerRadius(3);
    // Keeps the square corners of the rows and hairlines inside the card's rounded border.
    containerView_->setClipsToBounds(true);
    // The card starts invisible; show hands it to the presenter to bring it in.
    containerView_->setAlpha(0);
    addSubview(containerView_);

    titleLabel_ = make<UILabel>(&UILabel::initWithFrame, CGRectMake(0, 0, width, kTitleHeight));
    titleLabel_->setBackgroundColor(UIColor::clearColor());
    titleLabel_->setFont(StyleGuide_iPhone::titleFontStyle());
    titleLabel_->setTextColor(StyleGuide_iPhone::darkTextColor());
    titleLabel_->setTextAlignment(NSTextAlignment::Center);
    titleLabel_->setText(NSLocalizedString("PleaseSelectReasonsForRefunding"));
    containerView_->addSubview(titleLabel_);

    // The sheet owns the table and the button, so they get only a weak reference back; a strong
    // one in the button's handler would form a cycle and the sheet would never be freed.
    const std::weak_ptr<ReasonPickerView_iPhone> weakSelf = sharedAs<ReasonPickerView_iPhone>();
    tableView_ = make<UITableView>(&UITableView::initWithFrameStyle,
                                   CGRectMake(0, kTitleHeight, width, kCardHeight - 2 * kTitleHeight), UITableViewStyle::Plain);
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::SingleLine);
    tableView_->setSeparatorColor(StyleGuide_iPhone::highlightedLightTextColor());
    tableView_->setBackgroundColor(UIColor::clearColor());
    // UIKit scrolls to the top on a status bar tap only if a single visible scroll view allows it;
    // this table stays out of that.
    tableView_->setScrollsToTop(false);
    // Separator insets exist from iOS 7 on, so older systems must not get the call. The version
    // string is compared as a number: "7.1" becomes 7.1 and passes.
    if (NSString::floatValue(UIDevice::currentDevice()->systemVersion()) >= 7) tableView_->setSeparatorInset(UIEdgeInsetsZero);
    tableView_->setDataSource(weakSelf);
    tableView_->setDelegate(weakSelf);
    containerView_->addSubview(tableView_);
    const CGRect table = tableView_->frame();
    // Added after the table so that the lines draw over its rows: one at 40, the other at 259.5,
    // just inside the table's lower edge at 260.
    containerView_->addSubview(hairline(CGRectMake(0, table.origin.y, width, kHairline)));
    containerView_->addSubview(hairline(CGRectMake(0, CGRectGetMaxY(table) - kHairline, width, kHairline)));

    confirmButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    confirmButton_->setFrame(
        CGRectMake(width / 2 - kConfirmWidth / 2, CGRectGetMaxY(table) + kConfirmGap, kConfirmWidth, kConfirmHeight));
    confirmButton_->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
    confirmButton_->setTitle(NSLocalizedString("Confirm"), UIControlStateNormal);
    confirmButton_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    confirmButton_->setBackgroundImage(Addition::resizeableImageNamed("bt_red_default"), UIControlStateNormal);
    confirmButton_->setBackgroundImage(Addition::resizeableImageNamed("bt_red_pressed"), UIControlStateHighlighted);
    confirmButton_->addTarget(
        weakSelf,
        [weakSelf](UIControl& sender) {
            if (const auto self = weakSelf.lock()) self->confirmButtonAction(sender);
        },
        UIControlEventTouchUpInside);
    containerView_->addSubview(confirmButton_);
}

// Accepts any number. One outside 0 to 4 matches no row, so no radio button is marked until a row
// is tapped. The delegate is not told.
void ReasonPickerView_iPhone::setSelectedIndex(int64_t index) {
    selectedIndex_ = index;
    tableView_->reloadData();
}

void ReasonPickerView_iPhone::setDataSource(const Value& texts) {
    // The sheet keeps its own copy, so changes the caller makes to its array later do not reach
    // the rows.
    dataSource_ = texts.mutableCopy();
    tableView_->reloadData();
}

// Showing and dismissing

void ReasonPickerView_iPhone::show() {
    const auto window = applicationWindow();
    // A repeated show while the sheet is up or still moving does nothing; it can be shown again
    // once the stage is back to Hidden.
    if (!window || presenter_->stage() != SheetPresenter::Stage::Hidden) return;
    // The backdrop stands at once; only the card springs up.
    setAlpha(1);
    presenter_->show(sharedAs<UIView>(), containerView_, window);
}

void ReasonPickerView_iPhone::dismiss() { presenter_->dismiss(sharedAs<UIView>(), containerView_); }

void ReasonPickerView_iPhone::confirmButtonAction(UIControl& /*sender*/) {
    const SheetPresenter::Stage stage = presenter_->stage();
    // A second tap while the card is shrinking would otherwise report the choice twice.
    if (stage == SheetPresenter::Stage::Dismissing || stage == SheetPresenter::Stage::Hidden) return;
    // The listener may drop the last outside reference to the sheet; this one keeps it alive for
    // the dismiss call that follows.
    const auto keep = sharedAs<ReasonPickerView_iPhone>();
    // Told before the sheet goes, so the listener can read selectedIndex and dataSource from it
    // directly.
    if (const auto listener = delegate()) listener->reasonPickerViewDidPick(*this);
    dismiss();
}

// The reasons

NSInteger ReasonPickerView_iPhone::numberOfRowsInSection(UITableView& /*tableView*/, NSInteger /*section*/) {
    // Fixed rather than taken from dataSource_, so a caller has to supply exactly this many texts.
    return kRowCount;
}

std::optional<CGFloat> ReasonPickerView_iPhone::heightForRowAtIndexPath(UITableView& /*tableView*/,
                                                                        const NSIndexPath& /*indexPath*/) {
    return kRowHeight;
}

std::optional<CGFloat> ReasonPickerView_iPhone::heightForHeaderInSection(UITableView& /*tableView*/, NSInteger /*section*/) {
    return kNoSectionGap;
}

std::shared_ptr<UIView> ReasonPickerView_iPhone::viewForHeaderInSection(UITableView& tableView, NSInteger /*section*/) {
    return clearSpacer(tableView);
}

std::optional<CGFloat> ReasonPickerView_iPhone::heightForFooterInSection(UITableView& /*tableView*/, NSInteger /*section*/) {
    return kNoSectionGap;
}

std::shared_ptr<UIView> ReasonPickerView_iPhone::viewForFooterInSection(UITableView& tableView, NSInteger /*section*/) {
    return clearSpacer(tableView);
}

std::shared_ptr<UITableViewCell> ReasonPickerView_iPhone::cellForRowAtIndexPath(UITableView& tableView,
                                                                                const NSIndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier(kCellIdentifier);
    // Only what is the same for every row is built here, once per new cell. Whatever depends on
    // the row is set further down, since a reused cell still carries another row's state.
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
        // Falls back to 18 by 18 without the picture. The radio button then sits at y (40 - 18) /
        // 2 = 11 and the text starts at 15 + 18 + 15 = 48.
        const CGSize size = picture ? picture->size() : CGSizeMake(18, 18);
        radio->setFrame(CGRectMake(kRadioLeft, (kRowHeight - size.height) / 2, size.width, size.height));
        // The button is only a picture of the state: touches pass through it to the cell, so a tap
        // on it selects the row like a tap elsewhere.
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
    // New and reused cells alike are filled through the tags, so the tags must stay unique within
    // the content view.
    if (const auto radio = std::dynamic_pointer_cast<UIButton>(cell->contentView()->viewWithTag(kRadioTag))) {
        radio->setSelected(indexPath.row() == selectedIndex_);
    }
    if (const auto text = std::dynamic_pointer_cast<UILabel>(cell->contentView()->viewWithTag(kTextTag))) {
        // Before setDataSource, or with an entry that is not a string, the row shows an empty text
        // instead of a reused cell's old one.
        const Value item = dataSource_.isArray() ? dataSource_[static_cast<NSUInteger>(indexPath.row())] : Value();
        text->setText(item.isString() ? item.stringValue() : std::string());
    }
    return cell;
}

void ReasonPickerView_iPhone::didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    // The table's own highlight fades at once; the lasting mark is the radio button, driven by
    // selectedIndex_.
    tableView.deselectRowAtIndexPath(indexPath, true);
    if (indexPath.row() == selectedIndex_) return;
    selectedIndex_ = indexPath.row();
    // Both the old and the new row change, so the whole table is asked again.
    tableView.reloadData();
}
