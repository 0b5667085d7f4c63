/*
 * Shows one coupon in a grouped table and lets the member take, buy, share or refund it.
 * loadData() keeps the service's reply in couponInfo_ and derives couponState_ from it; the number
 * of sections, the footer's buttons and the right bar button follow from these two. Changes of
 * login, orders or coupons arrive as notifications and end in refreshData(), so a take is not
 * written into the screen but read back from a new reply. load_ admits one load at a time, and
 * endLoading() has to close each, since it also starts the load that became due meanwhile.
 * Callbacks hold the screen weakly and do nothing once it is gone.
 */
#include "coupons/CouponDetailBaseViewController_iPhone.h"

#include <algorithm>
#include <cmath>

#include "KZLibraries/KZLabel.h"
#include "account/SessionRecord.h"
#include "app/AppDelegate_iPhone.h"
#include "common/CouponPurchaseScreen.h"
#include "common/CouponRefundScreen.h"
#include "common/ScreenMaker.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "common/UIImage+Addition.h"
#include "coupons/CouponApi.h"
#include "coupons/CouponListTableViewCell_iPhone.h"
#include "coupons/CouponNotificationNames.h"
#include "coupons/CouponQrCodeTableViewCell_iPhone.h"
#include "coupons/CouponRecord.h"
#include "coupons/CouponScreens.h"
#include "coupons/OverLayerAddEffectView.h"
#include "coupons/RefundDetailViewController_iPhone.h"
#include "platform/clients/AnalyticsClient.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCellContentView.h"
#include "platform/uikit/UIWindow.h"
#include "platform/foundation/NSBundle.h"

namespace {

// A lasting mark in the user defaults: didTakeCoupon() sets it after a first take, and
// viewWillAppear() picks the coupon button's icon by it.
const std::string kHasCouponKey = "has_coupon_in_my_coupons";
constexpr CGFloat kDirectionsInset = 15;
constexpr CGFloat kCardRuleLabelHeight = 90;
constexpr CGFloat kFooterButtonHeight = 44;
constexpr CGFloat kRefundButtonWidth = 150;

// The stored true reads back as 1, which is enough here; a missing entry reads as 0.
bool hasCouponInMyCoupons() {
    return NSUserDefaults::standardUserDefaults()->objectForKey(kHasCouponKey).integerValue() >= 1;
}

// The directions label is measured and laid out with this same width; the two must not drift
// apart, or the text would wrap differently from its computed height.
CGFloat screenWidth() { return UIScreen::mainScreen()->bounds().size.width; }

// Gives the look shared by the footer's buttons; frame, title and action are left to footerView().
// Exclusive touch keeps two of them, such as share and take, from being pressed together.
std::shared_ptr<UIButton> footerButton(const std::string& normal, const std::string& pressed) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setBackgroundImage(Addition::resizeableImageNamed(normal), UIControlStateNormal);
    button->setBackgroundImage(Addition::resizeableImageNamed(pressed), UIControlStateHighlighted);
    button->titleLabel()->setFont(StyleGuide_iPhone::titleFontStyle());
    button->setExclusiveTouch(true);
    return button;
}

// The first occurrence of each text in the whole, as a range of UTF-16 units.
void colourFirstOccurrence(const std::string& whole, const std::string& part, const std::shared_ptr<UIColor>& colour,
                           std::vector<KZLabelColorInRange>& ranges) {
    // An empty text would be found at position 0 and add a range of no length.
    if (part.empty()) return;
    const auto at = whole.find(part);
    if (at == std::string::npos) return;
    // find() counts bytes of UTF-8 while the label counts UTF-16 units, so the part before the
    // match is measured anew. In "é Scope:" the text "Scope:" is found at byte 3, but "é " is 2
    // units long, and the range becomes 2 with length 6.
    ranges.push_back(KZLabelColorInRange{colour, NSMakeRange(NSString::length(whole.substr(0, at)), NSString::length(part))});
}

}  // namespace

// The table exists only once loadView() has run; a screen closed before it was shown has none to
// detach.
CouponDetailBaseViewController_iPhone::~CouponDetailBaseViewController_iPhone() {
    if (tableView_) {
        tableView_->setDelegate({});
        tableView_->setDataSource({});
    }
}

