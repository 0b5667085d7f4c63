/*
 * Carries one element's placement from a layout to whoever displays it. What the element is
 * (category, index path, kind) is given at construction and has no setter, while frame, stacking
 * order and visibility can be changed afterwards.
 */
#pragma once

#include <string>

#include "platform/graphics/CGGeometry.h"
#include "platform/uikit/NSIndexPath.h"

enum class UICollectionElementCategory : int { Cell = 0, SupplementaryView = 1 };

// Where a layout puts one item or one supplementary view (a section header or footer, by kind).
class UICollectionViewLayoutAttributes {
public:
    // A cell can leave the kind out, as it defaults to empty; header and footer attributes need
    // one to be told apart.
    UICollectionViewLayoutAttributes(UICollectionElementCategory category, NSIndexPath indexPath, std::string kind = "")
        : category_(category), indexPath_(indexPath), kind_(std::move(kind)) {}

    UICollectionElementCategory representedElementCategory() const { return category_; }
    const std::string& representedElementKind() const { return kind_; }
    const NSIndexPath& indexPath() const { return indexPath_; }

    CGRect frame() const { return frame_; }
    void setFrame(CGRect frame) { frame_ = frame; }
    // Derived from the frame on each call, so it cannot drift from it: a frame at (10, 20) sized
    // 100 by 40 gives (60, 40).
    CGPoint center() const { return {CGRectGetMidX(frame_), CGRectGetMidY(frame_)}; }
    CGSize size() const { return frame_.size; }
    NSInteger zIndex() const { return zIndex_; }
    void setZIndex(NSInteger zIndex) { zIndex_ = zIndex; }
    CGFloat alpha() const { return alpha_; }
    void setAlpha(CGFloat alpha) { alpha_ = alpha; }
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden) { hidden_ = hidden; }

private:
    UICollectionElementCategory category_;
    NSIndexPath indexPath_;
    std::string kind_;
    CGRect frame_;
    NSInteger zIndex_ = 0;
    CGFloat alpha_ = 1;
    bool hidden_ = false;
};
