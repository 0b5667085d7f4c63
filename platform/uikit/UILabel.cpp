/*
 * Lays out and draws a label's text, and measures it for layout. The setters that affect the
 * laid-out text end in textDidChange(), which drops the kept layouts and asks for a redraw.
 * Drawing then picks a font scale, has drawnText() build the attributed text, lays it out in the
 * box and keeps the result in drawn_ for the next pass. Measuring goes through drawnText() too,
 * but at full size and without the highlight colour.
 */
#include "platform/uikit/UILabel.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/TextLayout.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"

namespace {

constexpr CGFloat kDefaultFontSize = 17;
// How finely a too-wide line is shrunk: the font goes down by this share of its size per try.
constexpr CGFloat kShrinkStep = 0.02;

// The layout that is drawn in a box: a label lower than its first line still shows that line.
std::shared_ptr<const TextLayout> layoutInBox(const NSAttributedString& text, CGSize box, NSInteger numberOfLines) {
    // No line fits when the box is lower than the first one, say 10 points for a font of 17. The
    // second try lifts the height limit with 0 and asks for one line.
    auto layout = TextLayout::shared(text, box, numberOfLines);
    if (layout->lines().empty() && text.length() > 0) layout = TextLayout::shared(text, CGSizeMake(box.width, 0), 1);
    return layout;
}

}  // namespace

UILabel::UILabel() : font_(UIFont::systemFontOfSize(kDefaultFontSize)), textColor_(UIColor::blackColor()) {}

void UILabel::initWithFrame(CGRect frame) {
    UIView::initWithFrame(frame);
    setUserInteractionEnabled(false);
    setOpaque(false);
}

// The same string over an attributed text is still a change, because its attributes have to go.
void UILabel::setText(std::string text) {
    // A reused row often sets the text it already shows: what was laid out for it stays.
    if (text == text_ && !attributedText_) return;
    text_ = std::move(text);
    attributedText_.reset();
    textDidChange();
}

NSAttributedString UILabel::attributedText() const {
    if (attributedText_) return *attributedText_;
    return drawnText(1, nullptr);
}

void UILabel::setAttributedText(const NSAttributedString& text) {
    attributedText_ = text;
    // text_ mirrors the attributed string: the emptiness checks read it, and drawnText() applies
    // the attributed ranges to it.
    text_ = text.string();
    textDidChange();
}

void UILabel::setFont(std::shared_ptr<UIFont> font) {
    font_ = font ? std::move(font) : UIFont::systemFontOfSize(kDefaultFontSize);
    textDidChange();
}

void UILabel::setTextColor(std::shared_ptr<UIColor> color) {
    textColor_ = color ? std::move(color) : UIColor::blackColor();
    textDidChange();
}

void UILabel::setTextAlignment(NSTextAlignment alignment) {
    textAlignment_ = alignment;
    textDidChange();
}

void UILabel::setLineBreakMode(NSLineBreakMode mode) {
    lineBreakMode_ = mode;
    textDidChange();
}

void UILabel::setNumberOfLines(NSInteger lines) {
    // A negative count becomes 0, which means no limit.
    numberOfLines_ = std::max<NSInteger>(0, lines);
    textDidChange();
}

void UILabel::setAdjustsFontSizeToFitWidth(bool adjusts) {
    adjustsFontSizeToFitWidth_ = adjusts;
    textDidChange();
}

void UILabel::setMinimumScaleFactor(CGFloat factor) {
    // std::clamp needs all three arguments of one type, so this relies on CGFloat being double.
    minimumScaleFactor_ = std::clamp(factor, 0.0, 1.0);
    textDidChange();
}

void UILabel::setHighlighted(bool highlighted) {
    if (highlighted_ == highlighted) return;
    highlighted_ = highlighted;
    textDidChange();
}

void UILabel::setHighlightedTextColor(std::shared_ptr<UIColor> color) {
    highlightedTextColor_ = std::move(color);
    textDidChange();
}

void UILabel::setShadowColor(std::shared_ptr<UIColor> color) {
    shadowColor_ = std::move(color);
    textDidChange();
}

void UILabel::setShadowOffset(CGSize offset) {
    // The offset is added only while drawing, so the layouts can stay.
    shadowOffset_ = offset;
    setNeedsDisplay();
}

// drawn_ is checked only for box size and thread, so any other property that goes into a layout
// must come through here when it changes, or the old text is drawn again.
void UILabel::textDidChange() {
    drawn_.reset();
    setNeedsDisplay();
}

void UILabel::didMoveToWindow() {
    UIView::didMoveToWindow();
    if (!window()) drawn_.reset();
}

