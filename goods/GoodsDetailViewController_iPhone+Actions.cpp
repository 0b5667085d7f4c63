// The goods detail's bottom bar and the actions its sections report.
#include <cmath>

#include "KZLibraries/Additions/UIColor+KZLibraries.h"
#include "KZLibraries/KZView.h"
#include "account/SessionRecord.h"
#include "app/MerchantHomeScreen.h"
#include "app/PageManager.h"
#include "common/AlertView_iPhone.h"
#include "common/BadgeButton.h"
#include "common/CustomerServiceViewController_iPhone.h"
#include "common/PopoverView.h"
#include "common/QuickDeliveryCartBar.h"
#include "common/ScreenMaker.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TelephoneAddress.h"
#include "common/TipsHUD_iPhone.h"
#include "common/UIImage+Addition.h"
#include "coupons/TakeCouponListView_iPhone.h"
#include "goods/GoodsApi.h"
#include "goods/GoodsCouponInfoView_iPhone.h"
#include "goods/GoodsDetailViewController_iPhone+Helpers.h"
#include "goods/GoodsDetailViewController_iPhone.h"
#include "goods/GoodsInfoToTavioView_iPhone.h"
#include "goods/GoodsMerchantListView_iPhone.h"
#include "orders/GoodsSKUView_iPhone.h"
#include "platform/clients/AnalyticsClient.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/foundation/NSBundle.h"

using namespace GoodsDetailHelpers;

namespace {

// Posted without an object or details once the server has accepted a change, so an observer has to
// look up the new state itself.
const std::string kFavoritesDidChangeNotificationName = "userFavoritesDidChangeNotificationName";
// Room the add-to-cart and buy-now buttons take at the bar's right.
constexpr CGFloat kBuyButtonsRoom = 212;
constexpr CGFloat kItemLeft = 5;
constexpr CGFloat kItemGap = 1;
// A negative top inset extends the image's area upward, which lifts the image clear of the label
// beneath it.
constexpr CGFloat kItemImageRise = -15;
constexpr CGFloat kLabelTop = 27;
constexpr CGFloat kLabelHeight = 20;
constexpr CGFloat kBadgeSide = 14;
constexpr CGFloat kBadgeShift = 7;
constexpr CGSize kBuyButtonSize{90, 36};
constexpr CGFloat kBuyButtonTop = 7;
// Both distances run from the bar's right edge to a button's left edge. On a bar 320 wide,
// add-to-cart spans 124 to 214 and buy-now 222 to 312, which leaves 8 points between them and 8 at
// the edge.
constexpr CGFloat kAddToCartFromRight = 196;
constexpr CGFloat kPurchaseFromRight = 98;
constexpr CGFloat kItemLabelLeastScale = 0.7;

// An item's button and label are siblings in the bar, so each has its own tag and can be found and
// changed separately. The title is a localization key, not the text shown.
struct BarItem {
    NSInteger tag;
    NSInteger labelTag;
    const char* title;
    const char* image;
};
constexpr BarItem kShopItem{GoodsDetailViewController_iPhone::kShopItemTag, GoodsDetailViewController_iPhone::kShopLabelTag,
                            "Shop", "icon_details_shop"};
constexpr BarItem kFavoritesItem{GoodsDetailViewController_iPhone::kFavoritesItemTag,
                                 GoodsDetailViewController_iPhone::kFavoritesLabelTag, "Favorites", "icon_collection"};
constexpr BarItem kCartItem{GoodsDetailViewController_iPhone::kCartItemTag, GoodsDetailViewController_iPhone::kCartLabelTag,
                            "ShoppingCar", "icon_goods_details_shopcar"};

}  // namespace

// The bar.

