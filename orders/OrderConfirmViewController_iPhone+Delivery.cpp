// Order confirmation's delivery choices: home delivery or self-pickup, the address or pickup point,
// the day and two-hour slot of a store's goods, the ID card of overseas goods, and when the order may
// be submitted.

#include "orders/OrderConfirmViewController_iPhone.h"

#include "KZLibraries/Additions/NSDate+KZLibraries.h"
#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/Additions/UIView+KZLibraries.h"
#include "KZLibraries/KZLabel.h"
#include "common/AddressEditorScreen.h"
#include "common/AddressListScreen.h"
#include "common/BaseTableViewCell_iPhone.h"
#include "common/ScreenMaker.h"
#include "common/StyleGuide_iPhone.h"
#include "common/UIImage+Addition.h"
#include "orders/DeliverySchedule.h"
#include "orders/DeliveryWayViewController_iPhone.h"
#include "orders/OrderSubContentTableViewCell_iPhone.h"
#include "orders/PickerSheetView.h"
#include "orders/PickingInfoViewController_iPhone.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCellContentView.h"
#include "platform/uikit/UITextField.h"

namespace {

// Reuse identifiers, one for each kind of cell. deliveryWayCell casts what it dequeues to its own
// cell class, while the address and ID cells are emptied and filled again, so two kinds sharing an
// identifier would hand one method the other's leftover views.
const char* const kDeliveryTypeCellIdentifier = "deliveryTypeCellIdentifier";
const char* const kAddressCellIdentifier = "orderAddressCellIdentifier";
const char* const kIdNumberCellIdentifier = "idNumberCellIdentifier";

// The submit button waits for exactly this many characters after trimming when the order has
// overseas goods: 17 or 19 keep it disabled.
constexpr size_t kIdNumberLength = 18;

// The start of the date's day in the device's time zone.
NSDate startOfDay(NSDate date) {
    // Formatting and parsing with the same day-only pattern drops the time, so 17:40 on some day
    // becomes 00:00 of that day. If either step fails, the date comes back unchanged, time
    // included.
    const auto day = KZLibraries::dateStringWithFormat(date, "yyyy-MM-dd");
    const auto start = day ? KZLibraries::dateFromString(*day, "yyyy-MM-dd") : std::nullopt;
    return start.value_or(date);
}

std::string textOf(const Value& record, const char* key) { return record[key].stringValue(); }

std::string trimmedText(const std::shared_ptr<UITextField>& field) {
    // A field that does not exist yet reads as empty text, so the check for the submit button
    // needs no null test of its own.
    return field ? KZLibraries::trim(field->text()) : std::string();
}

}  // namespace

// The way

bool OrderConfirmViewController_iPhone::enableToSelfDelivery() const {
    // Pickup is offered for the whole order or not at all. Goods of a store rule it out at once;
    // otherwise every group must list the kind "53". Two groups offering [53, 7] and [7] give
    // false because of the second, and so does a group whose list is missing or empty. With no
    // groups the loop has nothing to refuse and the result is true.
    if (hasStoreGoods_) return false;
    for (const Value& group : dataSource_.allValues()) {
        const Value kinds = group["shipping_tpye"];
        if (!kinds.isArray() || kinds.count() == 0) return false;
        bool pickup = false;
        for (const Value& kind : kinds.allValues()) pickup = pickup || kind.stringValue() == "53";
        if (!pickup) return false;
    }
    return true;
}

