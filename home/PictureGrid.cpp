/*
 * Sizes, builds and lays out rows of pictures for the picture module views, which pass themselves
 * in and keep the state: data source, button list and label lists. The sizing functions need only
 * the record and the screen width. For a view, the pick step comes first and empties the old row,
 * then buttons and labels are added, and the layout step fills the labels, sets the frames and
 * loads the pictures. Heights are added up in the sizing functions and taken apart again in the
 * layout ones, so the two sides must change together.
 */
#include "home/PictureGrid.h"

#include <cmath>

#include "KZLibraries/KZButton.h"
#include "home/ImageTextModuleView_iPhone.h"
#include "home/ModuleCaptions.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

namespace {

constexpr CGFloat kGap = 8;
constexpr CGFloat kTitleRoom = 20;
constexpr CGFloat kDescRoom = 15;
constexpr CGFloat kLabelCap = 20;
// The grid of "pic:8" and "category:1" draws hairlines between its cells.
constexpr NSInteger kLinedGridType = 1008;

}  // namespace

// Division rounded up: 9 pictures in 4 columns give (9 + 3) / 4 = 3 rows, and no pictures give 3 /
// 4 = 0. The style's columns must be at least 1.
NSUInteger PictureGrid::rowCount(const Value& moduleInfo, const Style& style) {
    const Value pictures = ImageTextModuleView_iPhone::pictureListForData(moduleInfo);
    const NSUInteger count = pictures ? pictures.count() : 0;
    return (count + style.columns - 1) / style.columns;
}

NSUInteger PictureGrid::oneRowCount(const Value& moduleInfo) {
    const Value pictures = ImageTextModuleView_iPhone::pictureListForData(moduleInfo);
    return pictures && pictures.count() > 0 ? 1 : 0;
}

Value PictureGrid::rowPictures(const Value& moduleInfo, NSUInteger rowIndex, NSUInteger itemCount) {
    const Value pictures = ImageTextModuleView_iPhone::pictureListForData(moduleInfo);
    Value row = Value::mutableArray();
    // Row 1 of a module with 3 a row starts at index 3; if the module has 5 pictures it gets those
    // at 3 and 4. A row past the end comes back as an empty array.
    for (NSUInteger i = rowIndex * itemCount; pictures && i < pictures.count() && i < (rowIndex + 1) * itemCount; ++i)
        row.addObject(pictures[i]);
    return row;
}

PictureGrid::Band PictureGrid::band(const Value& pictures, NSUInteger from, NSUInteger to, const char* titleKey, const char* descKey) {
    Band band;
    // The search goes on after a ratio is found, since a later picture may still bring a title or
    // a description; it stops early once all three are known.
    for (NSUInteger i = from; pictures && i < pictures.count() && i < to && !(band.ratio && band.hasTitle && band.hasDesc); ++i) {
        const Value picture = pictures[i];
        if (!band.ratio) band.ratio = ImageTextModuleView_iPhone::pictureRatio(picture);
        band.hasTitle = band.hasTitle || !ImageTextModuleView_iPhone::textOf(picture, titleKey).empty();
        band.hasDesc = band.hasDesc || !ImageTextModuleView_iPhone::textOf(picture, descKey).empty();
    }
    return band;
}

CGFloat PictureGrid::Band::captionsHeight() const { return (hasTitle ? kTitleRoom : 0) + (hasDesc ? kDescRoom : 0); }

double PictureGrid::moduleRatio(const Value& moduleInfo, double defaultRatio) {
    const Value pictures = ImageTextModuleView_iPhone::pictureListForData(moduleInfo);
    return band(pictures, 0, pictures ? pictures.count() : 0).ratio.value_or(defaultRatio);
}

double PictureGrid::rowRatio(const Value& moduleInfo, NSUInteger rowIndex, const Style& style) {
    const Value pictures = ImageTextModuleView_iPhone::pictureListForData(moduleInfo);
    // In 2 columns row 1 looks at pictures 2 and 3 alone. When neither has a size the style's
    // default applies, not the ratio of another row.
    return band(pictures, rowIndex * style.columns, (rowIndex + 1) * style.columns).ratio.value_or(style.defaultRatio);
}

