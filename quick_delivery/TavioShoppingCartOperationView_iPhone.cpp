/*
 * Runs the floating cart bar as one shared view that also makes and owns the goods panel. The
 * panel holds the goods; its reports copy selection and edit mode into the bar, and
 * checkOperationStatus then redraws badge, total and settle button from them. A second strand
 * keeps one flush owed at a time: flushCart, a member change or a cart notification leads to
 * askFlush, and flushAnswered either releases the panel or plans a retry. flushAttempt_ numbers
 * these steps, so late answers and timers are recognised and dropped. Settling joins the selected
 * goods into one text, has the service split it into parcels and pushes the confirmation screen.
 */
#include "quick_delivery/TavioShoppingCartOperationView_iPhone.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "KZLibraries/Additions/UIView+KZLibraries.h"
#include "KZLibraries/KZLabel.h"
#include "app/AppDelegate.h"
#include "common/AlertView_iPhone.h"
#include "common/CountSum.h"
#include "common/OrderConfirmScreen.h"
#include "common/ProgressHUD_iPhone.h"
#include "common/ScreenMaker.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "common/UIImage+Addition.h"
#include "home/HomeApi.h"
#include "orders/MoneyText.h"
#include "orders/OrderApi.h"
#include "orders/ShoppingCartNotifications.h"
#include "orders/ShoppingCartRecord.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/graphics/NSParagraphStyle.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UIWindow.h"
#include "quick_delivery/TavioShoppingCartListView_iPhone.h"

using namespace KZLibraries;

namespace {

constexpr double kShowDuration = 0.23;
// A hidden bar slides this far below its untransformed place, which already starts at the screen's
// bottom edge.
constexpr double kHideDistance = 55;
constexpr double kCartButtonSize = 45;
// Also the diameter of the round badge: its corner radius is half of this, 8.
constexpr double kBadgeSize = 16;
constexpr double kSettleWidth = 80;
constexpr double kSettleHeight = 30;
// Distance from the bar's right edge to the button's left edge: with a width of 80, 95 leaves a
// margin of 15.
constexpr double kSettleFromRight = 95;
// Caps the measured height of the total text, which wraps by words and may take several lines.
constexpr double kMaxTotalHeight = 100;
constexpr const char* kFullWidthComma = "\xEF\xBC\x8C";   // ，
// A refused or failed cart flush is asked again after this, the spacing doubling up to the most.
constexpr double kFirstFlushSpacing = 2;
constexpr double kMostFlushSpacing = 60;

// Null while there is no delegate or window, or while the root controller is not a tab bar
// controller; callers must check.
std::shared_ptr<UITabBarController> tabBarShell() {
    const auto delegate = AppDelegate::sharedAppDelegate();
    const auto window = delegate ? delegate->window() : nullptr;
    return window ? std::dynamic_pointer_cast<UITabBarController>(window->rootViewController()) : nullptr;
}

// The view of the tab bar shell's selected controller: the navigation controller of the current tab.
std::shared_ptr<UIView> currentTabView() {
    const auto shell = tabBarShell();
    const auto selected = shell ? shell->selectedViewController() : nullptr;
    return selected ? selected->view() : nullptr;
}

// A function-local static is built at its first use, so the lock does not depend on the order in
// which globals are initialised.
std::mutex& barMutex() {
    static std::mutex mutex;
    return mutex;
}

// Hands out a reference to the slot itself, so hold barMutex while reading or changing it. The
// slot's pointer keeps the bar alive even when no view contains it.
std::shared_ptr<TavioShoppingCartOperationView_iPhone>& sharedBar() {
    static std::shared_ptr<TavioShoppingCartOperationView_iPhone> bar;
    return bar;
}

// Screens that show the bar without knowing the quick-delivery folder (the web page screen) find it
// by name and ask its class for the one bar.
[[maybe_unused]] const bool registered = Class::registerClass<TavioShoppingCartOperationView_iPhone>(
    "TavioShoppingCartOperationView_iPhone", QuickDeliveryCartBar::Shared{[] {
        return std::shared_ptr<QuickDeliveryCartBar>(TavioShoppingCartOperationView_iPhone::shareShoppingCart());
    }});

}  // namespace

