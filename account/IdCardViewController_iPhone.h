#pragma once

#include <memory>
#include <optional>
#include <string>

#include "account/IdCardViewController_iPhoneDelegate.h"
#include "common/BaseViewController_iPhone.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIActionSheetDelegate.h"
#include "platform/uikit/UIImagePickerControllerDelegate.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "platform/uikit/UITextFieldDelegate.h"

class UIButton;
class UITableView;
class UITextField;

// Real-name verification: the member's full name, ID number and photos of both sides of the card. The
// photos go one at a time to the asset server, then name, number and the two photo addresses to the
// member service; on success name and number are remembered on this device for the user id and the
// delegate is told. The identity dictionary is the opener's: the photo addresses are filed into it as
// they arrive and taken out again once verified. Picked photos stay in memory until uploaded. Made
// with make(); main thread only.
class IdCardViewController_iPhone : public BaseViewController_iPhone,
                                    public UITableViewDataSource,
                                    public UITableViewDelegate,
                                    public UITextFieldDelegate,
                                    public UIActionSheetDelegate,
                                    public UIImagePickerControllerDelegate {
public:
    static constexpr NSInteger kSideNone = 0;
    static constexpr NSInteger kSideFront = 1;
    static constexpr NSInteger kSideBack = 2;
    static constexpr CGFloat kBottomBarHeight = 52;
    static constexpr CGFloat kSectionHeaderHeight = 35;
    static constexpr CGFloat kPhotoRowHeight = 155;
    static constexpr CGFloat kTipsFooterHeight = 140;

    ~IdCardViewController_iPhone() override;
    void viewDidLoad() override;

    const Value& idCardInfo() const { return idCardInfo_; }
    // A dictionary that is not mutable is copied; nothing becomes an empty one.
    void setIdCardInfo(const Value& idCardInfo);
    std::shared_ptr<IdCardViewController_iPhoneDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<IdCardViewController_iPhoneDelegate>& delegate) { delegate_ = delegate; }

    void photoButtonAction(UIControl& sender);
    void validateButtonAction(UIControl& sender);
    bool backButtonAction(UIControl* sender) override;
    // 0 the photo library, 1 the camera; refused with an alert where the phone does not allow it.
    void showImagePickerWithSourceType(NSInteger sourceType);
    // Enabled with both sides supplied, a name and an 18-character number.
    void updateValidateButtonState();
    bool isSideSupplied(NSInteger side) const;

    NSInteger numberOfSectionsInTableView(UITableView& tableView) override;
    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForFooterInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForFooterInSection(UITableView& tableView, NSInteger section) override;

    void textFieldDidEndEditing(UITextField& textField) override;
    bool textFieldShouldReturn(UITextField& textField) override;
    void didDismissWithButtonIndex(UIActionSheet& actionSheet, NSInteger buttonIndex) override;
    using BaseViewController_iPhone::didDismissWithButtonIndex;
    void didFinishPickingMediaWithInfo(UIImagePickerController& picker, const UIImagePickerMediaInfo& info) override;
    void imagePickerControllerDidCancel(UIImagePickerController& picker) override;

    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    const std::shared_ptr<UITextField>& nameTextField() const { return nameTextField_; }
    const std::shared_ptr<UITextField>& idCardTextField() const { return idCardTextField_; }
    const std::shared_ptr<UIButton>& validateButton() const { return validateButton_; }
    NSInteger selectedSide() const { return selectedSide_; }
    bool hasPendingPhoto(NSInteger side) const { return pendingPhoto(side).has_value(); }

private:
    std::optional<NSData>& pendingPhoto(NSInteger side) { return side == kSideFront ? frontPhoto_ : backPhoto_; }
    const std::optional<NSData>& pendingPhoto(NSInteger side) const { return side == kSideFront ? frontPhoto_ : backPhoto_; }
    static const char* addressKey(NSInteger side) { return side == kSideFront ? "id_photo_head" : "id_photo_tail"; }
    std::shared_ptr<UITextField> textField(const std::string& placeholderKey);
    // One pending photo per call, front first; with none left, the identity.
    void uploadIdCardPhoto(const std::string& name, const std::string& idNumber);
    void submitIdCardInfo(const std::string& name, const std::string& idNumber);
    void photoChanged();

    Value idCardInfo_ = Value::mutableDictionary();
    std::weak_ptr<IdCardViewController_iPhoneDelegate> delegate_;
    NSInteger selectedSide_ = kSideNone;
    std::optional<NSData> frontPhoto_;
    std::optional<NSData> backPhoto_;
    std::shared_ptr<UITableView> tableView_;
    std::shared_ptr<UITextField> nameTextField_;
    std::shared_ptr<UITextField> idCardTextField_;
    std::shared_ptr<UIButton> validateButton_;
};
