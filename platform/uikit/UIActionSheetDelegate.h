#pragma once

#include "platform/foundation/NSObjCRuntime.h"

class UIActionSheet;

// Told, in this order, when the user presses a button: clicked, will dismiss, and (when the sheet has
// gone, on the clock) did dismiss. Dismissing in code tells only the last two.
class UIActionSheetDelegate {
public:
    virtual ~UIActionSheetDelegate() = default;
    virtual void actionSheetClickedButtonAtIndex(UIActionSheet&, NSInteger /*buttonIndex*/) {}
    virtual void actionSheetWillDismissWithButtonIndex(UIActionSheet&, NSInteger /*buttonIndex*/) {}
    virtual void actionSheetDidDismissWithButtonIndex(UIActionSheet&, NSInteger /*buttonIndex*/) {}
};
