/*
 * Shows pictures three to a row, with PictureGrid doing the building, filling, placing and
 * measuring. Each override calls the base class before the grid. The style constant is the one
 * place where the column count and the fallback ratio are set, so the views and the static row
 * measurements change together.
 */
#include "home/ThreeImageTextModuleView_iPhone.h"

#include "home/ModuleViewClass.h"
#include "home/PictureGrid.h"

namespace {

[[maybe_unused]] const bool registered = ModuleViewClass::registerClass<ThreeImageTextModuleView_iPhone>("ThreeImageTextModuleView_iPhone");

// The ratio is height over width: a picture without its size gets a square, as high as its column
// is wide.
const PictureGrid::Style kStyle{.columns = 3, .top = 0, .defaultRatio = 1};

}  // namespace

void ThreeImageTextModuleView_iPhone::layoutSubviews() {
    ImageTextModuleView_iPhone::layoutSubviews();
    PictureGrid::layout(*this, kStyle);
}

void ThreeImageTextModuleView_iPhone::setModuleInfo(const Value& moduleInfo) {
    ImageTextModuleView_iPhone::setModuleInfo(moduleInfo);
    PictureGrid::build(*this, kStyle);
}

void ThreeImageTextModuleView_iPhone::loadModuleTextData() {
    ImageTextModuleView_iPhone::loadModuleTextData();
    PictureGrid::loadTexts(*this, kStyle);
}

void ThreeImageTextModuleView_iPhone::loadModuleImageData() {
    ImageTextModuleView_iPhone::loadModuleImageData();
    PictureGrid::loadImages(*this, kStyle);
}

NSUInteger ThreeImageTextModuleView_iPhone::moduleRowCountForData(const Value& moduleInfo) { return PictureGrid::rowCount(moduleInfo, kStyle); }

double ThreeImageTextModuleView_iPhone::moduleHeightForData(const Value& moduleInfo, NSUInteger rowIndex) {
    return PictureGrid::rowHeight(moduleInfo, rowIndex, kStyle);
}

double ThreeImageTextModuleView_iPhone::imageRatioForModuleInfo(const Value& moduleInfo, NSUInteger rowIndex) {
    return PictureGrid::rowRatio(moduleInfo, rowIndex, kStyle);
}
