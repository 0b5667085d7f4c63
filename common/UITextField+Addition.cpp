/*
 * Recolours a placeholder by setting its present text again as an attributed string, the text
 * itself staying the same.
 */
#include "common/UITextField+Addition.h"

#include "platform/graphics/NSAttributedString.h"
#include "platform/uikit/UITextField.h"

namespace Addition {

void textFieldPlaceholderColor(UITextField& field, const std::shared_ptr<UIColor>& color) {
    NSTextAttributes attributes;
    attributes.foregroundColor = color;
    field.setAttributedPlaceholder(NSAttributedString(field.placeholder(), attributes));
}

}  // namespace Addition
