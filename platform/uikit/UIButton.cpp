/*
 * Keeps the looks of a button per control state and turns the ones for the present state into a
 * label, an image view and a drawn background. Setters store a value in looks_ and call
 * updateContent, which resolves it again through lookUp, fills the two subviews, and asks for
 * layout and drawing; a state change takes the same path. Layout then runs bounds through the
 * content rectangle to the image and title rectangles, while drawRect paints the background
 * beneath the subviews. The label and image view are made in initWithFrame, and updateContent uses
 * them without a check, so it must run first.
 */
#include "platform/uikit/UIButton.h"

#include <algorithm>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

namespace {

constexpr CGFloat kTitleFontSize = 15;
constexpr CGFloat kHighlightDarkening = 0.3;   // black laid over a highlighted custom button's images
constexpr CGFloat kSystemHighlightAlpha = 0.2;

std::shared_ptr<UIColor> tintBlue() { return UIColor::colorWithRed(0, 122.0 / 255, 1, 1); }

// Draws the image into an offscreen context of the same size and scale, then lays translucent
// black on it. With 0.3 black, an opaque channel of 200 becomes 140. Returns null for an image
// without area or when there is no context; shownImage then falls back to the plain image.
std::shared_ptr<UIImage> darkenedCopy(const UIImage& image) {
    const CGSize size = image.size();
    if (size.width <= 0 || size.height <= 0) return nullptr;
    UIGraphicsBeginImageContextWithOptions(size, false, image.scale());
    std::shared_ptr<UIImage> result;
    if (auto context = UIGraphicsGetCurrentContext()) {
        const CGRect rect = CGRectMake(0, 0, size.width, size.height);
        context->drawImage(image, rect);
        // SourceAtop paints only where the image already has coverage, so transparent corners stay
        // transparent instead of turning into a grey box.
        context->setBlendMode(CGBlendMode::SourceAtop);
        context->setFillColor(UIColor::colorWithWhite(0, kHighlightDarkening));
        context->fillRect(rect);
        result = UIGraphicsGetImageFromCurrentImageContext();
    }
    UIGraphicsEndImageContext();
    // The redrawn copy carries no cap insets of its own. Without this a stretchable background
    // would stretch its corners while highlighted.
    if (result && image.isResizable()) result = result->resizableImageWithCapInsets(image.capInsets(), image.resizingMode());
    return result;
}

// One item of the content row within its area: x given, y by the vertical alignment.
CGRect placeVertically(CGRect area, CGFloat x, CGSize size, UIControlContentVerticalAlignment alignment) {
    // For an area at y 10 with height 40 and an item 20 high: Top gives y 10, Bottom gives 30, the
    // default centres it at 20, and Fill gives y 10 with the height raised to 40.
    switch (alignment) {
        case UIControlContentVerticalAlignment::Top: return CGRectMake(x, area.origin.y, size.width, size.height);
        case UIControlContentVerticalAlignment::Bottom:
            return CGRectMake(x, CGRectGetMaxY(area) - size.height, size.width, size.height);
        case UIControlContentVerticalAlignment::Fill: return CGRectMake(x, area.origin.y, size.width, area.size.height);
        default: return CGRectMake(x, CGRectGetMidY(area) - size.height / 2, size.width, size.height);
    }
}

}  // namespace

std::shared_ptr<UIButton> UIButton::buttonWithType(UIButtonType type) {
    auto button = make<UIButton>();
    button->setButtonType(type);
    return button;
}

void UIButton::setButtonType(UIButtonType type) {
    type_ = type;
    updateContent();
}

// Both subviews must exist before updateContent at the end. They are not added to the button here;
// updateContent does that once they have something to show.
void UIButton::initWithFrame(CGRect frame) {
    UIControl::initWithFrame(frame);
    titleLabel_ = make<UILabel>();
    imageView_ = make<UIImageView>();
    setOpaque(false);
    titleLabel_->setFont(UIFont::systemFontOfSize(kTitleFontSize));
    titleLabel_->setLineBreakMode(NSLineBreakMode::ByTruncatingMiddle);
    updateContent();
}

// Works for optionals and shared pointers alike, since both test as true when they hold something.
// A zero-length title held in the optional still counts as set, so it hides the title in that
// state rather than falling back to the normal one.
template <class Field>
Field UIButton::lookUp(Field StateLooks::*field, UIControlState state) const {
    const auto exact = looks_.find(state);
    if (exact != looks_.end() && exact->second.*field) return exact->second.*field;
    const auto normal = looks_.find(UIControlStateNormal);
    if (normal != looks_.end() && normal->second.*field) return normal->second.*field;
    return Field{};
}

// Storing nullopt leaves an entry with an empty field, which lookUp passes over just as if the
// state had no entry.
void UIButton::setTitle(std::optional<std::string> title, UIControlState state) {
    looks_[state].title = std::move(title);
    updateContent();
}

std::optional<std::string> UIButton::titleForState(UIControlState state) const { return lookUp(&StateLooks::title, state); }

void UIButton::setAttributedTitle(std::optional<NSAttributedString> title, UIControlState state) {
    looks_[state].attributedTitle = std::move(title);
    updateContent();
}

