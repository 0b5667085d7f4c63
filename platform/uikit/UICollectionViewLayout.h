#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/CGGeometry.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UICollectionViewLayoutAttributes.h"

class UICollectionView;

// Places a collection view's items and supplementary views. The collection view asks for a fresh
// prepareLayout once the layout has been invalidated (by a reload, a change of its settings or of the
// view's width), then reads the content size and the attributes in view.
class UICollectionViewLayout {
public:
    virtual ~UICollectionViewLayout() = default;

    std::shared_ptr<UICollectionView> collectionView() const { return collectionView_.lock(); }

    virtual void prepareLayout() {}
    virtual CGSize collectionViewContentSize() const = 0;
    virtual std::vector<std::shared_ptr<UICollectionViewLayoutAttributes>> layoutAttributesForElementsInRect(CGRect rect) const = 0;
    virtual std::shared_ptr<UICollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(const NSIndexPath& indexPath) const = 0;
    virtual std::shared_ptr<UICollectionViewLayoutAttributes> layoutAttributesForSupplementaryViewOfKind(
        const std::string& /*kind*/, const NSIndexPath& /*indexPath*/) const {
        return nullptr;
    }

    void invalidateLayout();
    bool isValid() const { return valid_; }

private:
    friend class UICollectionView;
    std::weak_ptr<UICollectionView> collectionView_;
    bool valid_ = false;
};
