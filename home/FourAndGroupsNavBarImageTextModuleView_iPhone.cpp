/*
 * Packs icons of one or two columns into rows of four and draws the lines between them.
 * setModuleInfo walks the whole list to find the pictures of its own row, while
 * moduleRowCountForData repeats the same packing as a running column count, so a change to one
 * rule must be made in both. layoutSubviews loads the texts before it sets frames, because the
 * label heights decide how much is left for each picture, and loads the images last.
 */
#include "home/FourAndGroupsNavBarImageTextModuleView_iPhone.h"

#include "KZLibraries/KZButton.h"
#include "home/ModuleCaptions.h"
#include "home/ModuleViewClass.h"
#include "home/NavBarCaptions.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

namespace {

[[maybe_unused]] const bool registered = ModuleViewClass::registerClass<FourAndGroupsNavBarImageTextModuleView_iPhone>(
    "FourAndGroupsNavBarImageTextModuleView_iPhone");

constexpr NSInteger kColumns = 4;
// Added to the height of every row as soon as the scan of the module's pictures finds a title;
// kDescRoom does the same for descriptions, so both together add 35.
constexpr CGFloat kTitleRoom = 20;
constexpr CGFloat kDescRoom = 15;
constexpr CGFloat kLabelCap = 20;

}  // namespace

NSInteger FourAndGroupsNavBarImageTextModuleView_iPhone::columnsOfPicture(const Value& picture) {
    return picture["space"].integerValue() == 2 ? 2 : 1;
}

void FourAndGroupsNavBarImageTextModuleView_iPhone::layoutSubviews() {
    ImageTextModuleView_iPhone::layoutSubviews();
    const NSUInteger count = pictureCount();
    if (count == 0) return;
    // Has to run before the loop, which subtracts the heights of both labels from the button's
    // height.
    loadModuleTextData();
    const CGFloat width = roundedUp(bounds().size.width / kColumns);
    const CGFloat height = bounds().size.height;
    const auto& buttons = imageButtonList();
    NSInteger column = 0;
    for (NSUInteger i = 0; i < buttons.size(); ++i) {
        const Value picture = pictureAtIndex(i);
        // A double item starting at column 3, the fourth, has room for one column only. The
        // counter still moves on by 2, to 5, and so wraps to 0 like any full row.
        const bool wide = columnsOfPicture(picture) == 2 && column != kColumns - 1;
        const CGFloat labels = titleLabelList()[i]->frame().size.height + descLabelList()[i]->frame().size.height;
        buttons[i]->setFrame(CGRectMake(width * static_cast<CGFloat>(column), 0, wide ? 2 * width : width, height - labels));
        placeLabelsBelowButton(i);
        column += columnsOfPicture(picture);
        if (column > kColumns - 1) column = 0;
    }
    loadModuleImageData();
}

void FourAndGroupsNavBarImageTextModuleView_iPhone::setModuleInfo(const Value& moduleInfo) {
    ImageTextModuleView_iPhone::setModuleInfo(moduleInfo);
    // The view may be given another record, so the count starts from zero and grows with each
    // picture appended below.
    setItemCount(0);
    const Value pictures = pictureListForData(moduleInfo);
    Value row = dataSource();
    NSInteger sum = 0;
    NSUInteger rowOfPicture = 0;
    // Rows can't be found by dividing the index, since items differ in width, so the walk starts
    // at the first picture each time. Column needs of 1, 1, 2, 1, 2, 2 reach 4 at the third item,
    // so row 0 holds items 0 to 2; the rest sum to 5, so row 1 holds items 3 to 5.
    for (NSUInteger i = 0; pictures && i < pictures.count(); ++i) {
        const Value picture = pictures[i];
        sum += columnsOfPicture(picture);
        // The item is added before the row is closed, so the one that fills the row still belongs
        // to it.
        if (rowOfPicture == rowIndex()) {
            row.addObject(picture);
            setItemCount(itemCount() + 1);
        }
        if (sum >= kColumns) {
            // A double item met in the fourth column closes its row, drawn one column wide.
            if (rowOfPicture == rowIndex()) break;
            ++rowOfPicture;
            sum = 0;
        }
    }

    clearRow();
    const NSUInteger count = pictureCount();
    if (count == 0) return;
    const CGFloat width = roundedUp(bounds().size.width / kColumns);
    const CGFloat height = bounds().size.height;
    for (NSUInteger i = 0; i < count; ++i) {
        // Only a starting frame at the origin; layoutSubviews works out the column and the final
        // width.
        addPictureViews(i, CGRectMake(0, 0, columnsOfPicture(pictureAtIndex(i)) == 2 ? 2 * width : width, height), *this);
        imageButtonList()[i]->setBeforeContentMode(UIViewContentMode::ScaleAspectFit);
        imageButtonList()[i]->setEndContentMode(UIViewContentMode::ScaleAspectFit);
    }

    // The lines are spaced by the screen's width and the buttons by the view's own, so they meet
    // only when the view is as wide as the screen.
    const CGFloat g = roundedUp(screenWidth() / kColumns);
    const CGSize across = CGSizeMake(g, 0.5);
    const CGSize down = CGSizeMake(0.5, height);
    if (rowIndex() > 0) {
        for (NSInteger k = 0; k < kColumns; ++k)
            addSubview(hairlineView(CGRectMake(k * g, 0, across.width, across.height), across, UIViewContentMode::ScaleToFill));
    }
    // Line k stands k columns from the left and is judged by item k - 1. For widths 2, 1, 1 the
    // line at one column would cut the double item and is hidden, and those at two and three stay.
    // For 1, 1, 2 the third line moves from three columns to four. For 2, 2 the first is hidden
    // and the second, at two columns, separates the pair.
    NSInteger doubles = 0;
    for (NSUInteger k = 1; k < static_cast<NSUInteger>(kColumns) && k <= count; ++k) {
        auto line = hairlineView(CGRectMake(static_cast<CGFloat>(k) * g, 0, down.width, down.height), down,
                                 UIViewContentMode::Left);
        if (columnsOfPicture(pictureAtIndex(k - 1)) == 2) {
            ++doubles;
            if (doubles == 1) {
                // After the first double item: at its right edge when it ends the row, else inside it.
                if (k == count) {
                    CGRect frame = line->frame();
                    frame.origin.x += g;
                    line->setFrame(frame);
                } else {
                    line->setHidden(true);
                }
            } else if (doubles > 2) {
                line->setHidden(true);
            }
        }
        addSubview(line);
    }
}

