#pragma once

#include <memory>
#include <string>

#include "account/StreetViewController_iPhoneDelegate.h"
#include "common/AddressEditorScreen.h"
#include "common/AreaPickerView_iPhoneDelegate.h"
#include "common/BaseViewController_iPhone.h"
#include "common/ManageAddressViewController_iPhoneDelegate.h"
#include "common/TouchBlock.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "platform/uikit/UITextFieldDelegate.h"
#include "platform/uikit/UITextViewDelegate.h"

class NSTimer;
class UITableView;
class UITextField;
class UITextView;

// The form that adds a mailing address or edits one: consignee, mobile number, the province, city and
// district from the area picker (or, inside a store's delivery area, a street from the street search),
// and the rest of the address. A valid form is sent; on success the opener hears of it and the screen
// goes back after its tip, touches held meanwhile. Made with make(); main thread only.
class ManageAddressViewController_iPhone : public BaseViewController_iPhone,
                                           public AddressEditorScreen,
                                           public UITableViewDataSource,
                                           public UITableViewDelegate,
                                           public UITextFieldDelegate,
                                           public UITextViewDelegate,
                                           public AreaPickerView_iPhoneDelegate,
                                           public StreetViewController_iPhoneDelegate {
public:
    static constexpr CGFloat kFieldRowHeight = 45;
    static constexpr CGFloat kDetailRowHeight = 80;
    static constexpr double kFocusDelay = 0.3;
    static constexpr double kSuccessDelay = 2;

    ~ManageAddressViewController_iPhone() override;
    void loadView() override;
    void viewDidLoad() override;

    Value addressInfo() const override { return addressInfo_; }
    // Keeps a mutable copy and rebuilds the area choice from the record's three name and code pairs.
    void setAddressInfo(const Value& addressInfo) override;
    bool isEditMode() const { return isEditMode_; }
    void setIsEditMode(bool isEditMode) override { isEditMode_ = isEditMode; }
    const std::string& storeCode() const { return storeCode_; }
    void setStoreCode(const std::string& storeCode) override { storeCode_ = storeCode; }
    std::shared_ptr<ManageAddressViewController_iPhoneDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<ManageAddressViewController_iPhoneDelegate>& delegate) override {
        delegate_ = delegate;
    }

    // Today's stored copy when there is a usable one, else the service's.
    void loadProvinceList();
    // The area picker on the province list, or the list loaded first.
    void showAreaPicker();
    // Validates the form, then adds or edits.
    void saveButtonAction(UIControl* sender);
    bool backButtonAction(UIControl* sender) override;

    void didPickItemsWithResult(AreaPickerView_iPhone& picker, const Value& result) override;
    void didSelectStreetInfo(StreetViewController_iPhone& controller, const Value& streetInfo) override;

    bool textFieldShouldBeginEditing(UITextField& textField) override;
    void textFieldDidBeginEditing(UITextField& textField) override;
    bool textFieldShouldReturn(UITextField& textField) override;
    void textViewDidBeginEditing(UITextView& textView) override;
    bool shouldChangeTextInRange(UITextView& textView, NSRange range, const std::string& replacementText) override;
    void textViewDidChange(UITextView& textView) override;
    void keyboardWillShowFromRect(CGRect fromRect, CGRect toRect, double duration, NSInteger curve) override;
    void keyboardWillHideFromRect(CGRect fromRect, CGRect toRect, double duration, NSInteger curve) override;

    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForFooterInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForFooterInSection(UITableView& tableView, NSInteger section) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

    const Value& areaInfo() const { return areaInfo_; }
    const Value& provinceList() const { return provinceList_; }
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    const std::shared_ptr<UITextField>& nameTextField() const { return nameTextField_; }
    const std::shared_ptr<UITextField>& mobileTextField() const { return mobileTextField_; }
    const std::shared_ptr<UITextField>& areaTextField() const { return areaTextField_; }
    const std::shared_ptr<UITextField>& streetTextField() const { return streetTextField_; }
    const std::shared_ptr<UITextView>& detailTextView() const { return detailTextView_; }
    bool isHoldingTouches() const { return saveBlock_.isHeld(); }

private:
    bool hasStoreCode() const { return !storeCode_.empty(); }
    // The row's control; rows are numbered as shown (the street row only with a store code).
    std::shared_ptr<UIView> controlForRow(NSInteger row) const;
    NSInteger rowOfControl(const UIView& control) const;
    // 0.3 s later (an earlier schedule dropped) the control's row is brought into view and it takes
    // the keyboard.
    void scheduleFocus(const std::shared_ptr<UIView>& control);
    void showAreaText();
    void centreDetailText();
    void saveSucceeded(const Value& reply);

    Value addressInfo_;
    bool isEditMode_ = false;
    std::string storeCode_;
    std::weak_ptr<ManageAddressViewController_iPhoneDelegate> delegate_;
    Value areaInfo_;
    Value provinceList_;
    std::shared_ptr<UITableView> tableView_;
    std::shared_ptr<UITextField> nameTextField_;
    std::shared_ptr<UITextField> mobileTextField_;
    std::shared_ptr<UITextField> areaTextField_;
    std::shared_ptr<UITextField> streetTextField_;
    std::shared_ptr<UITextView> detailTextView_;
    std::shared_ptr<NSTimer> focusTimer_;
    TouchBlock saveBlock_;
};
