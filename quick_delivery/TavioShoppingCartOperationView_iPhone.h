#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KZLibraries/KZView.h"
#include "common/AlertView_iPhoneDelegate.h"
#include "common/MoneyAmount.h"
#include "common/QuickDeliveryCartBar.h"
#include "quick_delivery/TavioShoppingCartListViewDelegate_iPhone.h"

class KZLabel;
class TavioShoppingCartListView_iPhone;
class UIButton;
class UIControl;
class UILabel;

// The 50-point bar at the bottom of the quick-delivery screens: the cart button with its count
// badge, the total of the chosen goods (or, with an empty cart, the empty-cart text and the
// free-delivery threshold) and the settle button. One bar serves the whole process: it rides on
// whichever tab is current, owns the cart panel, mirrors the panel's selection and edit mode, and
// settles the chosen goods through the parcel split into order confirmation. Main thread only.
class TavioShoppingCartOperationView_iPhone : public KZView,
                                              public TavioShoppingCartListViewDelegate_iPhone,
                                              public AlertView_iPhoneDelegate,
                                              public QuickDeliveryCartBar {
public:
    static constexpr double kBarHeight = 50;
    static constexpr NSInteger kDeleteAlertTag = 88;

    // The one bar, made on first use below the screen's bottom edge, hidden, with its panel on the
    // current tab and the store cart loading.
    static std::shared_ptr<TavioShoppingCartOperationView_iPhone> shareShoppingCart();
    // Between tests: the bar and its panel go; the next shareShoppingCart() makes them anew.
    static void resetForTesting();

    void initWithFrame(CGRect frame) override;

    // The quick-delivery store whose cart the bar shows, whose code a settlement sends: the one store of
    // the mode in the whole app, as the quick-delivery homes choose it (every home follows the choice).
    std::string storeCode() const override { return storeCode_; }
    // The store chosen on a quick-delivery home, whose cart the bar then shows. At a change the cart
    // empties until a flush of the other stores' goods for the new store has taken them away.
    void setStoreCode(const std::string& storeCode);
    // Asks the service to take every other store's goods out of the cart, as a store is chosen (the
    // cart flush), and again for the new person's session at a sign-in or a sign-out, for the store
    // chosen. An answer of 200 tells every cart (userShoppingCartDidChangeNotificationName, with the
    // reply) and lists this one. A flush refused or failed is asked again, spaced (2 s, doubling to a
    // minute), and at once when another request of the carts is answered (a cart change told: the
    // service is there), until one answers, or another store or person makes it owed no more; never
    // while one is on its way.
    void flushCart(const std::string& storeCode);
    // A flush for that store has taken the other stores' goods away: the cart is listed.
    void cartFlushDidEnd(const std::string& storeCode);

    // Onto the current tab, rising 50 points in 0.23 s; the caller's block (shortening its content)
    // runs inside the same animation.
    void showWithAnimationBlock(std::function<void()> block) override;
    // Down and away, the panel closing; nothing at all (not even the block) when the bar is not showing.
    void hideWithAnimationBlock(std::function<void()> block) override;
    bool isShowing() const { return showing_; }

    void tavioShoppingCartListViewDidChange(TavioShoppingCartListView_iPhone& panel) override;
    void didPressEditAtEditMode(TavioShoppingCartListView_iPhone& panel, NSInteger editMode) override;
    void didDismissAtEditMode(TavioShoppingCartListView_iPhone& panel, NSInteger editMode) override;
    void tavioShoppingCartListViewMemberDidChange(TavioShoppingCartListView_iPhone& panel) override;
    void didDismissWithButtonIndex(AlertView_iPhone& alertView, NSInteger buttonIndex) override;

    void shoppingCartButtonAction(UIControl& sender);
    void settleButtonAction(UIControl& sender);
    // Badge, texts and buttons from the panel's goods, the selection and the edit mode.
    void checkOperationStatus();

    const std::shared_ptr<TavioShoppingCartListView_iPhone>& cartListView() const { return cartListView_; }
    const std::vector<std::string>& selectedList() const { return selectedList_; }
    NSInteger editMode() const { return editMode_; }
    const MoneyAmount& totalPrice() const { return totalPrice_; }
    const std::shared_ptr<UIButton>& shoppingCartButton() const { return shoppingCartButton_; }
    const std::shared_ptr<UILabel>& badgeLabel() const { return badgeLabel_; }
    const std::shared_ptr<KZLabel>& totalLabel() const { return totalLabel_; }
    const std::shared_ptr<UILabel>& priceLabel() const { return priceLabel_; }
    const std::shared_ptr<UIButton>& settleButton() const { return settleButton_; }

private:
    void showEmptyCart();
    void sizeTotalLabel();
    void submitGoodsCode(const std::string& goodsCode);
    void askFlush();
    void flushAnswered(const std::string& storeCode, NSUInteger attempt, bool cleared);
    void flushFellDue(NSUInteger attempt);

    std::string storeCode_;
    // The store whose flush is owed (none once one has cleared the cart), whether one is on its way,
    // and the spacing before the next after a failure. The flush on its way, or a failure's retry,
    // counts as attempt flushAttempt_; any other attempt (another store, another member) makes it void.
    std::string flushStoreCode_;
    bool flushAsked_ = false;
    double flushSpacing_ = 0;
    NSUInteger flushAttempt_ = 0;
    std::shared_ptr<TavioShoppingCartListView_iPhone> cartListView_;
    std::vector<std::string> selectedList_;
    NSInteger editMode_ = 0;
    bool showing_ = false;
    MoneyAmount totalPrice_;

    std::shared_ptr<UIButton> shoppingCartButton_;
    std::shared_ptr<UILabel> badgeLabel_;
    std::shared_ptr<KZLabel> totalLabel_;
    std::shared_ptr<UILabel> priceLabel_;
    std::shared_ptr<UIButton> settleButton_;
};
