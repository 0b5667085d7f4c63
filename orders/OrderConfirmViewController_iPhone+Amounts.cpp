// Order confirmation's freight, group totals and order total, coupons, invoice, and the submission of
// the order with the cashier it opens. Every amount is exact; rounding to cents happens only where an
// amount is shown or sent.

#include "orders/OrderConfirmViewController_iPhone.h"

#include "KZLibraries/Additions/NSDate+KZLibraries.h"
#include "KZLibraries/Additions/NSDictionary+KZLibraries.h"
#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/KZRequestOperation.h"
#include "app/AppDelegate.h"
#include "common/BaseTableViewCell_iPhone.h"
#include "common/CashierScreen.h"
#include "common/ProgressHUD_iPhone.h"
#include "common/ScreenMaker.h"
#include "common/SplitCashierScreen.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "orders/InvoiceViewController_iPhone.h"
#include "orders/MoneyText.h"
#include "orders/OrderApi.h"
#include "orders/OrderRecord.h"
#include "orders/UsedCouponListView_iPhone.h"
#include "platform/clients/AnalyticsClient.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWindow.h"

namespace {

// Reuse identifiers for baseCell, a separate one for each kind of row, so that a cell set up for
// one kind is not handed to another. The texts are keys and are never shown, so their spelling
// does not matter as long as they differ.
const char* const kCouponCellIdentifier = "couponCellIdentifier";
const char* const kCostCellIdentifier = "costCellIdentifier";
const char* const kTotalCellIdentifier = "totelCellIdentifier";
const char* const kInvoiceIdentifier = "invoiceIndentifier";

// "<text>:" of a key whose text may already end in a colon, so that the colon shows once.
std::string captionOf(const std::string& key) {
    // Trimmed before the colons are removed, because a space after the last colon would hide it
    // from the loop, and once more afterwards for a space in front of it: "Total : " ends as
    // "Total:".
    std::string text = KZLibraries::trim(NSLocalizedString(key));
    while (!text.empty() && text.back() == ':') text.pop_back();
    return NSString::stringWithFormat("%@:", Value(KZLibraries::trim(text)));
}

std::string textOf(const Value& record, const char* key) { return record[key].stringValue(); }

// Returns nothing, which lets paymentButtonAction show a tip and leave in one statement.
void showError(const std::string& key) { TipsHUD_iPhone::showWithTips(NSLocalizedString(key), TipsHUD_iPhone::kTipsTypeError); }

}  // namespace

// The goods code

std::string OrderConfirmViewController_iPhone::goodsCode() const {
    // Lists the goods of all groups as id, SKU code and quantity: two of goods 12 in SKU "A1" and
    // one of goods 15 in "B1" give "12_A1_2,15_B1_1". The freight request and the order both use
    // this text, so a change of its form reaches both.
    std::string code;
    for (const Value& group : dataSource_.allValues()) {
        for (const Value& goods : goodsOf(group)) {
            if (!code.empty()) code += ",";
            code += NSString::stringWithFormat("%ld_%@_%ld", goods["goods_id"].longLongValue(),
                                               Value(goods["selected_sku_code"].stringValue()),
                                               goods["quantity"].integerValue());
        }
    }
    return code;
}

// The freight

