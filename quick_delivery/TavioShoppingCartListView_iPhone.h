#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "KZLibraries/KZView.h"
#include "common/MemberLoad.h"
#include "common/MoneyAmount.h"
#include "orders/PendingCartChanges.h"
#include "orders/ShoppingCartTableViewCell_iPhoneDelegate.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"

class TavioShoppingCartListViewDelegate_iPhone;
class UIButton;
class UIControl;
class UILabel;
class UITableView;

// The slide-up panel of the quick-delivery cart (the server cart of type "store") behind the floating
// cart bar, which makes the one panel and opens and closes it. It lists the goods of the cart's first
// group in cart rows; the user selects goods, changes quantities, deletes goods (a swipe, or the bar's
// Delete), switches an edit mode and opens a goods' detail. After every load and every close all
// goods that can be bought are selected. The panel reloads when the cart or the sign-in changes.
// Made with make(); main thread only.
class TavioShoppingCartListView_iPhone : public KZView,
                                         public UITableViewDataSource,
                                         public UITableViewDelegate,
                                         public ShoppingCartTableViewCell_iPhoneDelegate {
public:
    static constexpr const char* kCellIdentifier = "cartCellIdentifier";
    static constexpr double kMaxListHeight = 370;
    static constexpr double kTipsHeight = 40;

    ~TavioShoppingCartListView_iPhone() override;
    // The frame: the tab's content area above the cart bar.
    void initWithFrame(CGRect frame) override;

    // The goods of the first group of the last answer; nil when there are none.
    const Value& goodsDataSource() const { return goodsDataSource_; }
    void setGoodsDataSource(const Value& goods) { goodsDataSource_ = goods; }
    // The row keys of the selected goods.
    const std::vector<std::string>& selectedGoodsCodeList() const { return selectedGoodsCodeList_; }
    void setSelectedGoodsCodeList(std::vector<std::string> keys) { selectedGoodsCodeList_ = std::move(keys); }
    std::shared_ptr<TavioShoppingCartListViewDelegate_iPhone> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<TavioShoppingCartListViewDelegate_iPhone>& delegate) { delegate_ = delegate; }

    // Loads the store cart, unless a load is under way (a sign-in, a sign-out or a cart change
    // meanwhile loads it again once that load has ended) or the store's flush is awaited.
    void refreshData();
    // The quick-delivery store whose goods are listed and settled; at a change the panel empties and
    // lists that store's. A cart's groups need not name their store, so a group that names none is
    // listed only while the cart is known to hold nothing else: a flush for this store has answered
    // for the person signed in.
    // A group that names this store by its "merchant_code" is listed always, one that names another
    // never. Without a store the first group is listed.
    const std::string& storeCode() const { return storeCode_; }
    void setStoreCode(const std::string& storeCode);
    // A flush for that store is on its way or owed (none: the empty text): until it has ended, the
    // cart is not asked for that store, unless it is known to hold that store's goods alone already.
    void awaitCartFlush(const std::string& storeCode);
    // A flush for that store has taken the other stores' goods out of the cart.
    void cartFlushDidEnd(const std::string& storeCode);
    // Slides the list up over a dimmed background.
    void show();
    // Leaves edit mode, selects every goods that can be bought again and slides the list away.
    void dismiss();
    // Deletes these goods (row keys) from the server cart.
    void deleteCartItems(const std::vector<std::string>& keys);
    // "free_shipping_amount" of the last answer; -1 after a failed load.
    const MoneyAmount& amountForFreeFreight() const { return freeFreightAmount_; }
    // The rows, the section header, the list header and the tips strip: at most 370.
    double tableViewHeight() const;

    NSInteger editMode() const { return editMode_; }
    const std::string& merchantName() const { return merchantName_; }
    const std::string& tipsText() const { return tipsText_; }
    bool isLoading() const { return load_.isRunning(); }
    // Whether the row at this index shows its promotion lines expanded.
    bool isRowExpanded(NSInteger row) const;

    // The list.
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

    // The rows' reports.
    void didChangeQuantityAtIndexPath(ShoppingCartTableViewCell_iPhone& cell, const NSIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ShoppingCartTableViewCell_iPhone& cell, const NSIndexPath& indexPath) override;
    void didPressCouponExpandAtIndexPath(ShoppingCartTableViewCell_iPhone& cell, const NSIndexPath& indexPath) override;

    void selectAllButtonAction(UIControl& sender);
    void editButtonAction(UIControl& sender);
    void reloadButtonAction(UIControl& sender);

    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    const std::shared_ptr<UIView>& backgroundView() const { return backgroundView_; }
    const std::shared_ptr<UIView>& tipsView() const { return tipsView_; }
    const std::shared_ptr<UILabel>& tipsLabel() const { return tipsLabel_; }
    const std::shared_ptr<UIButton>& selectAllButton() const { return selectAllButton_; }
    const std::shared_ptr<UIButton>& editButton() const { return editButton_; }
    const std::shared_ptr<UILabel>& merchantNameLabel() const { return merchantNameLabel_; }

private:
    std::vector<Value> goods() const;
    // The first group of the cart that is this store's, by its name or by a flush (see storeCode).
    Value groupOfStore(const Value& cart) const;
    // The cart is not listed for this store before its flush ends.
    bool waitsForFlush() const;
    // A sign-in or a sign-out (member), or any other change of the cart.
    void cartDidChange(bool member);
    // The cart may hold another store's goods than those of the store it was flushed for.
    void forgetFlushedStore();
    Value goodsAtRow(NSInteger row) const;
    void selectEveryValidGoods();
    bool isSelected(const std::string& key) const;
    void updateEditButton();
    void updateSectionHeader();
    // The list on the panel's bottom edge at its height, the tips strip on the list's bottom edge.
    void placeList();
    void placeTipsStrip();
    void showTips(bool animated);
    void openGoodsDetail(const Value& goods);
    void tellChange();
    // The load is over, whatever its end; an owed reload is made.
    void endLoading();
    // Nothing of anybody's cart is shown, and the bar is told: the cart of a member who has left goes
    // before it is asked for again.
    void showNoCart();
    std::shared_ptr<UIView> emptyFooter();

    Value goodsDataSource_;
    std::vector<std::string> selectedGoodsCodeList_;
    std::weak_ptr<TavioShoppingCartListViewDelegate_iPhone> delegate_;
    NSInteger editMode_ = 0;
    MoneyAmount freeFreightAmount_ = MoneyAmount::fromCents(-100);
    std::string merchantName_;
    std::string tipsText_;
    std::map<NSInteger, bool> couponExpand_;
    MemberLoad load_;
    std::string storeCode_;
    // The store whose flush is awaited, and the store whose goods alone the cart is known to hold.
    std::string flushAwaited_;
    std::string flushedStore_;
    // Counts the changes of the store or of what is known of the cart, so that a cart asked for before
    // the last one is listed by the rules of then.
    NSInteger listingChanges_ = 0;
    // The quantity changes on their way, one for each row: a later change of the same goods and SKU
    // replaces the one still waiting, a change of another row does not.
    PendingCartChanges quantityOperations_;

    std::shared_ptr<UIView> backgroundView_;
    std::shared_ptr<UITableView> tableView_;
    std::shared_ptr<UIView> tipsView_;
    std::shared_ptr<UILabel> tipsLabel_;
    std::shared_ptr<UIView> sectionHeader_;
    std::shared_ptr<UIButton> selectAllButton_;
    std::shared_ptr<UILabel> merchantNameLabel_;
    std::shared_ptr<UIButton> editButton_;
};
