/*
 * Places items in lines that fill up and follow each other, section by section, with an optional
 * header and footer around each section's items. prepareLayout does all the measuring and stores
 * finished attributes in sections_ and the total in contentSize_; the lookups below only read what
 * it stored. Each setter therefore invalidates the layout, since stored frames don't follow a
 * changed setting until the next prepare.
 */
#include "platform/uikit/UICollectionViewFlowLayout.h"

#include <algorithm>

#include "platform/uikit/UICollectionView.h"
#include "platform/uikit/UICollectionViewDelegateFlowLayout.h"

const std::string UICollectionElementKindSectionHeader = "UICollectionElementKindSectionHeader";
const std::string UICollectionElementKindSectionFooter = "UICollectionElementKindSectionFooter";

void UICollectionViewFlowLayout::setItemSize(CGSize size) {
    itemSize_ = size;
    invalidateLayout();
}

void UICollectionViewFlowLayout::setMinimumLineSpacing(CGFloat spacing) {
    minimumLineSpacing_ = spacing;
    invalidateLayout();
}

void UICollectionViewFlowLayout::setMinimumInteritemSpacing(CGFloat spacing) {
    minimumInteritemSpacing_ = spacing;
    invalidateLayout();
}

void UICollectionViewFlowLayout::setSectionInset(UIEdgeInsets inset) {
    sectionInset_ = inset;
    invalidateLayout();
}

void UICollectionViewFlowLayout::setHeaderReferenceSize(CGSize size) {
    headerReferenceSize_ = size;
    invalidateLayout();
}

void UICollectionViewFlowLayout::setFooterReferenceSize(CGSize size) {
    footerReferenceSize_ = size;
    invalidateLayout();
}

void UICollectionViewFlowLayout::setScrollDirection(UICollectionViewScrollDirection direction) {
    scrollDirection_ = direction;
    invalidateLayout();
}

namespace {

// The flow is worked out along "across" (the way a line fills: x when scrolling vertically) and
// "along" (the way lines follow each other), then turned into frames.
struct Flow {
    bool vertical;
    // Only the position is swapped, never the size: across 10 and along 200 give x 10, y 200 when
    // vertical, and x 200, y 10 when horizontal.
    CGRect frame(CGFloat across, CGFloat along, CGSize size) const {
        return vertical ? CGRectMake(across, along, size.width, size.height) : CGRectMake(along, across, size.width, size.height);
    }
    CGFloat acrossOf(CGSize size) const { return vertical ? size.width : size.height; }
    CGFloat alongOf(CGSize size) const { return vertical ? size.height : size.width; }
};

}  // namespace

