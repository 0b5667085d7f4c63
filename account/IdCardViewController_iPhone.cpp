/*
 * Collects a real name, an ID number and pictures of both card sides, then sends them in a chain
 * of requests. New pictures wait in memory as pending photos, while idCardInfo_ holds the
 * addresses of those already uploaded; either makes a side count as supplied. After the checks,
 * uploadIdCardPhoto sends one pending side, files the address from the reply and calls itself
 * until none is left, when submitIdCardInfo sends the whole. selectedSide_ carries the chosen side
 * from the photo button through the action sheet to the picker.
 */
#include "account/IdCardViewController_iPhone.h"

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/KZButton.h"
#include "KZLibraries/KZLabel.h"
#include "account/IdCardPhotoTableViewCell_iPhone.h"
#include "account/LoginFormControls.h"
#include "account/PhotoPicking.h"
#include "account/ProfileApi.h"
#include "account/SessionRecord.h"
#include "common/AlertView_iPhone.h"
#include "common/ProgressHUD_iPhone.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "common/UIBarButtonItem+Addition.h"
#include "common/UIImage+Addition.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImagePickerController.h"
#include "platform/uikit/UIImagePickerMediaInfo.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"

namespace {

[[maybe_unused]] const bool registered = Class::registerClass<IdCardViewController_iPhone>("IdCardViewController_iPhone");

// Anything but text or a number, such as a missing entry, becomes the empty text, so callers need
// only test for that.
std::string textOf(const Value& value) { return value.isString() || value.isNumber() ? value.stringValue() : std::string(); }

// Used only to enable the button; the number itself is checked on the tap.
constexpr NSUInteger kIdNumberLength = 18;
constexpr CGFloat kRowHeight = 44;
constexpr CGFloat kSideInset = 15;
constexpr CGFloat kTipsTitleHeight = 20;
constexpr CGFloat kTipsContentHeight = 60;
const std::string kPhotoCellIdentifier = "idCardPhotoCellIdentifier";

// Puts the current user id into the key, so members sharing a device keep separate entries: for id
// 42 the name key becomes user_id_card_name_42.
std::string userKey(const char* format) { return NSString::stringWithFormat(format, Value(SessionRecord::userId())); }

}  // namespace

// The table may be held elsewhere for longer than this controller, so its links back are cut
// first. It is null if the view never loaded.
IdCardViewController_iPhone::~IdCardViewController_iPhone() {
    if (tableView_) {
        tableView_->setDelegate({});
        tableView_->setDataSource({});
    }
}

// Later steps set and remove entries in place, so the stored value must be a mutable dictionary:
// an immutable one is copied, and anything else gives way to an empty one.
void IdCardViewController_iPhone::setIdCardInfo(const Value& idCardInfo) {
    if (!idCardInfo.isDictionary()) {
        idCardInfo_ = Value::mutableDictionary();
    } else {
        idCardInfo_ = idCardInfo.isMutable() ? idCardInfo : idCardInfo.mutableCopy();
    }
}

// Makes a field that serves as a row's accessory view; the 100 points left free are for the row's
// label. The delegate is passed weakly, since the controller owns the field and a strong link back
// would keep both alive.
std::shared_ptr<UITextField> IdCardViewController_iPhone::textField(const std::string& placeholderKey) {
    auto field = make<UITextField>(&UIView::initWithFrame, CGRectMake(0, 0, view()->bounds().size.width - 100, 36));
    field->setTextAlignment(NSTextAlignment::Right);
    field->setFont(StyleGuide_iPhone::normalFontStyle());
    field->setTextColor(StyleGuide_iPhone::darkTextColor());
    field->setClearButtonMode(UITextFieldViewMode::WhileEditing);
    field->setAutocapitalizationType(UITextAutocapitalizationType::None);
    field->setAutocorrectionType(UITextAutocorrectionType::No);
    field->setPlaceholder(NSLocalizedString(placeholderKey));
    field->setDelegate(std::weak_ptr<UITextFieldDelegate>(sharedAs<IdCardViewController_iPhone>()));
    return field;
}

void IdCardViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    const auto self = sharedAs<IdCardViewController_iPhone>();
    setTitle(NSLocalizedString("ValidateRealName"));
    navigationItem()->setLeftBarButtonItem(Addition::backButtonWithTarget(self, LoginFormControls::backAction(self)));

    const CGRect bounds = view()->bounds();
    // The table stops above the bottom bar, which takes the remaining kBottomBarHeight points.
    tableView_ = make<UITableView>(&UITableView::initWithFrameStyle,
                                   CGRectMake(0, 0, bounds.size.width, bounds.size.height - kBottomBarHeight),
                                   UITableViewStyle::Grouped);
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    tableView_->setBackgroundColor(UIColor::clearColor());
    // Rows cannot be selected, while the fields and photo buttons inside them still take touches.
    tableView_->setAllowsSelection(false);
    tableView_->setDataSource(std::weak_ptr<UITableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<UITableViewDelegate>(self));
    view()->addSubview(tableView_);

    auto bar = make<UIView>(&UIView::initWithFrame,
                            CGRectMake(0, bounds.size.height - kBottomBarHeight, bounds.size.width, kBottomBarHeight));
    bar->setBackgroundColor(UIColor::colorWithWhite(1, 0.5));
    // The flexible top margin keeps the bar at the bottom edge when the view's height changes.
    bar->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    validateButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    validateButton_->setFrame(CGRectMake(16, 8, bounds.size.width - 32, 36));
    validateButton_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    validateButton_->setTitle(NSLocalizedString("CertificateRightNow"), UIControlStateNormal);
    validateButton_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    validateButton_->setBackgroundImage(Addition::resizeableImageNamed("bt_red_default"), UIControlStateNormal);
    validateButton_->setBackgroundImage(Addition::resizeableImageNamed("bt_grey_pressed"), UIControlStateHighlighted);
    validateButton_->setBackgroundImage(Addition::resizeableImageNamed("bt_grey_pressed"), UIControlStateDisabled);
    validateButton_->addTarget(self, LoginFormControls::action(self, &IdCardViewController_iPhone::validateButtonAction),
                               UIControlEventTouchUpInside);
    bar->addSubview(validateButton_);
    view()->addSubview(bar);

    // The fields belong to the controller and not to the cells, so what was typed survives a
    // reload. They must exist before the table asks for its rows and before the button state is
    // worked out.
    nameTextField_ = textField("PleaseInputYourRealName");
    nameTextField_->setKeyboardType(UIKeyboardType::Default);
    nameTextField_->setReturnKeyType(UIReturnKeyType::Next);
    idCardTextField_ = textField("PleaseInputYourIdCardNoForRealName");
    idCardTextField_->setKeyboardType(UIKeyboardType::NumbersAndPunctuation);
    idCardTextField_->setReturnKeyType(UIReturnKeyType::Done);

    // What is on file first, else what was last verified on this device for this member.
    const auto defaults = NSUserDefaults::standardUserDefaults();
    // Name and number fall back separately, so one may come from the record and the other from the
    // device.
    std::string name = textOf(idCardInfo_["full_name"]);
    if (name.empty()) name = textOf(defaults->objectForKey(userKey("user_id_card_name_%lld")));
    std::string number = textOf(idCardInfo_["idno"]);
    if (number.empty()) number = textOf(defaults->objectForKey(userKey("user_id_card_no_%lld")));
    nameTextField_->setText(name);
    idCardTextField_->setText(number);

    tableView_->reloadData();
    updateValidateButtonState();
    setKeyboardEventListenersEnabled(true);
}

// A side is supplied by an address on file or by a picture still waiting to be sent. Other side
// values are turned away first, before they reach addressKey or pendingPhoto.
bool IdCardViewController_iPhone::isSideSupplied(NSInteger side) const {
    if (side != kSideFront && side != kSideBack) return false;
    return !textOf(idCardInfo_[addressKey(side)]).empty() || pendingPhoto(side).has_value();
}

// Asks for both sides, a name and a number of 18 characters. It runs when a field ends editing and
// after a photo change, not on each keystroke. Before the view is loaded there is no button, and
// nothing happens.
void IdCardViewController_iPhone::updateValidateButtonState() {
    if (!validateButton_) return;
    const std::string name = KZLibraries::trim(nameTextField_->text());
    const std::string number = KZLibraries::trim(idCardTextField_->text());
    validateButton_->setEnabled(isSideSupplied(kSideFront) && isSideSupplied(kSideBack) && !name.empty() &&
                                NSString::length(number) == kIdNumberLength);
}

// The reload makes the photo cell ask isSideSupplied again, which switches the look of its
// buttons.
void IdCardViewController_iPhone::photoChanged() {
    tableView_->reloadData();
    updateValidateButtonState();
}

// Table.

