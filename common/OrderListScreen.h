#pragma once

#include "platform/foundation/NSObjCRuntime.h"

// The order list (OrdersViewController_iPhone, found by that name) as the screens that lead back to it
// after a payment or a refund see it: they switch it to a state filter and have it load again. The
// list adopts it with its own setter and loader.
class OrderListScreen {
public:
    virtual ~OrderListScreen() = default;

    // The state filter: 1 to 6 an order state (2 waiting for delivery), 7 every order.
    virtual void setState(NSInteger state) = 0;
    virtual void refreshData() = 0;
};
