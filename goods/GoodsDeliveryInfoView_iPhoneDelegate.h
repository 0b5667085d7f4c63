#pragma once

#include <array>
#include <string_view>

class GoodsDeliveryInfoView_iPhone;
class UIButton;

// What the delivery section asks of the screen; optional.
class GoodsDeliveryInfoView_iPhoneDelegate {
public:
    static constexpr std::array<std::string_view, 1> selectors{"goodsDeliveryContent:button:"};

    virtual ~GoodsDeliveryInfoView_iPhoneDelegate() = default;
    // The delivery text was tapped: choose another delivery area.
    virtual void goodsDeliveryContent(GoodsDeliveryInfoView_iPhone& /*view*/, UIButton& /*button*/) {}
};
