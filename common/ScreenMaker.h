#pragma once

#include <memory>
#include <string_view>

class UIViewController;

// Screens of another feature are opened by class name, so that a view that opens one needs nothing of
// it but its name (order confirmation from the SKU chooser, goods detail from the cart rows). A screen
// the program does not hold simply is not opened.

// A new screen of the class registered under the name, initialised; nullptr when no class is
// registered under it or its objects are not screens.
std::shared_ptr<UIViewController> makeScreenNamed(std::string_view className);

// The same screen seen through what its opener sets on it (a protocol the screen adopts); nullptr as
// above, and also when the screen does not adopt T.
template <class T>
std::shared_ptr<T> makeScreenNamedAs(std::string_view className) {
    return std::dynamic_pointer_cast<T>(makeScreenNamed(className));
}
