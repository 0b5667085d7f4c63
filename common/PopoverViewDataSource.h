#pragma once

#include <memory>

#include "platform/foundation/NSObjCRuntime.h"
#include "platform/graphics/CGGeometry.h"

class PopoverView;
class UIView;

// The rows of a popover menu. A data source that does not answer gives no rows, no height and no
// views; a button row chooses its row when touched.
class PopoverViewDataSource {
public:
    virtual ~PopoverViewDataSource() = default;

    virtual NSInteger numberOfRowsInPopoverView(PopoverView& /*popoverView*/) { return 0; }
    virtual CGFloat heightForRowAtIndex(PopoverView& /*popoverView*/, NSInteger /*row*/) { return 0; }
    virtual std::shared_ptr<UIView> viewForRowAtIndex(PopoverView& /*popoverView*/, NSInteger /*row*/) {
        return nullptr;
    }
};
