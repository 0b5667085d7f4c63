/*
 * Shows one order as a grouped table with a bar of actions under it, drawn from a single record,
 * orderInfo_. viewDidLoad starts a request through refreshData; handleReply replaces the record,
 * works out the fields that depend on it and reloads the table. The table then asks for sections,
 * heights, views and cells, and each answer is computed afresh from the record. The row arithmetic
 * of the order section is spread over the row count, the heights, the cells and the taps, so a
 * change to one must be made in the others. A notification about this order runs the request
 * again.
 */
#include "orders/OrderDetailViewController_iPhone.h"

#include <algorithm>
#include <cmath>

#include "KZLibraries/Additions/NSDate+KZLibraries.h"
#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/Additions/UIView+KZLibraries.h"
#include "KZLibraries/KZLabel.h"
#include "app/AppDelegate.h"
#include "app/LinkedGoodsScreen.h"
#include "common/BaseTableViewCell_iPhone.h"
#include "common/MoneyAmount.h"
#include "common/ScreenMaker.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "common/UIBarButtonItem+Addition.h"
#include "common/UIButton+Addition.h"
#include "common/UIImage+Addition.h"
#include "home/CountdownView_iPhone.h"
#include "orders/ClientPaidOrders.h"
#include "orders/MoneyText.h"
#include "orders/OrderApi.h"
#include "orders/OrderGoodsTableViewCell_iPhone.h"
#include "orders/OrderRecord.h"
#include "orders/OrderSubContentTableViewCell_iPhone.h"
#include "orders/OverLayerView.h"
#include "orders/TextContentTableViewCell.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/CGAffineTransform.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCellContentView.h"

namespace {

// Initialising this constant is what registers the class under its name. Nothing reads the value,
// hence maybe_unused.
[[maybe_unused]] const bool registered =
    Class::registerClass<OrderDetailViewController_iPhone>("OrderDetailViewController_iPhone");

// viewDidLoad listens under this name and ordersDidChange handles what arrives, so the sender has
// to post exactly this text.
const char* const kOrdersDidChange = "userOrdersDidChangeNotificationName";
// Each kind of row has its own reuse identifier, because the builders add their subviews to a cell
// once and then find them again by tag. Two kinds sharing an identifier would be handed cells with
// the wrong parts inside.
const char* const kStateCellIdentifier = "orderStateCellIdentifier";
const char* const kLogisticsCellIdentifier = "currentLogisticsCellIdentifier";
const char* const kAddressCellIdentifier = "orderAddressCellIdentifier";
const char* const kShopCellIdentifier = "storeNameCellIdentifier";
const char* const kGoodsCellIdentifier = "orderGoodsCellIdentifier";
// The last goods row is kept apart from the other goods rows because the refund button is put into
// its content view. A cell reused for an ordinary goods row therefore never comes with the button
// in it.
const char* const kLastGoodsCellIdentifier = "orderLastGoodsCellIdentifier";
const char* const kCostCellIdentifier = "costCellIdentifier";
const char* const kDeliveryCellIdentifier = "deliveryTypeCellIdentifier";
const char* const kInvoiceCellIdentifier = "invoiceCellIdentifier";
const char* const kCallCellIdentifier = "callIndentifier";
const char* const kHistoryCellIdentifier = "orderHistoryCellIdentifier";

// Parts of the rows, by tag.
constexpr NSInteger kIconTag = 2001;
// Tags are looked up inside one cell's content view, so they need to differ only within a row.
// None is 0, since that is the tag a view has by default.
constexpr NSInteger kTitleTag = 2002;
constexpr NSInteger kSubtitleTag = 2003;
constexpr NSInteger kAddressTag = 2004;
constexpr NSInteger kBlockUpperTag = 2005;
constexpr NSInteger kBlockLowerTag = 2006;
constexpr NSInteger kTelephoneTag = 2007;
constexpr NSInteger kCaptionTag = 2008;

// With an icon 20 wide and a gap of 10 after it, the text beside it begins at 15 + 20 + 10 = 45.
// shopCell writes that 45 out, so it has to be changed along with these two.
constexpr CGFloat kIconLeft = 15;
constexpr CGFloat kIconWidth = 20;
// Lower limits for the rows that grow with their text. heightForRowAtIndexPath adds 16 to the
// address text, so 70 holds until that text is taller than 54; it adds 27 to the history text, so
// 50 holds until that text is taller than 23.
constexpr CGFloat kAddressRowMinimum = 70;
constexpr CGFloat kHistoryRowMinimum = 50;
// These must hold the lines that costCell lays out from y = 5, each 20 high but the last 30. Three
// lines end at 5 + 20 + 20 + 30 = 75, inside 80; without the discount two lines end at 55, inside
// 60.
constexpr CGFloat kCostRowWithDiscount = 80;
constexpr CGFloat kCostRow = 60;

std::string textOf(const Value& record, const char* key) { return record[key].stringValue(); }

// An invoice's content type by the invoice form's table.
std::string invoiceTypeKey(NSInteger type) {
    // The record counts the types from 1, the array from 0: type 1 gives "GoodsDetails" and type
    // 10 gives "CleaningSupplies".
    static const char* const keys[] = {"GoodsDetails", "OfficeSupplies", "Commodity", "Foods", "Clothing",
                                       "Presents", "Stationery", "PPE", "SportingSupplies", "CleaningSupplies"};
    // The upper bound is the length of the table and has to move with it. A type outside 1 to 10,
    // such as 0 or 11, gives an empty key, which invoiceCell turns into an empty line.
    return type >= 1 && type <= 10 ? keys[type - 1] : std::string();
}

// The label has no background of its own, so the cell's background, plain or selected, shows
// through behind the text.
std::shared_ptr<UILabel> clearLabel(CGRect frame, const std::shared_ptr<UIFont>& font,
                                    const std::shared_ptr<UIColor>& color) {
    auto label = make<UILabel>(&UILabel::initWithFrame, frame);
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(font);
    label->setTextColor(color);
    return label;
}

// Gives null both when no view carries the tag and when the view that does is of another type. The
// cell builders use that null as the sign of a new cell whose subviews are still to be added.
template <class T>
std::shared_ptr<T> tagged(UITableViewCell& cell, NSInteger tag) {
    return std::dynamic_pointer_cast<T>(cell.contentView()->viewWithTag(tag));
}

}  // namespace

// Undoes what viewDidLoad and loadView set up. Either may never have run if the view was not
// loaded, so the observer and the table are both tested first.
OrderDetailViewController_iPhone::~OrderDetailViewController_iPhone() {
    // The notification block holds a bare this, so it has to be taken away before the object is
    // gone.
    if (observing_) NSNotificationCenter::defaultCenter().removeObserver(static_cast<UIResponder*>(this));
    dropCountdown();
    if (tableView_) {
        tableView_->setDelegate({});
        tableView_->setDataSource({});
    }
}

// Building

