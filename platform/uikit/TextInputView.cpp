/*
 * Implements the editing behaviour shared by the text field and the text view, as a template over
 * their base class. The buffer holds the plain text, selection and mark, while attributedText_
 * optionally holds styling for that same text. Typing runs one path: it is ignored unless editing_
 * is set, the ask hook may refuse it, the buffer changes, and textChanged refits, redraws and
 * reports. Setting text from code skips the asking and reporting.
 */
#include "platform/uikit/TextInputView.h"

#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIWindow.h"

// The default size is kept because setFont returns to it when given null.
template <class ViewBase>
TextInputView<ViewBase>::TextInputView(CGFloat defaultFontSize)
    : defaultFontSize_(defaultFontSize),
      font_(UIFont::systemFontOfSize(defaultFontSize)),
      textColor_(UIColor::blackColor()) {}

template <class ViewBase>
void TextInputView<ViewBase>::initWithFrame(CGRect frame) {
    ViewBase::initWithFrame(frame);
    // The keyboard stand-in must be listening before any input can become first responder.
    UIKeyboard::sharedKeyboard();
}

// Text and looks

template <class ViewBase>
void TextInputView<ViewBase>::setText(std::string text) {
    buffer_.setText(std::move(text));
    // Styling belongs to the previous text, so it goes with it.
    attributedText_.reset();
    refitToText();
    // The base class depends on the template parameter, so its members are found only through
    // this->.
    this->setNeedsDisplay();
}

template <class ViewBase>
NSAttributedString TextInputView<ViewBase>::attributedText() const {
    NSTextAttributes base;
    base.font = font_;
    base.foregroundColor = textColor_;
    NSAttributedString text(buffer_.text(), base);
    if (attributedText_) {
        // The font and colour of the whole input go on first, then the stored runs are added over
        // their own ranges.
        for (const auto& [range, attributes] : attributedText_->attributeRuns()) text.addAttributes(attributes, range);
    }
    return text;
}

template <class ViewBase>
void TextInputView<ViewBase>::setAttributedText(const NSAttributedString& text) {
    setText(text.string());
    // Must follow setText, which clears the stored styling.
    attributedText_ = text;
    // The attributes may measure otherwise than the plain text just fitted.
    refitToText();
}

template <class ViewBase>
void TextInputView<ViewBase>::setFont(std::shared_ptr<UIFont> font) {
    font_ = font ? std::move(font) : UIFont::systemFontOfSize(defaultFontSize_);
    refitToText();
    this->setNeedsDisplay();
}

template <class ViewBase>
void TextInputView<ViewBase>::setTextColor(std::shared_ptr<UIColor> color) {
    textColor_ = color ? std::move(color) : UIColor::blackColor();
    this->setNeedsDisplay();
}

template <class ViewBase>
void TextInputView<ViewBase>::setTextAlignment(NSTextAlignment alignment) {
    textAlignment_ = alignment;
    this->setNeedsDisplay();
}

// Empties the contents without refitting, redrawing or reporting; those are left to the caller.
template <class ViewBase>
void TextInputView<ViewBase>::clearText() {
    buffer_.setText("");
    attributedText_.reset();
}

// Editing

template <class ViewBase>
bool TextInputView<ViewBase>::becomeFirstResponder() {
    // Already being first responder counts as success, and the delegate is not asked again.
    if (this->isFirstResponder()) return true;
    if (!this->canBecomeFirstResponder() || !this->window()) return false;
    // A delegate may drop the last reference to the input while it is asked or told.
    const auto keep = this->weak_from_this().lock();
    if (!askShouldBeginEditing()) return false;
    if (!ViewBase::becomeFirstResponder()) return false;
    // Set once the base class has agreed, and before the delegate is told, so that text inserted
    // from that call is accepted.
    editing_ = true;
    // Editing starts with the caret at the end, whatever was selected before.
    buffer_.setSelectedRange(NSMakeRange(buffer_.length(), 0));
    tellDidBeginEditing();
    return true;
}

