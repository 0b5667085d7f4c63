/*
 * Reads the application's windows as one screen: it finds views, works out which part of them
 * shows and where a tap lands, passes typed text on, and draws or describes the result. Searching,
 * visibility, text input, layout and drawing all start from shownWindows, so they agree on which
 * windows count and on their order. matches relies on visibleRect for its on-screen test, and
 * tapPoint combines visibleRect with Finger::hitTest. Nothing about the views is kept between
 * calls; render alone keeps a set of resampled pictures.
 */
#include "tools/runner/PhoneScreen.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <typeinfo>

#include "platform/foundation/NSString.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/ResampledPictures.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIWindow.h"
#include "tools/runner/Finger.h"

namespace {

void visitTree(const std::shared_ptr<UIView>& view, const std::function<void(const std::shared_ptr<UIView>&)>& visit) {
    visit(view);
    for (const auto& subview : view->subviews()) visitTree(subview, visit);
}

// %g drops trailing zeros, so 320.0 reads "320" and 0.5 reads "0.5"; it keeps six significant
// digits.
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

void describeInto(std::string& out, const std::shared_ptr<UIView>& view, int depth) {
    out.append(static_cast<size_t>(depth) * 2, ' ');
    out += PhoneScreen::className(*view);
    const CGRect f = view->frame();
    out += " (" + number(f.origin.x) + ", " + number(f.origin.y) + ", " + number(f.size.width) + ", " +
           number(f.size.height) + ")";
    if (const auto* window = dynamic_cast<const UIWindow*>(view.get())) {
        out += " level=" + number(window->windowLevel());
        if (window->isKeyWindow()) out += " key";
    }
    for (const auto& text : ViewQuery::textsOf(*view)) out += " \"" + text + "\"";
    if (view->tag() != 0) out += " tag=" + std::to_string(view->tag());
    if (!view->accessibilityIdentifier().empty()) out += " id=\"" + view->accessibilityIdentifier() + "\"";
    if (view->isHidden()) out += " hidden";
    if (view->alpha() < 1) out += " alpha=" + number(view->alpha());
    if (!view->isUserInteractionEnabled()) out += " no-touches";
    out += '\n';
    for (const auto& subview : view->subviews()) describeInto(out, subview, depth + 1);
}

}  // namespace

std::vector<std::shared_ptr<UIWindow>> PhoneScreen::shownWindows() {
    auto windows = UIApplication::sharedApplication()->windows();
    std::vector<std::shared_ptr<UIWindow>> shown;
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (!(*it)->isHidden()) shown.push_back(*it);
    }
    return shown;
}

std::vector<std::shared_ptr<UIView>> PhoneScreen::matches(const ViewQuery& query) {
    std::vector<std::shared_ptr<UIView>> found;
    const auto& root = query.root();
    auto consider = [&](const std::shared_ptr<UIView>& view) {
        if (root && !view->isDescendantOfView(root)) return;
        if (query.onScreenOnly() && !isOnScreen(view)) return;
        if (query.matches(*view)) found.push_back(view);
    };
    // With a root and no on-screen condition the root's own tree is walked directly, so a root
    // that is in no window can be searched too. Otherwise the walk goes through the windows and
    // consider drops what lies outside the root.
    if (root && !query.onScreenOnly()) {
        visitTree(root, consider);
        return found;
    }
    auto windows = shownWindows();
    if (!query.onScreenOnly()) {
        // Hidden windows too (a screen shown and then hidden, say), after the shown ones.
        for (const auto& window : UIApplication::sharedApplication()->windows()) {
            if (window->isHidden()) windows.push_back(window);
        }
    }
    for (const auto& window : windows) visitTree(window, consider);
    return found;
}

// Walks from the window down to the view, narrowing clip at each superview that clips. In a 320 by
// 480 window at the origin, a clipping superview covering y 100 to 300 leaves a view at y 280 with
// height 40 visible from 280 to 300. A superview that does not clip leaves clip alone, so a
// subview reaching outside it still counts. The work is done in window coordinates and moved to
// the screen's at the end.
CGRect PhoneScreen::visibleRect(const std::shared_ptr<UIView>& view) {
    if (!view) return CGRectNull;
    const auto window = view->window();
    const auto shown = shownWindows();
    if (!window || std::find(shown.begin(), shown.end(), window) == shown.end()) return CGRectNull;

    std::vector<std::shared_ptr<UIView>> chain;   // the window down to the view
    for (auto up = view; up; up = up->superview()) chain.insert(chain.begin(), up);
    CGRect clip = window->bounds();
    CGRect visible = CGRectNull;
    for (const auto& link : chain) {
        if (link->isHidden() || link->alpha() < 0.01) return CGRectNull;
        // Each link is measured afresh against the clip so far, so after the loop visible belongs
        // to the view itself, the last link.
        visible = CGRectIntersection(link->convertRectToView(link->bounds(), window), clip);
        if (link->clipsToBounds()) {
            // Nothing below an empty clipping view can show, so the walk ends here. An empty view
            // that does not clip may still have visible subviews.
            if (CGRectIsEmpty(visible)) return CGRectNull;
            clip = visible;
        }
    }
    if (CGRectIsEmpty(visible)) return CGRectNull;
    const CGPoint origin = window->frame().origin;
    return CGRectOffset(visible, origin.x, origin.y);
}

