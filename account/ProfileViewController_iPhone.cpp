/*
 * Shows the member's profile as a grouped table and sends its edits to the server. Rows are drawn
 * from four dictionaries; a tap opens an action sheet or pushes another screen, and the answer
 * returns through a delegate method. Nickname, gender and avatar changes meet in saveProfile,
 * which writes to the dictionary after the server has accepted them, while identity and address
 * results are written straight in. An avatar takes two requests: uploadAvatar obtains a URL, keeps
 * it in avatarUrlString_ and calls saveProfile again. Accepted changes set isNeedRefresh_, which
 * backButtonAction reads before it leaves.
 */
#include "account/ProfileViewController_iPhone.h"

#include <algorithm>

#include "KZLibraries/KZImageView.h"
#include "account/AccountTableViewCell_iPhone.h"
#include "account/AccountViewController_iPhone.h"
#include "account/IdCardViewController_iPhone.h"
#include "account/LoginFormControls.h"
#include "account/ModifyPasswordViewController_iPhone.h"
#include "account/NickNameViewController_iPhone.h"
#include "account/PhotoPicking.h"
#include "account/ProfileApi.h"
#include "account/SessionRecord.h"
#include "common/AddressListScreen.h"
#include "common/AlertView_iPhone.h"
#include "common/ProgressHUD_iPhone.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "common/UIBarButtonItem+Addition.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIImagePickerController.h"
#include "platform/uikit/UIImagePickerMediaInfo.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCellContentView.h"

namespace {

// Runs during static initialisation, so the class can be made from its name before other code
// refers to the type. The constant exists for that side effect and its value is not read here.
[[maybe_unused]] const bool registered = Class::registerClass<ProfileViewController_iPhone>("ProfileViewController_iPhone");

// Strings and numbers give their text, and anything else, such as a missing key or a nested
// dictionary, gives an empty string. The rows and checks below rely on this to treat absent and
// empty fields alike.
std::string textOf(const Value& value) { return value.isString() || value.isNumber() ? value.stringValue() : std::string(); }

// The zero frame is enough because the table sizes headers and footers from the height methods;
// the view is there to leave the gaps transparent.
std::shared_ptr<UIView> clearView() {
    auto view = make<UIView>(&UIView::initWithFrame, CGRectZero);
    view->setBackgroundColor(UIColor::clearColor());
    return view;
}

// Gender is 1 or 2 when stated. Any other number, including the 0 that saveProfile uses for
// unchanged, reads as undisclosed.
std::string genderText(NSInteger gender) {
    if (gender == 1) return NSLocalizedString("Male");
    if (gender == 2) return NSLocalizedString("Female");
    return NSLocalizedString("Secrecy");
}

}  // namespace

void ProfileViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    const auto self = sharedAs<ProfileViewController_iPhone>();
    setTitle(NSLocalizedString("AccountProfile"));
    navigationItem()->setLeftBarButtonItem(Addition::backButtonWithTarget(self, LoginFormControls::backAction(self)));
    // Later code calls setObject on these values, so each one must be a dictionary before the
    // table or a delegate uses it. One that was handed in as a dictionary is kept as it is, which
    // preserves the sharing with the account tab; a replacement made here belongs to this screen
    // alone.
    for (Value* data : {&memberData_, &profileData_, &authData_, &addressData_})
        if (!data->isDictionary()) *data = Value::mutableDictionary();

    tableView_ = make<UITableView>(&UITableView::initWithFrameStyle, view()->bounds(), UITableViewStyle::Grouped);
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::SingleLine);
    tableView_->setSeparatorColor(StyleGuide_iPhone::highlightedLightTextColor());
    tableView_->setBackgroundColor(UIColor::clearColor());
    tableView_->setDataSource(self);
    tableView_->setDelegate(self);
    view()->addSubview(tableView_);

    // A single avatar view lives as long as the screen and is placed in its cell later, so a
    // picked picture can be set on it directly without looking for the cell. It has to exist
    // before the table asks for the first row, which uses it without a null check.
    avatarView_ = make<KZImageView>(&UIView::initWithFrame, CGRectMake(0, 0, kAvatarSize, kAvatarSize));
    // Half the side as corner radius turns the 50-point square into a circle of radius 25;
    // clipping is what makes the image follow that outline.
    avatarView_->layer()->setCornerRadius(kAvatarSize / 2);
    avatarView_->setClipsToBounds(true);
    avatarView_->setBeforeContentMode(UIViewContentMode::ScaleAspectFit);
    avatarView_->setEndContentMode(UIViewContentMode::ScaleAspectFill);
    avatarView_->setImage(UIImage::imageNamed("image_user_head_default"));
}

