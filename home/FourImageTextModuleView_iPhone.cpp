/*
 * Lays out a home row of pictures, four across, by letting the base class take each step first and
 * then passing the view to PictureGrid. The steps that build, fill and lay out the view and the
 * static row count, height and ratio all use one style, so measuring and drawing work from the
 * same settings.
 */
#include "home/FourImageTextModuleView_iPhone.h"

#include "home/ModuleViewClass.h"
#include "home/PictureGrid.h"

namespace {

// Calls registerClass during static initialisation; the constant exists to make that call run.
[[maybe_unused]] const bool registered = ModuleViewClass::registerClass<FourImageTextModuleView_iPhone>("FourImageTextModuleView_iPhone");

const PictureGrid::Style kStyle{
    .columns = 4, .top = 8, .defaultRatio = 1, .fallbackKeys = true, .buttonsFromScreenWidth = true};

}  // namespace

void FourImageTextModuleView_iPhone::layoutSubviews() {
    // Base first, so the grid's layout is applied on top of the base's.
    ImageTextModuleView_iPhone::layoutSubviews();
    PictureGrid::layout(*this, kStyle);
}

void FourImageTextModuleView_iPhone::setModuleInfo(const Value& moduleInfo) {
    ImageTextModuleView_iPhone::setModuleInfo(moduleInfo);
    PictureGrid::build(*this, kStyle);
}

void FourImageTextModuleView_iPhone::loadModuleTextData() {
    ImageTextModuleView_iPhone::loadModuleTextData();
    PictureGrid::loadTexts(*this, kStyle);
}

void FourImageTextModuleView_iPhone::loadModuleImageData() {
    ImageTextModuleView_iPhone::loadModuleImageData();
    PictureGrid::loadImages(*this, kStyle);
}

NSUInteger FourImageTextModuleView_iPhone::moduleRowCountForData(const Value& moduleInfo) { return PictureGrid::rowCount(moduleInfo, kStyle); }

double FourImageTextModuleView_iPhone::moduleHeightForData(const Value& moduleInfo, NSUInteger rowIndex) {
    return PictureGrid::rowHeight(moduleInfo, rowIndex, kStyle);
}

double FourImageTextModuleView_iPhone::imageRatioForModuleInfo(const Value& moduleInfo, NSUInteger rowIndex) {
    return PictureGrid::rowRatio(moduleInfo, rowIndex, kStyle);
}
