/*
 * Runs the order confirmation screen in one of two modes: a coupon purchase with three fixed rows,
 * or a goods order whose table follows the groups given to setDataSource. That method derives the
 * flags which the table, the delivery choices and the submit button read. loadView builds the
 * views, and viewWillAppear then shows what is known or lets refreshData fetch an address, whose
 * reply also brings the server clock and a first delivery slot. The methods for row counts,
 * heights, cells and taps share one numbering of sections and rows, so they must be changed
 * together.
 */
#include "orders/OrderConfirmViewController_iPhone.h"

#include <algorithm>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/Additions/UIView+KZLibraries.h"
#include "KZLibraries/KZLabel.h"
#include "KZLibraries/KZRequestOperation.h"
#include "account/ProfileApi.h"
#include "app/AppDelegate.h"
#include "common/AlertView_iPhone.h"
#include "common/BaseTableViewCell_iPhone.h"
#include "common/CountSum.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TelephoneAddress.h"
#include "common/TipsHUD_iPhone.h"
#include "common/UIBarButtonItem+Addition.h"
#include "common/UIButton+Addition.h"
#include "common/UIImage+Addition.h"
#include "orders/MoneyText.h"
#include "orders/OrderGoodsTableViewCell_iPhone.h"
#include "orders/OrderRecord.h"
#include "orders/OverLayerView.h"
#include "orders/UsedCouponListView_iPhone.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/NSURL.h"
#include "platform/graphics/CGAffineTransform.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCellContentView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWindow.h"

namespace {

// The variable exists to run the registration while the program's static objects are set up, so
// that the class can be found by its name. Nothing reads the value, hence the attribute against an
// unused warning.
[[maybe_unused]] const bool registered =
    Class::registerClass<OrderConfirmViewController_iPhone>("OrderConfirmViewController_iPhone");

// One identifier for each kind of row. baseCell applies the style just when it creates a cell, so
// an identifier must always go with the same style.
const char* const kStoreCellIdentifier = "storeCellIdentifier";
const char* const kWarmCellIdentifier = "warmCellIdentifier";
const char* const kGoodsCellIdentifier = "orderGoodsCellIdentifier";
const char* const kSendTimeCellIdentifier = "sendTimeCellIdentifier";
const char* const kInvoicePromptIdentifier = "warmIndentifier";
const char* const kRemarkIdentifier = "messageIndentifier";
const char* const kCallIdentifier = "callIndentifier";

constexpr NSInteger kTelephoneLabelTag = 3001;
constexpr CGFloat kShopIconLeft = 16;
constexpr CGFloat kShopIconWidth = 20;
constexpr CGFloat kCallButtonWidth = 60;

std::shared_ptr<UILabel> clearLabel(CGRect frame, const std::shared_ptr<UIFont>& font,
                                    const std::shared_ptr<UIColor>& color) {
    auto label = make<UILabel>(&UILabel::initWithFrame, frame);
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(font);
    label->setTextColor(color);
    return label;
}

std::shared_ptr<UIView> plainView(CGRect frame, const std::shared_ptr<UIColor>& color) {
    auto view = make<UIView>(&UIView::initWithFrame, frame);
    view->setBackgroundColor(color);
    return view;
}

// The server clock, seconds since 1970; 0 until a reply carried one.
double serverClock() {
    const auto delegate = AppDelegate::sharedAppDelegate();
    // Without an app delegate the clock counts as not yet known, and chooseDeliveryTimeIfNone then
    // makes no choice.
    return delegate ? delegate->timeInterval() : 0;
}

}  // namespace

OrderConfirmViewController_iPhone::~OrderConfirmViewController_iPhone() {
    // The objects below hold this controller as their delegate and can outlive it. The operation
    // loses its delegate before it is cancelled, so the cancelling itself cannot call back into an
    // object being destroyed.
    if (freightOperation_) {
        freightOperation_->setDelegate({});
        freightOperation_->cancel();   // still queued or running: no answer of it may land now
        freightOperation_.reset();
    }
    // The list is taken out of its superview explicitly, because that view would otherwise go on
    // holding and showing it after this pointer is gone.
    if (usedCouponListView_) {
        usedCouponListView_->setDelegate({});
        usedCouponListView_->removeFromSuperview();
    }
    if (tableView_) {
        tableView_->setDelegate({});
        tableView_->setDataSource({});
    }
}

void OrderConfirmViewController_iPhone::init() {
    BaseViewController_iPhone::init();
    // A negative clock marks that none has been taken. chooseDeliveryTimeIfNone waits for a value
    // above 0, so no slot is worked out from it.
    currentTimeInterval_ = -1.0;
    deliveryWay_ = kHomeDelivery;
    deliveryDay_ = 1;
    deliveryDayOrNight_ = 1;
}

// Building