void UICollectionViewFlowLayout::prepareLayout() {
    // Cleared before the view is checked, so a layout without a collection view reports no
    // elements and a zero size.
    sections_.clear();
    contentSize_ = CGSizeZero;
    const auto view = collectionView();
    if (!view) return;
    // Null when the delegate is missing or of another type; every question below then falls back
    // to the layout's own setting.
    const auto d = std::dynamic_pointer_cast<UICollectionViewDelegateFlowLayout>(view->delegate());
    const Flow flow{scrollDirection_ == UICollectionViewScrollDirection::Vertical};
    const CGSize bounds = view->bounds().size;
    const CGFloat extent = flow.acrossOf(bounds);
    CGFloat along = 0;

    const NSInteger sectionCount = view->numberOfSections();
    for (NSInteger s = 0; s < sectionCount; ++s) {
        Section section;
        const UIEdgeInsets inset = (d ? d->insetForSectionAtIndex(*view, *this, s) : std::nullopt).value_or(sectionInset_);
        const CGFloat lineSpacing = (d ? d->minimumLineSpacingForSectionAtIndex(*view, *this, s) : std::nullopt).value_or(minimumLineSpacing_);
        const CGFloat itemSpacing =
            (d ? d->minimumInteritemSpacingForSectionAtIndex(*view, *this, s) : std::nullopt).value_or(minimumInteritemSpacing_);
        const CGSize header = (d ? d->referenceSizeForHeaderInSection(*view, *this, s) : std::nullopt).value_or(headerReferenceSize_);
        const CGSize footer = (d ? d->referenceSizeForFooterInSection(*view, *this, s) : std::nullopt).value_or(footerReferenceSize_);

        // A header with no length along the scroll direction gets no attributes at all, so looking
        // it up gives null.
        if (flow.alongOf(header) > 0) {
            section.header = std::make_shared<UICollectionViewLayoutAttributes>(UICollectionElementCategory::SupplementaryView,
                                                                                NSIndexPath(0, s), UICollectionElementKindSectionHeader);
            section.header->setFrame(flow.frame(0, along, flow.vertical ? CGSizeMake(extent, header.height)
                                                                        : CGSizeMake(header.width, extent)));
            along += flow.alongOf(header);
        }

        const NSInteger count = view->numberOfItemsInSection(s);
        // An empty section adds neither its insets nor any lines, only its header and footer.
        if (count > 0) {
            const CGFloat start = flow.vertical ? inset.left : inset.top;
            const CGFloat room = extent - start - (flow.vertical ? inset.right : inset.bottom);
            along += flow.vertical ? inset.top : inset.left;
            std::vector<CGSize> sizes;
            for (NSInteger i = 0; i < count; ++i) {
                // Sizes are gathered before lines are broken, because breaking looks one item
                // ahead; this way the delegate is asked once per item.
                sizes.push_back((d ? d->sizeForItemAtIndexPath(*view, *this, NSIndexPath(i, s)) : std::nullopt).value_or(itemSize_));
            }
            NSInteger first = 0;
            while (first < count) {
                // As many as fit on this line (at least one).
                NSInteger last = first;
                // The first item is taken without a check, so one wider than the room still gets a
                // line and the outer loop always moves on.
                CGFloat used = flow.acrossOf(sizes[static_cast<size_t>(first)]);
                // With room 300, items 90 wide and spacing 10, the line grows 90, 190, 290; a
                // fourth item would need 390, so three fit. The tiny tolerance keeps rounding in
                // the sums from pushing out an item that fits exactly.
                while (last + 1 < count && used + itemSpacing + flow.acrossOf(sizes[static_cast<size_t>(last + 1)]) <= room + 1e-9) {
                    ++last;
                    used += itemSpacing + flow.acrossOf(sizes[static_cast<size_t>(last)]);
                }
                const NSInteger n = last - first + 1;
                CGFloat depth = 0, itemsOnly = 0;
                for (NSInteger i = first; i <= last; ++i) {
                    depth = std::max(depth, flow.alongOf(sizes[static_cast<size_t>(i)]));
                    itemsOnly += flow.acrossOf(sizes[static_cast<size_t>(i)]);
                }
                // The section's last line, which may be its only one, is not stretched: it begins
                // at the inset and keeps the plain item spacing.
                const bool lastLine = last == count - 1;
                CGFloat position = start, gap = itemSpacing;
                // A lone item on an earlier line is centred, which also keeps n - 1 from being a
                // zero divisor below.
                if (!lastLine && n == 1) {
                    position = start + (room - itemsOnly) / 2;
                } else if (!lastLine) {
                    // Spreads the items from edge to edge: three of 90 in a room of 300 leave 30,
                    // so each of the two gaps is 15 instead of 10.
                    gap = (room - itemsOnly) / static_cast<CGFloat>(n - 1);
                }
                for (NSInteger i = first; i <= last; ++i) {
                    const CGSize size = sizes[static_cast<size_t>(i)];
                    auto item = std::make_shared<UICollectionViewLayoutAttributes>(UICollectionElementCategory::Cell, NSIndexPath(i, s));
                    item->setFrame(flow.frame(position, along + (depth - flow.alongOf(size)) / 2, size));
                    section.items.push_back(std::move(item));
                    position += flow.acrossOf(size) + gap;
                }
                along += depth;
                first = last + 1;
                // Line spacing goes only between lines; after the last one comes just the inset.
                if (first < count) along += lineSpacing;
            }
            along += flow.vertical ? inset.bottom : inset.right;
        }

        if (flow.alongOf(footer) > 0) {
            section.footer = std::make_shared<UICollectionViewLayoutAttributes>(UICollectionElementCategory::SupplementaryView,
                                                                                NSIndexPath(0, s), UICollectionElementKindSectionFooter);
            section.footer->setFrame(flow.frame(0, along, flow.vertical ? CGSizeMake(extent, footer.height)
                                                                        : CGSizeMake(footer.width, extent)));
            along += flow.alongOf(footer);
        }
        // Sections without elements are stored too, because the lookups use the section number as
        // the index here.
        sections_.push_back(std::move(section));
    }
    // Across the scroll direction the content is exactly as large as the view, whatever the items'
    // widths.
    contentSize_ = flow.vertical ? CGSizeMake(extent, along) : CGSizeMake(along, extent);
}

// Tests every element in turn, so the cost grows with the whole content, not with the rect.
// Results come in section order: header, items, footer.
std::vector<std::shared_ptr<UICollectionViewLayoutAttributes>> UICollectionViewFlowLayout::layoutAttributesForElementsInRect(CGRect rect) const {
    std::vector<std::shared_ptr<UICollectionViewLayoutAttributes>> found;
    auto take = [&](const std::shared_ptr<UICollectionViewLayoutAttributes>& attributes) {
        if (attributes && CGRectIntersectsRect(attributes->frame(), rect)) found.push_back(attributes);
    };
    for (const auto& section : sections_) {
        take(section.header);
        for (const auto& item : section.items) take(item);
        take(section.footer);
    }
    return found;
}

// Null for an index outside what the last prepare stored, even if the data source has since gained
// items.
std::shared_ptr<UICollectionViewLayoutAttributes> UICollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(const NSIndexPath& indexPath) const {
    if (indexPath.section() < 0 || indexPath.section() >= static_cast<NSInteger>(sections_.size())) return nullptr;
    const auto& items = sections_[static_cast<size_t>(indexPath.section())].items;
    if (indexPath.item() < 0 || indexPath.item() >= static_cast<NSInteger>(items.size())) return nullptr;
    return items[static_cast<size_t>(indexPath.item())];
}

// Only the section of the index path matters; the item is ignored. Null also when the section has
// no such header or footer, or the kind is unknown.
std::shared_ptr<UICollectionViewLayoutAttributes> UICollectionViewFlowLayout::layoutAttributesForSupplementaryViewOfKind(
    const std::string& kind, const NSIndexPath& indexPath) const {
    if (indexPath.section() < 0 || indexPath.section() >= static_cast<NSInteger>(sections_.size())) return nullptr;
    const auto& section = sections_[static_cast<size_t>(indexPath.section())];
    if (kind == UICollectionElementKindSectionHeader) return section.header;
    if (kind == UICollectionElementKindSectionFooter) return section.footer;
    return nullptr;
}
