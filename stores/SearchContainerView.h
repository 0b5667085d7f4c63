#pragma once

#include <memory>
#include <string>

#include "platform/uikit/UIView.h"

class UITextField;

// The search field a screen puts in its navigation bar in place of the title: a white field on the
// stretchable "eidt_bg", 10 points in from each side, with the search icon always at its left, a
// clear button while editing, no automatic corrections or capitals and the search return key. The
// container is as wide as its frame and 30 high. Made with make(); main thread only.
class SearchContainerView : public UIView {
public:
    static constexpr CGFloat kHeight = 30;
    static constexpr CGFloat kFieldInset = 10;

    void initWithFrame(CGRect frame) override;

    const std::shared_ptr<UITextField>& textField() const { return textField_; }

private:
    std::shared_ptr<UITextField> textField_;
};
