#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class UIWindow;

// Whether the phone's screen shows anything new since a picture of it was taken: a shown window came,
// went or moved in front of another, or a layer drawn in a shown window changed (PhoneScreen::render
// draws nothing else). A change to a layer no window draws (a screen taken off its window, a view
// under a hidden one) leaves the picture as it was. Main thread only.
class ScreenChanges {
public:
    // Whether anything shown changed since the last markDrawn; true before the first.
    bool sinceDrawn() const;
    // What the screen shows now is what was drawn; called right after the picture is taken, since
    // taking it lays out what was marked for layout.
    void markDrawn();

private:
    bool drawn_ = false;
    uint64_t drawnChangeCount_ = 0;
    // The shown windows at the last picture, front-most first.
    std::vector<std::weak_ptr<UIWindow>> drawnWindows_;
};
