#pragma once

#include <memory>

class UIViewController;
class UIWindow;

// The screen a person sees in front in a window: its root followed through presentations, the top of
// navigation stacks and the selected tab.
std::shared_ptr<UIViewController> frontViewController(const std::shared_ptr<UIWindow>& window);