std::optional<NSAttributedString> UIButton::attributedTitleForState(UIControlState state) const {
    return lookUp(&StateLooks::attributedTitle, state);
}

void UIButton::setTitleColor(std::shared_ptr<UIColor> color, UIControlState state) {
    looks_[state].titleColor = std::move(color);
    updateContent();
}

// The default colour depends on the button's kind, so it is worked out on each call rather than
// stored in looks_; that lets setButtonType change it later.
std::shared_ptr<UIColor> UIButton::titleColorForState(UIControlState state) const {
    if (auto color = lookUp(&StateLooks::titleColor, state)) return color;
    return type_ == UIButtonType::Custom ? UIColor::whiteColor() : tintBlue();
}

void UIButton::setTitleShadowColor(std::shared_ptr<UIColor> color, UIControlState state) {
    looks_[state].titleShadowColor = std::move(color);
    updateContent();
}

std::shared_ptr<UIColor> UIButton::titleShadowColorForState(UIControlState state) const {
    return lookUp(&StateLooks::titleShadowColor, state);
}

void UIButton::setImage(std::shared_ptr<UIImage> image, UIControlState state) {
    looks_[state].image = std::move(image);
    updateContent();
}

std::shared_ptr<UIImage> UIButton::imageForState(UIControlState state) const { return lookUp(&StateLooks::image, state); }

void UIButton::setBackgroundImage(std::shared_ptr<UIImage> image, UIControlState state) {
    looks_[state].backgroundImage = std::move(image);
    updateContent();
}

std::shared_ptr<UIImage> UIButton::backgroundImageForState(UIControlState state) const {
    return lookUp(&StateLooks::backgroundImage, state);
}

// Insets affect only where things go, so the three inset setters ask for layout and leave the
// label and image view contents alone.
void UIButton::setContentEdgeInsets(const UIEdgeInsets& insets) {
    contentEdgeInsets_ = insets;
    setNeedsLayout();
}

void UIButton::setTitleEdgeInsets(const UIEdgeInsets& insets) {
    titleEdgeInsets_ = insets;
    setNeedsLayout();
}

void UIButton::setImageEdgeInsets(const UIEdgeInsets& insets) {
    imageEdgeInsets_ = insets;
    setNeedsLayout();
}

void UIButton::setAdjustsImageWhenHighlighted(bool adjusts) {
    adjustsImageWhenHighlighted_ = adjusts;
    updateContent();
}

void UIButton::stateDidChange() { updateContent(); }

std::shared_ptr<UIImage> UIButton::shownImage(const std::shared_ptr<UIImage>& image,
                                              std::shared_ptr<UIImage> StateLooks::*field) const {
    if (!image || type_ != UIButtonType::Custom || !adjustsImageWhenHighlighted_ || !isHighlighted()) return image;
    // Looks at the exact state, not through lookUp, because a fallback to the normal image is
    // precisely the case that needs darkening.
    const auto own = looks_.find(state());
    if (own != looks_.end() && own->second.*field) return image;   // the app chose a highlighted picture
    auto& cache = field == &StateLooks::image ? darkImage_ : darkBackground_;
    // Redrawing is costly and updateContent runs often, so one copy is kept for the image and one
    // for the background. Holding the source keeps its address from being reused, which makes the
    // pointer comparison reliable. A failed copy is remembered too and not tried again for the
    // same source.
    if (cache.source != image) cache = {image, darkenedCopy(*image)};
    return cache.image ? cache.image : image;
}

// Brings both subviews in line with the present state. Calling it repeatedly is harmless: the
// superview checks keep a view that is already in place from being inserted again.
void UIButton::updateContent() {
    if (const auto attributed = currentAttributedTitle()) {
        titleLabel_->setAttributedText(*attributed);
    } else {
        titleLabel_->setText(currentTitle().value_or(""));
    }
    titleLabel_->setTextColor(currentTitleColor());
    titleLabel_->setShadowColor(currentTitleShadowColor());
    imageView_->setImage(shownImage(currentImage(), &StateLooks::image));

    const bool showsImage = imageView_->image() != nullptr;
    const bool showsTitle = !titleLabel_->text().empty();
    // Index 0 puts the content below subviews the app added itself, and also below a title that is
    // already showing. The background needs no place here because drawRect paints it.
    if (showsImage && imageView_->superview().get() != this) insertSubview(imageView_, 0);
    if (!showsImage && imageView_->superview().get() == this) imageView_->removeFromSuperview();
    if (showsTitle && titleLabel_->superview().get() != this) {
        if (showsImage) {
            insertSubviewAboveSubview(titleLabel_, imageView_);
        } else {
            insertSubview(titleLabel_, 0);
        }
    }
    if (!showsTitle && titleLabel_->superview().get() == this) titleLabel_->removeFromSuperview();

    // The alpha of both views is overwritten on each update for the other kinds; on a custom
    // button they keep whatever the app gave them.
    if (type_ != UIButtonType::Custom) {
        const CGFloat alpha = isHighlighted() ? kSystemHighlightAlpha : 1;
        titleLabel_->setAlpha(alpha);
        imageView_->setAlpha(alpha);
    }
    // New text or a new image can change the sizes used in layout, and the background depends on
    // the state too, so both passes are requested.
    setNeedsLayout();
    setNeedsDisplay();
}