// Reads through title and desc, the same functions that fill the labels, so the room set aside
// follows the same keys as the texts shown. Of the style only fallbackKeys matters here.
void PictureGrid::scanCaptions(const Value& pictures, const Style& style, bool& hasTitle, bool& hasDesc) {
    hasTitle = hasDesc = false;
    for (NSUInteger i = 0; pictures && i < pictures.count() && !(hasTitle && hasDesc); ++i) {
        hasTitle = hasTitle || !title(pictures[i], style).empty();
        hasDesc = hasDesc || !desc(pictures[i], style).empty();
    }
}

namespace {

// The grids' two ways of reading captions, each kept apart for a module.
template <bool fallbackKeys>
ModuleCaptions::Found gridCaptions(const Value& pictures) {
    // The key choice is a template argument, so each way of reading is a function of its own that
    // takes nothing but the list.
    ModuleCaptions::Found found;
    PictureGrid::scanCaptions(pictures, PictureGrid::Style{.fallbackKeys = fallbackKeys}, found.hasTitle, found.hasDesc);
    return found;
}

}  // namespace

// The ratio belongs to the row but the caption room to the whole module, so a row without titles
// is still given room for them when another row has one. On a 320 point screen 2 columns are (320
// - 24) / 2 = 148 wide; with ratio 0.5, titles only and no top room the row is 74 + 20 + 0 + 8 =
// 102.
double PictureGrid::rowHeight(const Value& moduleInfo, NSUInteger rowIndex, const Style& style) {
    const ModuleCaptions::Found captions = ModuleCaptions::of(ImageTextModuleView_iPhone::pictureListForData(moduleInfo),
                                                              style.fallbackKeys ? gridCaptions<true> : gridCaptions<false>);
    const double width = columnWidth(ImageTextModuleView_iPhone::screenWidth(), style.columns);
    return ImageTextModuleView_iPhone::roundedUp(rowRatio(moduleInfo, rowIndex, style) * width) +
           (captions.hasTitle ? kTitleRoom : 0) + (captions.hasDesc ? kDescRoom : 0) + style.top + kGap;
}

std::string PictureGrid::title(const Value& picture, const Style& style) {
    return style.fallbackKeys ? ImageTextModuleView_iPhone::textOfFirstKey(picture, "pic_name", "title")
                              : ImageTextModuleView_iPhone::textOf(picture, "pic_name");
}

std::string PictureGrid::desc(const Value& picture, const Style& style) {
    return style.fallbackKeys ? ImageTextModuleView_iPhone::textOfFirstKey(picture, "pic_desc", "desc")
                              : ImageTextModuleView_iPhone::textOf(picture, "pic_desc");
}

std::string PictureGrid::address(const Value& picture, const Style& style) {
    return style.fallbackKeys ? ImageTextModuleView_iPhone::textOfFirstKey(picture, "pic_url", "cover")
                              : ImageTextModuleView_iPhone::textOf(picture, "pic_url");
}

// The view must already hold its record and its row index, as both decide which pictures are
// picked.
NSUInteger PictureGrid::pickRow(ImageTextModuleView_iPhone& view, NSUInteger itemCount) {
    view.setItemCount(0);
    const Value pictures = ImageTextModuleView_iPhone::pictureListForData(view.moduleInfo());
    if (pictures && pictures.count() > 0) {
        // This is the nominal number per row, not the number found: for 5 pictures in rows of 3,
        // row 1 has an item count of 3 and 2 pictures.
        view.setItemCount(static_cast<NSInteger>(itemCount));
        // This adds to the data source and does not replace it, so the data source has to be empty
        // on entry or old pictures would stay in front of the new ones.
        Value(view.dataSource()).addObjectsFromArray(rowPictures(view.moduleInfo(), view.rowIndex(), itemCount));
    }
    // Runs with or without pictures, so the views of an earlier record do not stay behind when the
    // new one has none.
    view.clearRow();
    return view.pictureCount();
}

