#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/AddressViewController_iPhoneDelegate.h"
#include "common/BaseViewController_iPhone.h"
#include "common/CouponPurchaseScreen.h"
#include "common/ManageAddressViewController_iPhoneDelegate.h"
#include "common/MoneyAmount.h"
#include "common/OrderConfirmScreen.h"
#include "common/TouchBlock.h"
#include "orders/DeliveryWayViewController_iPhoneDelegate.h"
#include "orders/InvoiceViewController_iPhoneDelegate.h"
#include "orders/OrderGoodsTableViewCell_iPhoneDelegate.h"
#include "orders/PickerSheetViewDelegate.h"
#include "orders/PickingInfoViewController_iPhoneDelegate.h"
#include "orders/UsedCouponListViewDelegate_iPhone.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIActionSheetDelegate.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "platform/uikit/UITextFieldDelegate.h"

class KZRequestOperation;
class UIButton;
class UIImageView;
class UILabel;
class UITableView;
class UITextField;
class UIView;
class UsedCouponListView_iPhone;

// Order confirmation, in one of two modes chosen by its opener.
//
// Goods: the merchant groups of a parcel split. The screen loads the member's default address, lets
// the user choose home delivery or self-pickup, an address or a pickup point, the day and two-hour
// slot of a store's goods, one coupon per group, an invoice and a remark, and an ID card when overseas
// goods are in the order; it asks for the freight of the place, shows each group's total and the
// order's, and submits the order. The created order replaces the screen by the cashier, or, for an
// overseas order the server split in several, by the cashier of split orders.
//
// Coupon: one paid coupon with a quantity stepper and its total; buying it replaces the screen by the
// cashier of a coupon order.
//
// Every amount is exact (MoneyAmount) and rounded half away from zero only where it is shown or sent.
// The address list and editor, the cashiers and the goods screen are opened by class name. Made with
// make(); main thread only.
//
// The screen, its table and the address loading live here; delivery choices in
// OrderConfirmViewController_iPhone+Delivery.cpp; freight, amounts, coupons, invoice and submission
// in +Amounts.cpp; the coupon purchase in +CouponPurchase.cpp.
class OrderConfirmViewController_iPhone : public BaseViewController_iPhone,
                                          public UITableViewDataSource,
                                          public UITableViewDelegate,
                                          public UITextFieldDelegate,
                                          public UIActionSheetDelegate,
                                          public AddressViewController_iPhoneDelegate,
                                          public OrderGoodsTableViewCell_iPhoneDelegate,
                                          public DeliveryWayViewController_iPhoneDelegate,
                                          public PickingInfoViewController_iPhoneDelegate,
                                          public InvoiceViewController_iPhoneDelegate,
                                          public PickerSheetViewDelegate,
                                          public ManageAddressViewController_iPhoneDelegate,
                                          public UsedCouponListViewDelegate_iPhone,
                                          public OrderConfirmScreen,
                                          public CouponPurchaseScreen {
public:
    static constexpr CGFloat kBarHeight = 49;
    static constexpr CGFloat kRowHeight = 44;
    static constexpr CGFloat kNoteRowHeight = 50;
    static constexpr CGFloat kNothing = 0.01;
    static constexpr CGFloat kSectionGap = 8;
    static constexpr CGFloat kTipHeaderHeight = 36;
    static constexpr CGFloat kAddressRowMinimum = 70;
    static constexpr CGFloat kIdCardRowHeight = 132;
    static constexpr CGFloat kLastFooterHeight = 25;
    static constexpr CGFloat kSubmitFooterHeight = 100;
    static constexpr NSInteger kDeliveryWaySheetTag = 99;
    // Delivery ways.
    static constexpr int64_t kHomeDelivery = 0;
    static constexpr int64_t kSelfDelivery = 1;
    // The stepper's parts, by tag.
    static constexpr NSInteger kMinusButtonTag = 100;
    static constexpr NSInteger kQuantityLabelTag = 101;
    static constexpr NSInteger kPlusButtonTag = 102;
    static constexpr NSInteger kCouponTotalLabelTag = 300;

    ~OrderConfirmViewController_iPhone() override;
    void init() override;
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // The merchant groups, each kept as a mutable copy, with the first coupon choice of each.
    const Value& dataSource() const { return dataSource_; }
    void setDataSource(const Value& dataSource) override;
    const std::string& tipsContent() const { return tipsContent_; }
    void setTipsContent(const std::string& tipsContent) override { tipsContent_ = tipsContent; }
    const Value& addressInfo() const { return addressInfo_; }
    void setAddressInfo(const Value& addressInfo);
    // A record switches the screen to buying that coupon; nil back to the goods order.
    const Value& couponInfo() const { return couponInfo_; }
    void setCouponInfo(const Value& couponInfo) override;

    bool backButtonAction(UIControl* sender) override;
    void callButtonAction(UIControl& sender);
    void didDismissWithButtonIndex(AlertView_iPhone& alertView, NSInteger buttonIndex) override;
    // Loads the member's addresses and keeps the default (or first) one.
    void refreshData();

    // Delivery choices (+Delivery).
    bool enableToSelfDelivery() const;
    std::string addressStrings() const;
    // At the server clock t: the labels of the three days offered, and the slots still open on the
    // first of them.
    Value storeGoodsSelectDaysAndTimes(double t) const;
    void updateStoreGoodsDeliveryTime(int64_t slotIndex, int64_t dayIndex);
    void changePaymentButtonStatus();
    std::shared_ptr<UIImageView> addressBorderImageView() const;
    void clickedButtonAtIndex(UIActionSheet& actionSheet, NSInteger buttonIndex) override;
    void didSelectRowAtPickerView(PickerSheetView& sheet, const std::vector<std::string>& selection) override;
    void PickerSheetViewDidDismiss(PickerSheetView& sheet) override;
    void didSelectAddressInfo(AddressListScreen& controller, const Value& addressInfo) override;
    void manageAddressViewControllerDidAddAddress(AddressEditorScreen& editor) override;
    void pickingInfoViewControllerDidConfirm(PickingInfoViewController_iPhone& controller) override;
    void deliveryWayViewControllerDidConfirm(DeliveryWayViewController_iPhone& controller) override;
    bool textFieldShouldReturn(UITextField& textField) override;
    void textFieldDidEndEditing(UITextField& textField) override;

    // Freight, amounts, coupons, invoice and submission (+Amounts).
    void updateTotalFreight();
    void updateTotalPrice();
    MoneyAmount totolPriceForMerchantWithGoodsItemInfo(const Value& group) const;
    Value submitCouponList();
    // "%ld_%@_%ld" of every goods, joined by ",".
    std::string goodsCode() const;
    void paymentButtonAction(UIControl& sender);
    void didSelectedCouponAtIndex(UsedCouponListView_iPhone& view, NSInteger index) override;
    void invoiceViewControllerDidConfirm(InvoiceViewController_iPhone& controller) override;

    // Buying a coupon (+CouponPurchase).
    void submitButtonAction(UIControl& sender);
    void minusButtonAction(UIControl& sender);
    void plusButtonAction(UIControl& sender);

    NSInteger numberOfSectionsInTableView(UITableView& tableView) override;
    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForFooterInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForFooterInSection(UITableView& tableView, NSInteger section) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    void keyboardWillShowFromRect(CGRect fromRect, CGRect toRect, double duration, NSInteger curve) override;
    void keyboardWillHideFromRect(CGRect fromRect, CGRect toRect, double duration, NSInteger curve) override;

    // What the screen holds, for whoever checks it.
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    const std::shared_ptr<UIView>& operationContainer() const { return operationContainer_; }
    const std::shared_ptr<UIButton>& paymentButton() const { return paymenButton_; }
    const std::shared_ptr<UILabel>& totalLabel() const { return totalLabel_; }
    const std::shared_ptr<UIView>& submitContainer() const { return submitContainer_; }
    const std::shared_ptr<UITextField>& nameTextField() const { return nameTextField_; }
    const std::shared_ptr<UITextField>& idNumberTextField() const { return idNumberTextField_; }
    const std::shared_ptr<UITextField>& remarkTextField() const { return remarkTextField_; }
    const std::shared_ptr<UsedCouponListView_iPhone>& usedCouponListView() const { return usedCouponListView_; }
    const Value& pickingInfo() const { return pickingInfo_; }
    int64_t deliveryWay() const { return deliveryWay_; }
    int64_t deliveryDay() const { return deliveryDay_; }
    int64_t deliveryDayOrNight() const { return deliveryDayOrNight_; }
    bool hasHaiTaoGoods() const { return hasHaiTaoGoods_; }
    bool hasStoreGoods() const { return hasStoreGoods_; }
    bool isAllStoreGoods() const { return isAllStoreGoods_; }
    bool saveNameAndId() const { return saveNameAndId_; }
    int64_t storeId() const { return storeId_; }
    const std::string& storeCode() const { return storeCode_; }
    const std::string& serviceTelephone() const { return serviceTelephone_; }
    double currentTimeInterval() const { return currentTimeInterval_; }
    const std::optional<NSDate>& storeGoodsDeliveryDate() const { return storeGoodsDeliveryDate_; }
    int64_t storeGoodsStartHour() const { return storeGoodsStartHour_; }
    int64_t storeGoodsEndHour() const { return storeGoodsEndHour_; }
    int64_t storeGoodsDayIndex() const { return storeGoodsDayIndex_; }
    int64_t storeGoodsTimeIndex() const { return storeGoodsTimeIndex_; }
    const MoneyAmount& totalFreight() const { return totalFreight_; }
    const Value& freightInfo() const { return freightInfo_; }
    const std::optional<std::string>& merchantFreight() const { return merchantFreight_; }
    int64_t isNeedInvoice() const { return isNeedInvoice_; }
    const std::string& invoiceTitle() const { return invoiceTitle_; }
    int64_t invoiceContentType() const { return invoiceContentType_; }
    bool isLoading() const { return isLoading_; }
    bool isBlockingTouches() const { return purchaseTouchBlock_.isHeld(); }

private:
    bool isCouponMode() const { return static_cast<bool>(couponInfo_); }
    NSInteger groupCount() const;
    // The group at a position of the list; nil past its end.
    Value groupAt(NSInteger index) const;
    static std::vector<Value> goodsOf(const Value& group);
    static bool hasCoupons(const Value& group);
    // The group's chosen coupon; nil when its position lies outside the list.
    static Value chosenCoupon(const Value& group);
    bool hasCallRow() const;
    // The place the order goes to: the pickup record for self-pickup, else the address record.
    const Value& placeInfo() const;
    void layoutForMode();
    void reloadAll();
    void takeServerClock();
    // The first open slot of the first listed day (or the held choice) once the clock is known.
    void chooseDeliveryTimeIfNone();
    void pushScreen(const std::shared_ptr<UIViewController>& screen);
    void handleOrderReply(const Value& reply, bool sentCoupons);
    void handlePurchaseReply(const Value& reply);

    // Rows.
    // Takes away what an earlier use of a reused row added, leaving the cell's own labels.
    static void clearContent(UITableViewCell& cell);
    std::shared_ptr<UITableViewCell> baseCell(UITableView& tableView, const std::string& identifier,
                                              UITableViewCellStyle style);
    std::shared_ptr<UITableViewCell> deliveryWayCell(UITableView& tableView);
    std::shared_ptr<UITableViewCell> addressCell(UITableView& tableView);
    std::shared_ptr<UITableViewCell> idCardCell(UITableView& tableView);
    std::shared_ptr<UITableViewCell> groupHeaderCell(UITableView& tableView, const Value& group);
    std::shared_ptr<UITableViewCell> overseasTipCell(UITableView& tableView, const Value& group);
    std::shared_ptr<UITableViewCell> goodsCell(UITableView& tableView, const Value& goods, const NSIndexPath& indexPath);
    std::shared_ptr<UITableViewCell> pickupNoteCell(UITableView& tableView);
    std::shared_ptr<UITableViewCell> couponCell(UITableView& tableView, const Value& group);
    std::shared_ptr<UITableViewCell> freightCell(UITableView& tableView, const Value& group);
    std::shared_ptr<UITableViewCell> groupTotalCell(UITableView& tableView, const Value& group);
    std::shared_ptr<UITableViewCell> invoiceCell(UITableView& tableView);
    std::shared_ptr<UITableViewCell> invoicePromptCell(UITableView& tableView);
    std::shared_ptr<UITableViewCell> remarkCell(UITableView& tableView);
    std::shared_ptr<UITableViewCell> callCell(UITableView& tableView);
    std::shared_ptr<UITableViewCell> blankCell(UITableView& tableView);
    std::shared_ptr<UITableViewCell> couponNameCell(UITableView& tableView);
    std::shared_ptr<UITableViewCell> couponQuantityCell(UITableView& tableView);
    std::shared_ptr<UITableViewCell> couponSummaryCell(UITableView& tableView);
    void didSelectGroupRow(const Value& group, NSInteger groupIndex, NSInteger row);
    void openDeliveryWayChoice();
    void openAddressChoice();
    void openCouponPicker(NSInteger groupIndex);
    void openInvoice();
    std::shared_ptr<UITextField> makeIdField();
    std::shared_ptr<UITextField> makeRemarkField(CGRect frame);

    std::shared_ptr<UITableView> tableView_;
    Value pickingInfo_;
    std::shared_ptr<UITextField> nameTextField_;
    std::shared_ptr<UITextField> idNumberTextField_;
    std::shared_ptr<UITextField> remarkTextField_;
    std::shared_ptr<UIView> operationContainer_;
    std::shared_ptr<UIButton> paymenButton_;
    std::shared_ptr<UILabel> totalLabel_;
    bool isLoading_ = false;
    double currentTimeInterval_ = -1.0;
    int64_t deliveryWay_ = kHomeDelivery;
    int64_t deliveryDay_ = 1;
    int64_t deliveryDayOrNight_ = 1;
    int64_t isNeedInvoice_ = 0;
    std::string invoiceTitle_;
    int64_t invoiceContentType_ = 0;
    MoneyAmount totalFreight_;
    Value freightInfo_;
    std::optional<std::string> merchantFreight_;
    std::shared_ptr<KZRequestOperation> freightOperation_;
    bool hasHaiTaoGoods_ = false;
    bool hasStoreGoods_ = false;
    bool isAllStoreGoods_ = true;
    bool saveNameAndId_ = false;
    int64_t storeId_ = 0;
    std::string storeCode_;
    std::optional<NSDate> storeGoodsDeliveryDate_;
    int64_t storeGoodsStartHour_ = 0;
    int64_t storeGoodsEndHour_ = 0;
    int64_t storeGoodsDayIndex_ = 0;
    int64_t storeGoodsTimeIndex_ = 0;
    std::shared_ptr<UIView> submitContainer_;
    std::string serviceTelephone_;
    std::shared_ptr<UsedCouponListView_iPhone> usedCouponListView_;
    Value dataSource_;
    std::string tipsContent_;
    Value addressInfo_;
    Value couponInfo_;
    // Held from the tap on submit until the purchase's reply or failure, and no longer than the screen.
    TouchBlock purchaseTouchBlock_;
};
