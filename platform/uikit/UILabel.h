#pragma once

#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/graphics/NSAttributedString.h"
#include "platform/graphics/NSParagraphStyle.h"
#include "platform/uikit/UIView.h"

class TextLayout;
class UIColor;
class UIFont;

// Where a shrunk line sits; the phone's values. The text stays vertically centred whichever is set.
enum class UIBaselineAdjustment : int { AlignBaselines = 0, AlignCenters = 1, None = 2 };

// A read-only text. It takes no touches and has no background of its own, as on the phone.
//
// The text is drawn from one TextLayout (what sizeThatFits measures is what is drawn): the label's font,
// colour, alignment and line-break mode lie under the attributes of an attributed text. The shown lines
// are vertically centred in the bounds; a label too low for one line still shows (and centres) its first.
// With adjustsFontSizeToFitWidth a single line too wide for the bounds is drawn in a smaller font, down
// to minimumScaleFactor of each font's size.
class UILabel : public UIView {
public:
    UILabel();
    void initWithFrame(CGRect frame) override;

    // Setting a plain text drops an attributed one.
    const std::string& text() const { return text_; }
    void setText(std::string text);
    // The attributed text as set, or the plain text with the label's attributes.
    NSAttributedString attributedText() const;
    void setAttributedText(const NSAttributedString& text);

    const std::shared_ptr<UIFont>& font() const { return font_; }
    void setFont(std::shared_ptr<UIFont> font);            // nullptr: the system font of size 17
    const std::shared_ptr<UIColor>& textColor() const { return textColor_; }
    void setTextColor(std::shared_ptr<UIColor> color);     // nullptr: black
    NSTextAlignment textAlignment() const { return textAlignment_; }
    void setTextAlignment(NSTextAlignment alignment);
    NSLineBreakMode lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(NSLineBreakMode mode);
    // 0: as many as the bounds hold.
    NSInteger numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(NSInteger lines);

    bool adjustsFontSizeToFitWidth() const { return adjustsFontSizeToFitWidth_; }
    void setAdjustsFontSizeToFitWidth(bool adjusts);
    CGFloat minimumScaleFactor() const { return minimumScaleFactor_; }
    void setMinimumScaleFactor(CGFloat factor);
    UIBaselineAdjustment baselineAdjustment() const { return baselineAdjustment_; }
    void setBaselineAdjustment(UIBaselineAdjustment adjustment) { baselineAdjustment_ = adjustment; }

    // While highlighted, the whole text takes the highlighted colour when there is one.
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);
    const std::shared_ptr<UIColor>& highlightedTextColor() const { return highlightedTextColor_; }
    void setHighlightedTextColor(std::shared_ptr<UIColor> color);

    // A copy of the text in this colour, offset, behind it; none without a colour.
    const std::shared_ptr<UIColor>& shadowColor() const { return shadowColor_; }
    void setShadowColor(std::shared_ptr<UIColor> color);
    CGSize shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(CGSize offset);

    // The text's size, rounded up to whole points: a single line unwrapped; more lines wrapped at the
    // given width (when above 0) and limited by numberOfLines, never by the given height. Zero when
    // there is no text.
    CGSize sizeThatFits(CGSize size) const override;

    // The rectangle the shown lines take within the bounds, from the bounds' top left.
    virtual CGRect textRectForBounds(CGRect bounds, NSInteger numberOfLines) const;
    // Draws the text vertically centred in the rectangle.
    virtual void drawTextInRect(CGContext& context, CGRect rect);
    void drawRect(CGContext& context, CGRect rect) override;
    // Off the screen the label lets go of the text it laid out for drawing.
    void didMoveToWindow() override;

private:
    // The text laid out as last drawn, for a box of this size, on the thread that made it (a layout
    // belongs to its thread). Whatever changes how the text is drawn drops it; a frame drawn again
    // with nothing changed reuses it. About the glyphs of one text (a few kilobytes) per label shown.
    struct DrawnLayouts {
        CGSize box;
        std::thread::id thread;
        std::shared_ptr<const TextLayout> text;
        std::shared_ptr<const TextLayout> shadow;
    };
    void textDidChange();

    // The text as drawn: fonts scaled, and every character in `color` when one is given.
    NSAttributedString drawnText(CGFloat fontScale, const std::shared_ptr<UIColor>& color) const;
    CGFloat fittingFontScale(CGFloat width) const;

    std::string text_;
    std::optional<NSAttributedString> attributedText_;
    std::shared_ptr<UIFont> font_;
    std::shared_ptr<UIColor> textColor_;
    NSTextAlignment textAlignment_ = NSTextAlignment::Natural;
    NSLineBreakMode lineBreakMode_ = NSLineBreakMode::ByTruncatingTail;
    NSInteger numberOfLines_ = 1;
    bool adjustsFontSizeToFitWidth_ = false;
    CGFloat minimumScaleFactor_ = 0;
    UIBaselineAdjustment baselineAdjustment_ = UIBaselineAdjustment::AlignBaselines;
    bool highlighted_ = false;
    std::shared_ptr<UIColor> highlightedTextColor_;
    std::shared_ptr<UIColor> shadowColor_;
    CGSize shadowOffset_{0, -1};
    std::optional<DrawnLayouts> drawn_;
};