// The bar is built while the lock is held, and std::mutex is not recursive: nothing that
// initWithFrame runs synchronously may call this method again, or it would block on itself.
std::shared_ptr<TavioShoppingCartOperationView_iPhone> TavioShoppingCartOperationView_iPhone::shareShoppingCart() {
    const std::lock_guard<std::mutex> lock(barMutex());
    auto& bar = sharedBar();
    if (!bar) {
        const CGSize screen = UIScreen::mainScreen()->bounds().size;
        // The frame starts exactly at the screen's bottom edge, so the bar is out of sight until
        // showWithAnimationBlock moves it up by its own height.
        bar = make<TavioShoppingCartOperationView_iPhone>(&TavioShoppingCartOperationView_iPhone::initWithFrame,
                                                          CGRectMake(0, screen.height, screen.width, kBarHeight));
    }
    return bar;
}

// Takes the bar out of the slot under the lock and detaches the views after releasing it, so that
// code run by their removal can ask for the shared bar without blocking. The next
// shareShoppingCart builds a new one.
void TavioShoppingCartOperationView_iPhone::resetForTesting() {
    std::shared_ptr<TavioShoppingCartOperationView_iPhone> bar;
    {
        const std::lock_guard<std::mutex> lock(barMutex());
        bar = std::move(sharedBar());
        sharedBar().reset();
    }
    if (!bar) return;
    if (bar->cartListView_) bar->cartListView_->removeFromSuperview();
    bar->removeFromSuperview();
}

