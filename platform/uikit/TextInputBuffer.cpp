/*
 * Keeps text, selection and composition mark consistent through each edit. Edits go through
 * replace, which refreshes the cached length, places the caret and drops the mark; setMarkedText
 * then puts a new mark and selection on top. Positions count UTF-16 units.
 */
#include "platform/uikit/TextInputBuffer.h"

#include <algorithm>

#include "platform/foundation/NSString.h"

namespace {

bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

}  // namespace

void TextInputBuffer::setText(std::string text) {
    text_ = std::move(text);
    length_ = NSString::length(text_);
    selected_ = NSMakeRange(length_, 0);
    marked_.reset();
}

NSRange TextInputBuffer::clamp(NSRange range) const {
    const NSUInteger location = std::min(range.location, length_);
    // Limiting the location first keeps the unsigned subtraction from wrapping. In a text of
    // length 5, (3, 10) becomes (3, 2) and (9, 1) becomes (5, 0).
    return NSMakeRange(location, std::min(range.length, length_ - location));
}

void TextInputBuffer::setSelectedRange(NSRange range) { selected_ = clamp(range); }

std::optional<NSRange> TextInputBuffer::rangeForDeleteBackward() const {
    if (selected_.length > 0) return selected_;
    if (selected_.location == 0) return std::nullopt;
    const NSUInteger before = selected_.location - 1;
    // With the caret at 3 after "a" and an emoji of two units, the result is (1, 2); removing one
    // unit would leave half a character.
    const bool pair = before > 0 && isLowSurrogate(NSString::characterAtIndex(text_, before)) &&
                      isHighSurrogate(NSString::characterAtIndex(text_, before - 1));
    return pair ? NSMakeRange(before - 1, 2) : NSMakeRange(before, 1);
}

void TextInputBuffer::replace(NSRange range, const std::string& replacement) {
    range = clamp(range);
    text_ = NSString::stringByReplacingCharactersInRange(text_, range, replacement);
    length_ = NSString::length(text_);
    selected_ = NSMakeRange(std::min(range.location + NSString::length(replacement), length_), 0);
    marked_.reset();
}

void TextInputBuffer::setMarkedText(const std::string& composition, NSRange selectedWithin) {
    // Taken before replace, which clears the mark this range may come from.
    const NSRange range = clamp(rangeForTyping());
    replace(range, composition);
    const NSUInteger length = NSString::length(composition);
    if (length > 0) marked_ = NSMakeRange(range.location, length);
    const NSUInteger start = std::min(selectedWithin.location, length);
    // In "ab" with the caret at 2, composing "ka" with (1, 5) marks (2, 2) and selects (3, 1).
    selected_ = clamp(NSMakeRange(range.location + start, std::min(selectedWithin.length, length - start)));
}
