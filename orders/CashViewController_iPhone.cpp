/*
 * Runs a checkout from the choice of a payment way to the screen that follows the payment. A
 * tapped row asks the order service for the parameters of its pay way, payWithOrderInfo hands them
 * to CashPayment, and the client's result comes back through paymentDidEnd. Successes from a
 * client and from a web payment page meet in paySucceed, which leads to the coupon list, or to a
 * result page once PaymentConfirmation has asked about the order ids. paidByClient_, set there,
 * blocks further payment here, and requestSerial_ ties a reply to the latest request. viewDidLoad
 * has to run before a payment can start.
 */
#include "orders/CashViewController_iPhone.h"

#include <algorithm>

#include "account/SessionRecord.h"
#include "app/AppDelegate.h"
#include "app/AppDelegate_iPhone.h"
#include "app/OrderDetailScreen.h"
#include "common/ProgressHUD_iPhone.h"
#include "common/ScreenMaker.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "common/UIBarButtonItem+Addition.h"
#include "common/WebViewController_iPhone.h"
#include "coupons/CouponNotificationNames.h"
#include "orders/CashTableViewCell_iPhone.h"
#include "orders/ClientPaidOrders.h"
#include "orders/MoneyText.h"
#include "orders/OrderApi.h"
#include "orders/OrderDetailViewController_iPhone.h"
#include "orders/PaymentConfirmation.h"
#include "orders/PaymentSucceedViewController_iPhone.h"
#include "orders/RSADataSigner.h"
#include "platform/clients/AnalyticsClient.h"
#include "platform/clients/WXApi.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/Settings.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIWebView.h"

namespace {

// Registers the class under its name at program start; the constant exists for that side effect
// and is not read here.
[[maybe_unused]] const bool registered = Class::registerClass<CashViewController_iPhone>("CashViewController_iPhone");

constexpr CGFloat kSectionHeaderHeight = 8;
// A grouped UITableView takes a height of zero as a wish for its default gap, so a height too
// small to see is used instead.
constexpr CGFloat kNoSectionGap = 0.01;
constexpr CGFloat kHairline = 0.5;
constexpr CGFloat kTotalCaptionLeft = 15;
constexpr CGFloat kTotalCaptionTop = 12;
constexpr CGFloat kTotalCaptionWidth = 55;
constexpr CGFloat kTotalLineHeight = 20;
// The caption's left edge and width plus a right margin, 15 + 55 + 15: the total starts at 70 and,
// in a view 320 wide, is 235 wide and ends at 305.
constexpr CGFloat kTotalLabelInset = 85;

struct PayWay {
    const char* icon;
    const char* title;
    const char* description;
};

// The strings are an image name and two localisation keys, not finished text;
// cellForRowAtIndexPath looks them up. UnionPay is the default, so a new pay way without a case of
// its own would show up as UnionPay.
PayWay payWayLook(NSInteger payWay) {
    switch (payWay) {
    case CashPayment::kPayWayWeChat: return {"icon_weixinzhifu", "PayWithWechat", "PayWithWechatDescription"};
    case CashPayment::kPayWayAlipay: return {"icon_zhifubao", "PayWithAlipay", "PayWithAlipayDescription"};
    default: return {"icon_yinlian", "PayWithUnionpay", "PayWithUnionpayDescription"};
    }
}

// Used for the gaps above and below the table's section: being transparent, it lets the page
// background show, and it follows the table's width.
std::shared_ptr<UIView> clearView(CGRect frame) {
    auto view = make<UIView>(&UIView::initWithFrame, frame);
    view->setBackgroundColor(UIColor::clearColor());
    view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    return view;
}

// A value between the double quotes of the order string: anything that could end the quotes or the
// line would let the value rewrite the rest of the order, so such a value makes no string at all.
bool isQuotable(const std::string& value) {
    // Read as unsigned, because where char is signed the bytes of UTF-8 text from 0x80 up would be
    // negative, count as less than 0x20 and make every Chinese value unfit.
    for (const unsigned char c : value) {
        if (c == '"' || c < 0x20 || c == 0x7f) return false;
    }
    return true;
}

// The subject and the body are the goods' names, which may hold a quote (27" screens) or a stray line
// break: such a name stays payable as the full-width quote and without its control characters, so
// that it can never end its quotes.
std::string quotableText(const std::string& value) {
    // The name 27" LCD followed by a line break becomes 27＂ LCD: the quote turns into the three
    // UTF-8 bytes of U+FF02, the break is dropped, and bytes from 0x80 up pass unchanged, so
    // multi-byte characters stay whole.
    std::string text;
    text.reserve(value.size());
    for (const unsigned char c : value) {
        if (c == '"') {
            text += "\xEF\xBC\x82";   // ＂
        } else if (c >= 0x20 && c != 0x7f) {
            text += static_cast<char>(c);
        }
    }
    return text;
}

}  // namespace

