#include "KZLibraries/KZLabel.h"

#include <cmath>
#include <optional>

#include "KZLibraries/Additions/UIView+KZLibraries.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/TextLayout.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/uikit/UITouch.h"

namespace {

constexpr CGFloat kFontSize = 16;
// The size of the font a text without one is drawn in (see NSAttributedString).
constexpr CGFloat kUnsetFontSize = 12;

// Link ranges count their end index too: a touch on the right half of a link's last character gives
// the caret index after it, and that still belongs to the link.
bool rangeHolds(NSRange range, NSInteger index) {
    if (index < 0) return false;
    const auto at = static_cast<NSUInteger>(index);
    return at >= range.location && at - range.location <= range.length;
}

NSParagraphStyle paragraphStyle(NSInteger alignment, NSInteger lineBreakMode, double lineSpace, double paragraphSpace,
                                double firstLineHeadIndent) {
    NSParagraphStyle style;
    style.alignment = alignment == 2 ? NSTextAlignment::Right
                      : alignment == 1 ? NSTextAlignment::Center
                                       : NSTextAlignment::Left;
    if (lineBreakMode == 1) {
        style.lineBreakMode = NSLineBreakMode::ByCharWrapping;
    } else {
        // Every other mode is chosen by the alignment value, so left- and centre-aligned labels wrap by
        // words whatever mode they were given: what the app's layouts were made with.
        switch (alignment) {
            case 2: style.lineBreakMode = NSLineBreakMode::ByClipping; break;
            case 3: style.lineBreakMode = NSLineBreakMode::ByTruncatingHead; break;
            case 4: style.lineBreakMode = NSLineBreakMode::ByTruncatingTail; break;
            case 5: style.lineBreakMode = NSLineBreakMode::ByTruncatingMiddle; break;
            default: style.lineBreakMode = NSLineBreakMode::ByWordWrapping; break;
        }
    }
    style.lineSpacing = lineSpace;
    style.paragraphSpacing = paragraphSpace;
    style.firstLineHeadIndent = firstLineHeadIndent;
    return style;
}

std::optional<NSUnderlineStyle> underlineStyle(NSInteger style) {
    switch (style) {
        case 1: return NSUnderlineStyle::Single;
        case 2: return NSUnderlineStyle::Thick;
        case 3: return NSUnderlineStyle::Double;
        default: return NSUnderlineStyle::None;
    }
}

}  // namespace

KZLabel::KZLabel()
    : font_(UIFont::systemFontOfSize(kFontSize)),
      textColor_(UIColor::blackColor()),
      normalBackgroundColor_(UIColor::whiteColor()) {}

void KZLabel::initWithFrame(CGRect frame) {
    KZView::initWithFrame(frame);
    setBackgroundColor(normalBackgroundColor_);
}

KZLabel::~KZLabel() = default;

// Settings

void KZLabel::setText(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    // What the label draws is what it says to a reader of the screen, as a phone's label is read out.
    setAccessibilityLabel(text);
    KZLibraries::removeAllSubviews(*this);
    redraw();
}

void KZLabel::setFont(std::shared_ptr<UIFont> font) {
    font_ = std::move(font);
    redraw();
}

void KZLabel::setOtherFontInRanges(std::vector<KZLabelFontInRange> ranges) {
    otherFontInRanges_ = std::move(ranges);
    redraw();
}

void KZLabel::setTextColor(std::shared_ptr<UIColor> color) {
    textColor_ = std::move(color);
    redraw();
}

void KZLabel::setOtherTextColorInRanges(std::vector<KZLabelColorInRange> ranges) {
    otherTextColorInRanges_ = std::move(ranges);
    redraw();
}

void KZLabel::setTextAlignment(NSInteger alignment) {
    textAlignment_ = alignment;
    redraw();
}

void KZLabel::setTextVerticalAlignment(int alignment) {
    textVerticalAlignment_ = alignment;
    redraw();
}

void KZLabel::setLineBreakMode(NSInteger mode) {
    lineBreakMode_ = mode;
    redraw();
}

void KZLabel::setWordSpace(double space) {
    wordSpace_ = space;
    redraw();
}

void KZLabel::setLineSpace(double space) {
    lineSpace_ = space;
    redraw();
}

