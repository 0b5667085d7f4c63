#pragma once

#include "platform/graphics/CGGeometry.h"

class KZViewUtils {
public:
    // The on-screen keyboard's height, 0 when none is shown: the keyboard lives in the first window that
    // is of a window subclass, as a direct subview.
    static CGFloat visibleKeyboardHeight();
};