CashViewController_iPhone::~CashViewController_iPhone() {
    NSNotificationCenter::defaultCenter().removeObserver(this);
    // The wait box of a check still under way would otherwise stay over the screens for good.
    if (confirmation_) ProgressHUD_iPhone::dismissSharedHUD();
}

// May be called before or after the view is loaded: without a label the amount is just kept, and
// viewDidLoad puts it into the label when it makes one.
void CashViewController_iPhone::setTotalAmount(const MoneyAmount& totalAmount) {
    totalAmount_ = totalAmount;
    if (totalLabel_) totalLabel_->setText(totalAmountText(totalAmount_));
}

// The screen

void CashViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    setTitle(NSLocalizedString("CashDesk"));
    // The blocks below are held by objects that this screen owns or that outlive it. A strong
    // pointer in them could keep the screen alive for good, so they hold a weak one and do nothing
    // once it is gone.
    const std::weak_ptr<CashViewController_iPhone> weakSelf = sharedAs<CashViewController_iPhone>();
    navigationItem()->setLeftBarButtonItem(Addition::backButtonWithTarget(weakSelf, [weakSelf](UIControl& sender) {
        if (const auto self = weakSelf.lock()) self->backButtonAction(&sender);
    }));

    const CGRect bounds = view()->bounds();
    // The table ends where the bar begins. When the view changes height, the table takes up the
    // difference, while the bar keeps kBarHeight and stays at the bottom edge.
    tableView_ = make<UITableView>(&UITableView::initWithFrameStyle,
                                   CGRectMake(0, 0, bounds.size.width, bounds.size.height - kBarHeight),
                                   UITableViewStyle::Grouped);
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::SingleLine);
    tableView_->setSeparatorColor(StyleGuide_iPhone::highlightedLightTextColor());
    tableView_->setBackgroundColor(UIColor::clearColor());
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    tableView_->setDataSource(weakSelf);
    tableView_->setDelegate(weakSelf);
    view()->addSubview(tableView_);

    operationContainer_ = make<UIView>(&UIView::initWithFrame,
                                       CGRectMake(0, bounds.size.height - kBarHeight, bounds.size.width, kBarHeight));
    operationContainer_->setBackgroundColor(UIColor::whiteColor());
    operationContainer_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    view()->addSubview(operationContainer_);

    auto topLine = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, bounds.size.width, kHairline));
    topLine->setBackgroundColor(StyleGuide_iPhone::highlightBackgroundColor());
    topLine->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    operationContainer_->addSubview(topLine);

    auto caption = make<UILabel>(&UILabel::initWithFrame, CGRectMake(kTotalCaptionLeft, kTotalCaptionTop,
                                                                     kTotalCaptionWidth, kTotalLineHeight));
    caption->setBackgroundColor(UIColor::clearColor());
    caption->setFont(StyleGuide_iPhone::normalFontStyle());
    caption->setTextColor(StyleGuide_iPhone::darkTextColor());
    caption->setText(NSString::stringWithFormat("%@: ", NSLocalizedString("TotalAmount")));
    operationContainer_->addSubview(caption);

    totalLabel_ = make<UILabel>(&UILabel::initWithFrame,
                                CGRectMake(CGRectGetMaxX(caption->frame()), kTotalCaptionTop,
                                           bounds.size.width - kTotalLabelInset, kTotalLineHeight));
    totalLabel_->setBackgroundColor(UIColor::clearColor());
    totalLabel_->setFont(StyleGuide_iPhone::normalFontStyle());
    totalLabel_->setTextColor(StyleGuide_iPhone::redTextColor());
    totalLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    totalLabel_->setText(totalAmountText(totalAmount_));
    operationContainer_->addSubview(totalLabel_);

    // Until this has run, payment_ is null and payWithOrderInfo and the result handlers do
    // nothing. The screen owns payment_, so a strong capture here would be a cycle.
    payment_ = std::make_unique<CashPayment>([weakSelf](CashPayment::Outcome outcome) {
        if (const auto self = weakSelf.lock()) self->paymentDidEnd(outcome);
    });
    // The notification reaches every cashier that has registered and may concern another use of
    // WeChat. It is passed on unfiltered; CashPayment decides whether it answers the payment it
    // waits for.
    NSNotificationCenter::defaultCenter().addObserver(
        sharedAs<CashViewController_iPhone>(), weChatRequestDidFinishNotificationName, nullptr,
        [weakSelf](const NSNotification& notification) {
            if (const auto self = weakSelf.lock()) self->payWithWechatDidFinish(notification);
        });
}

