/*
 * Ties the halves layout of PictureGrid to a view class of its own. Each override runs the base
 * step first and then the shared helper, and the static methods size a row from the record alone.
 * The view's own part is the choice of side and the three pictures a row.
 */
#include "home/OneLeftAndTwoRightImageTextModuleView_iPhone.h"

#include "home/ModuleViewClass.h"
#include "home/PictureGrid.h"

namespace {

[[maybe_unused]] const bool registered = ModuleViewClass::registerClass<OneLeftAndTwoRightImageTextModuleView_iPhone>("OneLeftAndTwoRightImageTextModuleView_iPhone");

// Row height, hairlines and button frames all depend on this flag, so the helpers must be given
// the same value or the pictures will not fit the row.
constexpr bool kStackedLeft = false;
constexpr NSUInteger kItemCount = 3;

}  // namespace

void OneLeftAndTwoRightImageTextModuleView_iPhone::layoutSubviews() {
    ImageTextModuleView_iPhone::layoutSubviews();
    PictureGrid::layoutHalves(*this, kStackedLeft);
}

void OneLeftAndTwoRightImageTextModuleView_iPhone::setModuleInfo(const Value& moduleInfo) {
    ImageTextModuleView_iPhone::setModuleInfo(moduleInfo);
    PictureGrid::buildHalves(*this, kStackedLeft);
}

void OneLeftAndTwoRightImageTextModuleView_iPhone::loadModuleTextData() {
    ImageTextModuleView_iPhone::loadModuleTextData();
    PictureGrid::loadHalvesTexts(*this);
}

void OneLeftAndTwoRightImageTextModuleView_iPhone::loadModuleImageData() {
    ImageTextModuleView_iPhone::loadModuleImageData();
    PictureGrid::loadHalvesImages(*this);
}

NSUInteger OneLeftAndTwoRightImageTextModuleView_iPhone::moduleRowCountForData(const Value& moduleInfo) {
    // Rounded up: 4 pictures make 2 rows, the second with one picture.
    return PictureGrid::rowCount(moduleInfo, PictureGrid::Style{.columns = kItemCount});
}

double OneLeftAndTwoRightImageTextModuleView_iPhone::moduleHeightForData(const Value& moduleInfo, NSUInteger rowIndex) {
    return PictureGrid::halvesRowHeight(moduleInfo, rowIndex, kStackedLeft);
}

double OneLeftAndTwoRightImageTextModuleView_iPhone::imageRatioForModuleInfo(const Value& moduleInfo, NSUInteger rowIndex) {
    return PictureGrid::halvesRatio(moduleInfo, rowIndex, kStackedLeft);
}
