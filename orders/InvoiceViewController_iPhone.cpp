/*
 * Shows a grouped form in which the user says whether an invoice is wanted, types its title and
 * picks one content type, then leaves through a confirm bar or the back button. The switch drives
 * the whole layout: while it is off the table has one section and the bar sits below the bottom
 * edge; turning it on adds the title and content sections and slides the bar up. The chosen type
 * and the title start from user defaults and are written back on leaving with the switch on and a
 * title that is not blank. Both ways out end in finish, which tells the delegate and then pops, so
 * isNeedInvoice_ has to be settled before that call. The keyboard handlers and the bar animation
 * all resize the same table, each working from the table's top and the edge that limits it below.
 */
#include "orders/InvoiceViewController_iPhone.h"

#include <algorithm>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "app/AppDelegate.h"
#include "common/BaseTableViewCell_iPhone.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "common/UIBarButtonItem+Addition.h"
#include "common/UIImage+Addition.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCellContentView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWindow.h"

namespace {

// The initializer is run for its side effect, registering the class under its string name during
// static initialization. Nothing here reads the variable, hence maybe_unused.
[[maybe_unused]] const bool registered =
    Class::registerClass<InvoiceViewController_iPhone>("InvoiceViewController_iPhone");

constexpr CGFloat kSectionHeaderHeight = 8;
// Not 0, because a grouped UITableView takes a zero footer height as a request for its default
// gap; a hundredth of a point leaves no visible space.
constexpr CGFloat kNoSectionGap = 0.01;
constexpr CGFloat kHairline = 0.5;
constexpr CGFloat kTextRowHeight = 50;
constexpr CGFloat kContentRowHeight = 40;
constexpr CGFloat kConfirmWidth = 80;
constexpr CGFloat kConfirmHeight = 30;
constexpr CGFloat kSwitchWidth = 51;
constexpr CGFloat kSwitchHeight = 31;
constexpr CGFloat kTitleFieldHeight = 36;
constexpr CGFloat kRadioLeft = 15;
constexpr CGFloat kRadioTitleInset = 12;
constexpr double kBarDuration = 0.3;

constexpr const char* kNeedInvoiceCell = "needInvoiceCellIdentifier";
constexpr const char* kTitleNameCell = "invoiceTitleNameCellIdentifier";
constexpr const char* kTitleCell = "invoiceTitleCellIdentifier";
constexpr const char* kContentNameCell = "invoiceContentNameCellIdentifier";
constexpr const char* kContentCell = "invoiceContentCellIdentifier";

// Gives nullptr when there is no app delegate yet, so the result may be null.
std::shared_ptr<UIWindow> applicationWindow() {
    const auto app = AppDelegate::sharedAppDelegate();
    return app ? app->window() : nullptr;
}

// Makes a new transparent spacer on each call, as wide as the table is at that moment. Headers and
// footers use it so that the controller's background shows between the sections.
std::shared_ptr<UIView> clearView(const UITableView& tableView, CGFloat height) {
    auto view = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, tableView.bounds().size.width, height));
    view->setBackgroundColor(UIColor::clearColor());
    return view;
}

}  // namespace

// Types count from 1 while the array counts from 0: type 1 gives "GoodsDetails", type 10 gives
// "CleaningSupplies", and 0 or anything above kContentTypeCount gives an empty string. The array
// holds ten keys, so kContentTypeCount must not grow past 10 without a new entry here. The order
// is also the meaning of the stored "invoice_content" number, so reordering the keys would change
// what a saved choice stands for.
std::string InvoiceViewController_iPhone::contentTypeKey(NSInteger type) {
    static const char* const keys[] = {"GoodsDetails", "OfficeSupplies", "Commodity",  "Foods",            "Clothing",
                                       "Presents",     "Stationery",     "PPE",        "SportingSupplies", "CleaningSupplies"};
    if (type < 1 || type > kContentTypeCount) return {};
    return keys[type - 1];
}

void InvoiceViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    setTitle(NSLocalizedString("InvoiceInfo"));
    // The actions below capture the controller weakly. The controller owns the views that hold
    // these closures, so a strong capture would form a cycle and keep it alive after it is popped.
    const std::weak_ptr<InvoiceViewController_iPhone> weakSelf = sharedAs<InvoiceViewController_iPhone>();
    navigationItem()->setLeftBarButtonItem(Addition::backButtonWithTarget(weakSelf, [weakSelf](UIControl& sender) {
        if (const auto self = weakSelf.lock()) self->backButtonAction(&sender);
    }));
    setKeyboardEventListenersEnabled(true);

    const auto defaults = NSUserDefaults::standardUserDefaults();
    // integerForKey gives 0 when nothing has been stored, and 0 is no valid type; the lower limit
    // of 1 makes the first content type the default.
    invoiceContentType_ = std::max<NSInteger>(defaults->integerForKey("invoice_content"), 1);

    const CGRect bounds = view()->bounds();
    tableView_ = make<UITableView>(&UITableView::initWithFrameStyle, bounds, UITableViewStyle::Grouped);
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::SingleLine);
    tableView_->setSeparatorColor(StyleGuide_iPhone::highlightedLightTextColor());
    // separatorInset came with iOS 7, so the version is tested before it is set. floatValue reads
    // the leading number, so "7.1.2" becomes 7.1 and passes.
    if (NSString::floatValue(UIDevice::currentDevice()->systemVersion()) >= 7) tableView_->setSeparatorInset(UIEdgeInsetsZero);
    tableView_->setBackgroundColor(UIColor::clearColor());
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // From here on the table may ask for its sections although needInvoiceSwitch_ is not made
    // until further down; numberOfSectionsInTableView allows for the null switch.
    tableView_->setDataSource(weakSelf);
    tableView_->setDelegate(weakSelf);
    view()->addSubview(tableView_);

    const CGRect table = tableView_->frame();
    // The table fills the view at this point, so its lower edge is the view's: with a view 568
    // high the bar starts at y = 568, just out of sight. autoShowConfirmButton brings it up when
    // an invoice is wanted. The flexible top margin keeps the bar's distance to the bottom edge
    // when the view changes its height.
    operationContainer_ = make<UIView>(&UIView::initWithFrame,
                                       CGRectMake(0, CGRectGetMaxY(table), table.size.width, kBarHeight));
    operationContainer_->setBackgroundColor(StyleGuide_iPhone::themeBackgroundColor());
    operationContainer_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    view()->addSubview(operationContainer_);
    auto topLine = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, table.size.width, kHairline));
    topLine->setBackgroundColor(StyleGuide_iPhone::highlightBackgroundColor());
    topLine->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    operationContainer_->addSubview(topLine);
    auto confirm = UIButton::buttonWithType(UIButtonType::Custom);
    confirm->setFrame(CGRectMake(0, 0, kConfirmWidth, kConfirmHeight));
    confirm->setCenter(CGPointMake(table.size.width / 2, kBarHeight / 2));
    confirm->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin);
    confirm->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
    confirm->setTitle(NSLocalizedString("Confirm"), UIControlStateNormal);
    confirm->setTitleColor(StyleGuide_iPhone::lightTextColor(), UIControlStateNormal);
    confirm->setTitleColor(StyleGuide_iPhone::highlightedLightTextColor(), UIControlStateHighlighted);
    confirm->setBackgroundImage(Addition::resizeableImageNamed("bt_red_default"), UIControlStateNormal);
    confirm->setBackgroundImage(Addition::resizeableImageNamed("bt_red_pressed"), UIControlStateHighlighted);
    confirm->addTarget(
        weakSelf,
        [weakSelf](UIControl& sender) {
            if (const auto self = weakSelf.lock()) self->confirmButtonAction(sender);
        },
        UIControlEventTouchUpInside);
    operationContainer_->addSubview(confirm);

    needInvoiceSwitch_ = make<UISwitch>(&UISwitch::initWithFrame, CGRectMake(0, 0, kSwitchWidth, kSwitchHeight));
    needInvoiceSwitch_->setOnTintColor(StyleGuide_iPhone::redTextColor());
    // Setting the state in code does not send UIControlEventValueChanged, so
    // needInvoiceValueChanged does not run for it; the call at the end of this method puts the bar
    // in its first position instead.
    needInvoiceSwitch_->setOn(isNeedInvoice_);
    needInvoiceSwitch_->addTarget(
        weakSelf,
        [weakSelf](UIControl& sender) {
            if (const auto self = weakSelf.lock()) self->needInvoiceValueChanged(sender);
        },
        UIControlEventValueChanged);

    // One text field serves the controller's whole life and is lent to the title cell as its
    // accessory view. The typed text therefore outlives table reloads and the hiding of its
    // section.
    invoiceTitleTextField_ = make<UITextField>(&UIView::initWithFrame,
                                               CGRectMake(0, 0, table.size.width - 30, kTitleFieldHeight));
    invoiceTitleTextField_->setBorderStyle(UITextBorderStyle::RoundedRect);
    invoiceTitleTextField_->setFont(StyleGuide_iPhone::normalFontStyle());
    invoiceTitleTextField_->setTextColor(StyleGuide_iPhone::darkTextColor());
    invoiceTitleTextField_->setAutocorrectionType(UITextAutocorrectionType::No);
    invoiceTitleTextField_->setAutocapitalizationType(UITextAutocapitalizationType::None);
    invoiceTitleTextField_->setContentVerticalAlignment(UIControlContentVerticalAlignment::Center);
    invoiceTitleTextField_->setClearButtonMode(UITextFieldViewMode::WhileEditing);
    invoiceTitleTextField_->setReturnKeyType(UIReturnKeyType::Done);
    invoiceTitleTextField_->setPlaceholder(NSLocalizedString("PlaceholderForInvoiceTitle"));
    invoiceTitleTextField_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    invoiceTitleTextField_->setDelegate(weakSelf);
    invoiceTitleTextField_->setText(defaults->stringForKey("invoice_title").value_or(""));

    // Has to come last: it reads the switch and moves both the bar and the table, so all three
    // must exist.
    autoShowConfirmButton();
}

