// The order detail's bar and what its buttons, the refund button and the call button do.

#include "orders/OrderDetailViewController_iPhone.h"

#include <vector>

#include "common/AlertView_iPhone.h"
#include "common/CashierScreen.h"
#include "common/MoneyAmount.h"
#include "common/ProgressHUD_iPhone.h"
#include "common/RefundScreen.h"
#include "common/ScreenMaker.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TelephoneAddress.h"
#include "common/TipsHUD_iPhone.h"
#include "common/UIButton+Addition.h"
#include "common/UIImage+Addition.h"
#include "common/WebViewController_iPhone.h"
#include "coupons/CouponNotificationNames.h"
#include "orders/ClientPaidOrders.h"
#include "orders/OrderApi.h"
#include "orders/OrderRecord.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/CGAffineTransform.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITableView.h"

namespace {

// Rebuilds the order's buttons from its status and turns their taps into server requests or new
// screens. Cancelling, deleting and confirming receipt share one path: confirmAction shows an
// alert with a tag, didDismissWithButtonIndex reads the tag back, and runConfirmedAction sends the
// matching request. Requests put up the progress HUD before they leave and take it down in both
// the reply and the failure handler. The methods share orderInfo_, orderId_ and
// paymentBeingConfirmed_; the last must be set before the bar is rebuilt, since the rebuild reads
// it.
const char* const kOrdersDidChange = "userOrdersDidChangeNotificationName";

// The offsets run from the bar's right edge to a button's left edge. The right button starts 85
// from the edge and is 70 wide, which leaves a margin of 15. The left one starts at 165 and ends
// at 95, so 10 stay free between the two, the same as kButtonGap. Changing the width means
// changing both offsets too.
constexpr CGFloat kButtonWidth = 70;
constexpr CGFloat kButtonHeight = 30;
constexpr CGFloat kButtonTop = 9;
constexpr CGFloat kRightButtonOffset = 85;
constexpr CGFloat kLeftButtonOffset = 165;
constexpr CGFloat kButtonGap = 10;

}  // namespace

// The bar

