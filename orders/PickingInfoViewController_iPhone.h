#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/BaseViewController_iPhone.h"
#include "orders/ItemPickerView_iPhoneDelegate.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "platform/uikit/UITextFieldDelegate.h"

class PickingInfoViewController_iPhoneDelegate;
class UIButton;
class UIControl;
class UITableView;
class UITextField;

// The self-pickup form: who collects the order (name, mobile) and where (a pickup point narrowed by
// store type, city and area). Save checks the input, keeps the record under "user_picking_info" for
// the next order and hands it to the delegate. The server's four lists run parallel by position;
// a position with no record on another level simply lists no points. Made with make(); main thread.
class PickingInfoViewController_iPhone : public BaseViewController_iPhone,
                                         public UITableViewDataSource,
                                         public UITableViewDelegate,
                                         public UITextFieldDelegate,
                                         public ItemPickerView_iPhoneDelegate {
public:
    static constexpr const char* kStoredInfoKey = "user_picking_info";

    void loadView() override;
    void viewDidLoad() override;

    const Value& pickingInfo() const { return pickingInfo_; }
    void setPickingInfo(const Value& info) { pickingInfo_ = info.isDictionary() ? info.mutableCopy() : Value(); }
    const std::string& storeCode() const { return storeCode_; }
    void setStoreCode(const std::string& code) { storeCode_ = code; }
    std::shared_ptr<PickingInfoViewController_iPhoneDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<PickingInfoViewController_iPhoneDelegate>& delegate) { delegate_ = delegate; }

    void saveButtonAction(UIControl& sender);
    void storeTypeButtonAction(UIControl& sender);
    void cityButtonAction(UIControl& sender);
    void areasButtonAction(UIControl& sender);

    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForFooterInSection(UITableView& tableView, NSInteger section) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    bool textFieldShouldReturn(UITextField& textField) override;
    void itemPickerViewDidSelect(ItemPickerView_iPhone& picker) override;

    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    const std::shared_ptr<UITextField>& pickingNameTextField() const { return pickingNameTextField_; }
    const std::shared_ptr<UITextField>& mobileTextField() const { return mobileTextField_; }
    const std::shared_ptr<UIButton>& storeTypeButton() const { return storeTypeButton_; }
    const std::shared_ptr<UIButton>& cityButton() const { return cityButton_; }
    const std::shared_ptr<UIButton>& areasButton() const { return areasButton_; }
    NSInteger currentSelectedIndex() const { return currentSelectedIndex_; }
    NSInteger pickerIndex() const { return pickerIndex_; }
    // The points listed under the current filters.
    std::vector<Value> currentPoints() const;

private:
    void loadList();
    void applyReply(const Value& reply);
    void openPicker(NSInteger level, const std::string& titleKey, const Value& items, const std::string& keyName,
                    NSInteger selected);
    void setFilterTitle(const std::shared_ptr<UIButton>& button, const std::string& title);
    // A level's list at the current positions, negatives counting as 0; nil when a position is gone.
    Value levelList(const std::string& key, NSInteger depth) const;
    std::shared_ptr<UITextField> makeField();

    std::shared_ptr<UITableView> tableView_;
    Value dataSource_ = Value::mutableDictionary();
    std::shared_ptr<UITextField> pickingNameTextField_;
    std::shared_ptr<UITextField> mobileTextField_;
    std::shared_ptr<UIButton> storeTypeButton_;
    std::shared_ptr<UIButton> cityButton_;
    std::shared_ptr<UIButton> areasButton_;
    NSInteger currentSelectedIndex_ = -1;
    NSInteger pickerIndex_ = 0;
    std::weak_ptr<PickingInfoViewController_iPhoneDelegate> delegate_;
    Value pickingInfo_;
    std::string storeCode_;
    // The rows of the two fields and the filter buttons, one each: a field or button has one superview,
    // so a second row made for the same place would take it away from the row on the screen.
    std::vector<std::shared_ptr<UITableViewCell>> formCells_;
};