void GoodsDetailViewController_iPhone::loadBottomItemsWithType(NSInteger type) {
    // The bar is rebuilt only when the code changes. hasMerchant_ is read during the build, so it
    // has to be settled before this call; repeating the call with the same code will not add the
    // shop item.
    if (type == goodsSourceType_) return;
    goodsSourceType_ = type;
    if (type == kStoreGoods) {
        const auto navigation = navigationController();
        // The cart bar is shared rather than owned by this screen, so it is shown only while this
        // screen is on top; data arriving after another screen was pushed must not bring it up
        // there.
        if (navigation && navigation->topViewController().get() == static_cast<UIViewController*>(this)) {
            if (const auto bar = QuickDeliveryCartBar::shareShoppingCart()) bar->showWithAnimationBlock(nullptr);
        }
        return;
    }

    // This also takes out the add-to-cart and buy-now buttons. They survive because the members
    // hold them, and they are added again at the end.
    for (const auto& subview : toolBarView_->subviews()) subview->removeFromSuperview();
    toolBarView_->setHidden(false);
    const CGFloat width = view()->bounds().size.width;
    auto line = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, width, 0.5));
    line->setBackgroundColor(StyleGuide_iPhone::highlightBackgroundColor());
    line->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    toolBarView_->addSubview(line);

    std::vector<BarItem> items;
    if (hasMerchant_) items.push_back(kShopItem);
    items.push_back(kFavoritesItem);
    items.push_back(kCartItem);
    // On a screen 320 wide, 108 points remain: 36 for each of three items, or 54 for each of two.
    // With three, the items start at 5, 42 and 79 and end at 115, short of the add-to-cart button
    // at 124.
    const CGFloat itemWidth = std::ceil((width - kBuyButtonsRoom) / static_cast<CGFloat>(items.size()));
    // The screen owns the bar and the bar owns its buttons, so a strong capture in their actions
    // would form a cycle and keep the screen alive.
    const std::weak_ptr<GoodsDetailViewController_iPhone> weakSelf = sharedAs<GoodsDetailViewController_iPhone>();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const BarItem& item = items[i];
        auto button = make<BadgeButton>(&BadgeButton::initWithFrame,
                                        CGRectMake((itemWidth + kItemGap) * static_cast<CGFloat>(i) + kItemLeft, 0,
                                                   itemWidth, kBottomBarHeight));
        button->setImage(UIImage::imageNamed(item.image), UIControlStateNormal);
        button->setImageEdgeInsets(UIEdgeInsetsMake(kItemImageRise, 0, 0, 0));
        // The badge starts just right of the item's centre: for a 36-point item, at x 25.
        button->setBadgeRect(CGRectMake(itemWidth / 2 + kBadgeShift, 2, kBadgeSide, kBadgeSide));
        button->setBadgeFontSize(10);
        button->setTag(item.tag);
        button->addTarget(
            weakSelf, [weakSelf](UIControl& sender) {
                if (const auto self = weakSelf.lock()) self->toolBarItemAction(sender);
            },
            UIControlEventTouchUpInside);
        // A new button needs the cached count here, because updateShoppingCartQuantity returns
        // early when the count has not changed and would leave it without a badge.
        if (item.tag == kCartItemTag && cartCount_ > 0)
            button->setBadgeValue(NSString::stringWithFormat("%ld", static_cast<long>(cartCount_)));
        toolBarView_->addSubview(button);

        // The label lies over the lower part of the button, from 27 to 47, instead of inside it.
        // Labels take no touches by default, so a tap on the word still reaches the button.
        auto label = make<UILabel>(&UILabel::initWithFrame, CGRectMake(button->frame().origin.x, kLabelTop, itemWidth, kLabelHeight));
        label->setBackgroundColor(UIColor::clearColor());
        label->setTag(item.labelTag);
        label->setTextColor(StyleGuide_iPhone::darkTextColor());
        label->setFont(StyleGuide_iPhone::smallFontStyle());
        label->setTextAlignment(NSTextAlignment::Center);
        // An item is a third of 108 points on the narrowest screen: a longer word ("Favorites") is
        // drawn smaller, whole, rather than cut.
        label->setAdjustsFontSizeToFitWidth(true);
        label->setMinimumScaleFactor(kItemLabelLeastScale);
        label->setText(NSLocalizedString(item.title));
        toolBarView_->addSubview(label);
    }

    // The two buttons are made together, once, and reused by later rebuilds, so their targets are
    // added a single time and their enabled state carries over.
    if (!addToCartButton_) {
        addToCartButton_ = UIButton::buttonWithType(UIButtonType::Custom);
        addToCartButton_->setTitle(NSLocalizedString("AddToShoppingCart"), UIControlStateNormal);
        addToCartButton_->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
        addToCartButton_->setBackgroundImage(Addition::resizeableImageNamed("bt_yellow_default"), UIControlStateNormal);
        addToCartButton_->setBackgroundImage(Addition::resizeableImageNamed("bt_yellow_pressed"), UIControlStateHighlighted);
        addToCartButton_->setBackgroundImage(Addition::resizeableImageNamed("bt_grey_pressed"), UIControlStateDisabled);
        addToCartButton_->setTitleColor(KZLibraries::colorWithHex(0x6B3908), UIControlStateNormal);
        addToCartButton_->setTitleColor(KZLibraries::colorWithHex(0x6B3908), UIControlStateHighlighted);
        addToCartButton_->setTitleColor(UIColor::whiteColor(), UIControlStateDisabled);
        // With a flexible left margin the button keeps its distance from the right edge when the
        // bar changes width.
        addToCartButton_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
        addToCartButton_->addTarget(
            weakSelf, [weakSelf](UIControl& sender) {
                if (const auto self = weakSelf.lock()) self->addToCarButtonAction(&sender);
            },
            UIControlEventTouchUpInside);

        purchaseButton_ = UIButton::buttonWithType(UIButtonType::Custom);
        purchaseButton_->setTitle(NSLocalizedString("PurchaseNow"), UIControlStateNormal);
        purchaseButton_->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
        purchaseButton_->setBackgroundImage(Addition::resizeableImageNamed("bt_red_default"), UIControlStateNormal);
        purchaseButton_->setBackgroundImage(Addition::resizeableImageNamed("bt_red_pressed"), UIControlStateHighlighted);
        purchaseButton_->setBackgroundImage(Addition::resizeableImageNamed("bt_grey_pressed"), UIControlStateDisabled);
        purchaseButton_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
        purchaseButton_->addTarget(
            weakSelf, [weakSelf](UIControl& sender) {
                if (const auto self = weakSelf.lock()) self->purchaseButtonAction(&sender);
            },
            UIControlEventTouchUpInside);
    }
    // Frames are set on every rebuild, since the bar may have changed width while the buttons were
    // out of it and not being autoresized.
    const CGFloat barWidth = toolBarView_->bounds().size.width;
    addToCartButton_->setFrame(CGRectMake(barWidth - kAddToCartFromRight, kBuyButtonTop, kBuyButtonSize.width, kBuyButtonSize.height));
    purchaseButton_->setFrame(CGRectMake(barWidth - kPurchaseFromRight, kBuyButtonTop, kBuyButtonSize.width, kBuyButtonSize.height));
    toolBarView_->addSubview(addToCartButton_);
    toolBarView_->addSubview(purchaseButton_);
    // Comes last because it looks for the cart item in the bar by tag.
    updateShoppingCartQuantity();
}

