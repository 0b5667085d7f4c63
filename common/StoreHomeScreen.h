#pragma once

#include <string>

class UINavigationController;

// The store of the quick-delivery home (TavioViewController_iPhone, found by that name), as the
// screens pushed above it read it: the base screen's scan and home rows, the web view's search. The
// home screen adopts it with its own read-only property.
class StoreHomeScreen {
public:
    virtual ~StoreHomeScreen() = default;

    virtual std::string storeCode() const = 0;

    // The store of the quick-delivery home nearest the top of that stack, whose store every screen
    // above it shows: the store a purchase on that stack is made in. Empty when the stack holds no
    // such home (a stack of the mall, whatever another tab's home has chosen) or its home has no store
    // yet.
    static std::string storeOfStack(const UINavigationController& stack);
};