void TavioShoppingCartOperationView_iPhone::initWithFrame(CGRect frame) {
    KZView::initWithFrame(frame);
    setBackgroundColor(UIColor::whiteColor());
    const double width = frame.size.width;
    // The handlers made below are kept by things the bar itself owns, such as its buttons; a
    // strong pointer in them would keep the bar alive for good.
    const std::weak_ptr<TavioShoppingCartOperationView_iPhone> weakSelf =
        sharedAs<TavioShoppingCartOperationView_iPhone>();
    // Turns a method of the bar into a control handler that does nothing once the bar is gone.
    auto action = [weakSelf](void (TavioShoppingCartOperationView_iPhone::*method)(UIControl&)) {
        return [weakSelf, method](UIControl& sender) {
            if (const auto self = weakSelf.lock()) (self.get()->*method)(sender);
        };
    };

    auto line = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, width, 0.5));
    line->setBackgroundColor(StyleGuide_iPhone::highlightBackgroundColor());
    line->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    addSubview(line);

    shoppingCartButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    shoppingCartButton_->setFrame(CGRectMake(10, (kBarHeight - kCartButtonSize) / 2, kCartButtonSize, kCartButtonSize));
    shoppingCartButton_->setImage(UIImage::imageNamed("icon_tavio_shoppingcart"), UIControlStateNormal);
    shoppingCartButton_->addTarget(weakSelf, action(&TavioShoppingCartOperationView_iPhone::shoppingCartButtonAction),
                                   UIControlEventTouchUpInside);
    addSubview(shoppingCartButton_);

    badgeLabel_ = make<UILabel>(&UILabel::initWithFrame, CGRectMake(0, 0, kBadgeSize, kBadgeSize));
    // Sits over the cart button's upper right corner: the button ends at 10 + 45 = 55, so the
    // badge is centred at x = 51.
    badgeLabel_->setCenter(CGPointMake(right(*shoppingCartButton_) - 4, top(*shoppingCartButton_) + 5));
    badgeLabel_->setBackgroundColor(UIColor::whiteColor());
    badgeLabel_->setTextColor(StyleGuide_iPhone::redTextColor());
    badgeLabel_->setFont(UIFont::systemFontOfSize(11));
    badgeLabel_->setTextAlignment(NSTextAlignment::Center);
    badgeLabel_->layer()->setCornerRadius(kBadgeSize / 2);
    badgeLabel_->layer()->setBorderWidth(0.5);
    badgeLabel_->layer()->setBorderColor(StyleGuide_iPhone::redTextColor());
    badgeLabel_->setClipsToBounds(true);
    badgeLabel_->setHidden(true);
    addSubview(badgeLabel_);

    // Made with no width: sizeTotalLabel measures the text and sets the real frame.
    totalLabel_ = make<KZLabel>(&KZLabel::initWithFrame, CGRectMake(right(*shoppingCartButton_) + 10, 0, 0, kBarHeight));
    totalLabel_->setNormalBackgroundColor(UIColor::clearColor());
    totalLabel_->setTextColor(StyleGuide_iPhone::darkTextColor());
    totalLabel_->setFont(StyleGuide_iPhone::normalFontStyle());
    totalLabel_->setTextVerticalAlignment(1);
    totalLabel_->setText(NSLocalizedString("Total"));
    addSubview(totalLabel_);

    // Has no width either until checkOperationStatus fits it between the total label and the
    // settle button.
    priceLabel_ = make<UILabel>(&UILabel::initWithFrame, CGRectMake(0, 0, 0, kBarHeight));
    priceLabel_->setBackgroundColor(UIColor::clearColor());
    priceLabel_->setTextColor(StyleGuide_iPhone::redTextColor());
    priceLabel_->setFont(StyleGuide_iPhone::titleFontStyle());
    // The literal is in two parts because a hex escape takes every hex digit that follows it:
    // written together, the last escape would swallow the first 0 of the amount.
    priceLabel_->setText("\xEF\xBF\xA5" "0.00");
    addSubview(priceLabel_);

    settleButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    settleButton_->setFrame(CGRectMake(width - kSettleFromRight, (kBarHeight - kSettleHeight) / 2, kSettleWidth, kSettleHeight));
    settleButton_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    settleButton_->titleLabel()->setFont(StyleGuide_iPhone::summaryFontStyle());
    settleButton_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    settleButton_->setBackgroundImage(Addition::resizeableImageNamed("bt_red_default"), UIControlStateNormal);
    settleButton_->setBackgroundImage(Addition::resizeableImageNamed("bt_red_pressed"), UIControlStateHighlighted);
    settleButton_->setBackgroundImage(Addition::resizeableImageNamed("bt_grey_pressed"), UIControlStateDisabled);
    settleButton_->addTarget(weakSelf, action(&TavioShoppingCartOperationView_iPhone::settleButtonAction),
                             UIControlEventTouchUpInside);
    addSubview(settleButton_);

    // Without a tab bar shell the panel is sized from the whole screen and neither view gets a
    // superview here; showWithAnimationBlock adds both once there is a tab.
    const auto tab = currentTabView();
    const CGSize screen = UIScreen::mainScreen()->bounds().size;
    CGRect area = tab ? tab->bounds() : CGRectMake(0, 0, screen.width, screen.height);
    // The panel ends where the raised bar begins, so the bar stays usable while the list is open.
    area.size.height -= kBarHeight;
    cartListView_ = make<TavioShoppingCartListView_iPhone>(&TavioShoppingCartListView_iPhone::initWithFrame, area);
    // Set before refreshData, so that what the load reports reaches the bar. The panel keeps the
    // delegate weakly, so bar and panel do not hold each other.
    cartListView_->setDelegate(sharedAs<TavioShoppingCartOperationView_iPhone>());
    // shoppingCartButtonAction reads this flag to choose between opening and closing, so the panel
    // has to start hidden.
    cartListView_->setHidden(true);
    if (tab) tab->addSubview(cartListView_);
    cartListView_->refreshData();

    // Added after the panel, which puts the bar in front of it.
    if (tab) tab->addSubview(sharedAs<UIView>());
    checkOperationStatus();
    setHidden(true);

    // Every cart change told is a request of the carts the service answered: the network is there, and
    // a flush owed since a failure is asked at once rather than at its next spacing, so that goods put
    // in meanwhile are listed as soon as the service can take the other stores' away.
    NSNotificationCenter::defaultCenter().addObserver(sharedAs<TavioShoppingCartOperationView_iPhone>(),
                                                      userShoppingCartDidChangeNotificationName, nullptr, [weakSelf](const NSNotification&) {
                                                          if (const auto self = weakSelf.lock()) self->askFlush();
                                                      });
}