NSInteger ProfileViewController_iPhone::numberOfSectionsInTableView(UITableView& /*tableView*/) {
    // Login type 1 adds the third section, which holds the password change. The row, height and
    // tap code recognise that section by index 2, so a new section placed before it means changing
    // them too.
    return SessionRecord::loginType() == 1 ? 3 : 2;
}

NSInteger ProfileViewController_iPhone::numberOfRowsInSection(UITableView& /*tableView*/, NSInteger section) {
    return section == 0 ? 4 : section == 1 ? 2 : 1;
}

// The identity counts as complete when both photo addresses, the number and the name are all
// non-empty. A single gap makes the row ask for validation and makes the ID-card screen start with
// an empty dictionary.
bool ProfileViewController_iPhone::identityComplete() const {
    return !textOf(authData_["id_photo_head"]).empty() && !textOf(authData_["id_photo_tail"]).empty() &&
           !textOf(authData_["idno"]).empty() && !textOf(authData_["full_name"]).empty();
}

std::shared_ptr<UITableViewCell> ProfileViewController_iPhone::cellForRowAtIndexPath(UITableView& tableView,
                                                                                    const NSIndexPath& indexPath) {
    const NSInteger section = indexPath.section();
    const NSInteger row = indexPath.row();
    // Each position has its own identifier, such as profileCellIdentifier_1_0 for the real-name
    // row, so a reused cell returns to the same row. That is why the user-name row can switch off
    // its arrow and selection style without other rows having to restore them.
    const std::string identifier =
        NSString::stringWithFormat("profileCellIdentifier_%ld_%ld", Value(section), Value(row));
    auto cell = std::dynamic_pointer_cast<AccountTableViewCell_iPhone>(tableView.dequeueReusableCellWithIdentifier(identifier));
    if (!cell) {
        cell = make<AccountTableViewCell_iPhone>(&AccountTableViewCell_iPhone::initWithStyle, UITableViewCellStyle::Default,
                                                 identifier);
        cell->setSelectionStyle(UITableViewCellSelectionStyle::Gray);
    }
    // Colour and font are set again on each pass because a reused cell keeps its old look. Without
    // this the real-name row would stay red after the identity had been completed.
    cell->setItemSubTitleColor(StyleGuide_iPhone::highlightedDarkTextColor());
    cell->setItemSubTitleFont(StyleGuide_iPhone::summaryFontStyle());
    std::string icon;
    std::string title;
    std::string subtitle;
    if (section == 0) {
        static constexpr const char* kIcons[] = {"icon_personal_head", "icon_personal_nickname", "icon_personal_sex",
                                                 "icon_personal_user"};
        static constexpr const char* kTitles[] = {"Avatar", "NickName", "Gender", "UserName"};
        // Clamping keeps the index inside the four-entry arrays; icon and title share the row
        // number, so both arrays must stay in the same order.
        icon = kIcons[std::clamp<NSInteger>(row, 0, 3)];
        title = kTitles[std::clamp<NSInteger>(row, 0, 3)];
        if (row == 0) {
            const CGRect content = cell->contentView()->bounds();
            // Sits 15 points from the right edge and centred in the 60-point row: with a content
            // width of 320, x is 320 - 15 - 50 = 255 and y is (60 - 50) / 2 = 5. The flexible left
            // margin keeps the right-hand gap when the cell is resized.
            avatarView_->setFrame(CGRectMake(content.size.width - 15 - kAvatarSize, (60 - kAvatarSize) / 2,
                                             kAvatarSize, kAvatarSize));
            avatarView_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
            cell->contentView()->addSubview(avatarView_);
            // The address is read from the dictionary on each pass, so a reload after a save shows
            // the newly stored avatar. The default head is passed as the placeholder.
            avatarView_->setImageWithURL(NSURL::URLWithString(textOf(profileData_["headimgurl"])),
                                         UIImage::imageNamed("image_user_head_default"));
        } else if (row == 1) {
            subtitle = textOf(profileData_["nickname"]);
        } else if (row == 2) {
            subtitle = genderText(profileData_["gender"].integerValue());
        } else {
            subtitle = textOf(memberData_["phone"]);
            cell->setShowAccessoryDisclosureIndicator(false);
            cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
        }
    } else if (section == 1 && row == 0) {
        icon = "icon_personal_certification";
        title = "ValidateRealName";
        if (identityComplete()) {
            subtitle = textOf(authData_["full_name"]);
        } else {
            subtitle = NSLocalizedString("ValidateNow");
            cell->setItemSubTitleColor(StyleGuide_iPhone::redTextColor());
        }
    } else if (section == 1) {
        icon = "icon_personal_address";
        title = "ManageMailingAddress";
        const std::string province = textOf(addressData_["province"]);
        const std::string city = textOf(addressData_["city"]);
        // The province is left out when it equals the city, so a municipality is not named twice:
        // Beijing, Beijing, Haidian gives BeijingHaidian. The parts are joined without separators,
        // and missing ones add nothing.
        subtitle = NSString::stringWithFormat("%@%@%@%@%@", province == city ? std::string() : province, city,
                                              textOf(addressData_["area"]), textOf(addressData_["street"]),
                                              textOf(addressData_["detail"]));
        cell->setItemSubTitleFont(StyleGuide_iPhone::smallFontStyle());
    } else {
        icon = "icon_personal_password";
        title = "ModifyPassword";
    }
    cell->setItemImage(UIImage::imageNamed(icon));
    cell->setItemTitle(NSLocalizedString(title));
    cell->setItemSubTitle(subtitle);
    return cell;
}

