/*
 * Sizes, draws and edits wrapped text inside a scroll view. One path builds the text for layout,
 * and measuring and drawing both use it at the same width, so the content height matches what is
 * drawn. Changes to the insets, the frame or the text lead back to measuring, and so does each
 * layout pass. The editing hooks turn the steps of the shared base into delegate calls and, once
 * something has happened, a notification.
 */
#include "platform/uikit/UITextView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/TextLayout.h"
#include "platform/graphics/UIFont.h"
#include "platform/uikit/UITextViewDelegate.h"

const std::string UITextViewTextDidBeginEditingNotification = "UITextViewTextDidBeginEditingNotification";
const std::string UITextViewTextDidChangeNotification = "UITextViewTextDidChangeNotification";
const std::string UITextViewTextDidEndEditingNotification = "UITextViewTextDidEndEditingNotification";

namespace {

constexpr CGFloat kDefaultFontSize = 12;
constexpr CGFloat kLinePadding = 5;   // on each side of every line, inside the container inset

}  // namespace

UITextView::UITextView() : TextInputView(kDefaultFontSize) {}

void UITextView::initWithFrame(CGRect frame) {
    TextInputView::initWithFrame(frame);
    updateContentSize();
}

void UITextView::setDelegate(const std::weak_ptr<UITextViewDelegate>& delegate) {
    // One object serves both roles, so the text callbacks and the scrolling callbacks reach the
    // same delegate.
    textDelegate_ = delegate;
    UIScrollView::setDelegate(delegate);
}

// Editability and the text container

void UITextView::setEditable(bool editable) {
    // Stored before resigning, so canBecomeFirstResponder already answers false while editing
    // ends.
    editable_ = editable;
    if (!editable && isEditing()) resignFirstResponder();
}

void UITextView::setTextContainerInset(const UIEdgeInsets& insets) {
    textContainerInset_ = insets;
    updateContentSize();
    setNeedsDisplay();
}

NSAttributedString UITextView::laidOutText() const {
    // Reads the attributes at index 0 below, so both callers check hasText() first.
    NSAttributedString text = attributedText();
    NSTextAttributes paragraph;
    // Only attributes set in code carry a paragraph style; without one the view's alignment holds.
    const auto own = text.attributesAtIndex(0).paragraphStyle;
    // A style set in code is taken whole, its alignment included; textAlignment() then has no say.
    NSParagraphStyle style = own.value_or(NSParagraphStyle{});
    if (!own) style.alignment = textAlignment();
    paragraph.paragraphStyle = style;
    NSAttributedString result(text.string(), paragraph);
    for (const auto& [range, attributes] : text.attributeRuns()) {
        NSTextAttributes run = attributes;
        // The style found at index 0 covers the whole text, so the run must not bring its own over
        // it.
        run.paragraphStyle.reset();
        result.addAttributes(run, range);
    }
    return result;
}

CGFloat UITextView::textWidth() const {
    // Bounds 320 wide with no side insets give 320 - 2 * 5 = 310. A view 8 wide would give -2, so
    // the width is held at 1 or more.
    return std::max<CGFloat>(1, bounds().size.width - textContainerInset_.left - textContainerInset_.right - 2 * kLinePadding);
}

void UITextView::updateContentSize() {
    // Empty text still counts as one line of the font.
    const CGFloat height = hasText() ? TextLayout(laidOutText(), CGSizeMake(textWidth(), 0)).size().height : font()->lineHeight();
    // A text height of 43.2 with insets of 8 and 8 gives 44 + 8 + 8 = 60.
    const CGSize size = CGSizeMake(bounds().size.width, std::ceil(height) + textContainerInset_.top + textContainerInset_.bottom);
    if (size != contentSize()) setContentSize(size);
}

void UITextView::layoutSubviews() {
    UIScrollView::layoutSubviews();
    // The bounds may have a new width, which wraps the text anew and changes its height.
    updateContentSize();
}

void UITextView::drawRect(CGContext& context, CGRect /*rect*/) {
    if (!hasText()) return;
    const TextLayout layout(laidOutText(), CGSizeMake(textWidth(), 0));
    context.saveGState();
    context.clipToRect(bounds());
    // With the default insets the text starts at (5, 8), in the view's own coordinates.
    context.drawTextLayout(layout, CGPointMake(textContainerInset_.left + kLinePadding, textContainerInset_.top));
    context.restoreGState();
}

// Touches: the text view keeps its touches; a tap begins editing.

void UITextView::touchesBegan(const UITouchSet& /*touches*/, UIEvent* /*event*/) {}
void UITextView::touchesMoved(const UITouchSet& /*touches*/, UIEvent* /*event*/) {}
void UITextView::touchesCancelled(const UITouchSet& /*touches*/, UIEvent* /*event*/) {}

void UITextView::touchesEnded(const UITouchSet& /*touches*/, UIEvent* /*event*/) {
    // The lift that ends a scroll must not start editing, hence the check for dragging.
    if (editable_ && !isEditing() && !isDragging()) becomeFirstResponder();
}

// Editing: the steps are TextInputView's; here is whom the view asks and tells.

bool UITextView::askShouldBeginEditing() {
    const auto d = delegate();
    // Without a delegate the answer is yes, as for the other two questions below.
    return !d || d->textViewShouldBeginEditing(*this);
}

void UITextView::tellDidBeginEditing() {
    if (auto d = delegate()) d->textViewDidBeginEditing(*this);
    NSNotificationCenter::defaultCenter().postNotificationName(UITextViewTextDidBeginEditingNotification, this);
}

bool UITextView::askShouldEndEditing() {
    const auto d = delegate();
    return !d || d->textViewShouldEndEditing(*this);
}

void UITextView::tellDidEndEditing() {
    if (auto d = delegate()) d->textViewDidEndEditing(*this);
    NSNotificationCenter::defaultCenter().postNotificationName(UITextViewTextDidEndEditingNotification, this);
}

bool UITextView::askShouldChangeText(NSRange range, const std::string& replacement) {
    const auto d = delegate();
    return !d || d->shouldChangeTextInRange(*this, range, replacement);
}

void UITextView::tellDidChangeText() {
    // The delegate is fetched again for the second call, since the first may have replaced or
    // released it.
    if (auto d = delegate()) d->textViewDidChangeSelection(*this);
    if (auto d = delegate()) d->textViewDidChange(*this);
    NSNotificationCenter::defaultCenter().postNotificationName(UITextViewTextDidChangeNotification, this);
}
