#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/UIEdgeInsets.h"
#include "platform/uikit/UICollectionViewLayout.h"

extern const std::string UICollectionElementKindSectionHeader;   // "UICollectionElementKindSectionHeader"
extern const std::string UICollectionElementKindSectionFooter;   // "UICollectionElementKindSectionFooter"

enum class UICollectionViewScrollDirection : int { Vertical = 0, Horizontal = 1 };

// Items in lines: vertically scrolling, each line fills the width left to right and lines go down;
// horizontally, each column fills the height top to bottom and columns go right. Per section: the
// header (as wide as the view, the reference size's height high; across, its width wide), the section
// inset around the items, then the footer; a section without items has only its header and footer.
// Items follow each other minimumInteritemSpacing apart; a line takes as many as fit and spreads the
// spare room evenly between them (a lone item is centred), except the section's last line, which keeps
// the minimum spacing from the start; lines are minimumLineSpacing apart, each as deep as its largest
// item, which are centred in it. The delegate (a UICollectionViewDelegateFlowLayout) may answer each
// size, inset and spacing per item or section.
class UICollectionViewFlowLayout : public UICollectionViewLayout {
public:
    CGSize itemSize() const { return itemSize_; }
    void setItemSize(CGSize size);
    CGFloat minimumLineSpacing() const { return minimumLineSpacing_; }
    void setMinimumLineSpacing(CGFloat spacing);
    CGFloat minimumInteritemSpacing() const { return minimumInteritemSpacing_; }
    void setMinimumInteritemSpacing(CGFloat spacing);
    UIEdgeInsets sectionInset() const { return sectionInset_; }
    void setSectionInset(UIEdgeInsets inset);
    CGSize headerReferenceSize() const { return headerReferenceSize_; }
    void setHeaderReferenceSize(CGSize size);
    CGSize footerReferenceSize() const { return footerReferenceSize_; }
    void setFooterReferenceSize(CGSize size);
    UICollectionViewScrollDirection scrollDirection() const { return scrollDirection_; }
    void setScrollDirection(UICollectionViewScrollDirection direction);

    void prepareLayout() override;
    CGSize collectionViewContentSize() const override { return contentSize_; }
    std::vector<std::shared_ptr<UICollectionViewLayoutAttributes>> layoutAttributesForElementsInRect(CGRect rect) const override;
    std::shared_ptr<UICollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(const NSIndexPath& indexPath) const override;
    std::shared_ptr<UICollectionViewLayoutAttributes> layoutAttributesForSupplementaryViewOfKind(
        const std::string& kind, const NSIndexPath& indexPath) const override;

private:
    struct Section {
        std::shared_ptr<UICollectionViewLayoutAttributes> header;
        std::shared_ptr<UICollectionViewLayoutAttributes> footer;
        std::vector<std::shared_ptr<UICollectionViewLayoutAttributes>> items;
    };

    CGSize itemSize_{50, 50};
    CGFloat minimumLineSpacing_ = 10;
    CGFloat minimumInteritemSpacing_ = 10;
    UIEdgeInsets sectionInset_;
    CGSize headerReferenceSize_;
    CGSize footerReferenceSize_;
    UICollectionViewScrollDirection scrollDirection_ = UICollectionViewScrollDirection::Vertical;

    std::vector<Section> sections_;
    CGSize contentSize_;
};
