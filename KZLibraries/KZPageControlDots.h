#pragma once

#include <memory>

#include "platform/foundation/NSObjCRuntime.h"
#include "platform/graphics/CGGeometry.h"

class UIImage;
class UIView;

// The row of page dots that the banner and the page control both show: dots 8 points wide and 16
// apart, centred in the row, one image view per page tagged with its page, rounded to circles.
class KZPageControlDots {
public:
    static constexpr CGFloat kDotSize = 8;
    static constexpr CGFloat kDotSpacing = 16;

    // Where the dot of a page lies in a row of that size holding count dots.
    static CGRect dotFrame(CGSize rowSize, NSInteger count, NSInteger page);

    // Shows page `current` of count in the row: the first time the dots are made (the current image
    // for that page, the inactive one for the others); afterwards the row's existing dots, known by
    // their tags, are moved to their places and given their images.
    static void changePageControlForIndex(UIView& row, NSInteger count, NSInteger current,
                                          const std::shared_ptr<UIImage>& currentImage,
                                          const std::shared_ptr<UIImage>& inactiveImage);
};