// Builds the table and the coupon button. The button is made here, before any load can end,
// because viewWillAppear(), changRightBarButton() and didTakeCoupon() use it without testing it.
void CouponDetailBaseViewController_iPhone::loadView() {
    BaseViewController_iPhone::loadView();
    tableView_ = make<UITableView>(&UITableView::initWithFrameStyle, view()->bounds(), UITableViewStyle::Grouped);
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::SingleLine);
    tableView_->setSeparatorColor(StyleGuide_iPhone::highlightedLightTextColor());
    tableView_->setSeparatorInset(UIEdgeInsetsZero);
    tableView_->setBackgroundColor(UIColor::clearColor());
    const auto self = sharedAs<CouponDetailBaseViewController_iPhone>();
    // The screen owns the table, so the table refers back weakly; two strong references would keep
    // both alive for good.
    tableView_->setDataSource(std::weak_ptr<UITableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<UITableViewDelegate>(self));
    view()->addSubview(tableView_);

    couponButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    const auto picture = UIImage::imageNamed("icon_mycoupon_default");
    // The button is as large as its icon, or 30 by 30 when the icon cannot be found.
    couponButton_->setFrame(CGRectMake(0, 0, picture ? picture->size().width : 30, picture ? picture->size().height : 30));
    couponButton_->setImage(picture, UIControlStateNormal);
    const std::weak_ptr<CouponDetailBaseViewController_iPhone> weakSelf = self;
    couponButton_->addTarget(weakSelf, [weakSelf](UIControl& sender) {
        if (const auto screen = weakSelf.lock()) screen->myCouponButtonAction(sender);
    }, UIControlEventTouchUpInside);
}

// Sets the title and the back button and subscribes to the four notifications that can change what
// is shown. The first serves the Weibo share, the other three reload the coupon.
void CouponDetailBaseViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    setTitle(NSLocalizedString("CouponDetail"));
    const auto self = sharedAs<CouponDetailBaseViewController_iPhone>();
    navigationItem()->setLeftBarButtonItem(CouponScreens::backItem(self));

    // The notification center keeps the blocks, so they must not hold the screen strongly.
    const std::weak_ptr<CouponDetailBaseViewController_iPhone> weakSelf = self;
    auto& center = NSNotificationCenter::defaultCenter();
    center.addObserver(self, sinaRequestDidFinishNotificationName, nullptr, [weakSelf](const NSNotification& notification) {
        if (const auto screen = weakSelf.lock()) screen->sinaRequestDidFinish(notification.userInfo);
    });
    center.addObserver(self, userOrdersDidChangeNotificationName, nullptr, [weakSelf](const NSNotification&) {
        if (const auto screen = weakSelf.lock()) screen->ordersDidChange();
    });
    center.addObserver(self, kUserCouponsDidChangeNotificationName, nullptr, [weakSelf](const NSNotification&) {
        if (const auto screen = weakSelf.lock()) screen->couponDidChanged();
    });
    // What the coupon is to the member (taken, bought, the card level) comes with the member's id:
    // a login asked for by this screen's own buttons comes back to a coupon shown as to nobody.
    center.addObserver(self, applicationLoginStateDidChangeNotificationName, nullptr, [weakSelf](const NSNotification&) {
        const auto screen = weakSelf.lock();
        if (!screen) return;
        // The order matters: with a load running, refreshData() does nothing, and it is the mark
        // left by changed() that makes endLoading() load again.
        screen->load_.changed();
        screen->refreshData();
    });
}

// The icon is chosen again at each appearance, as a take on another screen may have set the mark
// while this one was covered.
void CouponDetailBaseViewController_iPhone::viewWillAppear(bool animated) {
    BaseViewController_iPhone::viewWillAppear(animated);
    couponButton_->setImage(UIImage::imageNamed(hasCouponInMyCoupons() ? "icon_mycoupon_selected" : "icon_mycoupon_default"),
                            UIControlStateNormal);
}

void CouponDetailBaseViewController_iPhone::viewDidDisappear(bool animated) {
    BaseViewController_iPhone::viewDidDisappear(animated);
    // A take still under way when the screen went no longer holds the application's touches.
    takeTouchBlock_.endAll();
}

// The state rule.

NSInteger CouponDetailBaseViewController_iPhone::couponState() const { return couponState_; }

