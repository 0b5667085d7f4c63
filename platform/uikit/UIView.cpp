/*
 * Keeps a tree of views in step with a tree of layers. Geometry and looks live in the layer, while
 * the view holds the hierarchy, the resizing rules and the marks for layout and display. A view
 * must be initialised before it is inserted or rendered. Changes to the hierarchy update both
 * trees and send the move messages around the change; marks ask the window for an update pass.
 * Coordinates are converted by climbing the layers to the root and descending again, and
 * hit-testing goes down the same tree.
 */
#include "platform/uikit/UIView.h"

#include <algorithm>
#include <cassert>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"

namespace {

// A layer's point in its superlayer's coordinates: turned about the anchor, then placed at the position.
CGPoint toSuperlayer(const CALayer& layer, CGPoint p) {
    // With bounds (0, 0, 100, 50), anchor (0.5, 0.5) and position (60, 45), the point (0, 0) is
    // (-50, -25) from the anchor and lands at (10, 20) if there is no transform. The bounds'
    // origin counts too: with origin y 30 it is the point (0, 30) that lands there, which is how
    // moving the origin scrolls the contents.
    const CGRect b = layer.bounds();
    const CGPoint anchor{b.origin.x + layer.anchorPoint().x * b.size.width, b.origin.y + layer.anchorPoint().y * b.size.height};
    const CGPoint turned = CGPointApplyAffineTransform({p.x - anchor.x, p.y - anchor.y}, layer.affineTransform());
    return {layer.position().x + turned.x, layer.position().y + turned.y};
}

// Undoes toSuperlayer in reverse order: takes off the position, applies the inverse transform,
// then adds the anchor back.
CGPoint fromSuperlayer(const CALayer& layer, CGPoint p) {
    const CGRect b = layer.bounds();
    const CGPoint anchor{b.origin.x + layer.anchorPoint().x * b.size.width, b.origin.y + layer.anchorPoint().y * b.size.height};
    const CGPoint local = CGPointApplyAffineTransform({p.x - layer.position().x, p.y - layer.position().y},
                                                      CGAffineTransformInvert(layer.affineTransform()));
    return {local.x + anchor.x, local.y + anchor.y};
}

// The flexible parts of one axis (leading margin, size, trailing margin) share the change of the
// superview's size in proportion to their current lengths.
void distribute(CGFloat& origin, CGFloat& size, CGFloat oldSuper, CGFloat newSuper, bool flexLeading, bool flexSize,
                bool flexTrailing) {
    const CGFloat delta = newSuper - oldSuper;
    const int count = int(flexLeading) + int(flexSize) + int(flexTrailing);
    if (delta == 0 || count == 0) return;
    // Taken before anything changes, because the shares depend on the old lengths.
    const CGFloat leading = origin, trailing = oldSuper - origin - size;
    const CGFloat total = (flexLeading ? leading : 0) + (flexSize ? size : 0) + (flexTrailing ? trailing : 0);
    // From 320 to 480 with margins of 20, a size of 280 and all three flexible, delta is 160 and
    // total 320: the margin gains 10 and the size 140, giving 30 + 420 + 30. If the flexible parts
    // add up to 0 there is no proportion to keep, so they share equally.
    auto share = [&](CGFloat part) { return total != 0 ? delta * part / total : delta / count; };
    // The trailing margin is not written; it is what the new origin and size leave over.
    if (flexLeading) origin += share(leading);
    if (flexSize) size += share(size);
}

std::string gravityForContentMode(UIViewContentMode mode) {
    switch (mode) {
        case UIViewContentMode::ScaleAspectFit: return kCAGravityResizeAspect;
        case UIViewContentMode::ScaleAspectFill: return kCAGravityResizeAspectFill;
        case UIViewContentMode::Center: return kCAGravityCenter;
        case UIViewContentMode::Top: return kCAGravityTop;
        case UIViewContentMode::Bottom: return kCAGravityBottom;
        case UIViewContentMode::Left: return kCAGravityLeft;
        case UIViewContentMode::Right: return kCAGravityRight;
        case UIViewContentMode::TopLeft: return kCAGravityTopLeft;
        case UIViewContentMode::TopRight: return kCAGravityTopRight;
        case UIViewContentMode::BottomLeft: return kCAGravityBottomLeft;
        case UIViewContentMode::BottomRight: return kCAGravityBottomRight;
        // Modes without a case above, Redraw among them, stretch the contents to the bounds.
        default: return kCAGravityResize;
    }
}

}  // namespace

