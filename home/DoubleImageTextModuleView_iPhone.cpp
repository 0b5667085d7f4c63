/*
 * Shows pictures two to a row by running the base class step first and then the matching
 * PictureGrid step. setModuleInfo builds the views that layout and the text and image loaders then
 * work on, so it has to come before them.
 */
#include "home/DoubleImageTextModuleView_iPhone.h"

#include "home/ModuleViewClass.h"
#include "home/PictureGrid.h"

namespace {

[[maybe_unused]] const bool registered = ModuleViewClass::registerClass<DoubleImageTextModuleView_iPhone>("DoubleImageTextModuleView_iPhone");

// Counting, height, building, layout and loading all take this one style. If one of them used
// another column count, the reserved rows would no longer match the pictures built for them.
const PictureGrid::Style kStyle{.columns = 2, .top = 0, .defaultRatio = 1};

}  // namespace

void DoubleImageTextModuleView_iPhone::layoutSubviews() {
    ImageTextModuleView_iPhone::layoutSubviews();
    PictureGrid::layout(*this, kStyle);
}

void DoubleImageTextModuleView_iPhone::setModuleInfo(const Value& moduleInfo) {
    ImageTextModuleView_iPhone::setModuleInfo(moduleInfo);
    PictureGrid::build(*this, kStyle);
}

void DoubleImageTextModuleView_iPhone::loadModuleTextData() {
    ImageTextModuleView_iPhone::loadModuleTextData();
    PictureGrid::loadTexts(*this, kStyle);
}

void DoubleImageTextModuleView_iPhone::loadModuleImageData() {
    ImageTextModuleView_iPhone::loadModuleImageData();
    PictureGrid::loadImages(*this, kStyle);
}

NSUInteger DoubleImageTextModuleView_iPhone::moduleRowCountForData(const Value& moduleInfo) { return PictureGrid::rowCount(moduleInfo, kStyle); }

double DoubleImageTextModuleView_iPhone::moduleHeightForData(const Value& moduleInfo, NSUInteger rowIndex) {
    return PictureGrid::rowHeight(moduleInfo, rowIndex, kStyle);
}

double DoubleImageTextModuleView_iPhone::imageRatioForModuleInfo(const Value& moduleInfo, NSUInteger rowIndex) {
    return PictureGrid::rowRatio(moduleInfo, rowIndex, kStyle);
}
