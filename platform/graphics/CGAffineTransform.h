#pragma once

#include "platform/graphics/CGGeometry.h"

// The phone's 2-D affine transform: a point (x, y) goes to (a·x + c·y + tx, b·x + d·y + ty).
// CGAffineTransformConcat(t1, t2) applies t1 first, then t2; the Translate/Scale/Rotate forms put the
// new step before the given transform, as the phone does.
struct CGAffineTransform {
    CGFloat a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    friend bool operator==(const CGAffineTransform&, const CGAffineTransform&) = default;
};

inline constexpr CGAffineTransform CGAffineTransformIdentity{};

inline CGAffineTransform CGAffineTransformMake(CGFloat a, CGFloat b, CGFloat c, CGFloat d, CGFloat tx, CGFloat ty) {
    return {a, b, c, d, tx, ty};
}
inline CGAffineTransform CGAffineTransformMakeTranslation(CGFloat tx, CGFloat ty) { return {1, 0, 0, 1, tx, ty}; }
inline CGAffineTransform CGAffineTransformMakeScale(CGFloat sx, CGFloat sy) { return {sx, 0, 0, sy, 0, 0}; }
CGAffineTransform CGAffineTransformMakeRotation(CGFloat angle);   // radians; positive turns x toward y

CGAffineTransform CGAffineTransformConcat(const CGAffineTransform& t1, const CGAffineTransform& t2);
CGAffineTransform CGAffineTransformTranslate(const CGAffineTransform& t, CGFloat tx, CGFloat ty);
CGAffineTransform CGAffineTransformScale(const CGAffineTransform& t, CGFloat sx, CGFloat sy);
CGAffineTransform CGAffineTransformRotate(const CGAffineTransform& t, CGFloat angle);
CGAffineTransform CGAffineTransformInvert(const CGAffineTransform& t);   // a singular transform comes back unchanged

inline bool CGAffineTransformIsIdentity(const CGAffineTransform& t) { return t == CGAffineTransformIdentity; }
inline bool CGAffineTransformEqualToTransform(const CGAffineTransform& t1, const CGAffineTransform& t2) { return t1 == t2; }

CGPoint CGPointApplyAffineTransform(CGPoint point, const CGAffineTransform& t);
CGSize CGSizeApplyAffineTransform(CGSize size, const CGAffineTransform& t);   // no translation
CGRect CGRectApplyAffineTransform(CGRect rect, const CGAffineTransform& t);   // bounding box of the corners
