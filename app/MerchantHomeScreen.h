#pragma once

#include <cstdint>

// What a special link hands a merchant's home (MerchantHomeViewController_iPhone, found by that name).
// The merchant screen adopts it with its own setter.
class MerchantHomeScreen {
public:
    virtual ~MerchantHomeScreen() = default;

    virtual void setMerchantId(int64_t merchantId) = 0;
};
