#pragma once

#include "home/ImageTextModuleView_iPhone.h"

// One picture per row across the width ("pic:1", "pic:9"), its title and description under it.
// A picture without its size is drawn half as high as wide. Made with make() and initWithFrame.
class SingleImageTextModuleView_iPhone : public ImageTextModuleView_iPhone {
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
