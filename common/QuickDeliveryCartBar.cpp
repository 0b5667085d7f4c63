/*
 * Resolves the bar by class name on each call; a missing class, record or empty function each
 * gives nullptr.
 */
#include "common/QuickDeliveryCartBar.h"

#include "platform/foundation/Class.h"

std::shared_ptr<QuickDeliveryCartBar> QuickDeliveryCartBar::shareShoppingCart() {
    const auto bar = NSClassFromString("TavioShoppingCartOperationView_iPhone");
    const auto* shared = bar ? bar->classSide<Shared>() : nullptr;
    return shared && shared->shareShoppingCart ? shared->shareShoppingCart() : nullptr;
}
