#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "KZLibraries/KZScrollViewDelegate.h"
#include "common/BaseViewController_iPhone.h"
#include "common/MemberLoad.h"
#include "common/MoneyAmount.h"
#include "orders/GoodsSKUView_iPhoneDelegate.h"
#include "orders/PendingCartChanges.h"
#include "orders/ShoppingCartTableViewCell_iPhoneDelegate.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"

class NSNotification;
class TakeCouponListView_iPhone;
class UIButton;
class UIControl;
class UILabel;
class UITableView;

// The mall cart: the signed-in user's server cart grouped by merchant or store, each group a header
// row (radio, name, coupons to take), its goods rows and a total row; a bottom bar with select all,
// the totals and the settle (or delete) button; a strip of the server's tips. Settling splits the
// selection into parcels and opens order confirmation with them. Signed out it still shows what the
// server answers for no user; only settling asks for sign-in. Made with make(); main thread only.
class ShoppingCartViewController_iPhone : public BaseViewController_iPhone,
                                          public UITableViewDataSource,
                                          public UITableViewDelegate,
                                          public KZScrollViewDelegate,
                                          public ShoppingCartTableViewCell_iPhoneDelegate,
                                          public GoodsSKUView_iPhoneDelegate {
public:
    static constexpr NSInteger kDeleteAlertTag = 88;
    static constexpr double kBarHeight = 49;
    static constexpr double kTipsHeight = 40;

    ~ShoppingCartViewController_iPhone() override;
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Loads the cart, unless a load is under way (a sign-in, a sign-out or a cart change meanwhile is
    // made once that load has ended).
    void refreshData();
    void updateEditButton();
    void layoutOperationContainer();
    // Writes back the effective quantities of the selected goods and shows the totals.
    void checkOperationStatus();
    void modifyQuantities(int64_t goodsId, const std::string& skuCode, NSInteger quantity);
    void deleteCartItems(const std::vector<std::string>& keys);

    bool backButtonAction(UIControl* sender) override;
    void editAllButtonAction(UIControl& sender);
    void lookAroundButtonAction(UIControl& sender);
    void selectAllButtonAction(UIControl& sender);
    void settleButtonAction(UIControl& sender);
    void chooseButtonAction(UIControl& sender);
    void takeCouponButtonAction(UIControl& sender);

    void userShoppingCartDidChange(const NSNotification& notification);
    void applicationLoginStateDidChange(const NSNotification& notification);

    // The table.
    NSInteger numberOfSectionsInTableView(UITableView& tableView) override;
    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<bool> canEditRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    void commitEditingStyle(UITableView& tableView, UITableViewCellEditingStyle style, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForFooterInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForFooterInSection(UITableView& tableView, NSInteger section) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

    // The pull-down refresh reloads the cart; scrolling keeps the tips strip on the bar.
    std::optional<bool> scrollViewIsLoading(UIScrollView& scrollView) override;
    void scrollViewDidRefresh(UIScrollView& scrollView) override;
    void scrollViewDidScroll(UIScrollView& scrollView) override;
    void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) override;
    // The swipe back starts only in the table's left half, leaving the right to the rows' delete swipe.
    bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override;

    // The rows' reports.
    void didChangeQuantityAtIndexPath(ShoppingCartTableViewCell_iPhone& cell, const NSIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ShoppingCartTableViewCell_iPhone& cell, const NSIndexPath& indexPath) override;
    void didPressImageAtIndexPath(ShoppingCartTableViewCell_iPhone& cell, const NSIndexPath& indexPath) override;
    void didPressSpecificationAtIndexPath(ShoppingCartTableViewCell_iPhone& cell, const NSIndexPath& indexPath) override;
    void didPressEditAtIndexPath(ShoppingCartTableViewCell_iPhone& cell, const NSIndexPath& indexPath) override;
    void didPressCouponExpandAtIndexPath(ShoppingCartTableViewCell_iPhone& cell, const NSIndexPath& indexPath) override;
    // The SKU chooser's choice.
    void goodsSKUViewDidConfirmOperation(GoodsSKUView_iPhone& sheet) override;
    // The delete confirmation.
    void didDismissWithButtonIndex(AlertView_iPhone& alertView, NSInteger buttonIndex) override;

    const Value& dataSource() const { return dataSource_; }
    const std::vector<std::string>& selectedCodeList() const { return selectedCodeList_; }
    const std::vector<std::string>& modifiedCodeList() const { return modifiedCodeList_; }
    bool isLoading() const { return load_.isRunning(); }
    bool isEditAllMode() const { return isEditAllMode_; }
    bool isNeedRefresh() const { return isNeedRefresh_; }
    bool isCouponExpanded(NSInteger section, NSInteger row) const;
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    const std::shared_ptr<UIView>& operationContainer() const { return operationContainer_; }
    const std::shared_ptr<UIButton>& selectAllButton() const { return selectAllButton_; }
    const std::shared_ptr<UILabel>& totalLabel() const { return totalLabel_; }
    const std::shared_ptr<UILabel>& remarkLabel() const { return remarkLabel_; }
    const std::shared_ptr<UIButton>& settleButton() const { return settleButton_; }
    const std::shared_ptr<UILabel>& tipsLabel() const { return tipsLabel_; }
    const std::shared_ptr<UIView>& tipsView() const { return tipsView_; }
    const std::shared_ptr<TakeCouponListView_iPhone>& couponListView() const { return couponListView_; }

private:
    std::vector<Value> groups() const;
    std::vector<Value> goodsOfGroup(const Value& group) const;
    Value groupAt(NSInteger section) const;
    Value goodsAt(NSInteger section, NSInteger row) const;
    bool isSelected(const std::string& key) const;
    void toggle(std::vector<std::string>& list, const std::string& key);
    void addOnce(std::vector<std::string>& list, const std::string& key);
    void removeKey(std::vector<std::string>& list, const std::string& key);
    void showTips();
    void pinTipsStrip();
    void openGoodsDetail(const Value& goods);
    void openConfirmation(const Value& reply);
    void changeSku(const Value& goods, const std::string& oldKey, const std::string& skuCode, NSInteger quantity);
    std::shared_ptr<UITableViewCell> headerCell(UITableView& tableView, NSInteger section);
    std::shared_ptr<UITableViewCell> totalCell(UITableView& tableView, NSInteger section);
    std::shared_ptr<UIView> emptyFooter();
    // The load is over, whatever its end: the table shows and an owed reload is made.
    void endLoading();
    // Nothing of anybody's cart is shown: the cart of a member who has left goes before it is asked
    // for again.
    void showNoCart();
    std::weak_ptr<ShoppingCartViewController_iPhone> weakSelf();

    std::shared_ptr<UITableView> tableView_;
    Value dataSource_;
    std::vector<std::string> selectedCodeList_;
    std::vector<std::string> modifiedCodeList_;
    // Keyed by section and row, so a group of any size keeps each row's own flag.
    std::map<std::pair<NSInteger, NSInteger>, bool> couponExpandInfo_;
    std::shared_ptr<UIView> operationContainer_;
    std::shared_ptr<UIButton> selectAllButton_;
    std::shared_ptr<UILabel> totalTitleLabel_;
    std::shared_ptr<UILabel> totalLabel_;
    std::shared_ptr<UILabel> remarkLabel_;
    std::shared_ptr<UIButton> settleButton_;
    MemberLoad load_;
    bool isEditAllMode_ = false;
    bool isNeedRefresh_ = false;
    // The quantity changes and SKU-change adds on their way, one for each row: a later change of
    // the same goods and SKU replaces the one still waiting, a change of another row does not.
    PendingCartChanges modifyOperations_;
    std::shared_ptr<UIView> tipsView_;
    std::shared_ptr<UILabel> tipsLabel_;
    std::string tipsText_;
    std::shared_ptr<TakeCouponListView_iPhone> couponListView_;
    // The goods record the open SKU chooser works on: the record itself, not its position, since a
    // reload may move or drop it while the chooser is open.
    Value skuGoods_;
};
