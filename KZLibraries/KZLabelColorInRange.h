#pragma once

#include <memory>

#include "platform/foundation/NSRange.h"

class UIColor;

// An entry of KZLabel::otherTextColorInRanges: characters of the range (UTF-16 units) drawn in the colour.
struct KZLabelColorInRange {
    std::shared_ptr<UIColor> color;   // no colour: the entry changes nothing
    NSRange range;
};
