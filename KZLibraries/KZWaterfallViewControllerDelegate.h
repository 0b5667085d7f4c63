#pragma once

#include <memory>
#include <optional>

#include "platform/foundation/NSObjCRuntime.h"
#include "platform/graphics/CGGeometry.h"

class KZWaterfallViewController;
class UIView;

// What a waterfall asks of its delegate and tells it. Every operation is optional; the waterfall asks
// before each use.
class KZWaterfallViewControllerDelegate {
public:
    virtual ~KZWaterfallViewControllerDelegate() = default;

    // The item count; without an answer nothing is shown.
    virtual std::optional<NSInteger> numberOfItemsInWaterfallView(KZWaterfallViewController&) { return std::nullopt; }
    // A new item view for the index, at its final size (the waterfall gives it its place).
    virtual std::shared_ptr<UIView> viewAtIndex(KZWaterfallViewController&, NSInteger /*index*/) { return nullptr; }
    // The space between items and to the edges; 10 without an answer or for a negative one.
    virtual std::optional<CGFloat> spacingWidthInWaterfallView(KZWaterfallViewController&) { return std::nullopt; }

    // The scroll view scrolled, or a drag was released. A delegate that switches on refresh or
    // show-more on the scroll view calls detectScrolling and detectDragging from here.
    virtual void waterfallViewDidScroll(KZWaterfallViewController&) {}
    virtual void waterfallViewDidEndDragging(KZWaterfallViewController&) {}

    // Reload the first page; load the next one.
    virtual void waterfallViewDidRefresh(KZWaterfallViewController&) {}
    virtual void waterfallViewDidShowMore(KZWaterfallViewController&) {}
    // YES while a load runs. Without an answer the waterfall reports loading, so refresh and show-more
    // never start.
    virtual std::optional<bool> waterfallViewIsLoading(KZWaterfallViewController&) { return std::nullopt; }
};