std::optional<CGFloat> ProfileViewController_iPhone::heightForRowAtIndexPath(UITableView&, const NSIndexPath& indexPath) {
    // The avatar row's 60 must agree with the 60 used to centre the avatar in
    // cellForRowAtIndexPath.
    return indexPath.section() == 0 && indexPath.row() == 0 ? 60 : 44;
}
std::optional<CGFloat> ProfileViewController_iPhone::heightForHeaderInSection(UITableView&, NSInteger) { return 8; }
std::optional<CGFloat> ProfileViewController_iPhone::heightForFooterInSection(UITableView&, NSInteger section) {
    // In a grouped UITableView a height of 0 can be taken as a request for the default spacing, so
    // 0.01 is used to make the footer practically vanish. The 8-point header of the next section
    // then forms the whole gap.
    return section == 2 ? 8 : 0.01;
}
std::shared_ptr<UIView> ProfileViewController_iPhone::viewForHeaderInSection(UITableView&, NSInteger) { return clearView(); }
std::shared_ptr<UIView> ProfileViewController_iPhone::viewForFooterInSection(UITableView&, NSInteger) { return clearView(); }

void ProfileViewController_iPhone::pushScreen(const std::shared_ptr<UIViewController>& screen) {
    const auto navigation = navigationController();
    // A screen that could not be made by name arrives here as null, and the tap then has no
    // effect.
    if (!navigation || !screen) return;
    // Must be set before the push, because the navigation controller consults it while bringing
    // the screen in.
    screen->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(screen, true);
}

