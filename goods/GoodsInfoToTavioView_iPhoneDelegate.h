#pragma once

#include <array>
#include <string_view>

class GoodsInfoToTavioView_iPhone;

// What the name section of quick-delivery goods asks of the screen; every method is optional.
class GoodsInfoToTavioView_iPhoneDelegate {
public:
    // The selectors the section may report, as it names them.
    static constexpr std::array<std::string_view, 3> selectors{"timeLimitShopping:", "collectionGoodsWithView:",
                                                               "addToShopCart:"};

    virtual ~GoodsInfoToTavioView_iPhoneDelegate() = default;
    virtual void timeLimitShopping(GoodsInfoToTavioView_iPhone& /*view*/) {}
    // The favourite button: add the goods to the favourites or take it out.
    virtual void collectionGoodsWithView(GoodsInfoToTavioView_iPhone& /*view*/) {}
    virtual void addToShopCart(GoodsInfoToTavioView_iPhone& /*view*/) {}
};