void OrderDetailViewController_iPhone::updateTotalPriceAndButtons() {
    // The loop walks a copy of the list, because removeFromSuperview changes the container's own
    // list. Subviews that are not buttons stay where they are.
    for (const auto& subview : std::vector<std::shared_ptr<UIView>>(operationContainer_->subviews())) {
        if (std::dynamic_pointer_cast<UIButton>(subview)) subview->removeFromSuperview();
    }
    const CGFloat barWidth = operationContainer_->bounds().size.width;
    const std::weak_ptr<OrderDetailViewController_iPhone> weakSelf = sharedAs<OrderDetailViewController_iPhone>();
    // The handler is a pointer to a member, called through a weak reference. The bar's buttons
    // therefore do not keep the controller alive, and a tap that comes after its end does nothing.
    auto makeButton = [&](const std::string& titleKey, bool red, CGFloat offset,
                          void (OrderDetailViewController_iPhone::*method)(UIControl&)) {
        auto button = Addition::buttonWithTitle(NSLocalizedString(titleKey), StyleGuide_iPhone::normalFontStyle(), weakSelf,
                                                [weakSelf, method](UIControl& sender) {
                                                    if (const auto self = weakSelf.lock()) (self.get()->*method)(sender);
                                                });
        button->setFrame(CGRectMake(barWidth - offset, kButtonTop, kButtonWidth, kButtonHeight));
        // The frame is worked out from today's bar width; the flexible left margin keeps the
        // distance to the right edge when the bar is resized later.
        button->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
        if (red) {
            button->setTitleColor(StyleGuide_iPhone::lightTextColor(), UIControlStateNormal);
            button->setTitleColor(StyleGuide_iPhone::highlightedLightTextColor(), UIControlStateHighlighted);
            button->setBackgroundImage(Addition::resizeableImageNamed("bt_red_default"), UIControlStateNormal);
            button->setBackgroundImage(Addition::resizeableImageNamed("bt_red_pressed"), UIControlStateHighlighted);
        } else {
            button->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
            button->setTitleColor(StyleGuide_iPhone::highlightedDarkTextColor(), UIControlStateHighlighted);
            button->setBackgroundImage(Addition::resizeableImageNamed("bt_grey_default"), UIControlStateNormal);
            button->setBackgroundImage(Addition::resizeableImageNamed("bt_grey_pressed"), UIControlStateHighlighted);
        }
        return button;
    };

    // Made for each status but added by just some of the cases below; in the others it is released
    // when the method returns.
    const auto logistics = makeButton("ViewLogistics", false, kRightButtonOffset,
                                      &OrderDetailViewController_iPhone::logisticsButtonAction);
    // Left of a pair, the tracking button stands its own width and a gap further left.
    auto moveLeft = [&logistics] {
        // With a width of 70 and a gap of 10 the shift is -80, which moves the left edge from
        // barWidth - 85 to barWidth - 165, the place kLeftButtonOffset gives. A translation leaves
        // the frame's width as it was.
        logistics->setTransform(CGAffineTransformMakeTranslation(-(logistics->frame().size.width + kButtonGap), 0));
    };
    const NSInteger status = orderStatus();
    // A status without a case ends with no buttons at all, as the old ones are already gone.
    switch (status) {
    case OrderRecord::kWaitingForPayment: {
        // A payment being confirmed leaves the cancel button alone, in the right place.
        operationContainer_->addSubview(makeButton("Cancel", false,
                                                   paymentBeingConfirmed_ ? kRightButtonOffset : kLeftButtonOffset,
                                                   &OrderDetailViewController_iPhone::cancelButtonAction));
        // Leaving here keeps the payment button out of the bar, so a second payment cannot be
        // started from it while the first is being confirmed.
        if (paymentBeingConfirmed_) break;
        const auto pay = makeButton("Payment", true, kRightButtonOffset, &OrderDetailViewController_iPhone::payButtonAction);
        // This is the one button of the bar that can be disabled, hence the extra background.
        // payButtonAction tests the same delivery status again.
        pay->setBackgroundImage(Addition::resizeableImageNamed("bt_grey_pressed"), UIControlStateDisabled);
        pay->setEnabled(orderDeliveryStatus_ == 1);
        operationContainer_->addSubview(pay);
        break;
    }
    case OrderRecord::kWaitingForDelivery:
    case OrderRecord::kInRefunding:
        operationContainer_->addSubview(logistics);
        break;
    case OrderRecord::kWaitingForReceiving:
        // The delivery way changes just the title; both titles lead to confirmButtonAction, which
        // reads the same field to word its question. The two tests have to stay alike.
        operationContainer_->addSubview(makeButton(orderInfo_["delivery_way"].integerValue() != 0 ? "ConfirmSelfDelivery"
                                                                                                  : "ConfirmReceiving",
                                                   true, kRightButtonOffset,
                                                   &OrderDetailViewController_iPhone::confirmButtonAction));
        moveLeft();
        operationContainer_->addSubview(logistics);
        break;
    case OrderRecord::kClosed:
        operationContainer_->addSubview(
            makeButton("DeleteOrder", false, kRightButtonOffset, &OrderDetailViewController_iPhone::deleteButtonAction));
        break;
    // Deletion as for a closed order, with tracking still offered to its left.
    case OrderRecord::kCompleted:
        operationContainer_->addSubview(
            makeButton("DeleteOrder", false, kRightButtonOffset, &OrderDetailViewController_iPhone::deleteButtonAction));
        moveLeft();
        operationContainer_->addSubview(logistics);
        break;
    default: break;
    }
}

// Changes confirmed first

void OrderDetailViewController_iPhone::confirmAction(NSInteger tag, const std::string& messageKey) {
    // Asks and sends nothing itself. The answer comes back through didDismissWithButtonIndex,
    // where the tag is all that tells which change was meant.
    auto alert = AlertView_iPhone::alertView();
    alert->setMessage(NSLocalizedString(messageKey));
    alert->addButtonWithTitle(NSLocalizedString("Cancel"));
    alert->addButtonWithTitle(NSLocalizedString("Confirm"));
    // Index 0 is the Cancel button because it was added first. The answer is compared with this
    // index, so the order of the two addButtonWithTitle calls matters.
    alert->setCancelButtonIndex(0);
    alert->setTag(tag);
    alert->setDelegate(sharedAs<OrderDetailViewController_iPhone>());
    alert->show();
}

