/*
 * Shows a module's pictures as pages of one banner and opens the link of a tapped page.
 * setModuleInfo turns each picture into a banner entry that carries its record, and a tap finds
 * that record again by the page's index. The static methods work from the module data alone, so a
 * row can be measured before a view for it exists.
 */
#include "home/BannerImageTextModuleView_iPhone.h"

#include "KZLibraries/KZBannerInfo.h"
#include "KZLibraries/KZBannerView.h"
#include "home/ModuleViewClass.h"
#include "home/PictureGrid.h"
#include "platform/foundation/Make.h"

namespace {

[[maybe_unused]] const bool registered =
    ModuleViewClass::registerClass<BannerImageTextModuleView_iPhone>("BannerImageTextModuleView_iPhone");

// A banner whose pictures carry no size is 0.4 of the screen width high.
constexpr double kDefaultRatio = 0.4;

}  // namespace

BannerImageTextModuleView_iPhone::~BannerImageTextModuleView_iPhone() {
    // There is no banner yet if the view goes before initWithFrame has run.
    if (bannerView_) bannerView_->setAutoScroll(false);
}

void BannerImageTextModuleView_iPhone::initWithFrame(CGRect frame) {
    ImageTextModuleView_iPhone::initWithFrame(frame);
    bannerView_ = make<KZBannerView>(&KZBannerView::initWithFrame, bounds());
    bannerView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    bannerView_->setPageControlEnabled(false);
    bannerView_->setPageIndicatorImageName("icon_banner_default");
    bannerView_->setPageIndicatorHighlightedImageName("icon_banner_selected");
    bannerView_->setLoadFailedImageName("no_picture");
    bannerView_->setLoadFailedContentMode(UIViewContentMode::Center);
    bannerView_->setDelegate(std::weak_ptr<KZBannerViewDelegate>(sharedAs<BannerImageTextModuleView_iPhone>()));
    addSubview(bannerView_);
}

void BannerImageTextModuleView_iPhone::didSelectBannerAtIndex(KZBannerView& /*bannerView*/, NSInteger index) {
    // The sign is checked before the cast, which would turn a negative index into a huge one.
    if (index < 0 || static_cast<size_t>(index) >= bannerDataSource_.size()) return;
    showImageTextDetail(bannerDataSource_[static_cast<size_t>(index)]->userInfo());
}

void BannerImageTextModuleView_iPhone::setModuleInfo(const Value& moduleInfo) {
    ImageTextModuleView_iPhone::setModuleInfo(moduleInfo);
    const Value pictures = pictureListForData(moduleInfo);
    Value row = dataSource();
    if (pictures && pictures.count() > 0) row.addObjectsFromArray(pictures);
    bannerDataSource_.clear();
    // Entries are made in picture order, one for each, so a banner index is also the picture's
    // index.
    for (NSUInteger i = 0; i < pictureCount(); ++i) {
        const Value picture = pictureAtIndex(i);
        auto info = std::make_shared<KZBannerInfo>();
        info->setImageUrl(textOf(picture, "pic_url"));
        // The whole record travels with the entry, because the tap hands it on to open the link.
        info->setUserInfo(picture);
        bannerDataSource_.push_back(std::move(info));
    }
    bannerView_->setDataSource(bannerDataSource_);
}

NSUInteger BannerImageTextModuleView_iPhone::moduleRowCountForData(const Value& moduleInfo) {
    return PictureGrid::oneRowCount(moduleInfo);
}

double BannerImageTextModuleView_iPhone::moduleHeightForData(const Value& moduleInfo, NSUInteger rowIndex) {
    const double ratio = imageRatioForModuleInfo(moduleInfo, rowIndex);
    // A ratio of 0 would give a row without height, so 0.4 steps in: on a 320-wide screen 128
    // points, where a ratio of 0.5 gives 160.
    return (ratio == 0 ? kDefaultRatio : ratio) * screenWidth();
}

double BannerImageTextModuleView_iPhone::imageRatioForModuleInfo(const Value& moduleInfo, NSUInteger /*rowIndex*/) {
    // The row index plays no part: the ratio belongs to the module as a whole.
    return PictureGrid::moduleRatio(moduleInfo, kDefaultRatio);
}