NSInteger IdCardViewController_iPhone::numberOfSectionsInTableView(UITableView& /*tableView*/) { return 2; }

// Section 0 holds the name and number rows, section 1 the single row with both photo buttons.
NSInteger IdCardViewController_iPhone::numberOfRowsInSection(UITableView& /*tableView*/, NSInteger section) {
    return section == 0 ? 2 : 1;
}

std::shared_ptr<UITableViewCell> IdCardViewController_iPhone::cellForRowAtIndexPath(UITableView& tableView,
                                                                                   const NSIndexPath& indexPath) {
    if (indexPath.section() == 1) {
        // Null when no cell is waiting for reuse or it is of another class; a new one is then
        // made.
        auto cell = std::dynamic_pointer_cast<IdCardPhotoTableViewCell_iPhone>(
            tableView.dequeueReusableCellWithIdentifier(kPhotoCellIdentifier));
        if (!cell) {
            cell = make<IdCardPhotoTableViewCell_iPhone>(&UITableViewCell::initWithStyle, UITableViewCellStyle::Default,
                                                         kPhotoCellIdentifier);
            const auto self = sharedAs<IdCardViewController_iPhone>();
            // Actions are attached only when the cell is created, so a reused one does not get
            // them twice.
            for (const auto& [button, side] : {std::pair{cell->frontPhotoButton(), kSideFront},
                                               std::pair{cell->backPhotoButton(), kSideBack}}) {
                // The tag is how photoButtonAction learns which side was tapped.
                button->setTag(side);
                button->addTarget(self, LoginFormControls::action(self, &IdCardViewController_iPhone::photoButtonAction),
                                  UIControlEventTouchUpInside);
            }
        }
        // Set for new and reused cells alike, since a photo may have been added or deleted since
        // the last showing.
        cell->setFrontPhotoUploaded(isSideSupplied(kSideFront));
        cell->setBackPhotoUploaded(isSideSupplied(kSideBack));
        return cell;
    }
    const bool nameRow = indexPath.row() == 0;
    // Each row has its own identifier, so a cell holding the name field is not reused for the
    // number. The two fields are single views and can each sit in one cell only.
    const std::string identifier = nameRow ? "idCardNameCellIdentifier" : "idCardNumberCellIdentifier";
    auto cell = tableView.dequeueReusableCellWithIdentifier(identifier);
    if (!cell) {
        cell = make<UITableViewCell>(&UITableViewCell::initWithStyle, UITableViewCellStyle::Default, identifier);
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
        cell->textLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
        cell->textLabel()->setTextColor(StyleGuide_iPhone::darkTextColor());
    }
    cell->textLabel()->setText(NSLocalizedString(nameRow ? "RealName" : "IdCardNo"));
    cell->setAccessoryView(nameRow ? nameTextField_ : idCardTextField_);
    return cell;
}

std::optional<CGFloat> IdCardViewController_iPhone::heightForRowAtIndexPath(UITableView&, const NSIndexPath& indexPath) {
    return indexPath.section() == 1 ? kPhotoRowHeight : kRowHeight;
}

std::optional<CGFloat> IdCardViewController_iPhone::heightForHeaderInSection(UITableView&, NSInteger) {
    return kSectionHeaderHeight;
}

std::optional<CGFloat> IdCardViewController_iPhone::heightForFooterInSection(UITableView&, NSInteger section) {
    // A grouped table takes 0 as a request for its default height, so the first section asks for
    // 0.01 to show practically no footer.
    return section == 1 ? kTipsFooterHeight : 0.01;
}

std::shared_ptr<UIView> IdCardViewController_iPhone::viewForHeaderInSection(UITableView& tableView, NSInteger section) {
    const CGFloat width = tableView.bounds().size.width;
    auto header = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, width, kSectionHeaderHeight));
    header->setBackgroundColor(UIColor::clearColor());
    auto label = make<UILabel>(&UIView::initWithFrame, CGRectMake(kSideInset, 0, width - 2 * kSideInset, kSectionHeaderHeight));
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(StyleGuide_iPhone::summaryFontStyle());
    label->setTextColor(StyleGuide_iPhone::highlightedDarkTextColor());
    label->setText(NSLocalizedString(section == 0 ? "CaptionForValidatingIdCardInfo" : "UploadIdCardPhotoes"));
    header->addSubview(label);
    return header;
}

