#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/CGAffineTransform.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/AssociatedObjects.h"
#include "platform/uikit/CAAnimationValue.h"
#include "platform/uikit/CATransform3D.h"

class CAAnimation;
class CGContext;
class NSTimer;
class UIBezierPath;
class UIImage;
class UIView;

extern const std::string kCAGravityResize;             // "resize"
extern const std::string kCAGravityResizeAspect;       // "resizeAspect"
extern const std::string kCAGravityResizeAspectFill;   // "resizeAspectFill"
extern const std::string kCAGravityCenter;             // "center"
extern const std::string kCAGravityTop;                // "top"
extern const std::string kCAGravityBottom;             // "bottom"
extern const std::string kCAGravityLeft;               // "left"
extern const std::string kCAGravityRight;              // "right"
extern const std::string kCAGravityTopLeft;            // "topLeft"
extern const std::string kCAGravityTopRight;           // "topRight"
extern const std::string kCAGravityBottomLeft;         // "bottomLeft"
extern const std::string kCAGravityBottomRight;        // "bottomRight"

// A rectangle of content in a tree of layers: geometry (bounds, position, anchor point, a 3-D
// transform), looks (background, corners, border, shadow, a contents picture, opacity) and sublayers.
// Every view has one, which draws the view; standalone layers (shape layers, the pieces of a flip) are
// added with addSublayer. Geometry of a view's layer is best changed through the view, though a direct
// change also reaches it.
//
// Rendering draws the tree as it stands (the model values). A perspective or a turn out of the plane is
// drawn flattened (its in-plane part), and a shadow's blur is approximated by soft bands.
class CALayer : public std::enable_shared_from_this<CALayer>, public AssociatedObjects {
public:
    static std::shared_ptr<CALayer> layer() { return std::make_shared<CALayer>(); }
    CALayer() = default;
    virtual ~CALayer();
    CALayer(const CALayer&) = delete;
    CALayer& operator=(const CALayer&) = delete;

    // Geometry.
    CGRect bounds() const { return bounds_; }
    void setBounds(CGRect bounds);
    CGPoint position() const { return position_; }
    void setPosition(CGPoint position);
    CGPoint anchorPoint() const { return anchorPoint_; }
    void setAnchorPoint(CGPoint anchorPoint);   // the position stays, so the frame moves
    const CATransform3D& transform() const { return transform_; }
    void setTransform(const CATransform3D& transform);
    CGAffineTransform affineTransform() const;
    void setAffineTransform(const CGAffineTransform& transform);
    CGRect frame() const;
    void setFrame(CGRect frame);

    // Looks.
    CGFloat opacity() const { return opacity_; }
    void setOpacity(CGFloat opacity);
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    bool masksToBounds() const { return masksToBounds_; }
    void setMasksToBounds(bool masks) { change(masksToBounds_, masks); }
    const std::shared_ptr<UIColor>& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::shared_ptr<UIColor> color);
    CGFloat cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(CGFloat radius) { change(cornerRadius_, radius); }
    CGFloat borderWidth() const { return borderWidth_; }
    void setBorderWidth(CGFloat width) { change(borderWidth_, width); }
    const std::shared_ptr<UIColor>& borderColor() const { return borderColor_; }   // opaque black by default
    void setBorderColor(std::shared_ptr<UIColor> color) { change(borderColor_, std::move(color)); }
    const std::shared_ptr<UIColor>& shadowColor() const { return shadowColor_; }   // opaque black by default
    void setShadowColor(std::shared_ptr<UIColor> color) { change(shadowColor_, std::move(color)); }
    CGFloat shadowOpacity() const { return shadowOpacity_; }                        // 0: no shadow
    void setShadowOpacity(CGFloat opacity) { change(shadowOpacity_, opacity); }
    CGSize shadowOffset() const { return shadowOffset_; }                           // (0, -3) by default
    void setShadowOffset(CGSize offset) { change(shadowOffset_, offset); }
    CGFloat shadowRadius() const { return shadowRadius_; }                          // 3 by default
    void setShadowRadius(CGFloat radius) { change(shadowRadius_, radius); }
    // Without a path the shadow follows the (rounded) bounds of a layer that has a background or contents.
    const std::shared_ptr<UIBezierPath>& shadowPath() const { return shadowPath_; }
    void setShadowPath(std::shared_ptr<UIBezierPath> path) { change(shadowPath_, std::move(path)); }
    const std::shared_ptr<UIImage>& contents() const { return contents_; }
    void setContents(std::shared_ptr<UIImage> contents) { change(contents_, std::move(contents)); }
    const std::string& contentsGravity() const { return contentsGravity_; }
    void setContentsGravity(std::string gravity) { change(contentsGravity_, std::move(gravity)); }
    // Pixels of the contents per point.
    CGFloat contentsScale() const { return contentsScale_; }
    void setContentsScale(CGFloat scale) { change(contentsScale_, scale > 0 ? scale : 1); }
    const std::string& name() const { return name_; }
    void setName(std::string name) { change(name_, std::move(name)); }

    // Tree. The sublayer list is a copy.
    std::shared_ptr<CALayer> superlayer() const { return superlayer_.lock(); }
    std::vector<std::shared_ptr<CALayer>> sublayers() const { return sublayers_; }
    void addSublayer(const std::shared_ptr<CALayer>& layer);
    void insertSublayer(const std::shared_ptr<CALayer>& layer, size_t index);
    void insertSublayerBelow(const std::shared_ptr<CALayer>& layer, const std::shared_ptr<CALayer>& sibling);
    void insertSublayerAbove(const std::shared_ptr<CALayer>& layer, const std::shared_ptr<CALayer>& sibling);
    void removeFromSuperlayer();
    // The view this layer draws, or null for a standalone layer.
    UIView* owningView() const { return view_; }

    // Drawing: the layer's own content between its contents picture and its sublayers, in bounds
    // coordinates. A view's layer draws its view (drawRect); subclasses draw their shapes.
    void setNeedsDisplay();
    virtual void drawInContext(CGContext& context);
    // This layer and its sublayers, in the layer's coordinates with the bounds' origin at the
    // context's origin: its own position and transform are left out, and it is drawn even when hidden
    // (a hidden window can still be pictured); its opacity applies.
    //
    // A layer of the tree that covers this one's bounds hides all drawn before it, which is then not
    // drawn (not even what reaches past those bounds). It covers when it paints every point of them
    // opaque: shown, at full opacity, a background colour of full alpha (no pattern) without rounded
    // corners, placed so that its bounds hold all of this layer's, with no layer between them
    // translucent or clipping any of it away. Only the front-most such layer counts.
    void renderInContext(CGContext& context);

    // How many changes anything drawn has seen in the program: a layer's geometry, looks or tree, or
    // a view marked for layout or display. Main thread only.
    static uint64_t changeCount() { return changeCount_; }
    // Whether this layer or a layer it draws changed after changeCount() read `count`: a sublayer
    // added or removed counts as a change of this layer; a hidden or transparent layer, and all that
    // lies under it, is not drawn, so only its being hidden or shown again counts. Nor is what lies
    // under a layer covering this one (see renderInContext): it counts no change, while the cover, what
    // lies over it and the layers holding it count theirs (any of them may uncover it). Something that
    // shows a tree draws a new frame only when this says so. Main thread only.
    bool changedSince(uint64_t count) const;

    // Animations, by key. A new animation under a key that is taken replaces the old one, whose
    // delegate hears it stop with NO (on the next turn of the main queue, as does any removal before the
    // end). An animation without key is kept but never listed.
    void addAnimation(const std::shared_ptr<CAAnimation>& animation, const std::string& key);
    std::shared_ptr<CAAnimation> animationForKey(const std::string& key) const;
    std::vector<std::string> animationKeys() const;   // in the order they were added
    void removeAnimationForKey(const std::string& key);
    void removeAllAnimations();

