/*
 * Looks the class up by name and makes a new screen from it on every call.
 */
#include "common/ScreenMaker.h"

#include "platform/foundation/Class.h"
#include "platform/uikit/UIViewController.h"

std::shared_ptr<UIViewController> makeScreenNamed(std::string_view className) {
    const auto named = NSClassFromString(className);
    return named ? named->makeAs<UIViewController>() : nullptr;
}
