#pragma once

#include "home/GoodsModuleView_iPhone.h"

// Two goods tiles per row with a cart button each: the module's goods ("goods:7"), or those of the
// chosen group ("goods:3", whose group tabs the row cell shows above the first row). A grouped module
// keeps one row for its tabs even when the chosen group has no goods, or the tab lies past the groups.
// Made with make() and initWithFrame; the row cell sets the tab before the record.
class DoubleGoodsModuleView_iPhone : public GoodsModuleView_iPhone {
public:
    void layoutSubviews() override;
    void setModuleInfo(const Value& moduleInfo) override;

    // The tab forms with tab 0.
    static NSUInteger moduleRowCountForData(const Value& moduleInfo);
    static double moduleHeightForData(const Value& moduleInfo, NSUInteger rowIndex);
    static NSUInteger moduleRowCountForData(const Value& moduleInfo, NSInteger tabIndex);
    static double moduleHeightForData(const Value& moduleInfo, NSUInteger rowIndex, NSInteger tabIndex);
    // The goods of the module for a tab: "data"."goods", or for "goods:3" the list of the group at
    // the tab; nil when there is none.
    static Value goodsListForData(const Value& moduleInfo, NSInteger tabIndex);

    NSInteger selectedTabIndex() const { return selectedTabIndex_; }
    void setSelectedTabIndex(NSInteger index) { selectedTabIndex_ = index; }

private:
    NSInteger selectedTabIndex_ = 0;
};
