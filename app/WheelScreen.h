#pragma once

#include <cstdint>
#include <string>

// What a special link hands the lottery wheel (WheelViewController_iPhone, found by that name): the
// wheel and the mall of the nearest store. The wheel screen adopts it with its own setters.
class WheelScreen {
public:
    virtual ~WheelScreen() = default;

    virtual void setWheelId(int64_t wheelId) = 0;
    // Empty when no nearest store is known.
    virtual void setStoreCode(const std::string& storeCode) = 0;
};
