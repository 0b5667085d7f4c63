/*
 * Draws a letter keyboard and puts it up or away as text inputs gain and lose first responder. A
 * change of first responder queues update(), which looks at the windows as they then stand and
 * calls show() or hide(). Both set the view's end frame at once, post the will-notifications and
 * leave the did-notification to a delayed call with the keyboard as its target. Each cancels the
 * other's pending call before it sets its own, so a quick reversal does not finish the abandoned
 * move. visible_ changes at the start of either, so it tells where the keyboard is heading.
 */
#include "platform/uikit/UIKeyboard.h"

#include <algorithm>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/NSAttributedString.h"
#include "platform/graphics/TextLayout.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITextInputTraits.h"
#include "platform/uikit/UIWindow.h"

// These strings are built at program start, so a static initialiser in another source file cannot
// count on finding them ready.
const std::string UIKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
const std::string UIKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
const std::string UIKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
const std::string UIKeyboardDidHideNotification = "UIKeyboardDidHideNotification";
const std::string UIKeyboardWillChangeFrameNotification = "UIKeyboardWillChangeFrameNotification";
const std::string UIKeyboardFrameBeginUserInfoKey = "UIKeyboardFrameBeginUserInfoKey";
const std::string UIKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
const std::string UIKeyboardAnimationDurationUserInfoKey = "UIKeyboardAnimationDurationUserInfoKey";
const std::string UIKeyboardAnimationCurveUserInfoKey = "UIKeyboardAnimationCurveUserInfoKey";

namespace {

// Above alerts, so that an alert's text field is typed into with the keyboard in front.
constexpr UIWindowLevel kKeyboardWindowLevel = 10000000;

// The keyboard's window covers the screen but takes only the touches that land on the keyboard.
class KeyboardWindow : public UIWindow {
public:
    // A hit on the window itself means that no view inside it took the point. Null then leaves the
    // touch to the windows below, while a hit on the keyboard view is passed on as it is.
    std::shared_ptr<UIView> hitTest(CGPoint point, const UIEvent* event) override {
        auto hit = UIWindow::hitTest(point, event);
        return hit.get() == this ? nullptr : hit;
    }
};

// The phone's letter keyboard in portrait on a 320-point screen: keys 26 × 39 points, 6 apart, rows 54
// points apart from 11 points down.
constexpr CGFloat kKeyWidth = 26;
// A row step of 54 is the key's 39 points and 15 of space. The fourth row so starts at 11 + 3 × 54
// = 173 and ends at 212, 4 points above the lower edge of a keyboard 216 high; a change to any of
// these must still fit kHeight.
constexpr CGFloat kKeyHeight = 39;
constexpr CGFloat kKeyGap = 6;
constexpr CGFloat kFirstRowTop = 11;
constexpr CGFloat kRowStep = 54;
constexpr CGFloat kSideMargin = 3;
constexpr CGFloat kKeyCornerRadius = 5;

// A key cap with the darker line below it that the phone draws as its shadow.
void drawKeyCap(CGContext& context, CGRect key, const std::shared_ptr<UIColor>& colour) {
    // The dark shape is the same key one point lower and has to be filled first: the cap then
    // covers all of it but the strip along the bottom.
    context.setFillColor(UIColor::colorWithRed(0.53, 0.55, 0.58, 1));
    context.beginPath();
    context.addRoundedRect(CGRectOffset(key, 0, 1), kKeyCornerRadius);
    context.fillPath();
    context.setFillColor(colour);
    context.beginPath();
    context.addRoundedRect(key, kKeyCornerRadius);
    context.fillPath();
}

void drawCentredText(CGContext& context, CGRect key, const std::string& text, CGFloat size) {
    NSTextAttributes attributes;
    attributes.font = UIFont::systemFontOfSize(size);
    attributes.foregroundColor = UIColor::blackColor();
    const TextLayout layout(NSAttributedString(text, attributes));
    const CGSize measured = layout.size();
    context.drawTextLayout(layout, CGPointMake(CGRectGetMidX(key) - measured.width / 2, CGRectGetMidY(key) - measured.height / 2));
}

// The cast goes sideways, from the responder to a second base that its class may have, and so is
// decided by the object's real type. A null responder gives null and counts as not taking the
// keyboard.
bool takesKeyboard(const std::shared_ptr<UIResponder>& responder) {
    return dynamic_cast<const UITextInputTraits*>(responder.get()) != nullptr;
}

}  // namespace

