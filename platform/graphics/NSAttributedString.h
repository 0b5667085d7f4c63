#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/NSRange.h"
#include "platform/graphics/NSTextAttributes.h"

// A text with attributes over ranges, counted in UTF-16 units as the app counts them. Attributes
// added later win where ranges overlap, field by field. A text without a font is drawn in Helvetica
// 12 and without a colour in black, as on the phone.
class NSAttributedString {
public:
    NSAttributedString() = default;
    explicit NSAttributedString(std::string text, const NSTextAttributes& attributes = {});

    // A range reaching past the end is cut at the end.
    void addAttributes(const NSTextAttributes& attributes, NSRange range);

    const std::string& string() const { return text_; }
    NSUInteger length() const { return length_; }   // in UTF-16 units
    // The attributes in force at a UTF-16 index.
    NSTextAttributes attributesAtIndex(NSUInteger index) const;
    const std::vector<std::pair<NSRange, NSTextAttributes>>& attributeRuns() const { return runs_; }

private:
    std::string text_;
    NSUInteger length_ = 0;
    std::vector<std::pair<NSRange, NSTextAttributes>> runs_;   // in the order they were added
};
