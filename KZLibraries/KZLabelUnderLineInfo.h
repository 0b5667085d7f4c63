#pragma once

#include <memory>
#include <optional>

#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/NSRange.h"
#include "platform/foundation/Value.h"

class UIColor;

// An entry of KZLabel::underLineInfoInRanges: a link over a range of the text (UTF-16 units). The
// range counts its end index too, so a touch that lands just after the last character still takes
// the link.
struct KZLabelUnderLineInfo {
    std::optional<NSRange> range;            // without one the entry is skipped
    std::shared_ptr<UIColor> color;          // text and underline; the label's colour when absent
    std::shared_ptr<UIColor> selectedcolor;  // while the link is touched (only with linkinfo)
    Value linkinfo;                          // handed to the delegate; nil: underlined but not tappable
    NSInteger style = 0;                     // 1 single underline, 2 thick, 3 double, anything else none
};
