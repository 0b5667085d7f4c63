/*
 * Shows a list of split orders and takes a payment through four stages: purchaseButtonAction gets
 * payment data from the server, payWithOrderInfo hands it to a client through payment_,
 * paymentDidEnd receives the outcome, and a PaymentConfirmation normally has to agree before
 * orderWasPaid runs. The fields for the current choice follow the user's taps, while the payment
 * fields are set when a reply arrives, so later stages speak of the order really sent. isPaid
 * joins this screen's list with the app-wide record, and both the cells and the payment steps
 * consult it. viewDidLoad must run first, since it creates payment_ and the views.
 */
#include "orders/CashOrdersViewController_iPhone.h"

#include <algorithm>
#include <cmath>

#include "KZLibraries/KZLabel.h"
#include "account/SessionRecord.h"
#include "app/AppDelegate.h"
#include "app/AppDelegate_iPhone.h"
#include "app/OrderDetailScreen.h"
#include "common/AlertView_iPhone.h"
#include "common/BaseTableViewCell_iPhone.h"
#include "common/ProgressHUD_iPhone.h"
#include "common/ScreenMaker.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "orders/CashOrderTableViewCell_iPhone.h"
#include "orders/CashViewController_iPhone.h"
#include "orders/ClientPaidOrders.h"
#include "orders/OrderApi.h"
#include "orders/PaymentConfirmation.h"
#include "orders/PaymentSucceedViewController_iPhone.h"
#include "platform/clients/AnalyticsClient.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/CAMediaTimingFunction.h"
#include "platform/uikit/CATransition.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCellContentView.h"
#include "platform/uikit/UIWindow.h"

namespace {

// The constant is not read; its initialiser does the work, registering the class under this name
// while the program's statics are set up.
[[maybe_unused]] const bool registered =
    Class::registerClass<CashOrdersViewController_iPhone>("CashOrdersViewController_iPhone");

constexpr CGFloat kSectionHeaderHeight = 8;
// Not 0, because a grouped UIKit table takes a zero footer height as a request for its own default
// gap.
constexpr CGFloat kNoSectionGap = 0.01;
constexpr CGFloat kHairline = 0.5;
constexpr CGFloat kOrderNoRowHeight = 44;
constexpr CGFloat kOrderInfoRowHeight = 60;
// Added on all four sides of the close picture to widen the area that takes a tap: a 20 by 20
// picture gives a 50 by 50 button.
constexpr CGFloat kCloseTouchMargin = 15;
constexpr CGFloat kCloseTop = 20;
constexpr CGFloat kMarkFromCentre = 122;
constexpr CGFloat kMarkSize = 15;
constexpr CGFloat kMarkFromBottom = 35;
constexpr CGFloat kTipsWidth = 220;
constexpr CGFloat kTipsFromBottom = 26;
constexpr CGFloat kPanelIconLeft = 15;
constexpr CGFloat kPanelIconFromBottom = 100;
constexpr CGFloat kWayButtonFromBottom = 15;
constexpr CGFloat kWayImageTop = 4;
// In the coordinates of the chosen button, not of the panel, because the mark is made a subview of
// that button.
constexpr CGPoint kChoiceMarkOrigin{40, 0};
constexpr CGFloat kAlertWidth = 290;
constexpr CGFloat kAlertTextLeft = 25;
constexpr CGFloat kAlertTextWidth = 240;
constexpr CGFloat kAlertTipsMaxHeight = 200;
constexpr CGFloat kAlertGap = 25;
constexpr double kRevealDuration = 0.3;

// A way button: its picture centred near the top and its name below it.
class PayWayButton : public UIButton {
public:
    // Centres the picture across the button and rounds down to whole points: in a 70 wide button a
    // 40 wide picture starts at 15. Without a picture the size is zero, so the title still has a
    // defined place to start from.
    CGRect imageRectForContentRect(CGRect contentRect) const override {
        const auto image = currentImage();
        const CGSize size = image ? image->size() : CGSizeZero;
        return CGRectMake(contentRect.origin.x + std::floor((contentRect.size.width - size.width) / 2),
                          contentRect.origin.y + kWayImageTop, size.width, size.height);
    }
    // Built on imageRectForContentRect, so the title follows the picture's height: in a 70 high
    // button a 40 high picture ends at 4 + 40 = 44 and leaves 26 for the title. A change to the
    // picture's rectangle therefore moves the title too.
    CGRect titleRectForContentRect(CGRect contentRect) const override {
        const CGRect image = imageRectForContentRect(contentRect);
        const CGFloat top = CGRectGetMaxY(image);
        return CGRectMake(contentRect.origin.x, top, contentRect.size.width, CGRectGetMaxY(contentRect) - top);
    }
};

// The button is made at the origin with its final size; layoutWayButtons gives it its place, so
// the position here does not matter.
std::shared_ptr<UIButton> wayButton(const std::string& imageName, const std::string& title) {
    auto button = make<PayWayButton>(&UIButton::initWithFrame,
                                     CGRectMake(0, 0, CashOrdersViewController_iPhone::kWayButtonSize,
                                                CashOrdersViewController_iPhone::kWayButtonSize));
    button->setImage(UIImage::imageNamed(imageName), UIControlStateNormal);
    button->setTitle(title, UIControlStateNormal);
    button->titleLabel()->setFont(StyleGuide_iPhone::summaryFontStyle());
    button->titleLabel()->setTextAlignment(NSTextAlignment::Center);
    button->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
    button->setTitleColor(StyleGuide_iPhone::highlightedDarkTextColor(), UIControlStateHighlighted);
    // This colour is how the chosen way's title turns red: layoutWayButtons only sets the selected
    // state and leaves the colour to the button.
    button->setTitleColor(StyleGuide_iPhone::redTextColor(), UIControlStateSelected);
    return button;
}

std::shared_ptr<UIView> clearView(CGRect frame) {
    auto view = make<UIView>(&UIView::initWithFrame, frame);
    view->setBackgroundColor(UIColor::clearColor());
    view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    return view;
}

}  // namespace

