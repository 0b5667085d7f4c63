#pragma once

#include <array>
#include <string_view>

class GoodsMerchantInfoView_iPhone;

// What the merchant section asks of the screen; every method is optional.
class GoodsMerchantInfoView_iPhoneDelegate {
public:
    static constexpr std::array<std::string_view, 2> selectors{"enterShopList:", "contactCustomerService:"};

    virtual ~GoodsMerchantInfoView_iPhoneDelegate() = default;
    virtual void enterShopList(GoodsMerchantInfoView_iPhone& /*view*/) {}
    virtual void contactCustomerService(GoodsMerchantInfoView_iPhone& /*view*/) {}
};
