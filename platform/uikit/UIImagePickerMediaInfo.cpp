/*
 * Defines the info keys and finds a picture by its key; the media type key gives null, because
 * that value is a string and is read from mediaType.
 */
#include "platform/uikit/UIImagePickerMediaInfo.h"

const std::string UIImagePickerControllerMediaType = "UIImagePickerControllerMediaType";
const std::string UIImagePickerControllerOriginalImage = "UIImagePickerControllerOriginalImage";
const std::string UIImagePickerControllerEditedImage = "UIImagePickerControllerEditedImage";
const std::string kUTTypeImage = "public.image";

std::shared_ptr<UIImage> UIImagePickerMediaInfo::imageForKey(const std::string& key) const {
    if (key == UIImagePickerControllerOriginalImage) return originalImage;
    if (key == UIImagePickerControllerEditedImage) return editedImage;
    return nullptr;
}