UIView::UIView() : UIView(nullptr) {}

// A caller may pass in the layer to use; null gets a plain one. The layer's pointer back to the
// view does not own it.
UIView::UIView(std::shared_ptr<CALayer> layer) : layer_(layer ? std::move(layer) : CALayer::layer()) {
    layer_->view_ = this;
}

void UIView::init() { initWithFrame(CGRectZero); }

void UIView::initWithFrame(CGRect frame) {
    // Set directly: a view made inside an animation block starts where it is put.
    frame = CGRectStandardize(frame);
    // A frame (10, 20, 100, 50) becomes bounds (0, 0, 100, 50) and position (60, 45), the frame's
    // middle.
    layer_->bounds_ = CGRectMake(0, 0, frame.size.width, frame.size.height);
    layer_->position_ = CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame));
    // insertSubviewAt and renderInContext assert this flag.
    initialised_ = true;
}

// Others may share the layer and outlive the view, so the pointer back must be cleared.
UIView::~UIView() { layer_->view_ = nullptr; }

// Geometry

CGRect UIView::frame() const { return layer_->frame(); }
void UIView::setFrame(CGRect frame) { layer_->setFrame(frame); }
CGRect UIView::bounds() const { return layer_->bounds(); }
void UIView::setBounds(CGRect bounds) { layer_->setBounds(bounds); }
CGPoint UIView::center() const { return layer_->position(); }
void UIView::setCenter(CGPoint center) { layer_->setPosition(center); }
CGAffineTransform UIView::transform() const { return layer_->affineTransform(); }
void UIView::setTransform(const CGAffineTransform& transform) { layer_->setAffineTransform(transform); }

// Must run once the layer holds the new size: the subviews get the old size as an argument and
// read the new one from this view's bounds. They are resized before layout is marked, so
// layoutSubviews starts from the autoresized frames. The superview is marked too, as its
// arrangement may depend on this size.
void UIView::boundsSizeDidChange(CGSize oldSize) {
    if (autoresizesSubviews_) {
        for (const auto& subview : subviews()) subview->resizeWithOldSuperviewSize(oldSize);
    }
    setNeedsLayout();
    if (auto parent = superview()) parent->setNeedsLayout();
    if (contentMode_ == UIViewContentMode::Redraw) setNeedsDisplay();
}

void UIView::resizeWithOldSuperviewSize(CGSize oldSize) {
    const auto parent = superview();
    if (!parent || autoresizingMask_ == UIViewAutoresizingNone) return;
    const CGSize newSize = parent->bounds().size;
    CGRect f = frame();
    const auto m = autoresizingMask_;
    // Each axis is resized on its own. A width of 280 that alone is flexible takes the whole
    // change, so a superview going from 320 to 480 makes it 440 and leaves both margins alone.
    distribute(f.origin.x, f.size.width, oldSize.width, newSize.width, m & UIViewAutoresizingFlexibleLeftMargin,
               m & UIViewAutoresizingFlexibleWidth, m & UIViewAutoresizingFlexibleRightMargin);
    distribute(f.origin.y, f.size.height, oldSize.height, newSize.height, m & UIViewAutoresizingFlexibleTopMargin,
               m & UIViewAutoresizingFlexibleHeight, m & UIViewAutoresizingFlexibleBottomMargin);
    if (f != frame()) setFrame(f);
}

// Looks

CGFloat UIView::alpha() const { return layer_->opacity(); }
void UIView::setAlpha(CGFloat alpha) { layer_->setOpacity(alpha); }
bool UIView::isHidden() const { return layer_->isHidden(); }
void UIView::setHidden(bool hidden) { layer_->setHidden(hidden); }
std::shared_ptr<UIColor> UIView::backgroundColor() const { return layer_->backgroundColor(); }
void UIView::setBackgroundColor(std::shared_ptr<UIColor> color) { layer_->setBackgroundColor(std::move(color)); }
bool UIView::clipsToBounds() const { return layer_->masksToBounds(); }
void UIView::setClipsToBounds(bool clips) { layer_->setMasksToBounds(clips); }