NSUInteger PictureGrid::pickAll(ImageTextModuleView_iPhone& view, UIView* container) {
    view.setItemCount(0);
    const Value pictures = ImageTextModuleView_iPhone::pictureListForData(view.moduleInfo());
    if (pictures && pictures.count() > 0) {
        view.setItemCount(static_cast<NSInteger>(pictures.count()));
        // All pictures go in whatever the row index, since such a module has a single row.
        Value(view.dataSource()).addObjectsFromArray(pictures);
    }
    view.clearRow(container);
    return view.pictureCount();
}

void PictureGrid::addButtons(ImageTextModuleView_iPhone& view, UIView& container, CGRect frame, UIViewContentMode placeholderMode,
                             UIViewContentMode pictureMode) {
    for (NSUInteger i = 0; i < view.pictureCount(); ++i) {
        // The views for picture i are expected at index i of the lists right after this call, so
        // the lists must be empty when the loop starts; pickRow and pickAll see to that.
        view.addPictureViews(i, frame, container);
        view.imageButtonList_[i]->setBeforeContentMode(placeholderMode);
        view.imageButtonList_[i]->setEndContentMode(pictureMode);
    }
}

void PictureGrid::build(ImageTextModuleView_iPhone& view, const Style& style) {
    const NSUInteger count = pickRow(view, style.columns);
    if (count == 0) return;

    const CGFloat height = view.bounds().size.height;
    // The width used here is provisional, because layout sets the button frames again from the
    // view's own width.
    const double across = style.buttonsFromScreenWidth ? ImageTextModuleView_iPhone::screenWidth() : view.bounds().size.width;
    const CGFloat buttonWidth = ImageTextModuleView_iPhone::roundedUp(columnWidth(across, style.columns));
    addButtons(view, view, CGRectMake(0, 0, buttonWidth, height), UIViewContentMode::Center, UIViewContentMode::ScaleAspectFill);

    if (view.moduleType() != kLinedGridType) return;
    // The lined grid has four columns, hence the fixed 4 here and in the loop. On a 320 point
    // screen a is (320 - 40) / 4 = 70 and the pitch from column to column is 78.
    const CGFloat a = ImageTextModuleView_iPhone::roundedUp(columnWidth(ImageTextModuleView_iPhone::screenWidth(), 4));
    const CGSize across0 = CGSizeMake(a, 0.5);
    const CGSize down = CGSizeMake(0.5, height);
    for (NSUInteger i = 0; i < 4; ++i) {
        const CGFloat pitch = (a + kGap) * static_cast<CGFloat>(i);
        // The first row gets no line at its top, so the lines lie only between rows. With a = 70
        // the pieces run from 0 to 82, 160, 238 and 320, meeting without a gap.
        if (view.rowIndex() > 0) {
            // Together the four pieces cross the whole row at its top.
            const CGRect frame = i == 0   ? CGRectMake(0, 0, a + 12, 0.5)
                               : i == 3 ? CGRectMake(pitch + 4, 0, a + 12, 0.5)
                                        : CGRectMake(pitch + 4, 0, a + kGap, 0.5);
            view.addSubview(ImageTextModuleView_iPhone::hairlineView(frame, across0, UIViewContentMode::ScaleToFill));
        }
        // The line at pitch + 4 lies in the middle of the 8 point gap left of column i: for i = 1
        // that is 82, between 78 and 86. Going up to count also closes the right side of the last
        // picture in a short row: 2 pictures give lines at 82 and 160.
        if (i >= 1 && i <= count) {
            view.addSubview(ImageTextModuleView_iPhone::hairlineView(CGRectMake(pitch + 4, 0, down.width, down.height), down,
                                                                     UIViewContentMode::Left));
        }
    }
}

void PictureGrid::loadTexts(ImageTextModuleView_iPhone& view, const Style& style) {
    loadTexts(view, style, columnWidth(view.bounds().size.width, style.columns));
}

void PictureGrid::loadTexts(ImageTextModuleView_iPhone& view, const Style& style, double labelWidth) {
    // The second bound keeps the index inside the label lists should the row hold more pictures
    // than labels.
    for (NSUInteger i = 0; i < view.pictureCount() && i < view.titleLabelList_.size(); ++i) {
        const Value picture = view.pictureAtIndex(i);
        ImageTextModuleView_iPhone::loadLabel(*view.titleLabelList_[i], title(picture, style), labelWidth, kLabelCap, kTitleRoom);
        ImageTextModuleView_iPhone::loadLabel(*view.descLabelList_[i], desc(picture, style), labelWidth, kLabelCap, kDescRoom);
    }
}