void KZLabel::setParagraphSpace(double space) {
    paragraphSpace_ = space;
    redraw();
}

void KZLabel::setFirstLineHeadIndent(double indent) {
    firstLineHeadIndent_ = indent;
    redraw();
}

void KZLabel::setUnderLineInfoInRanges(std::vector<KZLabelUnderLineInfo> links) {
    underLineInfoInRanges_ = std::move(links);
    redraw();
}

void KZLabel::setSelectedIndex(NSInteger index) {
    selectedIndex_ = index;
    redraw();
}

void KZLabel::setContentInsets(const UIEdgeInsets& insets) {
    contentInsets_ = insets;
    redraw();
}

void KZLabel::setNormalBackgroundColor(std::shared_ptr<UIColor> color) {
    normalBackgroundColor_ = std::move(color);
    setBackgroundColor(normalBackgroundColor_);
    redraw();
}

void KZLabel::setHighlightBackgroundColor(std::shared_ptr<UIColor> color) { highlightBackgroundColor_ = std::move(color); }

void KZLabel::setDelegate(std::weak_ptr<KZLabelDelegate> delegate) {
    delegate_ = std::move(delegate);
    redraw();
}

void KZLabel::setFrame(CGRect frame) {
    const CGSize oldSize = this->frame().size;
    KZView::setFrame(frame);
    if (!CGSizeEqualToSize(oldSize, this->frame().size)) redraw();
}

// Text

NSAttributedString KZLabel::stringWithText(const std::string& text, const std::shared_ptr<UIFont>& font,
                                           const std::vector<KZLabelFontInRange>& otherFontInRanges,
                                           const std::shared_ptr<UIColor>& textColor,
                                           const std::vector<KZLabelColorInRange>& otherTextColorInRanges,
                                           NSInteger alignment, NSInteger lineBreakMode, double wordSpace,
                                           double lineSpace, double paragraphSpace, double firstLineHeadIndent,
                                           const std::vector<KZLabelUnderLineInfo>& underLineInfoInRanges,
                                           NSInteger selectedIndex) {
    // Ranges past the end of the text are cut there (the string ignores what lies beyond it).
    NSAttributedString string(text);
    const NSRange whole = NSMakeRange(0, string.length());

    NSTextAttributes fonts;
    fonts.font = font;
    string.addAttributes(fonts, whole);
    for (const auto& entry : otherFontInRanges) {
        if (!entry.font) continue;
        NSTextAttributes attributes;
        attributes.font = entry.font;
        string.addAttributes(attributes, entry.range);
    }

    NSTextAttributes kerning;
    kerning.kern = static_cast<float>(wordSpace);
    string.addAttributes(kerning, whole);

    NSTextAttributes colour;
    colour.foregroundColor = textColor;
    string.addAttributes(colour, whole);
    for (const auto& entry : otherTextColorInRanges) {
        if (!entry.color) continue;
        NSTextAttributes attributes;
        attributes.foregroundColor = entry.color;
        string.addAttributes(attributes, entry.range);
    }

    for (const auto& link : underLineInfoInRanges) {
        if (!link.range) continue;
        const bool touched = link.selectedcolor && !link.linkinfo.isNil() && rangeHolds(*link.range, selectedIndex);
        const auto& linkColor = touched ? link.selectedcolor : link.color ? link.color : textColor;
        NSTextAttributes attributes;
        attributes.underlineStyle = underlineStyle(link.style);
        attributes.underlineColor = linkColor;
        attributes.foregroundColor = linkColor;
        string.addAttributes(attributes, *link.range);
    }

    NSTextAttributes paragraph;
    paragraph.paragraphStyle = paragraphStyle(alignment, lineBreakMode, lineSpace, paragraphSpace, firstLineHeadIndent);
    string.addAttributes(paragraph, whole);
    return string;
}