// The centre is given the raw pointer because weak references to this object have already expired
// by the time the destructor runs.
CashOrdersViewController_iPhone::~CashOrdersViewController_iPhone() {
    NSNotificationCenter::defaultCenter().removeObserver(this);
    // The wait box of a check still under way would otherwise stay over the screens for good.
    if (confirmation_) ProgressHUD_iPhone::dismissSharedHUD();
}

// The version is compared as a number, so "10.0" counts as later than 6, which a comparison of
// text would get wrong. Only the leading number is read: "5.1.1" becomes 5.1 and gives 120.
CGFloat CashOrdersViewController_iPhone::headerHeight() {
    return NSString::floatValue(UIDevice::currentDevice()->systemVersion()) >= 6 ? 140 : 120;
}

// A "merchant_type" that tests true decides alone. With "merchant_type" set to "HWHT" the answer
// is true whatever "source" holds, and with some other word there the answer is false even if
// "source" is "hwht".
bool CashOrdersViewController_iPhone::isOverSeasOrder(const Value& order) {
    const Value kind = order["merchant_type"] ? order["merchant_type"] : order["source"];
    const std::string text = NSString::lowercaseString(kind.stringValue());
    return text == "hwht" || text == "ht_hw";
}

// The screen

void CashOrdersViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    // The handlers below are stored in objects this screen owns, so a strong reference in them
    // would form a cycle and the screen would never be destroyed.
    const std::weak_ptr<CashOrdersViewController_iPhone> weakSelf = sharedAs<CashOrdersViewController_iPhone>();
    const CGRect bounds = view()->bounds();
    const CGFloat width = bounds.size.width;
    const CGFloat header = headerHeight();

    // The table lies behind the header and the panel.
    const CGFloat tableTop = header + kPanelHeight;
    // With a header of 140 the table starts at 140 + 120 = 260, and in a view 568 high it gets the
    // remaining 308. Being added first, it stays beneath the header and panel in drawing order.
    tableView_ = make<UITableView>(&UITableView::initWithFrameStyle,
                                   CGRectMake(0, tableTop, width, bounds.size.height - tableTop), UITableViewStyle::Grouped);
    // Rows do not react to taps; paying goes through the button inside the second row of a
    // section.
    tableView_->setAllowsSelection(false);
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::SingleLine);
    tableView_->setSeparatorColor(StyleGuide_iPhone::highlightedLightTextColor());
    tableView_->setBackgroundColor(UIColor::clearColor());
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // Leaves the same gap below the last order as the section headers leave above the others.
    tableView_->setTableFooterView(clearView(CGRectMake(0, 0, width, kSectionHeaderHeight)));
    tableView_->setDataSource(weakSelf);
    tableView_->setDelegate(weakSelf);
    view()->addSubview(tableView_);

    headerView_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, width, header));
    headerView_->setBackgroundColor(StyleGuide_iPhone::redTextColor());
    headerView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    view()->addSubview(headerView_);

    const auto closeImage = UIImage::imageNamed("icon_clean");
    // A missing picture falls back to 20 by 20, so the button keeps a usable touch area and the
    // screen can still be closed.
    const CGSize closeSize = closeImage ? closeImage->size() : CGSizeMake(20, 20);
    closeButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    closeButton_->setImage(closeImage, UIControlStateNormal);
    // The button moves down 20 at the same system version at which the header grows by 20, so its
    // distance to the header's bottom edge is the same in both cases.
    closeButton_->setFrame(CGRectMake(0, NSString::floatValue(UIDevice::currentDevice()->systemVersion()) >= 6 ? kCloseTop : 0,
                                      closeSize.width + 2 * kCloseTouchMargin, closeSize.height + 2 * kCloseTouchMargin));
    // The insets take back the margin that the frame added, so the picture keeps its own size in
    // the middle of the larger touch area.
    closeButton_->setImageEdgeInsets(UIEdgeInsetsMake(kCloseTouchMargin, kCloseTouchMargin, kCloseTouchMargin, kCloseTouchMargin));
    closeButton_->addTarget(
        weakSelf,
        [weakSelf](UIControl& sender) {
            if (const auto self = weakSelf.lock()) self->closeButtonAction(sender);
        },
        UIControlEventTouchUpInside);
    headerView_->addSubview(closeButton_);

    auto mark = make<UIImageView>(&UIImageView::initWithImage, UIImage::imageNamed("icon_success_white"));
    // Placed from the centre and from the bottom edge. With a width of 320 and a header of 140, x
    // is 160 - 122 = 38 and y is 140 - 35 - 15 = 90.
    mark->setFrame(CGRectMake(width / 2 - kMarkFromCentre, header - kMarkFromBottom - kMarkSize, kMarkSize, kMarkSize));
    // Flexible margins on both sides keep the mark at its offset from the centre when the width
    // changes; the text beside it has the same mask, so the two move together.
    mark->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin);
    headerView_->addSubview(mark);

    auto tips = make<UILabel>(&UILabel::initWithFrame, CGRectZero);
    tips->setBackgroundColor(UIColor::clearColor());
    tips->setNumberOfLines(2);
    tips->setFont(StyleGuide_iPhone::normalFontStyle());
    tips->setTextColor(StyleGuide_iPhone::lightTextColor());
    tips->setText(NSLocalizedString("OrderSubmitTipsForCashTable"));
    // Measured after the font, text and line limit are set, since all three affect the result.
    // Rounding up keeps a fraction of a point from clipping the last line.
    const CGFloat tipsHeight = std::ceil(tips->sizeThatFits(CGSizeMake(kTipsWidth, 1000)).height);
    // The bottom edge is fixed 26 above the header's bottom, so a second line grows upwards. A
    // height of 34 in a header of 140 gives y = 80, and the mark ending at 53 gives x = 63.
    tips->setFrame(CGRectMake(CGRectGetMaxX(mark->frame()) + 10, header - kTipsFromBottom - tipsHeight, kTipsWidth, tipsHeight));
    tips->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin);
    headerView_->addSubview(tips);

    panelView_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, header, width, kPanelHeight));
    panelView_->setBackgroundColor(UIColor::whiteColor());
    panelView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    view()->addSubview(panelView_);
    auto panelLine = make<UIView>(&UIView::initWithFrame, CGRectMake(0, kPanelHeight - kHairline, width, kHairline));
    panelLine->setBackgroundColor(StyleGuide_iPhone::highlightBackgroundColor());
    panelLine->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    panelView_->addSubview(panelLine);

    auto wallet = make<UIImageView>(&UIImageView::initWithImage, UIImage::imageNamed("icon_order_payment"));
    CGRect walletFrame = wallet->frame();
    // Only the origin is replaced, as the image view already took its size from the picture. The
    // picture's bottom edge lands at 120 - 100 = 20 whatever its height.
    walletFrame.origin = CGPointMake(kPanelIconLeft, kPanelHeight - kPanelIconFromBottom - walletFrame.size.height);
    wallet->setFrame(walletFrame);
    panelView_->addSubview(wallet);
    auto caption = make<UILabel>(&UILabel::initWithFrame, CGRectZero);
    caption->setBackgroundColor(UIColor::clearColor());
    caption->setFont(StyleGuide_iPhone::normalFontStyle());
    caption->setTextColor(StyleGuide_iPhone::redTextColor());
    caption->setText(NSLocalizedString("PaymentWaySelection"));
    // Must come before the centre is set, because the centre is worked out from the fitted width.
    caption->sizeToFit();
    caption->setCenter(CGPointMake(CGRectGetMaxX(walletFrame) + 10 + caption->frame().size.width / 2,
                                   CGRectGetMidY(walletFrame)));
    panelView_->addSubview(caption);

    alipayButton_ = wayButton("icon_zhifubao_payment", NSLocalizedString("Alipay"));
    wechatButton_ = wayButton("icon_wenxin_payment", NSLocalizedString("PayWithWechat"));
    unionPayButton_ = wayButton("icon_yinlian_payment", NSLocalizedString("PayWithUnionpay"));
    // Pairs a button with the method it calls, so one loop can wire them all. A new way needs an
    // entry here and also a place in layoutWayButtons, which has its own lists.
    const std::pair<std::shared_ptr<UIButton>, void (CashOrdersViewController_iPhone::*)(UIControl&)> ways[] = {
        {alipayButton_, &CashOrdersViewController_iPhone::alipayButtonAction},
        {wechatButton_, &CashOrdersViewController_iPhone::wechatButtonAction},
        {unionPayButton_, &CashOrdersViewController_iPhone::unionPayButtonAction}};
    for (const auto& [button, action] : ways) {
        button->addTarget(
            weakSelf,
            [weakSelf, action = action](UIControl& sender) {
                if (const auto self = weakSelf.lock()) ((*self).*action)(sender);
            },
            UIControlEventTouchUpInside);
        panelView_->addSubview(button);
    }
    selectTagView_ = make<UIImageView>(&UIImageView::initWithImage, UIImage::imageNamed("icon_payment_choice"));
    // The mark lies on top of the chosen button, and with interaction off a tap on it still
    // reaches that button.
    selectTagView_->setUserInteractionEnabled(false);
    // Comes after the buttons and the mark exist, because layoutWayButtons checks only panelView_
    // before using them. It also puts the mark into its first button.
    layoutWayButtons();

    // Client results come back through this one handler, whichever way was used, and paymentDidEnd
    // sorts them.
    payment_ = std::make_unique<CashPayment>([weakSelf](CashPayment::Outcome outcome) {
        if (const auto self = weakSelf.lock()) self->paymentDidEnd(outcome);
    });
    // The WeChat result reaches this screen as a notification rather than a direct call. The
    // registration lasts until the destructor removes it.
    NSNotificationCenter::defaultCenter().addObserver(
        sharedAs<CashOrdersViewController_iPhone>(), weChatRequestDidFinishNotificationName, nullptr,
        [weakSelf](const NSNotification& notification) {
            if (const auto self = weakSelf.lock()) self->payWithWechatDidFinish(notification);
        });
}

