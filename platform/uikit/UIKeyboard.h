#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/uikit/UIView.h"

extern const std::string UIKeyboardWillShowNotification;
extern const std::string UIKeyboardDidShowNotification;
extern const std::string UIKeyboardWillHideNotification;
extern const std::string UIKeyboardDidHideNotification;
extern const std::string UIKeyboardWillChangeFrameNotification;
// User info of the keyboard notifications: the frames as rectangle values in screen coordinates (read
// them with UIKeyboard::CGRectValue), the duration in seconds (a floating number) and the animation
// curve (an integer).
extern const std::string UIKeyboardFrameBeginUserInfoKey;
extern const std::string UIKeyboardFrameEndUserInfoKey;
extern const std::string UIKeyboardAnimationDurationUserInfoKey;
extern const std::string UIKeyboardAnimationCurveUserInfoKey;

// The on-screen keyboard: one view, 216 points high across the bottom of the screen (the system 9
// keyboard without its suggestion bar), in a window of its own above every other (a window subclass,
// as on the phone, that lets touches outside the keyboard through). It draws the phone's letter keys
// in their rows, shift and delete, the number key, the space bar and return; a touch on a key types
// nothing (text comes to the input from a tour, the tests' driver or the window's keyboard).
//
// It follows UIWindowFirstResponderDidChangeNotification: on the main queue's next turn after a change
// it looks at the windows' first responders, so a hand-over from one text input to another in the same
// turn keeps it up without a word. When a responder with text input traits has become first responder
// it shows: UIKeyboardWillChangeFrameNotification and UIKeyboardWillShowNotification (from below the
// screen to its place), then UIKeyboardDidShowNotification when the clock has passed the animation's
// 0.25 s. When none is left it hides the same way, back below the screen, and leaves its window with
// UIKeyboardDidHideNotification. Notifications carry no object; the curve is 7, the phone's.
class UIKeyboard : public UIView {
public:
    static constexpr CGFloat kHeight = 216;
    static constexpr double kAnimationDuration = 0.25;
    static constexpr NSInteger kAnimationCurve = 7;

    // The one keyboard; it listens from its first use (text inputs use it when they are made).
    static const std::shared_ptr<UIKeyboard>& sharedKeyboard();
    void initWithFrame(CGRect frame) override;
    void drawRect(CGContext& context, CGRect rect) override;

    // Shown, or on its way in.
    bool isVisible() const { return visible_; }
    // The text input it serves while visible (not owned).
    std::shared_ptr<UIResponder> textInput() const { return textInput_.lock(); }
    // Its place on screen while shown, and below the screen while hidden.
    CGRect shownFrame() const;
    CGRect hiddenFrame() const;

    // Between tests: hidden at once, without notifications, nothing pending.
    void reset();

    // A rectangle as a value {x, y, width, height}, and back (zero for anything else).
    static Value valueWithCGRect(CGRect rect);
    static CGRect CGRectValue(const Value& value);

private:
    void update();
    void show(const std::shared_ptr<UIResponder>& input);
    void hide();
    void post(const std::string& name, CGRect begin, CGRect end) const;

    bool visible_ = false;
    std::weak_ptr<UIResponder> textInput_;
    std::shared_ptr<UIWindow> window_;
};