// Decides the state from the reply alone, without touching the screen. A coupon code means the
// member holds the coupon, and the first matching test wins: used, then refunded, then expired, so
// a used coupon whose time has also run out is shown as used. Without a code the question is
// whether the member's card allows taking it. To somebody not signed in it counts as takeable,
// since the take button itself asks for the login.
NSInteger CouponDetailBaseViewController_iPhone::couponStateForInfo(const Value& couponInfo, bool signedIn) {
    if (!signedIn) return CouponStateTakeable;
    const CouponRecord record = CouponRecord::detailRecord(couponInfo);
    if (!record.couponCode().empty()) {
        if (record.couponStatus() == 1) return CouponStateUsed;
        if (record.isRefund()) return CouponStateRefunded;
        if (couponInfo["timeout"].integerValue() == 1) return CouponStateExpired;
        // An order id tells a bought coupon from one taken for free, and only the bought one gets
        // the refund button.
        return record.orderId().empty() ? CouponStateOwned : CouponStateBought;
    }
    // No list of card levels means no restriction by card.
    const Value levels = couponInfo["cp_join_card_type"];
    if (!levels) return CouponStateTakeable;
    const std::string allowed = CouponRecord::textOf(levels);
    // The levels are single digits inside one text, so looking for a character is enough.
    const auto allows = [&](char level) { return allowed.find(level) != std::string::npos; };
    // A higher card covers the lower levels. With "2" allowed, card type 2 may take the coupon and
    // type 1 may not; with "1" allowed, every type may; type 3 is not checked against the list at
    // all.
    switch (record.myCardType()) {
    case 3: return CouponStateTakeable;
    case 2: return allows('1') || allows('2') ? CouponStateTakeable : CouponStateCardLevelTooLow;
    default: return allows('1') ? CouponStateTakeable : CouponStateCardLevelTooLow;
    }
}

// Loading.

void CouponDetailBaseViewController_iPhone::refreshData() {
    // Several notifications during one load start no second request. Of these only a login is
    // remembered, through load_.changed().
    if (!load_.isRunning()) loadData();
}

// Asks for the coupon and rebuilds the state from the answer. While the screen lives, each way out
// of the callbacks passes through endLoading(); a path that missed it would leave load_ running
// and refreshData() without effect.
void CouponDetailBaseViewController_iPhone::loadData() {
    if (!load_.begin()) return;
    // Nobody signed in is sent as user id 0.
    const int64_t userId = SessionRecord::isSignedIn() ? SessionRecord::userId() : 0;
    showLoading();
    const std::weak_ptr<CouponDetailBaseViewController_iPhone> weakSelf = sharedAs<CouponDetailBaseViewController_iPhone>();
    // Both callbacks capture the service object, as nothing else here holds it once this method
    // returns.
    auto api = std::make_shared<CouponApi>();
    api->couponDetail(
        userId, couponId_, orderId_, couponCode_, couponSource(),
        [weakSelf, api](const Value& reply) {
            const auto self = weakSelf.lock();
            if (!self) return;
            self->hideLoading();
            // The coupon as it is to nobody, come after a sign-in, is asked for again for the member.
            if (!self->load_.isForSignedInMember()) {
                self->endLoading();
                return;
            }
            // A refused request leaves couponInfo_ and couponState_ alone, so a coupon already on
            // show stays there beneath the message.
            if (reply["code"].integerValue() != 200) {
                self->endLoading();
                TipsHUD_iPhone::showWithTips(CouponRecord::textOf(reply["message"]), TipsHUD_iPhone::kTipsTypeError);
                return;
            }
            self->couponInfo_ = reply.mutableCopy();
            const CouponRecord record = CouponRecord::detailRecord(self->couponInfo_);
            // Opened by a link, the screen knows neither the member's code nor the order: the reply does.
            if (self->couponCode_.empty()) self->couponCode_ = record.couponCode();
            // Values the screen already holds are not replaced, and the next load sends those
            // found here with its request.
            if (self->orderId_.empty()) self->orderId_ = record.orderId();
            // Comes after couponInfo_ is replaced and before the bar button is chosen, which reads
            // the state.
            self->couponState_ = couponStateForInfo(self->couponInfo_, SessionRecord::isSignedIn());
            self->changRightBarButton();
            self->didLoadCouponInfo();
            // Last, because it may begin the next load at once.
            self->endLoading();
        },
        [weakSelf, api](const NSError&) {
            const auto self = weakSelf.lock();
            if (!self) return;
            self->hideLoading();
            self->endLoading();
        });
}

void CouponDetailBaseViewController_iPhone::endLoading() {
    // A login that found the load running, or a load whose member has left, asks for the coupon anew.
    if (load_.end()) loadData();
}

// The screen's own take ends here too: didTakeCoupon() posts the notification, and the new reply,
// now with a coupon code, moves the state on from takeable.
void CouponDetailBaseViewController_iPhone::couponDidChanged() { refreshData(); }
void CouponDetailBaseViewController_iPhone::ordersDidChange() { refreshData(); }