void TavioShoppingCartOperationView_iPhone::setStoreCode(const std::string& storeCode) {
    if (storeCode == storeCode_) return;
    storeCode_ = storeCode;
    // A flush owed for another store is not asked any more; one on its way is not waited for.
    if (storeCode != flushStoreCode_) {
        // Forgets the other store's flush in all three parts: nothing is owed, nothing counts as
        // asked, and the raised number makes flushAnswered and flushFellDue ignore what is still
        // under way. No request is sent from here; that is left to flushCart.
        flushStoreCode_.clear();
        flushAsked_ = false;
        ++flushAttempt_;
    }
    // The cart holds the last store's goods until the new store's flush has taken them away.
    cartListView_->awaitCartFlush(storeCode);
    // Comes after awaitCartFlush, because a change of store makes the panel list anew and it must
    // already know that it has to wait.
    cartListView_->setStoreCode(storeCode);
}

// Tells the panel alone. The bar's own flush state is untouched, so a flush still owed here stays
// owed.
void TavioShoppingCartOperationView_iPhone::cartFlushDidEnd(const std::string& storeCode) {
    cartListView_->cartFlushDidEnd(storeCode);
}

// The cart flush

void TavioShoppingCartOperationView_iPhone::flushCart(const std::string& storeCode) {
    if (storeCode.empty()) return;
    // For a new store the asked flag is cleared, so its request goes out even while another
    // store's is unanswered. For the same store the spacing reached so far is kept, and askFlush
    // sends at once unless a request is on its way.
    if (storeCode != flushStoreCode_) {
        flushStoreCode_ = storeCode;
        flushAsked_ = false;
        flushSpacing_ = kFirstFlushSpacing;
    }
    cartListView_->awaitCartFlush(storeCode);
    askFlush();
}

void TavioShoppingCartOperationView_iPhone::tavioShoppingCartListViewMemberDidChange(TavioShoppingCartListView_iPhone& /*panel*/) {
    if (storeCode_.empty()) return;
    // The new person's cart is the chosen store's once a flush for his session has answered: one on
    // its way, or a retry, was for the person who left.
    flushStoreCode_ = storeCode_;
    // Cleared even for an unchanged store, otherwise askFlush would take the former person's
    // request as the answer for the new one.
    flushAsked_ = false;
    flushSpacing_ = kFirstFlushSpacing;
    ++flushAttempt_;
    cartListView_->awaitCartFlush(storeCode_);
    askFlush();
}

void TavioShoppingCartOperationView_iPhone::askFlush() {
    // One on its way answers for this one too.
    if (flushStoreCode_.empty() || flushAsked_) return;
    flushAsked_ = true;
    // The new number also cancels a waiting retry. Say request 5 fails and plans retry 6; a cart
    // change then sends request 7, and when 6 falls due it no longer matches and does nothing.
    const NSUInteger attempt = ++flushAttempt_;
    const std::string code = flushStoreCode_;
    const std::weak_ptr<TavioShoppingCartOperationView_iPhone> weakSelf =
        sharedAs<TavioShoppingCartOperationView_iPhone>();
    std::make_shared<HomeApi>()->clearCartGoodsWithoutStoreCode(
        code,
        [weakSelf, code, attempt](const Value& reply) {
            const bool cleared = reply["code"].integerValue() == 200;
            // Posted whether or not the bar still exists or still wants this answer, since the
            // server cart has changed in any case. While the answer is the current one,
            // flushAsked_ is still set, so the bar's own observer does not send a second flush.
            if (cleared) NSNotificationCenter::defaultCenter().postNotificationName(userShoppingCartDidChangeNotificationName, &reply);
            if (const auto self = weakSelf.lock()) self->flushAnswered(code, attempt, cleared);
        },
        [weakSelf, code, attempt](const NSError&) {
            if (const auto self = weakSelf.lock()) self->flushAnswered(code, attempt, false);
        });
}

void TavioShoppingCartOperationView_iPhone::flushAnswered(const std::string& storeCode, NSUInteger attempt, bool cleared) {
    // Asked for a store left since, or for a person who has left.
    if (storeCode != flushStoreCode_ || attempt != flushAttempt_) return;
    flushAsked_ = false;
    if (cleared) {
        // Nothing is owed any more, so later cart notifications leave askFlush without work. The
        // spacing needs no reset here: the next flushCart finds another code than the empty one
        // and starts again at 2 seconds.
        flushStoreCode_.clear();
        ++flushAttempt_;
        cartListView_->cartFlushDidEnd(storeCode);
        return;
    }
    // Until one has cleared the cart, it may hold the last store's goods, which a group naming no
    // store would list as this one's: the cart stays unlisted, and the flush is asked again.
    const NSUInteger retry = ++flushAttempt_;
    // The present spacing is used and the next one prepared: failures in a row wait 2, 4, 8, 16,
    // 32 and then 60 seconds, because 64 is cut to the maximum.
    const double spacing = flushSpacing_;
    flushSpacing_ = std::min(flushSpacing_ * 2, kMostFlushSpacing);
    const std::weak_ptr<TavioShoppingCartOperationView_iPhone> weakSelf =
        sharedAs<TavioShoppingCartOperationView_iPhone>();
    DispatchQueue::main()->after(spacing, [weakSelf, retry] {
        if (const auto self = weakSelf.lock()) self->flushFellDue(retry);
    });
}

