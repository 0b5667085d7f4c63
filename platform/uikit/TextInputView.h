#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/NSAttributedString.h"
#include "platform/graphics/NSParagraphStyle.h"
#include "platform/uikit/TextInputBuffer.h"
#include "platform/uikit/UITextInputTraits.h"

class UIColor;
class UIFont;
class UIWindow;

// What the text field and the text view do alike as the keyboard's target, over the view class each
// stands on (a control, a scroll view): the text with its font, colour and alignment, the selection and
// composition in the buffer, and the steps of beginning, typing and ending editing. The two differ in
// whom they ask and tell (their own delegates, events and notifications) and in what follows their text
// (a field's clear button, a text view's content size); those come through the hooks below, which are
// called at the same points for both, so the order of the calls is one order.
//
// Beginning: ask, the previous first responder resigns, the caret goes to the end, tell. Typing: ask
// about the range (a refusal leaves the text), the change, tell. A composition (marked text) goes the
// same way and stays marked until unmarked or replaced by typed text. Ending: ask (not by endEditing(YES)),
// the composition is committed, tell. Setting the text in code asks and tells no one.
template <class ViewBase>
class TextInputView : public ViewBase, public UITextInputTraits {
public:
    // The caret goes to the end.
    const std::string& text() const { return buffer_.text(); }
    void setText(std::string text);
    bool hasText() const { return buffer_.length() > 0; }
    // The text with the input's attributes under those set here; typing drops the ones set here.
    NSAttributedString attributedText() const;
    void setAttributedText(const NSAttributedString& text);

    const std::shared_ptr<UIFont>& font() const { return font_; }
    void setFont(std::shared_ptr<UIFont> font);            // nullptr: the system font of the input's size
    const std::shared_ptr<UIColor>& textColor() const { return textColor_; }
    void setTextColor(std::shared_ptr<UIColor> color);     // nullptr: black
    NSTextAlignment textAlignment() const { return textAlignment_; }
    void setTextAlignment(NSTextAlignment alignment);

    // Selection and composition, in UTF-16 units.
    NSRange selectedRange() const { return buffer_.selectedRange(); }
    void setSelectedRange(NSRange range) { buffer_.setSelectedRange(range); }
    std::optional<NSRange> markedTextRange() const { return buffer_.markedRange(); }
    void setMarkedText(const std::string& markedText, NSRange selectedRange);
    // Commits the composition as it stands, told as a change.
    void unmarkText();

    // The keyboard's typing; nothing happens unless the input is editing.
    void insertText(const std::string& text);
    void deleteBackward();

    void initWithFrame(CGRect frame) override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void willMoveToWindow(const std::shared_ptr<UIWindow>& newWindow) override;

protected:
    // A nullptr font falls back to the system font of defaultFontSize.
    explicit TextInputView(CGFloat defaultFontSize);

    bool isEditing() const { return editing_; }
    bool resignFirstResponderByForce() override;

    // Empties the text and the attributes set in code, telling no one.
    void clearText();
    // After the user changed the text: drops the attributes set in code, refits, tells.
    void textChanged();

private:
    virtual bool askShouldBeginEditing() = 0;
    virtual void tellDidBeginEditing() = 0;
    virtual bool askShouldEndEditing() = 0;
    virtual void tellDidEndEditing() = 0;
    virtual bool askShouldChangeText(NSRange range, const std::string& replacement) = 0;
    virtual void tellDidChangeText() = 0;
    // The text, its attributes or its font changed, told or not: what depends on them follows.
    virtual void refitToText() = 0;
    // A single line takes the return key as a command rather than a line break; true when it did.
    virtual bool takeReturnKey() { return false; }

    bool endEditingAsking(bool ask);
    void finishEditing();

    const CGFloat defaultFontSize_;
    TextInputBuffer buffer_;
    std::optional<NSAttributedString> attributedText_;
    std::shared_ptr<UIFont> font_;
    std::shared_ptr<UIColor> textColor_;
    NSTextAlignment textAlignment_ = NSTextAlignment::Natural;
    bool editing_ = false;
};