void OrderConfirmViewController_iPhone::updateTotalFreight() {
    // Everything known about the freight is dropped before asking. paymentButtonAction refuses to
    // submit while merchantFreight_ is unset, so an order cannot go out with the freight of the
    // previous place while the new answer is awaited.
    freightInfo_ = Value();
    merchantFreight_.reset();
    totalFreight_ = MoneyAmount();

    const Value& place = placeInfo();
    const int64_t areaId = place["area_code"].longLongValue();
    // An area code below 1 means that no place is chosen yet. Nothing is asked then, and the total
    // is shown without freight.
    if (areaId < 1) {
        updateTotalPrice();
        return;
    }
    std::optional<std::string> streetId;
    // Store goods also need the street, which is read from the delivery address and not from the
    // place used for the area. Without it no request is made; with mall goods alone it stays
    // std::nullopt and is not sent.
    if (hasStoreGoods_) {
        if (!addressInfo_.objectForKey("street_code")) {
            updateTotalPrice();
            return;
        }
        streetId = addressInfo_["street_code"].stringValue();
    }
    const std::string code = goodsCode();
    // The newest place asks alone: an older answer would describe somewhere else. One still waiting in
    // the queue is cancelled too, or it would run later and its answer land over the newer one.
    if (freightOperation_) {
        // The delegate is taken off before the cancel, so that whatever cancelling sets off finds
        // nobody to report to.
        freightOperation_->setDelegate({});
        freightOperation_->cancel();
        freightOperation_.reset();
    }
    // The screen holds the operation, so callbacks holding the screen in turn would keep both
    // alive. The weak pointer also lets the screen close while the answer is awaited; the
    // callbacks then do nothing.
    const std::weak_ptr<OrderConfirmViewController_iPhone> weakSelf = sharedAs<OrderConfirmViewController_iPhone>();
    freightOperation_ = std::make_shared<OrderApi>()->obtainFreight(
        NSString::stringWithFormat("%ld", areaId), streetId, static_cast<NSInteger>(deliveryWay_), code,
        [weakSelf](const Value& reply) {
            const auto self = weakSelf.lock();
            if (!self) return;
            if (reply["code"].integerValue() == 200) {
                const Value perMerchant = reply["merchant_freight"];
                // A good answer without amounts per merchant still leaves a dictionary, an empty
                // one, because freightCell takes a set freightInfo_ as "freight known".
                // merchantFreight_ stays unset in that case, so submitting remains blocked.
                self->freightInfo_ = perMerchant.isDictionary() ? perMerchant.copy() : Value::mutableDictionary();
                self->totalFreight_ = MoneyAmount::fromValue(reply["total_freight"]);
                // The amounts per merchant are kept as JSON text as well, because submitOrder
                // sends them back to the server in that form.
                self->merchantFreight_ = perMerchant.isDictionary() ? KZLibraries::jsonString(perMerchant) : std::nullopt;
            } else {
                TipsHUD_iPhone::showWithTips(reply["message"].stringValue(), TipsHUD_iPhone::kTipsTypeNotice);
            }
            // Runs for a refusal too: the freight was cleared before asking, so rows and total
            // have to be rebuilt whether or not new amounts arrived.
            self->tableView_->reloadData();
            self->updateTotalPrice();
        },
        [weakSelf](const NSError&) {
            const auto self = weakSelf.lock();
            if (!self) return;
            // After a failed request the freight fields are still cleared: the rows show no
            // freight, the total leaves it out, and submitting is refused until a later request
            // succeeds.
            self->tableView_->reloadData();
            self->updateTotalPrice();
        });
}

// The amounts