// The bar

void InvoiceViewController_iPhone::autoShowConfirmButton() {
    // One level of blocking for the bar's moves, however many overlap; the last move lifts it.
    if (!barTouchBlock_.isHeld()) barTouchBlock_.begin();
    // Numbers the moves so that a completion can tell whether a newer one has begun. If the switch
    // is flipped twice quickly, moves 1 and 2 overlap: move 1 completes while barMoves_ is 2 and
    // leaves the block in place, then move 2 matches and lifts it.
    const uint64_t move = ++barMoves_;
    const std::weak_ptr<InvoiceViewController_iPhone> weakSelf = sharedAs<InvoiceViewController_iPhone>();
    const bool shown = needInvoiceSwitch_->isOn();
    UIView::animateWithDuration(
        kBarDuration,
        [weakSelf, shown] {
            const auto self = weakSelf.lock();
            if (!self) return;
            const CGFloat height = self->view()->bounds().size.height;
            CGRect bar = self->operationContainer_->frame();
            // The bar either stands on the bottom edge or lies just beneath it, and the table
            // always ends where the bar begins. In a view 500 high with a bar of 44 and the table
            // at y = 0, shown gives the bar y = 456 and the table a height of 456; hidden gives
            // 500 for both.
            bar.origin.y = shown ? height - bar.size.height : height;
            self->operationContainer_->setFrame(bar);
            CGRect table = self->tableView_->frame();
            table.size.height = bar.origin.y - table.origin.y;
            self->tableView_->setFrame(table);
        },
        [weakSelf, move](bool) {
            const auto self = weakSelf.lock();
            if (self && move == self->barMoves_) self->barTouchBlock_.endAll();
        });
}

// Choices

void InvoiceViewController_iPhone::needInvoiceValueChanged(UIControl& /*sender*/) {
    // Editing ends before the reload and the bar's move, since the reload may take away the
    // section that shows the text field. It also lets autoShowConfirmButton set the table's height
    // after the request to close the keyboard.
    view()->endEditing(true);
    isNeedInvoice_ = needInvoiceSwitch_->isOn();
    NSUserDefaults::standardUserDefaults()->synchronize();
    // The section count goes from 1 to 3 or back with the switch, so the table must be asked
    // again.
    tableView_->reloadData();
    autoShowConfirmButton();
}

