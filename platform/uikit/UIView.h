#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NSObjCRuntime.h"
#include "platform/graphics/CGAffineTransform.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/uikit/AssociatedObjects.h"
#include "platform/uikit/UIResponder.h"

class CALayer;
class CGContext;
class UIColor;
class UIGestureRecognizer;
class UIImage;
class UIWindow;

// How a view's picture (its layer's contents) fills its bounds, with the phone's numbers.
enum class UIViewContentMode : int {
    ScaleToFill = 0,
    ScaleAspectFit = 1,
    ScaleAspectFill = 2,
    Redraw = 3,
    Center = 4,
    Top = 5,
    Bottom = 6,
    Left = 7,
    Right = 8,
    TopLeft = 9,
    TopRight = 10,
    BottomLeft = 11,
    BottomRight = 12,
};

// Which of a view's margins and sizes follow its superview's size (combine with |).
using UIViewAutoresizing = NSUInteger;
inline constexpr UIViewAutoresizing UIViewAutoresizingNone = 0;
inline constexpr UIViewAutoresizing UIViewAutoresizingFlexibleLeftMargin = 1 << 0;
inline constexpr UIViewAutoresizing UIViewAutoresizingFlexibleWidth = 1 << 1;
inline constexpr UIViewAutoresizing UIViewAutoresizingFlexibleRightMargin = 1 << 2;
inline constexpr UIViewAutoresizing UIViewAutoresizingFlexibleTopMargin = 1 << 3;
inline constexpr UIViewAutoresizing UIViewAutoresizingFlexibleHeight = 1 << 4;
inline constexpr UIViewAutoresizing UIViewAutoresizingFlexibleBottomMargin = 1 << 5;

// Options of block animations (combine with |), with the phone's bits.
using UIViewAnimationOptions = NSUInteger;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionLayoutSubviews = 1 << 0;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionAllowUserInteraction = 1 << 1;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionBeginFromCurrentState = 1 << 2;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionRepeat = 1 << 3;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionAutoreverse = 1 << 4;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionCurveEaseInOut = 0 << 16;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionCurveEaseIn = 1 << 16;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionCurveEaseOut = 2 << 16;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionCurveLinear = 3 << 16;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionTransitionNone = 0 << 20;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionTransitionFlipFromLeft = 1 << 20;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionTransitionFlipFromRight = 2 << 20;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionTransitionCurlUp = 3 << 20;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionTransitionCurlDown = 4 << 20;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionTransitionCrossDissolve = 5 << 20;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionTransitionFlipFromTop = 6 << 20;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionTransitionFlipFromBottom = 7 << 20;

enum class UIViewAnimationCurve : int { EaseInOut = 0, EaseIn = 1, EaseOut = 2, Linear = 3 };

// A rectangle of the screen with a layer. The view owns its subviews and its layer; its superview is
// not owned. Geometry lives in the layer: frame is the bounding box of the bounds turned by the
// transform around the centre (the layer's position), as on the phone.
//
// Layout: setNeedsLayout marks the view; layoutIfNeeded runs layoutSubviews once for each marked view
// of the subtree, top down. Views in a window are laid out by the window's update pass, which runs on
// the main queue after a change and before the window is rendered.
//
// Drawing: a view draws into the context it is rendered in (rendering calls drawRect every time, so a
// picture always shows the current state); setNeedsDisplay only marks it, and the update pass clears
// the mark.
//
// Making a view: make<T>() or make<T>(&T::initWithFrame, frame) (platform/foundation/Make.h) gives the
// view its owner first and then runs the initialiser, as alloc and init do on the phone. So an
// initialiser may add subviews, add gesture recognizers, observe notifications and hand out
// weak_from_this(). init() runs initWithFrame(CGRectZero). A subclass builds itself in its initialisers,
// each calling its base's initialiser first; its constructor stays trivial (member initialisers only).
// Never make a view with std::make_shared directly: it would be left uninitialised.
//
// Initialisers are public void member functions named after the first keyword of the phone's selector
// (initWithFrame:, initWithStyle:reuseIdentifier: → initWithStyle). make() takes an initialiser by
// address, so a class never overloads an initialiser's name and initialisers take no default
// arguments: where initWithFrame: and initWithFrame:style: both exist, the longer one appends its
// further keywords (initWithFrameStyle).
class UIView : public UIResponder, public AssociatedObjects {
public:
    UIView();
    ~UIView() override;
    void init() override;
    // The frame is set as it is, outside any animation block: a view starts where it is put.
    virtual void initWithFrame(CGRect frame);
    UIView(const UIView&) = delete;
    UIView& operator=(const UIView&) = delete;