void OrderConfirmViewController_iPhone::loadView() {
    // The order of the steps matters: the bar is placed from the table's lower edge, the total
    // from its caption and the button from the total. layoutForMode comes last, when both the bar
    // and the coupon footer exist.
    BaseViewController_iPhone::loadView();
    const CGRect b = view()->bounds();
    const auto self = sharedAs<OrderConfirmViewController_iPhone>();
    // The button actions below hold this weak pointer. The controller owns the buttons, so a
    // strong one would form a cycle and the screen would never be freed.
    const std::weak_ptr<OrderConfirmViewController_iPhone> weakSelf = self;

    tableView_ = make<UITableView>(&UITableView::initWithFrameStyle,
                                   CGRectMake(0, 0, b.size.width, b.size.height - kBarHeight), UITableViewStyle::Grouped);
    // On a change of size the table takes up the difference, while the bar keeps its height and
    // stays at the bottom through its flexible top margin.
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::SingleLine);
    tableView_->setSeparatorColor(StyleGuide_iPhone::highlightedLightTextColor());
    tableView_->setBackgroundColor(UIColor::clearColor());
    tableView_->setDataSource(std::weak_ptr<UITableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<UITableViewDelegate>(self));
    view()->addSubview(tableView_);

    // The bottom bar of the goods order: the total and the submit button.
    operationContainer_ = plainView(CGRectMake(0, CGRectGetMaxY(tableView_->frame()), b.size.width, kBarHeight),
                                    StyleGuide_iPhone::themeBackgroundColor());
    operationContainer_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    auto line = plainView(CGRectMake(0, 0, b.size.width, 0.5), StyleGuide_iPhone::highlightBackgroundColor());
    line->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    operationContainer_->addSubview(line);
    auto caption = clearLabel(CGRectMake(15, 12, 60, 20), StyleGuide_iPhone::normalFontStyle(),
                              StyleGuide_iPhone::darkTextColor());
    caption->setText(NSString::stringWithFormat("%@: ", Value(NSLocalizedString("TotalAmount"))));
    operationContainer_->addSubview(caption);
    // On a view 320 wide the caption ends at 75, the total takes 140 and ends at 215, and the
    // button runs from 225 to 305, which leaves the same 15 points on the right as on the left.
    totalLabel_ = clearLabel(CGRectMake(CGRectGetMaxX(caption->frame()), 12, b.size.width - 180, 20),
                             StyleGuide_iPhone::normalFontStyle(), StyleGuide_iPhone::redTextColor());
    totalLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    // The literal is split in two on purpose. A hex escape takes in all hex digits that follow it,
    // so the zero of the amount would otherwise become part of the last escape.
    totalLabel_->setText("\xEF\xBF\xA5" "0.00");
    operationContainer_->addSubview(totalLabel_);
    paymenButton_ = Addition::buttonWithTitle(NSLocalizedString("OrderSubmit"), StyleGuide_iPhone::normalFontStyle(), weakSelf,
                                              [weakSelf](UIControl& sender) {
                                                  if (const auto screen = weakSelf.lock()) screen->paymentButtonAction(sender);
                                              });
    paymenButton_->setFrame(CGRectMake(CGRectGetMaxX(totalLabel_->frame()) + 10, 9, 80, 30));
    paymenButton_->setBackgroundImage(Addition::resizeableImageNamed("bt_red_default"), UIControlStateNormal);
    paymenButton_->setBackgroundImage(Addition::resizeableImageNamed("bt_red_pressed"), UIControlStateHighlighted);
    paymenButton_->setBackgroundImage(Addition::resizeableImageNamed("bt_grey_pressed"), UIControlStateDisabled);
    paymenButton_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    // Stays disabled until changePaymentButtonStatus finds a delivery place and, for overseas
    // goods, the name and ID number.
    paymenButton_->setEnabled(false);
    operationContainer_->addSubview(paymenButton_);
    view()->addSubview(operationContainer_);

    // The footer of the coupon purchase.
    submitContainer_ = plainView(CGRectMake(0, 0, tableView_->bounds().size.width, kSubmitFooterHeight), UIColor::clearColor());
    auto submit = Addition::buttonWithTitle(NSLocalizedString("OrderSubmit"), StyleGuide_iPhone::normalFontStyle(), weakSelf,
                                            [weakSelf](UIControl& sender) {
                                                if (const auto screen = weakSelf.lock()) screen->submitButtonAction(sender);
                                            });
    submit->setTitleColor(StyleGuide_iPhone::lightTextColor(), UIControlStateNormal);
    submit->setTitleColor(StyleGuide_iPhone::highlightedLightTextColor(), UIControlStateHighlighted);
    submit->setBackgroundImage(Addition::resizeableImageNamed("bt_red_default"), UIControlStateNormal);
    submit->setBackgroundImage(Addition::resizeableImageNamed("bt_red_pressed"), UIControlStateHighlighted);
    // The button covers 30 to 70 from the top of the footer, so kSubmitFooterHeight must not fall
    // below 70. Both side margins are 15.
    submit->setFrame(CGRectMake(15, 30, submitContainer_->bounds().size.width - 30, 40));
    submit->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    submitContainer_->addSubview(submit);

    // The ID card of overseas goods: a valid remembered pair is shown and kept as it is; otherwise
    // what the user enters is remembered on submission.
    nameTextField_ = makeIdField();
    nameTextField_->setReturnKeyType(UIReturnKeyType::Next);
    nameTextField_->setPlaceholder(NSLocalizedString("PleaseInputYourRealName"));
    idNumberTextField_ = makeIdField();
    idNumberTextField_->setKeyboardType(UIKeyboardType::NumbersAndPunctuation);
    idNumberTextField_->setReturnKeyType(UIReturnKeyType::Done);
    idNumberTextField_->setPlaceholder(NSLocalizedString("PleaseInputYourIdCardNoForRealName"));
    // The keys end in the user's number, so several accounts on one device each keep their own
    // name and ID number.
    const std::string userId = NSString::stringWithFormat("%lld", OrderRecord::userId());
    const auto defaults = NSUserDefaults::standardUserDefaults();
    const std::string name = defaults->stringForKey("user_id_card_name_" + userId).value_or(std::string());
    const std::string number = defaults->stringForKey("user_id_card_no_" + userId).value_or(std::string());
    // Both halves must hold. A stored name with an invalid number leaves both fields blank, so the
    // user never sees half a pair, and saveNameAndId_ stays true for the pair to be entered. The
    // number is fully checked here, while the submit button goes by its length alone.
    if (!name.empty() && KZLibraries::isValidIdCardNumber(number)) {
        nameTextField_->setText(name);
        idNumberTextField_->setText(number);
        saveNameAndId_ = false;
    } else {
        saveNameAndId_ = true;
    }

    layoutForMode();
}

// Makes the common look of the name and number fields. The frame is provisional, since idCardCell
// places both fields when it builds its row. The controller is the delegate, which brings Return
// and the end of editing to it.
std::shared_ptr<UITextField> OrderConfirmViewController_iPhone::makeIdField() {
    auto field = make<UITextField>(&UITextField::initWithFrame, CGRectMake(0, 0, 290, 36));
    field->layer()->setBorderWidth(0.5);
    field->layer()->setBorderColor(UIColor::colorWithHex(0xDADADA));
    field->layer()->setCornerRadius(5);
    field->setBackgroundColor(UIColor::whiteColor());
    field->setFont(StyleGuide_iPhone::normalFontStyle());
    field->setTextColor(StyleGuide_iPhone::darkTextColor());
    field->setAutocorrectionType(UITextAutocorrectionType::No);
    field->setAutocapitalizationType(UITextAutocapitalizationType::None);
    field->setContentVerticalAlignment(UIControlContentVerticalAlignment::Center);
    field->setClearButtonMode(UITextFieldViewMode::WhileEditing);
    field->setDelegate(std::weak_ptr<UITextFieldDelegate>(sharedAs<OrderConfirmViewController_iPhone>()));
    field->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    // An empty view 5 points wide serves as left padding, so the text does not touch the drawn
    // border. The mode must be set as well, because a text field shows no left view by default.
    field->setLeftView(make<UIImageView>(&UIImageView::initWithFrame, CGRectMake(0, 0, 5, 36)));
    field->setLeftViewMode(UITextFieldViewMode::Always);
    return field;
}

void OrderConfirmViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    setTitle(NSLocalizedString("OrderConfirm"));
    const std::weak_ptr<OrderConfirmViewController_iPhone> weakSelf = sharedAs<OrderConfirmViewController_iPhone>();
    // The sender is passed on as a non-null pointer, which is what makes backButtonAction animate
    // the pop.
    navigationItem()->setLeftBarButtonItem(Addition::backButtonWithTarget(weakSelf, [weakSelf](UIControl& sender) {
        if (const auto self = weakSelf.lock()) self->backButtonAction(&sender);
    }));
    // Switches on the keyboard events that keyboardWillShowFromRect and keyboardWillHideFromRect
    // answer by resizing the table.
    setKeyboardEventListenersEnabled(true);
}

void OrderConfirmViewController_iPhone::viewWillAppear(bool animated) {
    BaseViewController_iPhone::viewWillAppear(animated);
    // This also runs on the return from a pushed screen. An address that is already known is kept
    // and merely shown again; fetching here would replace the user's choice with the server's
    // default. A coupon purchase needs no address and so asks for none.
    if (isCouponMode() || addressInfo_) {
        reloadAll();
    } else {
        refreshData();
    }
}

void OrderConfirmViewController_iPhone::viewDidAppear(bool animated) {
    BaseViewController_iPhone::viewDidAppear(animated);
    if (const auto delegate = AppDelegate::sharedAppDelegate()) {
        // The shared overlay is hidden once this screen is fully in view. The cast skips an
        // overlay that is missing or of another class.
        if (const auto overlay = std::dynamic_pointer_cast<OverLayerView>(delegate->overLayerView())) overlay->hide();
    }
}

void OrderConfirmViewController_iPhone::viewWillDisappear(bool animated) {
    BaseViewController_iPhone::viewWillDisappear(animated);
    // An open coupon list is dismissed with the screen, so it does not remain over the next one. A
    // list that is already hidden is left alone.
    if (usedCouponListView_ && !usedCouponListView_->isHidden()) usedCouponListView_->dismiss();
}

bool OrderConfirmViewController_iPhone::backButtonAction(UIControl* sender) {
    // Editing is ended before the pop, so the keyboard is gone and the field's end-of-editing
    // handling runs while the screen is still there. Without a sender the pop is not animated.
    view()->endEditing(true);
    if (const auto navigation = navigationController()) navigation->popViewControllerAnimated(sender != nullptr);
    return true;
}

void OrderConfirmViewController_iPhone::reloadAll() {
    // To be called after the state has changed, since table, freight and button are worked out
    // from it. The view must have been loaded, because the table is used without a null test.
    tableView_->reloadData();
    updateTotalFreight();
    changePaymentButtonStatus();
}

// The records

void OrderConfirmViewController_iPhone::setDataSource(const Value& dataSource) {
    // An equal list is ignored, so flags and chosen coupons are not rebuilt. Nothing is redrawn in
    // this method; the next reload of the table shows the new groups.
    if (dataSource_ && dataSource.isEqual(dataSource_)) return;
    if (!dataSource.isArray()) {
        dataSource_ = Value();
        return;
    }
    // The groups are held as mutable copies because the chosen coupon's index is written into them
    // further down, without touching the caller's records.
    dataSource_ = Value::mutableArray();
    for (const Value& group : dataSource.allValues()) {
        // A group that is not a record stands as an empty one, so positions stay as the server sent them.
        dataSource_.addObject(group.isDictionary() ? group.mutableCopy() : Value::mutableDictionary());
    }

    // The flags start afresh for each list. isAllStoreGoods_ starts true and is cleared by the
    // first goods from elsewhere: one store item and one overseas item end with hasStoreGoods_
    // true, isAllStoreGoods_ false and hasHaiTaoGoods_ true.
    hasHaiTaoGoods_ = false;
    hasStoreGoods_ = false;
    isAllStoreGoods_ = true;
    storeCode_.clear();
    for (const Value& group : dataSource_.allValues()) {
        for (const Value& goods : goodsOf(group)) {
            // These are overwritten for each item, so the last group that has goods decides the
            // store number and the store code. A group without goods has no say.
            storeId_ = group["merchant_id"].longLongValue();
            storeCode_ = group["merchant_code"].stringValue();
            // Lower-casing makes "Store" and "STORE" count as store goods too. The overseas test
            // is made just for goods that are not from a store.
            const std::string source = NSString::lowercaseString(goods["source"].stringValue());
            if (source == "store") {
                hasStoreGoods_ = true;
            } else {
                isAllStoreGoods_ = false;
                if (OrderRecord::isOverseasGoods(goods)) hasHaiTaoGoods_ = true;
            }
        }
    }
    if (isAllStoreGoods_ && dataSource_.count() > 0) {
        std::string telephone = KZLibraries::trim(dataSource_[0]["telephone"].stringValue());
        // The number is trimmed first, so the blank found lies inside it. Just the first one is
        // replaced: "12 34 56" becomes "12-34 56". The number is taken from the first group, and
        // hasCallRow needs it to be non-empty.
        if (const size_t blank = telephone.find(' '); blank != std::string::npos) telephone[blank] = '-';
        serviceTelephone_ = telephone;
    }
    for (Value group : dataSource_.allValues()) {
        NSInteger chosen = 0;
        const Value coupons = group["onlineCoupons"];
        if (coupons.isArray()) {
            const std::vector<Value> list = coupons.allValues();
            for (size_t i = 0; i < list.size(); ++i) {
                // The first coupon marked by the server is taken as chosen: isCheck values 0, 1, 1
                // give index 1. Without a mark the index is 0, the first coupon. Groups without
                // coupons get 0 as well, which chosenCoupon never uses because it asks hasCoupons
                // first.
                if (list[i]["isCheck"].integerValue() >= 1) {
                    chosen = static_cast<NSInteger>(i);
                    break;
                }
            }
        }
        group.setObject(Value(chosen), "selectedCouponIndex");
    }
}

// Takes an address from outside. An equal one is ignored, and anything but a dictionary clears it.
// Nothing is redrawn here; viewWillAppear shows the address and, finding one, does not fetch
// another.
void OrderConfirmViewController_iPhone::setAddressInfo(const Value& addressInfo) {
    if (addressInfo_ && addressInfo.isEqual(addressInfo_)) return;
    addressInfo_ = addressInfo.isDictionary() ? addressInfo.copy() : Value();
    // The clock must be taken first, since the default slot is worked out from it.
    takeServerClock();
    chooseDeliveryTimeIfNone();
}

// Counts 0 for a list that is missing or not an array. The table methods take 0 as the sign that
// there is no goods order to show.
NSInteger OrderConfirmViewController_iPhone::groupCount() const {
    return dataSource_.isArray() ? static_cast<NSInteger>(dataSource_.count()) : 0;
}