void InvoiceViewController_iPhone::contentButtonAction(UIControl& sender) {
    // The button keeps no row number, because its cell may be reused for another row. Its centre
    // is converted to table coordinates instead, and the table tells which row lies there now.
    const CGPoint centre = sender.convertPointToView(CGPointMake(sender.bounds().size.width / 2, sender.bounds().size.height / 2),
                                                     tableView_);
    const auto indexPath = tableView_->indexPathForRowAtPoint(centre);
    if (!indexPath || indexPath->section() != 2 || indexPath->row() < 1 || indexPath->row() > kContentTypeCount) return;
    // Row 0 is the section's caption, so the options begin at row 1 and the row number is the type
    // itself: a tap in row 3 chooses type 3, "Commodity". The check above rules out the caption
    // and anything outside the range.
    invoiceContentType_ = indexPath->row();
    // Reloading redraws the radio buttons, which clears the old mark and sets the new one; no
    // button changes its own state.
    tableView_->reloadData();
}

bool InvoiceViewController_iPhone::textFieldShouldReturn(UITextField& textField) {
    textField.resignFirstResponder();
    // The return key has done its work by closing the keyboard, so the field's default handling is
    // declined.
    return false;
}

// Leaving

void InvoiceViewController_iPhone::storeInvoice(const std::string& title) {
    // Both callers get here with the switch on and a trimmed title that is not empty, which is why
    // 1 is written without a test. The three keys belong together, and viewDidLoad reads the
    // content and the title back the next time the form opens.
    const auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->setInteger(1, "need_invoice");
    defaults->setInteger(static_cast<NSInteger>(invoiceContentType_), "invoice_content");
    defaults->setObject(Value(title), "invoice_title");
    defaults->synchronize();
}

void InvoiceViewController_iPhone::confirmButtonAction(UIControl& /*sender*/) {
    view()->endEditing(true);
    if (needInvoiceSwitch_->isOn()) {
        // Trimming comes before the test, so a title of spaces counts as missing. In that case a
        // tip appears and the method returns: nothing is stored, the delegate hears nothing and
        // the form stays open.
        const std::string title = KZLibraries::trim(invoiceTitleTextField_->text());
        if (title.empty()) {
            TipsHUD_iPhone::showWithTips(NSLocalizedString("PleaseFillOutTheInvoiceTitle"), TipsHUD_iPhone::kTipsTypeError);
            return;
        }
        isNeedInvoice_ = true;
        storeInvoice(title);
    } else {
        isNeedInvoice_ = false;
    }
    finish(true);
}

// Going back keeps a usable invoice just as confirming does, but a blank title does not hold the
// user here: the invoice is dropped without a tip and earlier stored values stay. With the switch
// off isNeedInvoice_ needs no change. The null test covers a call before the view has loaded.
bool InvoiceViewController_iPhone::backButtonAction(UIControl* sender) {
    if (needInvoiceSwitch_ && needInvoiceSwitch_->isOn()) {
        const std::string title = KZLibraries::trim(invoiceTitleTextField_->text());
        if (!title.empty()) {
            storeInvoice(title);
            isNeedInvoice_ = true;
        } else {
            isNeedInvoice_ = false;
        }
        NSUserDefaults::standardUserDefaults()->synchronize();
    }
    view()->endEditing(true);
    // A null sender means that no button was tapped, and the screen is then popped without
    // animation.
    finish(sender != nullptr);
    return true;
}

void InvoiceViewController_iPhone::finish(bool animated) {
    // The delegate call or the pop may release the last other reference to this controller; this
    // one keeps it alive until the method returns.
    const auto keep = sharedAs<InvoiceViewController_iPhone>();
    // The delegate is told before the pop, while the controller is still in the navigation stack,
    // and it is told on both ways out, despite the name of the call.
    if (const auto listener = delegate()) listener->invoiceViewControllerDidConfirm(*this);
    if (const auto navigation = navigationController()) navigation->popViewControllerAnimated(animated);
}

// Keyboard