    const std::shared_ptr<CALayer>& layer() const { return layer_; }

    // Geometry.
    CGRect frame() const;
    virtual void setFrame(CGRect frame);
    CGRect bounds() const;
    virtual void setBounds(CGRect bounds);
    CGPoint center() const;
    virtual void setCenter(CGPoint center);
    CGAffineTransform transform() const;
    virtual void setTransform(const CGAffineTransform& transform);

    // Looks.
    CGFloat alpha() const;
    void setAlpha(CGFloat alpha);
    bool isHidden() const;
    virtual void setHidden(bool hidden);
    std::shared_ptr<UIColor> backgroundColor() const;
    virtual void setBackgroundColor(std::shared_ptr<UIColor> color);
    bool clipsToBounds() const;
    void setClipsToBounds(bool clips);
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }
    UIViewContentMode contentMode() const { return contentMode_; }
    void setContentMode(UIViewContentMode mode);

    // Touch handling.
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
    bool isExclusiveTouch() const { return exclusiveTouch_; }
    void setExclusiveTouch(bool exclusive) { exclusiveTouch_ = exclusive; }
    bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
    void setMultipleTouchEnabled(bool enabled) { multipleTouchEnabled_ = enabled; }

    // Gesture recognizers (owned): they see the touches of this view and of its subviews before the
    // views do. Adding one that belongs to another view takes it from there.
    void addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer);
    void removeGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer);
    const std::vector<std::shared_ptr<UIGestureRecognizer>>& gestureRecognizers() const { return gestureRecognizers_; }
    // Asked of the view a touch hit before a recognizer tracking that touch begins; no makes the
    // recognizer fail (how a control keeps its taps from its superviews' recognizers).
    virtual bool gestureRecognizerShouldBegin(UIGestureRecognizer& /*recognizer*/) { return true; }

    // Identity.
    NSInteger tag() const { return tag_; }
    void setTag(NSInteger tag) { tag_ = tag; }
    // Depth first, the view itself included.
    std::shared_ptr<UIView> viewWithTag(NSInteger tag);
    const std::string& accessibilityIdentifier() const { return accessibilityIdentifier_; }
    void setAccessibilityIdentifier(std::string identifier) { accessibilityIdentifier_ = std::move(identifier); }
    const std::string& accessibilityLabel() const { return accessibilityLabel_; }
    void setAccessibilityLabel(std::string label) { accessibilityLabel_ = std::move(label); }

    // Hierarchy. Adding a view that has another superview takes it from there first; adding a view to
    // itself or to one of its own subviews does nothing. The subview list is a copy.
    std::vector<std::shared_ptr<UIView>> subviews() const { return subviews_; }
    std::shared_ptr<UIView> superview() const { return superview_.lock(); }
    std::shared_ptr<UIWindow> window() const;
    void addSubview(const std::shared_ptr<UIView>& view);
    void insertSubview(const std::shared_ptr<UIView>& view, NSInteger index);
    void insertSubviewAboveSubview(const std::shared_ptr<UIView>& view, const std::shared_ptr<UIView>& sibling);
    void insertSubviewBelowSubview(const std::shared_ptr<UIView>& view, const std::shared_ptr<UIView>& sibling);
    void bringSubviewToFront(const std::shared_ptr<UIView>& view);
    void sendSubviewToBack(const std::shared_ptr<UIView>& view);
    void exchangeSubviewAtIndex(NSInteger index1, NSInteger index2);
    virtual void removeFromSuperview();
    bool isDescendantOfView(const std::shared_ptr<UIView>& view) const;   // true for the view itself

    // Hooks of hierarchy changes, in the phone's order.
    virtual void willMoveToSuperview(const std::shared_ptr<UIView>& /*newSuperview*/) {}
    virtual void didMoveToSuperview() {}
    virtual void willMoveToWindow(const std::shared_ptr<UIWindow>& /*newWindow*/) {}
    virtual void didMoveToWindow() {}
    virtual void didAddSubview(const std::shared_ptr<UIView>& /*subview*/) {}
    virtual void willRemoveSubview(const std::shared_ptr<UIView>& /*subview*/) {}

    // Resizing with the superview.
    UIViewAutoresizing autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(UIViewAutoresizing mask) { autoresizingMask_ = mask; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool autoresizes) { autoresizesSubviews_ = autoresizes; }

    // Layout.
    void setNeedsLayout();
    bool needsLayout() const { return needsLayout_; }
    void layoutIfNeeded();
    virtual void layoutSubviews() {}
    virtual CGSize sizeThatFits(CGSize size) const;   // the current size unless overridden
    void sizeToFit();                                  // keeps the frame's top left

    // Drawing.
    void setNeedsDisplay();
    void setNeedsDisplayInRect(CGRect rect);
    bool needsDisplay() const { return needsDisplay_; }
    CGRect dirtyRect() const { return dirtyRect_; }
    void displayIfNeeded();
    // The view's own drawing, in its bounds' coordinates; the context is also the current UIGraphics
    // context meanwhile. The base draws nothing (the background and the layer are drawn around it).
    virtual void drawRect(CGContext& /*context*/, CGRect /*rect*/) {}

    // Coordinates. A null view means the window (or, outside a window, the topmost superview); views of
    // different windows meet in screen coordinates.
    CGPoint convertPointToView(CGPoint point, const std::shared_ptr<UIView>& view) const;
    CGPoint convertPointFromView(CGPoint point, const std::shared_ptr<UIView>& view) const;
    CGRect convertRectToView(CGRect rect, const std::shared_ptr<UIView>& view) const;
    CGRect convertRectFromView(CGRect rect, const std::shared_ptr<UIView>& view) const;

    // Hit-testing, the point in the view's coordinates. A hidden view, one that takes no touches and
    // one with alpha below 0.01 are skipped with everything in them; so is any point outside a view's
    // bounds, whatever clipsToBounds says. The deepest front-most view wins.
    virtual std::shared_ptr<UIView> hitTest(CGPoint point, const UIEvent* event);
    virtual bool pointInside(CGPoint point, const UIEvent* event) const;

    // Responder chain: a controller's root view passes on to its controller, any other view to its
    // superview. The controller is registered by the controller code (not owned).
    std::shared_ptr<UIResponder> nextResponder() const override;
    std::shared_ptr<UIResponder> viewDelegate() const { return viewDelegate_.lock(); }
    void setViewDelegate(const std::weak_ptr<UIResponder>& controller) { viewDelegate_ = controller; }

    // Asks the window's first responder, when it is this view or lies within it, to resign; with force
    // it goes whatever it or its delegate would say. YES when no first responder is left within.
    bool endEditing(bool force);

    // Rendering: the view and everything in it, laid out first, in its bounds' coordinates with the
    // bounds' origin at the context's origin; or into a PNG at the screen's scale.
    void renderInContext(CGContext& context);
    std::shared_ptr<UIImage> renderedImage();
    bool renderToPNG(const std::string& path);

    // Block animations: the animations run at once (the model values change at once) and the
    // completion runs with YES when the clock passes delay + duration. Each property change in the
    // block (frame, bounds, centre, transform, alpha, background colour) also puts an animation on the
    // view's layer for that time, so the layer reports running animations; removing them ends the
    // block early with NO. A later animation of the same property does not cancel an earlier one.
    // With animations switched off the completion runs with YES on the next turn of the main queue.
    static void animateWithDuration(double duration, double delay, UIViewAnimationOptions options,
                                    std::function<void()> animations, std::function<void(bool finished)> completion);
    static void animateWithDuration(double duration, std::function<void()> animations,
                                    std::function<void(bool finished)> completion);
    static void animateWithDuration(double duration, std::function<void()> animations);
    // Runs the changes at once behind a transition of the view's layer (cross-dissolve: "fade", the
    // flips and curls their own types) that ends on the clock.
    static void transitionWithView(const std::shared_ptr<UIView>& view, double duration, UIViewAnimationOptions options,
                                   std::function<void()> animations, std::function<void(bool finished)> completion);
    static void setAnimationsEnabled(bool enabled);
    static bool areAnimationsEnabled();
    static void performWithoutAnimation(const std::function<void()>& actions);

    // Named animations: the changes between begin and commit animate with the settings made in between
    // (duration 0.2 s by default); the did-stop callback gets the name and whether it finished.
    static void beginAnimations(const std::string& animationID);
    static void setAnimationDuration(double duration);
    static void setAnimationDelay(double delay);
    static void setAnimationCurve(UIViewAnimationCurve curve);
    static void setAnimationRepeatCount(float repeatCount);
    static void setAnimationRepeatAutoreverses(bool autoreverses);
    static void setAnimationBeginsFromCurrentState(bool fromCurrentState);
    static void setAnimationDidStopCallback(std::function<void(const std::string& animationID, bool finished)> callback);
    static void commitAnimations();
    // Between tests: named animations left open are dropped uncommitted, and animations are on.
    static void resetAnimationsForTesting();

