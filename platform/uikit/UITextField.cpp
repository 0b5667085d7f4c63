/*
 * Draws a single line of text or its placeholder, places the side views and the clear button
 * around it, and passes editing steps on to the delegate, the control's targets and the
 * notification center. What is visible depends on the view modes, on whether the field is editing
 * and on whether it has text, so a change in any of these goes through updateSideViews, which adds
 * or removes subviews and asks for layout and drawing. The rect methods test the same modes, which
 * keeps the text clear of the views shown. The shared base class runs the editing steps and calls
 * the ask and tell methods here.
 */
#include "platform/uikit/UITextField.h"

#include <algorithm>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/TextLayout.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITextFieldDelegate.h"
#include "platform/uikit/UIWindow.h"

const std::string UITextFieldTextDidBeginEditingNotification = "UITextFieldTextDidBeginEditingNotification";
const std::string UITextFieldTextDidChangeNotification = "UITextFieldTextDidChangeNotification";
const std::string UITextFieldTextDidEndEditingNotification = "UITextFieldTextDidEndEditingNotification";

namespace {

constexpr CGFloat kDefaultFontSize = 17;
// The side of the button's frame, larger than the 14-point disc drawn for it.
constexpr CGFloat kClearButtonSize = 19;
constexpr CGFloat kClearButtonMargin = 6;
constexpr CGFloat kRoundedRectRadius = 5;
const std::string kSecureDot = "\u2022";

// How far the text keeps from the edges for each border style.
CGFloat borderInset(UITextBorderStyle style) {
    switch (style) {
        case UITextBorderStyle::Line:
        case UITextBorderStyle::Bezel: return 2;
        case UITextBorderStyle::RoundedRect: return 7;
        default: return 0;
    }
}

// A grey disc with a white cross, made once.
const std::shared_ptr<UIImage>& clearButtonImage() {
    // The static local draws the image on the first call; later calls, from any field, share it.
    static const auto image = [] {
        const CGFloat side = 14;
        UIGraphicsBeginImageContextWithOptions(CGSizeMake(side, side), false, 0);
        std::shared_ptr<UIImage> made;
        if (auto context = UIGraphicsGetCurrentContext()) {
            context->setFillColor(UIColor::colorWithWhite(0.7, 1));
            context->fillEllipseInRect(CGRectMake(0, 0, side, side));
            context->setStrokeColor(UIColor::whiteColor());
            context->setLineWidth(1.5);
            context->beginPath();
            // The cross runs between 4.5 and 14 - 4.5 = 9.5 on both axes, which centres it in the
            // disc.
            context->moveToPoint(4.5, 4.5);
            context->addLineToPoint(side - 4.5, side - 4.5);
            context->moveToPoint(side - 4.5, 4.5);
            context->addLineToPoint(4.5, side - 4.5);
            context->strokePath();
            made = UIGraphicsGetImageFromCurrentImageContext();
        }
        UIGraphicsEndImageContext();
        return made;
    }();
    return image;
}

}  // namespace

UITextField::UITextField() : TextInputView(kDefaultFontSize) {}

void UITextField::initWithFrame(CGRect frame) {
    TextInputView::initWithFrame(frame);
    // The button is only made here; updateSideViews adds it to the field once there is text and
    // the mode allows it.
    clearButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    setOpaque(false);
    clearButton_->setImage(clearButtonImage(), UIControlStateNormal);
    // The handler finds the field through the button's superview instead of capturing it, so the
    // button the field owns holds no reference back.
    clearButton_->addTarget({}, [](UIControl& sender) {
        if (auto field = std::dynamic_pointer_cast<UITextField>(sender.superview())) field->clearButtonTapped();
    }, UIControlEventTouchUpInside);
}

// Placeholder and looks

void UITextField::setPlaceholder(std::string placeholder) {
    placeholder_ = std::move(placeholder);
    // A plain placeholder replaces an attributed one; otherwise the old attributes would be
    // applied to ranges of the new string.
    attributedPlaceholder_.reset();
    setNeedsDisplay();
}

NSAttributedString UITextField::attributedPlaceholder() const {
    NSTextAttributes base;
    base.font = font();
    base.foregroundColor = UIColor::colorWithWhite(0.7, 1);
    NSAttributedString placeholder(placeholder_, base);
    if (attributedPlaceholder_) {
        // The set attributes go over the base ones run by run, so a placeholder that sets only a
        // colour still gets the field's font.
        for (const auto& [range, attributes] : attributedPlaceholder_->attributeRuns()) placeholder.addAttributes(attributes, range);
    }
    return placeholder;
}

