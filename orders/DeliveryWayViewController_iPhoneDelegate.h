#pragma once

class DeliveryWayViewController_iPhone;

// Hears the way and day kind confirmed on the delivery way screen. Optional.
class DeliveryWayViewController_iPhoneDelegate {
public:
    virtual ~DeliveryWayViewController_iPhoneDelegate() = default;
    virtual void deliveryWayViewControllerDidConfirm(DeliveryWayViewController_iPhone& /*controller*/) {}
};
