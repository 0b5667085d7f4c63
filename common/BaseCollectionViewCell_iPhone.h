#pragma once

#include <optional>

#include "platform/foundation/Value.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UICollectionViewCell.h"

// The base of the application's grid tiles: it carries the records of the whole collection and its
// own place in it, both handed over by the hosting view; a subclass shows the record at its row. Made
// with make(); main thread only.
class BaseCollectionViewCell_iPhone : public UICollectionViewCell {
public:
    ~BaseCollectionViewCell_iPhone() override;

    // A mutable copy of the array given (nil for anything else), so that later changes of the
    // caller's array do not reach the cell. Subclasses call this first, then fill their views.
    virtual void setGoodsData(const Value& goodsData);
    const Value& goodsData() const { return goodsData_; }

    const std::optional<NSIndexPath>& indexPath() const { return indexPath_; }
    void setIndexPath(std::optional<NSIndexPath> indexPath) { indexPath_ = indexPath; }

private:
    Value goodsData_;
    std::optional<NSIndexPath> indexPath_;
};