void CashViewController_iPhone::viewWillAppear(bool animated) {
    BaseViewController_iPhone::viewWillAppear(animated);
    const auto navigation = navigationController();
    // The back button sits in the navigation bar, so a bar that another screen left hidden has to
    // come back. Asking first avoids a needless animation when it already shows.
    if (navigation && navigation->isNavigationBarHidden()) navigation->setNavigationBarHidden(false, true);
}

void CashViewController_iPhone::viewDidAppear(bool animated) {
    BaseViewController_iPhone::viewDidAppear(animated);
    // The floating cart overlay never shows over a payment.
    const auto app = AppDelegate::sharedAppDelegate();
    if (const auto overlay = app ? app->overLayerView() : nullptr) overlay->setHidden(true);
}

bool CashViewController_iPhone::backButtonAction(UIControl* sender) {
    // The sender decides the animation: a tap on the button passes its control and the pop is
    // animated, while a call with null pops at once.
    if (const auto navigation = navigationController()) navigation->popViewControllerAnimated(sender != nullptr);
    return true;
}

// Payment ways

bool CashViewController_iPhone::isWechatEnabled() { return WXApi::isWXAppInstalled() && WXApi::isWXAppSupportApi(); }

// Rows follow the pay-way codes. With WeChat, rows 0, 1, 2 give 1, 2, 3; without it the list
// starts at Alipay, and rows 0, 1 give 2, 3.
NSInteger CashViewController_iPhone::payWayForRow(NSInteger row) { return row + (isWechatEnabled() ? 1 : 2); }

std::string CashViewController_iPhone::totalAmountText(const MoneyAmount& amount) { return MoneyText::yenText(amount); }

NSInteger CashViewController_iPhone::numberOfRowsInSection(UITableView& /*tableView*/, NSInteger /*section*/) {
    // Has to agree with payWayForRow: the last row, 2 with WeChat and 1 without, must come out as
    // 3, which is UnionPay. Changing one function without the other would shift the rows against
    // their pay ways.
    return isWechatEnabled() ? 3 : 2;
}

std::shared_ptr<UITableViewCell> CashViewController_iPhone::cellForRowAtIndexPath(UITableView& tableView,
                                                                                  const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<CashTableViewCell_iPhone>(tableView.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) {
        cell = make<CashTableViewCell_iPhone>(&CashTableViewCell_iPhone::initWithStyle, UITableViewCellStyle::Default,
                                              std::string(kCellIdentifier));
    }
    const NSInteger payWay = payWayForRow(indexPath.row());
    const PayWay look = payWayLook(payWay);
    cell->iconView()->setImage(UIImage::imageNamed(look.icon));
    cell->titleLabel()->setText(NSLocalizedString(look.title));
    // A reused cell still carries the text and colour of its former row, so both branches set
    // both. The condition is the one didSelectRowAtIndexPath checks, so a row marked as coming
    // soon is also refused when tapped.
    if (isOverSeasOrder_ && payWay != CashPayment::kPayWayAlipay) {
        cell->descLabel()->setText(NSLocalizedString("ComingSoon"));
        cell->descLabel()->setTextColor(StyleGuide_iPhone::highlightedDarkTextColor());
    } else {
        cell->descLabel()->setText(NSLocalizedString(look.description));
        cell->descLabel()->setTextColor(StyleGuide_iPhone::darkTextColor());
    }
    return cell;
}

std::optional<CGFloat> CashViewController_iPhone::heightForRowAtIndexPath(UITableView& /*tableView*/,
                                                                          const NSIndexPath& /*indexPath*/) {
    return kRowHeight;
}