// An index outside the list gives an empty value instead of a read past the end. Callers pass the
// section number less 2, as two sections stand before the groups.
Value OrderConfirmViewController_iPhone::groupAt(NSInteger index) const {
    if (index < 0 || index >= groupCount()) return Value();
    return dataSource_[static_cast<size_t>(index)];
}

// Missing or malformed goods come back as an empty list, so loops do nothing and the row
// arithmetic goes on with n = 0.
std::vector<Value> OrderConfirmViewController_iPhone::goodsOf(const Value& group) {
    const Value goods = group["goods"];
    return goods.isArray() ? goods.allValues() : std::vector<Value>();
}

bool OrderConfirmViewController_iPhone::hasCoupons(const Value& group) {
    const Value coupons = group["onlineCoupons"];
    return coupons.isArray() && coupons.count() > 0;
}

// Looks up the coupon by the index that setDataSource stored. The index is checked against the
// present list, and a group without coupons or an index outside the range yields an empty value.
Value OrderConfirmViewController_iPhone::chosenCoupon(const Value& group) {
    if (!hasCoupons(group)) return Value();
    const NSInteger index = group["selectedCouponIndex"].integerValue();
    const Value coupons = group["onlineCoupons"];
    if (index < 0 || index >= static_cast<NSInteger>(coupons.count())) return Value();
    return coupons[static_cast<size_t>(index)];
}

// The call row needs an order made up of store goods and a telephone number. Row count and cell
// choice both ask this method, so they cannot disagree.
bool OrderConfirmViewController_iPhone::hasCallRow() const { return isAllStoreGoods_ && !serviceTelephone_.empty(); }

void OrderConfirmViewController_iPhone::takeServerClock() { currentTimeInterval_ = serverClock(); }

// Loading the default address

void OrderConfirmViewController_iPhone::refreshData() {
    // One request at a time: a second call while one is running is dropped, not queued. Both reply
    // handlers clear the flag; a path added without doing so would block later refreshes.
    if (isLoading_) return;
    isLoading_ = true;
    const std::weak_ptr<OrderConfirmViewController_iPhone> weakSelf = sharedAs<OrderConfirmViewController_iPhone>();
    std::make_shared<ProfileApi>()->mailingAddressWithUserId(
        OrderRecord::userId(), hasStoreGoods_ ? 2 : 0, storeCode_,
        [weakSelf](const Value& reply) {
            // The reply may come after the screen has been closed, in which case it is ignored.
            // The locked pointer also keeps the controller alive until the handler is done.
            const auto self = weakSelf.lock();
            if (!self) return;
            if (reply["code"].integerValue() == 200) {
                // Clock first, then slot, and both before the reload below, so that the delivery
                // row already shows the chosen hours.
                self->takeServerClock();
                self->chooseDeliveryTimeIfNone();
                // Cleared before the list is read, so an empty list from the server leaves no
                // address and the submit button is disabled for home delivery.
                self->addressInfo_ = Value();
                const Value list = reply["address"];
                if (list.isArray() && list.count() > 0) {
                    Value chosen;
                    for (const Value& address : list.allValues()) {
                        // The first address marked 2 wins: marks 1, 2, 2 select the second entry.
                        // Entries that are not dictionaries are passed over.
                        if (address.isDictionary() && address["is_default"].integerValue() == 2) {
                            chosen = address;
                            break;
                        }
                    }
                    // With no marked address the first entry is used, provided it is a dictionary.
                    if (!chosen && list[0].isDictionary()) chosen = list[0];
                    if (chosen) self->addressInfo_ = chosen.copy();
                }
                self->tableView_->reloadData();
                self->updateTotalFreight();
                self->changePaymentButtonStatus();
                self->isLoading_ = false;
            } else {
                // A refusal by the server shows its message and keeps the address held so far. The
                // amount is brought up to date with updateTotalPrice here, not with
                // updateTotalFreight as after a success.
                TipsHUD_iPhone::showWithTips(reply["message"].stringValue(), TipsHUD_iPhone::kTipsTypeError);
                self->tableView_->reloadData();
                self->isLoading_ = false;
                self->updateTotalPrice();
                self->changePaymentButtonStatus();
            }
        },
        [weakSelf](const NSError&) {
            const auto self = weakSelf.lock();
            if (!self) return;
            self->isLoading_ = false;
            self->tableView_->reloadData();
            // No new reply arrived, but an earlier one may have left a clock in the app delegate,
            // so a slot can still be chosen. If the clock is 0, chooseDeliveryTimeIfNone does
            // nothing.
            self->takeServerClock();
            self->chooseDeliveryTimeIfNone();
            self->updateTotalPrice();
            self->changePaymentButtonStatus();
        });
}

// Calling the store's service

void OrderConfirmViewController_iPhone::callButtonAction(UIControl& /*sender*/) {
    // Decides which dialog to show before anything is dialled. The number must give an address and
    // the device must be able to open it; otherwise the dialog just says that a direct call is not
    // possible.
    const auto address = TelephoneAddress::URLOf(serviceTelephone_);
    const bool canCall = address && UIApplication::sharedApplication()->canOpenURL(*address);
    auto alert = AlertView_iPhone::alertView();
    alert->setDelegate(sharedAs<OrderConfirmViewController_iPhone>());
    if (canCall) {
        alert->setMessage(NSString::stringWithFormat(NSLocalizedString("Call"), Value(serviceTelephone_)));
        // Cancel is added first, so it has index 0 as declared in the next line, and Confirm
        // follows at 1. The dialog without a call has Confirm as its sole button.
        alert->addButtonWithTitle(NSLocalizedString("Cancel"));
        alert->setCancelButtonIndex(0);
    } else {
        alert->setMessage(NSLocalizedString("CanNotCallDirect"));
    }
    alert->addButtonWithTitle(NSLocalizedString("Confirm"));
    alert->show();
}

void OrderConfirmViewController_iPhone::didDismissWithButtonIndex(AlertView_iPhone& alertView, NSInteger buttonIndex) {
    // Both dialogs end here. The ability to call is tested again, so confirming the message that
    // no call is possible opens nothing.
    if (buttonIndex == alertView.cancelButtonIndex()) return;
    const auto address = TelephoneAddress::URLOf(serviceTelephone_);
    auto& application = *UIApplication::sharedApplication();
    if (address && application.canOpenURL(*address)) application.openURL(*address);
}

// Sections and rows

