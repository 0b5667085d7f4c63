#pragma once

#include <string>

#include "platform/foundation/NSObjCRuntime.h"

class UIView;

// The item index of a waterfall's item view, kept with the view.
namespace KZLibraries {

inline const std::string kWaterfallItemTagKey = "waterfallItemTagKey";

// 0 for a view that never had one.
NSUInteger waterfallItemTag(const UIView& view);
void setWaterfallItemTag(UIView& view, NSUInteger tag);

}  // namespace KZLibraries
