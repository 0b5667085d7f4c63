#pragma once

#include "home/ImageTextModuleView_iPhone.h"

// Four pictures per row ("pic:4"; "pic:8" and "category:1", which add hairlines between the
// cells). Titles fall back on "title", descriptions on "desc", addresses on "cover". Made with make()
// and initWithFrame.
class FourImageTextModuleView_iPhone : public ImageTextModuleView_iPhone {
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