MoneyAmount OrderConfirmViewController_iPhone::totolPriceForMerchantWithGoodsItemInfo(const Value& group) const {
    // Works out what one group costs: its goods less their promotions, less the chosen coupon,
    // plus the freight. The freight is looked up by the merchant id written as text, since the
    // keys of the reply's dictionary are texts.
    const MoneyAmount freight = MoneyAmount::fromValue(
        freightInfo_[NSString::stringWithFormat("%lld", group["merchant_id"].longLongValue())]);
    MoneyAmount goodsAmount;
    MoneyAmount promotions;
    for (const Value& goods : goodsOf(group)) {
        // Price times quantity, summed exactly. The promotion amounts are added as they stand,
        // without the quantity: two goods at 30 with a promotion of 10 leave 50 payable.
        goodsAmount += MoneyAmount::fromValue(goods["sale_price"]) * goods["quantity"].integerValue();
        const Value list = goods["promotion"];
        if (!list.isArray()) continue;
        for (const Value& promotion : list.allValues()) promotions += MoneyAmount::fromValue(promotion["promotionAmount"]);
    }
    const MoneyAmount payable = goodsAmount - promotions;
    // The coupon works on the amount after promotions and without freight. Without a coupon, or
    // with a type not listed here, the reduction stays zero.
    const Value coupon = chosenCoupon(group);
    const MoneyAmount value = MoneyAmount::fromValue(coupon["key_no"]);
    const std::string type = coupon["type"].stringValue();
    const MoneyAmount one = MoneyAmount::fromCents(100);
    MoneyAmount reduction;
    // With key_no 2 and 50 payable, the share taken off is 1 - 1 ÷ 2 = 0.5, so 25. A key_no of
    // zero or less takes nothing off, and neither does a division without a result, because
    // value_or(one) makes the share zero.
    if (type == "change") {
        // key_no is how many times the coupon's price buys: only 1 ÷ key_no of the amount is paid.
        if (value.isPositive()) reduction = payable.multipliedBy(one - one.dividedBy(value).value_or(one));
    } else if (type == "discount") {
        // Here key_no is the share that is still paid: 0.8 with 50 payable takes off 0.2 of it, so
        // 10.
        reduction = payable.multipliedBy(one - value);
    } else if (type == "fullred" || type == "cash") {
        // Here key_no is an amount of money, taken off whole and not in proportion to the goods.
        reduction = value;
    }
    // A fixed reduction can use up the freight too: freight 10 plus 50 payable less 55 leaves 5.
    // With a reduction of 70 the result would be -10, and the group then counts as zero.
    const MoneyAmount total = freight + payable - reduction;
    return total.isNegative() ? MoneyAmount() : total;
}

void OrderConfirmViewController_iPhone::updateTotalPrice() {
    MoneyAmount sum;
    // Each group is cut off at zero before it is added, so what is left over of one merchant's
    // coupon does not lower another merchant's share. Call this after any change of goods, coupon
    // or freight; the label does not follow by itself.
    for (const Value& group : dataSource_.allValues()) sum += totolPriceForMerchantWithGoodsItemInfo(group);
    if (totalLabel_) totalLabel_->setText(MoneyText::yenText(sum));
}

// The rows of a group's coupon, freight and total

std::shared_ptr<UITableViewCell> OrderConfirmViewController_iPhone::couponCell(UITableView& tableView, const Value& group) {
    auto cell = baseCell(tableView, kCouponCellIdentifier, UITableViewCellStyle::Value1);
    for (const auto& label : {cell->textLabel(), cell->detailTextLabel()}) {
        label->setFont(StyleGuide_iPhone::normalFontStyle());
        label->setTextColor(StyleGuide_iPhone::darkTextColor());
    }
    // A cell may come back from a group that had coupons, so the other branch has to clear the
    // texts and the arrow instead of leaving them alone.
    if (hasCoupons(group)) {
        cell->textLabel()->setText(NSLocalizedString("Coupon"));
        cell->detailTextLabel()->setText(chosenCoupon(group)["describe"].stringValue());
        cell->setAccessoryView(make<UIImageView>(&UIImageView::initWithImage, UIImage::imageNamed("icon_extension")));
    } else {
        cell->textLabel()->setText(std::string());
        cell->detailTextLabel()->setText(std::string());
        cell->setAccessoryView(nullptr);
    }
    return cell;
}

std::shared_ptr<UITableViewCell> OrderConfirmViewController_iPhone::freightCell(UITableView& tableView, const Value& group) {
    auto cell = baseCell(tableView, kCostCellIdentifier, UITableViewCellStyle::Value1);
    for (const auto& label : {cell->textLabel(), cell->detailTextLabel()}) {
        label->setFont(StyleGuide_iPhone::normalFontStyle());
        label->setTextColor(StyleGuide_iPhone::darkTextColor());
    }
    cell->textLabel()->setText(NSLocalizedString("TransportationCost"));
    std::string freight;
    // Until a freight answer has arrived the amount stays blank, which tells "not known yet" apart
    // from a freight of zero.
    if (freightInfo_) {
        freight = MoneyText::yenText(MoneyAmount::fromValue(
            freightInfo_[NSString::stringWithFormat("%lld", group["merchant_id"].longLongValue())]));
    }
    cell->detailTextLabel()->setText(freight);
    return cell;
}