void InvoiceViewController_iPhone::keyboardWillShowFromRect(CGRect /*fromRect*/, CGRect toRect, double duration,
                                                           NSInteger curve) {
    // The keyboard's rectangle is converted from the window's coordinates to those of the view, in
    // which the table's frame is expressed.
    const CGRect keyboard = view()->convertRectFromView(toRect, applicationWindow());
    const auto table = tableView_;
    // The table is cut to end at the keyboard's top edge: with the keyboard at y = 300 and the
    // table at y = 0 it becomes 300 high. The limit of 0 prevents a negative height should the
    // keyboard reach above the table. The bar is not moved here.
    const CGFloat height = std::max<CGFloat>(keyboard.origin.y - table->frame().origin.y, 0);
    UIView::animateWithDuration(
        duration, 0, UIViewAnimationOptionBeginFromCurrentState | (static_cast<UIViewAnimationOptions>(curve) << 16),
        [table, height] {
            CGRect frame = table->frame();
            frame.size.height = height;
            table->setFrame(frame);
        },
        nullptr);
}

void InvoiceViewController_iPhone::keyboardWillHideFromRect(CGRect /*fromRect*/, CGRect /*toRect*/, double duration,
                                                           NSInteger curve) {
    const auto table = tableView_;
    // Measures to the bar's present top rather than the view's bottom, so one formula serves both
    // states: the table ends above a raised bar, or reaches the bottom edge when the bar is
    // hidden.
    const CGFloat height = std::max<CGFloat>(operationContainer_->frame().origin.y - table->frame().origin.y, 0);
    UIView::animateWithDuration(
        duration, 0, UIViewAnimationOptionBeginFromCurrentState | (static_cast<UIViewAnimationOptions>(curve) << 16),
        [table, height] {
            CGRect frame = table->frame();
            frame.size.height = height;
            table->setFrame(frame);
        },
        nullptr);
}

// The form

NSInteger InvoiceViewController_iPhone::numberOfSectionsInTableView(UITableView& /*tableView*/) {
    // With the switch off or not yet made, just the switch's own section exists.
    return needInvoiceSwitch_ && needInvoiceSwitch_->isOn() ? 3 : 1;
}

NSInteger InvoiceViewController_iPhone::numberOfRowsInSection(UITableView& /*tableView*/, NSInteger section) {
    switch (section) {
    case 0: return 1;
    case 1: return 2;
    // One caption row and then one row for each content type, which makes row numbers equal to
    // type numbers.
    case 2: return kContentTypeCount + 1;
    default: return 0;
    }
}

std::optional<CGFloat> InvoiceViewController_iPhone::heightForRowAtIndexPath(UITableView& /*tableView*/,
                                                                             const NSIndexPath& indexPath) {
    // Content options are 40 high, the same as the radio button that fills them; captions, the
    // switch row and the title field get 50.
    return indexPath.section() == 2 && indexPath.row() > 0 ? kContentRowHeight : kTextRowHeight;
}

std::optional<CGFloat> InvoiceViewController_iPhone::heightForHeaderInSection(UITableView& /*tableView*/,
                                                                             NSInteger /*section*/) {
    return kSectionHeaderHeight;
}

std::shared_ptr<UIView> InvoiceViewController_iPhone::viewForHeaderInSection(UITableView& tableView, NSInteger /*section*/) {
    return clearView(tableView, kSectionHeaderHeight);
}

std::optional<CGFloat> InvoiceViewController_iPhone::heightForFooterInSection(UITableView& /*tableView*/,
                                                                             NSInteger /*section*/) {
    return kNoSectionGap;
}

std::shared_ptr<UIView> InvoiceViewController_iPhone::viewForFooterInSection(UITableView& tableView, NSInteger /*section*/) {
    return clearView(tableView, kNoSectionGap);
}

