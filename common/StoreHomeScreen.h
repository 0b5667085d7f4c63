#pragma once

#include <string>

// The store of the quick-delivery home (TavioViewController_iPhone, found by that name), as the
// screens pushed above it read it: the base screen's scan and home rows, the web view's search. The
// home screen adopts it with its own read-only property.
class StoreHomeScreen {
public:
    virtual ~StoreHomeScreen() = default;

    virtual std::string storeCode() const = 0;
};