CGSize KZLabel::textSizeWithText(const std::string& text, const std::shared_ptr<UIFont>& font,
                                 const std::vector<KZLabelFontInRange>& otherFontInRanges, NSInteger alignment,
                                 NSInteger lineBreakMode, double wordSpace, double lineSpace, double paragraphSpace,
                                 double firstLineHeadIndent, CGFloat containedInWidth) {
    const NSAttributedString string =
        stringWithText(text, font, otherFontInRanges, UIColor::blackColor(), {}, alignment, lineBreakMode, wordSpace,
                       lineSpace, paragraphSpace, firstLineHeadIndent, {}, kNoSelectedIndex);
    // A height of 0 leaves the lines unlimited.
    return roundedTextSize(TextLayout::shared(string, CGSizeMake(containedInWidth, 0))->size());
}

CGSize KZLabel::roundedTextSize(CGSize used) {
    return CGSizeMake(std::ceil(static_cast<float>(used.width)), std::ceil(static_cast<float>(used.height + 1)));
}

CGSize KZLabel::sizeThatFits(CGSize size) const {
    const CGFloat width = size.width - contentInsets_.left - contentInsets_.right;
    const CGSize text = textSizeWithText(text_, font_, otherFontInRanges_, textAlignment_, lineBreakMode_, wordSpace_,
                                         lineSpace_, paragraphSpace_, firstLineHeadIndent_, width);
    return CGSizeMake(width, text.height + contentInsets_.top + contentInsets_.bottom);
}

// Drawing

void KZLabel::redraw() {
    needsTextDrawing_ = true;
    setNeedsDisplay();
    // The platform draws views only when it renders them; the label lays its text out in the update
    // pass instead, as the phone's display pass would, so that touches and the delegate meet the text
    // before any picture is taken.
    setNeedsLayout();
}

void KZLabel::didMoveToWindow() {
    KZView::didMoveToWindow();
    if (window() && needsTextDrawing_) setNeedsLayout();
}

void KZLabel::layoutSubviews() {
    KZView::layoutSubviews();
    drawTextIfNeeded();
}

void KZLabel::drawRect(CGContext& context, CGRect /*rect*/) {
    drawTextIfNeeded();
    if (textFrame_) context.drawTextLayout(*textFrame_, textOrigin_);
}

void KZLabel::drawTextIfNeeded() {
    if (needsTextDrawing_ || !textFrame_ || !CGSizeEqualToSize(drawnSize_, bounds().size)) drawText();
}

void KZLabel::drawText() {
    const auto keep = weak_from_this().lock();   // the delegate may let go of the label
    needsTextDrawing_ = false;
    const CGSize size = bounds().size;
    drawnSize_ = size;
    const UIEdgeInsets& insets = contentInsets_;
    textArea_ = CGRectMake(insets.left, insets.top, size.width - insets.left - insets.right,
                           size.height - insets.top - insets.bottom);

    const NSAttributedString string =
        stringWithText(text_, font_, otherFontInRanges_, textColor_, otherTextColorInRanges_, textAlignment_,
                       lineBreakMode_, wordSpace_, lineSpace_, paragraphSpace_, firstLineHeadIndent_,
                       underLineInfoInRanges_, selectedIndex_);
    textFrame_.reset();
    drawnLength_ = string.length();
    // Only whole lines that fit the area are drawn; an area without room holds none (a layout box
    // without a positive height would take every line).
    const bool hasRoom = textArea_.size.width > 0 && textArea_.size.height > 0;
    textFrame_ = TextLayout::shared(hasRoom ? string : NSAttributedString(), textArea_.size);

    // The lines are painted shifted by what the text's own height leaves free, but touches and boxes
    // take them as shifted by what the suggested size leaves (sizeThatFits): one point less, rounded.
    CGFloat shift = 0;
    touchShift_ = 0;
    if (textVerticalAlignment_ != 0) {
        const CGSize used = TextLayout::shared(string, CGSizeMake(textArea_.size.width, 0))->size();
        const CGFloat free = size.height - used.height - insets.top - insets.bottom;
        const CGFloat suggestedFree = size.height - roundedTextSize(used).height - insets.top - insets.bottom;
        shift = textVerticalAlignment_ == 1 ? free / 2 : free;
        touchShift_ = textVerticalAlignment_ == 1 ? suggestedFree / 2 : suggestedFree;
    }
    textOrigin_ = CGPointMake(textArea_.origin.x, textArea_.origin.y + shift);

    if (auto delegate = this->delegate()) delegate->labelDidDraw(*this);
}