void FourAndGroupsNavBarImageTextModuleView_iPhone::loadModuleTextData() {
    ImageTextModuleView_iPhone::loadModuleTextData();
    const double width = bounds().size.width;
    // The second bound keeps the loop to labels that have been built.
    for (NSUInteger i = 0; i < pictureCount() && i < titleLabelList().size(); ++i) {
        const Value picture = pictureAtIndex(i);
        // A double item in the fourth column is drawn one column wide; its captions are measured at two.
        const double labelWidth = width / kColumns * static_cast<double>(columnsOfPicture(picture));
        const NavBarCaptions captions = NavBarCaptions::ofPicture(picture);
        loadLabel(*titleLabelList()[i], captions.title, labelWidth, kLabelCap, kTitleRoom);
        loadLabel(*descLabelList()[i], captions.desc, labelWidth, kLabelCap, kDescRoom);
    }
}

void FourAndGroupsNavBarImageTextModuleView_iPhone::loadModuleImageData() {
    ImageTextModuleView_iPhone::loadModuleImageData();
    for (NSUInteger i = 0; i < pictureCount(); ++i) loadPictureAtIndex(i, NavBarCaptions::iconAddress(pictureAtIndex(i)));
}

// Counts columns instead of rows and rounds up at the end. A double item in the fourth column adds
// 1, not 2, so that the next item starts on a multiple of four: needs of 1, 1, 1, 2, 1 add up to 5
// columns, hence 2 rows.
NSUInteger FourAndGroupsNavBarImageTextModuleView_iPhone::moduleRowCountForData(const Value& moduleInfo) {
    const Value pictures = pictureListForData(moduleInfo);
    NSUInteger columns = 0;
    for (NSUInteger i = 0; pictures && i < pictures.count(); ++i)
        columns += columnsOfPicture(pictures[i]) == 2 && columns % kColumns != kColumns - 1 ? 2 : 1;
    return (columns + kColumns - 1) / kColumns;
}

namespace {

// Adapts the scan's two output flags to the result form that ModuleCaptions::of works with.
ModuleCaptions::Found navBarCaptions(const Value& pictures) {
    ModuleCaptions::Found found;
    NavBarCaptions::scan(pictures, found.hasTitle, found.hasDesc);
    return found;
}

}  // namespace

double FourAndGroupsNavBarImageTextModuleView_iPhone::moduleHeightForData(const Value& moduleInfo, NSUInteger rowIndex) {
    // Captions are looked up over the whole picture list, not just this row, so rows without any
    // text are as tall as the others.
    const ModuleCaptions::Found captions = ModuleCaptions::of(pictureListForData(moduleInfo), navBarCaptions);
    const double ratio = imageRatioForModuleInfo(moduleInfo, rowIndex);
    // The ratio is applied to the width of one column, and 0 is taken as 1 so that the picture
    // area doesn't vanish. At a screen width of 320 a ratio of 1 gives 80, or 115 with both
    // captions.
    return roundedUp((ratio == 0 ? 1 : ratio) * screenWidth() / kColumns) + (captions.hasTitle ? kTitleRoom : 0) +
           (captions.hasDesc ? kDescRoom : 0);
}

double FourAndGroupsNavBarImageTextModuleView_iPhone::imageRatioForModuleInfo(const Value& moduleInfo, NSUInteger) {
    const Value first = pictureListForData(moduleInfo)[0];
    const auto ratio = pictureRatio(first);
    if (!ratio) return 1;
    // The first item decides every row: a double item's picture spans two columns.
    return columnsOfPicture(first) == 2 ? *ratio * 2 : *ratio;
}