std::optional<CGFloat> CashViewController_iPhone::heightForHeaderInSection(UITableView& /*tableView*/,
                                                                          NSInteger /*section*/) {
    return kSectionHeaderHeight;
}

std::shared_ptr<UIView> CashViewController_iPhone::viewForHeaderInSection(UITableView& tableView, NSInteger /*section*/) {
    return clearView(CGRectMake(0, 0, tableView.bounds().size.width, kSectionHeaderHeight));
}

std::optional<CGFloat> CashViewController_iPhone::heightForFooterInSection(UITableView& /*tableView*/,
                                                                          NSInteger /*section*/) {
    return kNoSectionGap;
}

std::shared_ptr<UIView> CashViewController_iPhone::viewForFooterInSection(UITableView& tableView, NSInteger /*section*/) {
    return clearView(CGRectMake(0, 0, tableView.bounds().size.width, kNoSectionGap));
}

void CashViewController_iPhone::didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    // Once a client has taken the money, whatever the service reads yet, the order is not offered for
    // payment again, here or by any other cashier.
    if (paidByClient_ || std::any_of(orderIds_.begin(), orderIds_.end(),
                                     [](const std::string& id) { return ClientPaidOrders::shared().holds(id); })) {
        TipsHUD_iPhone::showWithTips(NSLocalizedString("OrderRepeatOperationTip"), TipsHUD_iPhone::kTipsTypeNotice);
        return;
    }
    currentSelectedIndex_ = indexPath.row();
    const NSInteger payWay = payWayForRow(indexPath.row());
    // The row can still be tapped for an overseas order, so the refusal happens here, before
    // anything is asked of the service.
    if (payWay != CashPayment::kPayWayAlipay && isOverSeasOrder_) {
        TipsHUD_iPhone::showWithTips(NSLocalizedString("OrderMustPayWithAlipay"), TipsHUD_iPhone::kTipsTypeNotice);
        return;
    }
    requestPayment(payWay);
}

void CashViewController_iPhone::requestPayment(NSInteger payWay) {
    ProgressHUD_iPhone::showWithTips(NSLocalizedString("FetchingOrdersPleaseWait"));
    // payWithOrderInfo reads this when the reply arrives. The serial check in the reply block
    // makes sure that it still belongs to that reply.
    requestedPayWay_ = payWay;
    // Choosing Alipay and then UnionPay gives serials 1 and 2. If the Alipay reply comes in last,
    // 1 no longer equals requestSerial_, and its parameters are not handed to the UnionPay client.
    const uint64_t serial = ++requestSerial_;
    const std::weak_ptr<CashViewController_iPhone> weakSelf = sharedAs<CashViewController_iPhone>();
    auto api = std::make_shared<OrderApi>();
    api->payOrder(
        SessionRecord::userId(), SessionRecord::accessToken(), payWay, orderType_, isBatch_, orderId_, subOrderId_,
        isOverSeasOrder_,
        [weakSelf, serial](const Value& reply) {
            // The wait box is shared and does not belong to this screen, so it is dismissed before
            // the checks: after an early return nothing else in this block would take it away.
            ProgressHUD_iPhone::dismissSharedHUD();
            const auto self = weakSelf.lock();
            if (!self || serial != self->requestSerial_) return;
            if (reply["code"].integerValue() != 200) {
                TipsHUD_iPhone::showWithTips(reply["message"].stringValue(), TipsHUD_iPhone::kTipsTypeError);
                return;
            }
            const Value result = reply["result"];
            // A reply with code 200 but an empty result, or one that is no dictionary, starts no
            // client; the cashier stays as it was and a row can be tapped again.
            if (result.isDictionary() && result.count() > 0) self->payWithOrderInfo(result);
        },
        [](const NSError&) { ProgressHUD_iPhone::dismissSharedHUD(); });
}

void CashViewController_iPhone::payWithOrderInfo(const Value& orderInfo) {
    if (!payment_) return;
    // This screen is passed twice, as the presenter for UnionPay's page and as its delegate, whose
    // answer comes back through UPPayPluginResult.
    payment_->start(requestedPayWay_, orderInfo, isOverSeasOrder_, sharedAs<UIViewController>(),
                    sharedAs<CashViewController_iPhone>());
}

// The Alipay order string

