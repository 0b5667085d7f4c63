/*
 * Keeps the index as an unsigned associated value under its own key, apart from the view's
 * ordinary tag.
 */
#include "KZLibraries/Additions/UIView+KZWaterfallViewController.h"

#include "platform/foundation/Value.h"
#include "platform/uikit/UIView.h"

namespace KZLibraries {

NSUInteger waterfallItemTag(const UIView& view) {
    return view.associatedValue(kWaterfallItemTagKey).unsignedIntegerValue();
}

void setWaterfallItemTag(UIView& view, NSUInteger tag) { view.setAssociatedValue(kWaterfallItemTagKey, Value(tag)); }

}  // namespace KZLibraries
