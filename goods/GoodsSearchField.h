#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NSObjCRuntime.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/uikit/UIControl.h"

class SearchPromptView_iPhone;
class UITextField;
class UITextFieldDelegate;
class UIView;
class UIViewController;
class UIWindow;

// What the goods screens whose navigation bar turns into a search field share: the field, the search
// prompt that fades in over the screen while the field is edited and ends at the keyboard's top, and
// the search itself, which keeps the keyword first in the member's history and opens the keyword's
// goods list. Main thread only.
namespace GoodsSearchField {

struct Field {
    std::shared_ptr<UIView> container;   // the navigation bar's title view while searching
    std::shared_ptr<UITextField> textField;
};

// A rounded white field 10 points in from both sides of a container `width` wide, 30 high, with the
// search icon and the Search return key; `editingChanged` follows each change of its text.
Field makeField(CGFloat width, const std::weak_ptr<UITextFieldDelegate>& delegate, const std::weak_ptr<void>& target,
                const UIControl::Action& editingChanged);

// The prompt over `view`, fading in, for `keyword`.
void showPrompt(UIView& view, const std::shared_ptr<SearchPromptView_iPhone>& prompt, const std::string& keyword);
// The prompt fades out and goes, unless editing began again meanwhile and brought it back.
void dismissPrompt(const std::shared_ptr<SearchPromptView_iPhone>& prompt);
// The prompt ends where the keyboard (`keyboardFrame`, in `window`) begins, moving with it.
void fitPromptAboveKeyboard(const UIView& view, const std::shared_ptr<SearchPromptView_iPhone>& prompt, CGRect keyboardFrame,
                            const std::shared_ptr<UIWindow>& window, double duration, NSInteger curve);

// The text without its slashes, which the search cannot take.
std::string withoutSlashes(std::string text);
// The keyword first in the member's search history, then its goods list pushed on `from`'s stack: of the
// store `storeCode` when one is given, in the shopping mode `goodsSourceType`.
void searchWithKeyword(UIViewController& from, const std::string& keyword, const std::optional<std::string>& storeCode,
                       NSInteger goodsSourceType);

}  // namespace GoodsSearchField