// Shows one of two layouts in the same reusable cell. A mixed or ordinary order puts the way in
// the detail label; an order made up of store goods uses the content label for the way and the
// sub-content label for the day and hours.
std::shared_ptr<UITableViewCell> OrderConfirmViewController_iPhone::deliveryWayCell(UITableView& tableView) {
    auto cell = std::dynamic_pointer_cast<OrderSubContentTableViewCell_iPhone>(
        tableView.dequeueReusableCellWithIdentifier(kDeliveryTypeCellIdentifier));
    // Fonts, colours and backgrounds are set once at creation. Whatever depends on the order is
    // set below on each call, because a reused cell still carries its former texts and arrow.
    if (!cell) {
        cell = make<OrderSubContentTableViewCell_iPhone>(&OrderSubContentTableViewCell_iPhone::initWithStyle,
                                                         UITableViewCellStyle::Value1,
                                                         std::string(kDeliveryTypeCellIdentifier));
        cell->setBackgroundColor(UIColor::whiteColor());
        auto background = make<UIView>(&UIView::initWithFrame, cell->bounds());
        background->setBackgroundColor(UIColor::whiteColor());
        cell->setBackgroundView(background);
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
        cell->contentLabel()->setTextColor(StyleGuide_iPhone::darkTextColor());
        cell->subContentLabel()->setTextColor(StyleGuide_iPhone::redTextColor());
        cell->textLabel()->setFont(StyleGuide_iPhone::titleFontStyle());
        cell->textLabel()->setTextColor(StyleGuide_iPhone::darkTextColor());
        cell->detailTextLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
        cell->detailTextLabel()->setTextColor(StyleGuide_iPhone::redTextColor());
    }
    cell->textLabel()->setText(NSString::stringWithFormat("%@", Value(NSLocalizedString("DeliveryWay"))));
    // Builds a new arrow for each use, since a view can sit in just one superview at a time.
    const auto arrow = [] { return make<UIImageView>(&UIImageView::initWithImage, UIImage::imageNamed("icon_extension")); };
    if (!isAllStoreGoods_) {
        // The labels of the other layout are blanked first, or a cell reused after the data
        // changed would show both texts. The accessory is likewise set to null when there is no
        // choice, which takes away an earlier arrow and matches openDeliveryWayChoice ignoring the
        // tap.
        cell->contentLabel()->setText(std::string());
        cell->subContentLabel()->setText(std::string());
        cell->detailTextLabel()->setText(NSLocalizedString(deliveryWay_ != kHomeDelivery ? "SelfDelivery" : "HomeDelivery"));
        cell->setAccessoryView(enableToSelfDelivery() ? arrow() : nullptr);
    } else {
        cell->detailTextLabel()->setText(std::string());
        cell->contentLabel()->setText(NSLocalizedString("HomeDelivery"));
        std::string when;
        // Before a slot has been chosen the text stays empty. With start hour 14 and end hour 16
        // the part after the day reads "14:00 - 16:00".
        if (storeGoodsDeliveryDate_) {
            when = NSString::stringWithFormat(
                "%@ %ld:00 - %ld:00",
                Value(KZLibraries::dateStringWithFormat(*storeGoodsDeliveryDate_, NSLocalizedString("MMddFormat")).value_or("")),
                storeGoodsStartHour_, storeGoodsEndHour_);
        }
        cell->subContentLabel()->setText(when);
        cell->setAccessoryView(arrow());
    }
    return cell;
}

