#pragma once

class ItemPickerView_iPhone;

// Hears how an item picker ended; the delegate reads the picker's selectedIndex and dataSource. Both
// optional.
class ItemPickerView_iPhoneDelegate {
public:
    virtual ~ItemPickerView_iPhoneDelegate() = default;

    virtual void itemPickerViewDidCancel(ItemPickerView_iPhone& /*picker*/) {}
    virtual void itemPickerViewDidSelect(ItemPickerView_iPhone& /*picker*/) {}
};