std::shared_ptr<UITableViewCell> InvoiceViewController_iPhone::cellForRowAtIndexPath(UITableView& tableView,
                                                                                    const NSIndexPath& indexPath) {
    // Each kind of row has its own reuse identifier, so a cell that carries the switch, the text
    // field or a radio button is not handed to a row of another kind.
    const char* identifier = kNeedInvoiceCell;
    if (indexPath.section() == 1) identifier = indexPath.row() == 0 ? kTitleNameCell : kTitleCell;
    if (indexPath.section() == 2) identifier = indexPath.row() == 0 ? kContentNameCell : kContentCell;

    auto cell = tableView.dequeueReusableCellWithIdentifier(identifier);
    const bool made = !cell;
    if (made) {
        cell = make<BaseTableViewCell_iPhone>(&BaseTableViewCell_iPhone::initWithStyle, UITableViewCellStyle::Default,
                                              std::string(identifier));
        cell->setBackgroundColor(UIColor::whiteColor());
        auto background = make<UIView>(&UIView::initWithFrame, cell->bounds());
        background->setBackgroundColor(UIColor::whiteColor());
        cell->setBackgroundView(background);
        cell->textLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
        cell->textLabel()->setTextColor(StyleGuide_iPhone::darkTextColor());
        cell->textLabel()->setHighlightedTextColor(StyleGuide_iPhone::highlightedDarkTextColor());
    }

    // These tests compare pointers, not text. They hold because identifier was assigned from these
    // same constants above; a string from elsewhere with equal characters need not match.
    if (identifier == kNeedInvoiceCell) {
        cell->textLabel()->setText(NSLocalizedString("IsNeedInvoice"));
        cell->setAccessoryView(needInvoiceSwitch_);
    } else if (identifier == kTitleNameCell) {
        cell->textLabel()->setText(NSLocalizedString("InvoiceTitle"));
    } else if (identifier == kContentNameCell) {
        cell->textLabel()->setText(NSLocalizedString("InvoiceContent"));
    } else if (identifier == kTitleCell) {
        CGRect field = invoiceTitleTextField_->frame();
        // Set again each time the cell is asked for, as the table's width may have changed: a
        // table 320 wide gives a field of 290.
        field.size.width = tableView.bounds().size.width - 30;
        invoiceTitleTextField_->setFrame(field);
        cell->setAccessoryView(invoiceTitleTextField_);
    } else {
        // A reused cell already has its button, found by its tag, so it is built once per cell.
        // Adding one on each pass would stack buttons on top of each other.
        auto radio = std::dynamic_pointer_cast<UIButton>(cell->contentView()->viewWithTag(kRadioButtonTag));
        if (!radio) {
            radio = UIButton::buttonWithType(UIButtonType::Custom);
            const CGSize content = cell->contentView()->bounds().size;
            // Starting at 15 and 30 narrower than the content, the button leaves 15 on either
            // side: in a content view 320 wide it spans 15 to 305. It covers nearly the whole row,
            // so a tap on the text chooses the option too.
            radio->setFrame(CGRectMake(kRadioLeft, 0, content.width - 30, kContentRowHeight));
            radio->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
            radio->setTag(kRadioButtonTag);
            radio->setImage(UIImage::imageNamed("radiobox_default"), UIControlStateNormal);
            radio->setImage(UIImage::imageNamed("radiobox_selected"), UIControlStateSelected);
            radio->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
            radio->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
            radio->setTitleColor(StyleGuide_iPhone::highlightedDarkTextColor(), UIControlStateHighlighted);
            radio->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::Left);
            radio->setContentVerticalAlignment(UIControlContentVerticalAlignment::Center);
            radio->setTitleEdgeInsets(UIEdgeInsetsMake(0, kRadioTitleInset, 0, 0));
            const std::weak_ptr<InvoiceViewController_iPhone> weakSelf = sharedAs<InvoiceViewController_iPhone>();
            radio->addTarget(
                weakSelf,
                [weakSelf](UIControl& sender) {
                    if (const auto self = weakSelf.lock()) self->contentButtonAction(sender);
                },
                UIControlEventTouchUpInside);
            cell->contentView()->addSubview(radio);
        }
        // Title and selection are set on every pass, outside the creation branch, because a reused
        // cell still shows the option and the mark of its former row.
        const std::string key = contentTypeKey(indexPath.row());
        radio->setTitle(key.empty() ? std::string() : NSLocalizedString(key), UIControlStateNormal);
        radio->setSelected(indexPath.row() == invoiceContentType_);
    }
    return cell;
}
