#pragma once

#include <optional>
#include <string>

#include "platform/foundation/NSRange.h"

// The editable text behind a text field or a text view: the text, the selection (a caret when empty)
// and the marked range of a composition still being typed. Ranges count UTF-16 units and are kept
// within the text.
class TextInputBuffer {
public:
    const std::string& text() const { return text_; }
    NSUInteger length() const { return length_; }
    // Replaces everything: caret at the end, nothing marked.
    void setText(std::string text);

    NSRange selectedRange() const { return selected_; }
    void setSelectedRange(NSRange range);
    // Present only while a composition with text is marked.
    std::optional<NSRange> markedRange() const { return marked_; }

    // What typing replaces: the marked composition, else the selection.
    NSRange rangeForTyping() const { return marked_ ? *marked_ : selected_; }
    // What a backspace removes: the selection, else the whole character before the caret (both halves of
    // a surrogate pair); nullopt at the start.
    std::optional<NSRange> rangeForDeleteBackward() const;

    // The caret goes after the new text; nothing stays marked.
    void replace(NSRange range, const std::string& replacement);
    // Replaces what typing replaces with a composition and marks it; `selectedWithin` is the selection
    // inside it. An empty composition leaves nothing marked.
    void setMarkedText(const std::string& composition, NSRange selectedWithin);
    void unmark() { marked_.reset(); }

private:
    NSRange clamp(NSRange range) const;

    std::string text_;
    NSUInteger length_ = 0;
    NSRange selected_;
    std::optional<NSRange> marked_;
};
