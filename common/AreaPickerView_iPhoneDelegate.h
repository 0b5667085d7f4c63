#pragma once

#include "platform/foundation/Value.h"

class AreaPickerView_iPhone;

// Hears how the area picker ended: with a pick or with the user closing it. Both optional.
class AreaPickerView_iPhoneDelegate {
public:
    virtual ~AreaPickerView_iPhoneDelegate() = default;

    // "province", "city" and "area": the picked records themselves. For a city without areas only
    // "city" (the province's record) and "area" (the city's record).
    virtual void didPickItemsWithResult(AreaPickerView_iPhone& /*picker*/, const Value& /*result*/) {}
    virtual void areaPickerViewDidCancel(AreaPickerView_iPhone& /*picker*/) {}
};
