#pragma once

#include <memory>
#include <string>

#include "platform/graphics/NSAttributedString.h"
#include "platform/graphics/UIEdgeInsets.h"
#include "platform/uikit/TextInputView.h"
#include "platform/uikit/UIScrollView.h"

class UITextViewDelegate;

// Posted with the text view as object.
extern const std::string UITextViewTextDidBeginEditingNotification;
extern const std::string UITextViewTextDidChangeNotification;
extern const std::string UITextViewTextDidEndEditingNotification;

// Editable text of many lines that scrolls: the text wraps within the bounds' width less the container
// inset and a 5-point padding on each side, and the content size is its height plus the insets, kept up
// to date with every change. A tap makes an editable text view first responder, which is editing; it
// then takes the keyboard's typing as a text field does (the return key types "\n"), through the steps
// the two share in TextInputView. The font is the system font of size 12 unless set.
//
// Beginning: textViewShouldBeginEditing, the previous first responder resigns, textViewDidBeginEditing,
// UITextViewTextDidBeginEditingNotification. Typing: shouldChangeTextInRange (a refusal leaves
// the text), the change, textViewDidChangeSelection, textViewDidChange and
// UITextViewTextDidChangeNotification. Ending: textViewShouldEndEditing (not asked by endEditing(YES)),
// textViewDidEndEditing, UITextViewTextDidEndEditingNotification. Setting the text in code asks and
// tells no one.
class UITextView : public TextInputView<UIScrollView> {
public:
    UITextView();
    void initWithFrame(CGRect frame) override;

    // Also the scroll view's delegate.
    std::shared_ptr<UITextViewDelegate> delegate() const { return textDelegate_.lock(); }
    void setDelegate(const std::weak_ptr<UITextViewDelegate>& delegate);

    bool isEditable() const { return editable_; }
    void setEditable(bool editable);
    bool isSelectable() const { return selectable_; }
    void setSelectable(bool selectable) { selectable_ = selectable; }
    // 8 above and below by default.
    UIEdgeInsets textContainerInset() const { return textContainerInset_; }
    void setTextContainerInset(const UIEdgeInsets& insets);

    bool canBecomeFirstResponder() const override { return editable_; }

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
    void layoutSubviews() override;
    void drawRect(CGContext& context, CGRect rect) override;

private:
    bool askShouldBeginEditing() override;
    void tellDidBeginEditing() override;
    bool askShouldEndEditing() override;
    void tellDidEndEditing() override;
    bool askShouldChangeText(NSRange range, const std::string& replacement) override;
    void tellDidChangeText() override;
    void refitToText() override { updateContentSize(); }
    NSAttributedString laidOutText() const;
    CGFloat textWidth() const;
    void updateContentSize();

    std::weak_ptr<UITextViewDelegate> textDelegate_;
    bool editable_ = true;
    bool selectable_ = true;
    UIEdgeInsets textContainerInset_{8, 0, 8, 0};
};
