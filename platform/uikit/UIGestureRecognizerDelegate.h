#pragma once

class UIGestureRecognizer;
class UITouch;

// What a recognizer's delegate may decide; each default is what the recognizer does on its own.
class UIGestureRecognizerDelegate {
public:
    virtual ~UIGestureRecognizerDelegate() = default;

    // Asked when the recognizer would begin (for a discrete gesture: be recognized); no makes it fail.
    virtual bool gestureRecognizerShouldBegin(UIGestureRecognizer& /*recognizer*/) { return true; }
    // Asked for each new touch before the recognizer sees it; no keeps the touch from the recognizer.
    virtual bool shouldReceiveTouch(UIGestureRecognizer& /*recognizer*/, UITouch& /*touch*/) { return true; }
    // Asked when one of two recognizers tracking the same touches is recognized: yes from either
    // recognizer's delegate lets the other go on; otherwise the other fails.
    virtual bool shouldRecognizeSimultaneouslyWithGestureRecognizer(UIGestureRecognizer& /*recognizer*/,
                                                                    UIGestureRecognizer& /*other*/) {
        return false;
    }
};