protected:
    // For views that need a layer of another class (a shape layer, say).
    explicit UIView(std::shared_ptr<CALayer> layer);

    // The window a first responder of this view belongs to.
    std::shared_ptr<UIWindow> firstResponderWindow() const override;

    // endEditing(YES): gives up first responder without asking anyone (a text input's delegate).
    virtual bool resignFirstResponderByForce() { return resignFirstResponder(); }

private:
    friend class CALayer;
    friend class UIWindow;

    void boundsSizeDidChange(CGSize oldSize);
    void resizeWithOldSuperviewSize(CGSize oldSize);
    void insertSubviewAt(const std::shared_ptr<UIView>& view, size_t index);
    void detachFromSuperview();
    void placeLayerAt(const std::shared_ptr<UIView>& view, size_t index);
    void sendWillMoveToWindow(const std::shared_ptr<UIWindow>& window);
    void sendDidMoveToWindow();
    void requestUpdatePass();
    void clearDisplayMarks();
    bool subtreeNeedsLayout() const;
    CGPoint pointToScreen(CGPoint point) const;
    CGPoint pointFromScreen(CGPoint point) const;
    std::shared_ptr<UIView> rootView() const;
    std::shared_ptr<UIView> self() { return sharedAs<UIView>(); }

    std::shared_ptr<CALayer> layer_;
    std::vector<std::shared_ptr<UIView>> subviews_;
    std::weak_ptr<UIView> superview_;
    std::weak_ptr<UIResponder> viewDelegate_;
    std::vector<std::shared_ptr<UIGestureRecognizer>> gestureRecognizers_;
    bool opaque_ = true;
    UIViewContentMode contentMode_ = UIViewContentMode::ScaleToFill;
    bool userInteractionEnabled_ = true;
    bool exclusiveTouch_ = false;
    bool multipleTouchEnabled_ = false;
    NSInteger tag_ = 0;
    std::string accessibilityIdentifier_;
    std::string accessibilityLabel_;
    UIViewAutoresizing autoresizingMask_ = UIViewAutoresizingNone;
    bool autoresizesSubviews_ = true;
    bool initialised_ = false;   // set by initWithFrame, which every initialiser reaches
    bool needsLayout_ = true;
    bool needsDisplay_ = false;
    CGRect dirtyRect_ = CGRectNull;
};