void GoodsDetailViewController_iPhone::refreshToolBarViewButtonEnabled(bool enabled) {
    // Store goods do not use this bar's buttons, so the state is only remembered in
    // addToCartEnabled_. For other goods it goes straight to the buttons, and nothing is kept if
    // they have not been made yet.
    if (goodsSourceType_ == kStoreGoods) {
        addToCartEnabled_ = enabled;
        return;
    }
    if (addToCartButton_) addToCartButton_->setEnabled(enabled);
    if (purchaseButton_) purchaseButton_->setEnabled(enabled);
}

void GoodsDetailViewController_iPhone::updateShoppingCartQuantity() {
    const auto delegate = AppDelegate::sharedAppDelegate();
    // The count comes from the app delegate's record and covers the mall cart only; without a
    // delegate it is taken as 0.
    const NSInteger count = delegate ? delegate->cartNumInfo()["cart_num_mall"].integerValue() : 0;
    if (count == cartCount_) return;
    // Stored even when the bar has no cart item, so that loadBottomItemsWithType can put the badge
    // on a button made later.
    cartCount_ = count;
    if (const auto cart = std::dynamic_pointer_cast<BadgeButton>(toolBarView_->viewWithTag(kCartItemTag)))
        cart->setBadgeValue(NSString::stringWithFormat("%ld", static_cast<long>(count)));
}

void GoodsDetailViewController_iPhone::shoppingCartDidChange(const NSNotification& /*notification*/) {
    // The notification's content is ignored: the count is read again from the app delegate, so a
    // repeated notification does no harm.
    updateShoppingCartQuantity();
}