void OrderDetailViewController_iPhone::loadView() {
    // The base class has to go first, because the bounds of view() are read on the next line to
    // size everything below.
    BaseViewController_iPhone::loadView();
    const CGRect b = view()->bounds();
    const auto self = sharedAs<OrderDetailViewController_iPhone>();
    const std::weak_ptr<OrderDetailViewController_iPhone> weakSelf = self;

    // The table stops kBarHeight short of the bottom, and operationContainer_ is placed in the
    // strip that is left, starting at the table's lower edge.
    tableView_ = make<UITableView>(&UITableView::initWithFrameStyle,
                                   CGRectMake(0, 0, b.size.width, b.size.height - kBarHeight), UITableViewStyle::Grouped);
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::SingleLine);
    tableView_->setSeparatorColor(StyleGuide_iPhone::highlightedLightTextColor());
    tableView_->setBackgroundColor(UIColor::clearColor());
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // The screen owns the table, so the table gets weak pointers back; strong ones would keep both
    // alive for good.
    tableView_->setDataSource(std::weak_ptr<UITableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<UITableViewDelegate>(self));
    view()->addSubview(tableView_);

    const CGFloat tableWidth = tableView_->bounds().size.width;
    // The one refund button of the screen. It is made here but not added to a view: goodsCell puts
    // it into the last goods row when the order is completed. Its action holds the screen weakly,
    // since the screen owns the button.
    refundButton_ = Addition::buttonWithTitle(NSLocalizedString("RefundingRequest"), StyleGuide_iPhone::normalFontStyle(),
                                              weakSelf, [weakSelf](UIControl& sender) {
                                                  if (const auto screen = weakSelf.lock()) screen->refundButtonAction(sender);
                                              });
    // 85 from the right edge with a width of 70 leaves a margin of 15. The origin is provisional,
    // as goodsCell works it out again from the size of the cell.
    refundButton_->setFrame(CGRectMake(tableWidth - 85, 9, 70, 26));
    // The title is also the refund screen's: a longer one shrinks into the button.
    refundButton_->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    refundButton_->titleLabel()->setMinimumScaleFactor(0.5);
    refundButton_->setTitleColor(StyleGuide_iPhone::redTextColor(), UIControlStateNormal);
    refundButton_->setTitleColor(StyleGuide_iPhone::highlightedRedTextColor(), UIControlStateHighlighted);
    refundButton_->setBackgroundImage(Addition::resizeableImageNamed("bt_colorcode_selected"), UIControlStateNormal);
    // Flexible left and top margins keep the button at the lower right corner when its cell is
    // resized after goodsCell has placed it.
    refundButton_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleTopMargin);

    operationContainer_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, CGRectGetMaxY(tableView_->frame()),
                                                                          tableWidth, kBarHeight));
    operationContainer_->setBackgroundColor(StyleGuide_iPhone::themeBackgroundColor());
    // A flexible top margin keeps the bar at the bottom while the table above it takes up the
    // change in height.
    operationContainer_->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleWidth);
    // The bar stays hidden until handleReply has run once, so there are no actions to tap before
    // the server has answered.
    operationContainer_->setHidden(true);
    auto line = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, tableWidth, 0.5));
    line->setBackgroundColor(StyleGuide_iPhone::highlightBackgroundColor());
    line->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    operationContainer_->addSubview(line);
    view()->addSubview(operationContainer_);

    tavioDayIndex_ = 0;
    tavioTimeIndex_ = 0;
}

void OrderDetailViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    setTitle(NSLocalizedString("OrderDetail"));
    // The back button ends up owned by this screen's navigation item, so its action must not own
    // the screen in return.
    const std::weak_ptr<OrderDetailViewController_iPhone> weakSelf = sharedAs<OrderDetailViewController_iPhone>();
    navigationItem()->setLeftBarButtonItem(Addition::backButtonWithTarget(weakSelf, [weakSelf](UIControl& sender) {
        if (const auto self = weakSelf.lock()) self->backButtonAction(&sender);
    }));
    setKeyboardEventListenersEnabled(true);
    // The observer is in place before the first request goes out, so a change posted while that
    // request is under way starts another one instead of being missed.
    NSNotificationCenter::defaultCenter().addObserver(shared_from_this(), kOrdersDidChange, nullptr,
                                                      [this](const NSNotification& n) { ordersDidChange(n); });
    // Tells the destructor that there is an observer to remove.
    observing_ = true;
    // Only this first load shows the loading sign. refreshData does not show it by itself, so the
    // reload button and the notification refresh the screen without it, while both outcomes of a
    // request hide it.
    showLoading();
    refreshData();
}

void OrderDetailViewController_iPhone::viewDidAppear(bool animated) {
    BaseViewController_iPhone::viewDidAppear(animated);
    // The overlay belongs to the app delegate, not to this screen, so it can still be up when the
    // screen has appeared and has to be hidden from here. If the delegate holds no overlay of this
    // type, the cast gives null and nothing happens.
    if (const auto delegate = AppDelegate::sharedAppDelegate()) {
        if (const auto overlay = std::dynamic_pointer_cast<OverLayerView>(delegate->overLayerView())) overlay->hide();
    }
}