void OrderDetailViewController_iPhone::cancelButtonAction(UIControl& /*sender*/) {
    confirmAction(kCancelAlertTag, "ConfirmToCancelOrder");
}

void OrderDetailViewController_iPhone::deleteButtonAction(UIControl& /*sender*/) {
    confirmAction(kDeleteAlertTag, "ConfirmToDeleteThisOrder");
}

void OrderDetailViewController_iPhone::confirmButtonAction(UIControl& /*sender*/) {
    // The question follows the delivery way, as the button's title does; the tag and the request
    // are the same for both.
    confirmAction(kConfirmAlertTag, orderInfo_["delivery_way"].integerValue() != 0 ? "ConfirmToSelfDeliveryOrder"
                                                                                   : "ConfirmToReceiveOrder");
}

void OrderDetailViewController_iPhone::didDismissWithButtonIndex(AlertView_iPhone& alertView, NSInteger buttonIndex) {
    const NSInteger tag = alertView.tag();
    // Alerts with a tag that is not set in this controller's own flows go to the base class, which
    // must go on receiving them.
    if (tag != kConfirmAlertTag && tag != kCancelAlertTag && tag != kDeleteAlertTag && tag != kCallAlertTag) {
        BaseViewController_iPhone::didDismissWithButtonIndex(alertView, buttonIndex);
        return;
    }
    if (buttonIndex == alertView.cancelButtonIndex()) return;
    if (tag == kCallAlertTag) {
        // The alert that merely reports that calling is impossible carries the same tag, so the
        // address is built and tested again before it is opened.
        const auto address = TelephoneAddress::URLOf(serviceTelephone_);
        auto& application = *UIApplication::sharedApplication();
        if (address && application.canOpenURL(*address)) application.openURL(*address);
        return;
    }
    runConfirmedAction(tag);
}

// Expects the confirm, cancel or delete tag. Whatever is neither confirm nor cancel ends in
// deleteOrder, so a new tag needs its own branch before it may be passed here.
void OrderDetailViewController_iPhone::runConfirmedAction(NSInteger tag) {
    ProgressHUD_iPhone::showWithTips(NSLocalizedString("OperatingPleaseWait"));
    // The follow-up holds the screen until it has run, also when the screen left the stack meanwhile.
    const auto self = sharedAs<OrderDetailViewController_iPhone>();
    // A cancelled order gives back the coupon it used: the member's coupons (the account tab's counts
    // among them) follow.
    const bool givesCouponBack = tag == kCancelAlertTag && OrderRecord::mayHaveUsedCoupon(orderInfo_);
    // The coupon question is settled before the request leaves and captured by value, so the reply
    // goes by the order as it was at the tap, even if orderInfo_ has changed since.
    auto response = [self, tag, givesCouponBack](const Value& reply) {
        ProgressHUD_iPhone::dismissSharedHUD();
        // A refusal shows the server's message and stops: no notification goes out and the screen
        // stays as it is.
        if (reply["code"].integerValue() != 200) {
            TipsHUD_iPhone::showWithTips(reply["message"].stringValue(), TipsHUD_iPhone::kTipsTypeError);
            return;
        }
        TipsHUD_iPhone::showWithTips(reply["message"].stringValue(), TipsHUD_iPhone::kTipsTypeSuccess);
        // Sent at once, ahead of the delayed follow-up, so other screens need not wait for this
        // one to close.
        NSNotificationCenter::defaultCenter().postNotificationName(kOrdersDidChange);
        if (givesCouponBack) NSNotificationCenter::defaultCenter().postNotificationName(kUserCouponsDidChangeNotificationName);
        DispatchQueue::main()->after(kFollowUpDelay, [self, tag] {
            // A confirmed order is still there to show, so its data is refreshed. After a
            // cancellation or deletion the screen closes instead, unless it has no navigation
            // controller any more.
            if (tag == kConfirmAlertTag) {
                self->refreshData();
            } else if (const auto navigation = self->navigationController()) {
                navigation->popViewControllerAnimated(true);
            }
        });
    };
    auto failure = [](const NSError&) { ProgressHUD_iPhone::dismissSharedHUD(); };
    auto api = std::make_shared<OrderApi>();
    const int64_t userId = OrderRecord::userId();
    const std::string token = OrderRecord::accessToken();
    // One pair of handlers serves all three requests; the captured tag makes the difference in the
    // reply.
    if (tag == kConfirmAlertTag) api->confirmReceivingOrder(userId, token, orderId_, response, failure);
    else if (tag == kCancelAlertTag) api->cancelOrder(userId, token, orderId_, response, failure);
    else api->deleteOrder(userId, token, orderId_, response, failure);
}

