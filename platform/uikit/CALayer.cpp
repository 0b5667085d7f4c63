/*
 * Holds a layer's geometry, looks, sublayers and animations. Most setters of looks and geometry
 * report the old and new value to the current animation context before storing the new one.
 * Changes are stamped with a count, and a check against an earlier count skips whatever an opaque
 * sublayer covers. Animations end through timers and queued blocks on the main run loop, which
 * hold the layer weakly. The layer has to be owned by a shared_ptr, or those blocks and its
 * sublayers' links to it lead nowhere.
 */
#include "platform/uikit/CALayer.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/CGContext.h"
#include "platform/foundation/NSTimer.h"
#include "platform/uikit/CAAnimation.h"
#include "platform/uikit/CAAnimationDelegate.h"
#include "platform/uikit/CATransition.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewAnimationContext.h"

const std::string kCAGravityResize = "resize";
const std::string kCAGravityResizeAspect = "resizeAspect";
const std::string kCAGravityResizeAspectFill = "resizeAspectFill";
const std::string kCAGravityCenter = "center";
const std::string kCAGravityTop = "top";
const std::string kCAGravityBottom = "bottom";
const std::string kCAGravityLeft = "left";
const std::string kCAGravityRight = "right";
const std::string kCAGravityTopLeft = "topLeft";
const std::string kCAGravityTopRight = "topRight";
const std::string kCAGravityBottomLeft = "bottomLeft";
const std::string kCAGravityBottomRight = "bottomRight";

namespace {

// Tells an animation's delegate and its block that it stopped; on the main queue, so that whoever
// removed it finishes first.
void announceStop(const std::shared_ptr<CAAnimation>& animation, std::function<void(bool)> onStop) {
    // The block retains the animation, but looks the delegate up when it runs, so a delegate that
    // has gone by then is not told.
    NSRunLoop::mainRunLoop().enqueue([animation, onStop = std::move(onStop)] {
        if (auto delegate = animation->delegate()) delegate->animationDidStop(*animation, false);
        if (onStop) onStop(false);
    });
}

}  // namespace

CALayer::~CALayer() {
    for (auto& entry : animations_) {
        if (entry.timer) entry.timer->invalidate();
        // An animation that ended but stayed listed has already told its delegate, so only those
        // cut short are announced.
        if (!entry.stopped) announceStop(entry.animation, entry.animation->onStop_);
    }
}

// Geometry

void CALayer::setBounds(CGRect bounds) {
    // Reported while bounds_ still holds the old value, as in the other setters that report.
    propertyWillChange("bounds", bounds_, bounds);
    const CGSize oldSize = bounds_.size;
    change(bounds_, bounds);
    // The view hears of a new size once the new bounds are in place; moving the bounds' origin
    // alone does not reach it.
    if (view_ && oldSize != bounds.size) view_->boundsSizeDidChange(oldSize);
}

void CALayer::setPosition(CGPoint position) {
    propertyWillChange("position", position_, position);
    change(position_, position);
}

// The position stays as it is, so a new anchor point shifts the frame.
void CALayer::setAnchorPoint(CGPoint anchorPoint) { change(anchorPoint_, anchorPoint); }

void CALayer::setTransform(const CATransform3D& transform) {
    propertyWillChange("transform", transform_, transform);
    change(transform_, transform);
}

CGAffineTransform CALayer::affineTransform() const { return CATransform3DGetAffineTransform(transform_); }

void CALayer::setAffineTransform(const CGAffineTransform& transform) {
    setTransform(CATransform3DMakeAffineTransform(transform));
}

CGRect CALayer::frame() const {
    const CGSize size = bounds_.size;
    // The bounds placed with the anchor at zero. For a size of 100 × 50, anchor (0.5, 0.5) and
    // position (60, 40), this is (-50, -25, 100, 50) and the frame becomes (10, 15, 100, 50).
    // Under a transform the frame is the upright box around the turned rectangle.
    const CGRect local = CGRectMake(-anchorPoint_.x * size.width, -anchorPoint_.y * size.height, size.width, size.height);
    const CGRect turned = CATransform3DIsIdentity(transform_) ? local : CGRectApplyAffineTransform(local, affineTransform());
    return CGRectOffset(turned, position_.x, position_.y);
}

