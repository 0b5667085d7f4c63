#pragma once

#include "platform/uikit/UIImagePickerMediaInfo.h"

class UIImagePickerController;

// Told of the user's choice. The delegate dismisses the picker; a delegate that does not handle the
// cancel gets the phone's behaviour: the picker dismisses itself.
class UIImagePickerControllerDelegate {
public:
    virtual ~UIImagePickerControllerDelegate() = default;
    virtual void didFinishPickingMediaWithInfo(UIImagePickerController& /*picker*/,
                                               const UIImagePickerMediaInfo& /*info*/) {}
    virtual void imagePickerControllerDidCancel(UIImagePickerController& picker);
};