void GoodsDetailViewController_iPhone::refreshFavoritesButtonStatus(bool isFavorite) {
    // Both views are looked up by tag, so the call passes quietly when the bar has not been built.
    // The label names what a tap will do next, which is why a favourite reads "Cancel".
    if (const auto button = std::dynamic_pointer_cast<UIButton>(toolBarView_->viewWithTag(kFavoritesItemTag)))
        button->setImage(UIImage::imageNamed(isFavorite ? "icon_collection_selected" : "icon_collection"), UIControlStateNormal);
    if (const auto label = std::dynamic_pointer_cast<UILabel>(toolBarView_->viewWithTag(kFavoritesLabelTag)))
        label->setText(NSLocalizedString(isFavorite ? "Cancel" : "Favorites"));
}

void GoodsDetailViewController_iPhone::toolBarItemAction(UIControl& button) {
    switch (button.tag()) {
        case kShopItemTag: pushShopHomeController(); break;
        case kFavoritesItemTag: favoritesButtonAction(&button); break;
        case kCartItemTag: runBaseMenuRow(kRowShoppingCart); break;
        default: break;
    }
}

void GoodsDetailViewController_iPhone::runBaseMenuRow(NSInteger row) {
    // The base acts on the row alone; a popover is needed only to say which menu asked.
    const auto popover = popoverView() ? popoverView() : make<PopoverView>(&PopoverView::initWithFrame, CGRectZero);
    // Naming the base class bypasses virtual dispatch, so the row goes to the base's handling
    // whatever this class overrides.
    BaseViewController_iPhone::didSelectRowAtIndex(*popover, row);
}

// The favourite.

void GoodsDetailViewController_iPhone::collectionGoodsWithView(GoodsInfoToTavioView_iPhone& view) {
    // The section goes along as the sender so that the reply can update its own favourite mark;
    // store goods have no item in the bar for it.
    favoritesButtonAction(&view);
}

void GoodsDetailViewController_iPhone::favoritesButtonAction(UIView* sender) {
    const auto delegate = AppDelegate::sharedAppDelegate();
    // The login check comes before the test of the goods record, so it runs even while no goods
    // are loaded.
    if (!delegate || !delegate->checkIsLoginAndShowLogin(true) || !goodsDict_) return;
    showProgress();
    // The state is fixed at the time of the tap. A goods item that is not a favourite sends 1 and
    // becomes true on success; a favourite sends -1 and becomes false.
    const bool isFavorite = goodsDict_["is_favorited"].boolValue();
    // The section may be replaced while the request is under way, as when its cell is given
    // another row. A weak reference then yields null and only the section's update is skipped.
    std::weak_ptr<UIView> weakSender;
    if (sender) weakSender = sender->sharedAs<UIView>();
    const std::weak_ptr<GoodsDetailViewController_iPhone> weakSelf = sharedAs<GoodsDetailViewController_iPhone>();
    std::make_shared<GoodsApi>()->collectGoods(
        SessionRecord::userId(), SessionRecord::accessToken(), goodsDict_["goods_id"].longLongValue(), isFavorite ? -1 : 1,
        [weakSelf, weakSender, isFavorite](const Value& reply) {
            const auto self = weakSelf.lock();
            if (!self) return;
            self->dismissProgress();
            // A request that got through can still be refused: the reply's own code decides. On
            // refusal the record and the views stay as they were.
            if (reply["code"].integerValue() != 200) {
                TipsHUD_iPhone::showWithTips(reply["message"].stringValue(), TipsHUD_iPhone::kTipsTypeError);
                return;
            }
            const bool favorite = !isFavorite;
            if (self->goodsSourceType_ == kStoreGoods) {
                if (const auto section = std::dynamic_pointer_cast<GoodsInfoToTavioView_iPhone>(weakSender.lock()))
                    section->refreshCollectionStatus(favorite);
            } else {
                self->refreshFavoritesButtonStatus(favorite);
            }
            // The record must follow the server, since the next tap reads it to choose between
            // adding and removing. It is also updated before the notification goes out.
            if (self->goodsDict_) self->goodsDict_.setObject(Value(favorite), "is_favorited");
            if (favorite) AnalyticsClient::event("EVENT_ADD_FAVORITES");
            TipsHUD_iPhone::showWithTips(reply["message"].stringValue(), TipsHUD_iPhone::kTipsTypeSuccess);
            NSNotificationCenter::defaultCenter().postNotificationName(kFavoritesDidChangeNotificationName);
        },
        [weakSelf](const NSError&) {
            // Nothing was changed ahead of the reply, so a failed request needs no undoing; only
            // the progress view is taken down.
            if (const auto self = weakSelf.lock()) self->dismissProgress();
        });
}

// Adding to the cart and buying.