// The sender is not used, so the result does not depend on who calls. True comes back even when
// there is no navigation controller and nothing was popped.
bool OrderDetailViewController_iPhone::backButtonAction(UIControl* /*sender*/) {
    if (const auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
    return true;
}

// Loading

void OrderDetailViewController_iPhone::refreshData() {
    const std::weak_ptr<OrderDetailViewController_iPhone> weakSelf = sharedAs<OrderDetailViewController_iPhone>();
    auto api = std::make_shared<OrderApi>();
    // The reply updates the screen even after it left the stack, as the request holds it.
    const auto self = sharedAs<OrderDetailViewController_iPhone>();
    // Ids and token are read at the time of each call, so a repeated request uses the user's
    // current ones. An answer from the server, good or bad, goes to handleReply; the second block
    // is for a request that failed.
    api->orderDetail(
        OrderRecord::userId(), OrderRecord::accessToken(), orderId_,
        [self](const Value& reply) { self->handleReply(reply); },
        [self](const NSError&) {
            // A failed request leaves the old record and the bar as they were. The reload matters
            // when there is no record yet: the table asks for its footer again, which may now be
            // the no-network view with its reload button.
            self->hideLoading();
            self->tableView_->reloadData();
        });
}

void OrderDetailViewController_iPhone::handleReply(const Value& reply) {
    // This comes before the code is looked at, so the loading sign goes away for a refusal as well
    // as for an order.
    hideLoading();
    if (reply["code"].integerValue() == 200) {
        // The dictionary is made on the first good reply and reused afterwards. It is emptied
        // before the new entries go in, as a key missing from this reply would otherwise keep its
        // old value.
        if (!orderInfo_) orderInfo_ = Value::mutableDictionary();
        orderInfo_.removeAllObjects();
        const Value order = reply["order"];
        // A reply without an order, or with an empty one, leaves the record empty rather than
        // keeping the previous order.
        if (order.isDictionary() && order.count() > 0) orderInfo_.addEntriesFromDictionary(order);

        // The fields below are worked out from the record just stored, so they have to follow it,
        // and the reload has to follow them, because the cells read both.
        isTavioOrder_ = OrderRecord::isStoreOrder(orderInfo_);
        // For other orders these fields are not touched and may hold older values. hasCallRow and
        // deliveryText test isTavioOrder_ before they use them, and new readers must do so too.
        if (isTavioOrder_) {
            tavioDeliveryDate_ = KZLibraries::dateFromString(textOf(orderInfo_, "arrival_time"), "yyyy-MM-dd");
            tavioStartHour_ = orderInfo_["min_hours"].longLongValue();
            tavioEndHour_ = orderInfo_["max_hours"].longLongValue();
            // Shown and dialled with its first blank as a hyphen: "0571 8888 8888" is "0571-8888 8888".
            std::string telephone = KZLibraries::trim(textOf(orderInfo_, "telephone"));
            // The text is trimmed first because a leading blank would otherwise be the one that
            // becomes the hyphen. A number without blanks stays as it came.
            if (const size_t blank = telephone.find(' '); blank != std::string::npos) telephone[blank] = '-';
            serviceTelephone_ = telephone;
        }
        // 1 means that the chosen delivery time stands. Another value makes deliveryText ask for a
        // new time and opens the picker further down.
        orderDeliveryStatus_ = orderInfo_["over_delivery_time"].longLongValue();
        // A delivery time can be chosen again only while the order waits for payment. For other
        // states the value is overwritten: an order already paid for whose record says 0 becomes
        // 1, so neither the request to choose nor the picker appears.
        if (orderStatus() != OrderRecord::kWaitingForPayment) orderDeliveryStatus_ = 1;
        // The fresh record is handed over before holds is asked about the same order just below;
        // keep the two in this order.
        ClientPaidOrders::shared().orderWasRead(orderId_, orderInfo_);
        paymentBeingConfirmed_ =
            orderStatus() == OrderRecord::kWaitingForPayment && ClientPaidOrders::shared().holds(orderId_);
        if (isTavioOrder_ && orderDeliveryStatus_ != 1) showTavioDeliveryTimePickerView();
        // The old countdown goes before the reload, because the reload makes the table ask for the
        // header again, and viewForHeaderInSection then calls placeCountdown for the new record.
        dropCountdown();
        tableView_->reloadData();
        updateTotalPriceAndButtons();
    } else {
        // The server refused: its own message is shown, and the record from an earlier reply, if
        // there was one, stays on the screen.
        TipsHUD_iPhone::showWithTips(reply["message"].stringValue(), TipsHUD_iPhone::kTipsTypeError);
        tableView_->reloadData();
    }
    // Reached after a good reply and after a refusal alike, but not after a failed request, which
    // does not come through here.
    operationContainer_->setHidden(false);
}

void OrderDetailViewController_iPhone::ordersDidChange(const NSNotification& notification) {
    // The changed order's id travels as a number; a change without one is some other screen's.
    const Value& changed = notification.userInfo;
    // The id is the userInfo value itself, not an entry in a dictionary.
    if (!changed.isNumber()) return;
    // orderId_ is text, so it is turned into a number for the comparison: a change for 1024
    // refreshes the screen whose id is "1024" and no other.
    if (changed.longLongValue() == NSString::longLongValue(orderId_)) refreshData();
}

// The record

NSInteger OrderDetailViewController_iPhone::orderStatus() const { return orderInfo_["order_status"].integerValue(); }

std::vector<Value> OrderDetailViewController_iPhone::goods() const {
    // A missing list, or one that is not an array, counts as no goods. The row arithmetic then
    // works with 0, and the order section keeps its fixed rows.
    const Value list = orderInfo_["goods"];
    return list.isArray() ? list.allValues() : std::vector<Value>();
}

// This one test decides whether the history row moves down by one. The row count, the height of
// the history row and the choice of cell all ask it, so they stay in step.
bool OrderDetailViewController_iPhone::hasCallRow() const { return isTavioOrder_ && !serviceTelephone_.empty(); }

// Row 0 is the shop and the goods follow from row 1, so the cost row comes right after them. With
// 3 goods the cost is row 4, delivery 5 and invoice 6; then comes the history at 7, or the call
// row at 7 and the history at 8.
NSInteger OrderDetailViewController_iPhone::costRow() const { return static_cast<NSInteger>(goods().size()) + 1; }

bool OrderDetailViewController_iPhone::isLastMallGoodsRow(NSInteger row) const {
    // The test for row >= 1 matters when there are no goods: the size is then 0 and would match
    // row 0, which is the shop.
    return !isTavioOrder_ && row == static_cast<NSInteger>(goods().size()) && row >= 1;
}

std::string OrderDetailViewController_iPhone::addressStrings() const {
    // A delivery_way of 0 is a delivery to the customer's address; other values are a collection
    // point, shown with its own name, address and telephone. heightForRowAtIndexPath measures this
    // same text, so the row's height follows a change made here.
    if (orderInfo_["delivery_way"].integerValue() == 0) {
        return NSString::stringWithFormat("%@\t\t%@\n%@", Value(textOf(orderInfo_, "consignee_name")),
                                          Value(textOf(orderInfo_, "mobile_phone_number")),
                                          Value(textOf(orderInfo_, "delivery_address")));
    }
    const std::string telephone = textOf(orderInfo_, "take_delivery_tel");
    // The brackets come with the number, so that a point without a telephone does not end in an
    // empty pair.
    const std::string suffix = telephone.empty() ? std::string() : NSString::stringWithFormat(" (%@)", Value(telephone));
    return NSString::stringWithFormat("%@\t\t%@\n%@\t%@%@", Value(textOf(orderInfo_, "consignee_name")),
                                      Value(textOf(orderInfo_, "mobile_phone_number")),
                                      Value(textOf(orderInfo_, "take_delivery_point_name")),
                                      Value(textOf(orderInfo_, "take_delivery_address")), Value(suffix));
}

std::string OrderDetailViewController_iPhone::orderHistoryState() const {
    // The order number is the one line that is there without a test. heightForRowAtIndexPath
    // measures this text and historyCell shows it, so both have to get it from here.
    std::string history = NSString::stringWithFormat("%@: %@", Value(NSLocalizedString("OrderNumber")),
                                                     Value(textOf(orderInfo_, "sub_order_no")));
    // Adds a titled line after an empty one, or nothing at all when the record has no value. An
    // order not yet paid or sent thus has a shorter history and a lower row.
    auto line = [&](const char* key, const char* nameKey) {
        const std::string value = textOf(orderInfo_, key);
        if (!value.empty())
            history += NSString::stringWithFormat("\n\n%@: %@", Value(NSLocalizedString(nameKey)), Value(value));
    };
    line("trade_no", "OrderTradeNumber");
    line("created_at", "CreateDate");
    line("deal_date", "DealDate");
    // The same delivery_time goes under a different title depending on the way of delivery, and a
    // receiving date is listed only for a delivery to an address.
    if (orderInfo_["delivery_way"].integerValue() != 0) {
        line("delivery_time", "SelfDeliveryDate");
    } else {
        line("delivery_time", "DeliveryDate");
        line("receiving_date", "ReceivingDate");
    }
    return history;
}

std::string OrderDetailViewController_iPhone::deliveryText() const {
    if (!isTavioOrder_) {
        // 1 is a weekday and 2 the weekend; everything else, a missing value included, reads as
        // any day.
        const NSInteger day = orderInfo_["delivery_day"].integerValue();
        return NSString::stringWithFormat("%@ ", Value(NSLocalizedString(day == 1 ? "Weekday" : day == 2 ? "Weekend" : "AllRight")));
    }
    // Can be reached only while the order waits for payment, since handleReply sets the status to
    // 1 in the other states.
    if (orderDeliveryStatus_ != 1) return NSLocalizedString("PleaseRechooseDeliveryTime");
    std::string day;
    std::string hours;
    // The hours are shown only together with a day. Start 9 and end 12 give "9:00 - 12:00" after
    // the date; without a date both parts are empty and a single blank is left.
    if (tavioDeliveryDate_) {
        day = KZLibraries::dateStringWithFormat(*tavioDeliveryDate_, NSLocalizedString("MMddFormat")).value_or(std::string());
        hours = NSString::stringWithFormat("%ld:00 - %ld:00", tavioStartHour_, tavioEndHour_);
    }
    return NSString::stringWithFormat("%@ %@", Value(day), Value(hours));
}

// Sections and rows

NSInteger OrderDetailViewController_iPhone::numberOfSectionsInTableView(UITableView& /*tableView*/) {
    // Without a record one section remains. It has no rows, but its footer is the place where the
    // no-network view is shown.
    return hasRecord() ? 4 : 1;
}

NSInteger OrderDetailViewController_iPhone::numberOfRowsInSection(UITableView& /*tableView*/, NSInteger section) {
    if (!hasRecord()) return 0;
    const NSInteger status = orderStatus();
    switch (section) {
    case kStateSection: return 1;
    case kLogisticsSection:
        // There is something to track only in these four states. In the others the section stays
        // with no rows instead of being left out, so the section constants mean the same in every
        // state.
        return status == OrderRecord::kWaitingForDelivery || status == OrderRecord::kWaitingForReceiving ||
                       status == OrderRecord::kInRefunding || status == OrderRecord::kCompleted
                   ? 1
                   : 0;
    case kAddressSection: return 1;
    // Five rows are fixed: shop, cost, delivery, invoice and history. The call row makes six. Two
    // goods therefore give 7 rows, or 8 with the call row.
    case kOrderSection: return static_cast<NSInteger>(goods().size()) + (hasCallRow() ? 6 : 5);
    default: return 0;
    }
}

std::optional<CGFloat> OrderDetailViewController_iPhone::heightForHeaderInSection(UITableView& tableView, NSInteger section) {
    if (!hasRecord()) return kNothing;
    if (section == kStateSection)
        return orderStatus() == OrderRecord::kWaitingForPayment ? kCountdownHeaderHeight : kSectionGap;
    // A logistics section without a row gives up its gap too; otherwise two gaps would stand one
    // after the other between state and address.
    if (section == kLogisticsSection) return numberOfRowsInSection(tableView, section) > 0 ? kSectionGap : kNothing;
    return kSectionGap;
}

std::shared_ptr<UIView> OrderDetailViewController_iPhone::viewForHeaderInSection(UITableView& tableView, NSInteger section) {
    // The optional may be read without a test because heightForHeaderInSection returns a value on
    // each of its paths. A path that returned none would break this line.
    const CGFloat height = *heightForHeaderInSection(tableView, section);
    auto header = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, tableView.bounds().size.width, height));
    header->setBackgroundColor(UIColor::clearColor());
    // This has to be the same condition that makes the header kCountdownHeaderHeight high, or the
    // countdown would be put into a header of the ordinary gap's height.
    if (hasRecord() && section == kStateSection && orderStatus() == OrderRecord::kWaitingForPayment) {
        header->setBackgroundColor(StyleGuide_iPhone::redTextColor());
        placeCountdown(*header);
    }
    return header;
}