void UIView::setContentMode(UIViewContentMode mode) {
    // Kept besides the gravity because boundsSizeDidChange checks it for Redraw, which has no
    // gravity of its own.
    contentMode_ = mode;
    layer_->setContentsGravity(gravityForContentMode(mode));
}

void UIView::addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer) {
    if (!recognizer) return;
    // A recognizer belongs to one view at a time, so its former owner lets go of it first. Adding
    // it again to the same view changes nothing.
    if (const auto owner = recognizer->view(); owner && owner.get() != this) owner->removeGestureRecognizer(recognizer);
    if (std::find(gestureRecognizers_.begin(), gestureRecognizers_.end(), recognizer) != gestureRecognizers_.end()) return;
    gestureRecognizers_.push_back(recognizer);
    recognizer->view_ = self();
}

void UIView::removeGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer) {
    const auto it = std::find(gestureRecognizers_.begin(), gestureRecognizers_.end(), recognizer);
    if (it == gestureRecognizers_.end()) return;
    // The argument may refer to the very element erased next, so a copy keeps the recognizer alive
    // to the end.
    const auto keep = recognizer;
    gestureRecognizers_.erase(it);
    // Called while the recognizer still knows its view.
    keep->abandon();
    keep->view_.reset();
}

// Searches depth first, this view before its subviews, and returns the first match.
std::shared_ptr<UIView> UIView::viewWithTag(NSInteger tag) {
    if (tag_ == tag) return self();
    for (const auto& subview : subviews_) {
        if (auto found = subview->viewWithTag(tag)) return found;
    }
    return nullptr;
}

// Hierarchy

std::shared_ptr<UIView> UIView::rootView() const {
    // Null if no shared pointer holds this view, which leaves the result null when there is no
    // superview either. A detached view is its own root.
    auto top = std::const_pointer_cast<UIView>(std::static_pointer_cast<const UIView>(weak_from_this().lock()));
    for (auto up = superview(); up; up = up->superview()) top = up;
    return top;
}

// Null unless the top of the tree is a window; a window is its own window.
std::shared_ptr<UIWindow> UIView::window() const { return std::dynamic_pointer_cast<UIWindow>(rootView()); }

bool UIView::isDescendantOfView(const std::shared_ptr<UIView>& view) const {
    if (!view) return false;
    // A view counts as its own descendant, which endEditing relies on when the view itself is
    // first responder.
    if (view.get() == this) return true;
    for (auto up = superview(); up; up = up->superview()) {
        if (up == view) return true;
    }
    return false;
}

void UIView::addSubview(const std::shared_ptr<UIView>& view) { insertSubviewAt(view, subviews_.size()); }

void UIView::insertSubview(const std::shared_ptr<UIView>& view, NSInteger index) {
    // A negative index means the back; one past the end is cut down in insertSubviewAt.
    insertSubviewAt(view, static_cast<size_t>(std::max<NSInteger>(0, index)));
}

void UIView::insertSubviewAboveSubview(const std::shared_ptr<UIView>& view, const std::shared_ptr<UIView>& sibling) {
    const auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    // A sibling that is not a subview here puts the view in front, in this method and the next.
    if (it == subviews_.end()) return addSubview(view);
    insertSubviewAt(view, static_cast<size_t>(it - subviews_.begin()) + 1);
}

void UIView::insertSubviewBelowSubview(const std::shared_ptr<UIView>& view, const std::shared_ptr<UIView>& sibling) {
    const auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    if (it == subviews_.end()) return addSubview(view);
    insertSubviewAt(view, static_cast<size_t>(it - subviews_.begin()));
}