std::optional<std::string> CashViewController_iPhone::unsignedAlipayOrderString(const Value& orderInfo, bool isOverSeas) {
    // quoted only notes an unfit value here and goes on, so the string is built in one pass and
    // given up at the end if a single value failed.
    bool quotable = true;
    const auto quoted = [&](const std::string& value) {
        if (!isQuotable(value)) quotable = false;
        return "\"" + value + "\"";
    };
    const auto text = [&](const char* key) { return orderInfo[key].stringValue(); };

    const std::string subject = quotableText(text("subject"));
    const std::string body = quotableText(text("body"));
    // The amount exactly as the server gave it, to the cent: a float would turn 12345678.91 into
    // 12345679.00.
    const std::string amount = MoneyAmount::fromValue(orderInfo["amount"]).centsText();

    std::string order = "partner=" + quoted(text("partner"));
    order += "&seller_id=" + quoted(text("seller_id"));
    order += "&out_trade_no=" + quoted(text("out_trade_no"));
    order += "&subject=" + quoted(subject);
    // The body is optional: when it is empty, also after its control characters were removed, the
    // subject stands in for it.
    order += "&body=" + quoted(body.empty() ? subject : body);
    order += "&notify_url=" + quoted(text("notify_url"));
    order += "&service=\"mobile.securitypay.pay\"";
    order += "&payment_type=\"1\"";
    order += "&_input_charset=\"utf-8\"";
    order += "&it_b_pay=\"30m\"";
    order += "&return_url=" + quoted(Settings::shared().string("alipay_return_host"));
    // The amount goes under another name for each account: 12.50 becomes rmb_fee="12.50" overseas,
    // next to the split and currency fields, and total_fee="12.50" at home.
    if (isOverSeas) {
        order += "&rmb_fee=" + quoted(amount);
        order += "&split_fund_info=" + quoted(text("split_fund_info"));
        order += "&currency=" + quoted(text("currency"));
        order += "&forex_biz=\"FP\"";
        order += "&product_code=\"NEW_WAP_OVERSEAS_SELLER\"";
    } else {
        order += "&total_fee=" + quoted(amount);
    }
    if (!quotable) return std::nullopt;
    return order;
}

std::optional<std::string> CashViewController_iPhone::alipayOrderString(const Value& orderInfo, bool isOverSeas) {
    const auto order = unsignedAlipayOrderString(orderInfo, isOverSeas);
    // No value here, and none below when signing fails, reaches CashPayment::start as an empty
    // string through value_or.
    if (!order) return std::nullopt;
    // The key has to match the fields, so the same isOverSeas that chose the fields above chooses
    // the key.
    const RSADataSigner signer(
        Settings::shared().string(isOverSeas ? "alipay_private_key_overseas" : "alipay_private_key_domestic"));
    const auto signature = signer.signString(*order);
    if (!signature) return std::nullopt;
    // The signature covers the exact characters of order, so that very string is sent, with sign
    // and sign_type added behind it. Building the order a second time or moving a field after
    // signing would make the signature fail.
    return NSString::stringWithFormat("%@&sign=\"%@\"&sign_type=\"%@\"", *order, *signature, "RSA");
}

// Results

void CashViewController_iPhone::payWithWechatDidFinish(const NSNotification& notification) {
    if (payment_) payment_->weChatRequestDidFinish(notification.userInfo);
}

void CashViewController_iPhone::UPPayPluginResult(const std::string& result) {
    if (payment_) payment_->unionPayDidFinish(result);
}

void CashViewController_iPhone::paymentDidEnd(CashPayment::Outcome outcome) {
    // Cancelled and Failed are only counted: the screen stays, paidByClient_ stays false, and the
    // user can choose a payment way again.
    switch (outcome) {
    case CashPayment::Outcome::Succeeded: paySucceed(); break;
    case CashPayment::Outcome::Cancelled: AnalyticsClient::event("EVENT_PAYMENT_CANCEL"); break;
    case CashPayment::Outcome::Failed: AnalyticsClient::event("EVENT_PAYMENT_FAILED"); break;
    }
}

