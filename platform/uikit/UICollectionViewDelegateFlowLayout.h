/*
 * Lets a delegate vary a flow layout's measures by section and by item. UICollectionViewFlowLayout
 * asks during prepareLayout, and only when the collection view's delegate is of this type; nullopt
 * means no answer, while a zero is an answer and is used.
 */
#pragma once

#include <optional>

#include "platform/graphics/UIEdgeInsets.h"
#include "platform/uikit/UICollectionViewDelegate.h"

class UICollectionViewLayout;

// A collection view delegate's answers for a flow layout; each question not answered takes the
// layout's own setting.
class UICollectionViewDelegateFlowLayout : public UICollectionViewDelegate {
public:
    // Asked for every item on each prepare, in view or not.
    virtual std::optional<CGSize> sizeForItemAtIndexPath(UICollectionView&, UICollectionViewLayout&, const NSIndexPath& /*indexPath*/) {
        return std::nullopt;
    }
    virtual std::optional<UIEdgeInsets> insetForSectionAtIndex(UICollectionView&, UICollectionViewLayout&, NSInteger /*section*/) {
        return std::nullopt;
    }
    // Used as the exact distance between lines.
    virtual std::optional<CGFloat> minimumLineSpacingForSectionAtIndex(UICollectionView&, UICollectionViewLayout&, NSInteger /*section*/) {
        return std::nullopt;
    }
    virtual std::optional<CGFloat> minimumInteritemSpacingForSectionAtIndex(UICollectionView&, UICollectionViewLayout&,
                                                                             NSInteger /*section*/) {
        return std::nullopt;
    }
    // Only the measure along the scroll direction counts; the view's extent replaces the other.
    virtual std::optional<CGSize> referenceSizeForHeaderInSection(UICollectionView&, UICollectionViewLayout&, NSInteger /*section*/) {
        return std::nullopt;
    }
    virtual std::optional<CGSize> referenceSizeForFooterInSection(UICollectionView&, UICollectionViewLayout&, NSInteger /*section*/) {
        return std::nullopt;
    }
};