// Paying, tracking, refunding

void OrderDetailViewController_iPhone::payButtonAction(UIControl& /*sender*/) {
    // A disabled button takes no taps; the test stands for a call from elsewhere.
    if (orderStatus() != OrderRecord::kWaitingForPayment || orderDeliveryStatus_ != 1) return;
    // A client may have reported the order paid since the screen was drawn.
    if (ClientPaidOrders::shared().holds(orderId_)) {
        TipsHUD_iPhone::showWithTips(NSLocalizedString("OrderRepeatOperationTip"), TipsHUD_iPhone::kTipsTypeNotice);
        // The flag comes before both redraws: with it set, updateTotalPriceAndButtons leaves the
        // cancel button alone in the bar, and placeCountdown shows a note in place of the
        // countdown. No request is sent on this path.
        paymentBeingConfirmed_ = true;
        tableView_->reloadData();
        updateTotalPriceAndButtons();
        return;
    }
    // A copy keeps the order as it was at the tap. The cashier then gets the numbers and the
    // amount of the order that was verified, even if orderInfo_ is replaced before the reply.
    const Value order = orderInfo_.copy();
    ProgressHUD_iPhone::showWithTips(NSLocalizedString("OperatingPleaseWait"));
    const std::weak_ptr<OrderDetailViewController_iPhone> weakSelf = sharedAs<OrderDetailViewController_iPhone>();
    auto api = std::make_shared<OrderApi>();
    // The server has to accept the order before the cashier opens; the screen is made only in the
    // reply with code 200.
    api->verificationOrder(
        OrderRecord::userId(), OrderRecord::accessToken(), OrderRecord::idText(order["order_id"]),
        [weakSelf, order](const Value& reply) {
            // The HUD goes before the weak reference is tried, so it does not stay up when the
            // controller has ended. In that case no cashier is opened.
            ProgressHUD_iPhone::dismissSharedHUD();
            const auto self = weakSelf.lock();
            if (!self) return;
            if (reply["code"].integerValue() != 200) {
                TipsHUD_iPhone::showWithTips(reply["message"].stringValue(), TipsHUD_iPhone::kTipsTypeError);
                return;
            }
            const auto screen = makeScreenNamed("CashViewController_iPhone");
            // The screen is made by name and filled through the CashierScreen interface, before it
            // is pushed.
            if (auto* cashier = dynamic_cast<CashierScreen*>(screen.get())) {
                // One order is paid here: the batch flag is 0 and the list of ids below has a
                // single entry.
                cashier->setIsBatch(0);
                cashier->setIsOverSeasOrder(OrderRecord::isOverseasOrder(order));
                cashier->setOrderId(order["order_no"].stringValue());
                cashier->setSubOrderId(order["sub_order_no"].stringValue());
                cashier->setTotalAmount(MoneyAmount::fromValue(order["total_pay_amount"]));
                cashier->setOrderIds({OrderRecord::idText(order["order_id"])});
            }
            self->pushScreen(screen);
        },
        [](const NSError&) { ProgressHUD_iPhone::dismissSharedHUD(); });
}