std::optional<CGFloat> OrderDetailViewController_iPhone::heightForFooterInSection(UITableView& tableView, NSInteger section) {
    const auto delegate = AppDelegate::sharedAppDelegate();
    // With nothing to show and no network the footer takes the height of the whole view, which
    // makes room for the picture, the text and the button. Without a delegate the network counts
    // as present.
    if (!hasRecord() && delegate && delegate->networkStatus() == 0) return view()->bounds().size.height;
    // Only the last section has a gap below it; between the others the headers already make the
    // space.
    return section == numberOfSectionsInTableView(tableView) - 1 ? kSectionGap : kNothing;
}

std::shared_ptr<UIView> OrderDetailViewController_iPhone::viewForFooterInSection(UITableView& tableView, NSInteger section) {
    // heightForFooterInSection also returns a value on each path. Its no-network condition is
    // repeated below and must stay the same in both, so that the view gets the height it was built
    // for.
    const CGFloat height = *heightForFooterInSection(tableView, section);
    const auto delegate = AppDelegate::sharedAppDelegate();
    // Only the footer that fills the screen has room for the no-network view.
    if (!hasRecord() && delegate && delegate->networkStatus() == 0) return noNetworkView(height);
    auto footer = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, tableView.bounds().size.width, height));
    footer->setBackgroundColor(UIColor::clearColor());
    return footer;
}

std::shared_ptr<UIView> OrderDetailViewController_iPhone::noNetworkView(CGFloat height) {
    const CGFloat width = view()->bounds().size.width;
    auto footer = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, width, height));
    footer->setBackgroundColor(UIColor::clearColor());
    auto picture = make<UIImageView>(&UIImageView::initWithImage, UIImage::imageNamed("image_noloading"));
    // The image view has taken the size of its image, so placing its centre is enough. The text
    // and the button are laid out from its lower edge and move with it.
    picture->setCenter(CGPointMake(width / 2, view()->bounds().size.height / 2 - 80));
    footer->addSubview(picture);
    auto label = clearLabel(CGRectMake(0, 0, picture->bounds().size.width + 140, 34), StyleGuide_iPhone::normalFontStyle(),
                            StyleGuide_iPhone::darkTextColor());
    label->setTextAlignment(NSTextAlignment::Center);
    label->setBaselineAdjustment(UIBaselineAdjustment::AlignCenters);
    label->setText(NSLocalizedString("NoNetworkTip"));
    // The label is 34 high, so a centre 27 below the picture leaves a gap of 27 - 17 = 10. The
    // button then starts 10 below the label.
    label->setCenter(CGPointMake(picture->center().x, CGRectGetMaxY(picture->frame()) + 27));
    footer->addSubview(label);
    auto reload = UIButton::buttonWithType(UIButtonType::Custom);
    reload->setFrame(CGRectMake(label->center().x - 80, CGRectGetMaxY(label->frame()) + 10, 160, 26));
    reload->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
    reload->setTitle(NSLocalizedString("Reload"), UIControlStateNormal);
    reload->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
    reload->setTitleColor(StyleGuide_iPhone::highlightedDarkTextColor(), UIControlStateHighlighted);
    reload->setBackgroundImage(Addition::resizeableImageNamed("bt_grey_default"), UIControlStateNormal);
    reload->setBackgroundImage(Addition::resizeableImageNamed("bt_grey_pressed"), UIControlStateHighlighted);
    const std::weak_ptr<OrderDetailViewController_iPhone> weakSelf = sharedAs<OrderDetailViewController_iPhone>();
    // The button sits in a table that the screen owns, so the action holds the screen weakly here
    // as well.
    reload->addTarget(weakSelf, [weakSelf](UIControl&) {
        if (const auto self = weakSelf.lock()) self->refreshData();
    }, UIControlEventTouchUpInside);
    footer->addSubview(reload);
    return footer;
}