void ProfileViewController_iPhone::didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    const NSInteger section = indexPath.section();
    const NSInteger row = indexPath.row();
    const auto self = sharedAs<ProfileViewController_iPhone>();
    if (section == 1 && row == 1) {
        // The address screen is created by name and reached through the AddressListScreen
        // interface, so its concrete class is not needed here. The delegate is handed over as a
        // weak pointer, and the choice comes back in didSelectAddressInfo.
        const auto named = NSClassFromString("AddressViewController_iPhone");
        const auto screen = named ? named->makeAs<UIViewController>() : nullptr;
        if (const auto list = std::dynamic_pointer_cast<AddressListScreen>(screen)) {
            list->setIsSelectionMode(true);
            list->setDelegate(std::weak_ptr<AddressViewController_iPhoneDelegate>(self));
        }
        pushScreen(screen);
        return;
    }
    if (section == 0 && (row == 0 || row == 2)) {
        auto sheet = make<UIActionSheet>(&UIView::initWithFrame, CGRectZero);
        sheet->setDelegate(self);
        if (row == 0) {
            sheet->setTitle(NSLocalizedString("ChooseAvatar"));
            sheet->addButtonWithTitle(NSLocalizedString("BrowserAlbums"));
            // The camera button needs both sources to be available. Button order matters, since
            // didDismissWithButtonIndex passes the index on as the source type: 0 for albums, 1
            // for the camera.
            if (UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceType::PhotoLibrary) &&
                UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceType::Camera))
                sheet->addButtonWithTitle(NSLocalizedString("TakePhoto"));
            sheet->setTag(kAvatarSheetTag);
        } else {
            sheet->setTitle(NSLocalizedString("ChooseGender"));
            sheet->addButtonWithTitle(NSLocalizedString("Male"));
            sheet->addButtonWithTitle(NSLocalizedString("Female"));
            sheet->setTag(kGenderSheetTag);
        }
        // Cancel is added last so that the choices keep indexes 0 and 1. Its own index varies: 2
        // after two choices, but 1 on the avatar sheet when the camera button is absent.
        sheet->setCancelButtonIndex(sheet->addButtonWithTitle(NSLocalizedString("Cancel")));
        sheet->showInView(view());
        return;
    }
    if (section == 1 && row == 0) {
        // A copy of the identity, and only a whole one: the ID-card screen files photo addresses into it.
        auto identity = Value::mutableDictionary();
        // An incomplete identity leaves the dictionary empty, so the ID-card screen receives all
        // four fields or none.
        if (identityComplete()) {
            for (const char* key : {"id_photo_head", "id_photo_tail", "idno", "full_name"})
                identity.setObject(Value(textOf(authData_[key])), key);
        }
        const auto idCard = make<IdCardViewController_iPhone>();
        idCard->setIdCardInfo(identity);
        idCard->setDelegate(self);
        pushScreen(idCard);
        return;
    }
    if (section == 0 && row == 1) {
        const auto nick = make<NickNameViewController_iPhone>();
        nick->setCurrentNickName(textOf(profileData_["nickname"]));
        nick->setDelegate(self);
        pushScreen(nick);
        return;
    }
    if (section == 1) {
        const auto named = NSClassFromString(row == 0 ? "IdCardViewController_iPhone" : "AddressViewController_iPhone");
        pushScreen(named ? named->makeAs<UIViewController>() : nullptr);
        return;
    }
    if (section == 2) pushScreen(make<ModifyPasswordViewController_iPhone>());
}

void ProfileViewController_iPhone::didDismissWithButtonIndex(UIActionSheet& actionSheet, NSInteger buttonIndex) {
    // Cancel has to be ruled out first. Without a camera button it has index 1 on the avatar sheet
    // and would otherwise open the camera.
    if (buttonIndex == actionSheet.cancelButtonIndex()) return;
    if (actionSheet.tag() == kGenderSheetTag && (buttonIndex == 0 || buttonIndex == 1))
        saveProfile(std::string(), nullptr, buttonIndex + 1);
    if (actionSheet.tag() == kAvatarSheetTag && (buttonIndex == 0 || buttonIndex == 1))
        showImagePickerWithSourceType(buttonIndex);
}

