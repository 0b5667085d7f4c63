/*
 * Shows three pictures per row in two halves, two stacked on the left and one on the right,
 * through PictureGrid's halves functions rather than its even columns. Building, placing and
 * measuring take the same flag for the stacked side; if they differed, a row would be measured for
 * one arrangement and drawn in another. Loading texts and images needs no flag. Each override runs
 * the base class step first.
 */
#include "home/TwoLeftAndOneRightImageTextModuleView_iPhone.h"

#include "home/ModuleViewClass.h"
#include "home/PictureGrid.h"

namespace {

[[maybe_unused]] const bool registered = ModuleViewClass::registerClass<TwoLeftAndOneRightImageTextModuleView_iPhone>("TwoLeftAndOneRightImageTextModuleView_iPhone");

constexpr bool kStackedLeft = true;
constexpr NSUInteger kItemCount = 3;

}  // namespace

void TwoLeftAndOneRightImageTextModuleView_iPhone::layoutSubviews() {
    ImageTextModuleView_iPhone::layoutSubviews();
    PictureGrid::layoutHalves(*this, kStackedLeft);
}

void TwoLeftAndOneRightImageTextModuleView_iPhone::setModuleInfo(const Value& moduleInfo) {
    ImageTextModuleView_iPhone::setModuleInfo(moduleInfo);
    PictureGrid::buildHalves(*this, kStackedLeft);
}

void TwoLeftAndOneRightImageTextModuleView_iPhone::loadModuleTextData() {
    ImageTextModuleView_iPhone::loadModuleTextData();
    PictureGrid::loadHalvesTexts(*this);
}

void TwoLeftAndOneRightImageTextModuleView_iPhone::loadModuleImageData() {
    ImageTextModuleView_iPhone::loadModuleImageData();
    PictureGrid::loadHalvesImages(*this);
}

NSUInteger TwoLeftAndOneRightImageTextModuleView_iPhone::moduleRowCountForData(const Value& moduleInfo) {
    // Rows are counted as in a three-column grid, because a row uses up three pictures however
    // they are arranged.
    return PictureGrid::rowCount(moduleInfo, PictureGrid::Style{.columns = kItemCount});
}

double TwoLeftAndOneRightImageTextModuleView_iPhone::moduleHeightForData(const Value& moduleInfo, NSUInteger rowIndex) {
    return PictureGrid::halvesRowHeight(moduleInfo, rowIndex, kStackedLeft);
}

double TwoLeftAndOneRightImageTextModuleView_iPhone::imageRatioForModuleInfo(const Value& moduleInfo, NSUInteger rowIndex) {
    return PictureGrid::halvesRatio(moduleInfo, rowIndex, kStackedLeft);
}