void OrderConfirmViewController_iPhone::openDeliveryWayChoice() {
    // Store goods get a choice of day and slot, other orders a choice between home delivery and
    // pickup. The first needs a date already set by updateStoreGoodsDeliveryTime, so nothing opens
    // until a server clock has been taken.
    if (isAllStoreGoods_) {
        if (!storeGoodsDeliveryDate_) return;
        const Value offer = storeGoodsSelectDaysAndTimes(currentTimeInterval_);
        // The offer has to hold exactly two parts. The first is used as the list of days, and the
        // slots are made from the whole offer.
        if (offer.count() != 2) return;
        auto sheet = make<PickerSheetView>(&PickerSheetView::initWithFrame, view()->bounds());
        sheet->setDelegate(sharedAs<OrderConfirmViewController_iPhone>());
        sheet->setFirstDataSource(offer[0]);
        sheet->setSecondDataSource(DeliverySchedule::pickerSlots(offer));
        sheet->setTextColor(StyleGuide_iPhone::redTextColor());
        // The current choice is passed as text, day first and slot second.
        // didSelectRowAtPickerView reads the answer in that same order, so both places must change
        // together.
        sheet->selectItems(std::vector<std::string>{NSString::stringWithFormat("%ld", storeGoodsDayIndex_),
                                                    NSString::stringWithFormat("%ld", storeGoodsTimeIndex_)});
        sheet->show();
        return;
    }
    if (!enableToSelfDelivery()) return;
    auto sheet = make<UIActionSheet>(&UIActionSheet::initWithTitle, NSLocalizedString("ChangeDeliveryWay"),
                                     std::weak_ptr<UIActionSheetDelegate>(sharedAs<OrderConfirmViewController_iPhone>()),
                                     std::optional<std::string>(NSLocalizedString("Cancel")), std::nullopt,
                                     std::vector<std::string>{NSLocalizedString("HomeDelivery"), NSLocalizedString("SelfDelivery")});
    sheet->setTag(kDeliveryWaySheetTag);
    sheet->showInView(view());
}

void OrderConfirmViewController_iPhone::clickedButtonAtIndex(UIActionSheet& actionSheet, NSInteger buttonIndex) {
    // The tag tells this sheet from others that report to the same delegate, and Cancel changes
    // nothing.
    if (actionSheet.tag() != kDeliveryWaySheetTag || buttonIndex == actionSheet.cancelButtonIndex()) return;
    if (buttonIndex == deliveryWay_) return;
    // With two ways, a button that is not the current way must mean the other one, so the value is
    // flipped: 0 becomes 1 and 1 becomes 0. A third way could not be handled like this. reloadAll
    // follows because the address row, the pickup note, the freight and the submit button depend
    // on the way.
    deliveryWay_ = (deliveryWay_ + 1) % 2;
    reloadAll();
}

// The address or pickup point

std::string OrderConfirmViewController_iPhone::addressStrings() const {
    // The result is empty when the current way has no record. A record with blank fields still
    // yields the tabs and the newline, so addressCell and openAddressChoice can use emptiness as
    // the test for "nothing entered yet".
    if (deliveryWay_ != kHomeDelivery) {
        if (!pickingInfo_) return {};
        const std::string phone = textOf(pickingInfo_, "store_phone");
        const std::string suffix = phone.empty() ? std::string() : NSString::stringWithFormat(" (%@)", Value(phone));
        return NSString::stringWithFormat("%@\t%@\n%@\t%@%@", Value(textOf(pickingInfo_, "name")),
                                          Value(textOf(pickingInfo_, "mobile")), Value(textOf(pickingInfo_, "store_name")),
                                          Value(textOf(pickingInfo_, "store_address")), Value(suffix));
    }
    if (!addressInfo_) return {};
    const std::string city = textOf(addressInfo_, "city");
    std::string province = textOf(addressInfo_, "province");
    // Where province and city carry the same name, it is printed once: "Beijing" and "Beijing"
    // followed by an area give "Beijing" and the area.
    if (province == city) province.clear();
    return NSString::stringWithFormat("%@\t\t%@\n%@%@%@%@%@", Value(textOf(addressInfo_, "name")),
                                      Value(textOf(addressInfo_, "phone")), Value(province), Value(city),
                                      Value(textOf(addressInfo_, "area")), Value(textOf(addressInfo_, "street")),
                                      Value(textOf(addressInfo_, "detail")));
}

std::shared_ptr<UIImageView> OrderConfirmViewController_iPhone::addressBorderImageView() const {
    const auto image = UIImage::imageNamed("image_address");
    // A missing image gives a border of zero height instead of a failure. Otherwise the image is
    // tiled over the screen width as a pattern colour, at its own height.
    const CGFloat height = image ? image->size().height : 0;
    auto border = make<UIImageView>(&UIImageView::initWithFrame,
                                    CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width, height));
    if (image) border->setBackgroundColor(UIColor::colorWithPatternImage(image));
    return border;
}