NSInteger OrderConfirmViewController_iPhone::numberOfSectionsInTableView(UITableView& /*tableView*/) {
    // A goods order has three sections besides the groups: delivery way, address, and the closing
    // notes. Two groups give 5 sections: 0 and 1, the groups at 2 and 3, and the notes at 4.
    // Without groups one section remains, with no rows.
    if (isCouponMode()) return 1;
    const NSInteger groups = groupCount();
    return groups == 0 ? 1 : groups + 3;
}

NSInteger OrderConfirmViewController_iPhone::numberOfRowsInSection(UITableView& /*tableView*/, NSInteger section) {
    if (isCouponMode()) return 3;
    const NSInteger groups = groupCount();
    if (groups == 0) return 0;
    if (section == 0) return 1;
    if (section == 1) return hasHaiTaoGoods_ ? 2 : 1;
    if (section == groups + 2) return hasCallRow() ? 4 : 3;
    // Six fixed rows surround the goods. With 2 goods there are 8 rows: header 0, overseas tip 1,
    // goods 2 and 3, pickup note 4, coupon 5, freight 6, total 7. heightForRowAtIndexPath,
    // cellForRowAtIndexPath and didSelectGroupRow rely on these positions.
    return static_cast<NSInteger>(goodsOf(groupAt(section - 2)).size()) + 6;
}

std::optional<CGFloat> OrderConfirmViewController_iPhone::heightForRowAtIndexPath(UITableView& tableView,
                                                                                  const NSIndexPath& indexPath) {
    if (isCouponMode()) return kRowHeight;
    const NSInteger section = indexPath.section();
    const NSInteger row = indexPath.row();
    const NSInteger groups = groupCount();
    if (section == 0) return kRowHeight;
    if (section == 1) {
        if (row == 1) return kIdCardRowHeight;
        // The wrapping width and font must match the label in addressCell, or the text would be
        // cut off or leave a gap. The minimum keeps the row usable while no address is there.
        const CGSize size = KZLabel::textSizeWithText(addressStrings(), StyleGuide_iPhone::normalFontStyle(), {}, 0,
                                                      static_cast<NSInteger>(NSLineBreakMode::ByCharWrapping), 0, 0, 0, 0,
                                                      tableView.bounds().size.width - 75);
        return std::max(kAddressRowMinimum, size.height + 16);
    }
    if (section == groups + 2) return row == 0 || row == 3 ? kRowHeight : kNoteRowHeight;
    const Value group = groupAt(section - 2);
    const std::vector<Value> goods = goodsOf(group);
    const NSInteger n = static_cast<NSInteger>(goods.size());
    if (row == 0) return kRowHeight;
    // A row that does not apply is given the height kNothing instead of being left out, so the
    // numbering stays the same whatever the group contains. The pickup note and the coupon row
    // below work the same way.
    if (row == 1) return !goods.empty() && OrderRecord::isOverseasGoods(goods.front()) ? kNoteRowHeight : kNothing;
    // Rows 0 and 1 have been dealt with above, so the index runs from 0 to n - 1. For an empty
    // group the condition is row <= 1, which cannot hold any more at this point.
    if (row <= n + 1) return OrderGoodsTableViewCell_iPhone::cellHeightWithCouponList(goods[static_cast<size_t>(row - 2)]["promotion"]);
    if (row == n + 2) return deliveryWay_ == kSelfDelivery ? kNoteRowHeight : kNothing;
    if (row == n + 3) return hasCoupons(group) ? kRowHeight : kNothing;
    return kRowHeight;
}

// Picks the builder by section and row. A table view must be given a cell for each row it asks
// about, so combinations without a builder get blankCell instead of null.
std::shared_ptr<UITableViewCell> OrderConfirmViewController_iPhone::cellForRowAtIndexPath(UITableView& tableView,
                                                                                         const NSIndexPath& indexPath) {
    const NSInteger section = indexPath.section();
    const NSInteger row = indexPath.row();
    if (isCouponMode()) {
        if (section == 0 && row == 0) return couponNameCell(tableView);
        if (section == 0 && row == 1) return couponQuantityCell(tableView);
        if (section == 0 && row == 2) return couponSummaryCell(tableView);
        return blankCell(tableView);
    }
    const NSInteger groups = groupCount();
    if (groups == 0) return blankCell(tableView);
    if (section == 0 && row == 0) return deliveryWayCell(tableView);
    if (section == 1 && row == 0) return addressCell(tableView);
    if (section == 1 && row == 1 && hasHaiTaoGoods_) return idCardCell(tableView);
    if (section == groups + 2) {
        switch (row) {
        case 0: return invoiceCell(tableView);
        case 1: return invoicePromptCell(tableView);
        case 2: return remarkCell(tableView);
        case 3: return hasCallRow() ? callCell(tableView) : blankCell(tableView);
        default: return blankCell(tableView);
        }
    }
    // Past this line the section is between 2 and groups + 1, so groupAt receives a valid index
    // from 0 to groups - 1.
    if (section < 2 || section > groups + 1) return blankCell(tableView);
    const Value group = groupAt(section - 2);
    const std::vector<Value> goods = goodsOf(group);
    const NSInteger n = static_cast<NSInteger>(goods.size());
    if (row == 0) return groupHeaderCell(tableView, group);
    if (row == 1) return overseasTipCell(tableView, group);
    if (row <= n + 1) return goodsCell(tableView, goods[static_cast<size_t>(row - 2)], indexPath);
    if (row == n + 2) return pickupNoteCell(tableView);
    if (row == n + 3) return couponCell(tableView, group);
    if (row == n + 4) return freightCell(tableView, group);
    if (row == n + 5) return groupTotalCell(tableView, group);
    return blankCell(tableView);
}

std::shared_ptr<UITableViewCell> OrderConfirmViewController_iPhone::baseCell(UITableView& tableView,
                                                                            const std::string& identifier,
                                                                            UITableViewCellStyle style) {
    // A reused cell comes back with the content of its former row. Callers that add subviews must
    // call clearContent before adding them, and texts have to be set again.
    if (auto cell = tableView.dequeueReusableCellWithIdentifier(identifier)) return cell;
    auto cell = make<BaseTableViewCell_iPhone>(&BaseTableViewCell_iPhone::initWithStyle, style, identifier);
    cell->setBackgroundColor(UIColor::whiteColor());
    cell->setBackgroundView(plainView(cell->bounds(), UIColor::whiteColor()));
    cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    return cell;
}

void OrderConfirmViewController_iPhone::clearContent(UITableViewCell& cell) {
    // The list is copied into a local first, because removing a view changes the content view's
    // own list during the loop.
    const auto subviews = cell.contentView()->subviews();
    for (const auto& view : subviews) {
        // The built-in labels and image belong to the cell and are kept. Their texts are not reset
        // here, so a caller that uses them sets them itself.
        if (view == cell.textLabel() || view == cell.detailTextLabel() || view == cell.imageView()) continue;
        view->removeFromSuperview();
    }
}