// The gaps between the ways depend on the panel's width, so they are worked out again after a
// layout pass.
void CashOrdersViewController_iPhone::viewDidLayoutSubviews() {
    BaseViewController_iPhone::viewDidLayoutSubviews();
    layoutWayButtons();
}

void CashOrdersViewController_iPhone::viewDidAppear(bool animated) {
    BaseViewController_iPhone::viewDidAppear(animated);
    const auto app = AppDelegate::sharedAppDelegate();
    // Done on appearing rather than on loading, so the app's overlay is hidden again when this
    // screen comes back into view.
    if (const auto overlay = app ? app->overLayerView() : nullptr) overlay->setHidden(true);
}

// Can be run repeatedly: it derives the places, the selection and the mark afresh from the panel's
// width, WeChat's availability and currentPayWay_. It does nothing before the panel exists.
void CashOrdersViewController_iPhone::layoutWayButtons() {
    if (!panelView_) return;
    const bool withWeChat = CashViewController_iPhone::isWechatEnabled();
    const CGFloat width = panelView_->bounds().size.width;
    // The free width is shared among the gaps, one more than there are buttons. At a width of 320
    // with WeChat it is (320 - 210) / 4, rounded down to 27, giving x = 27, 124 and 221; without
    // it, (320 - 140) / 3 = 60 gives 60 and 190.
    const CGFloat gap = withWeChat ? std::floor((width - 3 * kWayButtonSize) / 4) : std::floor((width - 2 * kWayButtonSize) / 3);
    const CGFloat top = kPanelHeight - kWayButtonFromBottom - kWayButtonSize;
    // Has to be set before the loop, which skips hidden buttons so that the others close up the
    // space.
    wechatButton_->setHidden(!withWeChat);
    CGFloat x = gap;
    for (const auto& button : {alipayButton_, wechatButton_, unionPayButton_}) {
        if (button->isHidden()) continue;
        button->setFrame(CGRectMake(x, top, kWayButtonSize, kWayButtonSize));
        x += kWayButtonSize + gap;
    }
    // A value that is neither WeChat nor UnionPay selects Alipay, so there is always a button to
    // carry the mark.
    const auto chosen = currentPayWay_ == CashPayment::kPayWayWeChat   ? wechatButton_
                        : currentPayWay_ == CashPayment::kPayWayUnionPay ? unionPayButton_
                                                                         : alipayButton_;
    for (const auto& button : {alipayButton_, wechatButton_, unionPayButton_}) button->setSelected(button == chosen);
    CGRect markFrame = selectTagView_->frame();
    markFrame.origin = kChoiceMarkOrigin;
    selectTagView_->setFrame(markFrame);
    // Adding a view to a new parent takes it out of the old one, so no removal is needed. The test
    // keeps repeated layout passes from adding it to the same button again.
    if (selectTagView_->superview() != chosen) chosen->addSubview(selectTagView_);
}

