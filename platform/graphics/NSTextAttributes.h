#pragma once

#include <memory>
#include <optional>

#include "platform/graphics/NSParagraphStyle.h"

class UIColor;
class UIFont;

// The phone's underline values (a double underline is 9 there too).
enum class NSUnderlineStyle : int { None = 0, Single = 1, Thick = 2, Double = 9 };

// The attributes of a span of text; an empty field leaves what lies under it.
struct NSTextAttributes {
    std::shared_ptr<UIFont> font;
    std::shared_ptr<UIColor> foregroundColor;
    std::optional<CGFloat> kern;                       // extra advance after each character, in points
    std::optional<NSUnderlineStyle> underlineStyle;
    std::shared_ptr<UIColor> underlineColor;           // the text colour when absent
    std::optional<NSParagraphStyle> paragraphStyle;

    // Fields set in `over` replace those here.
    void merge(const NSTextAttributes& over);
};