void PictureGrid::layout(ImageTextModuleView_iPhone& view, const Style& style) {
    if (view.pictureCount() == 0) return;
    // Must come before the loop: the buttons get the height that the filled labels leave over.
    view.loadModuleTextData();
    const CGFloat width = ImageTextModuleView_iPhone::roundedUp(columnWidth(view.bounds().size.width, style.columns));
    const CGFloat height = view.bounds().size.height;
    for (NSUInteger i = 0; i < view.imageButtonList_.size(); ++i) {
        const CGFloat labels = view.titleLabelList_[i]->frame().size.height + view.descLabelList_[i]->frame().size.height;
        // Takes apart the sum made in rowHeight: a row of 102 with no top room and a label of 20
        // leaves 102 - 0 - 8 - 20 = 74 for the picture. In a 320 point view with 2 columns the
        // buttons start at 8 and 164.
        view.imageButtonList_[i]->setFrame(CGRectMake(kGap + static_cast<CGFloat>(i) * (width + kGap), style.top, width,
                                                      height - style.top - kGap - labels));
        view.placeLabelsBelowButton(i);
    }
    view.loadModuleImageData();
}

void PictureGrid::loadImages(ImageTextModuleView_iPhone& view, const Style& style) {
    for (NSUInteger i = 0; i < view.pictureCount(); ++i) view.loadPictureAtIndex(i, address(view.pictureAtIndex(i), style));
}

namespace {

constexpr NSUInteger kHalvesItemCount = 3;
const PictureGrid::Style kHalvesStyle{.columns = kHalvesItemCount};

}  // namespace

// The result is the row's picture height over half the screen width, taken from the first picture
// of the row that carries a size, or 1 when none does.
double PictureGrid::halvesRatio(const Value& moduleInfo, NSUInteger rowIndex, bool stackedLeft) {
    const Value pictures = ImageTextModuleView_iPhone::pictureListForData(moduleInfo);
    const NSUInteger first = rowIndex * kHalvesItemCount;
    for (NSUInteger i = first; pictures && i < pictures.count() && i < first + kHalvesItemCount; ++i) {
        if (const auto ratio = ImageTextModuleView_iPhone::pictureRatio(pictures[i])) {
            // A stacked picture is half as high as the row: the row's ratio is twice its own.
            return stackedLeft && i - first < 2 ? *ratio * 2 : *ratio;
        }
    }
    return 1;
}

namespace {

ModuleCaptions::Found halvesCaptions(const Value& pictures) {
    // The keys are passed because the defaults of band are "pic_name" and "pic_desc", while
    // loadHalvesTexts shows "title" and "desc".
    const PictureGrid::Band whole = PictureGrid::band(pictures, 0, pictures ? pictures.count() : 0, "title", "desc");
    return {.hasTitle = whole.hasTitle, .hasDesc = whole.hasDesc};
}

}  // namespace

double PictureGrid::halvesRowHeight(const Value& moduleInfo, NSUInteger rowIndex, bool stackedLeft) {
    const ModuleCaptions::Found found = ModuleCaptions::of(ImageTextModuleView_iPhone::pictureListForData(moduleInfo), halvesCaptions);
    Band captions;
    captions.hasTitle = found.hasTitle;
    captions.hasDesc = found.hasDesc;
    // No gap or top room is added, as these rows run edge to edge. With ratio 1.5 on a 320 point
    // screen and titles only, the row is 1.5 * 160 + 20 = 260.
    return ImageTextModuleView_iPhone::roundedUp(halvesRatio(moduleInfo, rowIndex, stackedLeft) *
                                                 ImageTextModuleView_iPhone::screenWidth() * 0.5) +
           captions.captionsHeight();
}