void ProfileViewController_iPhone::showImagePickerWithSourceType(NSInteger sourceType) {
    PhotoPicking::showImagePicker(*this, sourceType, std::weak_ptr<UIImagePickerControllerDelegate>(sharedAs<ProfileViewController_iPhone>()));
}

void ProfileViewController_iPhone::didFinishPickingMediaWithInfo(UIImagePickerController& picker,
                                                                 const UIImagePickerMediaInfo& info) {
    // The picture stays in memory: it is shown and uploaded, never written to a file or an image cache.
    const auto picture = info.editedImage ? info.editedImage : info.originalImage;
    if (picture) {
        // A download still under way is cancelled first, or it could finish later and replace the
        // picture just chosen.
        avatarView_->cancelLoadImage();
        avatarView_->setImage(picture);
    }
    picker.dismissViewControllerAnimated(true);
    UIApplication::sharedApplication()->setStatusBarStyle(UIStatusBarStyle::Default);
    // Saving starts after the picker has been told to close. If the picker delivered no image, it
    // is simply closed and nothing is sent.
    if (picture) saveProfile(std::string(), picture, 0);
}

void ProfileViewController_iPhone::imagePickerControllerDidCancel(UIImagePickerController& picker) {
    picker.dismissViewControllerAnimated(true);
    UIApplication::sharedApplication()->setStatusBarStyle(UIStatusBarStyle::Default);
}

void ProfileViewController_iPhone::didValidateWithName(IdCardViewController_iPhone& /*controller*/, const std::string& name,
                                                       const std::string& idCardNo, const std::string& frontPhotoUrl,
                                                       const std::string& backPhotoUrl) {
    // No request is made from here; the accepted values go straight into the dictionary. The
    // reload lets identityComplete judge them again, and the row changes from the red prompt to
    // the name once all four are filled.
    isNeedRefresh_ = true;
    authData_.setObject(Value(name), "full_name");
    authData_.setObject(Value(idCardNo), "idno");
    authData_.setObject(Value(frontPhotoUrl), "id_photo_head");
    authData_.setObject(Value(backPhotoUrl), "id_photo_tail");
    tableView_->reloadData();
}

void ProfileViewController_iPhone::didModifyWithNickName(NickNameViewController_iPhone& /*controller*/,
                                                         const std::string& nickName) {
    saveProfile(nickName, nullptr, 0);
}

void ProfileViewController_iPhone::saveProfile(const std::string& nickName, const std::shared_ptr<UIImage>& avatar,
                                               NSInteger gender) {
    // A picture ends this call early, so a nickname or gender passed along with it is not sent.
    // The callers here change one thing at a time. The upload calls back in without a picture, and
    // avatarUrlString_ then carries the change.
    if (avatar) {
        uploadAvatar(avatar);
        return;
    }
    if (gender < 0 || gender > 2) gender = 0;
    // With nothing to change there is no request. The HUD is still dismissed because uploadAvatar
    // leaves its own showing when it calls in here, and an upload reply with an empty address ends
    // at this point.
    if (nickName.empty() && gender == 0 && avatarUrlString_.empty()) {
        ProgressHUD_iPhone::dismissSharedHUD();
        return;
    }
    ProgressHUD_iPhone::showWithTips(NSLocalizedString("OperatingPleaseWait"));
    // The callbacks hold the screen weakly, so a slow request does not keep it alive after it has
    // been left.
    const std::weak_ptr<ProfileViewController_iPhone> weakSelf = sharedAs<ProfileViewController_iPhone>();
    std::make_shared<ProfileApi>()->modifyProfile(
        SessionRecord::userId(), SessionRecord::loginType(), SessionRecord::openId(), gender, nickName, avatarUrlString_,
        [weakSelf, nickName, gender](const Value& reply) {
            // Dismissed before the screen is looked up, because the HUD is shared and must go away
            // even if the screen no longer exists.
            ProgressHUD_iPhone::dismissSharedHUD();
            const auto self = weakSelf.lock();
            if (!self) return;
            if (reply["code"].integerValue() != 200) {
                TipsHUD_iPhone::showWithTips(textOf(reply["message"]), TipsHUD_iPhone::kTipsTypeError);
                return;
            }
            self->isNeedRefresh_ = true;
            // Only what was sent is written back, so a gender change leaves the stored nickname
            // alone. The dictionary is updated before the reload, which reads its rows from it.
            if (!nickName.empty()) self->profileData_.setObject(Value(nickName), "nickname");
            if (gender != 0) self->profileData_.setObject(Value(gender), "gender");
            if (!self->avatarUrlString_.empty()) self->profileData_.setObject(Value(self->avatarUrlString_), "headimgurl");
            self->tableView_->reloadData();
            // Closes whatever lies above this screen, such as the nickname editor that started the
            // save.
            if (const auto navigation = self->navigationController()) navigation->popToViewController(self, true);
            // Cleared last, since the address is still needed above when it is stored. After a
            // failed save it is kept and goes along with the next one.
            self->avatarUrlString_.clear();
        },
        [](const NSError&) { ProgressHUD_iPhone::dismissSharedHUD(); });
}

