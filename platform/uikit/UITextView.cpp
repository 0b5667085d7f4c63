#include "platform/uikit/UITextView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/TextLayout.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UITextViewDelegate.h"

const std::string UITextViewTextDidBeginEditingNotification = "UITextViewTextDidBeginEditingNotification";
const std::string UITextViewTextDidChangeNotification = "UITextViewTextDidChangeNotification";
const std::string UITextViewTextDidEndEditingNotification = "UITextViewTextDidEndEditingNotification";

namespace {

constexpr CGFloat kDefaultFontSize = 12;
constexpr CGFloat kLinePadding = 5;   // on each side of every line, inside the container inset

}  // namespace

UITextView::UITextView() : UITextView(CGRectZero) {}

UITextView::UITextView(CGRect frame)
    : UIScrollView(frame), font_(UIFont::systemFontOfSize(kDefaultFontSize)), textColor_(UIColor::blackColor()) {
    UIKeyboard::sharedKeyboard();
    updateContentSize();
}

void UITextView::setDelegate(const std::weak_ptr<UITextViewDelegate>& delegate) {
    textDelegate_ = delegate;
    UIScrollView::setDelegate(delegate);
}

// Text and looks

void UITextView::setText(std::string text) {
    buffer_.setText(std::move(text));
    attributedText_.reset();
    updateContentSize();
    setNeedsDisplay();
}

NSAttributedString UITextView::attributedText() const {
    NSTextAttributes base;
    base.font = font_;
    base.foregroundColor = textColor_;
    NSAttributedString text(buffer_.text(), base);
    if (attributedText_) {
        for (const auto& [range, attributes] : attributedText_->attributeRuns()) text.addAttributes(attributes, range);
    }
    return text;
}

void UITextView::setAttributedText(const NSAttributedString& text) {
    setText(text.string());
    attributedText_ = text;
    updateContentSize();
}

void UITextView::setFont(std::shared_ptr<UIFont> font) {
    font_ = font ? std::move(font) : UIFont::systemFontOfSize(kDefaultFontSize);
    updateContentSize();
    setNeedsDisplay();
}

void UITextView::setTextColor(std::shared_ptr<UIColor> color) {
    textColor_ = color ? std::move(color) : UIColor::blackColor();
    setNeedsDisplay();
}

void UITextView::setTextAlignment(NSTextAlignment alignment) {
    textAlignment_ = alignment;
    setNeedsDisplay();
}

void UITextView::setEditable(bool editable) {
    editable_ = editable;
    if (!editable && editing_) resignFirstResponder();
}

void UITextView::setTextContainerInset(const UIEdgeInsets& insets) {
    textContainerInset_ = insets;
    updateContentSize();
    setNeedsDisplay();
}

NSAttributedString UITextView::laidOutText() const {
    NSAttributedString text = attributedText();
    NSTextAttributes paragraph;
    NSParagraphStyle style = text.attributesAtIndex(0).paragraphStyle.value_or(NSParagraphStyle{});
    if (!attributedText_ || !text.attributesAtIndex(0).paragraphStyle) style.alignment = textAlignment_;
    paragraph.paragraphStyle = style;
    NSAttributedString result(text.string(), paragraph);
    for (const auto& [range, attributes] : text.attributeRuns()) {
        NSTextAttributes run = attributes;
        run.paragraphStyle.reset();
        result.addAttributes(run, range);
    }
    return result;
}

CGFloat UITextView::textWidth() const {
    return std::max<CGFloat>(1, bounds().size.width - textContainerInset_.left - textContainerInset_.right - 2 * kLinePadding);
}

void UITextView::updateContentSize() {
    const CGFloat height = hasText() ? TextLayout(laidOutText(), CGSizeMake(textWidth(), 0)).size().height : font_->lineHeight();
    const CGSize size = CGSizeMake(bounds().size.width, std::ceil(height) + textContainerInset_.top + textContainerInset_.bottom);
    if (size != contentSize()) setContentSize(size);
}

void UITextView::layoutSubviews() {
    UIScrollView::layoutSubviews();
    updateContentSize();
}