std::shared_ptr<UITableViewCell> OrderConfirmViewController_iPhone::addressCell(UITableView& tableView) {
    // The cell is emptied and built again on each call. Positions come from the content's present
    // bounds, and the autoresizing masks then keep one border at the top, the other at the bottom
    // and the icon in the middle when the row takes its final height.
    auto cell = baseCell(tableView, kAddressCellIdentifier, UITableViewCellStyle::Default);
    UIView& content = *cell->contentView();
    clearContent(*cell);
    const CGRect b = content.bounds();

    auto top = addressBorderImageView();
    top->setAutoresizingMask(UIViewAutoresizingFlexibleBottomMargin);
    content.addSubview(top);
    auto bottom = addressBorderImageView();
    CGRect frame = bottom->frame();
    frame.origin.y = b.size.height - frame.size.height;
    bottom->setFrame(frame);
    bottom->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin);
    content.addSubview(bottom);

    auto icon = make<UIImageView>(&UIImageView::initWithImage, Addition::resizeableImageNamed("icon_order_address"));
    icon->setCenter(CGPointMake(25, b.size.height / 2));
    icon->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
    content.addSubview(icon);

    const CGFloat screenWidth = UIScreen::mainScreen()->bounds().size.width;
    // heightForRowAtIndexPath measures the text with the same font, character wrapping and
    // 75-point deduction, so a change here must be made there too. It adds 16 to the text height
    // while the label gives up 15: a text 34 high asks for a row of 50 and gets a label of 35.
    auto label = make<KZLabel>(&KZLabel::initWithFrame, CGRectMake(40, 8, screenWidth - 75, b.size.height - 15));
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(StyleGuide_iPhone::normalFontStyle());
    label->setTextColor(StyleGuide_iPhone::highlightedDarkTextColor());
    label->setTextVerticalAlignment(1);
    label->setLineBreakMode(NSLineBreakMode::ByCharWrapping);
    label->setUserInteractionEnabled(false);
    label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    const std::string text = addressStrings();
    label->setText(!text.empty() ? text
                                 : NSLocalizedString(deliveryWay_ != kHomeDelivery ? "PleaseInputPickingInformation"
                                                                           : "PleaseInputReceiveInformation"));
    content.addSubview(label);
    cell->setAccessoryView(make<UIImageView>(&UIImageView::initWithImage, UIImage::imageNamed("icon_extension")));
    return cell;
}

void OrderConfirmViewController_iPhone::openAddressChoice() {
    const auto self = sharedAs<OrderConfirmViewController_iPhone>();
    // Pickup opens the form for the person and the store. Home delivery opens the address list if
    // an address is already shown, and otherwise goes straight to the editor for a new one. The
    // answers come back through the delegate methods below.
    if (deliveryWay_ != kHomeDelivery) {
        auto form = make<PickingInfoViewController_iPhone>();
        if (pickingInfo_) form->setPickingInfo(pickingInfo_);
        form->setStoreCode(storeCode_);
        form->setDelegate(std::weak_ptr<PickingInfoViewController_iPhoneDelegate>(self));
        pushScreen(form);
        return;
    }
    if (!addressStrings().empty()) {
        const auto list = makeScreenNamed("AddressViewController_iPhone");
        // The screen is made by name, so its interface is found by a cast. The cast of a null
        // pointer is null as well, and pushScreen ignores a null screen, so neither case needs
        // handling here.
        if (auto* screen = dynamic_cast<AddressListScreen*>(list.get())) {
            screen->setIsSelectionMode(true);
            if (hasStoreGoods_) screen->setStoreCode(storeCode_);
            screen->setDelegate(std::weak_ptr<AddressViewController_iPhoneDelegate>(self));
        }
        pushScreen(list);
        return;
    }
    const auto editor = makeScreenNamed("ManageAddressViewController_iPhone");
    if (auto* screen = dynamic_cast<AddressEditorScreen*>(editor.get())) {
        if (hasStoreGoods_) screen->setStoreCode(storeCode_);
        screen->setDelegate(std::weak_ptr<ManageAddressViewController_iPhoneDelegate>(self));
    }
    pushScreen(editor);
}