const std::shared_ptr<UIKeyboard>& UIKeyboard::sharedKeyboard() {
    // Never freed: notification blocks may ask for it while the process ends. It owns its observation,
    // which so lasts for good as well (token observations are what tests clear between them).
    static const auto* keyboard = [] {
        // The pointer to the shared_ptr is what keeps the keyboard alive: a plain static
        // shared_ptr would be destroyed at exit and take the view with it.
        auto* made = new std::shared_ptr<UIKeyboard>(make<UIKeyboard>());
        NSNotificationCenter::defaultCenter().addObserver(
            *made, UIWindowFirstResponderDidChangeNotification, nullptr, [](const NSNotification&) {
                // Waiting for the queue lets one input resign and another take over before anyone
                // looks. Several changes in one turn queue several updates, and the later ones
                // find nothing left to do.
                NSRunLoop::mainRunLoop().enqueue([] { UIKeyboard::sharedKeyboard()->update(); });
            });
        return made;
    }();
    return *keyboard;
}

void UIKeyboard::initWithFrame(CGRect frame) {
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::colorWithRed(0.82, 0.84, 0.86, 1));
}

void UIKeyboard::drawRect(CGContext& context, CGRect /*rect*/) {
    const auto letterKey = UIColor::whiteColor();
    const auto functionKey = UIColor::colorWithRed(0.67, 0.70, 0.73, 1);
    const std::string rows[3] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    const CGFloat width = bounds().size.width;
    const CGFloat step = kKeyWidth + kKeyGap;
    for (int row = 0; row < 3; ++row) {
        const CGFloat top = kFirstRowTop + row * kRowStep;
        const auto count = static_cast<CGFloat>(rows[row].size());
        // Centres the row; the last key has no gap after it, hence the one taken off. On a width
        // of 320, ten keys take 10 × 32 - 6 = 314 points and start at 3, nine start at 19 and
        // seven at 51.
        CGFloat x = (width - (count * step - kKeyGap)) / 2;
        for (const char letter : rows[row]) {
            const CGRect key = CGRectMake(x, top, kKeyWidth, kKeyHeight);
            drawKeyCap(context, key, letterKey);
            drawCentredText(context, key, std::string(1, letter), 20);
            x += step;
        }
    }

    // Shift and delete at the ends of the third row, each an outline as the phone draws them.
    const CGFloat thirdTop = kFirstRowTop + 2 * kRowStep;
    // 42 points fill what the seven letters leave free: on a width of 320 shift runs from 3 to 45
    // and the letters from 51 to 269, then delete from 275 to 317, with the usual gap of 6 on both
    // sides.
    const CGFloat sideKeyWidth = 42;
    const CGRect shift = CGRectMake(kSideMargin, thirdTop, sideKeyWidth, kKeyHeight);
    const CGRect erase = CGRectMake(width - kSideMargin - sideKeyWidth, thirdTop, sideKeyWidth, kKeyHeight);
    drawKeyCap(context, shift, functionKey);
    drawKeyCap(context, erase, functionKey);
    context.setStrokeColor(UIColor::blackColor());
    context.setLineWidth(1.5);
    context.setLineJoin(CGLineJoin::Round);
    // An upward arrow around the key's centre: the tip is 9 points above it, the head 18 wide, and
    // the stem 8 wide down to 8 below.
    const CGFloat sx = CGRectGetMidX(shift), sy = CGRectGetMidY(shift);
    context.beginPath();
    context.moveToPoint(sx, sy - 9);
    context.addLineToPoint(sx + 9, sy);
    context.addLineToPoint(sx + 4, sy);
    context.addLineToPoint(sx + 4, sy + 8);
    context.addLineToPoint(sx - 4, sy + 8);
    context.addLineToPoint(sx - 4, sy);
    context.addLineToPoint(sx - 9, sy);
    context.closePath();
    context.strokePath();
    // A box pointed at its left end with a cross inside. The cross is two more open subpaths,
    // begun after closePath, so one stroke draws it together with the outline.
    const CGFloat ex = CGRectGetMidX(erase), ey = CGRectGetMidY(erase);
    context.beginPath();
    context.moveToPoint(ex - 11, ey);
    context.addLineToPoint(ex - 5, ey - 7);
    context.addLineToPoint(ex + 11, ey - 7);
    context.addLineToPoint(ex + 11, ey + 7);
    context.addLineToPoint(ex - 5, ey + 7);
    context.closePath();
    context.moveToPoint(ex - 1, ey - 3.5);
    context.addLineToPoint(ex + 6, ey + 3.5);
    context.moveToPoint(ex + 6, ey - 3.5);
    context.addLineToPoint(ex - 1, ey + 3.5);
    context.strokePath();

    // The bottom row: the number key, the space bar and return.
    const CGFloat bottomTop = kFirstRowTop + 3 * kRowStep;
    const CGRect numbers = CGRectMake(kSideMargin, bottomTop, 40, kKeyHeight);
    const CGRect enter = CGRectMake(width - kSideMargin - 76, bottomTop, 76, kKeyHeight);
    // The space bar takes whatever lies between its neighbours. At 320 points the number key ends
    // at 43 and return starts at 241, so it runs from 49 to 235, 186 wide.
    const CGFloat spaceLeft = CGRectGetMaxX(numbers) + kKeyGap;
    const CGRect space = CGRectMake(spaceLeft, bottomTop, enter.origin.x - kKeyGap - spaceLeft, kKeyHeight);
    drawKeyCap(context, numbers, functionKey);
    drawCentredText(context, numbers, "123", 16);
    drawKeyCap(context, space, letterKey);
    drawCentredText(context, space, "space", 16);
    drawKeyCap(context, enter, functionKey);
    drawCentredText(context, enter, "return", 16);
}