std::shared_ptr<UITableViewCell> OrderConfirmViewController_iPhone::groupTotalCell(UITableView& tableView, const Value& group) {
    auto cell = baseCell(tableView, kTotalCellIdentifier, UITableViewCellStyle::Value1);
    cell->detailTextLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
    cell->detailTextLabel()->setTextColor(StyleGuide_iPhone::darkTextColor());
    cell->detailTextLabel()->setText(captionOf("Total"));
    const std::string total = MoneyText::yenText(totolPriceForMerchantWithGoodsItemInfo(group));
    // The amount stands in an accessory view, which is shown at the size of its own frame, so the
    // label is measured to fit its text. The caption goes into the detail label beside it, in
    // another colour.
    const CGSize size = sizeWithFont(total, StyleGuide_iPhone::normalFontStyle());
    auto label = make<UILabel>(&UILabel::initWithFrame, CGRectMake(0, 0, size.width, size.height));
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(StyleGuide_iPhone::normalFontStyle());
    label->setTextColor(StyleGuide_iPhone::redTextColor());
    label->setText(total);
    cell->setAccessoryView(label);
    return cell;
}

// Coupons

void OrderConfirmViewController_iPhone::openCouponPicker(NSInteger groupIndex) {
    const Value group = groupAt(groupIndex);
    if (!hasCoupons(group)) return;
    const auto app = AppDelegate::sharedAppDelegate();
    const auto window = app ? app->window() : nullptr;
    if (!window) return;
    // The picker is built once, on first use, and laid over the whole window. It starts hidden
    // because the test below takes a visible picker as one already in use.
    if (!usedCouponListView_) {
        usedCouponListView_ = make<UsedCouponListView_iPhone>(&UsedCouponListView_iPhone::initWithFrame, window->bounds());
        usedCouponListView_->setDelegate(std::weak_ptr<UsedCouponListViewDelegate_iPhone>(sharedAs<OrderConfirmViewController_iPhone>()));
        usedCouponListView_->setHidden(true);
        window->addSubview(usedCouponListView_);
    }
    // While the picker is open a second tap changes nothing; otherwise the tag could move to
    // another group while the user is still choosing for the first.
    if (!usedCouponListView_->isHidden()) return;
    if (usedCouponListView_->superview() != window) window->addSubview(usedCouponListView_);
    usedCouponListView_->setSelectedIndex(group["selectedCouponIndex"].integerValue());
    usedCouponListView_->setDataSource(group["onlineCoupons"]);
    // The tag carries the group's index to didSelectedCouponAtIndex, which has no other way to
    // know which group the choice is for. It has to be set before the picker is shown.
    usedCouponListView_->setTag(groupIndex);
    usedCouponListView_->show();
}

void OrderConfirmViewController_iPhone::didSelectedCouponAtIndex(UsedCouponListView_iPhone& view, NSInteger index) {
    const NSInteger groupIndex = view.tag();
    // The tag is checked against the present groups, since they may have changed while the picker
    // was open. The choice is stored in the group's own record, from where totals, coupon row and
    // submission take it.
    if (groupIndex >= 0 && groupIndex < groupCount()) groupAt(groupIndex).setObject(Value(index), "selectedCouponIndex");
    updateTotalPrice();
    tableView_->reloadData();
}

