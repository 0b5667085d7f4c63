#pragma once

class GoodsSKUView_iPhone;

// Hears the choice of a SKU chooser that neither adds to the cart nor buys; the delegate reads
// "selected_sku_code" and "quantity" of the sheet's goodsInfo and dismisses it. Optional.
class GoodsSKUView_iPhoneDelegate {
public:
    virtual ~GoodsSKUView_iPhoneDelegate() = default;

    virtual void goodsSKUViewDidConfirmOperation(GoodsSKUView_iPhone& /*sheet*/) {}
};
