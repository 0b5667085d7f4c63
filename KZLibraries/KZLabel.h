#pragma once

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "KZLibraries/KZLabelColorInRange.h"
#include "KZLibraries/KZLabelDelegate.h"
#include "KZLibraries/KZLabelFontInRange.h"
#include "KZLibraries/KZLabelUnderLineInfo.h"
#include "KZLibraries/KZView.h"
#include "platform/graphics/NSAttributedString.h"
#include "platform/graphics/NSParagraphStyle.h"
#include "platform/graphics/UIEdgeInsets.h"

class TextLayout;
class UIColor;
class UIFont;

// The kit's rich-text label: one base font and colour, other fonts and colours over ranges, underlined
// links that react to touches, extra character, line and paragraph spacing, a first-line indent, insets
// and vertical alignment. It measures text for the same settings (textSizeWithText), so that cells can
// size themselves before they make a label. Made with make(); main thread only.
//
// Every setter only marks the label; the text is laid out once for all the changes, in the window's
// next update pass (or, outside a window, when the label is rendered), and the delegate hears
// labelDidDraw then. Rendering again without a change paints that same drawing and tells no one, as
// the phone composites a view's drawing until the view draws anew. A touch always meets the text as it
// was last drawn, and touches and character boxes read what that drawing laid out and measured, so a
// delegate that walks every character's box pays for one layout, not one per character.
class KZLabel : public KZView {
public:
    // selectedIndex when no link is touched (the phone's NSIntegerMax).
    static constexpr NSInteger kNoSelectedIndex = std::numeric_limits<NSInteger>::max();

    KZLabel();
    ~KZLabel() override;
    void initWithFrame(CGRect frame) override;

    // The same text again changes nothing; another text also removes every subview of the label (what
    // a delegate placed next to the old text).
    const std::string& text() const { return text_; }
    void setText(const std::string& text);
    const std::shared_ptr<UIFont>& font() const { return font_; }
    void setFont(std::shared_ptr<UIFont> font);
    const std::vector<KZLabelFontInRange>& otherFontInRanges() const { return otherFontInRanges_; }
    void setOtherFontInRanges(std::vector<KZLabelFontInRange> ranges);
    const std::shared_ptr<UIColor>& textColor() const { return textColor_; }
    void setTextColor(std::shared_ptr<UIColor> color);
    const std::vector<KZLabelColorInRange>& otherTextColorInRanges() const { return otherTextColorInRanges_; }
    void setOtherTextColorInRanges(std::vector<KZLabelColorInRange> ranges);
    // The platform's values: 0 left, 1 centre, 2 right.
    NSInteger textAlignment() const { return textAlignment_; }
    void setTextAlignment(NSInteger alignment);
    void setTextAlignment(NSTextAlignment alignment) { setTextAlignment(static_cast<NSInteger>(alignment)); }
    // 0 top, 1 centre, anything else bottom.
    int textVerticalAlignment() const { return textVerticalAlignment_; }
    void setTextVerticalAlignment(int alignment);
    // The platform's values; only 1 (character wrapping) is taken as it is: see stringWithText.
    NSInteger lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(NSInteger mode);
    void setLineBreakMode(NSLineBreakMode mode) { setLineBreakMode(static_cast<NSInteger>(mode)); }
    double wordSpace() const { return wordSpace_; }
    void setWordSpace(double space);
    double lineSpace() const { return lineSpace_; }
    void setLineSpace(double space);
    double paragraphSpace() const { return paragraphSpace_; }
    void setParagraphSpace(double space);
    double firstLineHeadIndent() const { return firstLineHeadIndent_; }
    void setFirstLineHeadIndent(double indent);
    const std::vector<KZLabelUnderLineInfo>& underLineInfoInRanges() const { return underLineInfoInRanges_; }
    void setUnderLineInfoInRanges(std::vector<KZLabelUnderLineInfo> links);
    // The character index of the link being touched, or kNoSelectedIndex.
    NSInteger selectedIndex() const { return selectedIndex_; }
    void setSelectedIndex(NSInteger index);
    const UIEdgeInsets& contentInsets() const { return contentInsets_; }
    void setContentInsets(const UIEdgeInsets& insets);
    // Also becomes the background at once.
    const std::shared_ptr<UIColor>& normalBackgroundColor() const { return normalBackgroundColor_; }
    void setNormalBackgroundColor(std::shared_ptr<UIColor> color);
    // The background while a touch that took no link is down; none by default. Does not redraw.
    const std::shared_ptr<UIColor>& highlightBackgroundColor() const { return highlightBackgroundColor_; }
    void setHighlightBackgroundColor(std::shared_ptr<UIColor> color);
    std::shared_ptr<KZLabelDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<KZLabelDelegate> delegate);

    // The attributed text a label with these settings draws.
    static NSAttributedString stringWithText(const std::string& text, const std::shared_ptr<UIFont>& font,
                                             const std::vector<KZLabelFontInRange>& otherFontInRanges,
                                             const std::shared_ptr<UIColor>& textColor,
                                             const std::vector<KZLabelColorInRange>& otherTextColorInRanges,
                                             NSInteger alignment, NSInteger lineBreakMode, double wordSpace,
                                             double lineSpace, double paragraphSpace, double firstLineHeadIndent,
                                             const std::vector<KZLabelUnderLineInfo>& underLineInfoInRanges,
                                             NSInteger selectedIndex);
    // The size the text needs within the width (its height unlimited): each side rounded up, the
    // height with one point more.
    static CGSize textSizeWithText(const std::string& text, const std::shared_ptr<UIFont>& font,
                                   const std::vector<KZLabelFontInRange>& otherFontInRanges, NSInteger alignment,
                                   NSInteger lineBreakMode, double wordSpace, double lineSpace, double paragraphSpace,
                                   double firstLineHeadIndent, CGFloat containedInWidth);

    // The given width less the side insets, and the height the text needs there plus the top and
    // bottom insets.
    CGSize sizeThatFits(CGSize size) const override;
    // The box of one character of the last drawing, in the label's coordinates; CGRectZero for an index
    // outside the text or in text that was not drawn, and before the first drawing.
    CGRect rectForCharAtIndex(NSInteger index) const;

    // Redraws only when the size changes.
    void setFrame(CGRect frame) override;
    void didMoveToWindow() override;
    void layoutSubviews() override;
    void drawRect(CGContext& context, CGRect rect) override;

    // The label takes its touches itself; none go on to the views behind it.
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

