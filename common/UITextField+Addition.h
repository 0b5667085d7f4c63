#pragma once

#include <memory>

class UIColor;
class UITextField;

namespace Addition {

// Shows the field's current placeholder text in the colour; set the placeholder first, since a later
// plain placeholder replaces this one.
void textFieldPlaceholderColor(UITextField& field, const std::shared_ptr<UIColor>& color);

}  // namespace Addition
