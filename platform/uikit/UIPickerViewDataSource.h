#pragma once

#include "platform/foundation/NSObjCRuntime.h"

class UIPickerView;

// The columns ("components") of a picker and their rows.
class UIPickerViewDataSource {
public:
    virtual ~UIPickerViewDataSource() = default;
    virtual NSInteger numberOfComponentsInPickerView(UIPickerView&) { return 0; }
    virtual NSInteger numberOfRowsInComponent(UIPickerView&, NSInteger /*component*/) { return 0; }
};