private:
    void redraw();
    // Lays the text out anew when a setting changed (or the size did) since the last drawing.
    void drawTextIfNeeded();
    void drawText();
    // The size the text needs, as textSizeWithText gives it, from the size laid out.
    static CGSize roundedTextSize(CGSize used);
    // The first link with "linkinfo" whose range holds the index, both ends included.
    const KZLabelUnderLineInfo* tappableLinkAt(NSInteger index) const;

    std::string text_;
    std::shared_ptr<UIFont> font_;
    std::vector<KZLabelFontInRange> otherFontInRanges_;
    std::shared_ptr<UIColor> textColor_;
    std::vector<KZLabelColorInRange> otherTextColorInRanges_;
    NSInteger textAlignment_ = 0;
    int textVerticalAlignment_ = 0;
    NSInteger lineBreakMode_ = 1;
    double wordSpace_ = 0;
    double lineSpace_ = 0;
    double paragraphSpace_ = 0;
    double firstLineHeadIndent_ = 0;
    std::vector<KZLabelUnderLineInfo> underLineInfoInRanges_;
    NSInteger selectedIndex_ = kNoSelectedIndex;
    UIEdgeInsets contentInsets_;
    std::shared_ptr<UIColor> normalBackgroundColor_;
    std::shared_ptr<UIColor> highlightBackgroundColor_;
    std::weak_ptr<KZLabelDelegate> delegate_;

    // The last drawing: the laid-out text and its length in UTF-16 units, the text area it was laid
    // out in, where it was painted (top left), how far down touches and character boxes take its
    // lines as lying, and the bounds size it was made for.
    std::shared_ptr<const TextLayout> textFrame_;
    NSUInteger drawnLength_ = 0;
    CGRect textArea_ = CGRectZero;
    CGPoint textOrigin_ = CGPointZero;
    CGFloat touchShift_ = 0;
    CGSize drawnSize_ = CGSizeZero;
    bool needsTextDrawing_ = true;
};
