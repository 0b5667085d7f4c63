#pragma once

#include "home/ImageTextModuleView_iPhone.h"

// Icons four columns to a row ("navbar:2"); an item whose "space" is 2 takes two columns (one when it
// would start in the fourth). Hairlines run between the cells and above every row but the first.
// Made with make() and initWithFrame.
class FourAndGroupsNavBarImageTextModuleView_iPhone : public ImageTextModuleView_iPhone {
public:
    void layoutSubviews() override;
    // Picks the row's pictures and builds a button and two labels for each.
    void setModuleInfo(const Value& moduleInfo) override;
    void loadModuleTextData() override;
    void loadModuleImageData() override;

    static NSUInteger moduleRowCountForData(const Value& moduleInfo);
    static double moduleHeightForData(const Value& moduleInfo, NSUInteger rowIndex);
    static double imageRatioForModuleInfo(const Value& moduleInfo, NSUInteger rowIndex);
    // Columns an item takes: 2 for a "space" of 2, else 1.
    static NSInteger columnsOfPicture(const Value& picture);
};
