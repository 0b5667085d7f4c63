#pragma once

#include <memory>

#include "platform/foundation/NSObjCRuntime.h"

class UIImagePickerControllerDelegate;
class UIViewController;

// How the profile and the ID card screens let a person take or pick a photo.
namespace PhotoPicking {

// The picker presented over `screen`'s navigation controller with editing allowed, for the camera
// (sourceType 1) or the photo library (0; any other value shows nothing). A device without a camera,
// or a camera or library the person refused, gets an alert instead.
void showImagePicker(UIViewController& screen, NSInteger sourceType,
                     const std::weak_ptr<UIImagePickerControllerDelegate>& delegate);

}  // namespace PhotoPicking
