#pragma once

#include <string>
#include <vector>

class PickerSheetView;

// Hears how the bottom picker sheet was left. Both optional.
class PickerSheetViewDelegate {
public:
    virtual ~PickerSheetViewDelegate() = default;

    // Cancel, before the sheet goes; not sent on Confirm.
    virtual void PickerSheetViewDidDismiss(PickerSheetView& /*sheet*/) {}
    // Confirm: the selected row of each column as decimal text, first column first; empty when neither
    // a preselection nor a turn of the wheel filled it.
    virtual void didSelectRowAtPickerView(PickerSheetView& /*sheet*/, const std::vector<std::string>& /*selection*/) {}
};
