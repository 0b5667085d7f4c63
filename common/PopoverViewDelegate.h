#pragma once

#include "platform/foundation/NSObjCRuntime.h"

class PopoverView;

// What a popover menu reports: a chosen row, or a dismissal without a choice.
class PopoverViewDelegate {
public:
    virtual ~PopoverViewDelegate() = default;

    virtual void popoverViewDidDismiss(PopoverView& /*popoverView*/) {}
    virtual void didSelectRowAtIndex(PopoverView& /*popoverView*/, NSInteger /*row*/) {}
};
