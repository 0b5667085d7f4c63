#pragma once

#include <memory>

#include "common/BaseViewController_iPhone.h"
#include "goods/GoodsInfoTableViewCell_iPhoneDelegate.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"

class UIButton;
class UINavigationController;
class UITableView;

// The page after a goods order was paid: a picture, "paid", a button to the orders waiting for
// delivery and one to go on shopping, and room for suggested goods in rows of two tiles. It has no
// way back: no back button and no swipe. Made with make(); main thread only.
class PaymentSucceedViewController_iPhone : public BaseViewController_iPhone,
                                            public UITableViewDataSource,
                                            public UITableViewDelegate,
                                            public GoodsInfoTableViewCell_iPhoneDelegate {
public:
    static constexpr const char* kGoodsCellIdentifier = "paymentGoodsCellIdentifier";
    static constexpr CGFloat kHeaderHeight = 290;
    static constexpr CGFloat kHeaderHeightWithGoods = 326;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Asks for suggested goods; on an answer they fill the page.
    void refreshData();
    void orderButtonAction(UIControl& sender);
    void shoppingButtonAction(UIControl& sender);
    // The sender's tag is the goods' index in the suggestions.
    void addToCartButtonAction(UIControl& sender);
    bool backButtonAction(UIControl* sender) override;
    // Refuses the swipe back.
    bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override;

    void didSelectGoodsWithData(GoodsInfoTableViewCell_iPhone& cell, const Value& goodsData) override;

    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForFooterInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForFooterInSection(UITableView& tableView, NSInteger section) override;

    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    const Value& dataSource() const { return dataSource_; }

private:
    // A new order list with the orders waiting for delivery, pushed onto the stack.
    static void pushOrderList(const std::shared_ptr<UINavigationController>& navigation);

    std::shared_ptr<UITableView> tableView_;
    Value dataSource_;
};