void TavioShoppingCartOperationView_iPhone::flushFellDue(NSUInteger attempt) {
    // Another attempt, a cleared cart or another store since: nothing is owed by this one.
    if (attempt != flushAttempt_ || flushStoreCode_.empty()) return;
    askFlush();
}

// Showing and hiding

void TavioShoppingCartOperationView_iPhone::showWithAnimationBlock(std::function<void()> block) {
    // Set before the animation starts, so that the completion of an earlier hide sees it and does
    // not hide the bar again.
    showing_ = true;
    const auto target = currentTabView();
    if (target) {
        // The user may have changed tabs since the last time, so bar and panel move to the current
        // tab's view.
        if (superview() != target) target->addSubview(sharedAs<UIView>());
        // By now superview() is the target; inserting the panel below the bar keeps the bar in
        // front.
        if (cartListView_->superview() != superview()) target->insertSubviewBelowSubview(cartListView_, sharedAs<UIView>());
        target->bringSubviewToFront(sharedAs<UIView>());
    }
    setHidden(false);
    const std::weak_ptr<TavioShoppingCartOperationView_iPhone> weakSelf =
        sharedAs<TavioShoppingCartOperationView_iPhone>();
    UIView::animateWithDuration(
        kShowDuration, 0, UIViewAnimationOptionBeginFromCurrentState | UIViewAnimationOptionAllowUserInteraction,
        [this, block] {
            // The translation is set outright and not added to the present one, so showing twice
            // leaves the bar at the same height.
            setTransform(CGAffineTransformMakeTranslation(0, -kBarHeight));
            if (block) block();
        },
        [weakSelf](bool) {
            const auto self = weakSelf.lock();
            // A hide that came meanwhile has the last word.
            if (!self || self->showing_) return;
            self->setHidden(true);
            self->setTransform(CGAffineTransformIdentity);
        });
}

void TavioShoppingCartOperationView_iPhone::hideWithAnimationBlock(std::function<void()> block) {
    // A bar that is not showing is left alone, and the caller's block is not run either.
    if (!showing_) return;
    showing_ = false;
    const std::weak_ptr<TavioShoppingCartOperationView_iPhone> weakSelf =
        sharedAs<TavioShoppingCartOperationView_iPhone>();
    UIView::animateWithDuration(
        kShowDuration, 0, UIViewAnimationOptionBeginFromCurrentState | UIViewAnimationOptionAllowUserInteraction,
        [this, block] {
            // The panel closes together with the bar and leaves its edit mode, so the next show
            // does not bring back an open list.
            cartListView_->dismiss();
            setTransform(CGAffineTransformMakeTranslation(0, kHideDistance));
            if (block) block();
        },
        [weakSelf](bool) {
            const auto self = weakSelf.lock();
            if (!self || self->showing_) return;
            // Only once the bar is hidden does the transform go back to identity, so the jump from
            // 55 below to the starting place is not seen.
            self->setHidden(true);
            self->setTransform(CGAffineTransformIdentity);
        });
}

void TavioShoppingCartOperationView_iPhone::shoppingCartButtonAction(UIControl& /*sender*/) {
    if (cartListView_->isHidden()) {
        cartListView_->show();
    } else {
        cartListView_->dismiss();
    }
}

// The panel's reports

void TavioShoppingCartOperationView_iPhone::tavioShoppingCartListViewDidChange(TavioShoppingCartListView_iPhone& panel) {
    // The bar works on its own copy of the selection, both for the totals and for settling, so the
    // copy has to be renewed before the redraw.
    selectedList_ = panel.selectedGoodsCodeList();
    checkOperationStatus();
}