// The way to the member's coupons is offered while this one is not yet held. In the other states
// the button is taken off again, as a reload may have changed the state since it was put there.
void CouponDetailBaseViewController_iPhone::changRightBarButton() {
    if (couponState_ == CouponStateTakeable || couponState_ == CouponStateCardLevelTooLow) {
        navigationItem()->setRightBarButtonItem(std::make_shared<UIBarButtonItem>(couponButton_));
    } else {
        navigationItem()->setRightBarButtonItem(nullptr);
    }
}

// Called from the timer of didTakeCoupon(), so the icon changes without waiting for the next
// viewWillAppear().
void CouponDetailBaseViewController_iPhone::changeCouponButtonImage() {
    couponButton_->setImage(UIImage::imageNamed("icon_mycoupon_selected"), UIControlStateNormal);
}

// Actions.

void CouponDetailBaseViewController_iPhone::takeCouponButtonAction(UIControl& /*sender*/) {
    // A login asked for here does not resume the take: the login notification reloads the coupon,
    // and the member presses again if it can still be taken.
    const auto delegate = AppDelegate::sharedAppDelegate();
    if (!delegate || !delegate->checkIsLoginAndShowLogin(true)) return;
    const CouponRecord record = CouponRecord::detailRecord(couponInfo_);
    // A cash coupon that has to be bought goes to the order screen and is not taken here.
    // footerView() uses the same test for the title "PurchaseNow"; change both together.
    if (couponInfo_["is_need_buy"].integerValue() != 0 && CouponRecord::textOf(couponInfo_["cp_type"]) == "cash") {
        const auto confirm = makeScreenNamed("OrderConfirmViewController_iPhone");
        // The screen is made by its name, so its type is not known here; the coupon is handed over
        // through the interface, if the screen has it.
        if (auto* screen = dynamic_cast<CouponPurchaseScreen*>(confirm.get())) screen->setCouponInfo(record.purchaseInfo());
        CouponScreens::push(*this, confirm);
        return;
    }
    // Holds back touches until the answer, so a second press cannot send a second take. Both
    // callbacks release it, and viewDidDisappear() does so if the screen goes first.
    takeTouchBlock_.begin();
    const std::weak_ptr<CouponDetailBaseViewController_iPhone> weakSelf = sharedAs<CouponDetailBaseViewController_iPhone>();
    auto api = std::make_shared<CouponApi>();
    api->fetchCoupon(
        SessionRecord::userId(), SessionRecord::accessToken(), record.couponId(), couponSource(),
        [weakSelf, api](const Value& reply) {
            const auto self = weakSelf.lock();
            if (!self) return;
            // Released before the code is read, so a refused take frees the touches as well.
            self->takeTouchBlock_.end();
            if (reply["code"].integerValue() != 200) {
                TipsHUD_iPhone::showWithTips(CouponRecord::textOf(reply["message"]), TipsHUD_iPhone::kTipsTypeError);
                return;
            }
            self->didTakeCoupon();
        },
        [weakSelf, api](const NSError&) {
            if (const auto self = weakSelf.lock()) self->takeTouchBlock_.end();
        });
}

// Shows the coupon flying to the bar button, then makes the take known. The flight needs a window;
// the event, the notification and the stored mark do not depend on it.
void CouponDetailBaseViewController_iPhone::didTakeCoupon() {
    const auto delegate = AppDelegate::sharedAppDelegate();
    const auto window = delegate ? delegate->window() : nullptr;
    if (window) {
        auto flight = make<OverLayerAddEffectView>(&UIView::initWithFrame, CGRectMake(0, 0, 50, 50));
        flight->setAnimateImageName("icon_float_coupon_default");
        const CGRect bounds = window->bounds();
        flight->setStartCenterPoint(CGPointMake(CGRectGetMidX(bounds), CGRectGetMidY(bounds)));
        const CGRect button = couponButton_->bounds();
        // The end point is the middle of the button in its own coordinates, turned into the
        // window's, where the flight is drawn. For a button of 30 by 30 the point converted is
        // (15, 15).
        flight->setEndCenterPoint(couponButton_->convertPointToView(CGPointMake(CGRectGetMidX(button), CGRectGetMidY(button)), window));
        window->addSubview(flight);
        flight->startAnimation();
    }
    AnalyticsClient::event("EVENT_GET_COUPONS");
    NSNotificationCenter::defaultCenter().postNotificationName(kUserCouponsDidChangeNotificationName);
    // Only a first take has an icon to change; after that the button already shows the selected
    // one.
    if (!hasCouponInMyCoupons()) {
        const auto defaults = NSUserDefaults::standardUserDefaults();
        defaults->setBool(true, kHasCouponKey);
        defaults->synchronize();
        const std::weak_ptr<CouponDetailBaseViewController_iPhone> weakSelf = sharedAs<CouponDetailBaseViewController_iPhone>();
        // Fires once, after a delay, so the icon does not change the moment the flight sets off.
        NSTimer::scheduledTimerWithTimeInterval(kCouponButtonImageDelay, false, [weakSelf](NSTimer&) {
            if (const auto self = weakSelf.lock()) self->changeCouponButtonImage();
        });
    }
}