std::shared_ptr<UIView> IdCardViewController_iPhone::viewForFooterInSection(UITableView& tableView, NSInteger section) {
    const CGFloat width = tableView.bounds().size.width;
    // Takes the height from the method the table itself asks, so the view and the space kept for
    // it agree.
    auto footer = make<UIView>(&UIView::initWithFrame,
                               CGRectMake(0, 0, width, heightForFooterInSection(tableView, section).value_or(0.01)));
    footer->setBackgroundColor(UIColor::clearColor());
    // Only the photo section has tips; the other gets the empty view.
    if (section != 1) return footer;
    auto title = make<UILabel>(&UIView::initWithFrame, CGRectMake(kSideInset, kSideInset, width - 2 * kSideInset, kTipsTitleHeight));
    title->setBackgroundColor(UIColor::clearColor());
    title->setTextAlignment(NSTextAlignment::Center);
    title->setFont(StyleGuide_iPhone::summaryFontStyle());
    title->setTextColor(StyleGuide_iPhone::darkTextColor());
    title->setText(NSLocalizedString("HaitaoTipTitleForValidateRealName"));
    footer->addSubview(title);
    // The title ends at 15 + 20 = 35, so the text starts at 50 and, being 60 high, ends at 110.
    auto content = make<KZLabel>(&UIView::initWithFrame, CGRectMake(kSideInset, CGRectGetMaxY(title->frame()) + kSideInset,
                                                                    width - 2 * kSideInset, kTipsContentHeight));
    content->setBackgroundColor(UIColor::clearColor());
    content->setFont(StyleGuide_iPhone::smallFontStyle());
    content->setTextColor(StyleGuide_iPhone::highlightedDarkTextColor());
    content->setText(NSLocalizedString("HaitaoTipContentForValidateRealName"));
    footer->addSubview(content);
    return footer;
}

// Fields.

void IdCardViewController_iPhone::textFieldDidEndEditing(UITextField& /*textField*/) { updateValidateButtonState(); }

bool IdCardViewController_iPhone::textFieldShouldReturn(UITextField& textField) {
    // Return in the name field moves on to the number; in the number field it closes the keyboard.
    if (&textField == nameTextField_.get()) {
        idCardTextField_->becomeFirstResponder();
    } else {
        view()->endEditing(true);
    }
    return true;
}

// Photos.

void IdCardViewController_iPhone::photoButtonAction(UIControl& sender) {
    view()->endEditing(true);
    // Any tag but the back's counts as the front. The choice is kept for the sheet and the picker,
    // whose callbacks do not name a side.
    selectedSide_ = sender.tag() == kSideBack ? kSideBack : kSideFront;
    auto sheet = make<UIActionSheet>(&UIView::initWithFrame, CGRectZero);
    sheet->setDelegate(std::weak_ptr<UIActionSheetDelegate>(sharedAs<IdCardViewController_iPhone>()));
    // The order of adding fixes the indexes read in didDismissWithButtonIndex: with a camera, 0
    // takes a photo and 1 opens the albums; without one, 0 opens the albums.
    if (UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceType::Camera))
        sheet->addButtonWithTitle(NSLocalizedString("TakePhoto"));
    sheet->addButtonWithTitle(NSLocalizedString("BrowserAlbums"));
    // Deleting is also offered when the record has an entry for the side but no text in it, which
    // isSideSupplied alone would miss.
    if (isSideSupplied(selectedSide_) || idCardInfo_.objectForKey(addressKey(selectedSide_)))
        sheet->setDestructiveButtonIndex(sheet->addButtonWithTitle(NSLocalizedString("Delete")));
    sheet->setCancelButtonIndex(sheet->addButtonWithTitle(NSLocalizedString("Cancel")));
    sheet->showInView(view());
}

// Runs once the sheet has gone, so the picker can be presented. A negative index means no button
// was chosen, and also keeps the -1 of a sheet without a delete button from matching below.
void IdCardViewController_iPhone::didDismissWithButtonIndex(UIActionSheet& actionSheet, NSInteger buttonIndex) {
    if (buttonIndex < 0 || buttonIndex == actionSheet.cancelButtonIndex()) return;
    if (selectedSide_ != kSideFront && selectedSide_ != kSideBack) return;
    if (buttonIndex == actionSheet.destructiveButtonIndex()) {
        // Both sources are cleared, for either one left behind would still make the side count as
        // supplied.
        pendingPhoto(selectedSide_).reset();
        idCardInfo_.removeObjectForKey(addressKey(selectedSide_));
        photoChanged();
        return;
    }
    // Repeats the camera test made when the sheet was built, as index 0 means the albums on a
    // device without one.
    const bool camera = buttonIndex == 0 && UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceType::Camera);
    // The numbers follow the platform's source types: 1 is the camera, 0 the photo library.
    showImagePickerWithSourceType(camera ? 1 : 0);
}

