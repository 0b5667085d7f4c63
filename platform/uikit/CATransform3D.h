#pragma once

#include "platform/graphics/CGAffineTransform.h"

// A layer's 4 × 4 transform, as the phone keeps it: points are row vectors (x, y, z, 1) multiplied on
// the left, so m41, m42 and m43 translate and m34 gives perspective. CATransform3DConcat(a, b) applies
// a first, then b; the Translate/Scale/Rotate forms put the new step before the given transform.
struct CATransform3D {
    CGFloat m11 = 1, m12 = 0, m13 = 0, m14 = 0;
    CGFloat m21 = 0, m22 = 1, m23 = 0, m24 = 0;
    CGFloat m31 = 0, m32 = 0, m33 = 1, m34 = 0;
    CGFloat m41 = 0, m42 = 0, m43 = 0, m44 = 1;
    friend bool operator==(const CATransform3D&, const CATransform3D&) = default;
};

inline constexpr CATransform3D CATransform3DIdentity{};

inline bool CATransform3DIsIdentity(const CATransform3D& t) { return t == CATransform3DIdentity; }
inline bool CATransform3DEqualToTransform(const CATransform3D& a, const CATransform3D& b) { return a == b; }

CATransform3D CATransform3DMakeTranslation(CGFloat tx, CGFloat ty, CGFloat tz);
CATransform3D CATransform3DMakeScale(CGFloat sx, CGFloat sy, CGFloat sz);
// Turns by angle radians around the axis (x, y, z); a zero axis gives the identity.
CATransform3D CATransform3DMakeRotation(CGFloat angle, CGFloat x, CGFloat y, CGFloat z);
CATransform3D CATransform3DConcat(const CATransform3D& a, const CATransform3D& b);
CATransform3D CATransform3DTranslate(const CATransform3D& t, CGFloat tx, CGFloat ty, CGFloat tz);
CATransform3D CATransform3DScale(const CATransform3D& t, CGFloat sx, CGFloat sy, CGFloat sz);
CATransform3D CATransform3DRotate(const CATransform3D& t, CGFloat angle, CGFloat x, CGFloat y, CGFloat z);

CATransform3D CATransform3DMakeAffineTransform(const CGAffineTransform& t);
// Whether the transform maps the plane z = 0 onto itself without perspective.
bool CATransform3DIsAffine(const CATransform3D& t);
// The part that acts in the plane: what a flat picture of the layer shows, perspective left out.
CGAffineTransform CATransform3DGetAffineTransform(const CATransform3D& t);
