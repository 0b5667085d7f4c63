/*
 * Computes dot positions and brings a row of image views in line with the current page. The row's
 * own subviews are the only state, so a caller changes the number of dots by emptying the row
 * first.
 */
#include "KZLibraries/KZPageControlDots.h"

#include <cmath>

#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIImageView.h"

CGRect KZPageControlDots::dotFrame(CGSize rowSize, NSInteger count, NSInteger page) {
    // The last dot has no gap after it: 3 dots take 16 * 3 - 8 = 40 points. In a row 100 wide,
    // left is 30 and page 2 starts at 62.
    const CGFloat rowWidth = kDotSpacing * static_cast<CGFloat>(count) - (kDotSpacing - kDotSize);
    const CGFloat left = std::ceil((rowSize.width - rowWidth) / 2);
    const CGFloat top = std::ceil((rowSize.height - kDotSize) / 2);
    return CGRectMake(left + kDotSpacing * static_cast<CGFloat>(page), top, kDotSize, kDotSize);
}

void KZPageControlDots::changePageControlForIndex(UIView& row, NSInteger count, NSInteger current,
                                                  const std::shared_ptr<UIImage>& currentImage,
                                                  const std::shared_ptr<UIImage>& inactiveImage) {
    const CGSize rowSize = row.bounds().size;
    const auto dots = row.subviews();
    // Any subview counts as dots already made, so the row must start out empty.
    if (dots.empty()) {
        for (NSInteger page = 0; page < count; ++page) {
            auto dot = make<UIImageView>(&UIImageView::initWithFrame, dotFrame(rowSize, count, page));
            dot->setTag(page);
            dot->setImage(page == current ? currentImage : inactiveImage);
            dot->layer()->setCornerRadius(kDotSize / 2);
            dot->setClipsToBounds(true);
            row.addSubview(dot);
        }
        return;
    }
    for (const auto& view : dots) {
        auto dot = std::dynamic_pointer_cast<UIImageView>(view);
        if (!dot) continue;
        const NSInteger page = dot->tag();
        dot->setFrame(dotFrame(rowSize, count, page));
        dot->setImage(page == current ? currentImage : inactiveImage);
    }
}