void IdCardViewController_iPhone::showImagePickerWithSourceType(NSInteger sourceType) {
    PhotoPicking::showImagePicker(*this, sourceType, std::weak_ptr<UIImagePickerControllerDelegate>(sharedAs<IdCardViewController_iPhone>()));
}

void IdCardViewController_iPhone::didFinishPickingMediaWithInfo(UIImagePickerController& picker,
                                                                const UIImagePickerMediaInfo& info) {
    // An ID card is personal data: the picture is kept here, in memory, and nowhere else until it is sent.
    const auto picture = info.editedImage ? info.editedImage : info.originalImage;
    // A picture edited in the picker is preferred to the original.
    if (picture && (selectedSide_ == kSideFront || selectedSide_ == kSideBack)) {
        // Compressed at half quality to keep the upload small. If encoding yields no data, a photo
        // already pending stays. An address on file also stays until the reply to the upload
        // replaces it.
        NSData jpeg = UIImageJPEGRepresentation(picture, 0.5);
        if (!jpeg.empty()) pendingPhoto(selectedSide_) = std::move(jpeg);
    }
    photoChanged();
    picker.dismissViewControllerAnimated(true);
    // Both ways out of the picker set the status bar style back to the default.
    UIApplication::sharedApplication()->setStatusBarStyle(UIStatusBarStyle::Default);
}

void IdCardViewController_iPhone::imagePickerControllerDidCancel(UIImagePickerController& picker) {
    picker.dismissViewControllerAnimated(true);
    UIApplication::sharedApplication()->setStatusBarStyle(UIStatusBarStyle::Default);
}

// Verifying.

void IdCardViewController_iPhone::validateButtonAction(UIControl& /*sender*/) {
    // Ending the editing first lets the fields finish their input before the texts are read.
    view()->endEditing(true);
    const std::string name = KZLibraries::trim(nameTextField_->text());
    const std::string number = KZLibraries::trim(idCardTextField_->text());
    // The button has tested only the length, so 18 characters that make no valid ID number are
    // stopped here.
    if (name.empty() || !KZLibraries::isValidIdCardNumber(number)) {
        TipsHUD_iPhone::showWithTips(NSLocalizedString("PleaseInputCorrectNameAndIdNumber"), TipsHUD_iPhone::kTipsTypeError);
        return;
    }
    // Stays up over the whole chain of requests, so each way the chain can end has to dismiss it.
    ProgressHUD_iPhone::showWithTips(NSLocalizedString("OperatingPleaseWait"));
    uploadIdCardPhoto(name, number);
}

// Sends at most one photo per call and goes on from its reply. With both sides pending the calls
// run front, back, then submitIdCardInfo; with none pending the first call submits at once. Name
// and number are passed along, so later edits to the fields do not alter a running verification.
void IdCardViewController_iPhone::uploadIdCardPhoto(const std::string& name, const std::string& idNumber) {
    const NSInteger side = frontPhoto_ ? kSideFront : backPhoto_ ? kSideBack : kSideNone;
    if (side == kSideNone) {
        submitIdCardInfo(name, idNumber);
        return;
    }
    // Held weakly, so a request under way does not keep a closed screen alive.
    const std::weak_ptr<IdCardViewController_iPhone> weakSelf = sharedAs<IdCardViewController_iPhone>();
    // The screen can outlive its member's session. The assets host is not the service, whose replies
    // come only to the member who asked, so a photo that comes back after he left is dropped here:
    // it must not carry his name and number on into the next member's verification.
    const int64_t member = SessionRecord::signedInMember();
    // The photo stays pending while it is sent; a failed request therefore leaves it for the next
    // tap.
    std::make_shared<ProfileApi>()->uploadIdCardPhoto(
        SessionRecord::userId(), *pendingPhoto(side), idNumber, side,
        [weakSelf, side, name, idNumber, member](const Value& reply) {
            const auto self = weakSelf.lock();
            // The progress display is shared by the whole app, so it must be dismissed even when
            // this screen is gone.
            if (!self || !SessionRecord::isSignedInMember(member)) return ProgressHUD_iPhone::dismissSharedHUD();
            const Value& code = reply["code"];
            // Tested before the comparison, so a reply without a code cannot pass for code 0.
            if (!code.isNumber() && !code.isString()) return ProgressHUD_iPhone::dismissSharedHUD();
            // An upload succeeds with code 0, unlike the submission below, which expects 200.
            if (code.integerValue() != 0) {
                ProgressHUD_iPhone::dismissSharedHUD();
                TipsHUD_iPhone::showWithTips(textOf(reply["message"]), TipsHUD_iPhone::kTipsTypeError);
                return;
            }
            // The side is the one sent. A reply naming the other side, neither of the two or none at
            // all is not an answer to this upload: filing it would drop the wrong picture and send this
            // one again without end, so the chain stops and what is pending stays for another try.
            if (reply["type"].integerValue() != side) return ProgressHUD_iPhone::dismissSharedHUD();
            const std::string address = textOf(reply["assetsUrl"]);
            // A successful reply without an address removes the old entry. As the pending photo is
            // cleared next, the side then counts as missing, and the chain ends in
            // submitIdCardInfo at its test for empty addresses.
            if (address.empty()) {
                self->idCardInfo_.removeObjectForKey(addressKey(side));
            } else {
                self->idCardInfo_.setObject(Value(address), addressKey(side));
            }
            // Must come before the next call, which would otherwise find the same side pending and
            // send it again.
            self->pendingPhoto(side).reset();
            self->photoChanged();
            self->uploadIdCardPhoto(name, idNumber);
        },
        [](const NSError&) { ProgressHUD_iPhone::dismissSharedHUD(); });
}

