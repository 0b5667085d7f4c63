/*
 * Draws all pictures of a module as one row of equal columns. setModuleInfo picks the pictures and
 * makes their buttons and labels with a provisional frame; layoutSubviews later fills the labels,
 * gives the buttons the height the labels leave, and then loads the icons. The static methods work
 * from the record alone, so a table can size the row before a view exists, and their sums must
 * agree with the layout.
 */
#include "home/NavBarImageTextModuleView_iPhone.h"

#include "KZLibraries/KZButton.h"
#include "home/ModuleViewClass.h"
#include "home/NavBarCaptions.h"
#include "home/PictureGrid.h"
#include "platform/uikit/UILabel.h"

namespace {

// Nothing reads this flag; its initializer is what registers the class under its name.
[[maybe_unused]] const bool registered =
    ModuleViewClass::registerClass<NavBarImageTextModuleView_iPhone>("NavBarImageTextModuleView_iPhone");

constexpr CGFloat kGap = 8;
constexpr CGFloat kIconHeight = 40;
constexpr CGFloat kTitleRoom = 25;
constexpr CGFloat kDescRoom = 20;
constexpr CGFloat kLabelCap = 25;

// (V − 16 − 8 × (n − 1)) / n: n columns 8 points apart and from the edges.
double columnWidth(double width, NSUInteger count) {
    // The count must not be 0: the unsigned count - 1 would wrap and the division would be by
    // zero, so callers return first on an empty row. For 320 points and 4 items the result is (320
    // - 16 - 24) / 4 = 70.
    return (width - 16 - kGap * static_cast<double>(count - 1)) / static_cast<double>(count);
}

}  // namespace

void NavBarImageTextModuleView_iPhone::layoutSubviews() {
    ImageTextModuleView_iPhone::layoutSubviews();
    const NSUInteger count = pictureCount();
    if (count == 0) return;
    // The labels must have their texts before their heights are read below.
    loadModuleTextData();
    const CGFloat width = roundedUp(columnWidth(bounds().size.width, count));
    const CGFloat height = bounds().size.height;
    const auto& buttons = imageButtonList();
    for (NSUInteger i = 0; i < buttons.size(); ++i) {
        const CGFloat labels = titleLabelList()[i]->frame().size.height + descLabelList()[i]->frame().size.height;
        // With columns of 70 the buttons start at 8, 86, 164 and 242, and the last ends at 312, 8
        // short of the edge of a 320 point view.
        buttons[i]->setFrame(CGRectMake(kGap + static_cast<CGFloat>(i) * (width + kGap), kGap, width, height - kGap - labels));
        placeLabelsBelowButton(i);
    }
    loadModuleImageData();
}

void NavBarImageTextModuleView_iPhone::setModuleInfo(const Value& moduleInfo) {
    ImageTextModuleView_iPhone::setModuleInfo(moduleInfo);
    const NSUInteger count = PictureGrid::pickAll(*this);
    if (count == 0) return;
    const CGRect frame = CGRectMake(0, 0, roundedUp(columnWidth(bounds().size.width, count)), bounds().size.height);
    PictureGrid::addButtons(*this, *this, frame, UIViewContentMode::ScaleAspectFit, UIViewContentMode::ScaleAspectFit);
}

void NavBarImageTextModuleView_iPhone::loadModuleTextData() {
    ImageTextModuleView_iPhone::loadModuleTextData();
    const NSUInteger count = pictureCount();
    if (count == 0) return;
    const double labelWidth = columnWidth(bounds().size.width, count);
    for (NSUInteger i = 0; i < count && i < titleLabelList().size(); ++i) {
        const NavBarCaptions captions = NavBarCaptions::ofPicture(pictureAtIndex(i));
        loadLabel(*titleLabelList()[i], captions.title, labelWidth, kLabelCap, kTitleRoom);
        loadLabel(*descLabelList()[i], captions.desc, labelWidth, kLabelCap, kDescRoom);
    }
}

void NavBarImageTextModuleView_iPhone::loadModuleImageData() {
    ImageTextModuleView_iPhone::loadModuleImageData();
    for (NSUInteger i = 0; i < pictureCount(); ++i) loadPictureAtIndex(i, NavBarCaptions::iconAddress(pictureAtIndex(i)));
}

NSUInteger NavBarImageTextModuleView_iPhone::moduleRowCountForData(const Value& moduleInfo) {
    return PictureGrid::oneRowCount(moduleInfo);
}

double NavBarImageTextModuleView_iPhone::moduleHeightForData(const Value& moduleInfo, NSUInteger rowIndex) {
    bool hasTitle = false;
    bool hasDesc = false;
    NavBarCaptions::scan(pictureListForData(moduleInfo), hasTitle, hasDesc);
    const double ratio = imageRatioForModuleInfo(moduleInfo, rowIndex);
    // A ratio of 0 counts as 1, so the icon never loses its height. With ratio 1, a title and a
    // description the row is 40 + 25 + 20 + 8 = 93; layoutSubviews takes the 8 and the labels off
    // again, which leaves 40 for the icon.
    return roundedUp(kIconHeight * (ratio == 0 ? 1 : ratio)) + (hasTitle ? kTitleRoom : 0) + (hasDesc ? kDescRoom : 0) + kGap;
}

double NavBarImageTextModuleView_iPhone::imageRatioForModuleInfo(const Value& moduleInfo, NSUInteger /*rowIndex*/) {
    return PictureGrid::moduleRatio(moduleInfo, 1);
}