std::shared_ptr<UITableViewCell> OrderConfirmViewController_iPhone::blankCell(UITableView& tableView) {
    // The fallback row. Nothing is set on it after creation, so a reused one needs no clearing.
    auto cell = tableView.dequeueReusableCellWithIdentifier("");
    if (!cell) {
        cell = make<UITableViewCell>(&UITableViewCell::initWithStyle, UITableViewCellStyle::Default, std::string());
        cell->setBackgroundColor(UIColor::whiteColor());
        cell->setSelectedBackgroundView(plainView(cell->bounds(), StyleGuide_iPhone::highlightBackgroundColor()));
    }
    return cell;
}

std::shared_ptr<UITableViewCell> OrderConfirmViewController_iPhone::groupHeaderCell(UITableView& tableView, const Value& group) {
    auto cell = baseCell(tableView, kStoreCellIdentifier, UITableViewCellStyle::Value1);
    UIView& content = *cell->contentView();
    clearContent(*cell);
    const std::vector<Value> goods = goodsOf(group);
    const CGFloat height = content.bounds().size.height;
    auto icon = make<UIImageView>(&UIImageView::initWithImage,
                                  UIImage::imageNamed(OrderRecord::shopIconName(goods.empty() ? Value() : goods.front())));
    icon->setFrame(CGRectMake(kShopIconLeft, 0, kShopIconWidth, height));
    icon->setContentMode(UIViewContentMode::Center);
    icon->setAutoresizingMask(UIViewAutoresizingFlexibleHeight);
    content.addSubview(icon);
    const CGFloat left = CGRectGetMaxX(icon->frame()) + 5;
    // The icon ends at 36 and the name starts at 41. On a table 320 wide the name is 234 wide and
    // ends at 275, which leaves 45 points at the right.
    auto name = clearLabel(CGRectMake(left, 0, tableView.bounds().size.width - CGRectGetMaxX(icon->frame()) - 50, height),
                           StyleGuide_iPhone::normalFontStyle(), StyleGuide_iPhone::darkTextColor());
    name->setTextAlignment(NSTextAlignment::Left);
    name->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    name->setText(group["merchant_name"].stringValue());
    content.addSubview(name);
    NSInteger quantity = 0;
    // Adds up the quantities, not the lines: two items of 3 and 1 show 4. The singular wording is
    // used for exactly 1, so 0 gets the plural form.
    for (const Value& item : goods) quantity = CountSum::add(quantity, item["quantity"].integerValue());
    cell->detailTextLabel()->setFont(StyleGuide_iPhone::summaryFontStyle());
    cell->detailTextLabel()->setTextColor(StyleGuide_iPhone::highlightedDarkTextColor());
    cell->detailTextLabel()->setText(NSString::stringWithFormat(NSLocalizedString(quantity == 1 ? "GoodsAmountOne" : "GoodsAmount"), quantity));
    return cell;
}

std::shared_ptr<UITableViewCell> OrderConfirmViewController_iPhone::overseasTipCell(UITableView& tableView, const Value& group) {
    auto cell = baseCell(tableView, kWarmCellIdentifier, UITableViewCellStyle::Default);
    cell->setSelectedBackgroundView(plainView(cell->bounds(), StyleGuide_iPhone::highlightBackgroundColor()));
    UIView& content = *cell->contentView();
    clearContent(*cell);
    const std::vector<Value> goods = goodsOf(group);
    // The same test on the first goods decides the row's height in heightForRowAtIndexPath. When
    // it fails, the cell is left empty in a row of height kNothing; the clearing above has already
    // removed a tip from earlier use.
    if (!goods.empty() && OrderRecord::isOverseasGoods(goods.front())) {
        const CGRect b = content.bounds();
        auto tip = clearLabel(CGRectMake(15, 0, b.size.width - 30, b.size.height), StyleGuide_iPhone::summaryFontStyle(),
                              StyleGuide_iPhone::highlightedDarkTextColor());
        tip->setNumberOfLines(0);
        tip->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        tip->setText(NSLocalizedString("splitWarmPrompt"));
        content.addSubview(tip);
    }
    return cell;
}

std::shared_ptr<UITableViewCell> OrderConfirmViewController_iPhone::goodsCell(UITableView& tableView, const Value& goods,
                                                                             const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<OrderGoodsTableViewCell_iPhone>(tableView.dequeueReusableCellWithIdentifier(kGoodsCellIdentifier));
    if (!cell) {
        cell = make<OrderGoodsTableViewCell_iPhone>(&OrderGoodsTableViewCell_iPhone::initWithStyle,
                                                    UITableViewCellStyle::Default, std::string(kGoodsCellIdentifier));
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
        // The delegate is the same for each row, so it is set once at creation. Goods and index
        // path differ by row and must be set again on a reused cell, which would otherwise stand
        // for its former row.
        cell->setDelegate(sharedAs<OrderConfirmViewController_iPhone>());
    }
    cell->setGoodsInfo(goods);
    cell->setIndexPath(indexPath);
    return cell;
}

std::shared_ptr<UITableViewCell> OrderConfirmViewController_iPhone::pickupNoteCell(UITableView& tableView) {
    auto cell = baseCell(tableView, kSendTimeCellIdentifier, UITableViewCellStyle::Value1);
    cell->setSelectedBackgroundView(plainView(cell->bounds(), StyleGuide_iPhone::highlightBackgroundColor()));
    cell->detailTextLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
    cell->detailTextLabel()->setTextColor(StyleGuide_iPhone::redTextColor());
    // Only built-in labels are used here, so there are no subviews to clear. Font, colour and text
    // are set in both branches, because the same cell may have shown the note before the user
    // changed the delivery way.
    if (deliveryWay_ == kSelfDelivery) {
        cell->textLabel()->setFont(StyleGuide_iPhone::summaryFontStyle());
        cell->textLabel()->setTextColor(StyleGuide_iPhone::highlightedDarkTextColor());
        cell->textLabel()->setNumberOfLines(0);
        cell->textLabel()->setText(NSLocalizedString("WarmPromptContent"));
    } else {
        cell->textLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
        cell->textLabel()->setTextColor(StyleGuide_iPhone::darkTextColor());
        cell->textLabel()->setText(std::string());
    }
    return cell;
}

