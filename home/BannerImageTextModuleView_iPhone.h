#pragma once

#include <memory>
#include <vector>

#include "KZLibraries/KZBannerViewDelegate.h"
#include "home/ImageTextModuleView_iPhone.h"

class KZBannerInfo;
class KZBannerView;

// A full-width banner of all the module's pictures ("pic:2") that pages by itself; a tapped page opens
// its picture's link. Its height follows the first picture's shape (0.4 of the width without one).
// Made with make() and initWithFrame.
class BannerImageTextModuleView_iPhone : public ImageTextModuleView_iPhone, public KZBannerViewDelegate {
public:
    // Stops the banner's timed paging.
    ~BannerImageTextModuleView_iPhone() override;
    void initWithFrame(CGRect frame) override;

    void didSelectBannerAtIndex(KZBannerView& bannerView, NSInteger index) override;
    void setModuleInfo(const Value& moduleInfo) override;

    static NSUInteger moduleRowCountForData(const Value& moduleInfo);
    static double moduleHeightForData(const Value& moduleInfo, NSUInteger rowIndex);
    static double imageRatioForModuleInfo(const Value& moduleInfo, NSUInteger rowIndex);

    const std::shared_ptr<KZBannerView>& bannerView() const { return bannerView_; }

private:
    std::shared_ptr<KZBannerView> bannerView_;
    std::vector<std::shared_ptr<KZBannerInfo>> bannerDataSource_;
};