// Both frames are in screen coordinates and differ only in height on the screen: at 320 × 480 the
// shown one starts at y = 264 and the hidden one at 480, just past the lower edge.
CGRect UIKeyboard::shownFrame() const {
    const CGRect screen = UIScreen::mainScreen()->bounds();
    return CGRectMake(screen.origin.x, CGRectGetMaxY(screen) - kHeight, screen.size.width, kHeight);
}

CGRect UIKeyboard::hiddenFrame() const {
    const CGRect screen = UIScreen::mainScreen()->bounds();
    return CGRectMake(screen.origin.x, CGRectGetMaxY(screen), screen.size.width, kHeight);
}

// The pending call is cancelled first, or a did-notification would still arrive after the reset.
// Without a window_, the next show() makes a new one.
void UIKeyboard::reset() {
    NSRunLoop::mainRunLoop().cancelPreviousPerformRequestsWithTarget(this);
    visible_ = false;
    textInput_.reset();
    removeFromSuperview();
    window_.reset();
}

void UIKeyboard::update() {
    const auto windows = UIApplication::sharedApplication()->windows();
    // The application was reset under a shown keyboard: start again from nothing.
    if (window_ && std::find(windows.begin(), windows.end(), window_) == windows.end()) reset();

    // The key window's first responder goes first; only if it takes no keyboard are the other
    // windows asked, in their order, and the first match wins. The keyboard's own window is passed
    // over in that search.
    std::shared_ptr<UIResponder> input;
    const auto key = UIApplication::sharedApplication()->keyWindow();
    if (key && takesKeyboard(key->firstResponder())) input = key->firstResponder();
    for (const auto& window : windows) {
        if (!input && window != window_ && takesKeyboard(window->firstResponder())) input = window->firstResponder();
    }
    if (input && !visible_) return show(input);
    if (!input && visible_) return hide();
    // Already up: only the input served changes, and nothing is posted.
    if (input) textInput_ = input;
}

