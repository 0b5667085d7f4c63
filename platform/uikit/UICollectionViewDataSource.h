#pragma once

#include <memory>
#include <string>

#include "platform/foundation/NSObjCRuntime.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UICollectionReusableView.h"
#include "platform/uikit/UICollectionViewCell.h"

class UICollectionView;

// What a collection view asks for its items: the counts, then a cell for each item that comes into
// view and a view for each header or footer the layout places in view (both usually dequeued).
class UICollectionViewDataSource {
public:
    virtual ~UICollectionViewDataSource() = default;

    virtual NSInteger numberOfSectionsInCollectionView(UICollectionView&) { return 1; }
    virtual NSInteger numberOfItemsInSection(UICollectionView&, NSInteger section) = 0;
    virtual std::shared_ptr<UICollectionViewCell> cellForItemAtIndexPath(UICollectionView&, const NSIndexPath& indexPath) = 0;
    // None: that header or footer shows nothing.
    virtual std::shared_ptr<UICollectionReusableView> viewForSupplementaryElementOfKind(UICollectionView&, const std::string& /*kind*/,
                                                                                       const NSIndexPath& /*indexPath*/) {
        return nullptr;
    }
};