// Changes only the way for later purchases; a request already sent carries its own copy of the
// way.
void CashOrdersViewController_iPhone::chooseWay(NSInteger payWay) {
    if (payWay == currentPayWay_) return;
    currentPayWay_ = payWay;
    layoutWayButtons();
}

void CashOrdersViewController_iPhone::closeButtonAction(UIControl& /*sender*/) { dismissViewControllerAnimated(true); }
void CashOrdersViewController_iPhone::alipayButtonAction(UIControl& /*sender*/) { chooseWay(CashPayment::kPayWayAlipay); }
void CashOrdersViewController_iPhone::wechatButtonAction(UIControl& /*sender*/) { chooseWay(CashPayment::kPayWayWeChat); }
void CashOrdersViewController_iPhone::unionPayButtonAction(UIControl& /*sender*/) { chooseWay(CashPayment::kPayWayUnionPay); }

// The orders

NSInteger CashOrdersViewController_iPhone::numberOfSectionsInTableView(UITableView& /*tableView*/) {
    // An order is a section of its own, so a section number is also an index into orderList_. A
    // list that is not an array shows an empty table.
    return orderList_.isArray() ? static_cast<NSInteger>(orderList_.count()) : 0;
}

NSInteger CashOrdersViewController_iPhone::numberOfRowsInSection(UITableView& /*tableView*/, NSInteger /*section*/) {
    return 2;
}

