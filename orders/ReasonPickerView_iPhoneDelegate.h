#pragma once

class ReasonPickerView_iPhone;

// Hears the reason sheet's choice; optional.
class ReasonPickerView_iPhoneDelegate {
public:
    virtual ~ReasonPickerView_iPhoneDelegate() = default;
    // Confirm was pressed; the sheet's selectedIndex is the choice.
    virtual void reasonPickerViewDidPick(ReasonPickerView_iPhone& /*pickerView*/) {}
};
