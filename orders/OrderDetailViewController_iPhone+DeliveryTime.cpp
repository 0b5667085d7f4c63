// The order detail's time-bound parts: the payment countdown of an order waiting for payment, and the
// new delivery day and slot of a store order.

#include "orders/OrderDetailViewController_iPhone.h"

#include "KZLibraries/Additions/NSDate+KZLibraries.h"
#include "KZLibraries/Additions/UIImage+KZLibraries.h"
#include "app/AppDelegate.h"
#include "common/ProgressHUD_iPhone.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "common/UIButton+Addition.h"
#include "home/CountdownView_iPhone.h"
#include "orders/DeliverySchedule.h"
#include "orders/OrderApi.h"
#include "orders/OrderRecord.h"
#include "orders/PickerSheetView.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"

namespace {

// Runs the countdown to the payment deadline and lets the user pick another delivery day and slot.
// placeCountdown builds its views once and puts the same ones into each header it is given, until
// dropCountdown discards them. The picker takes the path from showTavioDeliveryTimePickerView
// through didSelectRowAtPickerView to updateTavioDeliveryTime, and the server time stored at its
// opening gives the chosen indexes their meaning. Both parts end by posting the order change with
// the order's number, so neither callback holds the controller.
const char* const kOrdersDidChange = "userOrdersDidChangeNotificationName";

constexpr CGFloat kCaptionGap = 5;
constexpr CGFloat kNoteInset = 15;

// The server clock, seconds since 1970.
double serverClock() {
    // Gives 0 when there is no app delegate.
    const auto delegate = AppDelegate::sharedAppDelegate();
    return delegate ? delegate->timeInterval() : 0;
}

// A free function that needs just the number, so callbacks can use it after the screen has gone.
void postOrderChange(long long orderId) {
    NSNotificationCenter::defaultCenter().postNotificationName(kOrdersDidChange, nullptr, Value(orderId));
}

}  // namespace

// The payment countdown

void OrderDetailViewController_iPhone::placeCountdown(UIView& header) {
    const CGSize size = header.bounds().size;
    // Later calls skip this block, so a new header does not restart the count. The seconds left
    // are read only here; for a fresh value dropCountdown has to run first.
    if (!countdownView_) {
        const auto icon = KZLibraries::imageWithColor(KZLibraries::resourceImageNamed("icon_time"),
                                                      StyleGuide_iPhone::lightTextColor());
        tipButton_ = Addition::buttonWithImage(icon, {}, nullptr);
        // The button serves as an icon with a caption. A plain one stands in when none could be
        // made with the image.
        if (!tipButton_) tipButton_ = UIButton::buttonWithType(UIButtonType::Custom);
        tipButton_->setAdjustsImageWhenHighlighted(false);
        const std::string title = NSString::stringWithFormat("%@: ", Value(NSLocalizedString("DurationForPaying")));
        tipButton_->setTitle(title, UIControlStateNormal);
        tipButton_->titleLabel()->setFont(StyleGuide_iPhone::summaryFontStyle());
        tipButton_->setTitleColor(StyleGuide_iPhone::lightTextColor(), UIControlStateNormal);
        tipButton_->setTitleEdgeInsets(UIEdgeInsetsMake(0, kCaptionGap, 0, 0));
        CGRect caption = tipButton_->frame();
        // Room for the title and for the gap that the inset above puts before it. A frame 12 wide
        // and a title 80 wide give 12 + 80 + 5 = 97.
        caption.size.width += sizeWithFont(title, StyleGuide_iPhone::summaryFontStyle()).width + kCaptionGap;
        caption.size.height = size.height;
        tipButton_->setFrame(caption);
        // This centre puts the caption's right edge on the middle of the header. With a header 320
        // wide and a caption of 100 the centre is 110, so the caption runs from 60 to 160 and the
        // countdown, just as wide, from 160 to 260.
        tipButton_->setCenter(CGPointMake((size.width - caption.size.width) / 2, size.height / 2));
        tipButton_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin);

        // Read again because setCenter has moved the frame; the countdown is placed from the new
        // position.
        caption = tipButton_->frame();
        countdownView_ = make<CountdownView_iPhone>(&CountdownView_iPhone::initWithFrameType,
                                                    CGRectOffset(caption, caption.size.width, 0), 0);
        countdownView_->setTextColor(StyleGuide_iPhone::lightTextColor());
        countdownView_->setTextFont(StyleGuide_iPhone::summaryFontStyle());
        countdownView_->setFormatString(NSLocalizedString("HHmmssFormat"));
        countdownView_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin);

        // An order without a known deadline counts from 0. The cast drops fractions, so 59.9
        // becomes 59.
        const double seconds = OrderRecord::secondsLeftToPay(orderInfo_).value_or(0);
        countdownView_->setCountdownSeconds(static_cast<uint64_t>(seconds));
        // The end tells everyone of the order, this screen included; it does not keep the screen.
        const long long orderNumber = NSString::longLongValue(orderId_);
        // Set before start, so the end of the count cannot come without its handler.
        countdownView_->setCompletedBlock([orderNumber] { postOrderChange(orderNumber); });
        countdownView_->start();
    }
    if (paymentBeingConfirmed_) {
        // The count goes on out of sight: its end still reloads the order, and ends the wait.
        auto note = make<UILabel>(&UILabel::initWithFrame, CGRectInset(header.bounds(), kNoteInset, 0));
        // The label is not kept in a member: it belongs to this header, and the next call makes
        // its own.
        note->setBackgroundColor(UIColor::clearColor());
        note->setFont(StyleGuide_iPhone::summaryFontStyle());
        note->setTextColor(StyleGuide_iPhone::lightTextColor());
        note->setTextAlignment(NSTextAlignment::Center);
        note->setNumberOfLines(2);
        note->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        note->setText(NSLocalizedString("PaymentBeingConfirmed"));
        header.addSubview(note);
        return;
    }
    // Adding a view takes it out of its former parent, so the running countdown moves over from an
    // older header.
    header.addSubview(tipButton_);
    header.addSubview(countdownView_);
}

