#pragma once

#include <memory>
#include <string>

#include "platform/graphics/CGGeometry.h"
#include "platform/uikit/UIControl.h"

class UIButton;
class UITextField;
class UIView;

// The parts the sign-in screens share, so that login, sign-up, binding and the password screens look
// alike: the bordered input with its icon, the red action button and the "get code" button.
class LoginFormControls final {
public:
    LoginFormControls() = delete;

    static constexpr CGFloat kFieldHeight = 36;
    static constexpr CGFloat kIconSide = 36;

    // A field with a thin light border and round corners, the placeholder in grey, the named icon in a
    // 36-point square at its left (always shown), a clear button while editing, no capitals and no
    // corrections.
    static std::shared_ptr<UITextField> textField(CGRect frame, const std::string& placeholder,
                                                  const std::string& iconName);
    // The same with its own view at the left.
    static std::shared_ptr<UITextField> textFieldWithLeftView(CGRect frame, const std::string& placeholder,
                                                              std::shared_ptr<UIView> leftView);
    // White title on red, darker red while pressed, grey while disabled.
    static std::shared_ptr<UIButton> redButton(CGRect frame, const std::string& title);
    // "FetchVerifyCode" in red on an outlined background, grey on grey while disabled.
    static std::shared_ptr<UIButton> codeButton(CGRect frame);

    // A control's action that calls the screen's method while the screen lives, without keeping it.
    template <class Screen>
    static UIControl::Action action(const std::shared_ptr<Screen>& screen, void (Screen::*method)(UIControl&)) {
        return [weakScreen = std::weak_ptr<Screen>(screen), method](UIControl& sender) {
            if (const auto self = weakScreen.lock()) ((*self).*method)(sender);
        };
    }
    // The same for a back action, which takes its sender by address.
    template <class Screen>
    static UIControl::Action backAction(const std::shared_ptr<Screen>& screen) {
        return [weakScreen = std::weak_ptr<Screen>(screen)](UIControl& sender) {
            if (const auto self = weakScreen.lock()) self->backButtonAction(&sender);
        };
    }
};