void UIView::insertSubviewAt(const std::shared_ptr<UIView>& view, size_t index) {
    // Inserting an ancestor, or the view into itself, would close the tree into a loop.
    if (!view || view.get() == this || isDescendantOfView(view)) return;
    // A view made with std::make_shared has skipped its initialiser and would show half-built.
    assert(initialised_ && view->initialised_ && "views are made with make<T>()");
    const auto keep = view;
    if (view->superview().get() == this) {   // only a change of order
        const auto it = std::find(subviews_.begin(), subviews_.end(), view);
        const size_t old = static_cast<size_t>(it - subviews_.begin());
        subviews_.erase(it);
        // The index was counted with the view still in the list. Moving A to 2 in [A, B, C] first
        // leaves [B, C], so the index becomes 1 and the result is [B, A, C], with A just below C
        // as asked.
        if (old < index) --index;
        index = std::min(index, subviews_.size());
        subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), view);
        // Reordering sends no move messages and marks no layout.
        placeLayerAt(view, index);
        return;
    }

    const auto me = self();
    const auto newWindow = window();
    const auto oldWindow = view->window();
    // A move within one window sends no window messages and leaves the first responder alone.
    const bool windowChanges = newWindow != oldWindow;
    view->willMoveToSuperview(me);
    if (windowChanges) {
        // Done while the view is still in its old window, before the tree changes.
        if (oldWindow) oldWindow->resignFirstResponderWithin(*view);
        view->sendWillMoveToWindow(newWindow);
    }
    view->detachFromSuperview();
    // Limited only now, because the callbacks and the detaching may have shortened the list.
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), view);
    // Set before the "did" messages, so window() and superview() already give the new answers in
    // them.
    view->superview_ = me;
    placeLayerAt(view, index);
    if (windowChanges) view->sendDidMoveToWindow();
    view->didMoveToSuperview();
    didAddSubview(view);
    // Marked once the view is in place, so that the request for an update pass finds the new
    // window.
    view->setNeedsLayout();
    setNeedsLayout();
}

// Expects the view to be at this index in subviews_ already. The layer is placed relative to the
// next view's layer and not by number, because a layer may have sublayers that belong to no view.
// In [A, V, B] the layer of V goes just below that of B.
void UIView::placeLayerAt(const std::shared_ptr<UIView>& view, size_t index) {
    if (index + 1 < subviews_.size()) {
        layer_->insertSublayerBelow(view->layer_, subviews_[index + 1]->layer_);
    } else {
        layer_->addSublayer(view->layer_);
    }
}

void UIView::detachFromSuperview() {
    const auto parent = superview();
    if (!parent) return;
    // The superview hears of it while the view is still in its list. The position is looked up
    // afterwards, since the callback may change the list.
    parent->willRemoveSubview(self());
    const auto it = std::find_if(parent->subviews_.begin(), parent->subviews_.end(),
                                 [this](const auto& view) { return view.get() == this; });
    if (it != parent->subviews_.end()) parent->subviews_.erase(it);
    superview_.reset();
    layer_->removeFromSuperlayer();
}

void UIView::removeFromSuperview() {
    const auto parent = superview();
    if (!parent) return;
    // The superview may hold the last reference, and the view still has messages to send after it
    // is dropped.
    const auto keep = self();
    const auto oldWindow = window();
    willMoveToSuperview(nullptr);
    // A view outside any window gets the superview messages but no window messages.
    if (oldWindow) {
        oldWindow->resignFirstResponderWithin(*this);
        sendWillMoveToWindow(nullptr);
    }
    detachFromSuperview();
    if (oldWindow) sendDidMoveToWindow();
    didMoveToSuperview();
    parent->setNeedsLayout();
}

void UIView::bringSubviewToFront(const std::shared_ptr<UIView>& view) {
    if (!view || view->superview().get() != this) return;
    subviews_.erase(std::find(subviews_.begin(), subviews_.end(), view));
    // The last subview is the front one, drawn over the others and hit first.
    subviews_.push_back(view);
    layer_->addSublayer(view->layer_);
}

void UIView::sendSubviewToBack(const std::shared_ptr<UIView>& view) {
    if (!view || view->superview().get() != this) return;
    subviews_.erase(std::find(subviews_.begin(), subviews_.end(), view));
    subviews_.insert(subviews_.begin(), view);
    layer_->insertSublayer(view->layer_, 0);
}

