#pragma once

class PickingInfoViewController_iPhone;

// Hears a saved pickup record; the delegate reads the screen's pickingInfo. Optional.
class PickingInfoViewController_iPhoneDelegate {
public:
    virtual ~PickingInfoViewController_iPhoneDelegate() = default;
    virtual void pickingInfoViewControllerDidConfirm(PickingInfoViewController_iPhone& /*controller*/) {}
};
