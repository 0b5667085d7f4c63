/*
 * Builds the container and its one text field in a single pass at initialization. No layout code
 * runs later, so the field follows a change of the container's width only through its resizing
 * mask.
 */
#include "stores/SearchContainerView.h"

#include <algorithm>

#include "common/StyleGuide_iPhone.h"
#include "common/UIImage+Addition.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UITextField.h"

void SearchContainerView::initWithFrame(CGRect frame) {
    // The height asked for is replaced before the base class sees the frame, so the field, placed
    // at y 0 with the same height, fills the container exactly.
    frame.size.height = kHeight;
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::clearColor());
    // A frame 320 wide gives a field 300 wide; a frame narrower than 20 gives width 0 instead of a
    // negative one.
    textField_ = make<UITextField>(&UITextField::initWithFrame,
                                   CGRectMake(kFieldInset, 0, std::max<CGFloat>(frame.size.width - 2 * kFieldInset, 0), kHeight));
    textField_->setBackgroundColor(UIColor::whiteColor());
    textField_->setBackground(Addition::resizeableImageNamed("eidt_bg"));
    textField_->layer()->setCornerRadius(2);
    textField_->setFont(StyleGuide_iPhone::normalFontStyle());
    textField_->setTextColor(StyleGuide_iPhone::darkTextColor());
    textField_->setContentVerticalAlignment(UIControlContentVerticalAlignment::Center);
    textField_->setAutocapitalizationType(UITextAutocapitalizationType::None);
    textField_->setAutocorrectionType(UITextAutocorrectionType::No);
    textField_->setClearButtonMode(UITextFieldViewMode::WhileEditing);
    textField_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    textField_->setLeftView(make<UIImageView>(&UIImageView::initWithImage, UIImage::imageNamed("icon_nav_search")));
    textField_->setLeftViewMode(UITextFieldViewMode::Always);
    textField_->setReturnKeyType(UIReturnKeyType::Search);
    addSubview(textField_);
}