std::optional<CGFloat> OrderDetailViewController_iPhone::heightForRowAtIndexPath(UITableView& tableView,
                                                                                 const NSIndexPath& indexPath) {
    const CGFloat width = tableView.bounds().size.width;
    if (indexPath.section() == kAddressSection) {
        // The width must be that of the label in addressCell, which is also the full width less
        // 60; a different one would wrap the text at other places and give the wrong height.
        const CGSize size = KZLabel::textSizeWithText(addressStrings(), StyleGuide_iPhone::normalFontStyle(), {}, 0,
                                                      static_cast<NSInteger>(NSLineBreakMode::ByWordWrapping), 0, 0, 0, 0,
                                                      width - 60);
        // 16 is the margin of 8 above and below the label. A text 40 high gives 56 and so the
        // minimum of 70; one 60 high gives 76.
        return std::max(kAddressRowMinimum, size.height + 16);
    }
    if (indexPath.section() != kOrderSection) return kRowHeight;
    const NSInteger row = indexPath.row();
    const std::vector<Value> list = goods();
    const NSInteger count = static_cast<NSInteger>(list.size());
    if (row >= 1 && row <= count) {
        // The goods begin at row 1 and the list at 0, hence row - 1. The promotions of an article
        // decide how high its row is.
        CGFloat height = OrderGoodsTableViewCell_iPhone::cellHeightWithCouponList(list[static_cast<size_t>(row - 1)]["promotion"]);
        // The extra room is for the refund button, and the condition is the one under which
        // goodsCell adds it. If they differed, the button would cover the goods or leave an empty
        // strip.
        if (isLastMallGoodsRow(row) && orderStatus() == OrderRecord::kCompleted) height += kRefundRoom;
        return height;
    }
    // A positive discount adds a line to this row. costCell applies the same test to the same
    // field.
    if (row == costRow())
        return MoneyAmount::fromValue(orderInfo_["coupon_amount"]).isPositive() ? kCostRowWithDiscount : kCostRow;
    // The history is the last row: with 2 goods it is row 6, or row 7 when the call row stands
    // before it.
    const bool isHistory = hasCallRow() ? row == count + 5 : row == count + 4;
    if (isHistory) {
        // The 95 taken off the width is the left inset of 80 and the right one of 15 from
        // historyCell, and the 27 added below is its top and bottom insets, 17 + 10. The three
        // have to be changed together.
        const CGFloat text = TextContentTableViewCell::textHeight(orderHistoryState(), StyleGuide_iPhone::summaryFontStyle(),
                                                                  width - 95);
        return std::max(kHistoryRowMinimum, text + 27);
    }
    return kRowHeight;
}

std::shared_ptr<UITableViewCell> OrderDetailViewController_iPhone::cellForRowAtIndexPath(UITableView& tableView,
                                                                                        const NSIndexPath& indexPath) {
    switch (indexPath.section()) {
    case kStateSection: return stateCell(tableView);
    case kLogisticsSection: return logisticsCell(tableView);
    case kAddressSection: return addressCell(tableView);
    default: break;
    }
    // From here on only the order section is left. The tests go down the rows in the order that
    // costRow and the row count assume.
    const NSInteger row = indexPath.row();
    const NSInteger count = static_cast<NSInteger>(goods().size());
    if (row == 0) return shopCell(tableView);
    if (row <= count) return goodsCell(tableView, row);
    if (row == count + 1) return costCell(tableView);
    if (row == count + 2) return deliveryCell(tableView);
    if (row == count + 3) return invoiceCell(tableView);
    // Without a call row this same index falls through to the history.
    if (row == count + 4 && hasCallRow()) return callCell(tableView);
    return historyCell(tableView);
}

std::shared_ptr<UITableViewCell> OrderDetailViewController_iPhone::baseCell(UITableView& tableView,
                                                                           const std::string& identifier,
                                                                           UITableViewCellStyle style) {
    // A reused cell comes back with the subviews, texts and accessory of its last use. The callers
    // therefore add their parts only if they are missing, or take the old ones away, and set the
    // changing texts every time.
    if (auto cell = tableView.dequeueReusableCellWithIdentifier(identifier)) return cell;
    // The style counts only when the cell is made, so an identifier has to be used with one style
    // throughout.
    auto cell = make<BaseTableViewCell_iPhone>(&BaseTableViewCell_iPhone::initWithStyle, style, identifier);
    cell->setBackgroundColor(UIColor::whiteColor());
    auto background = make<UIView>(&UIView::initWithFrame, cell->bounds());
    background->setBackgroundColor(UIColor::whiteColor());
    cell->setBackgroundView(background);
    return cell;
}

std::shared_ptr<UITableViewCell> OrderDetailViewController_iPhone::stateCell(UITableView& tableView) {
    auto cell = baseCell(tableView, kStateCellIdentifier, UITableViewCellStyle::Value1);
    // A missing icon means a new cell. The parts that do not depend on the order are made once in
    // here; the state itself is set below on every call.
    if (!tagged<UIImageView>(*cell, kIconTag)) {
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
        const CGFloat height = cell->contentView()->bounds().size.height;
        auto icon = make<UIImageView>(&UIImageView::initWithImage, UIImage::imageNamed("icon_order_state"));
        icon->setFrame(CGRectMake(kIconLeft, 0, kIconWidth, height));
        icon->setContentMode(UIViewContentMode::Center);
        icon->setAutoresizingMask(UIViewAutoresizingFlexibleHeight);
        icon->setTag(kIconTag);
        cell->contentView()->addSubview(icon);
        auto title = clearLabel(CGRectMake(CGRectGetMaxX(icon->frame()) + 10, 0, 80, height),
                                StyleGuide_iPhone::normalFontStyle(), StyleGuide_iPhone::darkTextColor());
        title->setText(NSLocalizedString("OrderState"));
        title->setAutoresizingMask(UIViewAutoresizingFlexibleHeight);
        title->setTag(kTitleTag);
        cell->contentView()->addSubview(title);
        cell->detailTextLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
        cell->detailTextLabel()->setTextColor(StyleGuide_iPhone::redTextColor());
    }
    const std::string key = OrderRecord::statusTextKey(orderStatus());
    // A state without a text key clears the label, as a reused cell would otherwise go on showing
    // the former state.
    cell->detailTextLabel()->setText(key.empty() ? std::string() : NSLocalizedString(key));
    return cell;
}