// The two kinds of row have separate identifiers, so a reused cell fits its row. The cast gives
// null when nothing is queued or the type differs, and a new cell is then made.
std::shared_ptr<UITableViewCell> CashOrdersViewController_iPhone::cellForRowAtIndexPath(UITableView& tableView,
                                                                                       const NSIndexPath& indexPath) {
    const Value order = orderList_[static_cast<NSUInteger>(indexPath.section())];
    const std::string subOrderNo = order["sub_order_no"].stringValue();
    if (indexPath.row() == 0) {
        auto cell = std::dynamic_pointer_cast<BaseTableViewCell_iPhone>(
            tableView.dequeueReusableCellWithIdentifier(kOrderNoCellIdentifier));
        if (!cell) {
            cell = make<BaseTableViewCell_iPhone>(&BaseTableViewCell_iPhone::initWithStyle, UITableViewCellStyle::Default,
                                                  std::string(kOrderNoCellIdentifier));
            cell->textLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
            cell->textLabel()->setTextColor(StyleGuide_iPhone::darkTextColor());
        }
        cell->textLabel()->setText(NSString::stringWithFormat("%@: %@", NSLocalizedString("OrderNo"), subOrderNo));
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<CashOrderTableViewCell_iPhone>(
        tableView.dequeueReusableCellWithIdentifier(kOrderInfoCellIdentifier));
    if (!cell) {
        cell = make<CashOrderTableViewCell_iPhone>(&CashOrderTableViewCell_iPhone::initWithStyle,
                                                   UITableViewCellStyle::Default, std::string(kOrderInfoCellIdentifier));
        const std::weak_ptr<CashOrdersViewController_iPhone> weakSelf = sharedAs<CashOrdersViewController_iPhone>();
        // Attached only when the cell is made, since a reused cell keeps its handler and attaching
        // again could run the purchase twice per tap. The handler captures no order because the
        // cell will show others later; the tag set below tells which.
        cell->purchaseButton()->addTarget(
            weakSelf,
            [weakSelf](UIControl& sender) {
                if (const auto self = weakSelf.lock()) self->purchaseButtonAction(sender);
            },
            UIControlEventTouchUpInside);
    }
    cell->setOrderInfo(order);
    cell->purchaseButton()->setTag(indexPath.section());
    // Set both ways on each use, or a cell reused from a paid order would leave an unpaid one
    // disabled. The reloads after a payment bring the row back here to update its button.
    cell->purchaseButton()->setEnabled(!isPaid(subOrderNo, order["order_id"].stringValue()));
    return cell;
}

std::optional<CGFloat> CashOrdersViewController_iPhone::heightForRowAtIndexPath(UITableView& /*tableView*/,
                                                                               const NSIndexPath& indexPath) {
    return indexPath.row() == 0 ? kOrderNoRowHeight : kOrderInfoRowHeight;
}

std::optional<CGFloat> CashOrdersViewController_iPhone::heightForHeaderInSection(UITableView& /*tableView*/,
                                                                                NSInteger /*section*/) {
    return kSectionHeaderHeight;
}

std::shared_ptr<UIView> CashOrdersViewController_iPhone::viewForHeaderInSection(UITableView& tableView,
                                                                               NSInteger /*section*/) {
    return clearView(CGRectMake(0, 0, tableView.bounds().size.width, kSectionHeaderHeight));
}

std::optional<CGFloat> CashOrdersViewController_iPhone::heightForFooterInSection(UITableView& /*tableView*/,
                                                                                NSInteger /*section*/) {
    return kNoSectionGap;
}

std::shared_ptr<UIView> CashOrdersViewController_iPhone::viewForFooterInSection(UITableView& tableView,
                                                                               NSInteger /*section*/) {
    return clearView(CGRectMake(0, 0, tableView.bounds().size.width, kNoSectionGap));
}

// Paying

void CashOrdersViewController_iPhone::purchaseButtonAction(UIControl& sender) {
    const NSInteger index = sender.tag();
    // The tag dates from when the cell was filled, so it is checked against the current list
    // before being used as an index.
    if (!orderList_.isArray() || index < 0 || index >= static_cast<NSInteger>(orderList_.count())) return;
    const Value order = orderList_[static_cast<NSUInteger>(index)];
    currenPayOrderNo_ = order["sub_order_no"].stringValue();
    isOverSeasOrder_ = isOverSeasOrder(order);
    // The shared record may have gained this order since the cell was drawn, so an enabled button
    // is not proof that it is unpaid. The reload brings the button up to date.
    if (isPaid(currenPayOrderNo_, order["order_id"].stringValue())) {
        TipsHUD_iPhone::showWithTips(NSLocalizedString("OrderRepeatOperationTip"), TipsHUD_iPhone::kTipsTypeNotice);
        tableView_->reloadData();
        return;
    }
    // Overseas orders go on only with Alipay. The check comes before the request, so a refusal
    // leaves requestSerial_ and the payment fields untouched.
    if (currentPayWay_ != CashPayment::kPayWayAlipay && isOverSeasOrder_) {
        TipsHUD_iPhone::showWithTips(NSLocalizedString("OrderMustPayWithAlipay"), TipsHUD_iPhone::kTipsTypeNotice);
        return;
    }

    ProgressHUD_iPhone::showWithTips(NSLocalizedString("FetchingOrdersPleaseWait"));
    // Numbers the request so that only the newest one may start a payment: if two are sent as 1
    // and 2, the reply to 1 finds 2 in requestSerial_ and is dropped.
    const uint64_t serial = ++requestSerial_;
    // The way and the order are copied because the user's choice may change before the reply
    // comes; the payment must match what the server was asked for.
    const NSInteger payWay = currentPayWay_;
    const std::string subOrderNo = currenPayOrderNo_;
    const std::string orderId = order["order_id"].stringValue();
    const bool overseas = isOverSeasOrder_;
    const std::weak_ptr<CashOrdersViewController_iPhone> weakSelf = sharedAs<CashOrdersViewController_iPhone>();
    auto api = std::make_shared<OrderApi>();
    api->payOrder(
        SessionRecord::userId(), SessionRecord::accessToken(), payWay, 0, 0, order["order_no"].stringValue(), subOrderNo,
        overseas,
        [weakSelf, serial, payWay, subOrderNo, orderId, overseas](const Value& reply) {
            // Dismissed before the checks below, since the box is shared by the app and would stay
            // up if this screen were already gone.
            ProgressHUD_iPhone::dismissSharedHUD();
            const auto self = weakSelf.lock();
            if (!self || serial != self->requestSerial_) return;
            if (reply["code"].integerValue() != 200) {
                TipsHUD_iPhone::showWithTips(reply["message"].stringValue(), TipsHUD_iPhone::kTipsTypeError);
                return;
            }
            const Value result = reply["result"];
            // A reply without payment data ends here with no message, and the order can be tried
            // again.
            if (!result.isDictionary() || result.count() == 0) return;
            const Value tips = result["tips"];
            // Emptied when the reply has no tips, so that the alert for this order does not show
            // the text of an earlier one.
            self->tipsContent_ = tips.isString() ? tips.stringValue() : std::string();
            // What the client's word will be about: this order, by this way.
            self->requestedPayWay_ = payWay;
            self->paymentOrderNo_ = subOrderNo;
            self->paymentOrderId_ = orderId;
            self->paymentIsOverSeas_ = overseas;
            // Called last because payWithOrderInfo reads the way and the overseas flag from the
            // fields just set, and paySucceed later reads the order's number and id from them.
            self->payWithOrderInfo(result);
        },
        [](const NSError&) { ProgressHUD_iPhone::dismissSharedHUD(); });
}

// The way and the overseas flag come from fields, not arguments, so a caller must set those first.
// Before viewDidLoad there is no payment_ and the call does nothing.
void CashOrdersViewController_iPhone::payWithOrderInfo(const Value& orderInfo) {
    if (!payment_) return;
    payment_->start(requestedPayWay_, orderInfo, paymentIsOverSeas_, sharedAs<UIViewController>(),
                    sharedAs<CashOrdersViewController_iPhone>());
}

// Passes on only the notification's user info; payment_ judges it and reports through the handler
// set in viewDidLoad.
void CashOrdersViewController_iPhone::payWithWechatDidFinish(const NSNotification& notification) {
    if (payment_) payment_->weChatRequestDidFinish(notification.userInfo);
}

// UnionPay's answer arrives as a delegate call with a plain string, and joins the same path by way
// of payment_.
void CashOrdersViewController_iPhone::UPPayPluginResult(const std::string& result) {
    if (payment_) payment_->unionPayDidFinish(result);
}

// The two records use different keys: completedOrderIdList_ holds sub-order numbers despite its
// name, while the shared record is asked by "order_id". Swapping the arguments would make both
// lookups miss.
bool CashOrdersViewController_iPhone::isPaid(const std::string& subOrderNo, const std::string& orderId) const {
    const bool completed =
        std::find(completedOrderIdList_.begin(), completedOrderIdList_.end(), subOrderNo) != completedOrderIdList_.end();
    return completed || ClientPaidOrders::shared().holds(orderId);
}

// Cancelling and failing only send an event. No paid record is written, so the order's button
// stays usable for another try.
void CashOrdersViewController_iPhone::paymentDidEnd(CashPayment::Outcome outcome) {
    switch (outcome) {
    case CashPayment::Outcome::Succeeded: paySucceed(); break;
    case CashPayment::Outcome::Cancelled: AnalyticsClient::event("EVENT_PAYMENT_CANCEL"); break;
    case CashPayment::Outcome::Failed: AnalyticsClient::event("EVENT_PAYMENT_FAILED"); break;
    }
}

void CashOrdersViewController_iPhone::paySucceed() {
    // Copied because the confirmation answers later, and by then the fields may describe another
    // order's payment.
    const std::string subOrderNo = paymentOrderNo_;
    const std::string orderId = paymentOrderId_;
    // Stops a repeated report from sending a second event or starting a second check. It must stay
    // above the write to the shared record, which would make a first report look like a repeat.
    if (isPaid(subOrderNo, orderId)) return;
    AnalyticsClient::event("EVENT_PAYMENT_SUCCEED");
    // Whatever the service reads yet, a client took the money: no cashier offers the order again.
    ClientPaidOrders::shared().orderWasPaid(orderId);
    // Redraws now, not after the check, so the button is disabled while the server is still being
    // asked.
    tableView_->reloadData();
    // Without an order to ask about, the client's word is all there is.
    if (orderId.empty()) {
        orderWasPaid(subOrderNo);
        return;
    }
    ProgressHUD_iPhone::showWithTips(NSLocalizedString("ConfirmingPaymentPleaseWait"));
    const std::weak_ptr<CashOrdersViewController_iPhone> weakSelf = sharedAs<CashOrdersViewController_iPhone>();
    // The confirmation takes a list of ids; here it holds the single order just paid. The number
    // is captured as well, because the alert and the completed list use that instead of the id.
    auto confirmation = std::make_shared<PaymentConfirmation>(std::vector<std::string>{orderId},
                                                              [weakSelf, subOrderNo, orderId](bool confirmed) {
        ProgressHUD_iPhone::dismissSharedHUD();
        const auto self = weakSelf.lock();
        if (!self) return;
        // Cleared before going on, so isConfirmingPayment turns false and the destructor does not
        // dismiss the shared box for a check that has ended.
        self->confirmation_.reset();
        if (confirmed) {
            self->orderWasPaid(subOrderNo);
        } else {
            self->paymentIsBeingConfirmed(orderId);
        }
    });
    // Stored before the start: if the answer came during start(), the handler's reset would
    // otherwise run first and this field would be left set afterwards.
    confirmation_ = confirmation;
    confirmation->start();
}

void CashOrdersViewController_iPhone::orderWasPaid(const std::string& subOrderNo) {
    // A number is listed once, because the list's size is compared with the number of orders below
    // and a duplicate would bring the success page too early.
    if (std::find(completedOrderIdList_.begin(), completedOrderIdList_.end(), subOrderNo) == completedOrderIdList_.end()) {
        completedOrderIdList_.push_back(subOrderNo);
    }
    // Showing the success page dismisses this screen, which may release its last owner; this
    // reference keeps the object alive to the end of the method.
    const auto keep = sharedAs<CashOrdersViewController_iPhone>();
    const size_t orderCount = orderList_.isArray() ? orderList_.count() : 0;
    // With three orders, two paid gives 2 >= 3, false, and the alert; the third gives 3 >= 3 and
    // the success page. A list that is not an array counts as 0 and goes straight to the page.
    if (completedOrderIdList_.size() >= orderCount) {
        showSuccessPage();
    } else {
        showPaidAlert(subOrderNo);
        currenPayOrderNo_.clear();
        tableView_->reloadData();
    }
    // Posted in both cases and after the screen's own state is settled, so observers that react at
    // once find this order already recorded.
    NSNotificationCenter::defaultCenter().postNotificationName(userOrdersDidChangeNotificationName);
}

// The order is not added to completedOrderIdList_, so it does not count towards the success page.
// Without a navigation stack to push onto, the screen stays open and only the tip and the
// notification are given.
void CashOrdersViewController_iPhone::paymentIsBeingConfirmed(const std::string& orderId) {
    TipsHUD_iPhone::showWithTips(NSLocalizedString("PaymentBeingConfirmed"), TipsHUD_iPhone::kTipsTypeNotice);
    // The order's detail shows the service's state, which the payment reaches later; the orders still
    // to pay are paid from the order list, as after any close of this screen.
    const auto keep = sharedAs<CashOrdersViewController_iPhone>();
    if (const auto navigation = presentingNavigation()) {
        if (const auto detail = makeScreenNamed("OrderDetailViewController_iPhone")) {
            // The detail screen is made by name and reached through an interface, so its concrete
            // class need not be known here. If it cannot be made, this screen is still dismissed.
            if (auto* screen = dynamic_cast<OrderDetailScreen*>(detail.get())) screen->setOrderId(orderId);
            detail->setHidesBottomBarWhenPushed(true);
            // Pushed without animation while this screen still covers the stack, so the animated
            // dismissal below uncovers the detail already in place.
            navigation->pushViewController(detail, false);
        }
        dismissViewControllerAnimated(true);
    }
    NSNotificationCenter::defaultCenter().postNotificationName(userOrdersDidChangeNotificationName);
}

// Gives null when the presenter, or the selected tab of a tab bar controller, is not a navigation
// controller; callers must test for that.
std::shared_ptr<UINavigationController> CashOrdersViewController_iPhone::presentingNavigation() const {
    // Under a tab bar controller, the stack is its selected one.
    auto presenting = presentingViewController();
    if (const auto tabs = std::dynamic_pointer_cast<UITabBarController>(presenting)) presenting = tabs->selectedViewController();
    return std::dynamic_pointer_cast<UINavigationController>(presenting);
}

// Does nothing without a navigation stack, leaving the cashier on screen.
void CashOrdersViewController_iPhone::showSuccessPage() {
    const auto navigation = presentingNavigation();
    if (!navigation) return;
    const auto app = AppDelegate::sharedAppDelegate();
    if (const auto window = app ? app->window() : nullptr) {
        auto reveal = CATransition::animation();
        reveal->setDuration(kRevealDuration);
        reveal->setTimingFunction(CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseInEaseOut));
        reveal->setType(kCATransitionReveal);
        reveal->setSubtype(kCATransitionFromRight);
        // Added to the window before the push and the dismissal, which both run unanimated, so the
        // two changes appear as one reveal. Without a window they still happen, only with no
        // transition.
        window->layer()->addAnimation(reveal, "");
    }
    auto page = make<PaymentSucceedViewController_iPhone>();
    page->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(page, false);
    dismissViewControllerAnimated(false);
}

