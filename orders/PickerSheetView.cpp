/*
 * A selection of row numbers, kept as decimal text, steers two wheels and goes to the delegate on
 * Confirm. firstIndex_, set in selectItems and didSelectRow, picks the list from which the second
 * wheel takes its row count and its texts. Setting the lists reloads nothing, so they have to be
 * in place before selectItems, which reloads the wheels and then turns them. show puts the sheet
 * into the window and enters it in ShownPanels; either button tells the delegate first and then
 * calls dismiss, which undoes both.
 */
#include "orders/PickerSheetView.h"

#include "app/AppDelegate.h"
#include "common/ShownPanels.h"
#include "common/StyleGuide_iPhone.h"
#include "common/UIButton+Addition.h"
#include "orders/PickerSheetViewDelegate.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIPickerView.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"

namespace {

// Only the side effect of the initialiser counts; it runs during static initialisation, and the
// constant itself is not read.
[[maybe_unused]] const bool registered = Class::registerClass<PickerSheetView>("PickerSheetView");

constexpr double kPanelHeight = 270;
constexpr double kButtonInset = 16;
constexpr double kButtonWidth = 50;
constexpr double kButtonHeight = 25;
constexpr double kWheelTop = 50;
constexpr double kWheelHeight = 216;
constexpr double kRowHeight = 44;
constexpr double kRowTextHeight = 40;
constexpr double kFadeDuration = 0.2;
constexpr double kSlideDuration = 0.4;

// The form in which a row is kept in the selection: row 3 becomes "3", which selectItems turns
// back into a number with integerValue.
std::string decimal(NSInteger value) { return NSString::stringWithFormat("%ld", value); }

}  // namespace

void PickerSheetView::initWithFrame(CGRect /*frame*/) {
    const CGRect screen = UIScreen::mainScreen()->bounds();
    KZView::initWithFrame(screen);
    setBackgroundColor(UIColor::colorWithWhite(0, 0.7));

    // The panel starts just below the bottom edge of the screen, out of sight; show and dismiss
    // move it by its transform and leave this frame alone.
    contentView_ = make<UIView>(&UIView::initWithFrame,
                                CGRectMake(0, screen.size.height, screen.size.width, kPanelHeight));
    contentView_->setBackgroundColor(StyleGuide_iPhone::themeBackgroundColor());
    contentView_->setAutoresizesSubviews(true);
    addSubview(contentView_);

    // The sheet owns the buttons and the wheel, so a strong reference to the sheet in a button's
    // handler would form a cycle and keep it alive for good.
    const std::weak_ptr<PickerSheetView> weakSelf = sharedAs<PickerSheetView>();
    const auto button = [&](const std::string& title, void (PickerSheetView::*method)(UIControl&), double x) {
        auto made = Addition::buttonWithTitle(NSLocalizedString(title), StyleGuide_iPhone::normalFontStyle(), weakSelf,
                                              [weakSelf, method](UIControl& sender) {
                                                  // The handler outlives initWithFrame, so it holds
                                                  // the method pointer and the weak reference by
                                                  // value; the lock keeps the sheet alive while the
                                                  // method runs.
                                                  if (const auto self = weakSelf.lock()) (self.get()->*method)(sender);
                                              });
        made->setFrame(CGRectMake(x, kButtonInset, kButtonWidth, kButtonHeight));
        made->layer()->setCornerRadius(5);
        made->layer()->setBorderWidth(1);
        made->layer()->setBorderColor(StyleGuide_iPhone::darkTextColor());
        made->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
        made->setTitleColor(StyleGuide_iPhone::highlightBackgroundColor(), UIControlStateHighlighted);
        contentView_->addSubview(made);
        return made;
    };
    cancelButton_ = button("Cancel", &PickerSheetView::cancelButtonAction, kButtonInset);
    // 66 is the button's width of 50 plus the inset of 16: on a screen 320 wide the button runs
    // from 254 to 304.
    confirmButton_ = button("Confirm", &PickerSheetView::confirmButtonAction, screen.size.width - 66);

    pickerView_ = make<UIPickerView>(&UIView::initWithFrame, CGRectMake(0, kWheelTop, screen.size.width, kWheelHeight));
    pickerView_->setShowsSelectionIndicator(true);
    pickerView_->setDataSource(weakSelf);
    pickerView_->setDelegate(weakSelf);
    contentView_->addSubview(pickerView_);
}

