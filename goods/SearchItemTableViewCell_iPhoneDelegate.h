#pragma once

#include "platform/foundation/NSObjCRuntime.h"

class SearchItemTableViewCell_iPhone;

// Hears which word of a word-button row was tapped.
class SearchItemTableViewCell_iPhoneDelegate {
public:
    virtual ~SearchItemTableViewCell_iPhoneDelegate() = default;

    // The position of the tapped word in the row's words, whether or not it is the selected one.
    virtual void didSelectCellWithIndex(SearchItemTableViewCell_iPhone& /*cell*/, NSInteger /*index*/) {}
};
