#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/NSAttributedString.h"
#include "platform/graphics/UIEdgeInsets.h"
#include "platform/uikit/UIControl.h"

class UIColor;
class UIImage;
class UIImageView;
class UILabel;

// The phone's values. The disclosure, info and add kinds behave as the system kind here.
enum class UIButtonType : int { Custom = 0, System = 1, DetailDisclosure = 2, InfoLight = 3, InfoDark = 4, ContactAdd = 5 };

// A control showing a title and an image side by side over a background image, each chosen by the
// control's state: what is set for the exact state, else what is set for the normal state (a selected
// and highlighted button shows the normal one unless that combination is set). An attributed title wins
// over a plain one.
//
// The image view and the title label are subviews while they have something to show. Layout: the
// content rectangle is the bounds less contentEdgeInsets; the image and the title are placed side by
// side (image first) by the content alignment, each within the content rectangle less its own insets.
// While highlighted, a custom button with adjustsImageWhenHighlighted draws its images darker unless
// highlighted images were set; a system button dims its content.
class UIButton : public UIControl {
public:
    static std::shared_ptr<UIButton> buttonWithType(UIButtonType type);
    // A custom button.
    void initWithFrame(CGRect frame) override;

    UIButtonType buttonType() const { return type_; }

    // Per state; nullopt (or nullptr) clears the state's own value.
    void setTitle(std::optional<std::string> title, UIControlState state);
    std::optional<std::string> titleForState(UIControlState state) const;
    void setAttributedTitle(std::optional<NSAttributedString> title, UIControlState state);
    std::optional<NSAttributedString> attributedTitleForState(UIControlState state) const;
    // Custom buttons default to white titles, system buttons to the tint blue.
    void setTitleColor(std::shared_ptr<UIColor> color, UIControlState state);
    std::shared_ptr<UIColor> titleColorForState(UIControlState state) const;
    void setTitleShadowColor(std::shared_ptr<UIColor> color, UIControlState state);
    std::shared_ptr<UIColor> titleShadowColorForState(UIControlState state) const;
    void setImage(std::shared_ptr<UIImage> image, UIControlState state);
    std::shared_ptr<UIImage> imageForState(UIControlState state) const;
    void setBackgroundImage(std::shared_ptr<UIImage> image, UIControlState state);
    std::shared_ptr<UIImage> backgroundImageForState(UIControlState state) const;

    // For the current state.
    std::optional<std::string> currentTitle() const { return titleForState(state()); }
    std::optional<NSAttributedString> currentAttributedTitle() const { return attributedTitleForState(state()); }
    std::shared_ptr<UIColor> currentTitleColor() const { return titleColorForState(state()); }
    std::shared_ptr<UIColor> currentTitleShadowColor() const { return titleShadowColorForState(state()); }
    std::shared_ptr<UIImage> currentImage() const { return imageForState(state()); }
    std::shared_ptr<UIImage> currentBackgroundImage() const { return backgroundImageForState(state()); }

    // The label's font, line-break mode and shrinking are the app's to set; its text and colours follow
    // the state.
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UIImageView>& imageView() const { return imageView_; }

    UIEdgeInsets contentEdgeInsets() const { return contentEdgeInsets_; }
    void setContentEdgeInsets(const UIEdgeInsets& insets);
    UIEdgeInsets titleEdgeInsets() const { return titleEdgeInsets_; }
    void setTitleEdgeInsets(const UIEdgeInsets& insets);
    UIEdgeInsets imageEdgeInsets() const { return imageEdgeInsets_; }
    void setImageEdgeInsets(const UIEdgeInsets& insets);

    bool adjustsImageWhenHighlighted() const { return adjustsImageWhenHighlighted_; }
    void setAdjustsImageWhenHighlighted(bool adjusts);
    // Kept for the app's settings; no glow is drawn.
    bool showsTouchWhenHighlighted() const { return showsTouchWhenHighlighted_; }
    void setShowsTouchWhenHighlighted(bool shows) { showsTouchWhenHighlighted_ = shows; }

    // Geometry hooks, in the bounds' coordinates.
    virtual CGRect backgroundRectForBounds(CGRect bounds) const;
    virtual CGRect contentRectForBounds(CGRect bounds) const;
    virtual CGRect titleRectForContentRect(CGRect contentRect) const;
    virtual CGRect imageRectForContentRect(CGRect contentRect) const;

    // The content (image and title, single line) plus contentEdgeInsets, and at least the background
    // image's size.
    CGSize sizeThatFits(CGSize size) const override;
    void layoutSubviews() override;
    void drawRect(CGContext& context, CGRect rect) override;

protected:
    void stateDidChange() override;
    // For a subclass's own buttonWithType: the kind, given right after the button is made.
    void setButtonType(UIButtonType type);

private:
    struct StateLooks {
        std::optional<std::string> title;
        std::optional<NSAttributedString> attributedTitle;
        std::shared_ptr<UIColor> titleColor;
        std::shared_ptr<UIColor> titleShadowColor;
        std::shared_ptr<UIImage> image;
        std::shared_ptr<UIImage> backgroundImage;
    };

    // The value of the exact state when set there, else the normal state's.
    template <class Field>
    Field lookUp(Field StateLooks::*field, UIControlState state) const;
    // The images as drawn now: darker while highlighted, where that applies.
    std::shared_ptr<UIImage> shownImage(const std::shared_ptr<UIImage>& image, std::shared_ptr<UIImage> StateLooks::*field) const;
    CGSize titleSize(CGFloat maxWidth) const;
    CGSize imageSize() const;
    void updateContent();

    UIButtonType type_ = UIButtonType::Custom;
    std::map<UIControlState, StateLooks> looks_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UIImageView> imageView_;
    UIEdgeInsets contentEdgeInsets_;
    UIEdgeInsets titleEdgeInsets_;
    UIEdgeInsets imageEdgeInsets_;
    bool adjustsImageWhenHighlighted_ = true;
    bool showsTouchWhenHighlighted_ = false;
    // The last darkened copy of each kind of image, with the picture it was made from.
    struct Darkened {
        std::shared_ptr<UIImage> source;
        std::shared_ptr<UIImage> image;
    };
    mutable Darkened darkImage_;
    mutable Darkened darkBackground_;
};