// footerView() offers this for a bought coupon only, a state that couponStateForInfo() gives only
// when the record has an order id.
void CouponDetailBaseViewController_iPhone::refundButtonAction(UIControl& /*sender*/) {
    const auto refund = makeScreenNamed("RefundViewController_iPhone");
    if (auto* screen = dynamic_cast<CouponRefundScreen*>(refund.get())) {
        screen->setOrderId(CouponRecord::detailRecord(couponInfo_).orderId());
        screen->setIsCouponOrder(true);
        screen->setCouponCode(couponCode_);
    }
    CouponScreens::push(*this, refund);
}

// Goes back to a list of the member's coupons already open below this screen, and opens a new one
// only when there is none, so the two screens cannot pile up on each other.
void CouponDetailBaseViewController_iPhone::myCouponButtonAction(UIControl& /*sender*/) {
    const auto delegate = AppDelegate::sharedAppDelegate();
    if (!delegate || !delegate->checkIsLoginAndShowLogin(true)) return;
    const auto navigation = navigationController();
    if (!navigation) return;
    auto stack = navigation->viewControllers();
    for (size_t i = 0; i < stack.size(); ++i) {
        if (stack[i]->isKindOfClass("MyCouponListViewController_iPhone")) {
            // Keeps the list and what lies under it: with the list at index 1 of three screens,
            // the stack is cut to 2 and the list is on top.
            stack.resize(i + 1);
            navigation->setViewControllers(stack, true);
            return;
        }
    }
    CouponScreens::push(*this, makeScreenNamed("MyCouponListViewController_iPhone"));
}

// Passes the fields and not the record's values; loadData() has filled them from the reply if the
// caller left them empty.
void CouponDetailBaseViewController_iPhone::pushRefundDetail() {
    auto detail = make<RefundDetailViewController_iPhone>();
    detail->setOrderId(orderId_);
    detail->setCouponCode(couponCode_);
    CouponScreens::push(*this, detail);
}

// Directions.

std::string CouponDetailBaseViewController_iPhone::useInstructionString() const {
    // Both the label's text and its height come from this one string, so a change to it needs no
    // second place. A coupon without a scope is described as usable everywhere by the localized
    // default.
    std::string scope = CouponRecord::textOf(couponInfo_["cp_use_scope"]);
    if (scope.empty()) scope = NSLocalizedString("UseForAll");
    const std::string start = CouponRecord::textOf(couponInfo_["cp_use_start_time"]);
    const std::string end = CouponRecord::textOf(couponInfo_["cp_use_end_time"]);
    // A period needs both ends: "A" and "B" give "A - B", while one alone leaves the validity
    // empty.
    const std::string validity = !start.empty() && !end.empty() ? NSString::stringWithFormat("%@ - %@", start, end) : "";
    return NSString::stringWithFormat(NSLocalizedString("DirectionContent"), scope, validity,
                                      CouponRecord::textOf(couponInfo_["cp_description"]));
}

// Measures with the font and width that directionsCell() gives its label. Another font or inset
// there has to be repeated here.
CGFloat CouponDetailBaseViewController_iPhone::useInstructionLabelHeight() const {
    return KZLabel::textSizeWithText(useInstructionString(), StyleGuide_iPhone::summaryFontStyle(), {}, 0, 0, 0, 0, 0, 0,
                                     screenWidth() - 2 * kDirectionsInset)
        .height;
}

// Table.

NSInteger CouponDetailBaseViewController_iPhone::numberOfSectionsInTableView(UITableView& /*tableView*/) {
    // Until the first reply there is nothing to show, and the table stays empty. The fourth
    // section exists only for a member whose card level is too low.
    if (!couponInfo_) return 0;
    return couponState_ == CouponStateCardLevelTooLow ? 4 : 3;
}

std::optional<CGFloat> CouponDetailBaseViewController_iPhone::heightForHeaderInSection(UITableView& /*tableView*/,
                                                                                        NSInteger section) {
    // A grouped table takes a height of 0 as a wish for its default gap, so 0.01 is used to get
    // practically none. The sections 1 and 2 are set apart by a real gap.
    return section == 1 || section == 2 ? kSectionGap : 0.01;
}

