#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/BaseViewController_iPhone.h"
#include "common/TouchBlock.h"
#include "orders/InvoiceViewController_iPhoneDelegate.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "platform/uikit/UITextFieldDelegate.h"

class UIButton;
class UISwitch;
class UITableView;
class UITextField;

// The invoice form of order confirmation: whether an invoice is wanted, its title and the kind of
// content printed on it. An accepted invoice is remembered for the next order in the standard user
// defaults; leaving by Confirm or back always reports to the delegate. The Confirm bar slides in
// while an invoice is wanted; the application takes no touches while it moves, a block of the form's
// own that ends on every path. Made with make(); main thread only.
class InvoiceViewController_iPhone : public BaseViewController_iPhone,
                                     public UITableViewDataSource,
                                     public UITableViewDelegate,
                                     public UITextFieldDelegate {
public:
    static constexpr NSInteger kContentTypeCount = 10;
    static constexpr NSInteger kRadioButtonTag = 100;
    static constexpr CGFloat kBarHeight = 49;

    void viewDidLoad() override;

    bool isNeedInvoice() const { return isNeedInvoice_; }
    void setIsNeedInvoice(bool isNeedInvoice) { isNeedInvoice_ = isNeedInvoice; }
    std::shared_ptr<InvoiceViewController_iPhoneDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<InvoiceViewController_iPhoneDelegate>& delegate) { delegate_ = delegate; }

    // The localisation key of a content type, 1 to 10; empty outside.
    static std::string contentTypeKey(NSInteger type);

    void needInvoiceValueChanged(UIControl& sender);
    void contentButtonAction(UIControl& sender);
    void confirmButtonAction(UIControl& sender);
    bool backButtonAction(UIControl* sender) override;
    void autoShowConfirmButton();
    bool textFieldShouldReturn(UITextField& textField) override;
    void keyboardWillShowFromRect(CGRect fromRect, CGRect toRect, double duration, NSInteger curve) override;
    void keyboardWillHideFromRect(CGRect fromRect, CGRect toRect, double duration, NSInteger curve) override;

    NSInteger numberOfSectionsInTableView(UITableView& tableView) override;
    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForFooterInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForFooterInSection(UITableView& tableView, NSInteger section) override;

    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    const std::shared_ptr<UISwitch>& needInvoiceSwitch() const { return needInvoiceSwitch_; }
    const std::shared_ptr<UITextField>& invoiceTitleTextField() const { return invoiceTitleTextField_; }
    int64_t invoiceContentType() const { return invoiceContentType_; }
    const std::shared_ptr<UIView>& operationContainer() const { return operationContainer_; }
    bool isBlockingTouches() const { return barTouchBlock_.isHeld(); }

private:
    // Stores the accepted invoice with the trimmed title.
    void storeInvoice(const std::string& title);
    void finish(bool animated);

    std::shared_ptr<UITableView> tableView_;
    std::shared_ptr<UISwitch> needInvoiceSwitch_;
    std::shared_ptr<UITextField> invoiceTitleTextField_;
    int64_t invoiceContentType_ = 1;
    std::shared_ptr<UIView> operationContainer_;
    bool isNeedInvoice_ = false;
    std::weak_ptr<InvoiceViewController_iPhoneDelegate> delegate_;
    TouchBlock barTouchBlock_;
    // The number of the bar's latest move: only its end lifts the block.
    uint64_t barMoves_ = 0;
};