void TavioShoppingCartOperationView_iPhone::didPressEditAtEditMode(TavioShoppingCartListView_iPhone& /*panel*/,
                                                                   NSInteger editMode) {
    editMode_ = editMode;
    checkOperationStatus();
}

void TavioShoppingCartOperationView_iPhone::didDismissAtEditMode(TavioShoppingCartListView_iPhone& /*panel*/,
                                                                 NSInteger editMode) {
    // Closing the panel ends edit mode without a press on the edit button, so the mode has to be
    // taken over here too, or the bar would go on offering Delete.
    editMode_ = editMode;
    checkOperationStatus();
}

// State

void TavioShoppingCartOperationView_iPhone::sizeTotalLabel() {
    // The label starts 10 to the right of the cart button, and 15 stay free at the right end. On a
    // bar 320 wide with the button ending at 55, the text may take 240, from 65 to 305.
    const double width = bounds().size.width - right(*shoppingCartButton_) - 25;
    const CGSize size = KZLabel::textSizeWithText(totalLabel_->text(), totalLabel_->font(), totalLabel_->otherFontInRanges(),
                                                  0, static_cast<NSInteger>(NSLineBreakMode::ByWordWrapping), 0, 0, 0, 0,
                                                  width);
    const double height = std::min(size.height, kMaxTotalHeight);
    // Centred on the bar by its measured height, and as wide as its text, because the price label
    // is placed at this label's right edge.
    totalLabel_->setFrame(CGRectMake(totalLabel_->frame().origin.x, (kBarHeight - height) / 2, std::min(size.width, width),
                                     height));
    totalLabel_->setHidden(false);
}

// Shows the text alone, with the free-freight hint if there is an amount. The cart button is
// disabled, so an empty list cannot be opened.
void TavioShoppingCartOperationView_iPhone::showEmptyCart() {
    shoppingCartButton_->setEnabled(false);
    priceLabel_->setHidden(true);
    settleButton_->setHidden(true);
    badgeLabel_->setHidden(true);

    std::string text = NSLocalizedString("TavioShoppingCartIsEmpty");
    std::vector<KZLabelColorInRange> red;
    const MoneyAmount freeFreight = cartListView_->amountForFreeFreight();
    // The amount is -1 before the first answer and after a failed load, so this test leaves the
    // hint out then as well as at zero.
    if (freeFreight.isPositive()) {
        const std::string amount = MoneyText::plainText(freeFreight);
        text += kFullWidthComma;
        // Remembers where the hint begins, in the units NSString counts in, so that it can be
        // compared with the found range; the byte length of the text would not match after
        // non-ASCII characters.
        const NSUInteger tipStart = NSString::length(text);
        text += NSString::stringWithFormat(NSLocalizedString("FreeFreightWhenOverAmount"), amount);
        // Searches from the end and accepts a match only inside the hint, so the same digits in
        // the sentence before it are not coloured.
        const NSRange found = NSString::rangeOfString(text, amount, NSBackwardsSearch);
        if (found.location != NSNotFound && found.location >= tipStart) red.push_back({StyleGuide_iPhone::redTextColor(), found});
    }
    totalLabel_->setFont(StyleGuide_iPhone::summaryFontStyle());
    totalLabel_->setOtherTextColorInRanges(std::move(red));
    totalLabel_->setText(text);
    sizeTotalLabel();
}

