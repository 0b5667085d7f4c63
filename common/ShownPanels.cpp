#include "common/ShownPanels.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/uikit/UIView.h"

namespace {

struct ShownPanel {
    std::weak_ptr<UIView> panel;
    std::function<void()> dismiss;
};

std::vector<ShownPanel>& shownPanels() {
    static std::vector<ShownPanel> panels;
    return panels;
}

void forget(const UIView* panel) {
    std::erase_if(shownPanels(), [panel](const ShownPanel& shown) {
        const auto held = shown.panel.lock();
        return !held || held.get() == panel;
    });
}

}  // namespace

void ShownPanels::add(const std::shared_ptr<UIView>& panel, std::function<void()> dismiss) {
    if (!panel || !dismiss) return;
    forget(panel.get());
    shownPanels().push_back({panel, std::move(dismiss)});
}

void ShownPanels::remove(const UIView& panel) { forget(&panel); }

void ShownPanels::dismissAll() {
    // A dismissal takes its panel off the list, and may show another: the list is walked as it was.
    const auto panels = std::exchange(shownPanels(), {});
    for (const ShownPanel& shown : panels) {
        // One taken out of sight some other way (its screen freed it, hid it or left the window) has
        // nothing to close.
        const auto panel = shown.panel.lock();
        if (panel && panel->superview() && !panel->isHidden()) shown.dismiss();
    }
}
