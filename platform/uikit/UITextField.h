#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/NSAttributedString.h"
#include "platform/graphics/NSParagraphStyle.h"
#include "platform/uikit/TextInputBuffer.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UITextInputTraits.h"

class UIButton;
class UIColor;
class UIFont;
class UIImage;
class UITextFieldDelegate;

// The phone's values.
enum class UITextBorderStyle : int { None = 0, Line = 1, Bezel = 2, RoundedRect = 3 };
enum class UITextFieldViewMode : int { Never = 0, WhileEditing = 1, UnlessEditing = 2, Always = 3 };

// Posted with the field as object.
extern const std::string UITextFieldTextDidBeginEditingNotification;
extern const std::string UITextFieldTextDidChangeNotification;
extern const std::string UITextFieldTextDidEndEditingNotification;

// One line of editable text. A tap (touch up inside) makes it first responder, which is editing: it
// takes the keyboard, and typing reaches it through insertText, setMarkedText and deleteBackward, as the
// keyboard or the UI driver calls them.
//
// Beginning: textFieldShouldBeginEditing, the previous first responder resigns, then
// textFieldDidBeginEditing, editing did begin, UITextFieldTextDidBeginEditingNotification. Typing:
// textFieldShouldChangeCharactersInRange (a refusal leaves the text), then the change, editing changed
// and UITextFieldTextDidChangeNotification; a composition (marked text) goes the same way and stays
// marked until unmarked or replaced by typed text. The return key ("\n"): textFieldShouldReturn, and on
// YES editing did end on exit, after which the field resigns when someone listens for that event.
// Ending: textFieldShouldEndEditing (not asked by endEditing(YES)), then textFieldDidEndEditing, editing
// did end and UITextFieldTextDidEndEditingNotification. Setting the text in code asks and sends nothing.
//
// Drawing: the background image (or the border style), then the text, or the placeholder while the
// text is empty; secure entry shows a dot for each character. Side views and the clear button are
// subviews while their modes show them; the clear button shows only with text.
class UITextField : public UIControl, public UITextInputTraits {
public:
    UITextField();
    explicit UITextField(CGRect frame);

