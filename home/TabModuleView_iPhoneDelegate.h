#pragma once

#include "platform/foundation/NSObjCRuntime.h"

class TabModuleView_iPhone;

// Hears that the user chose another group in a module's tab strip. A tab strip finds its listener by
// walking the responder chain from itself (its superviews, then the screen that owns them), so a
// content page adopts this and reloads the module with the new group.
class TabModuleView_iPhoneDelegate {
public:
    virtual ~TabModuleView_iPhoneDelegate() = default;

    virtual void didSelectTabWithIndex(TabModuleView_iPhone& /*tabModuleView*/, NSInteger /*index*/) {}
};