Value OrderConfirmViewController_iPhone::submitCouponList() {
    // Collects at most one coupon per group, the chosen one, and writes the group's merchant into
    // it, because submitOrder names a coupon's fields by "merchant_id".
    Value coupons = Value::mutableArray();
    for (const Value& group : dataSource_.allValues()) {
        Value coupon = chosenCoupon(group);
        if (!coupon) continue;
        // Skipped only if both are missing. A discount's key_no such as 0.8 reads as the integer
        // 0, so it is the code that keeps such a coupon in the list.
        if (coupon["key_no"].integerValue() == 0 && coupon["coupon_code"].stringValue().empty()) continue;
        // The record is the group's own, so the merchant is written where the server's list holds it.
        if (!coupon.isMutable()) {
            // A record that cannot be changed is replaced by a copy, which also takes its place in
            // the group's list if that list can be changed. If it cannot, the copy goes into the
            // result alone and the group keeps its old record.
            coupon = coupon.mutableCopy();
            Value list = group["onlineCoupons"];
            if (list.isMutable()) list.replaceObjectAtIndex(static_cast<NSUInteger>(group["selectedCouponIndex"].integerValue()), coupon);
        }
        coupon.setObject(Value(NSString::stringWithFormat("%lld", group["merchant_id"].longLongValue())), "merchant_id");
        coupons.addObject(coupon);
    }
    return coupons;
}

// The invoice

std::shared_ptr<UITableViewCell> OrderConfirmViewController_iPhone::invoiceCell(UITableView& tableView) {
    auto cell = baseCell(tableView, kInvoiceIdentifier, UITableViewCellStyle::Value1);
    auto selected = make<UIView>(&UIView::initWithFrame, cell->bounds());
    selected->setBackgroundColor(StyleGuide_iPhone::highlightBackgroundColor());
    cell->setSelectedBackgroundView(selected);
    cell->textLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
    cell->textLabel()->setTextColor(StyleGuide_iPhone::darkTextColor());
    cell->textLabel()->setText(NSLocalizedString("InvoiceInfo"));
    cell->setAccessoryView(make<UIImageView>(&UIImageView::initWithImage, UIImage::imageNamed("icon_extension")));
    return cell;
}

void OrderConfirmViewController_iPhone::openInvoice() {
    auto form = make<InvoiceViewController_iPhone>();
    // The form receives just the yes or no. Title and content type come back through the user
    // defaults, which invoiceViewControllerDidConfirm reads.
    form->setIsNeedInvoice(isNeedInvoice_ != 0);
    form->setDelegate(std::weak_ptr<InvoiceViewController_iPhoneDelegate>(sharedAs<OrderConfirmViewController_iPhone>()));
    pushScreen(form);
}

void OrderConfirmViewController_iPhone::invoiceViewControllerDidConfirm(InvoiceViewController_iPhone& controller) {
    isNeedInvoice_ = controller.isNeedInvoice() ? 1 : 0;
    if (isNeedInvoice_ != 0) {
        const auto defaults = NSUserDefaults::standardUserDefaults();
        // A key never stored gives 0 here and an empty title below; paymentButtonAction takes
        // either as an incomplete invoice and refuses to submit.
        invoiceContentType_ = defaults->integerForKey("invoice_content");
        invoiceTitle_ = defaults->stringForKey("invoice_title").value_or(std::string());
    } else {
        // Cleared so that the details of an invoice no longer wanted do not stay behind in the
        // screen.
        invoiceTitle_.clear();
        invoiceContentType_ = 0;
    }
    tableView_->reloadData();
}

// Submitting

