#pragma once

#include "home/ImageTextModuleView_iPhone.h"

// Two pictures per row ("pic:5"), each with its title and description under it; a last row of one
// picture leaves the right column blank. Made with make() and initWithFrame.
class DoubleImageTextModuleView_iPhone : public ImageTextModuleView_iPhone {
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
