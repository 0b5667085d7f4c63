#pragma once

#include "platform/foundation/NSObjCRuntime.h"

class UIActionSheet;

// Told, in this order, when the user presses a button: clicked, will dismiss, and (when the sheet has
// gone, on the clock) did dismiss. Dismissing in code tells only the last two.
class UIActionSheetDelegate {
public:
    virtual ~UIActionSheetDelegate() = default;
    virtual void clickedButtonAtIndex(UIActionSheet&, NSInteger /*buttonIndex*/) {}
    virtual void willDismissWithButtonIndex(UIActionSheet&, NSInteger /*buttonIndex*/) {}
    virtual void didDismissWithButtonIndex(UIActionSheet&, NSInteger /*buttonIndex*/) {}
};
