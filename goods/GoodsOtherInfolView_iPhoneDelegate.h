#pragma once

#include <array>
#include <string>
#include <string_view>

class GoodsOtherInfoView_iPhone;

// What the other-info section asks of the screen (the name is spelled so); optional.
class GoodsOtherInfolView_iPhoneDelegate {
public:
    static constexpr std::array<std::string_view, 1> selectors{"callTel:phoneNumber:"};

    virtual ~GoodsOtherInfolView_iPhoneDelegate() = default;
    // The telephone line of the store service was tapped: call the number.
    virtual void callTel(GoodsOtherInfoView_iPhone& /*view*/, const std::string& /*phoneNumber*/) {}
};