void CashViewController_iPhone::paySucceed() {
    // Success can be reported more than once, for instance when a web page loads its call-back
    // address again. Only the first report records the payment and moves to another screen.
    if (paidByClient_) return;
    paidByClient_ = true;
    AnalyticsClient::event("EVENT_PAYMENT_SUCCEED");
    if (orderType_ != 0) {
        // A coupon order leads only to the service's own list of the user's coupons.
        const auto defaults = NSUserDefaults::standardUserDefaults();
        // Stored before the list is opened, so that a screen reading the flag while it loads finds
        // it set; the two notifications follow once the list has been asked for.
        defaults->setBool(true, "has_coupon_in_my_coupons");
        defaults->synchronize();
        showCouponList();
        NSNotificationCenter::defaultCenter().postNotificationName(userOrdersDidChangeNotificationName);
        NSNotificationCenter::defaultCenter().postNotificationName(kUserCouponsDidChangeNotificationName);
        return;
    }
    // A client's word is not proof: the success page waits until the service reads the orders as
    // paid. Without an order to ask about, the client's word is all there is.
    std::vector<std::string> ids;
    // Ids "A1", "" and "B2" give "A1" and "B2". Each is recorded before the service is asked, so
    // from here on didSelectRowAtIndexPath refuses these orders, even if the check ends without a
    // confirmation.
    for (const auto& id : orderIds_) {
        if (id.empty()) continue;
        ids.push_back(id);
        ClientPaidOrders::shared().orderWasPaid(id);
    }
    if (ids.empty()) {
        showSuccessPage();
        return;
    }
    confirmPayment(std::move(ids));
}

// Needs at least one id, since front() on an empty vector is undefined; paySucceed goes straight
// to the success page when it has none.
void CashViewController_iPhone::confirmPayment(std::vector<std::string> orderIds) {
    ProgressHUD_iPhone::showWithTips(NSLocalizedString("ConfirmingPaymentPleaseWait"));
    const std::weak_ptr<CashViewController_iPhone> weakSelf = sharedAs<CashViewController_iPhone>();
    // Copied now because the vector is moved into the confirmation below. It names the order to
    // show if the check ends unconfirmed without telling which order is open.
    const std::string first = orderIds.front();
    auto confirmation = std::make_shared<PaymentConfirmation>(std::move(orderIds), [weakSelf, first](bool confirmed) {
        ProgressHUD_iPhone::dismissSharedHUD();
        const auto self = weakSelf.lock();
        if (!self) return;
        // The ids are copied out before reset(), which gives up this screen's hold on the
        // confirmation that knows them.
        const auto unconfirmed = self->confirmation_ ? self->confirmation_->unconfirmedOrderIds() : std::vector<std::string>();
        self->confirmation_.reset();
        if (confirmed) {
            self->showSuccessPage();
        } else {
            self->paymentIsBeingConfirmed(unconfirmed.empty() ? first : unconfirmed.front());
        }
    });
    // Stored before start(), so that the callback finds it even if it runs during that call, and
    // so that the destructor can tell a check is under way.
    confirmation_ = confirmation;
    confirmation->start();
}

void CashViewController_iPhone::showSuccessPage() {
    // Popping makes the navigation controller let go of this screen; this pointer keeps it alive
    // until the method returns.
    const auto keep = sharedAs<CashViewController_iPhone>();
    if (const auto navigation = navigationController()) {
        auto page = make<PaymentSucceedViewController_iPhone>();
        page->setHidesBottomBarWhenPushed(true);
        // The success page takes the cashier's place, so going back never returns to a paid order.
        if (navigation->topViewController() != keep) navigation->popToViewController(keep, false);
        // With the stack orders, cashier, web page, the line above leaves orders, cashier; this
        // pop leaves orders, and the push makes it orders, success page. Without the first step
        // the web page would be popped and the cashier would remain below.
        navigation->popViewControllerAnimated(false);
        navigation->pushViewController(page, true);
    }
    NSNotificationCenter::defaultCenter().postNotificationName(userOrdersDidChangeNotificationName);
}

