/*
 * Lays out rows of up to three pictures: a wide one on top and a pair side by side below, each
 * with captions. A record is cut down to this row's pictures and buttons are made for them; layout
 * then loads texts, sets frames and loads pictures. Row height and layout both take their measures
 * from the same helper, so a change there keeps them in step.
 */
#include "home/SingleAndDoubleImageTextModuleView_iPhone.h"

#include "KZLibraries/KZButton.h"
#include "home/ModuleViewClass.h"
#include "home/PictureGrid.h"
#include "platform/uikit/UILabel.h"

namespace {

// Registers the class by name through its initialiser; the value is unused.
[[maybe_unused]] const bool registered =
    ModuleViewClass::registerClass<SingleAndDoubleImageTextModuleView_iPhone>("SingleAndDoubleImageTextModuleView_iPhone");

// Within a row, index 0 is the wide picture and indexes 1 and 2 are the pair.
constexpr NSUInteger kItemCount = 3;
// Captions under "pic_name" and "pic_desc", pictures from "pic_url".
const PictureGrid::Style kStyle{.columns = kItemCount};
constexpr CGFloat kGap = 8;
// A wide picture without its size is half as high as wide; a pair picture without one is square.
constexpr double kWideRatio = 0.5;
constexpr double kPairRatio = 1;

// The heights of one row: the wide picture with its captions, the pair's captions and pictures.
struct RowMetrics {
    CGFloat wideHeight = 0;
    CGFloat wideCaptions = 0;
    CGFloat pairCaptions = 0;
    CGFloat pairHeight = 0;
    // Pictures actually in the row, which may be fewer than three; only the spacing in
    // moduleHeightForData depends on it.
    NSUInteger count = 0;
};

// Margins of 8 leave the wide picture the width less 16, and a third gap leaves the pair the width
// less 24 to halve. On a screen 320 wide, pictures without sizes come out 304 * 0.5 = 152 high for
// the wide one and 296 * 0.5 = 148 for each of the pair.
RowMetrics metricsOfRow(const Value& row) {
    const CGFloat width = ImageTextModuleView_iPhone::screenWidth();
    const PictureGrid::Band wide = PictureGrid::band(row, 0, 1);
    // The pair is measured as one band, so both pictures get the same height and their captions
    // the same room.
    const PictureGrid::Band pair = PictureGrid::band(row, 1, kItemCount);
    return {.wideHeight = ImageTextModuleView_iPhone::roundedUp(wide.ratio.value_or(kWideRatio) * (width - 16)),
            .wideCaptions = wide.captionsHeight(),
            .pairCaptions = pair.captionsHeight(),
            .pairHeight = ImageTextModuleView_iPhone::roundedUp(pair.ratio.value_or(kPairRatio) * (width - 24) * 0.5),
            .count = row ? row.count() : 0};
}

}  // namespace

void SingleAndDoubleImageTextModuleView_iPhone::layoutSubviews() {
    ImageTextModuleView_iPhone::layoutSubviews();
    if (pictureCount() == 0) return;
    loadModuleTextData();
    const RowMetrics m = metricsOfRow(dataSource());
    // Taken from the view's bounds, while the heights come from the screen's width; the
    // proportions hold when the row spans the screen.
    const CGFloat pairWidth = roundedUp((bounds().size.width - 24) * 0.5);
    const auto& buttons = imageButtonList();
    for (NSUInteger i = 0; i < buttons.size(); ++i) {
        if (i == 0) {
            buttons[i]->setFrame(CGRectMake(kGap, 0, screenWidth() - 16, m.wideHeight));
        } else {
            // Index 1 starts at 8. At a width of 320 index 2 starts at 8 + 148 + 8 = 164 and ends
            // at 312, leaving the right margin of 8.
            buttons[i]->setFrame(CGRectMake(kGap + static_cast<CGFloat>(i - 1) * (pairWidth + kGap),
                                            m.wideHeight + m.wideCaptions + kGap, pairWidth, m.pairHeight));
        }
        placeLabelsBelowButton(i);
    }
    loadModuleImageData();
}

void SingleAndDoubleImageTextModuleView_iPhone::setModuleInfo(const Value& moduleInfo) {
    ImageTextModuleView_iPhone::setModuleInfo(moduleInfo);
    PictureGrid::pickRow(*this, kItemCount);
    // A provisional frame shared by all the buttons, the wide one included; layoutSubviews
    // replaces it.
    const CGRect frame = CGRectMake(0, 0, roundedUp((bounds().size.width - 24) * 0.5), bounds().size.height);
    PictureGrid::addButtons(*this, *this, frame, UIViewContentMode::Center, UIViewContentMode::ScaleAspectFill);
}

void SingleAndDoubleImageTextModuleView_iPhone::loadModuleTextData() {
    ImageTextModuleView_iPhone::loadModuleTextData();
    // The width handed over is half the row for all captions, including those of the wide picture.
    PictureGrid::loadTexts(*this, kStyle, (bounds().size.width - 24) * 0.5);
}

void SingleAndDoubleImageTextModuleView_iPhone::loadModuleImageData() {
    ImageTextModuleView_iPhone::loadModuleImageData();
    PictureGrid::loadImages(*this, kStyle);
}

NSUInteger SingleAndDoubleImageTextModuleView_iPhone::moduleRowCountForData(const Value& moduleInfo) {
    return PictureGrid::rowCount(moduleInfo, kStyle);
}

double SingleAndDoubleImageTextModuleView_iPhone::moduleHeightForData(const Value& moduleInfo, NSUInteger rowIndex) {
    const RowMetrics m = metricsOfRow(PictureGrid::rowPictures(moduleInfo, rowIndex, kItemCount));
    // The pair's band is kept even under a lone wide picture.
    return m.wideHeight + m.wideCaptions + m.pairCaptions + m.pairHeight + (m.count < 2 ? 8 : 16);
}

// A constant, as the heights here come from the ratios found by metricsOfRow.
double SingleAndDoubleImageTextModuleView_iPhone::imageRatioForModuleInfo(const Value&, NSUInteger) { return 1; }
