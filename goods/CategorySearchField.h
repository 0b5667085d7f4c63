#pragma once

#include <memory>
#include <string>

#include "platform/graphics/CGGeometry.h"

class UITextField;
class UITextFieldDelegate;
class UIView;

// The search field that the category screens (the category tree and the quick-delivery grid) keep in
// their navigation bar, and what their searches share.
namespace CategorySearchField {

// A clear 30-point bar as wide as given, holding the field inset 10 points on both sides; the field
// is handed back through `field`.
std::shared_ptr<UIView> makeTitleView(CGFloat width, const std::weak_ptr<UITextFieldDelegate>& delegate,
                                      std::shared_ptr<UITextField>& field);

// The text trimmed and without any "/": what is searched; empty means nothing to search.
std::string keywordOf(const std::string& text);

// Keeps the keyword in the signed-in user's search history (user 0 when nobody is signed in).
void remember(const std::string& keyword);

}  // namespace CategorySearchField