void CALayer::setFrame(CGRect frame) {
    frame = CGRectStandardize(frame);
    CGSize size = frame.size;
    // Only a plain scale can be undone exactly; under a turn the size stays as it was.
    const CGAffineTransform t = affineTransform();
    if (!CATransform3DIsIdentity(transform_)) {
        if (t.b == 0 && t.c == 0 && t.a != 0 && t.d != 0) {
            // Divides the scale out: a frame 200 wide under a scale of 2 needs bounds 100 wide. A
            // mirroring scale is negative, hence the absolute values.
            size = CGSizeMake(size.width / std::abs(t.a), size.height / std::abs(t.d));
        } else {
            size = bounds_.size;
        }
    }
    // Puts the position where the anchor falls in the frame: x 10, width 200 and anchor 0.5 give
    // 110. The frame's own size counts here, not the size with the scale divided out.
    setPosition(CGPointMake(frame.origin.x + anchorPoint_.x * frame.size.width,
                            frame.origin.y + anchorPoint_.y * frame.size.height));
    // The bounds' origin is kept, so scrolled content does not jump when the frame changes.
    setBounds(CGRectMake(bounds_.origin.x, bounds_.origin.y, size.width, size.height));
}

// Looks

void CALayer::setOpacity(CGFloat opacity) {
    // Comes before the check for equality, so the animation context hears even of a value that
    // does not change.
    propertyWillChange("opacity", opacity_, opacity);
    if (opacity_ == opacity) return;
    change(opacity_, opacity);
    // Remembers when the layer last came, went or changed its opacity; for a layer that is not
    // drawn, this is the one count the change checks look at.
    visibilityAt_ = changedAt_;
}

void CALayer::setHidden(bool hidden) {
    if (hidden_ == hidden) return;
    change(hidden_, hidden);
    visibilityAt_ = changedAt_;
}

void CALayer::setBackgroundColor(std::shared_ptr<UIColor> color) {
    // The colour is copied here, because the next line moves it away.
    propertyWillChange("backgroundColor", backgroundColor_, color);
    change(backgroundColor_, std::move(color));
}

void CALayer::propertyWillChange(const char* key, CAAnimationValue from, CAAnimationValue to) {
    if (!view_) return;   // standalone layers change without implicit animations
    if (auto* context = UIViewAnimationContext::current()) {
        context->layerPropertyWillChange(*this, key, std::move(from), std::move(to));
    }
}

// Tree

void CALayer::addSublayer(const std::shared_ptr<CALayer>& layer) { insertSublayer(layer, sublayers_.size()); }

void CALayer::insertSublayer(const std::shared_ptr<CALayer>& layer, size_t index) {
    if (!layer || layer.get() == this) return;
    for (auto up = superlayer(); up; up = up->superlayer()) {
        if (up == layer) return;   // a layer cannot hold its own ancestor
    }
    // Keeps the layer alive while its old place in the tree lets go of it.
    const auto keep = layer;
    if (layer->superlayer().get() == this) {
        const auto it = std::find(sublayers_.begin(), sublayers_.end(), layer);
        const size_t old = static_cast<size_t>(it - sublayers_.begin());
        sublayers_.erase(it);
        // Taking the layer out moves its later siblings down by one. Moving A to index 3 in A, B,
        // C leaves B, C and index 2, which puts A at the end as asked.
        if (old < index) --index;
    } else {
        layer->removeFromSuperlayer();
    }
    // An index past the end appends.
    index = std::min(index, sublayers_.size());
    sublayers_.insert(sublayers_.begin() + static_cast<std::ptrdiff_t>(index), layer);
    // A weak link, so a layer and its superlayer do not keep each other alive.
    layer->superlayer_ = weak_from_this();
    noteChange();
}

