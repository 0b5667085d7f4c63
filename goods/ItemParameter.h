#pragma once

#include "platform/foundation/NSObjCRuntime.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/UIEdgeInsets.h"

// The flow layout settings of a coupon strip's grid, one set for each of its forms.
struct ItemParameter {
    double minimumInteritemSpacing = 0;
    double minimumLineSpacing = 0;
    UIEdgeInsets sectionInset;
    CGSize itemSize;
    // Never set: the grid keeps the layout's own direction (vertical).
    NSInteger scrollDirection = 0;
};
