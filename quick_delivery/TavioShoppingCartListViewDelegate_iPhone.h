#pragma once

#include "platform/foundation/NSObjCRuntime.h"

class TavioShoppingCartListView_iPhone;

// What the quick-delivery cart panel tells the cart bar. All optional.
class TavioShoppingCartListViewDelegate_iPhone {
public:
    virtual ~TavioShoppingCartListViewDelegate_iPhone() = default;

    // The goods or the selection changed.
    virtual void tavioShoppingCartListViewDidChange(TavioShoppingCartListView_iPhone& /*panel*/) {}
    // The edit button switched to this mode (1 editing, 0 not).
    virtual void didPressEditAtEditMode(TavioShoppingCartListView_iPhone& /*panel*/, NSInteger /*editMode*/) {}
    // The panel has finished closing; the mode is always 0 then.
    virtual void didDismissAtEditMode(TavioShoppingCartListView_iPhone& /*panel*/, NSInteger /*editMode*/) {}
    // Somebody signed in or out: the cart is now another person's, flushed for no store yet.
    virtual void tavioShoppingCartListViewMemberDidChange(TavioShoppingCartListView_iPhone& /*panel*/) {}
};
