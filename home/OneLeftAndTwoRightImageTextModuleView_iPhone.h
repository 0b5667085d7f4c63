#pragma once

#include "home/ImageTextModuleView_iPhone.h"

// One tall picture on the left and two stacked on the right per row ("pic:13"), edge to edge with
// hairlines between them; captions come from "title" and "desc" only. Made with make() and
// initWithFrame.
class OneLeftAndTwoRightImageTextModuleView_iPhone : public ImageTextModuleView_iPhone {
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