// Built in layers, and the order counts: the label's attributes, then the attributed runs over
// them, then the one colour over everything. A scale of 0.8 turns a run's 20-point font into 16.
NSAttributedString UILabel::drawnText(CGFloat fontScale, const std::shared_ptr<UIColor>& color) const {
    auto scaled = [fontScale](const std::shared_ptr<UIFont>& font) {
        return fontScale == 1 || !font ? font : font->fontWithSize(font->pointSize() * fontScale);
    };
    NSTextAttributes base;
    base.font = scaled(font_);
    base.foregroundColor = textColor_;
    NSParagraphStyle style;
    style.alignment = textAlignment_;
    style.lineBreakMode = lineBreakMode_;
    base.paragraphStyle = style;
    NSAttributedString text(text_, base);
    if (attributedText_) {
        // The run is taken by copy, so scaling its font leaves the stored text as it was set.
        for (auto [range, attributes] : attributedText_->attributeRuns()) {
            attributes.font = scaled(attributes.font);
            text.addAttributes(attributes, range);
        }
    }
    if (color) {
        NSTextAttributes recolour;
        recolour.foregroundColor = color;
        recolour.underlineColor = color;
        text.addAttributes(recolour, NSMakeRange(0, text.length()));
    }
    return text;
}

CGSize UILabel::sizeThatFits(CGSize size) const {
    if (text_.empty()) return CGSizeZero;
    // Width 0 stands for no wrapping, which a single line gets whatever width is offered.
    const CGFloat width = numberOfLines_ == 1 || size.width <= 0 ? 0 : size.width;
    const CGSize used = TextLayout::shared(drawnText(1, nullptr), CGSizeMake(width, 0), numberOfLines_)->size();
    return CGSizeMake(std::ceil(used.width), std::ceil(used.height));
}

CGRect UILabel::textRectForBounds(CGRect bounds, NSInteger numberOfLines) const {
    if (text_.empty()) return CGRectMake(bounds.origin.x, bounds.origin.y, 0, 0);
    const auto layout = layoutInBox(drawnText(1, nullptr), bounds.size, numberOfLines);
    // Only the width is held to the bounds. The height may exceed them when a low box still shows
    // its first line.
    return CGRectMake(bounds.origin.x, bounds.origin.y, std::min(layout->size().width, bounds.size.width),
                      layout->size().height);
}

// Finds the share of the font size at which a single line fits. With a width of 100 and a full
// line of 125 it starts at 0.8; if that still measures 101, it tries 0.78, and so on down to the
// minimum.
CGFloat UILabel::fittingFontScale(CGFloat width) const {
    if (!adjustsFontSizeToFitWidth_ || numberOfLines_ != 1 || width <= 0) return 1;
    const auto oneLine = [this](CGFloat scale) { return TextLayout::shared(drawnText(scale, nullptr))->size().width; };
    const CGFloat full = oneLine(1);
    if (full <= width) return 1;
    // Widths grow almost in proportion to the size: start there and step down until the line fits.
    CGFloat scale = std::max(minimumScaleFactor_, width / full);
    while (scale > minimumScaleFactor_ && oneLine(scale) > width) scale = std::max(minimumScaleFactor_, scale - kShrinkStep);
    // At the minimum the line may still be too wide; the line-break mode then deals with it in the
    // box.
    return scale;
}

void UILabel::drawTextInRect(CGContext& context, CGRect rect) {
    if (text_.empty()) return;
    const auto thread = std::this_thread::get_id();
    if (!drawn_ || drawn_->box != rect.size || drawn_->thread != thread) {
        const CGFloat scale = fittingFontScale(rect.size.width);
        const auto colour = highlighted_ && highlightedTextColor_ ? highlightedTextColor_ : nullptr;
        DrawnLayouts made{rect.size, thread, layoutInBox(drawnText(scale, colour), rect.size, numberOfLines_), nullptr};
        if (shadowColor_ && shadowColor_->alpha() > 0) {
            // The shadow uses the scale and box of the text, so that its lines match.
            made.shadow = layoutInBox(drawnText(scale, shadowColor_), rect.size, numberOfLines_);
        }
        drawn_ = std::move(made);
    }
    const TextLayout& layout = *drawn_->text;
    // Half the spare height goes above: 20 points of text in a box of 44 start 12 down. Text
    // higher than the box gives a negative offset and sticks out equally at both ends.
    const CGPoint origin{rect.origin.x, rect.origin.y + (rect.size.height - layout.size().height) / 2};
    if (drawn_->shadow) {
        context.drawTextLayout(*drawn_->shadow, CGPointMake(origin.x + shadowOffset_.width, origin.y + shadowOffset_.height));
    }
    context.drawTextLayout(layout, origin);
}

// The full bounds are passed, not the rectangle asked for, since the text is centred in what it is
// given and the kept layouts are tied to that size.
void UILabel::drawRect(CGContext& context, CGRect /*rect*/) { drawTextInRect(context, bounds()); }
