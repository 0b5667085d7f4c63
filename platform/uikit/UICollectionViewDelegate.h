#pragma once

#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIScrollViewDelegate.h"

class UICollectionView;

// What a collection view tells its delegate, besides the scroll view's calls. Shared virtually, so
// that one object may serve a table and a collection view.
class UICollectionViewDelegate : public virtual UIScrollViewDelegate {
public:
    virtual bool shouldSelectItemAtIndexPath(UICollectionView&, const NSIndexPath& /*indexPath*/) { return true; }
    virtual void didSelectItemAtIndexPath(UICollectionView&, const NSIndexPath& /*indexPath*/) {}
    virtual void didDeselectItemAtIndexPath(UICollectionView&, const NSIndexPath& /*indexPath*/) {}
};
