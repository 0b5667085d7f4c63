/*
 * Shows one picture per row by handing the work to PictureGrid with a single shared style. Each
 * override runs the base class step first and the matching grid step after it. The static
 * functions answer row count, height and ratio from the record alone, so a row can be sized before
 * its view exists, and they take the same style as the drawing, which keeps the two in agreement.
 */
#include "home/SingleImageTextModuleView_iPhone.h"

#include "home/ModuleViewClass.h"
#include "home/PictureGrid.h"

namespace {

// The registration is a side effect of initialising this constant, whose value nothing reads.
[[maybe_unused]] const bool registered = ModuleViewClass::registerClass<SingleImageTextModuleView_iPhone>("SingleImageTextModuleView_iPhone");

// A picture without its size is drawn half as high as the column is wide.
const PictureGrid::Style kStyle{.columns = 1, .top = 0, .defaultRatio = 0.5};

}  // namespace

void SingleImageTextModuleView_iPhone::layoutSubviews() {
    ImageTextModuleView_iPhone::layoutSubviews();
    PictureGrid::layout(*this, kStyle);
}

void SingleImageTextModuleView_iPhone::setModuleInfo(const Value& moduleInfo) {
    ImageTextModuleView_iPhone::setModuleInfo(moduleInfo);
    PictureGrid::build(*this, kStyle);
}

void SingleImageTextModuleView_iPhone::loadModuleTextData() {
    ImageTextModuleView_iPhone::loadModuleTextData();
    PictureGrid::loadTexts(*this, kStyle);
}

void SingleImageTextModuleView_iPhone::loadModuleImageData() {
    ImageTextModuleView_iPhone::loadModuleImageData();
    PictureGrid::loadImages(*this, kStyle);
}

NSUInteger SingleImageTextModuleView_iPhone::moduleRowCountForData(const Value& moduleInfo) { return PictureGrid::rowCount(moduleInfo, kStyle); }

double SingleImageTextModuleView_iPhone::moduleHeightForData(const Value& moduleInfo, NSUInteger rowIndex) {
    return PictureGrid::rowHeight(moduleInfo, rowIndex, kStyle);
}

double SingleImageTextModuleView_iPhone::imageRatioForModuleInfo(const Value& moduleInfo, NSUInteger rowIndex) {
    return PictureGrid::rowRatio(moduleInfo, rowIndex, kStyle);
}