void UITextView::drawRect(CGContext& context, CGRect /*rect*/) {
    if (!hasText()) return;
    const TextLayout layout(laidOutText(), CGSizeMake(textWidth(), 0));
    context.saveGState();
    context.clipToRect(bounds());
    context.drawTextLayout(layout, CGPointMake(textContainerInset_.left + kLinePadding, textContainerInset_.top));
    context.restoreGState();
}

// Touches: the text view keeps its touches; a tap begins editing.

void UITextView::touchesBegan(const UITouchSet& /*touches*/, UIEvent* /*event*/) {}
void UITextView::touchesMoved(const UITouchSet& /*touches*/, UIEvent* /*event*/) {}
void UITextView::touchesCancelled(const UITouchSet& /*touches*/, UIEvent* /*event*/) {}

void UITextView::touchesEnded(const UITouchSet& /*touches*/, UIEvent* /*event*/) {
    if (editable_ && !editing_ && !isDragging()) becomeFirstResponder();
}

// Editing

bool UITextView::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder() || !window()) return false;
    const auto keep = weak_from_this().lock();
    if (auto d = delegate(); d && !d->textViewShouldBeginEditing(*this)) return false;
    if (!UIScrollView::becomeFirstResponder()) return false;
    editing_ = true;
    buffer_.setSelectedRange(NSMakeRange(buffer_.length(), 0));
    if (auto d = delegate()) d->textViewDidBeginEditing(*this);
    NSNotificationCenter::defaultCenter().postNotificationName(UITextViewTextDidBeginEditingNotification, this);
    return true;
}

bool UITextView::resignFirstResponder() { return endEditingAsking(true); }

bool UITextView::resignFirstResponderByForce() { return endEditingAsking(false); }

bool UITextView::endEditingAsking(bool ask) {
    if (!editing_) return UIScrollView::resignFirstResponder();
    const auto keep = weak_from_this().lock();
    if (auto d = delegate(); ask && d && !d->textViewShouldEndEditing(*this)) return false;
    UIScrollView::resignFirstResponder();
    finishEditing();
    return true;
}

void UITextView::finishEditing() {
    editing_ = false;
    buffer_.unmark();
    if (auto d = delegate()) d->textViewDidEndEditing(*this);
    NSNotificationCenter::defaultCenter().postNotificationName(UITextViewTextDidEndEditingNotification, this);
}

void UITextView::willMoveToWindow(const std::shared_ptr<UIWindow>& newWindow) {
    UIScrollView::willMoveToWindow(newWindow);
    if (editing_ && !isFirstResponder()) {
        const auto keep = weak_from_this().lock();
        finishEditing();
    }
}

bool UITextView::shouldChange(NSRange range, const std::string& replacement) {
    const auto d = delegate();
    return !d || d->textViewShouldChangeTextInRange(*this, range, replacement);
}

void UITextView::textDidChange() {
    attributedText_.reset();
    updateContentSize();
    setNeedsDisplay();
    if (auto d = delegate()) d->textViewDidChangeSelection(*this);
    if (auto d = delegate()) d->textViewDidChange(*this);
    NSNotificationCenter::defaultCenter().postNotificationName(UITextViewTextDidChangeNotification, this);
}

void UITextView::insertText(const std::string& text) {
    if (!editing_) return;
    const auto keep = weak_from_this().lock();
    const NSRange range = buffer_.rangeForTyping();
    if (!shouldChange(range, text)) return;
    buffer_.replace(range, text);
    textDidChange();
}

void UITextView::deleteBackward() {
    if (!editing_) return;
    const auto keep = weak_from_this().lock();
    const auto range = buffer_.rangeForDeleteBackward();
    if (!range || !shouldChange(*range, "")) return;
    buffer_.replace(*range, "");
    textDidChange();
}

void UITextView::setMarkedText(const std::string& markedText, NSRange selectedRange) {
    if (!editing_) return;
    const auto keep = weak_from_this().lock();
    if (!shouldChange(buffer_.rangeForTyping(), markedText)) return;
    buffer_.setMarkedText(markedText, selectedRange);
    textDidChange();
}

void UITextView::unmarkText() {
    if (!buffer_.markedRange()) return;
    const auto keep = weak_from_this().lock();
    buffer_.unmark();
    textDidChange();
}
