#pragma once

#include "home/ImageTextModuleView_iPhone.h"

// Two stacked pictures on the left and one tall picture on the right per row ("pic:14"), edge to
// edge with hairlines between them; captions come from "title" and "desc" only. Made with make() and
// initWithFrame.
class TwoLeftAndOneRightImageTextModuleView_iPhone : public ImageTextModuleView_iPhone {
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