void UITextField::setAttributedPlaceholder(const NSAttributedString& placeholder) {
    // The plain string is kept too: drawRect tests it to decide whether there is a placeholder to
    // draw.
    placeholder_ = placeholder.string();
    attributedPlaceholder_ = placeholder;
    setNeedsDisplay();
}

void UITextField::setBorderStyle(UITextBorderStyle style) {
    borderStyle_ = style;
    setNeedsLayout();
    setNeedsDisplay();
}

void UITextField::setBackground(std::shared_ptr<UIImage> image) {
    background_ = std::move(image);
    setNeedsDisplay();
}

void UITextField::setDisabledBackground(std::shared_ptr<UIImage> image) {
    disabledBackground_ = std::move(image);
    setNeedsDisplay();
}

void UITextField::setSecureTextEntry(bool secure) {
    UITextInputTraits::setSecureTextEntry(secure);
    setNeedsDisplay();
}

// Side views

void UITextField::setClearButtonMode(UITextFieldViewMode mode) {
    clearButtonMode_ = mode;
    updateSideViews();
}

void UITextField::setLeftView(std::shared_ptr<UIView> view) {
    // The old view is removed only if it is still in this field; one since moved to another parent
    // stays there.
    if (leftView_ && leftView_->superview().get() == this) leftView_->removeFromSuperview();
    leftView_ = std::move(view);
    updateSideViews();
}

void UITextField::setLeftViewMode(UITextFieldViewMode mode) {
    leftViewMode_ = mode;
    updateSideViews();
}

void UITextField::setRightView(std::shared_ptr<UIView> view) {
    if (rightView_ && rightView_->superview().get() == this) rightView_->removeFromSuperview();
    rightView_ = std::move(view);
    updateSideViews();
}

void UITextField::setRightViewMode(UITextFieldViewMode mode) {
    rightViewMode_ = mode;
    updateSideViews();
}

// The two editing modes change their answer when editing begins or ends, which is why
// tellDidBeginEditing and tellDidEndEditing both call updateSideViews.
bool UITextField::modeShows(UITextFieldViewMode mode) const {
    switch (mode) {
        case UITextFieldViewMode::Always: return true;
        case UITextFieldViewMode::WhileEditing: return isEditing();
        case UITextFieldViewMode::UnlessEditing: return !isEditing();
        default: return false;
    }
}

void UITextField::updateSideViews() {
    // Adds or removes a view only when its state differs from the wanted one, so repeated calls,
    // such as after each text change, leave the view hierarchy alone.
    const auto place = [this](const std::shared_ptr<UIView>& view, bool shown) {
        if (!view) return;
        const bool inside = view->superview().get() == this;
        if (shown && !inside) addSubview(view);
        if (!shown && inside) view->removeFromSuperview();
    };
    place(leftView_, modeShows(leftViewMode_));
    place(rightView_, modeShows(rightViewMode_));
    place(clearButton_, hasText() && modeShows(clearButtonMode_));
    setNeedsLayout();
    setNeedsDisplay();
}

// Geometry

CGRect UITextField::borderRectForBounds(CGRect bounds) const { return bounds; }

CGRect UITextField::leftViewRectForBounds(CGRect bounds) const {
    if (!leftView_) return CGRectZero;
    // Only the size of the view's frame is used and its origin is ignored: a 20 × 20 view in a
    // field 40 high gets y = 20 - 10 = 10.
    const CGSize size = leftView_->frame().size;
    return CGRectMake(bounds.origin.x, CGRectGetMidY(bounds) - size.height / 2, size.width, size.height);
}

CGRect UITextField::rightViewRectForBounds(CGRect bounds) const {
    if (!rightView_) return CGRectZero;
    const CGSize size = rightView_->frame().size;
    return CGRectMake(CGRectGetMaxX(bounds) - size.width, CGRectGetMidY(bounds) - size.height / 2, size.width, size.height);
}

CGRect UITextField::clearButtonRectForBounds(CGRect bounds) const {
    const bool rightShown = rightView_ && modeShows(rightViewMode_);
    // A right view that shows pushes the button left by its width. In bounds 300 wide starting at
    // 0, the button's x is 300 - 6 - 19 = 275, or 245 beside a right view 30 wide.
    const CGFloat right = CGRectGetMaxX(bounds) - (rightShown ? rightViewRectForBounds(bounds).size.width : 0);
    return CGRectMake(right - kClearButtonMargin - kClearButtonSize, CGRectGetMidY(bounds) - kClearButtonSize / 2,
                      kClearButtonSize, kClearButtonSize);
}