void OrderConfirmViewController_iPhone::didSelectAddressInfo(AddressListScreen& /*controller*/, const Value& addressInfo) {
    // Anything but a dictionary clears the address, which placeInfo then reports as no place, and
    // the submit button is disabled by reloadAll.
    addressInfo_ = addressInfo.isDictionary() ? addressInfo.copy() : Value();
    reloadAll();
}

void OrderConfirmViewController_iPhone::manageAddressViewControllerDidAddAddress(AddressEditorScreen& editor) {
    const Value added = editor.addressInfo();
    addressInfo_ = added.isDictionary() ? added.copy() : Value();
    // The new address is shown at once, and refreshData then asks the server for the list. A
    // successful reply replaces this address with the default one of that list, or the first one
    // if none is marked.
    tableView_->reloadData();
    updateTotalFreight();
    refreshData();
}

void OrderConfirmViewController_iPhone::pickingInfoViewControllerDidConfirm(PickingInfoViewController_iPhone& controller) {
    pickingInfo_ = controller.pickingInfo().isDictionary() ? controller.pickingInfo().mutableCopy() : Value();
    reloadAll();
}

void OrderConfirmViewController_iPhone::deliveryWayViewControllerDidConfirm(DeliveryWayViewController_iPhone& controller) {
    deliveryWay_ = controller.deliveryWay();
    // Day and day-or-night belong to home delivery. Confirming pickup leaves the earlier values in
    // place, so they are still there on a return to home delivery.
    if (deliveryWay_ == kHomeDelivery) {
        deliveryDay_ = controller.deliveryDay();
        deliveryDayOrNight_ = controller.deliveryDayOrNight();
    }
    tableView_->reloadData();
    updateTotalFreight();
}

// The record that counts for the current way, empty if nothing was chosen. It is a reference to a
// member, so it must not be kept beyond the next change of address, pickup point or way.
const Value& OrderConfirmViewController_iPhone::placeInfo() const {
    return deliveryWay_ != kHomeDelivery ? pickingInfo_ : addressInfo_;
}

// The day and slot of a store's goods

Value OrderConfirmViewController_iPhone::storeGoodsSelectDaysAndTimes(double t) const {
    return DeliverySchedule::daysAndTimes(t);
}

// Turns a pair of positions into the start hour, the end hour and the day, reckoned from the
// server clock. The slot comes first here and the day second, the reverse of the picker's order;
// both are integers, so swapped arguments would compile. If no choice results, hours and date stay
// as they were.
void OrderConfirmViewController_iPhone::updateStoreGoodsDeliveryTime(int64_t slotIndex, int64_t dayIndex) {
    const auto choice = DeliverySchedule::choose(currentTimeInterval_, dayIndex, slotIndex);
    if (!choice) return;
    storeGoodsStartHour_ = choice->startHour;
    storeGoodsEndHour_ = choice->endHour;
    storeGoodsDeliveryDate_ = startOfDay(choice->day);
}

void OrderConfirmViewController_iPhone::chooseDeliveryTimeIfNone() {
    // Runs after each new server clock but chooses just once, so a slot picked by the user is
    // kept. A clock of 0 or -1 means no time is known yet and is left alone.
    if (hasStoreGoods_ && !storeGoodsDeliveryDate_ && currentTimeInterval_ > 0)
        updateStoreGoodsDeliveryTime(storeGoodsTimeIndex_, storeGoodsDayIndex_);
}