void OrderConfirmViewController_iPhone::paymentButtonAction(UIControl& /*sender*/) {
    view()->endEditing(true);
    // The checks run in turn, and the first that fails shows its tip and ends the method. Until
    // the last has passed, nothing is stored and nothing is sent.
    if (groupCount() == 0) return showError("PleaseFirstlySelectGoods");
    // Pickup needs address, name and mobile of the pickup point; home delivery needs a saved
    // address, recognised by an id above 0.
    if (deliveryWay_ != kHomeDelivery) {
        if (textOf(pickingInfo_, "address").empty() || textOf(pickingInfo_, "name").empty() ||
            textOf(pickingInfo_, "mobile").empty())
            return showError("PleaseSelectPickingAddress");
    } else if (addressInfo_["member_address_id"].longLongValue() <= 0) {
        return showError("PleaseSelectDeliveryAddress");
    }
    std::string arrivalTime;
    if (hasStoreGoods_) {
        // Store goods need a delivery date. For other orders arrivalTime stays empty, which makes
        // submitOrder leave out the store and the hours, so those can be passed below in any case.
        if (!storeGoodsDeliveryDate_) return showError("PleaseSelectRightTime");
        arrivalTime = KZLibraries::dateStringWithFormat(*storeGoodsDeliveryDate_, "yyyy-MM-dd").value_or(std::string());
    }
    // Set only by a freight answer that carried amounts, so this stops the order while the request
    // is running as well as after it failed.
    if (!merchantFreight_) return showError("FoundErrorOnCalculatingFreightInfo");
    if (isNeedInvoice_ != 0 && (invoiceTitle_.empty() || invoiceContentType_ == 0))
        return showError("PleaseSelectCompletionInvoiceInfo");
    std::string name;
    std::string number;
    if (hasHaiTaoGoods_) {
        // The trimmed texts are what is checked, stored and sent, so a stray space at either end
        // does not make a correct number fail.
        name = KZLibraries::trim(nameTextField_->text());
        number = KZLibraries::trim(idNumberTextField_->text());
        if (name.empty() || !KZLibraries::isValidIdCardNumber(number)) return showError("PleaseInputCorrectNameAndIdNumber");
        if (saveNameAndId_) {
            // The keys end in the user's id, "user_id_card_name_7" for user 7, so that accounts
            // used on the same device keep separate names and numbers.
            const std::string userId = NSString::stringWithFormat("%lld", OrderRecord::userId());
            const auto defaults = NSUserDefaults::standardUserDefaults();
            defaults->setObject(Value(name), "user_id_card_name_" + userId);
            defaults->setObject(Value(number), "user_id_card_no_" + userId);
            defaults->synchronize();
        }
    }

    const std::string code = goodsCode();
    const Value coupons = submitCouponList();
    // The notice stays up until the request ends: handleOrderReply takes it down first thing, and
    // the failure callback does nothing else.
    ProgressHUD_iPhone::showWithTips(NSLocalizedString("OperatingPleaseWait"));
    std::optional<std::string> remark;
    if (remarkTextField_) remark = KZLibraries::trim(remarkTextField_->text());
    // The reply replaces this screen by the cashier, so it holds the screen until then.
    const auto self = sharedAs<OrderConfirmViewController_iPhone>();
    // Noted before sending, because the reply does not tell handleOrderReply whether coupons were
    // used up.
    const bool sentCoupons = coupons.count() > 0;
    // Home address and pickup point are both passed; submitOrder picks the fields that fit the
    // delivery way. The freight goes as the exact amount and is rounded there.
    std::make_shared<OrderApi>()->submitOrder(
        OrderRecord::userId(), OrderRecord::accessToken(), number, name, static_cast<NSInteger>(deliveryWay_),
        static_cast<NSInteger>(addressInfo_["member_address_id"].longLongValue()), 3, 1, std::string(),
        textOf(pickingInfo_, "name"), textOf(pickingInfo_, "mobile"), textOf(pickingInfo_, "address"),
        static_cast<NSInteger>(isNeedInvoice_), invoiceTitle_, static_cast<NSInteger>(invoiceContentType_), remark, code,
        totalFreight_, merchantFreight_.value_or(std::string()), storeId_, arrivalTime,
        static_cast<NSInteger>(storeGoodsStartHour_), static_cast<NSInteger>(storeGoodsEndHour_), coupons,
        [self, sentCoupons](const Value& reply) { self->handleOrderReply(reply, sentCoupons); },
        [](const NSError&) { ProgressHUD_iPhone::dismissSharedHUD(); });
}

