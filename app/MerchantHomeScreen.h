#pragma once

#include <cstdint>

// What a special link hands a merchant's home (MerchantHomeViewController_iPhone, found by that name).
// The merchant screen adopts it with its own setter.
class MerchantHomeScreen {
public:
    virtual ~MerchantHomeScreen() = default;

    virtual void setMerchantId(int64_t merchantId) = 0;
    // The merchant shown; 0 until set. Screens that return to a merchant home already on the stack
    // compare it.
    virtual int64_t merchantId() const { return 0; }
};
