#pragma once

#include "platform/graphics/CGGeometry.h"

// What every full-screen overlay answers: showing, dismissing and following the keyboard and the
// interface orientation. isVisible is optional; an overlay that does not answer counts as hidden.
class KZMaskViewProtocol {
public:
    virtual ~KZMaskViewProtocol() = default;
    virtual void show() = 0;
    virtual void dismiss() = 0;
    // The centre the content should take and the angle (radians) that turns it with the interface.
    virtual void onPositionChanged(CGPoint point, double rotateAngle) = 0;
    virtual bool isVisible() const { return false; }
};
