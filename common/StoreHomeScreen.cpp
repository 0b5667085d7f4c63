/*
 * Finds the store a screen belongs to by searching its navigation stack from the top down; the
 * nearest store home wins, and without one the answer is empty.
 */
#include "common/StoreHomeScreen.h"

#include "platform/uikit/UINavigationController.h"

std::string StoreHomeScreen::storeOfStack(const UINavigationController& stack) {
    const auto screens = stack.viewControllers();
    for (auto screen = screens.rbegin(); screen != screens.rend(); ++screen) {
        if (const auto* home = dynamic_cast<const StoreHomeScreen*>(screen->get())) return home->storeCode();
    }
    return {};
}
