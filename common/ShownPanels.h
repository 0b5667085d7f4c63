#pragma once

#include <functional>
#include <memory>

class UIView;

// The panels, sheets and pop-ups a screen lays over itself (on the window or on the tab shell's view),
// from their showing until their own way out begins. A link that opens another screen dismisses every
// one of them first, so that none stays over what the link opens, nor acts afterwards for the screen
// it was opened over; an ended session does the same before its login screen. Not owned here:
// whoever keeps a panel keeps it. Main thread only.
class ShownPanels {
public:
    // `dismiss` closes the panel as its own way out does, without a choice. Showing the same panel
    // again replaces what was kept for it.
    static void add(const std::shared_ptr<UIView>& panel, std::function<void()> dismiss);
    // A panel whose own dismiss() is that way out.
    template <class Panel>
    static void add(const std::shared_ptr<Panel>& panel) {
        add(panel, [weak = std::weak_ptr<Panel>(panel)] {
            if (const auto shown = weak.lock()) shown->dismiss();
        });
    }
    // The panel's own way out has begun.
    static void remove(const UIView& panel);
    // Dismisses every panel still in sight and forgets them all.
    static void dismissAll();
};