void CALayer::insertSublayerBelow(const std::shared_ptr<CALayer>& layer, const std::shared_ptr<CALayer>& sibling) {
    const auto it = std::find(sublayers_.begin(), sublayers_.end(), sibling);
    // Sublayers run from back to front, so a layer whose sibling is not found here goes in front
    // of all the others.
    if (it == sublayers_.end()) return addSublayer(layer);
    insertSublayer(layer, static_cast<size_t>(it - sublayers_.begin()));
}

void CALayer::insertSublayerAbove(const std::shared_ptr<CALayer>& layer, const std::shared_ptr<CALayer>& sibling) {
    const auto it = std::find(sublayers_.begin(), sublayers_.end(), sibling);
    if (it == sublayers_.end()) return addSublayer(layer);
    insertSublayer(layer, static_cast<size_t>(it - sublayers_.begin()) + 1);
}

void CALayer::removeFromSuperlayer() {
    const auto parent = superlayer();
    // Cleared even when the superlayer is already gone. All use of this layer's own members comes
    // before the erase below.
    superlayer_.reset();
    if (!parent) return;
    parent->noteChange();
    const auto it = std::find_if(parent->sublayers_.begin(), parent->sublayers_.end(),
                                 [this](const auto& layer) { return layer.get() == this; });
    if (it != parent->sublayers_.end()) parent->sublayers_.erase(it);   // may free this layer
}

bool CALayer::changedSince(uint64_t count) const {
    // Of a layer not drawn, only its coming or going shows.
    if (hidden_ || opacity_ <= 0) return visibilityAt_ > count;
    const CoverPath covered = coverPath();
    return changedInFront(count, covered);
}

// The path in covered starts with the sublayer that holds the cover. With sublayers A, B, C and
// the cover inside B, changes in A are ignored, B is followed along the rest of the path, and C is
// checked whole. An empty path means that everything is checked.
bool CALayer::changedInFront(uint64_t count, std::span<const CALayer* const> covered) const {
    if (hidden_ || opacity_ <= 0) return visibilityAt_ > count;
    // A layer holding the cover counts its own changes though its looks are hidden: its geometry,
    // opacity or clip may uncover what lies under the cover.
    if (changedAt_ > count) return true;
    auto from = sublayers_.begin();
    if (!covered.empty()) {
        const auto holder = std::find_if(sublayers_.begin(), sublayers_.end(),
                                         [&](const auto& layer) { return layer.get() == covered.front(); });
        if (holder != sublayers_.end()) {
            if ((*holder)->changedInFront(count, covered.subspan(1))) return true;
            from = holder + 1;
        }
    }
    return std::any_of(from, sublayers_.end(), [count](const auto& layer) { return layer->changedInFront(count, {}); });
}

CALayer::CoverPath CALayer::coverPath() const {
    CoverPath path;
    // Layers without an area have nothing to cover, so the path stays empty and the whole tree is
    // checked.
    if (bounds_.size.width <= 0 || bounds_.size.height <= 0) return path;
    // This layer's own opacity and clip apply to its whole tree, cover and all, so they hide nothing
    // under the cover.
    for (auto it = sublayers_.rbegin(); it != sublayers_.rend(); ++it) {
        // Tried from the front, so the first cover found is the one that hides the most.
        if ((*it)->findCover((*it)->toSuperlayer(), bounds_, path)) break;
    }
    return path;
}

bool CALayer::findCover(const CGAffineTransform& toRoot, CGRect rootBounds, CoverPath& path) const {
    // Through a translucent layer, what lies under it shows.
    if (hidden_ || opacity_ < 1) return false;
    // The layer joins the path before its sublayers are searched and leaves it again at the end if
    // nothing covers. On success the path is thus exactly the chain down to the cover.
    path.push_back(this);
    const bool spansRoot = spans(toRoot, rootBounds);
    // A clip cutting into the root's bounds shows what lies under this layer beside any cover in it.
    if (!masksToBounds_ || (spansRoot && cornerRadius_ <= 0)) {
        for (auto it = sublayers_.rbegin(); it != sublayers_.rend(); ++it) {
            // Sublayers come before this layer's own background because a cover further in front
            // hides more.
            if ((*it)->findCover(CGAffineTransformConcat((*it)->toSuperlayer(), toRoot), rootBounds, path)) return true;
        }
    }
    // A pattern may have see-through gaps and rounded corners leave the corners bare, so neither
    // counts as a full cover.
    const bool paintsAll = backgroundColor_ && backgroundColor_->colorSpaceModel() != CGColorSpaceModel::Pattern &&
                           backgroundColor_->alpha() >= 1 && cornerRadius_ <= 0;
    if (paintsAll && spansRoot) return true;
    path.pop_back();
    return false;
}

