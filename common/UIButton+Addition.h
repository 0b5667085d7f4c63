#pragma once

#include <memory>
#include <string>

#include "platform/uikit/UIControl.h"

class UIButton;
class UIFont;
class UIImage;

// One-line buttons. Each is a custom button with a white title that takes its touches exclusively and
// runs `selector` on touch up inside; the target is not owned, and the action is skipped once the
// target has gone (without a target it always runs; without a selector nothing is added).
namespace Addition {

// Sized to the title measured in the font, with 10 points of room across.
std::shared_ptr<UIButton> buttonWithTitle(const std::string& title, const std::shared_ptr<UIFont>& font,
                                          const std::weak_ptr<void>& target, UIControl::Action selector);
// Sized to the image; nil for a nil image.
std::shared_ptr<UIButton> buttonWithImage(const std::shared_ptr<UIImage>& image, const std::weak_ptr<void>& target,
                                          UIControl::Action selector);
// The application's image of that name; nil when there is none.
std::shared_ptr<UIButton> buttonWithImageNamed(const std::string& name, const std::weak_ptr<void>& target,
                                               UIControl::Action selector);
// Sized to the background image, its title in the light face at 16; nil for a nil image.
std::shared_ptr<UIButton> buttonWithBackgroundImage(const std::shared_ptr<UIImage>& image,
                                                    const std::weak_ptr<void>& target, UIControl::Action selector);
std::shared_ptr<UIButton> buttonWithBackgroundImageNamed(const std::string& name, const std::weak_ptr<void>& target,
                                                         UIControl::Action selector);

}  // namespace Addition
