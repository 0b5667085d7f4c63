#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NSObjCRuntime.h"
#include "platform/graphics/CGGeometry.h"

class UIPickerView;
class UIView;

// How a picker's rows look, and what the user chose. Unanswered: columns share the width, rows are 32
// points high, a row without view or title shows nothing.
class UIPickerViewDelegate {
public:
    virtual ~UIPickerViewDelegate() = default;
    virtual std::optional<CGFloat> widthForComponent(UIPickerView&, NSInteger /*component*/) {
        return std::nullopt;
    }
    virtual std::optional<CGFloat> rowHeightForComponent(UIPickerView&, NSInteger /*component*/) {
        return std::nullopt;
    }
    virtual std::optional<std::string> titleForRow(UIPickerView&, NSInteger /*row*/, NSInteger /*component*/) {
        return std::nullopt;
    }
    // A view for the row (asked before the title); the picker centres it in the row, or fills the row with
    // it when it has no size. The reusing view is one the picker showed before, or null.
    virtual std::shared_ptr<UIView> viewForRow(UIPickerView&, NSInteger /*row*/, NSInteger /*component*/,
                                               const std::shared_ptr<UIView>& /*reusingView*/) {
        return nullptr;
    }
    // Only the user's turn of a wheel tells this; selecting in code does not.
    virtual void didSelectRow(UIPickerView&, NSInteger /*row*/, NSInteger /*component*/) {}
};