void GoodsDetailViewController_iPhone::openSKUSheet(bool purchase) {
    // Shared by both ways of buying. Without a goods record or a shell view to hold the sheet,
    // nothing opens.
    if (!goodsDict_) return;
    const auto navigation = navigationController();
    const auto host = shellView();
    if (!host) return;
    auto sheet = make<GoodsSKUView_iPhone>(&GoodsSKUView_iPhone::initWithFrame,
                                           navigation ? navigation->view()->bounds() : host->bounds());
    sheet->setGoodsInfo(goodsDict_);
    // Exactly one of the two flags is set, and before the sheet is shown; a new sheet is made for
    // each opening, so no flag is left over from the last one.
    if (purchase) {
        sheet->setIsPurchaseNow(true);
    } else {
        sheet->setIsAddToShoppingCart(true);
    }
    host->addSubview(sheet);
    sheet->show();
}

void GoodsDetailViewController_iPhone::addToCarButtonAction(UIControl* /*sender*/) { openSKUSheet(false); }

void GoodsDetailViewController_iPhone::addToShopCart(GoodsInfoToTavioView_iPhone& /*view*/) { openSKUSheet(false); }

void GoodsDetailViewController_iPhone::purchaseButtonAction(UIControl* /*sender*/) {
    const auto delegate = AppDelegate::sharedAppDelegate();
    // Buying requires a login before the sheet opens, whereas the add-to-cart actions above open
    // it without asking.
    if (!delegate || !delegate->checkIsLoginAndShowLogin(true)) return;
    openSKUSheet(true);
}

void GoodsDetailViewController_iPhone::timeLimitShopping(GoodsInfoToTavioView_iPhone& /*view*/) { refreshData(); }

// The shop, customer service, the merchant's goods and coupons.

void GoodsDetailViewController_iPhone::enterShopList(GoodsMerchantInfoView_iPhone& /*view*/) { pushShopHomeController(); }

void GoodsDetailViewController_iPhone::pushShopHomeController() {
    const Value merchant = goodsDict_["merchant_info"];
    // Covers goods without a merchant as well as a goods record that has not been loaded.
    if (!merchant.isDictionary()) return;
    const int64_t merchantId = merchant["merchant_id"].longLongValue();
    const auto navigation = navigationController();
    if (!navigation) return;
    // Returning to a shop already in the stack keeps shop and goods screens from piling up. With
    // shop 7 below these goods, merchant 7 pops back to it, while merchant 9 gets a new screen on
    // top.
    for (const auto& screen : navigation->viewControllers()) {
        if (!screen->isKindOfClass("MerchantHomeViewController_iPhone")) continue;
        const auto* home = dynamic_cast<const MerchantHomeScreen*>(screen.get());
        if (home && home->merchantId() == merchantId) {
            navigation->popToViewController(screen, true);
            return;
        }
        // Only the first shop screen from the bottom of the stack is compared; if it shows another
        // merchant, the search ends and a new screen is pushed.
        break;
    }
    const auto home = makeScreenNamed("MerchantHomeViewController_iPhone");
    if (!home) return;
    // The merchant is set through the interface before the push, so the screen knows it by the
    // time it appears.
    if (auto* merchantHome = dynamic_cast<MerchantHomeScreen*>(home.get())) merchantHome->setMerchantId(merchantId);
    home->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(home, true);
}

void GoodsDetailViewController_iPhone::contactCustomerService(GoodsMerchantInfoView_iPhone& /*view*/) {
    contactCustomerServiceHandler();
}

void GoodsDetailViewController_iPhone::contactCustomerServiceHandler() {
    const auto navigation = navigationController();
    if (!navigation) return;
    auto service = CustomerServiceViewController_iPhone::sharedCustomerServiceController();
    // The service screen is shared across goods and bound to one goods id. For other goods it is
    // torn down and fetched again, because the local pointer would still refer to the old one; for
    // the same goods it is reused.
    if (service->goodsId() != goodsId_) {
        service->distoryViewController();
        service = CustomerServiceViewController_iPhone::sharedCustomerServiceController();
    }
    service->setGoodsId(goodsId_);
    service->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(service, true);
}

