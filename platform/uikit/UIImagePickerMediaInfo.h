#pragma once

#include <memory>
#include <string>

class UIImage;

extern const std::string UIImagePickerControllerMediaType;        // "UIImagePickerControllerMediaType"
extern const std::string UIImagePickerControllerOriginalImage;    // "UIImagePickerControllerOriginalImage"
extern const std::string UIImagePickerControllerEditedImage;      // "UIImagePickerControllerEditedImage"
extern const std::string kUTTypeImage;                            // "public.image"

// What a picker hands over: the picture as taken or chosen and, when editing is allowed, the edited
// one. imageForKey answers the info keys above (nullptr for any other key or a missing picture).
struct UIImagePickerMediaInfo {
    std::string mediaType = kUTTypeImage;
    std::shared_ptr<UIImage> originalImage;
    std::shared_ptr<UIImage> editedImage;

    std::shared_ptr<UIImage> imageForKey(const std::string& key) const;
};