std::optional<CGFloat> CouponDetailBaseViewController_iPhone::heightForFooterInSection(UITableView& /*tableView*/,
                                                                                        NSInteger section) {
    // The comparison relies on the order of the state values: the states up to CouponStateBought
    // have buttons, those after it have none. A new state must be placed on the right side of it.
    if (section == kDirectionsSection && couponState_ <= CouponStateBought) return kFooterHeight;
    return 0.01;
}

// Takes its height from the method above, so view and reserved space agree.
std::shared_ptr<UIView> CouponDetailBaseViewController_iPhone::viewForHeaderInSection(UITableView& tableView, NSInteger section) {
    return CouponScreens::emptyView(heightForHeaderInSection(tableView, section).value_or(0.01));
}

std::shared_ptr<UIView> CouponDetailBaseViewController_iPhone::viewForFooterInSection(UITableView& tableView, NSInteger section) {
    // The same condition as in heightForFooterInSection(); if the two differed, the buttons would
    // get no room, or the room no buttons.
    if (section == kDirectionsSection && couponState_ <= CouponStateBought) return footerView();
    return CouponScreens::emptyView(heightForFooterInSection(tableView, section).value_or(0.01));
}

// Built anew each time the table asks, so the buttons always match the state of the latest reply.
// A bought coupon gets the refund button alone, any other one the pair of share and take.
std::shared_ptr<UIView> CouponDetailBaseViewController_iPhone::footerView() {
    const CGFloat width = tableView_->bounds().size.width;
    auto footer = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, width, kFooterHeight));
    footer->setBackgroundColor(UIColor::clearColor());
    const std::weak_ptr<CouponDetailBaseViewController_iPhone> weakSelf = sharedAs<CouponDetailBaseViewController_iPhone>();
    // The fields must not go on pointing to buttons of an earlier footer; only those of the
    // present one are set again.
    takeButton_.reset();
    refundButton_.reset();

    if (couponState_ == CouponStateBought) {
        refundButton_ = footerButton("bt_grey_default", "bt_grey_pressed");
        // Centred: in a width of 320 the button of 150 starts at 85.
        refundButton_->setFrame(CGRectMake((width - kRefundButtonWidth) / 2, kSectionGap, kRefundButtonWidth, kFooterButtonHeight));
        refundButton_->setTitle(NSLocalizedString("RefundingMoneyRequest"), UIControlStateNormal);
        refundButton_->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
        refundButton_->addTarget(weakSelf, [weakSelf](UIControl& sender) {
            if (const auto self = weakSelf.lock()) self->refundButtonAction(sender);
        }, UIControlEventTouchUpInside);
        footer->addSubview(refundButton_);
        return footer;
    }

    // Two equal buttons with gaps of 10 at the left, between them and at the right; half of these
    // 30 comes off each. In a width of 320 each is 145 wide, one from 10 to 155, the other from
    // 165 to 310.
    const CGFloat buttonWidth = width / 2 - 15;
    auto shareButton = footerButton("bt_grey_default", "bt_grey_pressed");
    shareButton->setFrame(CGRectMake(10, kSectionGap, buttonWidth, kFooterButtonHeight));
    shareButton->setTitle(NSLocalizedString("ShareToFriend"), UIControlStateNormal);
    shareButton->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
    shareButton->addTarget(weakSelf, [weakSelf](UIControl& sender) {
        if (const auto self = weakSelf.lock()) self->shareButtonAction(sender);
    }, UIControlEventTouchUpInside);
    footer->addSubview(shareButton);

    takeButton_ = footerButton("bt_red_default", "bt_red_pressed");
    // The button may be disabled below, and then has its own grey background with the title still
    // white.
    takeButton_->setBackgroundImage(Addition::resizeableImageNamed("bt_grey_pressed"), UIControlStateDisabled);
    takeButton_->setFrame(CGRectMake(CGRectGetMaxX(shareButton->frame()) + 10, kSectionGap, buttonWidth, kFooterButtonHeight));
    takeButton_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    takeButton_->setTitleColor(UIColor::whiteColor(), UIControlStateDisabled);
    std::string title = "TakeNow";
    if (couponInfo_["is_need_buy"].integerValue() != 0 && CouponRecord::textOf(couponInfo_["cp_type"]) == "cash")
        title = "PurchaseNow";
    // A coupon that has run out is tested first: its title holds whatever card the member has.
    if (couponInfo_["get_over"].integerValue() == 1) {
        title = "HasBeenRobbed";
        takeButton_->setEnabled(false);
    } else if (couponState_ == CouponStateCardLevelTooLow) {
        takeButton_->setEnabled(false);
        // Without a known level the button is still disabled but keeps the title chosen above.
        if (const auto level = CouponRecord::detailRecord(couponInfo_).joinCardLevel(); level && *level > 0) {
            static const char* const kLevelTitles[] = {"WeiCardToTakeCoupon", "YinCardToTakeCoupon", "JinCardToTakeCoupon"};
            // Levels count from 1 and the titles from 0: level 2 gives "YinCardToTakeCoupon".
            title = kLevelTitles[*level - 1];
        }
    }
    takeButton_->setTitle(NSLocalizedString(title), UIControlStateNormal);
    takeButton_->addTarget(weakSelf, [weakSelf](UIControl& sender) {
        if (const auto self = weakSelf.lock()) self->takeCouponButtonAction(sender);
    }, UIControlEventTouchUpInside);
    footer->addSubview(takeButton_);
    return footer;
}

