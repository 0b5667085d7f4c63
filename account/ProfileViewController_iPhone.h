#pragma once

#include <memory>
#include <string>

#include "account/IdCardViewController_iPhoneDelegate.h"
#include "account/NickNameViewController_iPhoneDelegate.h"
#include "account/ProfileScreen.h"
#include "common/AddressViewController_iPhoneDelegate.h"
#include "common/BaseViewController_iPhone.h"
#include "platform/uikit/UIActionSheetDelegate.h"
#include "platform/uikit/UIImagePickerControllerDelegate.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"

class KZImageView;
class UIImage;
class UITableView;

// The member's profile: avatar, nickname, gender, user name, real-name check, mailing address and, for
// password accounts, the password change. It edits the account tab's own dictionaries, so a save shows
// there too, and has the tab reload the profile on the way back when anything changed. Made with
// make(); main thread only.
class ProfileViewController_iPhone : public BaseViewController_iPhone,
                                     public ProfileScreen,
                                     public AddressViewController_iPhoneDelegate,
                                     public IdCardViewController_iPhoneDelegate,
                                     public UITableViewDataSource,
                                     public UITableViewDelegate,
                                     public UIActionSheetDelegate,
                                     public UIImagePickerControllerDelegate,
                                     public NickNameViewController_iPhoneDelegate {
public:
    static constexpr NSInteger kAvatarSheetTag = 20;
    static constexpr NSInteger kGenderSheetTag = 30;
    static constexpr double kAvatarSize = 50;

    void viewDidLoad() override;

    void setMemberData(const Value& memberData) override { memberData_ = memberData; }
    void setProfileData(const Value& profileData) override { profileData_ = profileData; }
    void setAuthData(const Value& authData) override { authData_ = authData; }
    void setAddressData(const Value& addressData) override { addressData_ = addressData; }
    const Value& profileData() const { return profileData_; }
    const Value& authData() const { return authData_; }

    // The identity the ID-card screen had accepted goes into the account tab's own dictionary.
    void didValidateWithName(IdCardViewController_iPhone& controller, const std::string& name, const std::string& idCardNo,
                             const std::string& frontPhotoUrl, const std::string& backPhotoUrl) override;

    // nickName empty and gender 0 mean unchanged; a picture is uploaded first.
    void saveProfile(const std::string& nickName, const std::shared_ptr<UIImage>& avatar, NSInteger gender);
    void uploadAvatar(const std::shared_ptr<UIImage>& avatar);
    // 0 the photo library, 1 the camera; refused with an alert where the phone does not allow it.
    void showImagePickerWithSourceType(NSInteger sourceType);
    void didFinishPickingMediaWithInfo(UIImagePickerController& picker, const UIImagePickerMediaInfo& info) override;
    void imagePickerControllerDidCancel(UIImagePickerController& picker) override;
    bool backButtonAction(UIControl* sender) override;
    // The list reports the default address, or nil: the row shows it (empty for nil) until the tab reloads.
    void didSelectAddressInfo(AddressListScreen& controller, const Value& addressInfo) override;

    void didModifyWithNickName(NickNameViewController_iPhone& controller, const std::string& nickName) override;
    void didDismissWithButtonIndex(UIActionSheet& actionSheet, NSInteger buttonIndex) override;
    using BaseViewController_iPhone::didDismissWithButtonIndex;

    NSInteger numberOfSectionsInTableView(UITableView& tableView) override;
    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForFooterInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForFooterInSection(UITableView& tableView, NSInteger section) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    const std::shared_ptr<KZImageView>& avatarView() const { return avatarView_; }
    bool isNeedRefresh() const { return isNeedRefresh_; }
    const std::string& avatarUrlString() const { return avatarUrlString_; }

private:
    void pushScreen(const std::shared_ptr<UIViewController>& screen);
    bool identityComplete() const;

    Value memberData_;
    Value profileData_;
    Value authData_;
    Value addressData_;
    std::shared_ptr<UITableView> tableView_;
    std::shared_ptr<KZImageView> avatarView_;
    std::string avatarUrlString_;
    bool isNeedRefresh_ = false;
};