void UIView::exchangeSubviewAtIndex(NSInteger index1, NSInteger index2) {
    const auto count = static_cast<NSInteger>(subviews_.size());
    if (index1 < 0 || index2 < 0 || index1 >= count || index2 >= count || index1 == index2) return;
    auto& a = subviews_[static_cast<size_t>(index1)];
    auto& b = subviews_[static_cast<size_t>(index2)];
    // Positions among the sublayers can differ from those among the subviews, so both layers are
    // looked up before the swap.
    auto& layers = layer_->sublayers_;
    const auto la = std::find(layers.begin(), layers.end(), a->layer_);
    const auto lb = std::find(layers.begin(), layers.end(), b->layer_);
    if (la != layers.end() && lb != layers.end()) std::iter_swap(la, lb);
    std::swap(a, b);
}

void UIView::sendWillMoveToWindow(const std::shared_ptr<UIWindow>& window) {
    // The view hears before its subviews; the window is null when the tree is leaving one.
    willMoveToWindow(window);
    for (const auto& subview : subviews()) subview->sendWillMoveToWindow(window);
}

void UIView::sendDidMoveToWindow() {
    didMoveToWindow();
    for (const auto& subview : subviews()) subview->sendDidMoveToWindow();
}

// Layout and drawing

void UIView::setNeedsLayout() {
    // Just a mark: several calls before the next pass lead to one layoutSubviews.
    needsLayout_ = true;
    layer_->noteChange();
    requestUpdatePass();
}

void UIView::layoutIfNeeded() {
    // layoutSubviews may remove this view from its superview, which could otherwise destroy it
    // midway.
    const auto keep = weak_from_this().lock();
    if (needsLayout_) {
        // Cleared first, so that a request made during layoutSubviews stays for a later pass.
        needsLayout_ = false;
        layoutSubviews();
    }
    // Subviews come after their superview, which may just have resized them, and are visited even
    // if this view had no mark.
    for (const auto& subview : subviews()) subview->layoutIfNeeded();
}

bool UIView::subtreeNeedsLayout() const {
    if (needsLayout_) return true;
    return std::any_of(subviews_.begin(), subviews_.end(), [](const auto& view) { return view->subtreeNeedsLayout(); });
}

CGSize UIView::sizeThatFits(CGSize /*size*/) const { return bounds().size; }

void UIView::sizeToFit() {
    const CGRect f = frame();
    const CGSize size = sizeThatFits(bounds().size);
    // The frame's origin stays put, so the view grows or shrinks to the right and downwards.
    setFrame(CGRectMake(f.origin.x, f.origin.y, size.width, size.height));
}

void UIView::setNeedsDisplay() { setNeedsDisplayInRect(bounds()); }

void UIView::setNeedsDisplayInRect(CGRect rect) {
    needsDisplay_ = true;
    layer_->noteChange();
    // CGRectNull adds nothing to a union, so the first rect after a reset is taken as it is.
    dirtyRect_ = CGRectUnion(dirtyRect_, rect);
    requestUpdatePass();
}

void UIView::displayIfNeeded() {
    needsDisplay_ = false;
    dirtyRect_ = CGRectNull;
}

void UIView::clearDisplayMarks() {
    // Unmarked views are passed over, but their subviews are still visited.
    if (needsDisplay_) displayIfNeeded();
    for (const auto& subview : subviews_) subview->clearDisplayMarks();
}

void UIView::requestUpdatePass() {
    // Outside a window the marks just stay; insertSubviewAt asks again when the view is added to
    // one.
    if (auto w = window()) UIWindow::scheduleUpdatePass(w);
}

// Coordinates

CGPoint UIView::pointToScreen(CGPoint point) const {
    // The climb includes the root's own layer, so the result is in the coordinates around the
    // root.
    point = toSuperlayer(*layer_, point);
    for (auto up = superview(); up; up = up->superview()) point = toSuperlayer(*up->layer_, point);
    return point;
}

CGPoint UIView::pointFromScreen(CGPoint point) const {
    std::vector<const UIView*> chain{this};
    for (auto up = superview(); up; up = up->superview()) chain.push_back(up.get());
    // The ancestors stay alive: each is held by the one above, and the top by whoever holds this tree.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) point = fromSuperlayer(*(*it)->layer_, point);
    return point;
}

CGPoint UIView::convertPointToView(CGPoint point, const std::shared_ptr<UIView>& view) const {
    // A null view stands for the root of this view's tree. The two views should share a root,
    // since the point passes through the coordinates around it.
    const auto target = view ? view : rootView();
    return target->pointFromScreen(pointToScreen(point));
}

