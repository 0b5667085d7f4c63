#pragma once

#include <memory>
#include <vector>

#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/CGGeometry.h"

class KZBannerInfo;
class KZBannerView;
class KZBannerViewDelegate;

// What the goods lists' banners share: the banner records of a reply made into the banner view's
// pictures, and a touched banner opened as the link it carries. Main thread only.
namespace GoodsListBanners {

// The banner view of the goods screens: the dots of the banner images, the no-picture mark centred for a
// picture that did not come, and no page control.
std::shared_ptr<KZBannerView> makeBannerView(CGRect frame, const std::weak_ptr<KZBannerViewDelegate>& delegate);
// One picture per record that is a dictionary ("banner_id", "title", "cover_url"); the record rides
// along as the link.
std::vector<std::shared_ptr<KZBannerInfo>> bannersWithRecords(const Value& records);
// The banner's record as a link: its "content" becomes the "theme_id" or "category_id" the theme and
// category screens read. Nothing for an index past the banners or a record that is no dictionary.
void openBannerAtIndex(const KZBannerView& bannerView, NSInteger index);

}  // namespace GoodsListBanners