std::shared_ptr<UITableViewCell> OrderDetailViewController_iPhone::logisticsCell(UITableView& tableView) {
    auto cell = baseCell(tableView, kLogisticsCellIdentifier, UITableViewCellStyle::Default);
    // The parts are added once per cell, and both labels are in place when this block ends, so the
    // lookups by tag below find them.
    if (!tagged<UILabel>(*cell, kTitleTag)) {
        cell->setSelectionStyle(UITableViewCellSelectionStyle::Gray);
        const CGFloat width = cell->contentView()->bounds().size.width;
        auto icon = make<UIImageView>(&UIImageView::initWithImage, UIImage::imageNamed("icon_order_logistics"));
        icon->setFrame(CGRectMake(kIconLeft, 8, kIconWidth, kRowHeight - 16));
        icon->setContentMode(UIViewContentMode::Center);
        icon->setTag(kIconTag);
        cell->contentView()->addSubview(icon);
        auto upper = clearLabel(CGRectMake(CGRectGetMaxX(icon->frame()) + 10, 8, width - 60, 16),
                                StyleGuide_iPhone::normalFontStyle(), StyleGuide_iPhone::darkTextColor());
        upper->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        upper->setTag(kTitleTag);
        cell->contentView()->addSubview(upper);
        // Two lines of 16 one under the other: the upper runs from 8 to 24, the lower from 24 to
        // 40.
        auto lower = clearLabel(CGRectOffset(upper->frame(), 0, 16), StyleGuide_iPhone::summaryFontStyle(),
                                StyleGuide_iPhone::darkTextColor());
        lower->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        lower->setTag(kSubtitleTag);
        cell->contentView()->addSubview(lower);
        cell->setAccessoryView(make<UIImageView>(&UIImageView::initWithImage, UIImage::imageNamed("icon_extension")));
    }
    const Value logistics = orderInfo_["logistics"];
    tagged<UILabel>(*cell, kTitleTag)->setText(textOf(logistics, "status_name"));
    tagged<UILabel>(*cell, kSubtitleTag)->setText(textOf(logistics, "created_at"));
    return cell;
}

std::shared_ptr<UITableViewCell> OrderDetailViewController_iPhone::addressCell(UITableView& tableView) {
    auto cell = baseCell(tableView, kAddressCellIdentifier, UITableViewCellStyle::Default);
    if (!tagged<KZLabel>(*cell, kAddressTag)) {
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
        const auto content = cell->contentView();
        const CGSize size = content->bounds().size;
        auto icon = make<UIImageView>(&UIImageView::initWithImage, UIImage::imageNamed("icon_order_address"));
        // A centre at 25 is the middle of the icon column of the other rows, which runs from 15 to
        // 35.
        icon->setCenter(CGPointMake(25, size.height / 2));
        icon->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
        icon->setTag(kIconTag);
        content->addSubview(icon);
        auto address = make<KZLabel>(&KZLabel::initWithFrame, CGRectMake(40, 8, size.width - 60, size.height - 16));
        address->setNormalBackgroundColor(UIColor::clearColor());
        address->setFont(StyleGuide_iPhone::normalFontStyle());
        address->setTextColor(StyleGuide_iPhone::highlightedDarkTextColor());
        address->setLineBreakMode(NSLineBreakMode::ByWordWrapping);
        address->setUserInteractionEnabled(false);
        // The cell is built at its first size and later stretched to the height worked out from
        // the text, so the label has to grow with it in both directions.
        address->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        address->setTag(kAddressTag);
        content->addSubview(address);
        // The envelope's edge along the top and the bottom of the block.
        const auto edge = UIImage::imageNamed("image_address");
        const CGFloat edgeHeight = edge ? edge->size().height : 0;
        // The strips are added after the label and so lie above it. Without the image the row
        // simply has no edge.
        if (edge) {
            auto top = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, size.width, edgeHeight));
            // A pattern colour repeats the image over the whole width, so one small picture serves
            // every screen width.
            top->setBackgroundColor(UIColor::colorWithPatternImage(edge));
            top->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
            content->addSubview(top);
            auto bottom = make<UIView>(&UIView::initWithFrame, CGRectMake(0, size.height - edgeHeight, size.width, edgeHeight));
            bottom->setBackgroundColor(UIColor::colorWithPatternImage(edge));
            // The flexible top margin keeps this strip on the lower edge when the row grows; the
            // upper one needs no such thing.
            bottom->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
            content->addSubview(bottom);
        }
    }
    tagged<KZLabel>(*cell, kAddressTag)->setText(addressStrings());
    return cell;
}

std::shared_ptr<UITableViewCell> OrderDetailViewController_iPhone::shopCell(UITableView& tableView) {
    auto cell = baseCell(tableView, kShopCellIdentifier, UITableViewCellStyle::Default);
    if (!tagged<UILabel>(*cell, kTitleTag)) {
        cell->setSelectionStyle(UITableViewCellSelectionStyle::Gray);
        const CGSize size = cell->contentView()->bounds().size;
        // Made without an image, because the icon depends on the shop and is set below on every
        // call, for new and reused cells alike.
        auto icon = make<UIImageView>(&UIView::initWithFrame, CGRectMake(kIconLeft, 0, kIconWidth, size.height));
        icon->setContentMode(UIViewContentMode::Center);
        icon->setAutoresizingMask(UIViewAutoresizingFlexibleHeight);
        icon->setTag(kIconTag);
        cell->contentView()->addSubview(icon);
        auto name = clearLabel(CGRectMake(45, 0, size.width - 60, size.height), StyleGuide_iPhone::normalFontStyle(),
                               StyleGuide_iPhone::darkTextColor());
        name->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        name->setTag(kTitleTag);
        cell->contentView()->addSubview(name);
    }
    const std::vector<Value> list = goods();
    // The shop's name and icon are taken from the first article, which stands for the whole order.
    // An order without goods passes on an empty value.
    const Value first = list.empty() ? Value() : list.front();
    tagged<UIImageView>(*cell, kIconTag)->setImage(UIImage::imageNamed(OrderRecord::shopIconName(first)));
    tagged<UILabel>(*cell, kTitleTag)->setText(textOf(first, "merchant_name"));
    return cell;
}

std::shared_ptr<UITableViewCell> OrderDetailViewController_iPhone::goodsCell(UITableView& tableView, NSInteger row) {
    // row must lie between 1 and the number of goods, since the list is indexed below without a
    // check. cellForRowAtIndexPath sends no other row here.
    const bool last = isLastMallGoodsRow(row);
    const std::string identifier = last ? kLastGoodsCellIdentifier : kGoodsCellIdentifier;
    auto cell = std::dynamic_pointer_cast<OrderGoodsTableViewCell_iPhone>(tableView.dequeueReusableCellWithIdentifier(identifier));
    if (!cell) {
        cell = make<OrderGoodsTableViewCell_iPhone>(&OrderGoodsTableViewCell_iPhone::initWithStyle,
                                                    UITableViewCellStyle::Default, identifier);
    }
    const std::vector<Value> list = goods();
    cell->setGoodsInfo(list[static_cast<size_t>(row - 1)]);
    if (last) {
        // Adding a view that already has a parent moves it, so the single button is never in two
        // cells at once. When the order is not completed it is taken out again, because the reused
        // cell may still hold it from before.
        if (orderStatus() == OrderRecord::kCompleted) cell->contentView()->addSubview(refundButton_);
        else refundButton_->removeFromSuperview();
        const CGSize size = cell->contentView()->bounds().size;
        CGRect frame = refundButton_->frame();
        // With a size of 70 by 26 this leaves 15 to the right and 10 below. The place is worked
        // out from the cell's present size, and the button's margins keep it there if the cell is
        // resized later.
        frame.origin = CGPointMake(size.width - 85, size.height - 36);
        refundButton_->setFrame(frame);
    }
    return cell;
}

