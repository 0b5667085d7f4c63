/*
 * Marks the layout as stale and asks its collection view, if still alive, for a layout pass.
 */
#include "platform/uikit/UICollectionViewLayout.h"

#include "platform/uikit/UICollectionView.h"

void UICollectionViewLayout::invalidateLayout() {
    valid_ = false;
    if (auto view = collectionView()) view->setNeedsLayout();
}