    std::shared_ptr<UITextFieldDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<UITextFieldDelegate>& delegate) { delegate_ = delegate; }

    // The caret goes to the end.
    const std::string& text() const { return buffer_.text(); }
    void setText(std::string text);
    bool hasText() const { return buffer_.length() > 0; }
    // The text with the field's attributes under those set here; typing drops the ones set here.
    NSAttributedString attributedText() const;
    void setAttributedText(const NSAttributedString& text);
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string placeholder);
    // Light grey in the field's font unless set.
    NSAttributedString attributedPlaceholder() const;
    void setAttributedPlaceholder(const NSAttributedString& placeholder);

    const std::shared_ptr<UIFont>& font() const { return font_; }
    void setFont(std::shared_ptr<UIFont> font);            // nullptr: the system font of size 17
    const std::shared_ptr<UIColor>& textColor() const { return textColor_; }
    void setTextColor(std::shared_ptr<UIColor> color);     // nullptr: black
    NSTextAlignment textAlignment() const { return textAlignment_; }
    void setTextAlignment(NSTextAlignment alignment);

    UITextBorderStyle borderStyle() const { return borderStyle_; }
    void setBorderStyle(UITextBorderStyle style);
    // Drawn over the whole bounds in place of the border style; while disabled the disabled one when set.
    const std::shared_ptr<UIImage>& background() const { return background_; }
    void setBackground(std::shared_ptr<UIImage> image);
    const std::shared_ptr<UIImage>& disabledBackground() const { return disabledBackground_; }
    void setDisabledBackground(std::shared_ptr<UIImage> image);

    UITextFieldViewMode clearButtonMode() const { return clearButtonMode_; }
    void setClearButtonMode(UITextFieldViewMode mode);
    bool clearsOnBeginEditing() const { return clearsOnBeginEditing_; }
    void setClearsOnBeginEditing(bool clears) { clearsOnBeginEditing_ = clears; }
    // At the left and right edges, vertically centred, at their own sizes.
    const std::shared_ptr<UIView>& leftView() const { return leftView_; }
    void setLeftView(std::shared_ptr<UIView> view);
    UITextFieldViewMode leftViewMode() const { return leftViewMode_; }
    void setLeftViewMode(UITextFieldViewMode mode);
    const std::shared_ptr<UIView>& rightView() const { return rightView_; }
    void setRightView(std::shared_ptr<UIView> view);
    UITextFieldViewMode rightViewMode() const { return rightViewMode_; }
    void setRightViewMode(UITextFieldViewMode mode);

    bool isEditing() const { return editing_; }
    void setSecureTextEntry(bool secure) override;

    // Selection and composition, in UTF-16 units.
    NSRange selectedRange() const { return buffer_.selectedRange(); }
    void setSelectedRange(NSRange range) { buffer_.setSelectedRange(range); }
    std::optional<NSRange> markedTextRange() const { return buffer_.markedRange(); }
    void setMarkedText(const std::string& markedText, NSRange selectedRange);
    // Commits the composition as it stands: editing changed and the change notification follow.
    void unmarkText();

    // The keyboard's typing; nothing happens unless the field is editing.
    void insertText(const std::string& text);
    void deleteBackward();

    bool canBecomeFirstResponder() const override { return isEnabled(); }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    // Geometry hooks, in the bounds' coordinates.
    virtual CGRect borderRectForBounds(CGRect bounds) const;
    virtual CGRect textRectForBounds(CGRect bounds) const;
    virtual CGRect placeholderRectForBounds(CGRect bounds) const;
    virtual CGRect editingRectForBounds(CGRect bounds) const;
    virtual CGRect clearButtonRectForBounds(CGRect bounds) const;
    virtual CGRect leftViewRectForBounds(CGRect bounds) const;
    virtual CGRect rightViewRectForBounds(CGRect bounds) const;
    virtual void drawTextInRect(CGContext& context, CGRect rect);
    virtual void drawPlaceholderInRect(CGContext& context, CGRect rect);

    void layoutSubviews() override;
    void drawRect(CGContext& context, CGRect rect) override;
    void endTrackingWithTouch(UITouch* touch, UIEvent* event) override;
    void willMoveToWindow(const std::shared_ptr<UIWindow>& newWindow) override;

protected:
    bool resignFirstResponderByForce() override;

private:
    bool endEditingAsking(bool ask);
    void finishEditing();
    bool shouldChange(NSRange range, const std::string& replacement);
    void textDidChange();
    void pressReturnKey();
    void clearButtonTapped();
    bool modeShows(UITextFieldViewMode mode) const;
    void updateSideViews();
    // The text as drawn: dots for secure entry.
    NSAttributedString shownText() const;
    void drawLine(CGContext& context, CGRect rect, const NSAttributedString& line, bool keepEndInView);

    std::weak_ptr<UITextFieldDelegate> delegate_;
    TextInputBuffer buffer_;
    std::optional<NSAttributedString> attributedText_;
    std::string placeholder_;
    std::optional<NSAttributedString> attributedPlaceholder_;
    std::shared_ptr<UIFont> font_;
    std::shared_ptr<UIColor> textColor_;
    NSTextAlignment textAlignment_ = NSTextAlignment::Natural;
    UITextBorderStyle borderStyle_ = UITextBorderStyle::None;
    std::shared_ptr<UIImage> background_;
    std::shared_ptr<UIImage> disabledBackground_;
    UITextFieldViewMode clearButtonMode_ = UITextFieldViewMode::Never;
    bool clearsOnBeginEditing_ = false;
    std::shared_ptr<UIView> leftView_;
    UITextFieldViewMode leftViewMode_ = UITextFieldViewMode::Never;
    std::shared_ptr<UIView> rightView_;
    UITextFieldViewMode rightViewMode_ = UITextFieldViewMode::Never;
    std::shared_ptr<UIButton> clearButton_;
    bool editing_ = false;
};
