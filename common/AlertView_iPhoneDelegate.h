#pragma once

#include "platform/foundation/NSObjCRuntime.h"

class AlertView_iPhone;

// What the application's alert tells the screen that showed it. Optional.
class AlertView_iPhoneDelegate {
public:
    virtual ~AlertView_iPhoneDelegate() = default;
    // A button was pressed: its index (in the order the buttons were added), heard as the alert begins
    // to go. The alert's tag tells a screen's alerts apart.
    virtual void didDismissWithButtonIndex(AlertView_iPhone& /*alertView*/, NSInteger /*buttonIndex*/) {}
};
