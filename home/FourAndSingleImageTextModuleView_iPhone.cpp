/*
 * Arranges up to five pictures as four small ones side by side with a wide one beneath.
 * metricsOfRow measures both bands, and moduleHeightForData and layoutSubviews both take their
 * heights from it, so the reserved height and the frames agree. setModuleInfo picks the row and
 * creates the buttons; the layout then loads texts, places buttons and labels, and loads images.
 */
#include "home/FourAndSingleImageTextModuleView_iPhone.h"

#include "KZLibraries/KZButton.h"
#include "home/ModuleViewClass.h"
#include "home/PictureGrid.h"
#include "platform/uikit/UILabel.h"

namespace {

[[maybe_unused]] const bool registered =
    ModuleViewClass::registerClass<FourAndSingleImageTextModuleView_iPhone>("FourAndSingleImageTextModuleView_iPhone");

constexpr NSUInteger kItemCount = 5;
// Captions under "pic_name" and "pic_desc", pictures from "pic_url".
const PictureGrid::Style kStyle{.columns = kItemCount};
constexpr NSUInteger kSmallCount = 4;
// Equal to kSmallCount: items 0 to 3 are small and item 4 is the wide one.
constexpr NSUInteger kWideIndex = 4;
constexpr CGFloat kGap = 8;
// Small pictures are about half as high as a square of their width at the ratio 1.
constexpr double kSmallHeightFactor = 0.12;
constexpr double kWideRatio = 0.5;

struct RowMetrics {
    CGFloat smallHeight = 0;
    CGFloat smallCaptions = 0;
    CGFloat wideHeight = 0;
    CGFloat wideCaptions = 0;
    NSUInteger count = 0;
};

// Both bands start from the screen width less 40, the five gaps of 8 around four small pictures.
// At 320 that leaves 280: without known ratios the small band is 280 * 0.12 = 33.6 high before
// rounding and the wide one 140. A missing row counts as 0 pictures.
RowMetrics metricsOfRow(const Value& row) {
    const CGFloat width = ImageTextModuleView_iPhone::screenWidth();
    const PictureGrid::Band small = PictureGrid::band(row, 0, kSmallCount);
    const PictureGrid::Band wide = PictureGrid::band(row, kWideIndex, kWideIndex + 1);
    return {.smallHeight = ImageTextModuleView_iPhone::roundedUp(small.ratio.value_or(1) * (width - 40) * kSmallHeightFactor),
            .smallCaptions = small.captionsHeight(),
            .wideHeight = ImageTextModuleView_iPhone::roundedUp(wide.ratio.value_or(kWideRatio) * (width - 40)),
            .wideCaptions = wide.captionsHeight(),
            .count = row ? row.count() : 0};
}

}  // namespace

void FourAndSingleImageTextModuleView_iPhone::layoutSubviews() {
    ImageTextModuleView_iPhone::layoutSubviews();
    if (pictureCount() == 0) return;
    loadModuleTextData();
    const RowMetrics m = metricsOfRow(dataSource());
    // On a 320 wide view this is 70, so the small pictures start at 8, 86, 164 and 242 and the
    // last ends at 312.
    const CGFloat smallWidth = roundedUp((bounds().size.width - 40) * 0.25);
    const auto& buttons = imageButtonList();
    for (NSUInteger i = 0; i < buttons.size(); ++i) {
        if (i < kSmallCount) {
            buttons[i]->setFrame(
                CGRectMake(kGap + static_cast<CGFloat>(i) * (smallWidth + kGap), kGap, smallWidth, m.smallHeight));
        } else {
            buttons[i]->setFrame(
                CGRectMake(kGap, 12 + m.smallHeight + m.smallCaptions, screenWidth() - 16, m.wideHeight));
        }
        placeLabelsBelowButton(i);
    }
    loadModuleImageData();
}

void FourAndSingleImageTextModuleView_iPhone::setModuleInfo(const Value& moduleInfo) {
    ImageTextModuleView_iPhone::setModuleInfo(moduleInfo);
    PictureGrid::pickRow(*this, kItemCount);
    // All five buttons start with the small width; the wide one gets its real frame in
    // layoutSubviews.
    const CGRect frame = CGRectMake(0, 0, roundedUp((bounds().size.width - 40) * 0.25), bounds().size.height);
    PictureGrid::addButtons(*this, *this, frame, UIViewContentMode::ScaleAspectFit, UIViewContentMode::ScaleAspectFit);
}

void FourAndSingleImageTextModuleView_iPhone::loadModuleTextData() {
    ImageTextModuleView_iPhone::loadModuleTextData();
    PictureGrid::loadTexts(*this, kStyle, (bounds().size.width - 48) * 0.25);
}

void FourAndSingleImageTextModuleView_iPhone::loadModuleImageData() {
    ImageTextModuleView_iPhone::loadModuleImageData();
    PictureGrid::loadImages(*this, kStyle);
}

NSUInteger FourAndSingleImageTextModuleView_iPhone::moduleRowCountForData(const Value& moduleInfo) {
    return PictureGrid::rowCount(moduleInfo, kStyle);
}

double FourAndSingleImageTextModuleView_iPhone::moduleHeightForData(const Value& moduleInfo, NSUInteger rowIndex) {
    const RowMetrics m = metricsOfRow(PictureGrid::rowPictures(moduleInfo, rowIndex, kItemCount));
    double height = m.smallHeight + m.smallCaptions;
    // The wide band counts only in a full row. With a small band of 40, a wide one of 140 and no
    // captions, the row is 40 + 140 + 20 = 200: the small band spans 8 to 48 and the wide one 52
    // to 192. With four pictures or fewer it is 40 + 16 = 56.
    if (m.count == kItemCount) height += m.wideCaptions + m.wideHeight;
    // 8 above, 4 between the parts, 8 below.
    return height + (m.count <= kSmallCount ? 16 : 20);
}

// A fixed answer that plays no part in moduleHeightForData, where each band's ratio comes from
// metricsOfRow.
double FourAndSingleImageTextModuleView_iPhone::imageRatioForModuleInfo(const Value&, NSUInteger) { return 1; }