CGAffineTransform CALayer::toSuperlayer() const {
    // Applied from the inside out: anchor to zero, transform, then move to the position. With
    // bounds (0, 20, 100, 50), a centred anchor, no transform and position (60, 40), the point (0,
    // 20) goes to (-50, -25) and then to (10, 15), the origin of the frame.
    return CGAffineTransformConcat(
        CGAffineTransformConcat(CGAffineTransformMakeTranslation(-anchorPoint_.x * bounds_.size.width - bounds_.origin.x,
                                                                 -anchorPoint_.y * bounds_.size.height - bounds_.origin.y),
                                affineTransform()),
        CGAffineTransformMakeTranslation(position_.x, position_.y));
}

bool CALayer::spans(const CGAffineTransform& toRoot, CGRect area) const {
    if (toRoot.a * toRoot.d - toRoot.b * toRoot.c == 0) return false;   // squeezed flat: nothing shows
    // Within a hair of a point: what the arithmetic of a placement loses is no gap a pixel shows.
    constexpr CGFloat kSlack = 1e-6;
    const CGAffineTransform fromRoot = CGAffineTransformInvert(toRoot);
    const CGPoint corners[] = {{CGRectGetMinX(area), CGRectGetMinY(area)}, {CGRectGetMaxX(area), CGRectGetMinY(area)},
                               {CGRectGetMinX(area), CGRectGetMaxY(area)}, {CGRectGetMaxX(area), CGRectGetMaxY(area)}};
    // Carries the area's corners back into this layer's coordinates, where bounds_ is upright even
    // if the layer is turned. Both shapes are convex, so four corners inside mean that the whole
    // area is inside.
    return std::all_of(std::begin(corners), std::end(corners), [&](CGPoint corner) {
        const CGPoint p = CGPointApplyAffineTransform(corner, fromRoot);
        return p.x >= CGRectGetMinX(bounds_) - kSlack && p.x <= CGRectGetMaxX(bounds_) + kSlack &&
               p.y >= CGRectGetMinY(bounds_) - kSlack && p.y <= CGRectGetMaxY(bounds_) + kSlack;
    });
}

void CALayer::setNeedsDisplay() {
    if (view_) view_->setNeedsDisplay();
}

void CALayer::drawInContext(CGContext& context) {
    if (!view_) return;
    // A view's drawing stays inside its bounds, as a backing store would keep it.
    context.saveGState();
    context.clipToRect(bounds_);
    view_->drawRect(context, bounds_);
    // Lifts the clip again, so that it does not cut what is drawn next into the same context.
    context.restoreGState();
}

// Animations

void CALayer::addAnimation(const std::shared_ptr<CAAnimation>& animation, const std::string& key) {
    if (!animation) return;
    std::string name = key;
    // Transitions added without a key share this one, so a new transition replaces the one before
    // it. Other animations without a key run side by side.
    if (name.empty() && std::dynamic_pointer_cast<CATransition>(animation)) name = "transition";
    if (!name.empty()) removeAnimationForKey(name);

    const double now = CACurrentMediaTime();
    const double begin = animation->beginTime() > 0 ? animation->beginTime() : now;
    // A begin time in the past shortens the wait: at 100 s, an animation of 0.25 s begun at 99.8
    // ends at 100.05, so its timer runs for 0.05 s. One whose end has already passed gets an
    // interval of 0.
    const double end = begin + animation->activeDuration();
    RunningAnimation entry{name, animation, nullptr};
    // An animation that repeats for ever gets no timer and stays until it is removed or the layer
    // goes.
    if (std::isfinite(end)) {
        std::weak_ptr<CALayer> weakSelf = weak_from_this();
        // Serves only to find the entry again by comparing addresses, and is not dereferenced.
        const CAAnimation* identity = animation.get();
        entry.timer = NSTimer::timerWithTimeInterval(std::max(0.0, end - now), false, [weakSelf, identity](NSTimer&) {
            if (auto self = weakSelf.lock()) self->animationDidReachEnd(identity);
        });
        NSRunLoop::mainRunLoop().addTimer(entry.timer, NSRunLoopCommonModes);
    }
    animations_.push_back(std::move(entry));

    std::weak_ptr<CALayer> weakSelf = weak_from_this();
    const CAAnimation* identity = animation.get();
    // The start is announced from the run loop, after the caller has finished setting things up.
    NSRunLoop::mainRunLoop().enqueue([weakSelf, identity] {
        if (auto self = weakSelf.lock()) self->animationDidStartRunning(identity);
    });
}