// Ends the count without announcing it: the handler is cleared before stop. Does nothing when
// nothing was built, and lets the next placeCountdown start anew.
void OrderDetailViewController_iPhone::dropCountdown() {
    if (countdownView_) {
        countdownView_->setCompletedBlock(nullptr);
        countdownView_->stop();
        countdownView_->removeFromSuperview();
        countdownView_.reset();
    }
    if (tipButton_) {
        tipButton_->removeFromSuperview();
        tipButton_.reset();
    }
}

// The delivery time of a store order

Value OrderDetailViewController_iPhone::tavioSelectDaysAndTimes(double t) const { return DeliverySchedule::daysAndTimes(t); }

void OrderDetailViewController_iPhone::showTavioDeliveryTimePickerView() {
    // A reply that came after the screen was left opens nothing.
    if (!navigationController()) return;
    // Kept in a member because the choice is worked out later from the same moment. A picker
    // opened just before midnight and answered just after it still counts its days from the time
    // of opening.
    currentTimeInterval_ = serverClock();
    // Without a delivery day there is nothing to change, and no picker opens.
    if (!tavioDeliveryDate_) return;
    const Value offer = tavioSelectDaysAndTimes(currentTimeInterval_);

    auto sheet = make<PickerSheetView>(&PickerSheetView::initWithFrame, view()->bounds());
    sheet->setDelegate(sharedAs<OrderDetailViewController_iPhone>());
    sheet->setFirstDataSource(offer[0]);
    sheet->setSecondDataSource(DeliverySchedule::pickerSlots(offer));
    // Preselects the stored choice, day first and slot second, as text: day 1 and slot 2 become
    // "1" and "2". didSelectRowAtPickerView reads them back in this order.
    sheet->selectItems(std::vector<std::string>{NSString::stringWithFormat("%ld", tavioDayIndex_),
                                                NSString::stringWithFormat("%ld", tavioTimeIndex_)});
    sheet->show();
}

// Closing the sheet changes nothing; choices arrive through didSelectRowAtPickerView.
void OrderDetailViewController_iPhone::PickerSheetViewDidDismiss(PickerSheetView& /*sheet*/) {}

void OrderDetailViewController_iPhone::didSelectRowAtPickerView(PickerSheetView& /*sheet*/,
                                                                const std::vector<std::string>& selection) {
    // One entry for each column is needed; any other count is ignored before the indexes are
    // touched.
    if (selection.size() != 2) return;
    tavioDayIndex_ = NSString::longLongValue(selection[0]);
    tavioTimeIndex_ = NSString::longLongValue(selection[1]);
    // The slot goes first here, the reverse of the selection's order. Both are integers, so the
    // compiler would not notice a swap.
    updateTavioDeliveryTime(tavioTimeIndex_, tavioDayIndex_);
}

void OrderDetailViewController_iPhone::updateTavioDeliveryTime(int64_t slotIndex, int64_t dayIndex) {
    // Turns the indexes into a day and its hours. If they match no offer, the delivery fields stay
    // as they were and nothing is sent.
    const auto choice = DeliverySchedule::choose(currentTimeInterval_, dayIndex, slotIndex);
    if (!choice) return;
    tavioStartHour_ = choice->startHour;
    tavioEndHour_ = choice->endHour;
    tavioDeliveryDate_ = choice->day;

    // Without an order id the choice is kept in the fields alone.
    if (orderId_.empty()) return;
    // The hours travel as text without padding: a slot from 9 to 12 is sent as "9" and "12".
    const Value record = Value::mutableDictionary(
        {{"arrival_time", Value(KZLibraries::dateStringWithFormat(*tavioDeliveryDate_, "yyyy-MM-dd").value_or(""))},
         {"min_hours", Value(NSString::stringWithFormat("%ld", tavioStartHour_))},
         {"max_hours", Value(NSString::stringWithFormat("%ld", tavioEndHour_))}});
    ProgressHUD_iPhone::showWithTips(NSLocalizedString("OperatingPleaseWait"));
    const long long orderNumber = NSString::longLongValue(orderId_);
    auto api = std::make_shared<OrderApi>();
    // The request takes lists; here the list of ids and the list of records have one entry each.
    api->modifyOrderDeliveryTime(
        OrderRecord::userId(), OrderRecord::accessToken(), Value::mutableArray({Value(orderId_)}),
        Value::mutableArray({record}),
        [orderNumber](const Value& reply) {
            ProgressHUD_iPhone::dismissSharedHUD();
            // Success shows no tip; the posted change is what tells the listeners to follow.
            if (reply["code"].integerValue() == 200) postOrderChange(orderNumber);
            else TipsHUD_iPhone::showWithTips(reply["message"].stringValue(), TipsHUD_iPhone::kTipsTypeError);
        },
        [](const NSError&) { ProgressHUD_iPhone::dismissSharedHUD(); });
}
