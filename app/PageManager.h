#pragma once

#include <memory>

#include "platform/foundation/Value.h"

// The one router that turns an in-app link, a special-link record whose "type" names its target,
// into a screen of the tab bar shell: it switches tabs, pops back to a screen already on a stack or
// pushes a new one. Here it knows the record {"type": "home"}; a type it does not know opens nothing.
// Main thread only.
class PageManager {
public:
    // The one router, made on first use, for the whole run.
    static const std::shared_ptr<PageManager>& sharedManager();

    // Routes the record at once; nothing is queued or remembered.
    void processSpecialLinkWithInfo(const Value& info);
};