// Each of the two looks has its own identifier, so a cell made for an owned coupon is not reused
// for one still to be taken. The coupon is set on each call, as a reload may have replaced it.
std::shared_ptr<UITableViewCell> CouponDetailBaseViewController_iPhone::ticketCell(UITableView& tableView, bool owned) {
    const std::string identifier = owned ? "ownedCouponTicketIdentifier" : "couponTicketIdentifier";
    auto cell = std::dynamic_pointer_cast<CouponListTableViewCell_iPhone>(tableView.dequeueReusableCellWithIdentifier(identifier));
    if (!cell) {
        cell = make<CouponListTableViewCell_iPhone>(&UITableViewCell::initWithStyle, UITableViewCellStyle::Default, identifier);
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
        cell->setBackgroundColor(UIColor::clearColor());
    }
    cell->setCellType(owned ? 3 : 1);
    cell->setCouponInfo(couponInfo_);
    return cell;
}

std::shared_ptr<UITableViewCell> CouponDetailBaseViewController_iPhone::qrCodeCell(UITableView& tableView) {
    const std::string identifier = "couponQrCodeIdentifier";
    auto cell = std::dynamic_pointer_cast<CouponQrCodeTableViewCell_iPhone>(tableView.dequeueReusableCellWithIdentifier(identifier));
    if (!cell) {
        cell = make<CouponQrCodeTableViewCell_iPhone>(&UITableViewCell::initWithStyle, UITableViewCellStyle::Default, identifier);
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    }
    // Set on reused cells too: the code may have come only with the reply, and the state changes
    // from load to load.
    cell->setCouponCode(couponCode_);
    cell->setRefundStatus(couponInfo_["refund_status"].integerValue());
    // This is the screen's derived state, not the couponStatus() of the record.
    cell->setCouponStatus(couponState_);
    return cell;
}

// Rows with different titles share one identifier, since font and colours are the same; only the
// text is set each time.
std::shared_ptr<UITableViewCell> CouponDetailBaseViewController_iPhone::titleCell(UITableView& tableView, const std::string& key) {
    const std::string identifier = "couponTitleIdentifier";
    auto cell = tableView.dequeueReusableCellWithIdentifier(identifier);
    if (!cell) {
        cell = make<UITableViewCell>(&UITableViewCell::initWithStyle, UITableViewCellStyle::Default, identifier);
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
        cell->setBackgroundColor(UIColor::whiteColor());
        cell->textLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
        cell->textLabel()->setTextColor(StyleGuide_iPhone::darkTextColor());
    }
    cell->textLabel()->setText(NSLocalizedString(key));
    return cell;
}

