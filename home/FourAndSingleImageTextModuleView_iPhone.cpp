#include "home/FourAndSingleImageTextModuleView_iPhone.h"

#include <optional>

#include "KZLibraries/KZButton.h"
#include "home/ModuleViewClass.h"
#include "home/PictureGrid.h"
#include "platform/uikit/UILabel.h"

namespace {

[[maybe_unused]] const bool registered =
    ModuleViewClass::registerClass<FourAndSingleImageTextModuleView_iPhone>("FourAndSingleImageTextModuleView_iPhone");

constexpr NSUInteger kItemCount = 5;
constexpr NSUInteger kSmallCount = 4;
constexpr NSUInteger kWideIndex = 4;
constexpr CGFloat kGap = 8;
constexpr CGFloat kTitleRoom = 20;
constexpr CGFloat kDescRoom = 15;
constexpr CGFloat kLabelCap = 20;
// Small pictures are about half as high as a square of their width at the ratio 1.
constexpr double kSmallHeightFactor = 0.12;
constexpr double kWideRatio = 0.5;

struct RowMetrics {
    CGFloat smallHeight = 0;
    CGFloat smallTitle = 0;
    CGFloat smallDesc = 0;
    CGFloat wideHeight = 0;
    CGFloat wideTitle = 0;
    CGFloat wideDesc = 0;
    NSUInteger count = 0;
};

RowMetrics metricsOfRow(const Value& row) {
    using Base = ImageTextModuleView_iPhone;
    const CGFloat width = Base::screenWidth();
    RowMetrics m;
    m.count = row ? row.count() : 0;
    std::optional<double> smallRatio;
    for (NSUInteger j = 0; j < m.count && j < kSmallCount; ++j) {
        const Value picture = row[j];
        if (!smallRatio) smallRatio = Base::pictureRatio(picture);
        if (!Base::textOf(picture, "pic_name").empty()) m.smallTitle = kTitleRoom;
        if (!Base::textOf(picture, "pic_desc").empty()) m.smallDesc = kDescRoom;
        if (smallRatio && m.smallTitle > 0 && m.smallDesc > 0) break;
    }
    m.smallHeight = Base::roundedUp(smallRatio.value_or(1) * (width - 40) * kSmallHeightFactor);
    const Value wide = row[kWideIndex];
    m.wideHeight = Base::roundedUp(Base::pictureRatio(wide).value_or(kWideRatio) * (width - 40));
    m.wideTitle = Base::textOf(wide, "pic_name").empty() ? 0 : kTitleRoom;
    m.wideDesc = Base::textOf(wide, "pic_desc").empty() ? 0 : kDescRoom;
    return m;
}

Value rowOfModule(const Value& moduleInfo, NSUInteger rowIndex) {
    const Value pictures = ImageTextModuleView_iPhone::pictureListForData(moduleInfo);
    Value row = Value::mutableArray();
    for (NSUInteger i = rowIndex * kItemCount; pictures && i < pictures.count() && i < (rowIndex + 1) * kItemCount; ++i)
        row.addObject(pictures[i]);
    return row;
}

}  // namespace

void FourAndSingleImageTextModuleView_iPhone::layoutSubviews() {
    ImageTextModuleView_iPhone::layoutSubviews();
    if (pictureCount() == 0) return;
    loadModuleTextData();
    const RowMetrics m = metricsOfRow(dataSource());
    const CGFloat smallWidth = roundedUp((bounds().size.width - 40) * 0.25);
    const auto& buttons = imageButtonList();
    for (NSUInteger i = 0; i < buttons.size(); ++i) {
        if (i < kSmallCount) {
            buttons[i]->setFrame(
                CGRectMake(kGap + static_cast<CGFloat>(i) * (smallWidth + kGap), kGap, smallWidth, m.smallHeight));
        } else {
            buttons[i]->setFrame(
                CGRectMake(kGap, 12 + m.smallHeight + m.smallTitle + m.smallDesc, screenWidth() - 16, m.wideHeight));
        }
        placeLabelsBelowButton(i);
    }
    loadModuleImageData();
}

void FourAndSingleImageTextModuleView_iPhone::setModuleInfo(const Value& moduleInfo) {
    ImageTextModuleView_iPhone::setModuleInfo(moduleInfo);
    const NSUInteger count = PictureGrid::pickRow(*this, kItemCount);
    const CGRect frame = CGRectMake(0, 0, roundedUp((bounds().size.width - 40) * 0.25), bounds().size.height);
    for (NSUInteger i = 0; i < count; ++i) {
        addPictureViews(i, frame, *this);
        imageButtonList()[i]->setBeforeContentMode(UIViewContentMode::ScaleAspectFit);
        imageButtonList()[i]->setEndContentMode(UIViewContentMode::ScaleAspectFit);
    }
}

void FourAndSingleImageTextModuleView_iPhone::loadModuleTextData() {
    ImageTextModuleView_iPhone::loadModuleTextData();
    const double labelWidth = (bounds().size.width - 48) * 0.25;
    for (NSUInteger i = 0; i < pictureCount() && i < titleLabelList().size(); ++i) {
        loadLabel(*titleLabelList()[i], textOf(pictureAtIndex(i), "pic_name"), labelWidth, kLabelCap, kTitleRoom);
        loadLabel(*descLabelList()[i], textOf(pictureAtIndex(i), "pic_desc"), labelWidth, kLabelCap, kDescRoom);
    }
}

void FourAndSingleImageTextModuleView_iPhone::loadModuleImageData() {
    ImageTextModuleView_iPhone::loadModuleImageData();
    for (NSUInteger i = 0; i < pictureCount(); ++i) loadPictureAtIndex(i, textOf(pictureAtIndex(i), "pic_url"));
}

NSUInteger FourAndSingleImageTextModuleView_iPhone::moduleRowCountForData(const Value& moduleInfo) {
    return PictureGrid::rowCount(moduleInfo, PictureGrid::Style{.columns = kItemCount});
}

double FourAndSingleImageTextModuleView_iPhone::moduleHeightForData(const Value& moduleInfo, NSUInteger rowIndex) {
    const RowMetrics m = metricsOfRow(rowOfModule(moduleInfo, rowIndex));
    double height = m.smallHeight + m.smallTitle + m.smallDesc;
    if (m.count == kItemCount) height += m.wideTitle + m.wideDesc + m.wideHeight;
    // 8 above, 4 between the parts, 8 below.
    return height + (m.count <= kSmallCount ? 16 : 20);
}

double FourAndSingleImageTextModuleView_iPhone::imageRatioForModuleInfo(const Value&, NSUInteger) { return 1; }
