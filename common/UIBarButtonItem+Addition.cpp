/*
 * Wraps views and the buttons of UIButton+Addition.h in navigation-bar items. The title, image and
 * back variants first make a button carrying the target and selector, then pass it through
 * barButtonItemWithCustomView(), so the button handles the touch and not the item.
 */
#include "common/UIBarButtonItem+Addition.h"

#include "common/StyleGuide_iPhone.h"
#include "common/UIButton+Addition.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"

namespace Addition {

std::shared_ptr<UIBarButtonItem> barButtonItemWithCustomView(const std::shared_ptr<UIView>& view) {
    return std::make_shared<UIBarButtonItem>(view);
}

std::shared_ptr<UIBarButtonItem> backButtonWithTarget(const std::weak_ptr<void>& target, UIControl::Action selector) {
    return barButtonItemWithCustomView(buttonWithImageNamed("icon_nav_back", target, std::move(selector)));
}

std::shared_ptr<UIBarButtonItem> barButtonItemWithTitle(const std::string& title, const std::weak_ptr<void>& target,
                                                        UIControl::Action selector) {
    auto button = buttonWithTitle(title, StyleGuide_iPhone::lightFontOfSize(14), target, std::move(selector));
    // buttonWithTitle() leaves the title white, so both states are coloured here.
    button->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
    button->setTitleColor(StyleGuide_iPhone::highlightedDarkTextColor(), UIControlStateHighlighted);
    return barButtonItemWithCustomView(button);
}

std::shared_ptr<UIBarButtonItem> barButtonItemWithImageNamed(const std::string& name, const std::weak_ptr<void>& target,
                                                             UIControl::Action selector) {
    auto button = buttonWithImageNamed(name, target, std::move(selector));
    // Without an image there is no button; returning nullptr lets the caller leave the item out
    // instead of showing an empty one.
    if (!button) return nullptr;
    return barButtonItemWithCustomView(button);
}

}  // namespace Addition
