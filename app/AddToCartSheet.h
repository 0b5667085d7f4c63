#pragma once

#include <cstdint>

// What the add-to-cart link sets on the SKU and quantity chooser (GoodsSKUView_iPhone, found by that
// name, a view made with initWithFrame:): the goods, the add-to-cart mode, and the call that raises
// the sheet. The chooser adopts it with its own accessors.
class AddToCartSheet {
public:
    virtual ~AddToCartSheet() = default;

    virtual void setGoodsId(int64_t goodsId) = 0;
    virtual void setIsAddToShoppingCart(bool isAddToShoppingCart) = 0;
    virtual void show() = 0;
};