void CALayer::animationDidStartRunning(const CAAnimation* animation) {
    const auto it = std::find_if(animations_.begin(), animations_.end(),
                                 [animation](const auto& entry) { return entry.animation.get() == animation; });
    // The entry may have been removed meanwhile, or its end may have come first and announced the
    // start itself.
    if (it == animations_.end() || it->started) return;
    it->started = true;
    // The delegate may remove the animation, which would invalidate the iterator and could free
    // the animation during the call.
    const auto keep = it->animation;
    if (auto delegate = keep->delegate()) delegate->animationDidStart(*keep);
}

void CALayer::animationDidReachEnd(const CAAnimation* animation) {
    const auto it = std::find_if(animations_.begin(), animations_.end(),
                                 [animation](const auto& entry) { return entry.animation.get() == animation; });
    if (it == animations_.end() || it->stopped) return;
    const auto keep = shared_from_this();
    const auto finished = it->animation;
    // A very short animation can end before its queued start block runs. The start is then told
    // here, ahead of the stop, and the flag set below keeps the queued block silent.
    const bool announceStart = !it->started;
    it->started = it->stopped = true;
    it->timer.reset();
    // Otherwise the entry stays listed, marked as stopped, so that removing it later announces
    // nothing more.
    if (finished->isRemovedOnCompletion()) animations_.erase(it);

    // The delegate may add or remove animations of this layer, so no iterator lives past here.
    const auto delegate = finished->delegate();
    if (delegate && announceStart) delegate->animationDidStart(*finished);
    if (delegate) delegate->animationDidStop(*finished, true);
    if (finished->onStop_) finished->onStop_(true);
}

// The entry has already left animations_, so this only stops its timer and announces an end cut
// short.
void CALayer::detachAnimation(RunningAnimation entry) {
    if (entry.timer) entry.timer->invalidate();
    if (!entry.stopped) announceStop(entry.animation, entry.animation->onStop_);
}

std::shared_ptr<CAAnimation> CALayer::animationForKey(const std::string& key) const {
    // Animations added without a key are stored under an empty one, so an empty key would
    // otherwise match the first of them.
    if (key.empty()) return nullptr;
    for (const auto& entry : animations_) {
        if (entry.key == key) return entry.animation;
    }
    return nullptr;
}

std::vector<std::string> CALayer::animationKeys() const {
    std::vector<std::string> keys;
    for (const auto& entry : animations_) {
        if (!entry.key.empty()) keys.push_back(entry.key);
    }
    return keys;
}

void CALayer::removeAnimationForKey(const std::string& key) {
    // Leaves animations without a key alone; removeAllAnimations takes those.
    if (key.empty()) return;
    const auto it = std::find_if(animations_.begin(), animations_.end(), [&](const auto& entry) { return entry.key == key; });
    if (it == animations_.end()) return;
    RunningAnimation entry = std::move(*it);
    animations_.erase(it);
    detachAnimation(std::move(entry));
}

void CALayer::removeAllAnimations() {
    // Empties the list before any entry is detached, so the layer no longer shows these animations
    // while they are being stopped.
    auto removed = std::move(animations_);
    animations_.clear();
    for (auto& entry : removed) detachAnimation(std::move(entry));
}