std::shared_ptr<UITableViewCell> OrderDetailViewController_iPhone::costCell(UITableView& tableView) {
    auto cell = baseCell(tableView, kCostCellIdentifier, UITableViewCellStyle::Value1);
    cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    const auto content = cell->contentView();
    // The number of lines changes with the discount, so the row is built anew each time; without
    // this a reused cell would show old amounts under the new ones.
    KZLibraries::removeAllSubviews(*content);

    struct Line {
        std::string name;
        std::string value;
    };
    std::vector<Line> lines;
    lines.push_back({NSLocalizedString("TransportationCost"), MoneyText::yenTextOfPrice(orderInfo_["freight"])});
    const MoneyAmount discount = MoneyAmount::fromValue(orderInfo_["coupon_amount"]);
    // The record holds the discount as a positive amount, so the minus sign is put in front here.
    // A zero discount gets no line.
    if (discount.isPositive()) lines.push_back({NSLocalizedString("GoodsPreferential"), "-" + MoneyText::yenText(discount)});
    lines.push_back({NSLocalizedString("RealPayAmount"), MoneyText::yenTextOfPrice(orderInfo_["total_pay_amount"])});

    // What is left for the names beside the amounts. On a table 320 wide a name runs from 16 to
    // 216 and its amount, after a gap of 8, from 224 to 309, which leaves 11 at the edge.
    const CGFloat width = tableView.bounds().size.width - 120;
    for (size_t i = 0; i < lines.size(); ++i) {
        const bool isLast = i + 1 == lines.size();
        // The amount paid is always the last line: it starts at 45 below a discount and at 25
        // without one.
        const CGFloat y = 5 + 20 * static_cast<CGFloat>(i);
        const CGFloat height = isLast ? 30 : 20;
        const auto font = isLast ? StyleGuide_iPhone::normalFontStyle() : StyleGuide_iPhone::summaryFontStyle();
        auto name = clearLabel(CGRectMake(16, y, width, height), font, StyleGuide_iPhone::darkTextColor());
        name->setText(lines[i].name);
        content->addSubview(name);
        auto value = clearLabel(CGRectMake(CGRectGetMaxX(name->frame()) + 8, y, 85, height), font,
                                isLast ? StyleGuide_iPhone::redTextColor() : StyleGuide_iPhone::darkTextColor());
        value->setTextAlignment(NSTextAlignment::Right);
        value->setText(lines[i].value);
        content->addSubview(value);
    }
    return cell;
}

std::shared_ptr<UITableViewCell> OrderDetailViewController_iPhone::deliveryCell(UITableView& tableView) {
    auto cell = baseCell(tableView, kDeliveryCellIdentifier, UITableViewCellStyle::Value1);
    cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    cell->textLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
    cell->textLabel()->setTextColor(StyleGuide_iPhone::darkTextColor());
    cell->textLabel()->setHighlightedTextColor(StyleGuide_iPhone::highlightedDarkTextColor());
    cell->detailTextLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
    cell->detailTextLabel()->setTextColor(StyleGuide_iPhone::redTextColor());
    cell->textLabel()->setText(NSLocalizedString("DeliveryWay"));
    // The block of a delivery to an address is the row's own; the title stays.
    for (const NSInteger tag : {kBlockUpperTag, kBlockLowerTag}) {
        // A new cell has neither label, and a reused one has them only if it last showed a
        // delivery to an address, so a null here is normal.
        if (const auto label = cell->contentView()->viewWithTag(tag)) label->removeFromSuperview();
    }
    // The arrow is taken off first and put back at the end if it still applies. A cell reused
    // after payment would otherwise keep it.
    cell->setAccessoryView(nullptr);

    if (orderInfo_["delivery_way"].integerValue() != 0) {
        cell->detailTextLabel()->setText(NSLocalizedString("SelfDelivery"));
        return cell;
    }
    // The built-in detail label sits where the two lines go, so the text of an earlier collection
    // order has to be cleared.
    cell->detailTextLabel()->setText("");
    const CGSize size = cell->contentView()->bounds().size;
    // The two lines meet at the middle of the row: in a content view 44 high the upper runs from 6
    // to 22 and the lower from 22 to 38.
    auto upper = clearLabel(CGRectMake(size.width - 160, size.height / 2 - 16, 150, 16),
                            StyleGuide_iPhone::summaryFontStyle(), StyleGuide_iPhone::darkTextColor());
    upper->setTextAlignment(NSTextAlignment::Right);
    upper->setText(NSLocalizedString("HomeDelivery"));
    upper->setTag(kBlockUpperTag);
    upper->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleTopMargin |
                               UIViewAutoresizingFlexibleBottomMargin);
    cell->contentView()->addSubview(upper);
    auto lower = clearLabel(CGRectOffset(upper->frame(), 0, 16), StyleGuide_iPhone::smallFontStyle(),
                            StyleGuide_iPhone::redTextColor());
    lower->setTextAlignment(NSTextAlignment::Right);
    lower->setText(deliveryText());
    lower->setTag(kBlockLowerTag);
    lower->setAutoresizingMask(upper->autoresizingMask());
    cell->contentView()->addSubview(lower);
    // The same test as in didSelectRowAtIndexPath, so the arrow appears only where a tap opens the
    // picker.
    if (isTavioOrder_ && orderStatus() == OrderRecord::kWaitingForPayment)
        cell->setAccessoryView(make<UIImageView>(&UIImageView::initWithImage, UIImage::imageNamed("icon_extension")));
    return cell;
}

std::shared_ptr<UITableViewCell> OrderDetailViewController_iPhone::invoiceCell(UITableView& tableView) {
    auto cell = std::dynamic_pointer_cast<OrderSubContentTableViewCell_iPhone>(
        tableView.dequeueReusableCellWithIdentifier(kInvoiceCellIdentifier));
    if (!cell) {
        cell = make<OrderSubContentTableViewCell_iPhone>(&OrderSubContentTableViewCell_iPhone::initWithStyle,
                                                         UITableViewCellStyle::Default, std::string(kInvoiceCellIdentifier));
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    }
    cell->titleLabel()->setText(NSLocalizedString("InvoiceInfo"));
    if (orderInfo_["is_need_invoice"].boolValue()) {
        cell->contentLabel()->setText(textOf(orderInfo_, "invoice_title"));
        cell->contentLabel()->setFont(StyleGuide_iPhone::summaryFontStyle());
        // Undoes the shift of the other branch, which a reused cell may still carry.
        cell->contentLabel()->setTransform(CGAffineTransformIdentity);
        const std::string key = invoiceTypeKey(orderInfo_["invoice_content_type"].integerValue());
        cell->subContentLabel()->setText(key.empty() ? std::string() : NSLocalizedString(key));
    } else {
        cell->contentLabel()->setText(NSLocalizedString("InvoiceNotNeed"));
        cell->contentLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
        // The row keeps its content line just above the middle: alone, it goes down onto it.
        cell->contentLabel()->setTransform(
            CGAffineTransformMakeTranslation(0, cell->contentLabel()->bounds().size.height / 2));
        // Cleared for the sake of a reused cell that last showed an invoice type.
        cell->subContentLabel()->setText("");
    }
    return cell;
}

