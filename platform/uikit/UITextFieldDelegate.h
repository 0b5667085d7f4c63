#pragma once

#include <string>

#include "platform/foundation/NSRange.h"

class UITextField;

// Asked and told by a text field, in the phone's order. An unanswered question answers YES.
class UITextFieldDelegate {
public:
    virtual ~UITextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(UITextField&) { return true; }
    virtual void textFieldDidBeginEditing(UITextField&) {}
    virtual bool textFieldShouldEndEditing(UITextField&) { return true; }
    virtual void textFieldDidEndEditing(UITextField&) {}
    // Before typed text (a composition too) replaces the range, counted in UTF-16 units; an empty
    // replacement deletes.
    virtual bool shouldChangeCharactersInRange(UITextField&, NSRange /*range*/,
                                               const std::string& /*replacementString*/) {
        return true;
    }
    virtual bool textFieldShouldClear(UITextField&) { return true; }
    virtual bool textFieldShouldReturn(UITextField&) { return true; }
};
