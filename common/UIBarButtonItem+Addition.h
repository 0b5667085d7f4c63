#pragma once

#include <memory>
#include <string>

#include "platform/uikit/UIControl.h"

class UIBarButtonItem;
class UIView;

// Navigation-bar items built around the application's own buttons, so they look the same on every
// system version. Targets and selectors work as for the buttons of UIButton+Addition.h.
namespace Addition {

std::shared_ptr<UIBarButtonItem> barButtonItemWithCustomView(const std::shared_ptr<UIView>& view);
// Every screen that can go back shows this on the left in place of the platform's back button. Its
// image is "icon_nav_back"; without that image the item holds no button.
std::shared_ptr<UIBarButtonItem> backButtonWithTarget(const std::weak_ptr<void>& target, UIControl::Action selector);
// A title in the light face at 14, dark text that turns grey while pressed.
std::shared_ptr<UIBarButtonItem> barButtonItemWithTitle(const std::string& title, const std::weak_ptr<void>& target,
                                                        UIControl::Action selector);
// nil when the application has no image of that name.
std::shared_ptr<UIBarButtonItem> barButtonItemWithImageNamed(const std::string& name, const std::weak_ptr<void>& target,
                                                             UIControl::Action selector);

}  // namespace Addition
