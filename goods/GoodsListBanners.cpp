/*
 * Turns banner records into the picture objects of a banner view and opens a touched banner as a
 * link. bannersWithRecords keeps the whole record as each picture's user info, and
 * openBannerAtIndex later reads it back from the view's data source. No state is held here between
 * the two.
 */
#include "goods/GoodsListBanners.h"

#include <string>

#include "KZLibraries/KZBannerInfo.h"
#include "KZLibraries/KZBannerView.h"
#include "app/PageManager.h"
#include "platform/foundation/Make.h"

namespace {

// Accepts text sent as a string or as a number; a value of another kind gives an empty string.
std::string textOf(const Value& value) {
    return value.isString() ? value.stringValue() : value.isNumber() ? value.description() : std::string();
}

}  // namespace

namespace GoodsListBanners {

std::shared_ptr<KZBannerView> makeBannerView(CGRect frame, const std::weak_ptr<KZBannerViewDelegate>& delegate) {
    auto bannerView = make<KZBannerView>(&UIView::initWithFrame, frame);
    bannerView->setPageIndicatorImageName("icon_banner_default");
    bannerView->setPageIndicatorHighlightedImageName("icon_banner_selected");
    bannerView->setLoadFailedImageName("no_picture");
    bannerView->setLoadFailedContentMode(UIViewContentMode::Center);
    bannerView->setPageControlEnabled(false);
    bannerView->setDelegate(delegate);
    return bannerView;
}

std::vector<std::shared_ptr<KZBannerInfo>> bannersWithRecords(const Value& records) {
    std::vector<std::shared_ptr<KZBannerInfo>> banners;
    for (const Value& record : records.allValues()) {
        // Skipped records leave no gap, so a position in the result can differ from the one in the
        // reply: if the second of three is no dictionary, the third becomes index 1.
        if (!record.isDictionary()) continue;
        auto info = std::make_shared<KZBannerInfo>();
        if (record["title"]) info->setTitleString(textOf(record["title"]));
        if (record["cover_url"]) info->setImageUrl(textOf(record["cover_url"]));
        info->setIdString(std::to_string(record["banner_id"].longLongValue()));
        info->setUserInfo(record);
        banners.push_back(std::move(info));
    }
    return banners;
}

void openBannerAtIndex(const KZBannerView& bannerView, NSInteger index) {
    const auto& banners = bannerView.dataSource();
    if (index < 0 || static_cast<size_t>(index) >= banners.size() || !banners[static_cast<size_t>(index)]) return;
    // Works on a copy, so the ids added below do not end up in the banner's own record.
    Value link = banners[static_cast<size_t>(index)]->userInfo().mutableCopy();
    if (!link.isDictionary()) return;
    const std::string type = textOf(link["type"]);
    // A record of type "theme" with content 25 gains "theme_id" 25 and keeps its other fields.
    // Types other than "theme" and "category" go on unchanged.
    if (type == "theme") link.setObject(Value(link["content"].longLongValue()), "theme_id");
    if (type == "category") link.setObject(Value(link["content"].longLongValue()), "category_id");
    PageManager::sharedManager()->processSpecialLinkWithInfo(link);
}

}  // namespace GoodsListBanners
