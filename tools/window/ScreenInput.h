#pragma once

#include <memory>
#include <string>

#include "platform/graphics/CGGeometry.h"
#include "tools/runner/Wheel.h"

class Finger;
class UIScrollView;

// What a person does to the phone's screen through a pointer and a keyboard, turned into the events
// the application takes: a pressed button is one finger (tools/runner/Finger: real hit-testing and
// UIApplication::sendEvent, so touch blocking and gesture recognizers see it as on the phone), a wheel
// turn is a short drag of the scroll view under the pointer (tools/runner/Wheel), and keys type into
// the first responder.
// Points are in screen points; timestamps come from the clock. Main thread only.
class ScreenInput {
public:
    ScreenInput();
    ~ScreenInput();   // a finger still down is cancelled
    ScreenInput(const ScreenInput&) = delete;
    ScreenInput& operator=(const ScreenInput&) = delete;

    // The finger. A press while touches are ignored or where nothing takes the point goes nowhere, and
    // so do its moves and its release. A second press while one is down lifts the first.
    bool pointerDown(CGPoint screenPoint);
    bool pointerMoved(CGPoint screenPoint);
    bool pointerUp(CGPoint screenPoint);
    // The pointer left the application (the window lost it): the touch is cancelled.
    bool pointerCancelled();
    bool isPointerDown() const;

    // A wheel turn at the point, in points the content should travel (positive y: toward the content's
    // top, as a wheel turned away from the person scrolls up): a short drag of the scroll view under
    // the point that can move that way, or a pull past the end it rests at (tools/runner/Wheel). None
    // while a finger is down or touches are ignored. Answers the scroll view that moved, or null.
    std::shared_ptr<UIScrollView> wheel(CGPoint screenPoint, CGPoint travel);

    // Keys, to the first responder of the front-most window that has a text field or text view as its
    // first responder (PhoneScreen::textInput). Typed text replaces a composition in progress; marked
    // text is a composition with the caret at `caret` UTF-16 units into it (empty text ends it without
    // committing anything). False when no text input is first responder.
    bool typeText(const std::string& text);
    bool setMarkedText(const std::string& text, int caret);
    bool deleteBackward();
    bool pressReturn();

private:
    std::unique_ptr<Finger> finger_;
    CGPoint lastPoint_;
    Wheel wheel_;
};
