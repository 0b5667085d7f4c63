#pragma once

#include <string>

#include "platform/foundation/NSRange.h"
#include "platform/uikit/UIScrollViewDelegate.h"

class UITextView;

// Asked and told by a text view, in the phone's order (and, as a scroll view's delegate, of its
// scrolling). An unanswered question answers YES.
class UITextViewDelegate : public virtual UIScrollViewDelegate {
public:
    virtual bool textViewShouldBeginEditing(UITextView&) { return true; }
    virtual bool textViewShouldEndEditing(UITextView&) { return true; }
    virtual void textViewDidBeginEditing(UITextView&) {}
    virtual void textViewDidEndEditing(UITextView&) {}
    // Before typed text (a composition and the return key's "\n" too) replaces the range, counted in
    // UTF-16 units; an empty replacement deletes.
    virtual bool shouldChangeTextInRange(UITextView&, NSRange /*range*/, const std::string& /*replacementText*/) {
        return true;
    }
    virtual void textViewDidChange(UITextView&) {}
    virtual void textViewDidChangeSelection(UITextView&) {}
};