void PickerSheetView::setTextColor(std::shared_ptr<UIColor> color) {
    // Two distinct colour objects of equal value count as the same, and so do two null pointers.
    // The new pointer is stored before any reload, because viewForRow reads textColor_ while the
    // columns are rebuilt.
    const bool same = color == textColor_ || (color && textColor_ && color->isEqual(*textColor_));
    textColor_ = std::move(color);
    if (!same) pickerView_->reloadAllComponents();
}

Value PickerSheetView::secondRows() const {
    // A negative index has to be stopped here: the cast to an unsigned type would turn it into a
    // huge one.
    if (!secondDataSource_.isArray() || firstIndex_ < 0) return {};
    const Value rows = secondDataSource_.objectAtIndex(static_cast<NSUInteger>(firstIndex_));
    return rows.isArray() ? rows : Value();
}

// Choosing

void PickerSheetView::selectItems(const std::optional<std::vector<std::string>>& items) {
    // An empty list is not the same as no list: it clears the selection, and the wheels stay where
    // they are.
    if (items) selectedArray_ = *items;
    if (selectedArray_.empty()) return;
    // The order matters: firstIndex_ decides which rows the second column has, so it is set before
    // the reload, and the reload comes before the turning. With {"2", "1"} the second column is
    // filled from list 2, then the wheels turn to rows 2 and 1.
    firstIndex_ = NSString::integerValue(selectedArray_.front());
    pickerView_->reloadAllComponents();
    const NSInteger columns = pickerView_->numberOfComponents();
    // Bounded by both counts: entries beyond the wheel's columns are ignored, and a column without
    // an entry is not turned.
    for (size_t column = 0; column < selectedArray_.size() && static_cast<NSInteger>(column) < columns; ++column) {
        pickerView_->selectRow(NSString::integerValue(selectedArray_[column]), static_cast<NSInteger>(column), true);
    }
}

void PickerSheetView::didSelectRow(UIPickerView& picker, NSInteger row, NSInteger component) {
    // The first turn of a wheel without a preselection starts from row 0 in both columns, so
    // turning only the second one to row 3 gives {"0", "3"}.
    if (selectedArray_.empty()) {
        selectedArray_ = {"0", "0"};
        firstIndex_ = 0;
    }
    if (component == 0) {
        // Set before the reload, which asks for the second column's rows through secondRows.
        firstIndex_ = row;
        picker.reloadComponent(1);
        // Going back to the first row also resets the second column, in the wheel and in the
        // stored choice: from {"2", "3"} the selection becomes {"0", "0"}.
        if (row == 0) {
            picker.selectRow(0, 1, true);
            if (selectedArray_.size() > 1) selectedArray_[1] = std::string("0");
        }
    }
    if (component >= 0 && static_cast<size_t>(component) < selectedArray_.size()) {
        selectedArray_[static_cast<size_t>(component)] = decimal(row);
    }
}

void PickerSheetView::cancelButtonAction(UIControl& /*sender*/) {
    // The delegate is held weakly; when it is gone the sheet still closes.
    if (const auto listener = delegate()) listener->PickerSheetViewDidDismiss(*this);
    dismiss();
}

void PickerSheetView::confirmButtonAction(UIControl& /*sender*/) {
    if (const auto listener = delegate()) listener->didSelectRowAtPickerView(*this, selectedArray_);
    dismiss();
}

// Showing