void OrderConfirmViewController_iPhone::didSelectRowAtPickerView(PickerSheetView& /*sheet*/,
                                                                 const std::vector<std::string>& selection) {
    // The answer holds the day at 0 and the slot at 1, as given to selectItems. Both positions are
    // stored first, so the picker opens on them next time.
    if (selection.size() != 2) return;
    storeGoodsDayIndex_ = NSString::longLongValue(selection[0]);
    storeGoodsTimeIndex_ = NSString::longLongValue(selection[1]);
    updateStoreGoodsDeliveryTime(storeGoodsTimeIndex_, storeGoodsDayIndex_);
    tableView_->reloadData();
}

void OrderConfirmViewController_iPhone::PickerSheetViewDidDismiss(PickerSheetView& /*sheet*/) {}

// The ID card of overseas goods

std::shared_ptr<UITableViewCell> OrderConfirmViewController_iPhone::idCardCell(UITableView& tableView) {
    auto cell = baseCell(tableView, kIdNumberCellIdentifier, UITableViewCellStyle::Value1);
    UIView& content = *cell->contentView();
    // The two text fields belong to the controller and are merely moved into the cell, so what was
    // typed survives a reload or a reused cell.
    clearContent(*cell);
    const CGFloat width = content.bounds().size.width;
    auto icon = make<UIImageView>(&UIImageView::initWithImage, Addition::resizeableImageNamed("icon_customs"));
    CGRect iconFrame = icon->frame();
    iconFrame.origin = CGPointMake(15, 9);
    icon->setFrame(iconFrame);
    content.addSubview(icon);
    const CGFloat left = CGRectGetMaxX(icon->frame()) + 10;
    auto tip = make<KZLabel>(&KZLabel::initWithFrame, CGRectMake(left, 8, width - CGRectGetMaxX(icon->frame()) - 25, 30));
    tip->setBackgroundColor(UIColor::clearColor());
    tip->setFont(StyleGuide_iPhone::smallFontStyle());
    tip->setTextColor(StyleGuide_iPhone::highlightedDarkTextColor());
    tip->setTextAlignment(NSTextAlignment::Left);
    tip->setUserInteractionEnabled(false);
    tip->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    tip->setText(NSLocalizedString("HaiTaoGoodsCertificationTip"));
    content.addSubview(tip);
    // The frames build on one another: the tip ends at 38, the name field runs from 43 to 79 and
    // the number field from 87 to 123. The row height must leave room for that.
    nameTextField_->setFrame(CGRectMake(15, CGRectGetMaxY(tip->frame()) + 5, width - 30, 36));
    content.addSubview(nameTextField_);
    idNumberTextField_->setFrame(CGRectMake(15, CGRectGetMaxY(nameTextField_->frame()) + 8, width - 30, 36));
    content.addSubview(idNumberTextField_);
    return cell;
}

bool OrderConfirmViewController_iPhone::textFieldShouldReturn(UITextField& textField) {
    // Return in the name field moves on to the ID number; in the other fields, the remark
    // included, it closes the keyboard.
    if (&textField == nameTextField_.get()) {
        idNumberTextField_->becomeFirstResponder();
    } else {
        textField.resignFirstResponder();
    }
    return true;
}

// The button is checked when editing ends, not at each keystroke, so a complete ID number enables
// it once the field is left.
void OrderConfirmViewController_iPhone::textFieldDidEndEditing(UITextField& /*textField*/) { changePaymentButtonStatus(); }

// Submitting

void OrderConfirmViewController_iPhone::changePaymentButtonStatus() {
    // May be called before the button exists. A place for the current way is needed in every case;
    // overseas goods also need a name and an ID number of the right length. The digits themselves
    // are not examined here.
    if (!paymenButton_) return;
    const bool hasPlace = static_cast<bool>(placeInfo());
    bool enabled = hasPlace;
    if (hasHaiTaoGoods_) {
        enabled = hasPlace && !trimmedText(nameTextField_).empty() &&
                  NSString::length(trimmedText(idNumberTextField_)) == kIdNumberLength;
    }
    paymenButton_->setEnabled(enabled);
}
