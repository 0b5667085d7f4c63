#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/UIImagePickerMediaInfo.h"
#include "platform/uikit/UINavigationController.h"

class UIImage;
class UIImagePickerControllerDelegate;

// The phone's numbers.
enum class UIImagePickerControllerSourceType : int { PhotoLibrary = 0, Camera = 1, SavedPhotosAlbum = 2 };

// The system's photo chooser, presented by the app. Headless, there is no library to browse: the
// choice comes from the test or the runner, either on the picker on screen (simulatePick,
// simulateCancel) or arranged beforehand (setNextPick), in which case it is made on the main queue once
// the picker has appeared.
//
// Sources: every source is available unless a test says otherwise (the device has a camera).
class UIImagePickerController : public UINavigationController {
public:
    // A navigation controller with one screen.
    void init() override;

    static bool isSourceTypeAvailable(UIImagePickerControllerSourceType sourceType);
    static void setSourceTypeAvailable(UIImagePickerControllerSourceType sourceType, bool available);

    UIImagePickerControllerSourceType sourceType() const { return sourceType_; }
    void setSourceType(UIImagePickerControllerSourceType sourceType);
    bool allowsEditing() const { return allowsEditing_; }
    void setAllowsEditing(bool allows) { allowsEditing_ = allows; }
    // Only images here: kUTTypeImage unless set.
    const std::vector<std::string>& mediaTypes() const { return mediaTypes_; }
    void setMediaTypes(std::vector<std::string> types) { mediaTypes_ = std::move(types); }

    // The picker's delegate also becomes its navigation delegate when it is one, as on the phone.
    using UINavigationController::setDelegate;
    std::shared_ptr<UIImagePickerControllerDelegate> delegate() const { return pickerDelegate_.lock(); }
    void setDelegate(const std::weak_ptr<UIImagePickerControllerDelegate>& delegate);

    // The user picks this picture (the edited one is the same picture when editing is allowed).
    void simulatePick(std::shared_ptr<UIImage> image);
    void simulateCancel();
    // What the next picker to appear does: pick the picture, or cancel for nullptr.
    static void setNextPick(std::shared_ptr<UIImage> image);
    static void clearNextPick();

    // Between tests: every source available, nothing arranged.
    static void reset();

    void viewDidAppear(bool animated) override;

private:
    UIImagePickerControllerSourceType sourceType_ = UIImagePickerControllerSourceType::PhotoLibrary;
    bool allowsEditing_ = false;
    std::vector<std::string> mediaTypes_ = {kUTTypeImage};
    std::weak_ptr<UIImagePickerControllerDelegate> pickerDelegate_;
};
