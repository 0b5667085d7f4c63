/*
 * Compares the shown windows, their order and their layers' change count with what markDrawn last
 * recorded.
 */
#include "tools/runner/ScreenChanges.h"

#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIWindow.h"
#include "tools/runner/PhoneScreen.h"

bool ScreenChanges::sinceDrawn() const {
    if (!drawn_) return true;
    // A window let go while shown leaves the screen without any layer changing.
    const auto windows = PhoneScreen::shownWindows();
    if (windows.size() != drawnWindows_.size()) return true;
    // One comparison of the global count spares asking each window's layer when no layer has
    // changed at all.
    const bool anyLayerChanged = CALayer::changeCount() != drawnChangeCount_;
    for (size_t i = 0; i < windows.size(); ++i) {
        // A destroyed window locks to null, which equals no shown window.
        if (windows[i] != drawnWindows_[i].lock()) return true;
        if (anyLayerChanged && windows[i]->layer()->changedSince(drawnChangeCount_)) return true;
    }
    return false;
}

void ScreenChanges::markDrawn() {
    drawn_ = true;
    drawnChangeCount_ = CALayer::changeCount();
    drawnWindows_.clear();
    for (const auto& window : PhoneScreen::shownWindows()) drawnWindows_.push_back(window);
}
