#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "KZLibraries/Additions/UIImage+KZLibraries.h"
#include "KZLibraries/KZFileCache.h"
#include "KZLibraries/KZImageCache.h"
#include "goods/PreviewImageViewDelegate.h"
#include "goods/PreviewImageView_iPhone.h"
#include "goods/ZoomingScrollView_iPhone.h"
#include "platform/graphics/UIColor.h"
#include "tests/support/ui/WhiteScreenTest.h"

// The goods screen as the preview's host: busy or not (or silent), and what it was told.
class RecordingPreviewHost : public PreviewImageViewDelegate {
public:
    std::optional<bool> previewImageViewIsLoading(PreviewImageView_iPhone&) override { return loading; }
    void previewImageViewDidScroll(PreviewImageView_iPhone&) override { ++pulls; }
    void previewImageViewDidDismiss(PreviewImageView_iPhone&) override { ++dismissals; }

    std::optional<bool> loading = false;
    int pulls = 0;
    int dismissals = 0;
};

// A full-screen preview as the goods screen makes it: black, hidden, over the screen. Its pictures are
// already in the image cache, each of its own colour, so nothing is downloaded.
class PreviewTest : public WhiteScreenTest<> {
public:
    static constexpr CGFloat kStride = 340;   // a page and the black between two pages

protected:

    void SetUp() override {
        WhiteScreenTest::SetUp();
        preview->setBackgroundColor(UIColor::blackColor());
        preview->setHidden(true);
        preview->setDelegate(host);
        root->addSubview(preview);
    }

    // n addresses of pictures of that many pixels (300 × 300 unless given): red, green, blue, then greys.
    // Drawn at the screen's scale of 2, kept and read back as downloads are, a pixel a point.
    std::vector<std::string> pictures(size_t n, CGSize size = CGSizeMake(300, 300)) {
        std::vector<std::string> urls;
        for (size_t i = 0; i < n; ++i) {
            const std::string url = "http://127.0.0.1:9/goods/" + std::to_string(i) + ".png";
            const auto colour = i == 0   ? UIColor::colorWithRed(0.9, 0.1, 0.1, 1)
                                : i == 1 ? UIColor::colorWithRed(0.1, 0.7, 0.2, 1)
                                : i == 2 ? UIColor::colorWithRed(0.1, 0.3, 0.9, 1)
                                         : UIColor::colorWithWhite(0.5, 1);
            const CGSize points = CGSizeMake(size.width / 2, size.height / 2);
            KZImageCache::sharedImageCache()->storeImage(KZLibraries::imageWithSolidColor(colour, points, 1), url);
            urls.push_back(url);
        }
        // The cache writes on its own queue; a lookup before the write is done would go downloading.
        KZImageCache::sharedImageCache()->fileCache()->ioQueue()->sync([] {});
        return urls;
    }

    std::vector<NSInteger> placedIndexes() const {
        std::vector<NSInteger> indexes;
        for (const auto& page : preview->visiblePages()) indexes.push_back(page->index());
        std::sort(indexes.begin(), indexes.end());
        return indexes;
    }

    std::shared_ptr<ZoomingScrollView_iPhone> placedPage(NSInteger index) const {
        for (const auto& page : preview->visiblePages())
            if (page->index() == index) return page;
        return nullptr;
    }

    std::shared_ptr<PreviewImageView_iPhone> preview =
        make<PreviewImageView_iPhone>(&PreviewImageView_iPhone::initWithFrame, CGRectMake(0, 0, 320, 568));
    std::shared_ptr<RecordingPreviewHost> host = std::make_shared<RecordingPreviewHost>();
};