std::shared_ptr<UITableViewCell> OrderDetailViewController_iPhone::callCell(UITableView& tableView) {
    auto cell = baseCell(tableView, kCallCellIdentifier, UITableViewCellStyle::Value1);
    cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    auto highlighted = make<UIView>(&UIView::initWithFrame, cell->bounds());
    highlighted->setBackgroundColor(StyleGuide_iPhone::highlightBackgroundColor());
    cell->setSelectedBackgroundView(highlighted);
    cell->textLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
    cell->textLabel()->setTextColor(StyleGuide_iPhone::darkTextColor());
    cell->textLabel()->setText(NSLocalizedString("ContactService"));
    const auto content = cell->contentView();
    // The loop runs over a copy of the list, since removing a subview changes the original. The
    // two built-in labels are spared and everything from the last use goes, so the number and the
    // button are not added twice.
    for (const auto& subview : std::vector<std::shared_ptr<UIView>>(content->subviews())) {
        if (subview != cell->textLabel() && subview != cell->detailTextLabel()) subview->removeFromSuperview();
    }
    const CGSize size = content->bounds().size;

    auto telephone = clearLabel(CGRectZero, StyleGuide_iPhone::normalFontStyle(), StyleGuide_iPhone::darkTextColor());
    telephone->setTextAlignment(NSTextAlignment::Right);
    telephone->setText(serviceTelephone_);
    // The number is measured so that its label is just as wide as the text and can be placed from
    // the right.
    const CGFloat textWidth = telephone->sizeThatFits(CGSizeMake(0, 0)).width;
    // The number ends 70 from the right edge, 10 before the button. At a width of 320, a text 100
    // wide runs from 150 to 250, the separator stands at 259 and the button begins at 260.
    telephone->setFrame(CGRectMake(size.width - textWidth - 70, 0, textWidth, size.height));
    telephone->setTag(kTelephoneTag);
    telephone->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleHeight);
    content->addSubview(telephone);

    const std::weak_ptr<OrderDetailViewController_iPhone> weakSelf = sharedAs<OrderDetailViewController_iPhone>();
    auto call = UIButton::buttonWithType(UIButtonType::Custom);
    call->setFrame(CGRectMake(size.width - 60, 0, 60, size.height));
    call->setImage(UIImage::imageNamed("icon_coupon_tel"), UIControlStateNormal);
    call->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleHeight);
    // The cell can outlive the screen's interest in it, so the button holds the screen weakly and
    // does nothing once it is gone.
    call->addTarget(weakSelf, [weakSelf](UIControl& sender) {
        if (const auto self = weakSelf.lock()) self->callButtonAction(sender);
    }, UIControlEventTouchUpInside);
    content->addSubview(call);

    auto separator = make<UIView>(&UIView::initWithFrame, CGRectMake(size.width - 61, (size.height - 24) / 2, 1, 24));
    separator->setBackgroundColor(StyleGuide_iPhone::highlightBackgroundColor());
    separator->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleTopMargin |
                                   UIViewAutoresizingFlexibleBottomMargin);
    content->addSubview(separator);
    return cell;
}

std::shared_ptr<UITableViewCell> OrderDetailViewController_iPhone::historyCell(UITableView& tableView) {
    auto cell = std::dynamic_pointer_cast<TextContentTableViewCell>(
        tableView.dequeueReusableCellWithIdentifier(kHistoryCellIdentifier));
    if (!cell) {
        cell = make<TextContentTableViewCell>(&TextContentTableViewCell::initWithStyle, UITableViewCellStyle::Default,
                                              std::string(kHistoryCellIdentifier));
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
        cell->setContentFont(StyleGuide_iPhone::summaryFontStyle());
        cell->setContentTextColor(StyleGuide_iPhone::highlightedDarkTextColor());
        // heightForRowAtIndexPath counts on these insets when it measures the text, as it does on
        // the font set above.
        cell->setContentEdgeInsets(UIEdgeInsetsMake(17, 80, 10, 15));
        auto caption = clearLabel(CGRectMake(15, 18, 70, 14), StyleGuide_iPhone::normalFontStyle(),
                                  StyleGuide_iPhone::darkTextColor());
        caption->setBaselineAdjustment(UIBaselineAdjustment::AlignCenters);
        caption->setText(NSString::stringWithFormat("%@: ", Value(NSLocalizedString("OrderHistory"))));
        caption->setTag(kCaptionTag);
        cell->contentView()->addSubview(caption);
    }
    // Set on every call, because a reused cell still holds the history as it was before the last
    // reply.
    cell->setContentString(orderHistoryState());
    return cell;
}

// Taps on rows

void OrderDetailViewController_iPhone::didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    // The rows exist only with a record, and the code below reads it, so a tap that comes without
    // one ends here.
    if (!hasRecord()) return;
    if (indexPath.section() == kLogisticsSection) {
        openLogistics();
        return;
    }
    // The state and address rows have nothing to open.
    if (indexPath.section() != kOrderSection) return;
    const NSInteger row = indexPath.row();
    const std::vector<Value> list = goods();
    if (row >= 1 && row <= static_cast<NSInteger>(list.size())) {
        // The goods screen is made by its name and given the id through the LinkedGoodsScreen
        // interface, so its class need not be known here. If no screen comes back, the cast gives
        // null and pushScreen does nothing.
        const auto screen = makeScreenNamed("GoodsDetailViewController_iPhone");
        if (auto* goodsScreen = dynamic_cast<LinkedGoodsScreen*>(screen.get()))
            goodsScreen->setGoodsId(list[static_cast<size_t>(row - 1)]["goods_id"].integerValue());
        pushScreen(screen);
        return;
    }
    // The row after the cost is the delivery. Its time can be changed only for a store order that
    // still waits for payment; in other cases the tap has no effect.
    if (row == costRow() + 1 && isTavioOrder_ && orderStatus() == OrderRecord::kWaitingForPayment) {
        tableView.deselectRowAtIndexPath(indexPath, false);
        showTavioDeliveryTimePickerView();
    }
}

void OrderDetailViewController_iPhone::pushScreen(const std::shared_ptr<UIViewController>& screen) {
    const auto navigation = navigationController();
    // Callers may pass on a null screen, and this one may not be in a navigation stack; in both
    // cases nothing is pushed.
    if (!screen || !navigation) return;
    // Has to be set before the push, as the navigation controller reads it when the screen goes
    // onto the stack.
    screen->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(screen, true);
}