void ProfileViewController_iPhone::uploadAvatar(const std::shared_ptr<UIImage>& avatar) {
    ProgressHUD_iPhone::showWithTips(NSLocalizedString("OperatingPleaseWait"));
    const std::weak_ptr<ProfileViewController_iPhone> weakSelf = sharedAs<ProfileViewController_iPhone>();
    std::make_shared<ProfileApi>()->uploadAvatar(
        UIImageJPEGRepresentation(avatar, 0.5),
        [weakSelf](const Value& reply) {
            const auto self = weakSelf.lock();
            if (!self) return ProgressHUD_iPhone::dismissSharedHUD();
            const Value& code = reply["code"];
            // Success is 0 in this reply, unlike the 200 of modifyProfile. A code that is neither
            // number nor string is therefore turned away before conversion, so that a missing one
            // cannot pass for success.
            if (!code.isNumber() && !code.isString()) {
                ProgressHUD_iPhone::dismissSharedHUD();
                return;
            }
            if (code.integerValue() != 0) {
                ProgressHUD_iPhone::dismissSharedHUD();
                TipsHUD_iPhone::showWithTips(textOf(reply["message"]), TipsHUD_iPhone::kTipsTypeError);
                return;
            }
            self->avatarUrlString_ = textOf(reply["assetsUrl"]);
            // The HUD stays up across the two requests; saveProfile takes it over and dismisses it
            // when done.
            self->saveProfile(std::string(), nullptr, 0);
        },
        [](const NSError&) { ProgressHUD_iPhone::dismissSharedHUD(); });
}

bool ProfileViewController_iPhone::backButtonAction(UIControl* sender) {
    view()->endEditing(true);
    const auto navigation = navigationController();
    if (!navigation) return true;
    const auto& stack = navigation->viewControllers();
    // The refresh is asked for before popping, while the account tab can still be found directly
    // below this screen. It is skipped when this screen is not on top or when another kind of
    // screen lies beneath.
    if (isNeedRefresh_ && stack.size() >= 2 && stack.back().get() == this) {
        if (const auto tab = std::dynamic_pointer_cast<AccountViewController_iPhone>(stack[stack.size() - 2])) tab->refreshData();
    }
    // The pop is animated when a control triggered it and immediate when the caller passes null.
    navigation->popViewControllerAnimated(sender != nullptr);
    return true;
}

void ProfileViewController_iPhone::didSelectAddressInfo(AddressListScreen& /*controller*/, const Value& addressInfo) {
    isNeedRefresh_ = true;
    if (!addressData_) addressData_ = Value::mutableDictionary();
    // Just the five parts shown in the row are copied. Missing parts are stored as empty strings,
    // so the old address does not linger when the list reports nil.
    for (const char* key : {"province", "city", "area", "street", "detail"})
        addressData_.setObject(Value(textOf(addressInfo[key])), key);
    tableView_->reloadData();
}
