// UIView's block and named animations, on top of UIViewAnimationContext.
#include <memory>
#include <vector>

#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewAnimationContext.h"

namespace {

// One beginAnimations call that has not been committed yet. The context sits on the heap because
// it must outlive beginAnimations, and its address stays the same when the vector moves its
// entries.
struct NamedAnimation {
    std::string animationID;
    std::unique_ptr<UIViewAnimationContext> context;
};

// Used as a stack: begin pushes at the back and commit pops from there, so the last entry is the
// innermost open block.
std::vector<NamedAnimation>& namedAnimations() {
    static std::vector<NamedAnimation> open;
    return open;
}

// Null when no named animation is open, which turns the settings below into no-ops outside a
// begin/commit pair.
UIViewAnimationContext* innermostNamed() {
    auto& open = namedAnimations();
    return open.empty() ? nullptr : open.back().context.get();
}

std::string transitionType(UIViewAnimationOptions options) {
    // The transition is a number in bits 20 to 22, not a set of flags; the shift drops the curve
    // bits. CurlDown with CurveEaseIn is (4 << 20) | (1 << 16), which gives 4 and so "pageUnCurl".
    switch ((options >> 20) & 7) {
        case 1:
        case 2:
        case 6:
        case 7: return "oglFlip";
        case 3: return "pageCurl";
        case 4: return "pageUnCurl";
        case 5: return "fade";
        default: return "";
    }
}

// Only the flips have a direction; curls and the fade give an empty subtype.
std::string transitionSubtype(UIViewAnimationOptions options) {
    switch ((options >> 20) & 7) {
        case 1: return "fromLeft";
        case 2: return "fromRight";
        case 6: return "fromTop";
        case 7: return "fromBottom";
        default: return "";
    }
}

}  // namespace

void UIView::animateWithDuration(double duration, double delay, UIViewAnimationOptions options,
                                 std::function<void()> animations, std::function<void(bool)> completion) {
    UIViewAnimationContext context(duration, delay, options, std::move(completion));
    context.begin();
    // The changes run inside this call, between begin and commit. With no animations the context
    // is still committed, and it already holds the completion.
    if (animations) animations();
    context.commit();
}

void UIView::animateWithDuration(double duration, std::function<void()> animations, std::function<void(bool)> completion) {
    animateWithDuration(duration, 0, 0, std::move(animations), std::move(completion));
}

void UIView::animateWithDuration(double duration, std::function<void()> animations) {
    animateWithDuration(duration, 0, 0, std::move(animations), nullptr);
}

void UIView::transitionWithView(const std::shared_ptr<UIView>& view, double duration, UIViewAnimationOptions options,
                                std::function<void()> animations, std::function<void(bool)> completion) {
    UIViewAnimationContext context(duration, 0, options, std::move(completion));
    const std::string type = transitionType(options);
    // Set before begin. With a null view or no transition bits, the changes run as a plain block
    // animation.
    if (view && !type.empty()) context.setTransition(view->layer(), type, transitionSubtype(options));
    context.begin();
    if (animations) animations();
    context.commit();
}

void UIView::setAnimationsEnabled(bool enabled) { UIViewAnimationContext::setAnimationsEnabled(enabled); }

bool UIView::areAnimationsEnabled() { return UIViewAnimationContext::animationsEnabled(); }

void UIView::performWithoutAnimation(const std::function<void()>& actions) {
    // Restoring the old value rather than true lets calls nest: an inner call puts back false, so
    // the rest of the outer one stays unanimated.
    const bool was = areAnimationsEnabled();
    setAnimationsEnabled(false);
    if (actions) actions();
    setAnimationsEnabled(was);
}

void UIView::beginAnimations(const std::string& animationID) {
    auto context = std::make_unique<UIViewAnimationContext>(0.2, 0, 0, nullptr);
    context->begin();
    namedAnimations().push_back({animationID, std::move(context)});
}

void UIView::setAnimationDuration(double duration) {
    if (auto* context = innermostNamed()) context->setDuration(duration);
}

void UIView::setAnimationDelay(double delay) {
    if (auto* context = innermostNamed()) context->setDelay(delay);
}

void UIView::setAnimationCurve(UIViewAnimationCurve curve) {
    if (auto* context = innermostNamed()) context->setCurve(curve);
}

void UIView::setAnimationRepeatCount(float repeatCount) {
    if (auto* context = innermostNamed()) context->setRepeatCount(repeatCount);
}

void UIView::setAnimationRepeatAutoreverses(bool autoreverses) {
    if (auto* context = innermostNamed()) context->setAutoreverses(autoreverses);
}

void UIView::setAnimationBeginsFromCurrentState(bool) {}   // the model values are all there is

void UIView::setAnimationDidStopCallback(std::function<void(const std::string&, bool)> callback) {
    auto& open = namedAnimations();
    if (open.empty()) return;
    auto& named = open.back();
    // An empty callback must not be wrapped, since calling the wrapper would throw
    // std::bad_function_call.
    if (!callback) return named.context->setCompletion(nullptr);
    // The name is copied because commitAnimations takes the entry off the stack.
    named.context->setCompletion([id = named.animationID, callback = std::move(callback)](bool finished) {
        callback(id, finished);
    });
}

void UIView::commitAnimations() {
    auto& open = namedAnimations();
    if (open.empty()) return;
    // Moving the entry out keeps its context alive through commit, while the stack already shows
    // the enclosing block. With A and then B open, this commits B and leaves A innermost.
    auto named = std::move(open.back());
    open.pop_back();
    named.context->commit();
}

void UIView::resetAnimationsForTesting() {
    // This destroys the open contexts, so the settings do nothing until the next beginAnimations.
    namedAnimations().clear();
    UIViewAnimationContext::resetForTesting();
}