std::shared_ptr<UITableViewCell> OrderConfirmViewController_iPhone::invoicePromptCell(UITableView& tableView) {
    auto cell = baseCell(tableView, kInvoicePromptIdentifier, UITableViewCellStyle::Default);
    UIView& content = *cell->contentView();
    clearContent(*cell);
    const CGRect b = content.bounds();
    // Inset by 15 at the sides and 8 at the top. The label follows the content view when the row
    // gets its final height.
    auto prompt = make<KZLabel>(&KZLabel::initWithFrame, CGRectMake(15, 8, b.size.width - 30, b.size.height - 15));
    prompt->setBackgroundColor(UIColor::clearColor());
    prompt->setFont(StyleGuide_iPhone::summaryFontStyle());
    prompt->setTextColor(StyleGuide_iPhone::highlightedDarkTextColor());
    prompt->setTextVerticalAlignment(1);
    prompt->setLineBreakMode(NSLineBreakMode::ByWordWrapping);
    prompt->setUserInteractionEnabled(false);
    prompt->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    prompt->setText(NSLocalizedString("InvoicePrompt"));
    content.addSubview(prompt);
    return cell;
}

std::shared_ptr<UITableViewCell> OrderConfirmViewController_iPhone::remarkCell(UITableView& tableView) {
    auto cell = baseCell(tableView, kRemarkIdentifier, UITableViewCellStyle::Default);
    UIView& content = *cell->contentView();
    clearContent(*cell);
    // The field is made once, when the row is first shown, and is then moved from cell to cell. A
    // new field at each reload would lose the remark already typed.
    if (!remarkTextField_) remarkTextField_ = makeRemarkField(content.bounds());
    content.addSubview(remarkTextField_);
    return cell;
}

std::shared_ptr<UITextField> OrderConfirmViewController_iPhone::makeRemarkField(CGRect bounds) {
    // Sized from the content bounds at first use, 20 points in from the sides and 8 from top and
    // bottom. The flexible width and height keep those margins when the row is resized later.
    auto field = make<UITextField>(&UITextField::initWithFrame,
                                   CGRectMake(20, 8, bounds.size.width - 40, bounds.size.height - 16));
    field->layer()->setBorderWidth(0.5);
    field->layer()->setBorderColor(UIColor::colorWithHex(0xDADADA));
    field->layer()->setCornerRadius(5);
    field->setBackgroundColor(UIColor::whiteColor());
    field->setFont(StyleGuide_iPhone::normalFontStyle());
    field->setTextColor(StyleGuide_iPhone::highlightedDarkTextColor());
    field->setAutocorrectionType(UITextAutocorrectionType::No);
    field->setAutocapitalizationType(UITextAutocapitalizationType::None);
    field->setKeyboardType(UIKeyboardType::Default);
    field->setContentVerticalAlignment(UIControlContentVerticalAlignment::Center);
    field->setClearButtonMode(UITextFieldViewMode::WhileEditing);
    field->setPlaceholder(NSLocalizedString("LeaveMessageForSeller"));
    field->setDelegate(std::weak_ptr<UITextFieldDelegate>(sharedAs<OrderConfirmViewController_iPhone>()));
    field->setReturnKeyType(UIReturnKeyType::Done);
    field->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    field->setLeftView(make<UIImageView>(&UIImageView::initWithFrame, CGRectMake(0, 0, 5, 36)));
    field->setLeftViewMode(UITextFieldViewMode::Always);
    return field;
}

std::shared_ptr<UITableViewCell> OrderConfirmViewController_iPhone::callCell(UITableView& tableView) {
    auto cell = baseCell(tableView, kCallIdentifier, UITableViewCellStyle::Value1);
    cell->setSelectedBackgroundView(plainView(cell->bounds(), StyleGuide_iPhone::highlightBackgroundColor()));
    UIView& content = *cell->contentView();
    clearContent(*cell);
    cell->textLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
    cell->textLabel()->setTextColor(StyleGuide_iPhone::darkTextColor());
    cell->textLabel()->setText(NSLocalizedString("ContactService"));
    const CGFloat width = content.bounds().size.width;
    const CGFloat textWidth = sizeWithFont(serviceTelephone_, StyleGuide_iPhone::normalFontStyle()).width;
    // The label is exactly as wide as the number in the same font and ends 70 points from the
    // right. With a content width of 320 and a text of 100, it runs from 150 to 250, the divider
    // stands at 259 and the button fills 260 to 320.
    auto telephone = clearLabel(CGRectMake(width - textWidth - 70, 0, textWidth, kRowHeight),
                                StyleGuide_iPhone::normalFontStyle(), StyleGuide_iPhone::darkTextColor());
    telephone->setTextAlignment(NSTextAlignment::Right);
    telephone->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    telephone->setTag(kTelephoneLabelTag);
    telephone->setText(serviceTelephone_);
    content.addSubview(telephone);
    const std::weak_ptr<OrderConfirmViewController_iPhone> weakSelf = sharedAs<OrderConfirmViewController_iPhone>();
    auto call = UIButton::buttonWithType(UIButtonType::Custom);
    call->setFrame(CGRectMake(width - kCallButtonWidth, 0, kCallButtonWidth, kRowHeight));
    call->setImage(UIImage::imageNamed("icon_coupon_tel"), UIControlStateNormal);
    call->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    // The cell is held by the table, which the controller owns, so the action keeps a weak pointer
    // to avoid a cycle.
    call->addTarget(weakSelf, [weakSelf](UIControl& sender) {
        if (const auto self = weakSelf.lock()) self->callButtonAction(sender);
    }, UIControlEventTouchUpInside);
    content.addSubview(call);
    auto line = plainView(CGRectMake(CGRectGetMinX(call->frame()) - 1, (kRowHeight - 24) / 2, 1, 24),
                          StyleGuide_iPhone::highlightBackgroundColor());
    line->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    content.addSubview(line);
    return cell;
}

// Headers and footers

std::optional<CGFloat> OrderConfirmViewController_iPhone::heightForHeaderInSection(UITableView& /*tableView*/,
                                                                                   NSInteger section) {
    // The tip needs a goods order made up of store goods and a text to show; it stands above the
    // first section. Other headers are plain gaps.
    if (!isCouponMode() && section == 0 && isAllStoreGoods_ && !tipsContent_.empty()) return kTipHeaderHeight;
    return kSectionGap;
}

