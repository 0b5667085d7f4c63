#include "platform/uikit/UIKeyboard.h"

#include <algorithm>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITextInputTraits.h"
#include "platform/uikit/UIWindow.h"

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
    std::shared_ptr<UIView> hitTest(CGPoint point, const UIEvent* event) override {
        auto hit = UIWindow::hitTest(point, event);
        return hit.get() == this ? nullptr : hit;
    }
};

bool takesKeyboard(const std::shared_ptr<UIResponder>& responder) {
    return dynamic_cast<const UITextInputTraits*>(responder.get()) != nullptr;
}

}  // namespace

const std::shared_ptr<UIKeyboard>& UIKeyboard::sharedKeyboard() {
    // Never freed: notification blocks may ask for it while the process ends. It owns its observation,
    // which so lasts for good as well (token observations are what tests clear between them).
    static const auto* keyboard = [] {
        auto* made = new std::shared_ptr<UIKeyboard>(make<UIKeyboard>());
        NSNotificationCenter::defaultCenter().addObserver(
            *made, UIWindowFirstResponderDidChangeNotification, nullptr, [](const NSNotification&) {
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

CGRect UIKeyboard::shownFrame() const {
    const CGRect screen = UIScreen::mainScreen()->bounds();
    return CGRectMake(screen.origin.x, CGRectGetMaxY(screen) - kHeight, screen.size.width, kHeight);
}

CGRect UIKeyboard::hiddenFrame() const {
    const CGRect screen = UIScreen::mainScreen()->bounds();
    return CGRectMake(screen.origin.x, CGRectGetMaxY(screen), screen.size.width, kHeight);
}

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

    std::shared_ptr<UIResponder> input;
    const auto key = UIApplication::sharedApplication()->keyWindow();
    if (key && takesKeyboard(key->firstResponder())) input = key->firstResponder();
    for (const auto& window : windows) {
        if (!input && window != window_ && takesKeyboard(window->firstResponder())) input = window->firstResponder();
    }
    if (input && !visible_) return show(input);
    if (!input && visible_) return hide();
    if (input) textInput_ = input;
}

void UIKeyboard::show(const std::shared_ptr<UIResponder>& input) {
    visible_ = true;
    textInput_ = input;
    if (!window_) {
        window_ = make<KeyboardWindow>();
        window_->setWindowLevel(kKeyboardWindowLevel);
    }
    window_->setFrame(UIScreen::mainScreen()->bounds());
    const CGRect begin = hiddenFrame(), end = shownFrame();
    setFrame(window_->convertRectFromView(end, nullptr));
    window_->addSubview(sharedAs<UIView>());
    window_->setHidden(false);

    auto& loop = NSRunLoop::mainRunLoop();
    loop.cancelPreviousPerformRequestsWithTarget(this);
    post(UIKeyboardWillChangeFrameNotification, begin, end);
    post(UIKeyboardWillShowNotification, begin, end);
    loop.performAfterDelay(this, kAnimationDuration, [this, begin, end] { post(UIKeyboardDidShowNotification, begin, end); });
}

void UIKeyboard::hide() {
    visible_ = false;
    textInput_.reset();
    const CGRect begin = shownFrame(), end = hiddenFrame();
    if (window_) setFrame(window_->convertRectFromView(end, nullptr));

    auto& loop = NSRunLoop::mainRunLoop();
    loop.cancelPreviousPerformRequestsWithTarget(this);
    post(UIKeyboardWillChangeFrameNotification, begin, end);
    post(UIKeyboardWillHideNotification, begin, end);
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

CGRect UIKeyboard::CGRectValue(const Value& value) {
    if (!value.isDictionary()) return CGRectZero;
    return CGRectMake(value["x"].doubleValue(), value["y"].doubleValue(), value["width"].doubleValue(),
                      value["height"].doubleValue());
}