// Needs no sender, so it can also be called without a control. The page's address depends on
// orderId_ alone, and its title is the text of the tracking button.
void OrderDetailViewController_iPhone::openLogistics() {
    const auto screen = makeScreenNamed("WebViewController_iPhone");
    if (const auto page = std::dynamic_pointer_cast<WebViewController_iPhone>(screen)) {
        page->setLinkUrl(OrderRecord::logisticsAddress(orderId_));
        page->setTitleString(NSLocalizedString("ViewLogistics"));
    }
    pushScreen(screen);
}

void OrderDetailViewController_iPhone::logisticsButtonAction(UIControl& /*sender*/) { openLogistics(); }

void OrderDetailViewController_iPhone::refundButtonAction(UIControl& /*sender*/) {
    const auto screen = makeScreenNamed("RefundViewController_iPhone");
    // The id is handed over before the push, so the refund screen has it by the time it appears.
    if (auto* refund = dynamic_cast<RefundScreen*>(screen.get())) refund->setOrderId(orderId_);
    pushScreen(screen);
}

// Calling the store

void OrderDetailViewController_iPhone::callButtonAction(UIControl& /*sender*/) {
    const auto address = TelephoneAddress::URLOf(serviceTelephone_);
    // False when no address can be made from the number or the device cannot open it. The alert
    // then has a single button and just says so.
    const bool canCall = address && UIApplication::sharedApplication()->canOpenURL(*address);
    auto alert = AlertView_iPhone::alertView();
    if (canCall) {
        alert->setMessage(NSString::stringWithFormat(NSLocalizedString("Call"), Value(serviceTelephone_)));
        alert->addButtonWithTitle(NSLocalizedString("Cancel"));
        alert->addButtonWithTitle(NSLocalizedString("Confirm"));
        alert->setCancelButtonIndex(0);
    } else {
        alert->setMessage(NSLocalizedString("CanNotCallDirect"));
        alert->addButtonWithTitle(NSLocalizedString("Confirm"));
    }
    // Nothing is dialled here; with this tag didDismissWithButtonIndex opens the address after the
    // user confirms.
    alert->setTag(kCallAlertTag);
    alert->setDelegate(sharedAs<OrderDetailViewController_iPhone>());
    alert->show();
}

// Buying again (no control of the screen starts it)

void OrderDetailViewController_iPhone::repurchaseButtonAction(UIControl& /*sender*/) {
    const std::string ids = OrderRecord::repurchaseIds(orderInfo_);
    // Tested before the HUD appears, so this early return leaves none on the screen.
    if (ids.empty() && !orderInfo_["goods"].isArray()) return;
    ProgressHUD_iPhone::showWithTips(NSLocalizedString("OperatingPleaseWait"));
    const std::weak_ptr<OrderDetailViewController_iPhone> weakSelf = sharedAs<OrderDetailViewController_iPhone>();
    auto api = std::make_shared<OrderApi>();
    api->addShoppingCarts(
        OrderRecord::userId(), OrderRecord::accessToken(), ids,
        [weakSelf](const Value& reply) {
            ProgressHUD_iPhone::dismissSharedHUD();
            // Like every other reply of the screen, only 200 is a success.
            if (reply["code"].integerValue() != 200) {
                TipsHUD_iPhone::showWithTips(reply["message"].stringValue(), TipsHUD_iPhone::kTipsTypeError);
                return;
            }
            const auto self = weakSelf.lock();
            // Without the controller or its navigation stack there is nowhere to go, so the reply
            // ends quietly.
            const auto navigation = self ? self->navigationController() : nullptr;
            if (!navigation) return;
            for (const auto& screen : navigation->viewControllers()) {
                // A cart already in the stack is gone back to, which drops the screens above it
                // instead of stacking a second cart. The return right after the pop also ends the
                // walk over a list that has just changed.
                if (screen->isKindOfClass("ShoppingCartViewController_iPhone")) {
                    navigation->popToViewController(screen, true);
                    return;
                }
            }
            // A navigation controller was found through self, so self is not null here.
            self->pushScreen(makeScreenNamed("ShoppingCartViewController_iPhone"));
        },
        [](const NSError&) { ProgressHUD_iPhone::dismissSharedHUD(); });
}