CGRect UITextField::textRectForBounds(CGRect bounds) const {
    // A rounded field 300 wide with nothing beside the text gives 7 to 293. A left view 30 wide
    // moves the left edge to 30, as the larger of inset and view counts, not their sum.
    const CGFloat inset = borderInset(borderStyle_);
    CGFloat left = bounds.origin.x + inset;
    CGFloat right = CGRectGetMaxX(bounds) - inset;
    if (leftView_ && modeShows(leftViewMode_)) left = std::max(left, CGRectGetMaxX(leftViewRectForBounds(bounds)));
    // The clear button already sits left of a visible right view, so its edge alone is enough when
    // it shows; the right view's edge counts only without it.
    if (hasText() && modeShows(clearButtonMode_)) {
        right = std::min(right, clearButtonRectForBounds(bounds).origin.x);
    } else if (rightView_ && modeShows(rightViewMode_)) {
        right = std::min(right, rightViewRectForBounds(bounds).origin.x);
    }
    // Side views wider than the field would make the width negative; it becomes 0, and drawLine
    // then draws nothing.
    return CGRectMake(left, bounds.origin.y, std::max<CGFloat>(0, right - left), bounds.size.height);
}

CGRect UITextField::placeholderRectForBounds(CGRect bounds) const { return textRectForBounds(bounds); }

CGRect UITextField::editingRectForBounds(CGRect bounds) const { return textRectForBounds(bounds); }

void UITextField::layoutSubviews() {
    const CGRect box = bounds();
    // Only views now inside the field are placed, so one that is hidden or belongs to another
    // parent keeps its frame. The clear button is used without a null check: initWithFrame must
    // have run before layout.
    if (leftView_ && leftView_->superview().get() == this) leftView_->setFrame(leftViewRectForBounds(box));
    if (rightView_ && rightView_->superview().get() == this) rightView_->setFrame(rightViewRectForBounds(box));
    if (clearButton_->superview().get() == this) clearButton_->setFrame(clearButtonRectForBounds(box));
}

// Drawing

NSAttributedString UITextField::shownText() const {
    if (!isSecureTextEntry()) return attributedText();
    // One dot for each character: a surrogate pair is one character.
    std::string dots;
    // Skipping the low surrogates, 0xDC00 to 0xDFFF, counts a pair once: a letter followed by an
    // emoji stored as a pair is three units but two dots.
    for (const char16_t unit : NSString::utf16(text())) {
        if (unit < 0xDC00 || unit > 0xDFFF) dots += kSecureDot;
    }
    // The dots take the field's font and colour; attributes set on parts of the text are not
    // carried over.
    NSTextAttributes base;
    base.font = font();
    base.foregroundColor = textColor();
    return NSAttributedString(dots, base);
}

void UITextField::drawLine(CGContext& context, CGRect rect, const NSAttributedString& line, bool keepEndInView) {
    if (line.length() == 0 || rect.size.width <= 0) return;
    // The shared pointer is held in a local because the reference below points into it until the
    // drawing is done.
    const auto shared = TextLayout::shared(line);
    const TextLayout& layout = *shared;
    const CGSize size = layout.size();
    CGFloat x = rect.origin.x;
    if (size.width > rect.size.width) {
        if (keepEndInView) x = CGRectGetMaxX(rect) - size.width;   // the caret's end stays in view
    } else if (textAlignment() == NSTextAlignment::Center) {
        x = CGRectGetMidX(rect) - size.width / 2;
    } else if (textAlignment() == NSTextAlignment::Right) {
        x = CGRectGetMaxX(rect) - size.width;
    }
    // Centred vertically unless the control asks for top or bottom, which replace this value.
    CGFloat y = CGRectGetMidY(rect) - size.height / 2;
    if (contentVerticalAlignment() == UIControlContentVerticalAlignment::Top) y = rect.origin.y;
    if (contentVerticalAlignment() == UIControlContentVerticalAlignment::Bottom) y = CGRectGetMaxY(rect) - size.height;
    context.saveGState();
    // Cuts off what overflows the rect, so long text doesn't run under the side views. The saved
    // state is restored afterwards, so the clip doesn't affect later drawing.
    context.clipToRect(rect);
    context.drawTextLayout(layout, CGPointMake(x, y));
    context.restoreGState();
}

// While editing, a line that is too long shows its end; otherwise it shows its beginning.
void UITextField::drawTextInRect(CGContext& context, CGRect rect) { drawLine(context, rect, shownText(), isEditing()); }

void UITextField::drawPlaceholderInRect(CGContext& context, CGRect rect) {
    drawLine(context, rect, attributedPlaceholder(), false);
}