CGRect KZLabel::rectForCharAtIndex(NSInteger index) const {
    if (!textFrame_ || index < 0 || static_cast<NSUInteger>(index) >= drawnLength_) return CGRectZero;
    const auto at = static_cast<NSUInteger>(index);
    CGRect box = textFrame_->rectOfCharacterAtIndex(at);
    if (CGRectIsNull(box)) return CGRectZero;

    if (box.size.width == 0) {
        // The index ends its line (a line break): the box stands at the start of the next line.
        const auto& lines = textFrame_->lines();
        for (size_t i = 0; i + 1 < lines.size(); ++i) {
            if (!NSLocationInRange(at, lines[i].range)) continue;
            const TextLine& next = lines[i + 1];
            CGRect first = next.range.length > 0 ? textFrame_->rectOfCharacterAtIndex(next.range.location) : CGRectNull;
            if (CGRectIsNull(first)) first = CGRectMake(next.origin.x, next.origin.y - next.ascent, 0, next.ascent + next.descent);
            box = CGRectMake(next.origin.x, first.origin.y, 0, first.size.height);
            break;
        }
    }
    const CGFloat height = std::round(box.size.height);
    const CGFloat y = std::round(CGRectGetMaxY(box) - height) + textArea_.origin.y + touchShift_;
    return CGRectMake(textArea_.origin.x + box.origin.x, y, box.size.width, height);
}

// Touches

const KZLabelUnderLineInfo* KZLabel::tappableLinkAt(NSInteger index) const {
    for (const auto& link : underLineInfoInRanges_) {
        if (link.range && !link.linkinfo.isNil() && rangeHolds(*link.range, index)) return &link;
    }
    return nullptr;
}

void KZLabel::touchesBegan(const UITouchSet& touches, UIEvent* /*event*/) {
    drawTextIfNeeded();
    if (touches.empty()) return;
    const CGPoint point = touches.front()->locationInView(sharedAs<UIView>());
    bool selected = false;
    const auto& lines = textFrame_->lines();
    const CGFloat shift = touchShift_;
    const CGFloat fontSize = font_ ? font_->pointSize() : kUnsetFontSize;
    for (size_t i = 0; i < lines.size(); ++i) {
        // A line takes the touches from its baseline up by the font size and the line spacing; the
        // text area's own offset counts, so that insets keep touches on the characters drawn there.
        const CGFloat originX = textArea_.origin.x + lines[i].origin.x;
        const CGFloat baseline = std::round(lines[i].origin.y) + textArea_.origin.y + shift;
        const CGFloat top = baseline - fontSize - lineSpace_;
        if (originX > point.x || point.y < top || point.y > baseline) continue;
        const NSInteger index = textFrame_->characterIndexInLine(i, point.x - originX);
        // A caret index: the one after the last character is still one of the text.
        if (index >= 0 && static_cast<NSUInteger>(index) <= drawnLength_ && tappableLinkAt(index)) {
            setSelectedIndex(index);
            selected = true;
        }
        break;
    }
    if (!selected && highlightBackgroundColor_) setBackgroundColor(highlightBackgroundColor_);
}

void KZLabel::touchesMoved(const UITouchSet& /*touches*/, UIEvent* /*event*/) {}

void KZLabel::touchesEnded(const UITouchSet& /*touches*/, UIEvent* /*event*/) {
    const auto keep = weak_from_this().lock();
    const auto delegate = this->delegate();
    if (selectedIndex_ == kNoSelectedIndex) {
        if (delegate) delegate->labelDidPressWithoutLinkInfo(*this);
    } else {
        const KZLabelUnderLineInfo* link = tappableLinkAt(selectedIndex_);
        const Value linkInfo = link ? link->linkinfo : Value();
        setSelectedIndex(kNoSelectedIndex);
        if (link && delegate) delegate->underLineDidPressWithLinkInfo(*this, linkInfo);
    }
    setBackgroundColor(normalBackgroundColor_);
}

void KZLabel::touchesCancelled(const UITouchSet& /*touches*/, UIEvent* /*event*/) {
    if (selectedIndex_ != kNoSelectedIndex) setSelectedIndex(kNoSelectedIndex);
    setBackgroundColor(normalBackgroundColor_);
}