void GoodsDetailViewController_iPhone::didSelectedItemAtIndex(GoodsMerchantListView_iPhone& view, NSInteger index) {
    const Value goods = view.goodsInfo()["goods_data"];
    // The index comes from the section and is checked against the row that section holds now.
    // Testing for a negative first keeps the unsigned cast meaningful: with three goods, 0 to 2
    // pass.
    if (!goods.isArray() || index < 0 || static_cast<NSUInteger>(index) >= goods.count()) return;
    const Value entry = goods[static_cast<NSUInteger>(index)];
    // Opening goes through the page manager as a link of type "good", so this screen does not
    // build the next one itself.
    PageManager::sharedManager()->processSpecialLinkWithInfo(
        Value::dictionary({{"type", Value("good")}, {"goods_id", Value(static_cast<int64_t>(entry["goods_id"].longLongValue()))}}));
}

// Works as a toggle: the list is made at the first tap and kept, and a tap while it is showing
// closes it.
void GoodsDetailViewController_iPhone::didSelectedItemAtIndex(GoodsCouponInfoView_iPhone& view, NSInteger index) {
    const auto window = applicationWindow();
    if (!window) return;
    if (!takeCouponListView_) {
        takeCouponListView_ = make<TakeCouponListView_iPhone>(&TakeCouponListView_iPhone::initWithFrame, window->bounds());
        // Hidden from the start, so that the test below takes the first tap as an opening and not
        // as a closing.
        takeCouponListView_->setHidden(true);
        window->addSubview(takeCouponListView_);
    }
    if (!takeCouponListView_->isHidden()) {
        takeCouponListView_->dismiss();
        return;
    }
    const Value coupons = view.goodsInfo()["goods_coupon"];
    if (!coupons.isArray() || index < 0 || static_cast<NSUInteger>(index) >= coupons.count()) return;
    // The list gets every coupon of the row; the tapped index only chooses the entry whose
    // merchant id is used.
    takeCouponListView_->setDataSource(coupons);
    const Value entry = coupons[static_cast<NSUInteger>(index)];
    if (entry.isDictionary()) takeCouponListView_->setMerchantId(entry["merchantId"].longLongValue());
    // The kept list may no longer be in this window, so it is attached again when needed before
    // being shown.
    if (takeCouponListView_->superview() != window) window->addSubview(takeCouponListView_);
    takeCouponListView_->show();
}

// Calling the store.

void GoodsDetailViewController_iPhone::callTel(GoodsOtherInfoView_iPhone& /*view*/, const std::string& phoneNumber) {
    const auto alert = AlertView_iPhone::alertView();
    alert->setDelegate(std::weak_ptr<AlertView_iPhoneDelegate>(sharedAs<GoodsDetailViewController_iPhone>()));
    // The tag lets didDismissWithButtonIndex tell this alert from those the base class answers
    // for.
    alert->setTag(kCallAlertTag);
    const auto url = TelephoneAddress::URLOf(phoneNumber);
    if (url && UIApplication::sharedApplication()->canOpenURL(*url)) {
        // The localized "Call" text is used as a format and has to take the number as its one
        // argument.
        alert->setMessage(NSString::stringWithFormat(NSLocalizedString("Call"), phoneNumber));
        alert->addButtonWithTitle(NSLocalizedString("Cancel"));
        alert->addButtonWithTitle(NSLocalizedString("Confirm"));
        // Buttons are numbered in the order they were added, so 0 is "Cancel" and 1 is "Confirm",
        // the one that leads to the call.
        alert->setCancelButtonIndex(0);
    } else {
        alert->setMessage(NSLocalizedString("CanNotCallDirect"));
        alert->addButtonWithTitle(NSLocalizedString("Confirm"));
    }
    alert->show();
}

void GoodsDetailViewController_iPhone::didDismissWithButtonIndex(AlertView_iPhone& alertView, NSInteger buttonIndex) {
    if (alertView.tag() != kCallAlertTag) {
        BaseViewController_iPhone::didDismissWithButtonIndex(alertView, buttonIndex);
        return;
    }
    // The alert does not carry the number, so it is read again from the store record; an empty
    // record ends the matter here.
    if (buttonIndex == alertView.cancelButtonIndex() || storeDict_.count() == 0) return;
    const auto url = TelephoneAddress::URLOf(TelephoneAddress::dashedNumber(storeDict_["telephone"].stringValue()));
    // Asked again because the one-button alert, shown when calling is impossible, has the same tag
    // and also arrives here.
    if (url && UIApplication::sharedApplication()->canOpenURL(*url)) UIApplication::sharedApplication()->openURL(*url);
}
