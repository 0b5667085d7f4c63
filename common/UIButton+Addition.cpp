/*
 * Builds ready-to-use custom buttons from a title, an image or a background image. Every builder
 * gets its button from targetedButton(), which wires the touch handling, and then adds size, font
 * and picture. The variants that take a name look the image up in the resources and pass the
 * result on, so a missing image comes back as nullptr from the builder they call.
 */
#include "common/UIButton+Addition.h"

#include <cmath>

#include "KZLibraries/Additions/UIImage+KZLibraries.h"
#include "common/StyleGuide_iPhone.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"

namespace Addition {

namespace {

std::shared_ptr<UIButton> targetedButton(const std::weak_ptr<void>& target, UIControl::Action selector) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    // While one such button tracks a touch, other views in the window get none, so two buttons
    // cannot fire together.
    button->setExclusiveTouch(true);
    button->addTarget(target, std::move(selector), UIControlEventTouchUpInside);
    return button;
}

}  // namespace

std::shared_ptr<UIButton> buttonWithTitle(const std::string& title, const std::shared_ptr<UIFont>& font,
                                          const std::weak_ptr<void>& target, UIControl::Action selector) {
    auto button = targetedButton(target, std::move(selector));
    NSTextAttributes attributes;
    attributes.font = font;
    const CGSize measured = sizeWithAttributes(title, attributes);
    // Sizes are rounded up so that a fractional width does not cut the title: text of 41.2 by 16.7
    // gives a frame of 52 by 17. The origin stays at zero for the caller to place.
    button->setFrame(CGRectMake(0, 0, std::ceil(measured.width) + 10, std::ceil(measured.height)));
    button->setTitle(title, UIControlStateNormal);
    button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    // The same font the title was measured with; another one would no longer fit the frame.
    button->titleLabel()->setFont(font);
    return button;
}

std::shared_ptr<UIButton> buttonWithImage(const std::shared_ptr<UIImage>& image, const std::weak_ptr<void>& target,
                                          UIControl::Action selector) {
    // Checked before anything is made, because the frame is read from the image.
    if (!image) return nullptr;
    auto button = targetedButton(target, std::move(selector));
    button->setFrame(CGRectMake(0, 0, image->size().width, image->size().height));
    button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    button->setImage(image, UIControlStateNormal);
    return button;
}

std::shared_ptr<UIButton> buttonWithImageNamed(const std::string& name, const std::weak_ptr<void>& target,
                                               UIControl::Action selector) {
    // A failed lookup needs no check here, as buttonWithImage() answers nullptr for it.
    return buttonWithImage(KZLibraries::resourceImageNamed(name), target, std::move(selector));
}

std::shared_ptr<UIButton> buttonWithBackgroundImage(const std::shared_ptr<UIImage>& image,
                                                    const std::weak_ptr<void>& target, UIControl::Action selector) {
    if (!image) return nullptr;
    auto button = targetedButton(target, std::move(selector));
    button->setFrame(CGRectMake(0, 0, image->size().width, image->size().height));
    // The frame follows the image and not the title, so a caller that sets a longer title has to
    // watch the width itself.
    button->titleLabel()->setFont(StyleGuide_iPhone::lightFontOfSize(16));
    button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    button->setBackgroundImage(image, UIControlStateNormal);
    return button;
}

std::shared_ptr<UIButton> buttonWithBackgroundImageNamed(const std::string& name, const std::weak_ptr<void>& target,
                                                         UIControl::Action selector) {
    return buttonWithBackgroundImage(KZLibraries::resourceImageNamed(name), target, std::move(selector));
}

}  // namespace Addition