// The label's look is set once, when the cell is made. Text, coloured ranges and height are set on
// every call, because a reload may bring other directions.
std::shared_ptr<UITableViewCell> CouponDetailBaseViewController_iPhone::directionsCell(UITableView& tableView) {
    const std::string identifier = "couponDirectionsIdentifier";
    auto cell = tableView.dequeueReusableCellWithIdentifier(identifier);
    std::shared_ptr<KZLabel> label;
    if (!cell) {
        cell = make<UITableViewCell>(&UITableViewCell::initWithStyle, UITableViewCellStyle::Default, identifier);
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
        cell->setBackgroundColor(UIColor::whiteColor());
        // The height starts at 0 and is set at the end, when the text is known.
        label = make<KZLabel>(&UIView::initWithFrame, CGRectMake(kDirectionsInset, kDirectionsInset, screenWidth() - 2 * kDirectionsInset, 0));
        label->setNormalBackgroundColor(UIColor::clearColor());
        label->setFont(StyleGuide_iPhone::summaryFontStyle());
        label->setTextColor(StyleGuide_iPhone::darkTextColor());
        label->setUserInteractionEnabled(false);
        label->setTag(1);
        cell->contentView()->addSubview(label);
    } else {
        // A reused cell has its label already, found again by the tag given above; adding another
        // would draw the text twice.
        label = std::dynamic_pointer_cast<KZLabel>(cell->contentView()->viewWithTag(1));
    }
    if (label) {
        const std::string text = useInstructionString();
        std::vector<KZLabelColorInRange> red;
        // Each heading is looked up together with its colon, so the same word without one is not
        // coloured. A heading missing from the text adds no range.
        for (const char* key : {"Scope", "Validity", "UseRule"})
            colourFirstOccurrence(text, NSLocalizedString(key) + ":", StyleGuide_iPhone::redTextColor(), red);
        label->setText(text);
        label->setOtherTextColorInRanges(std::move(red));
        CGRect frame = label->frame();
        // Rounded up, so a fraction of a point does not cut the last line: 53.2 becomes 54.
        frame.size.height = std::ceil(useInstructionLabelHeight());
        label->setFrame(frame);
    }
    return cell;
}

// The text does not depend on the coupon, so a reused cell goes back as it is.
std::shared_ptr<UITableViewCell> CouponDetailBaseViewController_iPhone::cardRuleCell(UITableView& tableView) {
    const std::string identifier = "couponCardRuleIdentifier";
    auto cell = tableView.dequeueReusableCellWithIdentifier(identifier);
    if (cell) return cell;
    cell = make<UITableViewCell>(&UITableViewCell::initWithStyle, UITableViewCellStyle::Default, identifier);
    cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    cell->setBackgroundColor(UIColor::whiteColor());
    // Half of what the row has beyond the label goes above it and half below; a row of 110 would
    // leave 10 on each side.
    auto label = make<KZLabel>(&UIView::initWithFrame,
                               CGRectMake(kDirectionsInset, (kCardRuleRowHeight - kCardRuleLabelHeight) / 2,
                                          screenWidth() - 2 * kDirectionsInset, kCardRuleLabelHeight));
    label->setNormalBackgroundColor(UIColor::clearColor());
    label->setFont(StyleGuide_iPhone::summaryFontStyle());
    label->setTextColor(StyleGuide_iPhone::highlightedDarkTextColor());
    label->setUserInteractionEnabled(false);
    const std::string text = NSLocalizedString("UpdateVipCardRule");
    std::vector<KZLabelColorInRange> dark;
    for (const char* key : {"HowToBeYinCard", "HowToBeJinCard"})
        colourFirstOccurrence(text, NSLocalizedString(key), StyleGuide_iPhone::darkTextColor(), dark);
    label->setText(text);
    label->setOtherTextColorInRanges(std::move(dark));
    cell->contentView()->addSubview(label);
    return cell;
}

// The Value1 style puts the title at the left and the progress at the right. The title is fixed
// when the cell is made; the progress is read from the reply on each call.
std::shared_ptr<UITableViewCell> CouponDetailBaseViewController_iPhone::refundProgressCell(UITableView& tableView) {
    const std::string identifier = "couponRefundProgressIdentifier";
    auto cell = tableView.dequeueReusableCellWithIdentifier(identifier);
    if (!cell) {
        cell = make<UITableViewCell>(&UITableViewCell::initWithStyle, UITableViewCellStyle::Value1, identifier);
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
        cell->setBackgroundColor(UIColor::whiteColor());
        cell->textLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
        cell->textLabel()->setTextColor(StyleGuide_iPhone::redTextColor());
        cell->textLabel()->setText(NSLocalizedString("DetailForRefunding"));
        cell->detailTextLabel()->setFont(StyleGuide_iPhone::summaryFontStyle());
        cell->detailTextLabel()->setTextColor(StyleGuide_iPhone::highlightedDarkTextColor());
        cell->setAccessoryView(make<UIImageView>(&UIImageView::initWithImage, UIImage::imageNamed("icon_extension")));
    }
    const NSInteger refundStatus = couponInfo_["refund_status"].integerValue();
    // Any other status, or none, clears the text; otherwise a reused cell would go on showing its
    // former progress.
    cell->detailTextLabel()->setText(refundStatus == 1011   ? NSLocalizedString("InRefundingMoney")
                                     : refundStatus == 1014 ? NSLocalizedString("HadRefundMoney")
                                                            : std::string());
    return cell;
}
