/*
 * Builds ready-styled text fields and buttons and hands them to the caller without keeping a
 * reference. textField makes the icon view and passes it on to textFieldWithLeftView, where the
 * field styling happens, so a change there reaches both kinds of field. The two buttons are built
 * independently, each with its own backgrounds for the normal, highlighted and disabled states. No
 * state is held between calls; placing a control in a view and giving it an action is left to the
 * caller.
 */
#include "account/LoginFormControls.h"

#include "KZLibraries/Additions/UIColor+KZLibraries.h"
#include "common/StyleGuide_iPhone.h"
#include "common/UIImage+Addition.h"
#include "common/UITextField+Addition.h"
#include "platform/foundation/NSBundle.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITextField.h"

namespace {

constexpr NSInteger kFieldBorderColor = 0xDADADA;
constexpr CGFloat kFieldCornerRadius = 3;

}  // namespace

std::shared_ptr<UITextField> LoginFormControls::textField(CGRect frame, const std::string& placeholder,
                                                          const std::string& iconName) {
    auto icon = make<UIImageView>(&UIView::initWithFrame, CGRectMake(0, 0, kIconSide, kIconSide));
    icon->setImage(UIImage::imageNamed(iconName));
    // Center draws the image at its own size instead of stretching it: a 20-point icon in the
    // 36-point square keeps 8 points free on each side.
    icon->setContentMode(UIViewContentMode::Center);
    return textFieldWithLeftView(frame, placeholder, icon);
}

std::shared_ptr<UITextField> LoginFormControls::textFieldWithLeftView(CGRect frame, const std::string& placeholder,
                                                                      std::shared_ptr<UIView> leftView) {
    auto field = make<UITextField>(&UIView::initWithFrame, frame);
    // Half a point is one physical pixel on a 2x screen.
    field->layer()->setBorderWidth(0.5);
    field->layer()->setBorderColor(KZLibraries::colorWithHex(kFieldBorderColor));
    field->layer()->setCornerRadius(kFieldCornerRadius);
    field->setBackgroundColor(UIColor::clearColor());
    field->setFont(StyleGuide_iPhone::normalFontStyle());
    field->setTextColor(StyleGuide_iPhone::darkTextColor());
    field->setPlaceholder(placeholder);
    Addition::textFieldPlaceholderColor(*field, StyleGuide_iPhone::highlightedDarkTextColor());
    field->setClearButtonMode(UITextFieldViewMode::WhileEditing);
    // With capitals or corrections on, the keyboard could change an account name or code as it is
    // typed.
    field->setAutocapitalizationType(UITextAutocapitalizationType::None);
    field->setAutocorrectionType(UITextAutocorrectionType::No);
    field->setLeftView(std::move(leftView));
    // UIKit's default mode is Never, so without this line the left view would be set but not
    // shown.
    field->setLeftViewMode(UITextFieldViewMode::Always);
    // The side margins stay fixed: if the parent widens from 320 to 375 points, the field gains
    // the 55.
    field->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    return field;
}

std::shared_ptr<UIButton> LoginFormControls::redButton(CGRect frame, const std::string& title) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(frame);
    button->setTitle(title, UIControlStateNormal);
    button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    button->titleLabel()->setFont(StyleGuide_iPhone::titleFontStyle());
    button->setBackgroundImage(Addition::resizeableImageNamed("bt_red_default"), UIControlStateNormal);
    button->setBackgroundImage(Addition::resizeableImageNamed("bt_red_pressed"), UIControlStateHighlighted);
    button->setBackgroundImage(Addition::resizeableImageNamed("bt_grey_pressed"), UIControlStateDisabled);
    // While this button is held, other views in the window get no touches, so two actions cannot
    // start together.
    button->setExclusiveTouch(true);
    button->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    return button;
}

std::shared_ptr<UIButton> LoginFormControls::codeButton(CGRect frame) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(frame);
    button->setTitle(NSLocalizedString("FetchVerifyCode"), UIControlStateNormal);
    button->setTitleColor(StyleGuide_iPhone::redTextColor(), UIControlStateNormal);
    button->setTitleColor(StyleGuide_iPhone::highlightedDarkTextColor(), UIControlStateDisabled);
    button->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
    button->setBackgroundImage(Addition::resizeableImageNamed("bt_colorcode_selected"), UIControlStateNormal);
    // Same image as the normal state, so the outline does not change under the finger.
    button->setBackgroundImage(Addition::resizeableImageNamed("bt_colorcode_selected"), UIControlStateHighlighted);
    button->setBackgroundImage(Addition::resizeableImageNamed("bt_grey_default"), UIControlStateDisabled);
    button->setExclusiveTouch(true);
    // The width and the right-hand gap stay fixed, so the button keeps to the right edge as its
    // parent widens.
    button->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    return button;
}
