#pragma once

#include "platform/foundation/NSObjCRuntime.h"

class FilterView_iPhone;

// Hears how the filter panel closed.
class FilterViewDelegate_iPhone {
public:
    virtual ~FilterViewDelegate_iPhone() = default;

    // Closed with a changed choice: the category and filter word now chosen.
    virtual void didSelectWithCategoryIndex(FilterView_iPhone& /*filterView*/, NSInteger /*categoryIndex*/,
                                            NSInteger /*filterIndex*/) {}
    // Closed with the choice as it was.
    virtual void filterViewDidDismiss(FilterView_iPhone& /*filterView*/) {}
};