CGPoint UIView::convertPointFromView(CGPoint point, const std::shared_ptr<UIView>& view) const {
    const auto source = view ? view : rootView();
    return pointFromScreen(source->pointToScreen(point));
}

namespace {

template <class Convert>
CGRect convertCorners(CGRect rect, Convert&& convert) {
    if (CGRectIsNull(rect)) return rect;
    rect = CGRectStandardize(rect);
    // Under rotation two opposite corners are not enough, so all four are converted and the
    // smallest upright box around them is returned. A quarter turn makes a 100 by 50 rect 50 by
    // 100.
    const CGPoint corners[4] = {convert(rect.origin), convert({CGRectGetMaxX(rect), rect.origin.y}),
                                convert({rect.origin.x, CGRectGetMaxY(rect)}), convert({CGRectGetMaxX(rect), CGRectGetMaxY(rect)})};
    CGFloat minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const auto& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return CGRectMake(minX, minY, maxX - minX, maxY - minY);
}

}  // namespace

CGRect UIView::convertRectToView(CGRect rect, const std::shared_ptr<UIView>& view) const {
    return convertCorners(rect, [&](CGPoint p) { return convertPointToView(p, view); });
}

CGRect UIView::convertRectFromView(CGRect rect, const std::shared_ptr<UIView>& view) const {
    return convertCorners(rect, [&](CGPoint p) { return convertPointFromView(p, view); });
}

// Touches

std::shared_ptr<UIView> UIView::hitTest(CGPoint point, const UIEvent* event) {
    // Each of these conditions also rules out everything below the view.
    if (isHidden() || !userInteractionEnabled_ || alpha() < 0.01) return nullptr;
    // A subview reaching beyond these bounds cannot be hit out there, as the point is turned away
    // first.
    if (!pointInside(point, event)) return nullptr;
    const auto candidates = subviews();
    // Goes from front to back, so the topmost view wins where subviews overlap. The copied list
    // stays steady while the subviews answer.
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
        if (auto hit = (*it)->hitTest(fromSuperlayer(*(*it)->layer_, point), event)) return hit;
    }
    return self();
}

bool UIView::pointInside(CGPoint point, const UIEvent* /*event*/) const {
    return CGRectContainsPoint(bounds(), point);
}

std::shared_ptr<UIResponder> UIView::nextResponder() const {
    // A view with a controller passes events to it before its superview.
    if (auto controller = viewDelegate_.lock()) return controller;
    return superview();
}

std::shared_ptr<UIWindow> UIView::firstResponderWindow() const { return window(); }

bool UIView::endEditing(bool force) {
    const auto w = window();
    const auto responder = w ? std::dynamic_pointer_cast<UIView>(w->firstResponder()) : nullptr;
    // With no window, or a first responder outside this view, there is nothing to end, and that
    // counts as success.
    if (!responder || !responder->isDescendantOfView(self())) return true;
    const bool resigned = force ? responder->resignFirstResponderByForce() : responder->resignFirstResponder();
    // If the responder is still in place after a forced resignation, the window drops it, so force
    // ends with true.
    if (force && w->firstResponder() == responder) w->setFirstResponder(nullptr);
    return resigned || force;
}

// Rendering

void UIView::renderInContext(CGContext& context) {
    assert(initialised_ && "views are made with make<T>()");
    // Layout starts at the root because the ancestors may set this view's size.
    if (auto root = rootView()) root->layoutIfNeeded();
    layer_->renderInContext(context);
}

std::shared_ptr<UIImage> UIView::renderedImage() {
    const CGSize size = bounds().size;
    // An empty view has no picture: null here, false in renderToPNG.
    if (size.width <= 0 || size.height <= 0) return nullptr;
    CGContext context(size, false, UIScreen::mainScreen()->scale());
    renderInContext(context);
    return context.takeImage();
}

bool UIView::renderToPNG(const std::string& path) {
    const CGSize size = bounds().size;
    if (size.width <= 0 || size.height <= 0) return false;
    CGContext context(size, false, UIScreen::mainScreen()->scale());
    renderInContext(context);
    return context.writePNG(path);
}