// The last link of the chain: sends name, number and both photo addresses, and clears up only
// after a reply with code 200. On any other code the message is shown and the addresses stay, so
// another tap submits without uploading the photos again.
void IdCardViewController_iPhone::submitIdCardInfo(const std::string& name, const std::string& idNumber) {
    const std::string front = textOf(idCardInfo_["id_photo_head"]);
    const std::string back = textOf(idCardInfo_["id_photo_tail"]);
    // Without both addresses nothing is sent; only the progress display is taken down.
    if (front.empty() || back.empty()) return ProgressHUD_iPhone::dismissSharedHUD();
    const std::weak_ptr<IdCardViewController_iPhone> weakSelf = sharedAs<IdCardViewController_iPhone>();
    std::make_shared<ProfileApi>()->uploadRealInformation(
        SessionRecord::userId(), name, idNumber, front, back,
        [weakSelf, name, idNumber, front, back](const Value& reply) {
            ProgressHUD_iPhone::dismissSharedHUD();
            // Locked after the display is dismissed, so a closed screen does not leave it
            // standing.
            const auto self = weakSelf.lock();
            if (!self) return;
            if (reply["code"].integerValue() != 200) {
                TipsHUD_iPhone::showWithTips(textOf(reply["message"]), TipsHUD_iPhone::kTipsTypeError);
                return;
            }
            TipsHUD_iPhone::showWithTips(textOf(reply["message"]), TipsHUD_iPhone::kTipsTypeSuccess);
            // The delegate gets the submitted values as captured, before the record is changed and
            // the screen popped.
            if (const auto delegate = self->delegate_.lock()) delegate->didValidateWithName(*self, name, idNumber, front, back);
            const auto defaults = NSUserDefaults::standardUserDefaults();
            // Kept under the member's own keys, where viewDidLoad looks when the record has no
            // name or number.
            defaults->setObject(Value(name), userKey("user_id_card_name_%lld"));
            defaults->setObject(Value(idNumber), userKey("user_id_card_no_%lld"));
            defaults->synchronize();
            // The addresses are dropped from this screen's record once accepted, so neither side
            // counts as supplied by them any longer.
            self->idCardInfo_.removeObjectForKey("id_photo_head");
            self->idCardInfo_.removeObjectForKey("id_photo_tail");
            if (const auto navigation = self->navigationController()) navigation->popViewControllerAnimated(true);
        },
        [](const NSError&) { ProgressHUD_iPhone::dismissSharedHUD(); });
}

// Closes the keyboard, tells the delegate, then goes back; a null sender, meaning no tap, pops
// without animation. Name, number and pending photos are not saved on this way out.
bool IdCardViewController_iPhone::backButtonAction(UIControl* sender) {
    view()->endEditing(true);
    if (const auto delegate = delegate_.lock()) delegate->idCardViewControllerDidCancel(*this);
    if (const auto navigation = navigationController()) navigation->popViewControllerAnimated(sender != nullptr);
    return true;
}