// Stacks the server's tips, if there are some, above the paid message, with top holding where the
// next label starts. The container begins with height 0 and gets its real height once both labels
// are measured.
void CashOrdersViewController_iPhone::showPaidAlert(const std::string& paidOrderNo) {
    auto content = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, kAlertWidth, 0));
    content->setBackgroundColor(UIColor::clearColor());
    CGFloat top = 0;
    if (!tipsContent_.empty()) {
        auto tips = make<KZLabel>(&UIView::initWithFrame, CGRectMake(kAlertTextLeft, 0, kAlertTextWidth, 0));
        tips->setNormalBackgroundColor(UIColor::clearColor());
        tips->setUserInteractionEnabled(false);
        tips->setTextColor(StyleGuide_iPhone::darkTextColor());
        tips->setFont(StyleGuide_iPhone::normalFontStyle());
        tips->setTextAlignment(NSTextAlignment::Left);
        tips->setLineBreakMode(NSLineBreakMode::ByWordWrapping);
        tips->setText(tipsContent_);
        // Caps the tips so that a long text cannot push the paid message far down: a measured 260
        // becomes 200, and the message then starts at 200 + 25 = 225.
        const CGFloat height = std::min(tips->sizeThatFits(CGSizeMake(kAlertTextWidth, kAlertTipsMaxHeight)).height,
                                        kAlertTipsMaxHeight);
        tips->setFrame(CGRectMake(kAlertTextLeft, 0, kAlertTextWidth, height));
        content->addSubview(tips);
        top = height + kAlertGap;
    }
    auto paid = make<UILabel>(&UILabel::initWithFrame, CGRectMake(kAlertTextLeft, top, kAlertTextWidth, 0));
    paid->setBackgroundColor(UIColor::clearColor());
    paid->setTextColor(StyleGuide_iPhone::redTextColor());
    paid->setFont(StyleGuide_iPhone::summaryFontStyle());
    paid->setNumberOfLines(0);
    paid->setText(NSString::stringWithFormat(NSLocalizedString("TheOrderHasPaidSucceed"), paidOrderNo));
    // The limit of 1e6 stands for no limit on height, matching the label's unlimited line count,
    // so a long order number wraps and is measured in full.
    const CGFloat paidHeight = std::ceil(paid->sizeThatFits(CGSizeMake(kAlertTextWidth, 1e6)).height);
    paid->setFrame(CGRectMake(kAlertTextLeft, top, kAlertTextWidth, paidHeight));
    content->addSubview(paid);
    // Comes after the last label is placed, as the height is that label's bottom edge: tips of 60
    // and a message of 17 give 60 + 25 + 17 = 102. It precedes handing the view to the alert,
    // which would otherwise receive one of height 0.
    content->setFrame(CGRectMake(0, 0, kAlertWidth, CGRectGetMaxY(paid->frame())));

    auto alert = AlertView_iPhone::alertView();
    alert->setAlertViewType(3);
    alert->setTitle(NSLocalizedString("WarmPrompt"));
    alert->addButtonWithTitle(NSLocalizedString("ContinuePay"));
    alert->setContentView(content);
    alert->show();
}