template <class ViewBase>
bool TextInputView<ViewBase>::resignFirstResponder() {
    return endEditingAsking(true);
}

template <class ViewBase>
bool TextInputView<ViewBase>::resignFirstResponderByForce() {
    return endEditingAsking(false);
}

template <class ViewBase>
bool TextInputView<ViewBase>::endEditingAsking(bool ask) {
    // Without an editing session there is nobody to ask or tell, so the base class decides alone.
    if (!editing_) return ViewBase::resignFirstResponder();
    const auto keep = this->weak_from_this().lock();
    // A refusal leaves the session and the first responder as they were; a forced end skips the
    // question.
    if (ask && !askShouldEndEditing()) return false;
    ViewBase::resignFirstResponder();
    finishEditing();
    return true;
}

template <class ViewBase>
void TextInputView<ViewBase>::finishEditing() {
    // Cleared before the delegate is told, so that resigning again from that call does not finish
    // the session twice.
    editing_ = false;
    // The composed characters stay in the text; just the mark goes.
    buffer_.unmark();
    tellDidEndEditing();
}

template <class ViewBase>
void TextInputView<ViewBase>::willMoveToWindow(const std::shared_ptr<UIWindow>& newWindow) {
    ViewBase::willMoveToWindow(newWindow);
    // Its window took the first responder away (the input is leaving it): editing is over all the same.
    if (editing_ && !this->isFirstResponder()) {
        const auto keep = this->weak_from_this().lock();
        finishEditing();
    }
}

// Typing

template <class ViewBase>
void TextInputView<ViewBase>::textChanged() {
    // The stored ranges were measured on the text before the edit and may no longer fit it.
    attributedText_.reset();
    refitToText();
    this->setNeedsDisplay();
    tellDidChangeText();
}

template <class ViewBase>
void TextInputView<ViewBase>::insertText(const std::string& text) {
    if (!editing_) return;
    const auto keep = this->weak_from_this().lock();
    // A lone newline is first offered as the return key. If it is not taken, or comes within
    // longer text such as "a\nb", it is typed like other characters.
    if (text == "\n" && takeReturnKey()) return;
    const NSRange range = buffer_.rangeForTyping();
    if (!askShouldChangeText(range, text)) return;
    // The range was worked out before the delegate was asked; replace clamps it to the text as it
    // stands now.
    buffer_.replace(range, text);
    textChanged();
}

template <class ViewBase>
void TextInputView<ViewBase>::deleteBackward() {
    if (!editing_) return;
    const auto keep = this->weak_from_this().lock();
    const auto range = buffer_.rangeForDeleteBackward();
    // At the start of the text with nothing selected there is nothing to remove, so the delegate
    // hears nothing.
    if (!range || !askShouldChangeText(*range, "")) return;
    buffer_.replace(*range, "");
    textChanged();
}

template <class ViewBase>
void TextInputView<ViewBase>::setMarkedText(const std::string& markedText, NSRange selectedRange) {
    if (!editing_) return;
    const auto keep = this->weak_from_this().lock();
    // An update of a running composition asks about the whole marked range, since the new text
    // replaces all of it.
    if (!askShouldChangeText(buffer_.rangeForTyping(), markedText)) return;
    buffer_.setMarkedText(markedText, selectedRange);
    textChanged();
}

// Accepts the composition as ordinary text. The characters stay the same, yet this is reported as
// a change; without a mark it does nothing.
template <class ViewBase>
void TextInputView<ViewBase>::unmarkText() {
    if (!buffer_.markedRange()) return;
    const auto keep = this->weak_from_this().lock();
    buffer_.unmark();
    textChanged();
}

// The inputs there are: the text field on a control, the text view on a scroll view.
template class TextInputView<UIControl>;
// The member definitions are in this source file, so a further base class needs its own
// instantiation here to link.
template class TextInputView<UIScrollView>;