void CashViewController_iPhone::paymentIsBeingConfirmed(const std::string& orderId) {
    TipsHUD_iPhone::showWithTips(NSLocalizedString("PaymentBeingConfirmed"), TipsHUD_iPhone::kTipsTypeNotice);
    // The order's detail shows the service's state, which the payment reaches later; the cashier,
    // which would offer a paid order for payment, gives way to it.
    if (const auto navigation = navigationController()) {
        const auto keep = sharedAs<CashViewController_iPhone>();
        if (navigation->topViewController() != keep) navigation->popToViewController(keep, false);
        const auto stack = navigation->viewControllers();
        // The size is checked first because it is unsigned: with a single screen, size() - 2 would
        // wrap round to a huge index. A screen of another class below the cashier gives null from
        // the cast.
        const auto below = stack.size() >= 2 ? std::dynamic_pointer_cast<OrderDetailViewController_iPhone>(stack[stack.size() - 2])
                                             : nullptr;
        // For order 42, the stack list, detail 42, cashier goes back to detail 42. With list,
        // cashier, or a detail of another order below, a new detail for 42 takes the cashier's
        // place.
        if (below && below->orderId() == orderId) {
            // The cashier was opened from that very detail: back to it, read afresh.
            navigation->popViewControllerAnimated(true);
            below->refreshData();
        } else if (const auto detail = makeScreenNamed("OrderDetailViewController_iPhone")) {
            // The screen is made by name, so its order can be set only through the
            // OrderDetailScreen interface, and that has to happen before it is pushed and loads.
            if (auto* screen = dynamic_cast<OrderDetailScreen*>(detail.get())) screen->setOrderId(orderId);
            detail->setHidesBottomBarWhenPushed(true);
            // The detail already exists at this point; had it not been made, the cashier would
            // have stayed. This pop is not animated, so the user sees a single movement, the push.
            navigation->popViewControllerAnimated(false);
            navigation->pushViewController(detail, true);
        }
    }
    // The lists read the orders afresh: the service may take the payment later.
    NSNotificationCenter::defaultCenter().postNotificationName(userOrdersDidChangeNotificationName);
}

void CashViewController_iPhone::showCouponList() {
    const auto navigation = navigationController();
    if (!navigation) return;
    // Popping changes the stack under the walk: walk a copy.
    const auto stack = navigation->viewControllers();
    for (const auto& screen : stack) {
        // A coupon list already on the stack is returned to instead of opening a second one above
        // it.
        if (screen->isKindOfClass("MyCouponListViewController_iPhone")) {
            navigation->popToViewController(screen, true);
            return;
        }
    }
    // Taken before the pop, while this screen is still on the stack; the new list gets it as the
    // picture of the screen before it.
    const auto snapshot = previousControllerSnapshot();
    navigation->popToRootViewControllerAnimated(false);
    const auto list = makeScreenNamed("MyCouponListViewController_iPhone");
    // The stack is already back at its root here, so if the list cannot be made, the user is left
    // on the root screen.
    if (!list) return;
    list->setHidesBottomBarWhenPushed(true);
    if (const auto base = std::dynamic_pointer_cast<BaseViewController_iPhone>(list)) base->setPreviousControllerSnapshot(snapshot);
    navigation->pushViewController(list, true);
}

// A web payment page

std::optional<bool> CashViewController_iPhone::shouldStartLoadWithUrl(WebViewController_iPhone& controller,
                                                                      const std::string& url) {
    // The address is matched by a part of it, wherever that stands. Returning true lets the page
    // load as well; if it is loaded again, paidByClient_ makes the second call do nothing.
    if (NSString::containsString(url, "alipay/call_back")) {
        // The page's word is a hint like any client's.
        paySucceed();
        return true;
    }
    if (NSString::containsString(url, "alipay/merchant")) {
        const auto webView = controller.webView();
        // The page's history tells the two cases apart: if the web view can go back, the user had
        // moved on from the first page and it counts as a failure, otherwise as a cancellation.
        AnalyticsClient::event(webView && webView->canGoBack() ? "EVENT_PAYMENT_FAILED" : "EVENT_PAYMENT_CANCEL");
        if (const auto navigation = navigationController()) {
            navigation->popToViewController(sharedAs<UIViewController>(), true);
        }
        // The address only signals the way back to the cashier, so it is not loaded.
        return false;
    }
    return true;
}

void CashViewController_iPhone::didFailLoadWithError(WebViewController_iPhone& /*controller*/, const NSError& error) {
    // A payment page shown already that could not be laid out again still shows, and still pays.
    if (error.domain() == WebKitErrorDomain && error.code() == WebKitErrorPageNotLaidOutAgain) return;
    // Returns to the cashier, where another payment way can be chosen; paidByClient_ is left as it
    // was, so a payment already reported stays blocked.
    if (const auto navigation = navigationController()) navigation->popToViewController(sharedAs<UIViewController>(), true);
    AnalyticsClient::event("EVENT_PAYMENT_FAILED");
}