// Rebuilds the whole bar from the panel's goods, selectedList_ and editMode_, carrying nothing
// over from the last run. Call it after a change to any of the three.
void TavioShoppingCartOperationView_iPhone::checkOperationStatus() {
    const Value goods = cartListView_ ? cartListView_->goodsDataSource() : Value();
    if (!goods.isArray() || goods.count() == 0) {
        totalPrice_ = MoneyAmount();
        showEmptyCart();
        return;
    }
    shoppingCartButton_->setEnabled(true);
    settleButton_->setHidden(false);
    priceLabel_->setHidden(false);
    totalLabel_->setFont(StyleGuide_iPhone::normalFontStyle());
    totalLabel_->setOtherTextColorInRanges({});
    totalLabel_->setText(NSLocalizedString("Total"));
    // Must run before the price label is placed, since that starts at this label's right edge.
    sizeTotalLabel();

    // The badge counts all goods, the settle button only the selected ones: with quantities 3 and
    // 4 and just the second selected, the badge shows 7 and the button 4.
    long long badge = 0;
    long long selectedCount = 0;
    bool hasInvalid = false;
    MoneyAmount total;
    for (const Value& record : goods.allValues()) {
        badge = CountSum::add(badge, record["quantity"].integerValue());
        const Value sku = ShoppingCartRecord::selectedSku(record);
        // Goods without a selected SKU have no price to add; they count in the badge only.
        if (!sku) continue;
        const std::string key = ShoppingCartRecord::primaryKey(record);
        if (std::find(selectedList_.begin(), selectedList_.end(), key) == selectedList_.end()) continue;
        // The quantity is raised to the minimum purchase and to at least 1: 2 with a minimum of 5
        // counts as 5, and 0 without a minimum counts as 1.
        const NSInteger counted = std::max<NSInteger>(
            {record["quantity"].integerValue(), record["limit_buy_min_number"].integerValue(), 1});
        Value writable = record;   // the panel's own record
        // Written back because settleButtonAction reads the quantity from the panel's goods: the
        // number sent is then the one priced here.
        writable.setObject(Value(counted), "quantity");
        total += ShoppingCartRecord::salePrice(sku) * counted;
        selectedCount = CountSum::add(selectedCount, counted);
        if (ShoppingCartRecord::isInvalidGood(record)) hasInvalid = true;
    }
    totalPrice_ = total;

    badgeLabel_->setHidden(badge == 0);
    // The small circle has room for one digit: 9 is shown as it is, and from 10 on three dots
    // stand in its place.
    badgeLabel_->setText(badge < 10 ? NSString::stringWithFormat("%ld", static_cast<NSInteger>(badge)) : "\xC2\xB7\xC2\xB7\xC2\xB7");
    priceLabel_->setText(MoneyText::yenText(total));
    // Fills the gap up to 5 before the settle button; a total label reaching further than that
    // gives a width of 0 and not a negative one.
    priceLabel_->setFrame(CGRectMake(right(*totalLabel_), 0, std::max(0.0, left(*settleButton_) - right(*totalLabel_) - 5),
                                     kBarHeight));

    // In edit mode the button deletes, so it stays enabled even when a selected item is invalid.
    // The early return keeps the settle title and the invalid check below from overriding this.
    if (editMode_ == 1) {
        settleButton_->setTitle(NSLocalizedString("Delete"), UIControlStateNormal);
        settleButton_->setEnabled(true);
        totalLabel_->setHidden(true);
        priceLabel_->setHidden(true);
        return;
    }
    const std::string settle = NSLocalizedString("GoToSettles");
    settleButton_->setTitle(selectedCount > 0 ? NSString::stringWithFormat("%@(%ld)", settle, static_cast<NSInteger>(selectedCount))
                                              : settle,
                            UIControlStateNormal);
    totalLabel_->setHidden(false);
    priceLabel_->setHidden(false);
    // One invalid item among the selected ones blocks settling; unselected invalid goods do not.
    settleButton_->setEnabled(!hasInvalid);
}

// Settling

