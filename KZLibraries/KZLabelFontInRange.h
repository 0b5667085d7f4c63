#pragma once

#include <memory>

#include "platform/foundation/NSRange.h"

class UIFont;

// An entry of KZLabel::otherFontInRanges: characters of the range (UTF-16 units) drawn in the font.
struct KZLabelFontInRange {
    std::shared_ptr<UIFont> font;   // no font: the entry changes nothing
    NSRange range;
};