void UITextField::drawRect(CGContext& context, CGRect /*rect*/) {
    const CGRect box = borderRectForBounds(bounds());
    // A disabled field without a disabled image falls back to the normal background; if that is
    // null too, the border style is drawn.
    const auto& picture = !isEnabled() && disabledBackground_ ? disabledBackground_ : background_;
    context.saveGState();
    if (picture) {
        context.drawImage(*picture, box);
    } else if (borderStyle_ == UITextBorderStyle::RoundedRect) {
        context.setFillColor(UIColor::whiteColor());
        context.beginPath();
        // The inset of half a point puts the middle of the 1-point outline at 0.5, so the line
        // covers 0 to 1 and stays inside the box.
        context.addRoundedRect(CGRectInset(box, 0.5, 0.5), kRoundedRectRadius);
        context.fillPath();
        context.setStrokeColor(UIColor::colorWithWhite(0.8, 1));
        context.setLineWidth(1);
        context.beginPath();
        context.addRoundedRect(CGRectInset(box, 0.5, 0.5), kRoundedRectRadius);
        context.strokePath();
    } else if (borderStyle_ == UITextBorderStyle::Line || borderStyle_ == UITextBorderStyle::Bezel) {
        context.setStrokeColor(borderStyle_ == UITextBorderStyle::Line ? UIColor::blackColor() : UIColor::grayColor());
        context.setLineWidth(1);
        context.strokeRect(CGRectInset(box, 0.5, 0.5));
    }
    context.restoreGState();

    const CGRect area = isEditing() ? editingRectForBounds(bounds()) : textRectForBounds(bounds());
    // The placeholder depends on the text alone, so it stays visible while an empty field is being
    // edited.
    if (hasText()) {
        drawTextInRect(context, area);
    } else if (!placeholder_.empty()) {
        drawPlaceholderInRect(context, placeholderRectForBounds(bounds()));
    }
}

// Editing: the steps are TextInputView's; here is whom the field asks and tells.

bool UITextField::askShouldBeginEditing() {
    const auto d = delegate();
    // Without a delegate the answer is yes. The local d keeps the delegate alive during the call,
    // as the field itself holds it only weakly.
    return !d || d->textFieldShouldBeginEditing(*this);
}

void UITextField::tellDidBeginEditing() {
    // Clearing comes before updateSideViews, so the clear button is judged by the emptied text,
    // and before the delegate hears of it, so the delegate finds the field already empty.
    if (clearsOnBeginEditing_) clearText();
    updateSideViews();
    if (auto d = delegate()) d->textFieldDidBeginEditing(*this);
    sendActions(UIControlEventEditingDidBegin, nullptr);
    NSNotificationCenter::defaultCenter().postNotificationName(UITextFieldTextDidBeginEditingNotification, this);
}

bool UITextField::askShouldEndEditing() {
    const auto d = delegate();
    return !d || d->textFieldShouldEndEditing(*this);
}

void UITextField::tellDidEndEditing() {
    updateSideViews();
    if (auto d = delegate()) d->textFieldDidEndEditing(*this);
    sendActions(UIControlEventEditingDidEnd, nullptr);
    NSNotificationCenter::defaultCenter().postNotificationName(UITextFieldTextDidEndEditingNotification, this);
}

void UITextField::endTrackingWithTouch(UITouch* /*touch*/, UIEvent* /*event*/) {
    // A finger that slid off the field before lifting doesn't start editing, and a tap in a field
    // already being edited doesn't ask again.
    if (isTouchInside() && !isEditing()) becomeFirstResponder();
}

bool UITextField::askShouldChangeText(NSRange range, const std::string& replacement) {
    const auto d = delegate();
    return !d || d->shouldChangeCharactersInRange(*this, range, replacement);
}

void UITextField::tellDidChangeText() {
    sendActions(UIControlEventEditingChanged, nullptr);
    NSNotificationCenter::defaultCenter().postNotificationName(UITextFieldTextDidChangeNotification, this);
}

bool UITextField::takeReturnKey() {
    if (auto d = delegate(); d && !d->textFieldShouldReturn(*this)) return true;
    // Read before the actions are sent, because a handler may add or remove targets. isEditing is
    // tested afterwards because a handler may already have resigned the field.
    const bool listened = (allControlEvents() & UIControlEventEditingDidEndOnExit) != 0;
    sendActions(UIControlEventEditingDidEndOnExit, nullptr);
    if (listened && isEditing()) resignFirstResponder();
    // True on both paths, also when the delegate refuses: the key counts as handled either way.
    return true;
}

void UITextField::clearButtonTapped() {
    // Holds the field until the method ends, as the delegate or a listener may drop the last other
    // reference to it.
    const auto keep = weak_from_this().lock();
    if (auto d = delegate(); d && !d->textFieldShouldClear(*this)) return;
    clearText();
    textChanged();
}