// Geometry

CGSize UIButton::imageSize() const {
    const auto& image = imageView_->image();
    return image ? image->size() : CGSizeZero;
}

// A maxWidth of 0 means no cap, which is how sizeThatFits asks for the natural width. Otherwise
// the result is cut to maxWidth even if the label reports more.
CGSize UIButton::titleSize(CGFloat maxWidth) const {
    if (titleLabel_->text().empty()) return CGSizeZero;
    CGSize size = titleLabel_->sizeThatFits(CGSizeMake(std::max<CGFloat>(0, maxWidth), 0));
    if (maxWidth > 0) size.width = std::min(size.width, maxWidth);
    return size;
}

CGRect UIButton::backgroundRectForBounds(CGRect bounds) const { return bounds; }

CGRect UIButton::contentRectForBounds(CGRect bounds) const { return UIEdgeInsetsInsetRect(bounds, contentEdgeInsets_); }

CGRect UIButton::imageRectForContentRect(CGRect contentRect) const {
    const CGRect area = UIEdgeInsetsInsetRect(contentRect, imageEdgeInsets_);
    const CGRect titleArea = UIEdgeInsetsInsetRect(contentRect, titleEdgeInsets_);
    CGSize image = imageSize();
    // An image larger than the area is shown within it, drawn by the image view's content mode.
    image.width = std::min(image.width, std::max<CGFloat>(0, area.size.width));
    image.height = std::min(image.height, std::max<CGFloat>(0, area.size.height));
    const CGFloat title = titleSize(std::max<CGFloat>(0, titleArea.size.width - image.width)).width;
    // Centres image and title as one group. In an area from 0 to 200 with an image 20 wide and a
    // title 60 wide, the image starts at 100 - 40 = 60. A left image inset of 10 moves the middle
    // to 105 and so the image by 5, half the inset.
    CGFloat x = CGRectGetMidX(area) - (image.width + title) / 2;
    switch (contentHorizontalAlignment()) {
        case UIControlContentHorizontalAlignment::Left: x = area.origin.x; break;
        case UIControlContentHorizontalAlignment::Right: x = CGRectGetMaxX(area) - image.width - title; break;
        case UIControlContentHorizontalAlignment::Fill:
            x = area.origin.x;
            image.width = std::max<CGFloat>(0, area.size.width - title);
            break;
        default: break;
    }
    return placeVertically(area, x, image, contentVerticalAlignment());
}

CGRect UIButton::titleRectForContentRect(CGRect contentRect) const {
    const CGRect area = UIEdgeInsetsInsetRect(contentRect, titleEdgeInsets_);
    const CGFloat image = imageSize().width;
    CGSize title = titleSize(std::max<CGFloat>(0, area.size.width - image));
    // The same group centring seen from the title: with the widths 20 and 60 in an area of 200, it
    // starts at 100 - 40 + 20 = 80, right where the image ends.
    CGFloat x = CGRectGetMidX(area) - (image + title.width) / 2 + image;
    switch (contentHorizontalAlignment()) {
        case UIControlContentHorizontalAlignment::Left: x = area.origin.x + image; break;
        case UIControlContentHorizontalAlignment::Right: x = CGRectGetMaxX(area) - title.width; break;
        case UIControlContentHorizontalAlignment::Fill:
            x = area.origin.x + image;
            title.width = std::max<CGFloat>(0, area.size.width - image);
            break;
        default: break;
    }
    return placeVertically(area, x, title, contentVerticalAlignment());
}

// Ignores the offered size. Image 20 by 20, title 60 by 18 and content insets of 10 all round give
// 100 by 40; a background of 120 by 30 raises that to 120 by 40. Title and image insets are not
// counted.
CGSize UIButton::sizeThatFits(CGSize /*size*/) const {
    const CGSize image = imageSize();
    const CGSize title = titleSize(0);
    CGSize fit = CGSizeMake(image.width + title.width + contentEdgeInsets_.left + contentEdgeInsets_.right,
                            std::max(image.height, title.height) + contentEdgeInsets_.top + contentEdgeInsets_.bottom);
    if (const auto background = currentBackgroundImage()) {
        fit.width = std::max(fit.width, background->size().width);
        fit.height = std::max(fit.height, background->size().height);
    }
    return fit;
}

// Goes through the virtual rectangle methods, so a subclass moves the content by overriding one of
// them.
void UIButton::layoutSubviews() {
    const CGRect content = contentRectForBounds(bounds());
    imageView_->setFrame(imageRectForContentRect(content));
    titleLabel_->setFrame(titleRectForContentRect(content));
}

void UIButton::drawRect(CGContext& context, CGRect /*rect*/) {
    if (const auto background = shownImage(currentBackgroundImage(), &StateLooks::backgroundImage)) {
        context.drawImage(*background, backgroundRectForBounds(bounds()));
    }
}
