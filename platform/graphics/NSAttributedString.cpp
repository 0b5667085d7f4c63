/*
 * Holds a text with a list of attribute runs, and answers the attributes at a UTF-16 index by
 * merging the runs that cover it. Runs are appended as given, neither split nor joined, so their
 * order in the list alone decides which value of a field wins.
 */
#include "platform/graphics/NSAttributedString.h"

#include <algorithm>

#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"

void NSTextAttributes::merge(const NSTextAttributes& over) {
    if (over.font) font = over.font;
    if (over.foregroundColor) foregroundColor = over.foregroundColor;
    if (over.kern) kern = over.kern;
    if (over.underlineStyle) underlineStyle = over.underlineStyle;
    if (over.underlineColor) underlineColor = over.underlineColor;
    if (over.paragraphStyle) paragraphStyle = over.paragraphStyle;
}

namespace {

// Counts the lead bytes of UTF-8: one Latin letter, one three-byte Han character and one four-byte
// emoji are 8 bytes but 1 + 1 + 2 = 4 units.
NSUInteger utf16Length(const std::string& text) {
    NSUInteger length = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0) == 0x80) continue;       // continuation byte
        length += byte >= 0xF0 ? 2 : 1;            // four-byte sequences need a surrogate pair
    }
    return length;
}

}  // namespace

NSAttributedString::NSAttributedString(std::string text, const NSTextAttributes& attributes)
    : text_(std::move(text)), length_(utf16Length(text_)) {
    addAttributes(attributes, NSMakeRange(0, length_));
}

void NSAttributedString::addAttributes(const NSTextAttributes& attributes, NSRange range) {
    if (range.location >= length_) return;
    // The check above keeps this subtraction from wrapping, where location + length could overflow
    // for a huge length. In a text of 10 units, location 8 with length 5 is cut to 2.
    range.length = std::min(range.length, length_ - range.location);
    if (range.length == 0) return;
    runs_.emplace_back(range, attributes);
}

NSTextAttributes NSAttributedString::attributesAtIndex(NSUInteger index) const {
    NSTextAttributes result;
    for (const auto& [range, attributes] : runs_) {
        if (NSLocationInRange(index, range)) result.merge(attributes);
    }
    return result;
}