void UIKeyboard::show(const std::shared_ptr<UIResponder>& input) {
    visible_ = true;
    textInput_ = input;
    // The window is made at the first show and kept, hidden, from one hide to the next show.
    if (!window_) {
        window_ = make<KeyboardWindow>();
        window_->setWindowLevel(kKeyboardWindowLevel);
    }
    window_->setFrame(UIScreen::mainScreen()->bounds());
    const CGRect begin = hiddenFrame(), end = shownFrame();
    // The window must have its frame by now, since the conversion from screen coordinates depends
    // on where it lies.
    setFrame(window_->convertRectFromView(end, nullptr));
    window_->addSubview(sharedAs<UIView>());
    window_->setHidden(false);

    auto& loop = NSRunLoop::mainRunLoop();
    // A hide begun less than 0.25 s ago still has its last step waiting, which would take the view
    // out and hide the window under a keyboard that is shown again. It must go before the new call
    // is set, as it cancels by target.
    loop.cancelPreviousPerformRequestsWithTarget(this);
    post(UIKeyboardWillChangeFrameNotification, begin, end);
    post(UIKeyboardWillShowNotification, begin, end);
    // The frames are captured by value, so the did-notification reports the same ones as the
    // will-notifications.
    loop.performAfterDelay(this, kAnimationDuration, [this, begin, end] { post(UIKeyboardDidShowNotification, begin, end); });
}

void UIKeyboard::hide() {
    visible_ = false;
    textInput_.reset();
    const CGRect begin = shownFrame(), end = hiddenFrame();
    if (window_) setFrame(window_->convertRectFromView(end, nullptr));

    auto& loop = NSRunLoop::mainRunLoop();
    // Drops the did-show of a show that had not finished; its listeners then hear of the hide
    // alone.
    loop.cancelPreviousPerformRequestsWithTarget(this);
    post(UIKeyboardWillChangeFrameNotification, begin, end);
    post(UIKeyboardWillHideNotification, begin, end);
    // The view and window are put away before the notification, so an observer of it finds the
    // keyboard gone. Until then the view stays in its window, below the screen.
    loop.performAfterDelay(this, kAnimationDuration, [this, begin, end] {
        removeFromSuperview();
        if (window_) window_->setHidden(true);
        post(UIKeyboardDidHideNotification, begin, end);
    });
}

void UIKeyboard::post(const std::string& name, CGRect begin, CGRect end) const {
    NSNotificationCenter::defaultCenter().postNotificationName(
        name, nullptr,
        Value::dictionary({{UIKeyboardFrameBeginUserInfoKey, valueWithCGRect(begin)},
                           {UIKeyboardFrameEndUserInfoKey, valueWithCGRect(end)},
                           {UIKeyboardAnimationDurationUserInfoKey, Value(kAnimationDuration)},
                           {UIKeyboardAnimationCurveUserInfoKey, Value(kAnimationCurve)}}));
}

Value UIKeyboard::valueWithCGRect(CGRect rect) {
    return Value::dictionary(
        {{"x", Value(rect.origin.x)}, {"y", Value(rect.origin.y)}, {"width", Value(rect.size.width)}, {"height", Value(rect.size.height)}});
}

// Reads the four keys that valueWithCGRect writes, so the two must change together.
CGRect UIKeyboard::CGRectValue(const Value& value) {
    if (!value.isDictionary()) return CGRectZero;
    return CGRectMake(value["x"].doubleValue(), value["y"].doubleValue(), value["width"].doubleValue(),
                      value["height"].doubleValue());
}
