#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/NSAttributedString.h"
#include "platform/graphics/NSParagraphStyle.h"
#include "platform/graphics/UIEdgeInsets.h"
#include "platform/uikit/TextInputBuffer.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITextInputTraits.h"

class UIColor;
class UIFont;
class UITextViewDelegate;

// Posted with the text view as object.
extern const std::string UITextViewTextDidBeginEditingNotification;
extern const std::string UITextViewTextDidChangeNotification;
extern const std::string UITextViewTextDidEndEditingNotification;

// Editable text of many lines that scrolls: the text wraps within the bounds' width less the container
// inset and a 5-point padding on each side, and the content size is its height plus the insets, kept up
// to date with every change. A tap makes an editable text view first responder, which is editing; it
// then takes the keyboard's typing as a text field does (the return key types "\n").
//
// Beginning: textViewShouldBeginEditing, the previous first responder resigns, textViewDidBeginEditing,
// UITextViewTextDidBeginEditingNotification. Typing: textViewShouldChangeTextInRange (a refusal leaves
// the text), the change, textViewDidChangeSelection, textViewDidChange and
// UITextViewTextDidChangeNotification. Ending: textViewShouldEndEditing (not asked by endEditing(YES)),
// textViewDidEndEditing, UITextViewTextDidEndEditingNotification. Setting the text in code asks and
// tells no one.
class UITextView : public UIScrollView, public UITextInputTraits {
public:
    UITextView();
    explicit UITextView(CGRect frame);

    // Also the scroll view's delegate.
    std::shared_ptr<UITextViewDelegate> delegate() const { return textDelegate_.lock(); }
    void setDelegate(const std::weak_ptr<UITextViewDelegate>& delegate);

    const std::string& text() const { return buffer_.text(); }
    void setText(std::string text);
    bool hasText() const { return buffer_.length() > 0; }
    // The text with the view's attributes under those set here; typing drops the ones set here.
    NSAttributedString attributedText() const;
    void setAttributedText(const NSAttributedString& text);

    const std::shared_ptr<UIFont>& font() const { return font_; }
    void setFont(std::shared_ptr<UIFont> font);            // nullptr: the system font of size 12
    const std::shared_ptr<UIColor>& textColor() const { return textColor_; }
    void setTextColor(std::shared_ptr<UIColor> color);     // nullptr: black
    NSTextAlignment textAlignment() const { return textAlignment_; }
    void setTextAlignment(NSTextAlignment alignment);
    bool isEditable() const { return editable_; }
    void setEditable(bool editable);
    bool isSelectable() const { return selectable_; }
    void setSelectable(bool selectable) { selectable_ = selectable; }
    // 8 above and below by default.
    UIEdgeInsets textContainerInset() const { return textContainerInset_; }
    void setTextContainerInset(const UIEdgeInsets& insets);

    NSRange selectedRange() const { return buffer_.selectedRange(); }
    void setSelectedRange(NSRange range) { buffer_.setSelectedRange(range); }
    std::optional<NSRange> markedTextRange() const { return buffer_.markedRange(); }
    void setMarkedText(const std::string& markedText, NSRange selectedRange);
    void unmarkText();

    // The keyboard's typing; nothing happens unless the view is editing.
    void insertText(const std::string& text);
    void deleteBackward();

    bool canBecomeFirstResponder() const override { return editable_; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
    void willMoveToWindow(const std::shared_ptr<UIWindow>& newWindow) override;
    void layoutSubviews() override;
    void drawRect(CGContext& context, CGRect rect) override;

protected:
    bool resignFirstResponderByForce() override;

private:
    bool endEditingAsking(bool ask);
    void finishEditing();
    bool shouldChange(NSRange range, const std::string& replacement);
    void textDidChange();
    NSAttributedString laidOutText() const;
    CGFloat textWidth() const;
    void updateContentSize();

    std::weak_ptr<UITextViewDelegate> textDelegate_;
    TextInputBuffer buffer_;
    std::optional<NSAttributedString> attributedText_;
    std::shared_ptr<UIFont> font_;
    std::shared_ptr<UIColor> textColor_;
    NSTextAlignment textAlignment_ = NSTextAlignment::Natural;
    bool editable_ = true;
    bool selectable_ = true;
    UIEdgeInsets textContainerInset_{8, 0, 8, 0};
    bool editing_ = false;
};
