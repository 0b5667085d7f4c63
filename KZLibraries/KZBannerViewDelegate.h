#pragma once

#include "platform/foundation/NSObjCRuntime.h"

class KZBannerView;

// Hears a banner; optional.
class KZBannerViewDelegate {
public:
    virtual ~KZBannerViewDelegate() = default;
    // A page was tapped: index is its item's place in the data source.
    virtual void didSelectBannerAtIndex(KZBannerView& /*bannerView*/, NSInteger /*index*/) {}
};