void TavioShoppingCartOperationView_iPhone::settleButtonAction(UIControl& /*sender*/) {
    // Tested before the mode, so that neither deleting nor settling starts with nothing selected.
    if (selectedList_.empty()) {
        TipsHUD_iPhone::showWithTips(NSLocalizedString("PleaseFirstlySelectGoods"), TipsHUD_iPhone::kTipsTypeNotice);
        return;
    }
    if (editMode_ == 1) {
        const auto alert = AlertView_iPhone::alertView();
        alert->setMessage(NSLocalizedString("ConfirmToDelete"));
        alert->addButtonWithTitle(NSLocalizedString("Cancel"));
        alert->addButtonWithTitle(NSLocalizedString("Confirm"));
        // Cancel was added first and has index 0. The deletion itself happens in
        // didDismissWithButtonIndex, which knows this alert by its tag.
        alert->setCancelButtonIndex(0);
        alert->setTag(kDeleteAlertTag);
        alert->setDelegate(sharedAs<TavioShoppingCartOperationView_iPhone>());
        alert->show();
        return;
    }
    const auto app = AppDelegate::sharedAppDelegate();
    // Someone not signed in is stopped here; nothing is kept for later, so the button has to be
    // pressed again after signing in.
    if (!app || !app->checkIsLoginAndShowLogin(true)) return;

    std::string goodsCode;
    const Value goods = cartListView_->goodsDataSource();
    // Follows the order of the list, not that of selecting, and skips selected keys that are no
    // longer among the goods. Keys A and B with quantities 2 and 1 give A_2,B_1.
    for (const Value& record : goods.isArray() ? goods.allValues() : std::vector<Value>()) {
        const std::string key = ShoppingCartRecord::primaryKey(record);
        if (std::find(selectedList_.begin(), selectedList_.end(), key) == selectedList_.end()) continue;
        // Checked again on the present records, because the button's enabled state dates from the
        // last redraw. A single invalid item stops the whole submission.
        if (ShoppingCartRecord::isInvalidGood(record)) {
            TipsHUD_iPhone::showWithTips(NSLocalizedString("HasInvalidGoods"), TipsHUD_iPhone::kTipsTypeError);
            return;
        }
        if (!goodsCode.empty()) goodsCode += ",";
        goodsCode += NSString::stringWithFormat("%@_%ld", key, record["quantity"].integerValue());
    }
    submitGoodsCode(goodsCode);
}

void TavioShoppingCartOperationView_iPhone::submitGoodsCode(const std::string& goodsCode) {
    ProgressHUD_iPhone::showWithTips(NSLocalizedString("SubmittingDataPleaseWait"));
    const Value session = NSUserDefaults::standardUserDefaults()->persistentDomainForName("user");
    const std::weak_ptr<TavioShoppingCartOperationView_iPhone> weakSelf =
        sharedAs<TavioShoppingCartOperationView_iPhone>();
    std::make_shared<OrderApi>()->splitParcel(
        session["user_id"].longLongValue(), session["access_token"].stringValue(), "", goodsCode, storeCode_,
        [weakSelf](const Value& reply) {
            // Done before the check for the bar, so the waiting display goes away even if the bar
            // no longer exists.
            ProgressHUD_iPhone::dismissSharedHUD();
            const auto self = weakSelf.lock();
            if (!self) return;
            if (reply["code"].integerValue() != 200) {
                TipsHUD_iPhone::showWithTips(reply["message"].stringValue(), TipsHUD_iPhone::kTipsTypeError);
                return;
            }
            // Nothing to confirm without merchant groups: the user hears why, or at least that
            // nothing could be settled, instead of silence after the wait.
            const Value result = reply["result"];
            if (!result.isArray() || result.count() == 0) {
                const std::string message = reply["message"].stringValue();
                TipsHUD_iPhone::showWithTips(message.empty() ? NSLocalizedString("NothingToSettle") : message,
                                             TipsHUD_iPhone::kTipsTypeError);
                return;
            }
            // Closed only after a usable answer; after a refusal the panel stays as it was, and
            // the user can change the selection.
            self->cartListView_->dismiss();
            const auto shell = tabBarShell();
            const auto navigation =
                shell ? std::dynamic_pointer_cast<UINavigationController>(shell->selectedViewController()) : nullptr;
            const auto confirm = makeScreenNamed("OrderConfirmViewController_iPhone");
            // The screen is found by name, so it may be missing, and the current tab may not be a
            // navigation controller; nothing is pushed then.
            if (!navigation || !confirm) return;
            if (auto* screen = dynamic_cast<OrderConfirmScreen*>(confirm.get())) {
                screen->setDataSource(result);
                screen->setTipsContent(reply["tips"].stringValue());
            }
            // Has to be set before the push, since the navigation controller reads it while
            // pushing.
            confirm->setHidesBottomBarWhenPushed(true);
            navigation->pushViewController(confirm, true);
        },
        [](const NSError&) { ProgressHUD_iPhone::dismissSharedHUD(); });
}

void TavioShoppingCartOperationView_iPhone::didDismissWithButtonIndex(AlertView_iPhone& alertView, NSInteger buttonIndex) {
    if (alertView.tag() != kDeleteAlertTag || buttonIndex == alertView.cancelButtonIndex()) return;
    // Passes a copy, because a report from the panel during the call assigns selectedList_ anew,
    // which would change the list being worked through.
    cartListView_->deleteCartItems(std::vector<std::string>(selectedList_));
}
