/*
 * Finds the keyboard's height by walking the application's windows and looking through the direct
 * subviews of a single one.
 */
#include "KZLibraries/KZViewUtils.h"

#include <typeinfo>

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UIWindow.h"

CGFloat KZViewUtils::visibleKeyboardHeight() {
    for (const auto& window : UIApplication::sharedApplication()->windows()) {
        if (!window) continue;
        const UIWindow& shown = *window;
        if (typeid(shown) == typeid(UIWindow)) continue;
        for (const auto& subview : window->subviews()) {
            if (dynamic_cast<UIKeyboard*>(subview.get())) return subview->bounds().size.height;
        }
        // The search ends with this window, even when later windows are of a subclass too.
        return 0;
    }
    return 0;
}