void PictureGrid::buildHalves(ImageTextModuleView_iPhone& view, bool stackedLeft) {
    const NSUInteger count = pickRow(view, kHalvesItemCount);
    if (count == 0) return;
    const CGFloat height = view.bounds().size.height;
    const CGFloat half = ImageTextModuleView_iPhone::roundedUp(view.bounds().size.width * 0.5);
    addButtons(view, view, CGRectMake(0, 0, half, height), UIViewContentMode::Center, UIViewContentMode::ScaleAspectFill);
    const CGFloat screenHalf = ImageTextModuleView_iPhone::roundedUp(ImageTextModuleView_iPhone::screenWidth() * 0.5);
    const CGSize across = CGSizeMake(screenHalf, 0.5);
    const CGSize down = CGSizeMake(0.5, height);
    // The horizontal line crosses only the half with the stacked pictures, at mid height; the
    // vertical one below parts the two halves. Both are drawn as soon as the row has one picture,
    // even if it is not full.
    const CGFloat acrossLeft = stackedLeft ? 0 : screenHalf;
    view.addSubview(ImageTextModuleView_iPhone::hairlineView(CGRectMake(acrossLeft, height * 0.5, across.width, across.height),
                                                             across, UIViewContentMode::Top));
    view.addSubview(ImageTextModuleView_iPhone::hairlineView(CGRectMake(screenHalf, 0, down.width, down.height), down,
                                                             UIViewContentMode::Left));
}

void PictureGrid::layoutHalves(ImageTextModuleView_iPhone& view, bool stackedLeft) {
    if (view.pictureCount() == 0) return;
    // Label heights are read in the loop, so the texts have to be loaded first.
    view.loadModuleTextData();
    const CGFloat a = ImageTextModuleView_iPhone::roundedUp(view.bounds().size.width * 0.5);
    const CGFloat height = view.bounds().size.height;
    for (NSUInteger i = 0; i < view.imageButtonList_.size(); ++i) {
        const CGFloat labels = view.titleLabelList_[i]->frame().size.height + view.descLabelList_[i]->frame().size.height;
        CGRect frame;
        // Stacked left, pictures 0 and 1 share the left half and picture 2 fills the right;
        // otherwise picture 0 fills the left and 1 and 2 share the right. In a row of 260 with
        // labels of 20 the tall button is 240 high and a stacked one 130 - 20 = 110, because each
        // keeps its captions inside its own cell.
        if (stackedLeft) {
            frame = i == 0   ? CGRectMake(0, 0, a, height * 0.5 - labels)
                  : i == 1 ? CGRectMake(0, height * 0.5, a, height * 0.5 - labels)
                           : CGRectMake(a, 0, a, height - labels);
        } else {
            frame = i == 0   ? CGRectMake(0, 0, a, height - labels)
                  : i == 1 ? CGRectMake(a, 0, a, height * 0.5 - labels)
                           : CGRectMake(a, height * 0.5, a, height * 0.5 - labels);
        }
        view.imageButtonList_[i]->setFrame(frame);
        view.placeLabelsBelowButton(i);
    }
    view.loadModuleImageData();
}

void PictureGrid::loadHalvesTexts(ImageTextModuleView_iPhone& view) {
    // The captions get the full half, the same width layoutHalves gives the buttons, since there
    // are no gaps to take off.
    const double labelWidth = ImageTextModuleView_iPhone::roundedUp(view.bounds().size.width * 0.5);
    for (NSUInteger i = 0; i < view.pictureCount() && i < view.titleLabelList_.size(); ++i) {
        const Value picture = view.pictureAtIndex(i);
        ImageTextModuleView_iPhone::loadLabel(*view.titleLabelList_[i], ImageTextModuleView_iPhone::textOf(picture, "title"),
                                              labelWidth, kLabelCap, kTitleRoom);
        ImageTextModuleView_iPhone::loadLabel(*view.descLabelList_[i], ImageTextModuleView_iPhone::textOf(picture, "desc"),
                                              labelWidth, kLabelCap, kDescRoom);
    }
}

// The style leaves fallbackKeys off, so addresses come from "pic_url" alone although the captions
// use "title" and "desc".
void PictureGrid::loadHalvesImages(ImageTextModuleView_iPhone& view) { loadImages(view, kHalvesStyle); }