// Sets point only when it returns true. In the example at visibleRect the visible strip runs from
// y 280 to 300, so the tap goes to y 290 and not to the view's own middle at 300. A control with
// its touches off does not count as content: a tap falling through to the view behind it is no tap
// on the control.
bool PhoneScreen::tapPoint(const std::shared_ptr<UIView>& view, CGPoint& point) {
    const CGRect visible = visibleRect(view);
    if (CGRectIsEmpty(visible)) return false;
    const CGPoint middle{CGRectGetMidX(visible), CGRectGetMidY(visible)};
    const auto hit = Finger::hitTest(middle).view;
    if (!hit) return false;
    // Content that takes no touches (a label, an image) is tapped through the view holding it; anything
    // else must get the touch itself.
    const bool content = !view->isUserInteractionEnabled() && !std::dynamic_pointer_cast<UIControl>(view);
    if (!hit->isDescendantOfView(view) && !(content && view->isDescendantOfView(hit))) return false;
    point = middle;
    return true;
}

std::shared_ptr<UIResponder> PhoneScreen::textInput() {
    for (const auto& window : shownWindows()) {
        auto responder = window->firstResponder();
        if (std::dynamic_pointer_cast<UITextField>(responder) || std::dynamic_pointer_cast<UITextView>(responder)) {
            return responder;
        }
    }
    return nullptr;
}

std::vector<std::string> PhoneScreen::keystrokes(const std::string& text) {
    const std::u16string units = NSString::utf16(text);
    std::vector<std::string> keys;
    for (size_t i = 0; i < units.size(); ++i) {
        // Both halves must be present and in their ranges. "a" followed by U+1F600 is the units
        // 0061 D83D DE00 and gives two keys; a surrogate without its partner becomes a key by
        // itself. The bound on i + 1 keeps a high surrogate at the end from reading past the text.
        const bool pair = units[i] >= 0xD800 && units[i] <= 0xDBFF && i + 1 < units.size() &&
                          units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF;
        keys.push_back(NSString::fromUTF16(units.substr(i, pair ? 2 : 1)));
        if (pair) ++i;
    }
    return keys;
}

bool PhoneScreen::typeKeystroke(const std::shared_ptr<UIResponder>& input, const std::string& key) {
    if (auto field = std::dynamic_pointer_cast<UITextField>(input)) {
        field->insertText(key);
        return true;
    }
    if (auto textView = std::dynamic_pointer_cast<UITextView>(input)) {
        textView->insertText(key);
        return true;
    }
    return false;
}

void PhoneScreen::updateLayout() {
    for (const auto& window : shownWindows()) window->updateIfNeeded();
}

std::unique_ptr<CGContext> PhoneScreen::render() { return render(UIScreen::mainScreen()->scale()); }

// Layout comes first, so that the picture shows the frames the views have once pending changes are
// applied.
std::unique_ptr<CGContext> PhoneScreen::render(CGFloat scale) {
    updateLayout();
    const CGRect bounds = UIScreen::mainScreen()->bounds();
    auto context = std::make_unique<CGContext>(bounds.size, true, scale);
    // One screen, so one set of pictures kept between its frames.
    static const auto kept = std::make_shared<ResampledPictures>();
    context->setResampledPictures(kept);
    auto windows = shownWindows();
    // shownWindows is front-most first, so it is walked backwards: the windows in front must be
    // painted over those behind.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        const auto& window = *it;
        // The same limit as in visibleRect, so a window too faint to count as on screen is not
        // drawn either.
        if (window->alpha() < 0.01) continue;
        const CGRect frame = window->frame();
        // Saved and restored around each window; otherwise its offset would add to that of the
        // next one.
        context->saveGState();
        context->translateCTM(frame.origin.x - bounds.origin.x, frame.origin.y - bounds.origin.y);
        window->renderInContext(*context);
        context->restoreGState();
    }
    kept->endFrame();
    context->setResampledPictures(nullptr);   // what the caller draws on it later is no frame of ours
    return context;
}

bool PhoneScreen::writePNG(const std::string& path) { return render()->writePNG(path); }

// Uses windows() directly, so hidden windows are listed too, and the order is back to front, the
// reverse of a search.
std::string PhoneScreen::describe() {
    std::string out;
    for (const auto& window : UIApplication::sharedApplication()->windows()) describeInto(out, window, 0);
    return out;
}

std::string PhoneScreen::describe(const std::shared_ptr<UIView>& root) {
    std::string out;
    if (root) describeInto(out, root, 0);
    return out;
}

// typeid on the reference gives the object's real class, not UIView. __cxa_demangle allocates its
// result with malloc, so it is copied into name and then freed; on failure the mangled name is
// returned instead, and free accepts the null.
std::string PhoneScreen::className(const UIView& view) {
    const char* mangled = typeid(view).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    std::free(demangled);
    return name;
}
