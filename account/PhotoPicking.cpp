/*
 * Chooses a photo source, checks that it may be used, and presents the system picker on the
 * navigation controller. Each check that fails ends the call with an alert, so a picker is created
 * only once the source is settled. The result goes straight to the caller's delegate.
 */
#include "account/PhotoPicking.h"

#include <string>

#include "common/AlertView_iPhone.h"
#include "platform/device/ALAssetsLibrary.h"
#include "platform/device/AVCaptureDevice.h"
#include "platform/foundation/NSBundle.h"
#include "platform/uikit/UIImagePickerController.h"
#include "platform/uikit/UINavigationController.h"

namespace PhotoPicking {

namespace {

// Takes a localization key, not display text, and uses the same table for the message and the
// button.
void refuse(const char* key) {
    const auto text = [](const std::string& k) { return NSBundle::mainBundle()->localizedStringForKey(k, std::string()); };
    auto alert = AlertView_iPhone::alertView();
    alert->setMessage(text(key));
    alert->addButtonWithTitle(text("Confirm"));
    alert->show();
}

}  // namespace

void showImagePicker(UIViewController& screen, NSInteger sourceType,
                     const std::weak_ptr<UIImagePickerControllerDelegate>& delegate) {
    UIImagePickerControllerSourceType source;
    if (sourceType == 1) {
        // Hardware is checked before permission, so a device without a camera gets the message
        // about the device, not the one about access.
        if (!UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceType::Camera))
            return refuse("SorryYouDeviceNotSupportThisFunc");
        const auto status = AVCaptureDevice::authorizationStatusForMediaType(AVMediaTypeVideo);
        // Only a definite refusal stops here; a status not yet determined goes on to the picker.
        if (status == AVAuthorizationStatusRestricted || status == AVAuthorizationStatusDenied)
            return refuse("SorryCameraAuthorizationDenied");
        source = UIImagePickerControllerSourceType::Camera;
    } else if (sourceType == 0) {
        const auto status = ALAssetsLibrary::authorizationStatus();
        if (status == ALAuthorizationStatusRestricted || status == ALAuthorizationStatusDenied)
            return refuse("SorryAlbumsAuthorizationDenied");
        source = UIImagePickerControllerSourceType::PhotoLibrary;
    } else {
        return;
    }
    const auto navigation = screen.navigationController();
    // Without a navigation controller there is nothing to present on, and the call ends silently.
    if (!navigation) return;
    auto picker = make<UIImagePickerController>();
    picker->setSourceType(source);
    picker->setAllowsEditing(true);
    // Passed as a weak pointer, so the caller has to keep the delegate alive while the picker is
    // open.
    picker->setDelegate(delegate);
    navigation->presentViewController(picker, true);
}

}  // namespace PhotoPicking