void PickerSheetView::show() {
    const auto app = AppDelegate::sharedAppDelegate();
    const auto window = app ? app->window() : nullptr;
    // Without a window the sheet is neither shown nor entered in ShownPanels.
    if (!window) return;
    // Transparent before it enters the window, so the fade starts from nothing.
    setAlpha(0);
    window->addSubview(sharedAs<UIView>());
    ShownPanels::add(sharedAs<PickerSheetView>());
    // The window keeps the sheet; the animations only look in on it.
    const std::weak_ptr<PickerSheetView> weakSelf = sharedAs<PickerSheetView>();
    UIView::animateWithDuration(kFadeDuration, 0, UIViewAnimationOptionBeginFromCurrentState, [this] { setAlpha(1); },
                                [weakSelf](bool) {
                                    // The panel rises from the completion of the fade, so the two
                                    // movements follow one another. If the sheet has gone by then,
                                    // the second one is dropped.
                                    const auto self = weakSelf.lock();
                                    if (!self) return;
                                    const auto panel = self->contentView_;
                                    UIView::animateWithDuration(
                                        kSlideDuration, 0, UIViewAnimationOptionBeginFromCurrentState,
                                        [panel] {
                                            // Up by the panel's own height: on a screen 568 high
                                            // its top goes from 568 to 298, and its bottom edge
                                            // meets that of the screen.
                                            panel->setTransform(
                                                CGAffineTransformMakeTranslation(0, -panel->bounds().size.height));
                                        },
                                        nullptr);
                                });
}

void PickerSheetView::dismiss() {
    // The sheet leaves the list of shown panels at once, while it is still visible and moving.
    ShownPanels::remove(*this);
    const std::weak_ptr<PickerSheetView> weakSelf = sharedAs<PickerSheetView>();
    const auto panel = contentView_;
    UIView::animateWithDuration(
        kSlideDuration, 0, UIViewAnimationOptionBeginFromCurrentState,
        [panel] { panel->setTransform(CGAffineTransformMakeTranslation(0, panel->bounds().size.height)); },
        [weakSelf](bool) {
            const auto self = weakSelf.lock();
            if (!self) return;
            UIView::animateWithDuration(kFadeDuration, [&self] { self->setAlpha(0); },
                                        [weakSelf](bool) {
                                            // Removal comes last, once both animations are over;
                                            // it ends the window's hold on the sheet, which may
                                            // then be destroyed.
                                            if (const auto gone = weakSelf.lock()) gone->removeFromSuperview();
                                        });
        });
}

// The wheel

NSInteger PickerSheetView::numberOfComponentsInPickerView(UIPickerView& /*picker*/) { return 2; }

NSInteger PickerSheetView::numberOfRowsInComponent(UIPickerView& /*picker*/, NSInteger component) {
    if (component == 0) return firstDataSource_.isArray() ? static_cast<NSInteger>(firstDataSource_.count()) : 0;
    return static_cast<NSInteger>(secondRows().count());
}

std::optional<CGFloat> PickerSheetView::widthForComponent(UIPickerView& /*picker*/, NSInteger /*component*/) {
    return contentView_->bounds().size.width / 2;
}

std::optional<CGFloat> PickerSheetView::rowHeightForComponent(UIPickerView& /*picker*/, NSInteger /*component*/) {
    return kRowHeight;
}

std::shared_ptr<UIView> PickerSheetView::viewForRow(UIPickerView& /*picker*/, NSInteger row, NSInteger component,
                                                    const std::shared_ptr<UIView>& /*reusingView*/) {
    // A column is half the panel wide and the label leaves 5 points free on either side: 160 and
    // 150 on a panel 320 wide.
    const double half = contentView_->bounds().size.width / 2;
    auto label = make<UILabel>(&UILabel::initWithFrame, CGRectMake(5, 0, half - 10, kRowTextHeight));
    label->setBackgroundColor(UIColor::clearColor());
    label->setTextAlignment(NSTextAlignment::Center);
    label->setFont(StyleGuide_iPhone::normalFontStyle());
    // The fallback is looked up for each label, so textColor_ stays null while the default is in
    // use.
    label->setTextColor(textColor_ ? textColor_ : StyleGuide_iPhone::darkTextColor());
    const Value rows = component == 0 ? firstDataSource_ : secondRows();
    // A missing list, a negative row or an entry that is not text ends in an empty label. The row
    // is checked before the cast to unsigned.
    const Value text = row >= 0 && rows.isArray() ? rows.objectAtIndex(static_cast<NSUInteger>(row)) : Value();
    label->setText(text.isString() ? text.stringValue() : std::string());
    return label;
}
