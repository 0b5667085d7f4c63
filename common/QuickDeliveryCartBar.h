#pragma once

#include <functional>
#include <memory>
#include <string>

// The one floating cart bar of the quick-delivery mode (TavioShoppingCartOperationView_iPhone, found
// by that name), as the screens that show and hide it use it. The bar adopts this and registers under
// its name with a Shared record that gives the one bar (its class operation shareShoppingCart).
class QuickDeliveryCartBar {
public:
    struct Shared {
        std::function<std::shared_ptr<QuickDeliveryCartBar>()> shareShoppingCart;
    };

    virtual ~QuickDeliveryCartBar() = default;

    // Onto the selected tab's screen and up, running the block inside the bar's animation.
    virtual void showWithAnimationBlock(std::function<void()> animations) = 0;
    // Down and hidden, running the block inside the animation; nothing at all (the block not run)
    // while the bar is not shown.
    virtual void hideWithAnimationBlock(std::function<void()> animations) = 0;
    // The quick-delivery store whose cart the bar shows: the one store of the mode, in the whole app.
    virtual std::string storeCode() const = 0;

    // The one bar; nullptr while the program has none.
    static std::shared_ptr<QuickDeliveryCartBar> shareShoppingCart();
};