void OrderConfirmViewController_iPhone::handleOrderReply(const Value& reply, bool sentCoupons) {
    ProgressHUD_iPhone::dismissSharedHUD();
    // On a refusal the server's message is shown and the screen stays as it is, so the user can
    // correct the order and submit again.
    if (reply["code"].integerValue() != 200) {
        TipsHUD_iPhone::showWithTips(reply["message"].stringValue(), TipsHUD_iPhone::kTipsTypeError);
        return;
    }
    const Value items = reply["order_items"];
    std::vector<Value> records;
    if (items.isArray()) {
        for (const Value& item : items.allValues()) {
            // Entries that are not dictionaries are dropped here, as the records are copied and
            // read by key below. The choice of cashier still goes by items.count(), the number the
            // server sent.
            if (item.isDictionary()) records.push_back(item);
        }
    }
    const NSInteger overseas = reply["has_hwht_order"].integerValue();
    // Fetched before the screen is popped, since a popped screen no longer belongs to a navigation
    // controller.
    const auto navigation = navigationController();
    // Overseas orders split into several items are paid on a cashier that lists them. A single
    // overseas item goes to the ordinary cashier below, which is told through setIsOverSeasOrder.
    if (overseas == 1 && items.count() > 1) {
        Value list = Value::mutableArray();
        for (const Value& item : records) {
            Value record = item.mutableCopy();
            // The order number stands on the reply, not on its items, so each copied record
            // receives it before the list goes to the cashier.
            if (reply.objectForKey("order_no")) record.setObject(reply["order_no"], "order_no");
            list.addObject(record);
        }
        const auto cashier = makeScreenNamed("CashOrdersViewController_iPhone");
        // The screen is made by its name and known here only by an interface. If it does not offer
        // that interface, it is still shown, but without the list.
        if (auto* screen = dynamic_cast<SplitCashierScreen*>(cashier.get())) screen->setOrderList(list);
        if (navigation) {
            // Popped without animation, so that the cashier's own transition is the one seen and
            // closing it does not lead back to the submitted order. This happens even if no
            // cashier could be made.
            navigation->popViewControllerAnimated(false);
            if (cashier) navigation->presentViewController(cashier, true);
        }
    } else {
        const auto cashier = makeScreenNamed("CashViewController_iPhone");
        if (auto* screen = dynamic_cast<CashierScreen*>(cashier.get())) {
            screen->setOrderId(reply["order_no"].stringValue());
            // With two or more items there is no single sub-order to pay, so the cashier gets the
            // order number alone.
            if (items.count() < 2) screen->setSubOrderId(reply["sub_order_no"].stringValue());
            screen->setIsOverSeasOrder(overseas != 0);
            screen->setOrderType(0);
            screen->setTotalAmount(MoneyAmount::fromValue(reply["total_pay_amount"]));
            screen->setIsBatch(0);
            // The cashier counts the order as paid once the server reads each of these as paid.
            std::vector<std::string> orderIds;
            for (const Value& item : records) {
                const std::string id = OrderRecord::idText(item["order_id"]);
                // An item without a readable id is left out, because an empty id could not be
                // looked up when the cashier asks for the orders' state.
                if (!id.empty()) orderIds.push_back(id);
            }
            screen->setOrderIds(orderIds);
        }
        if (navigation) {
            navigation->popViewControllerAnimated(false);
            if (cashier) {
                // Has to be set before the push, which is when the navigation controller reads it.
                cashier->setHidesBottomBarWhenPushed(true);
                navigation->pushViewController(cashier, true);
            }
        }
    }
    auto& center = NSNotificationCenter::defaultCenter();
    // Reached only for an accepted order, whichever cashier was opened. Orders and cart are
    // announced as changed each time, the coupons only if some were sent.
    center.postNotificationName("userOrdersDidChangeNotificationName");
    center.postNotificationName("userShoppingCartDidChangeNotificationName");
    if (sentCoupons) center.postNotificationName("userCouponsDidChangeNotificationName");
    AnalyticsClient::event("EVENT_SUBMIT_ORDERS");
}
