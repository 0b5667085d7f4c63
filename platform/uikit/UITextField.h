#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/NSAttributedString.h"
#include "platform/uikit/TextInputView.h"
#include "platform/uikit/UIControl.h"

class UIButton;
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
// keyboard or the UI driver calls them; the steps it shares with the text view are in TextInputView.
//
// Beginning: textFieldShouldBeginEditing, the previous first responder resigns, then
// textFieldDidBeginEditing, editing did begin, UITextFieldTextDidBeginEditingNotification. Typing:
// shouldChangeCharactersInRange (a refusal leaves the text), then the change, editing changed
// and UITextFieldTextDidChangeNotification; a composition (marked text) goes the same way and stays
// marked until unmarked or replaced by typed text. The return key ("\n"): textFieldShouldReturn, and on
// YES editing did end on exit, after which the field resigns when someone listens for that event.
// Ending: textFieldShouldEndEditing (not asked by endEditing(YES)), then textFieldDidEndEditing, editing
// did end and UITextFieldTextDidEndEditingNotification. Setting the text in code asks and sends nothing.
//
// Drawing: the background image (or the border style), then the text (the system font of size 17 unless
// set), or the placeholder while the text is empty; secure entry shows a dot for each character. Side
// views and the clear button are subviews while their modes show them; the clear button shows only with
// text.
class UITextField : public TextInputView<UIControl> {
public:
    UITextField();
    void initWithFrame(CGRect frame) override;

    std::shared_ptr<UITextFieldDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<UITextFieldDelegate>& delegate) { delegate_ = delegate; }

    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string placeholder);
    // Light grey in the field's font unless set.
    NSAttributedString attributedPlaceholder() const;
    void setAttributedPlaceholder(const NSAttributedString& placeholder);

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

    using TextInputView::isEditing;
    void setSecureTextEntry(bool secure) override;

    bool canBecomeFirstResponder() const override { return isEnabled(); }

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

private:
    bool askShouldBeginEditing() override;
    void tellDidBeginEditing() override;
    bool askShouldEndEditing() override;
    void tellDidEndEditing() override;
    bool askShouldChangeText(NSRange range, const std::string& replacement) override;
    void tellDidChangeText() override;
    void refitToText() override { updateSideViews(); }
    bool takeReturnKey() override;
    void clearButtonTapped();
    bool modeShows(UITextFieldViewMode mode) const;
    void updateSideViews();
    // The text as drawn: dots for secure entry.
    NSAttributedString shownText() const;
    void drawLine(CGContext& context, CGRect rect, const NSAttributedString& line, bool keepEndInView);

    std::weak_ptr<UITextFieldDelegate> delegate_;
    std::string placeholder_;
    std::optional<NSAttributedString> attributedPlaceholder_;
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
};