std::shared_ptr<UIView> OrderConfirmViewController_iPhone::viewForHeaderInSection(UITableView& tableView, NSInteger section) {
    const CGFloat height = *heightForHeaderInSection(tableView, section);
    const CGFloat width = tableView.bounds().size.width;
    auto header = plainView(CGRectMake(0, 0, width, height), UIColor::clearColor());
    // The height doubles as the sign that this header carries the tip. Comparing floating-point
    // values for equality works here because heightForHeaderInSection returns the constant itself,
    // not a computed number. The same holds for reading the optional, which is filled on both of
    // its paths.
    if (height == kTipHeaderHeight) {
        auto tip = make<KZLabel>(&KZLabel::initWithFrame, CGRectMake(15, 5, width - 30, 26));
        tip->setBackgroundColor(UIColor::clearColor());
        tip->setFont(StyleGuide_iPhone::summaryFontStyle());
        tip->setTextColor(StyleGuide_iPhone::highlightedDarkTextColor());
        tip->setTextVerticalAlignment(1);
        tip->setUserInteractionEnabled(false);
        tip->setText(tipsContent_);
        // One line is centred, more are read from the left.
        const CGSize fitted = tip->sizeThatFits(CGSizeMake(width - 30, 10000));
        tip->setTextAlignment(fitted.height <= 16 ? NSTextAlignment::Center : NSTextAlignment::Left);
        header->addSubview(tip);
    }
    return header;
}

std::optional<CGFloat> OrderConfirmViewController_iPhone::heightForFooterInSection(UITableView& tableView, NSInteger section) {
    // The last section gets a taller footer: with two groups there are 5 sections, so section 4.
    // Coupon mode is left out and gets kNothing.
    if (!isCouponMode() && section == numberOfSectionsInTableView(tableView) - 1) return kLastFooterHeight;
    return kNothing;
}

std::shared_ptr<UIView> OrderConfirmViewController_iPhone::viewForFooterInSection(UITableView& tableView, NSInteger section) {
    return plainView(CGRectMake(0, 0, tableView.bounds().size.width, *heightForFooterInSection(tableView, section)),
                     UIColor::clearColor());
}

// Taps

void OrderConfirmViewController_iPhone::didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    // Done before the early returns, so a tap on a row without an action does not leave it
    // selected.
    tableView.deselectRowAtIndexPath(indexPath, false);
    if (isCouponMode()) return;
    const NSInteger groups = groupCount();
    if (groups == 0) return;
    const NSInteger section = indexPath.section();
    const NSInteger row = indexPath.row();
    if (section == 0 && row == 0) {
        openDeliveryWayChoice();
    } else if (section == 1 && row == 0) {
        openAddressChoice();
    } else if (section == groups + 2) {
        // Of the closing rows just the invoice responds to a tap. The telephone row has its own
        // button, which calls callButtonAction.
        if (row == 0) openInvoice();
    } else if (section >= 2 && section < groups + 2) {
        // Two sections stand before the groups, so section 3 is the group at index 1. The index is
        // passed along with the record because the coupon picker is opened by index.
        didSelectGroupRow(groupAt(section - 2), section - 2, row);
    }
}

void OrderConfirmViewController_iPhone::didSelectGroupRow(const Value& group, NSInteger groupIndex, NSInteger row) {
    // After the header, the tip, n goods and the pickup note comes the coupon row, at n + 3: row 5
    // for a group with 2 goods. Taps on the group's other rows do nothing.
    if (row == static_cast<NSInteger>(goodsOf(group).size()) + 3) openCouponPicker(groupIndex);
}

void OrderConfirmViewController_iPhone::pushScreen(const std::shared_ptr<UIViewController>& screen) {
    const auto navigation = navigationController();
    // A null screen is accepted and ignored, so callers can pass the result of makeScreenNamed
    // unchecked. The tab bar setting must come before the push, since the navigation controller
    // reads it while pushing.
    if (!navigation || !screen) return;
    screen->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(screen, true);
}

// The keyboard

void OrderConfirmViewController_iPhone::keyboardWillShowFromRect(CGRect /*fromRect*/, CGRect toRect, double duration,
                                                                 NSInteger curve) {
    const auto window = view()->window();
    // The rectangle arrives in window coordinates and has to be converted before it is compared
    // with the table's frame. Without a window there is nothing to convert from and it is used as
    // it is.
    const CGRect keyboard = window ? view()->convertRectFromView(toRect, window) : toRect;
    const std::weak_ptr<UITableView> table = tableView_;
    // The table is cut off where the keyboard begins: a keyboard top at 264 and a table top at 0
    // give a height of 264.
    const CGFloat height = CGRectGetMinY(keyboard) - CGRectGetMinY(tableView_->frame());
    // UIKit keeps the animation curve in the option bits from 16 upwards, so the shift makes the
    // table move with the keyboard's own curve. The blocks hold the table weakly, as the screen
    // may close during the animation.
    UIView::animateWithDuration(duration, 0, UIViewAnimationOptionBeginFromCurrentState | (static_cast<UIViewAnimationOptions>(curve) << 16), [table, height] {
        if (const auto t = table.lock()) {
            CGRect frame = t->frame();
            frame.size.height = height;
            t->setFrame(frame);
        }
    }, [table](bool) {
        // The remark sits at the foot of the order: bring the row being typed into above the keyboard.
        const auto t = table.lock();
        // This waits for the end of the animation because scrolling depends on the table's reduced
        // height. Each step may find nothing, for instance when editing has ended in the meantime,
        // and then no scrolling takes place.
        const auto w = t ? t->window() : nullptr;
        const auto editing = w ? std::dynamic_pointer_cast<UIView>(w->firstResponder()) : nullptr;
        if (!editing) return;
        for (const auto& path : t->indexPathsForVisibleRows()) {
            const auto cell = t->cellForRowAtIndexPath(path);
            if (cell && editing->isDescendantOfView(cell)) {
                // The row is found by looking for the visible cell that contains the field being
                // edited. Position None scrolls just as far as needed and leaves a row that is
                // already fully visible where it is.
                t->scrollToRowAtIndexPath(path, UITableViewScrollPosition::None, true);
                return;
            }
        }
    });
}

void OrderConfirmViewController_iPhone::keyboardWillHideFromRect(CGRect /*fromRect*/, CGRect /*toRect*/, double duration,
                                                                 NSInteger curve) {
    const std::weak_ptr<UITableView> table = tableView_;
    // The full height is worked out again from the view and the bottom bar instead of being
    // remembered, so it is right even if the view changed size while the keyboard was up. It
    // matches the height given in loadView, with the table starting at the top.
    const CGFloat height = view()->bounds().size.height - operationContainer_->bounds().size.height;
    UIView::animateWithDuration(duration, 0, UIViewAnimationOptionBeginFromCurrentState | (static_cast<UIViewAnimationOptions>(curve) << 16), [table, height] {
        if (const auto t = table.lock()) {
            CGRect frame = t->frame();
            frame.size.height = height;
            t->setFrame(frame);
        }
    }, nullptr);
}
