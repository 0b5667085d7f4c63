#pragma once

#include "home/ImageTextModuleView_iPhone.h"

// One row of small icons side by side in equal columns ("navbar:1"), a caption under each: "text"
// alone when the record has it, else "title" and "desc". Made with make() and initWithFrame.
class NavBarImageTextModuleView_iPhone : public ImageTextModuleView_iPhone {
public:
    void layoutSubviews() override;
    // Picks the row's pictures and builds a button and two labels for each.
    void setModuleInfo(const Value& moduleInfo) override;
    void loadModuleTextData() override;
    void loadModuleImageData() override;

    static NSUInteger moduleRowCountForData(const Value& moduleInfo);
    static double moduleHeightForData(const Value& moduleInfo, NSUInteger rowIndex);
    static double imageRatioForModuleInfo(const Value& moduleInfo, NSUInteger rowIndex);
};
