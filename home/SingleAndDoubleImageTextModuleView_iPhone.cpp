#include "home/SingleAndDoubleImageTextModuleView_iPhone.h"

#include <optional>

#include "KZLibraries/KZButton.h"
#include "home/ModuleViewClass.h"
#include "home/PictureGrid.h"
#include "platform/uikit/UILabel.h"

namespace {

[[maybe_unused]] const bool registered =
    ModuleViewClass::registerClass<SingleAndDoubleImageTextModuleView_iPhone>("SingleAndDoubleImageTextModuleView_iPhone");

constexpr NSUInteger kItemCount = 3;
constexpr CGFloat kGap = 8;
constexpr CGFloat kTitleRoom = 20;
constexpr CGFloat kDescRoom = 15;
constexpr CGFloat kLabelCap = 20;
// A wide picture without its size is half as high as wide; a pair picture without one is square.
constexpr double kWideRatio = 0.5;
constexpr double kPairRatio = 1;

// The heights of one row: the wide picture with its captions, the pair's captions and pictures.
struct RowMetrics {
    CGFloat wideHeight = 0;
    CGFloat wideTitle = 0;
    CGFloat wideDesc = 0;
    CGFloat pairTitle = 0;
    CGFloat pairDesc = 0;
    CGFloat pairHeight = 0;
    NSUInteger count = 0;
};

RowMetrics metricsOfRow(const Value& row) {
    using Base = ImageTextModuleView_iPhone;
    const CGFloat width = Base::screenWidth();
    RowMetrics m;
    m.count = row ? row.count() : 0;
    const Value wide = row[0];
    m.wideHeight = Base::roundedUp(Base::pictureRatio(wide).value_or(kWideRatio) * (width - 16));
    m.wideTitle = Base::textOf(wide, "pic_name").empty() ? 0 : kTitleRoom;
    m.wideDesc = Base::textOf(wide, "pic_desc").empty() ? 0 : kDescRoom;
    std::optional<double> pairRatio;
    for (NSUInteger k = 1; k < m.count && k < kItemCount; ++k) {
        const Value picture = row[k];
        if (!pairRatio) pairRatio = Base::pictureRatio(picture);
        if (!Base::textOf(picture, "pic_name").empty()) m.pairTitle = kTitleRoom;
        if (!Base::textOf(picture, "pic_desc").empty()) m.pairDesc = kDescRoom;
        if (pairRatio && m.pairTitle > 0 && m.pairDesc > 0) break;
    }
    m.pairHeight = Base::roundedUp(pairRatio.value_or(kPairRatio) * (width - 24) * 0.5);
    return m;
}

// The pictures of a row of the module (at most three).
Value rowOfModule(const Value& moduleInfo, NSUInteger rowIndex) {
    const Value pictures = ImageTextModuleView_iPhone::pictureListForData(moduleInfo);
    Value row = Value::mutableArray();
    for (NSUInteger i = rowIndex * kItemCount; pictures && i < pictures.count() && i < (rowIndex + 1) * kItemCount; ++i)
        row.addObject(pictures[i]);
    return row;
}

}  // namespace

void SingleAndDoubleImageTextModuleView_iPhone::layoutSubviews() {
    ImageTextModuleView_iPhone::layoutSubviews();
    if (pictureCount() == 0) return;
    loadModuleTextData();
    const RowMetrics m = metricsOfRow(dataSource());
    const CGFloat pairWidth = roundedUp((bounds().size.width - 24) * 0.5);
    const auto& buttons = imageButtonList();
    for (NSUInteger i = 0; i < buttons.size(); ++i) {
        if (i == 0) {
            buttons[i]->setFrame(CGRectMake(kGap, 0, screenWidth() - 16, m.wideHeight));
        } else {
            buttons[i]->setFrame(CGRectMake(kGap + static_cast<CGFloat>(i - 1) * (pairWidth + kGap),
                                            m.wideHeight + m.wideTitle + m.wideDesc + kGap, pairWidth, m.pairHeight));
        }
        placeLabelsBelowButton(i);
    }
    loadModuleImageData();
}

void SingleAndDoubleImageTextModuleView_iPhone::setModuleInfo(const Value& moduleInfo) {
    ImageTextModuleView_iPhone::setModuleInfo(moduleInfo);
    const NSUInteger count = PictureGrid::pickRow(*this, kItemCount);
    const CGRect frame = CGRectMake(0, 0, roundedUp((bounds().size.width - 24) * 0.5), bounds().size.height);
    for (NSUInteger i = 0; i < count; ++i) {
        addPictureViews(i, frame, *this);
        imageButtonList()[i]->setBeforeContentMode(UIViewContentMode::Center);
        imageButtonList()[i]->setEndContentMode(UIViewContentMode::ScaleAspectFill);
    }
}

void SingleAndDoubleImageTextModuleView_iPhone::loadModuleTextData() {
    ImageTextModuleView_iPhone::loadModuleTextData();
    const double labelWidth = (bounds().size.width - 24) * 0.5;
    for (NSUInteger i = 0; i < pictureCount() && i < titleLabelList().size(); ++i) {
        loadLabel(*titleLabelList()[i], textOf(pictureAtIndex(i), "pic_name"), labelWidth, kLabelCap, kTitleRoom);
        loadLabel(*descLabelList()[i], textOf(pictureAtIndex(i), "pic_desc"), labelWidth, kLabelCap, kDescRoom);
    }
}

void SingleAndDoubleImageTextModuleView_iPhone::loadModuleImageData() {
    ImageTextModuleView_iPhone::loadModuleImageData();
    for (NSUInteger i = 0; i < pictureCount(); ++i) loadPictureAtIndex(i, textOf(pictureAtIndex(i), "pic_url"));
}

NSUInteger SingleAndDoubleImageTextModuleView_iPhone::moduleRowCountForData(const Value& moduleInfo) {
    return PictureGrid::rowCount(moduleInfo, PictureGrid::Style{.columns = kItemCount});
}

double SingleAndDoubleImageTextModuleView_iPhone::moduleHeightForData(const Value& moduleInfo, NSUInteger rowIndex) {
    const RowMetrics m = metricsOfRow(rowOfModule(moduleInfo, rowIndex));
    // The pair's band is kept even under a lone wide picture.
    return m.wideHeight + m.wideTitle + m.wideDesc + m.pairTitle + m.pairDesc + m.pairHeight + (m.count < 2 ? 8 : 16);
}

double SingleAndDoubleImageTextModuleView_iPhone::imageRatioForModuleInfo(const Value&, NSUInteger) { return 1; }