protected:
    void noteChange() { changedAt_ = ++changeCount_; }
    template <class T, class V>
    void change(T& field, V&& value) {
        if (field == value) return;
        field = std::forward<V>(value);
        noteChange();
    }

private:
    friend class UIView;
    struct RunningAnimation {
        std::string key;
        std::shared_ptr<CAAnimation> animation;
        std::shared_ptr<NSTimer> timer;
        bool started = false;
        bool stopped = false;
    };

    void propertyWillChange(const char* key, CAAnimationValue from, CAAnimationValue to);
    void animationDidStartRunning(const CAAnimation* animation);
    void animationDidReachEnd(const CAAnimation* animation);
    void detachAnimation(RunningAnimation entry);
    // The layers from a sublayer of this one down to the front-most layer that covers this one's
    // bounds (see renderInContext), the cover last; empty when none does.
    using CoverPath = std::vector<const CALayer*>;
    CoverPath coverPath() const;
    // Searches this layer's tree, front-most layer first, for a cover of `rootBounds` (in the root's
    // space, into which `toRoot` maps this layer's bounds), adding the way to it to `path`.
    bool findCover(const CGAffineTransform& toRoot, CGRect rootBounds, CoverPath& path) const;
    // Maps this layer's bounds into its superlayer's, as it is drawn there.
    CGAffineTransform toSuperlayer() const;
    // Whether this layer's bounds, mapped by `toRoot`, hold all of `area`.
    bool spans(const CGAffineTransform& toRoot, CGRect area) const;
    // changedSince; `covered` leads from a sublayer down to the cover, and what is drawn before it
    // is not looked at.
    bool changedInFront(uint64_t count, std::span<const CALayer* const> covered) const;
    void renderTree(CGContext& context, std::span<const CALayer* const> covered);
    void renderBody(CGContext& context, std::span<const CALayer* const> covered);
    void renderContent(CGContext& context, std::span<const CALayer* const> covered);

    CGRect bounds_;
    CGPoint position_;
    CGPoint anchorPoint_{0.5, 0.5};
    CATransform3D transform_;
    CGFloat opacity_ = 1;
    bool hidden_ = false;
    bool masksToBounds_ = false;
    std::shared_ptr<UIColor> backgroundColor_;
    CGFloat cornerRadius_ = 0;
    CGFloat borderWidth_ = 0;
    std::shared_ptr<UIColor> borderColor_ = UIColor::blackColor();
    std::shared_ptr<UIColor> shadowColor_ = UIColor::blackColor();
    CGFloat shadowOpacity_ = 0;
    CGSize shadowOffset_{0, -3};
    CGFloat shadowRadius_ = 3;
    std::shared_ptr<UIBezierPath> shadowPath_;
    std::shared_ptr<UIImage> contents_;
    std::string contentsGravity_ = "resize";
    CGFloat contentsScale_ = 1;
    std::string name_;
    std::weak_ptr<CALayer> superlayer_;
    std::vector<std::shared_ptr<CALayer>> sublayers_;
    UIView* view_ = nullptr;   // set by the view that owns this layer, cleared when it goes
    std::vector<RunningAnimation> animations_;
    uint64_t changedAt_ = 0;      // changeCount() at this layer's last change
    uint64_t visibilityAt_ = 0;   // the same for its last change of hidden or opacity
    static inline uint64_t changeCount_ = 0;
};
