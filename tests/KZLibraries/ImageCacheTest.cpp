/*
 * Exercises the picture cache over real files in a temporary home. Storing hands the PNG bytes to
 * a file cache that writes them on its own queue, so the tests drain that queue before looking at
 * the disk. Reading tries to return a picture that is already decoded and otherwise decodes the
 * bytes, which is why many checks compare object identity rather than pixels. Decoded pictures
 * have a cost budget of their own, separate from the file cache's memory.
 */
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "KZLibraries/KZImageCache.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "tests/KZLibraries/CacheFixture.h"
#include "tests/platform/uikit/ControlTestSupport.h"

namespace {

// The key contains slashes and a query, so it cannot be used as a file name as it stands;
// fileFor() asks the cache for the mapped name.
const std::string kPictureURL = "http://img.example.com/goods/8812.png?w=320&h=320";

// Two colours side by side over a see-through band, so a round trip that loses colour, alpha or
// orientation shows.
std::shared_ptr<UIImage> makePicture() {
    // The canvas is not opaque, and the fills cover rows 0 to 5 only, so rows 6 and 7 stay
    // transparent.
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(12, 8), false, 1);
    auto context = UIGraphicsGetCurrentContext();
    context->setFillColor(UIColor::redColor());
    context->fillRect(CGRectMake(0, 0, 6, 6));
    context->setFillColor(UIColor::blueColor());
    context->fillRect(CGRectMake(6, 0, 6, 6));
    // The image must be taken before the context is ended.
    auto picture = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return picture;
}

NSData fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators copy the bytes raw, without skipping whitespace. A file that cannot
    // be opened gives empty data.
    return NSData(std::istreambuf_iterator<char>(in), {});
}

class KZImageCacheTest : public CacheFixture {
protected:
    // Pending file work is finished while the cache still exists and before the base fixture tears
    // down.
    void TearDown() override {
        drain(*cache->fileCache());
        CacheFixture::TearDown();
    }

    std::string fileFor(const std::string& key) const {
        // Built from this fixture's cache, but it also serves files written by other caches in
        // these tests, since they share the folder and the naming.
        return cachesFolder(home.path()) + "/ImageTables/" + cache->fileCache()->cachedFileNameForKey(key);
    }

    std::shared_ptr<KZImageCache> cache = std::make_shared<KZImageCache>();
};

TEST_F(KZImageCacheTest, AStoredPictureReadsBackFromItsPNGFileAfterARestart) {
    const auto picture = makePicture();
    cache->storeImage(picture, kPictureURL);
    // storeImage may return before the file is written; without the drain the next check would
    // race with the queue.
    drain(*cache->fileCache());
    ASSERT_TRUE(exists(fileFor(kPictureURL)));
    const NSData onDisk = fileBytes(fileFor(kPictureURL));
    EXPECT_EQ(onDisk, UIImagePNGRepresentation(picture));
    EXPECT_EQ(cache->imageFromMemoryCacheForKey(kPictureURL), nullptr);   // never kept in memory at storing

    // As on a later launch: a new cache over the same folder, nothing in memory, no network.
    auto later = std::make_shared<KZImageCache>();
    const auto read = later->imageFromDiskCacheForKey(kPictureURL);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->pixelWidth(), 12u);
    EXPECT_EQ(read->pixelHeight(), 8u);
    EXPECT_EQ(read->bgraPixels(), picture->bgraPixels());

    const auto fromMemory = later->imageFromMemoryCacheForKey(kPictureURL);   // the read kept the bytes
    ASSERT_NE(fromMemory, nullptr);
    EXPECT_EQ(fromMemory->bgraPixels(), picture->bgraPixels());

    // The file cache is fetched first because the pointer to its owner is empty after the reset,
    // and the queue still has to be drained.
    const auto laterFiles = later->fileCache();
    later.reset();   // its clean-up on the way out stays inside this test's home
    drain(*laterFiles);
}

TEST_F(KZImageCacheTest, PictureBytesAlwaysGoToDiskAndNeverStraightIntoMemory) {
    const NSData png = UIImagePNGRepresentation(makePicture());
    // Passing false does not keep the bytes off the disk: both stores below still end up as files.
    cache->storeImageData(png, "memory please", false);
    cache->storeImage(makePicture(), "also memory please", false);
    EXPECT_EQ(cache->fileCache()->fileFromMemoryCacheForKey("memory please"), std::nullopt);
    drain(*cache->fileCache());
    EXPECT_EQ(fileBytes(fileFor("memory please")), png);
    EXPECT_TRUE(exists(fileFor("also memory please")));
}

TEST_F(KZImageCacheTest, BytesThatAreNoPictureReadAsNothing) {
    // The bytes are stored without complaint; it is the decoding at reading that fails and gives
    // null, just as for a key that was never stored.
    cache->storeImageData(NSData{'n', 'o', 't', ' ', 'p', 'n', 'g'}, "broken", true);
    drain(*cache->fileCache());
    EXPECT_EQ(cache->imageFromDiskCacheForKey("broken"), nullptr);
    EXPECT_EQ(cache->imageFromMemoryCacheForKey("broken"), nullptr);
    EXPECT_EQ(cache->imageFromDiskCacheForKey("never stored"), nullptr);
}

TEST_F(KZImageCacheTest, WhetherAPictureIsThereIsAnsweredWithoutDecodingIt) {
    cache->storeImageData(UIImagePNGRepresentation(makePicture()), kPictureURL, true);
    cache->storeImageData(NSData{'n', 'o', 't', ' ', 'p', 'n', 'g'}, "broken", true);
    drain(*cache->fileCache());
    // Drops the bytes held in memory, so that the answers below have to come from the files.
    cache->fileCache()->clearMemory();
    EXPECT_TRUE(cache->diskImageExistsForKey(kPictureURL));
    EXPECT_EQ(cache->decodedImages()->totalCost(), 0u) << "nothing was decoded";
    // The file is there, so its presence alone is not enough: its content must look like a
    // picture.
    EXPECT_FALSE(cache->diskImageExistsForKey("broken"));
    EXPECT_FALSE(cache->diskImageExistsForKey("never stored"));
    // A picture decoded and kept is there, whatever became of its file.
    const auto decoded = cache->imageFromDiskCacheForKey(kPictureURL);
    ASSERT_NE(decoded, nullptr);
    cache->clearDisk();
    drain(*cache->fileCache());
    // File and bytes are both gone now. Only the file cache's memory is cleared, as clearing the
    // picture cache's memory would drop the decoded picture too.
    cache->fileCache()->clearMemory();
    EXPECT_TRUE(cache->diskImageExistsForKey(kPictureURL));
}

TEST_F(KZImageCacheTest, ACacheThatGoesCleansOutExpiredPictures) {
    auto doomed = std::make_shared<KZImageCache>();
    doomed->storeImage(makePicture(), "old");
    drain(*doomed->fileCache());
    // 604801 is one more than 7 × 86400. The step makes the first picture expire, while the
    // second, stored after it, has no age yet.
    clock->advance(604801);
    doomed->storeImage(makePicture(), "new");
    drain(*doomed->fileCache());

    // Destroying the cache puts its clean-up on the file cache's queue, so that object is kept
    // alive here to be drained afterwards.
    const auto queueOwner = doomed->fileCache();
    doomed.reset();
    drain(*queueOwner);
    EXPECT_FALSE(exists(fileFor("old")));
    EXPECT_TRUE(exists(fileFor("new")));
}

TEST_F(KZImageCacheTest, ClearingIsPassedOnToTheFileCache) {
    cache->storeImage(makePicture(), "a");
    drain(*cache->fileCache());
    ASSERT_NE(cache->imageFromDiskCacheForKey("a"), nullptr);

    cache->clearMemory();
    EXPECT_EQ(cache->imageFromMemoryCacheForKey("a"), nullptr);
    cache->clearDisk();
    drain(*cache->fileCache());
    EXPECT_EQ(cache->imageFromDiskCacheForKey("a"), nullptr);
}

TEST_F(KZImageCacheTest, APictureReadAgainIsTheOneDecodedBefore) {
    cache->storeImage(makePicture(), kPictureURL);
    drain(*cache->fileCache());
    const auto first = cache->imageFromDiskCacheForKey(kPictureURL);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache->imageFromDiskCacheForKey(kPictureURL), first);
    EXPECT_EQ(cache->imageFromMemoryCacheForKey(kPictureURL), first);
    // The cost of a decoded picture is its bitmap size, four bytes a pixel: 384 here.
    EXPECT_EQ(cache->decodedImages()->totalCost(), 12u * 8u * 4u);

    // New bytes under the key: the picture decoded from the old ones is not shown for them.
    const auto green = control_test::solidImage(CGSizeMake(3, 2), UIColor::greenColor());
    cache->storeImage(green, kPictureURL);
    drain(*cache->fileCache());
    cache->fileCache()->clearMemory();
    const auto replaced = cache->imageFromDiskCacheForKey(kPictureURL);
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->bgraPixels(), green->bgraPixels());
}

TEST_F(KZImageCacheTest, APictureStoredFromItsDecodedFormIsReadBackWithoutDecoding) {
    // A thumbnail made at scale 2 for its view.
    const auto made = control_test::solidImage(CGSizeMake(6, 4), UIColor::redColor(), 2);
    cache->storeImage(made, kPictureURL);
    EXPECT_EQ(cache->imageFromMemoryCacheForKey(kPictureURL), nullptr) << "nothing in memory before a read";
    EXPECT_TRUE(cache->diskImageExistsForKey(kPictureURL));
    EXPECT_EQ(cache->imageFromMemoryCacheForKey(kPictureURL), nullptr) << "asking whether it is there reads nothing";

    // Read on purpose before the queue is drained: the picture comes from the bitmap handed in at
    // storing, so it does not depend on the file.
    const auto read = cache->imageFromDiskCacheForKey(kPictureURL);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->cairoSurface(), made->cairoSurface()) << "the bitmap it was stored from, not decoded again";
    // As a read of its PNG gives it: its pixels at scale 1.
    EXPECT_EQ(read->scale(), 1);
    // 6 × 4 points at scale 2 are 12 × 8 pixels, and at scale 1 these become the size in points.
    EXPECT_EQ(read->size(), CGSizeMake(12, 8));
    EXPECT_EQ(cache->imageFromMemoryCacheForKey(kPictureURL), read) << "read once, it is in memory";
    drain(*cache->fileCache());
    EXPECT_EQ(fileBytes(fileFor(kPictureURL)), UIImagePNGRepresentation(made)) << "and on disk as ever";

    // Bytes stored with the picture they make keep that picture; bytes alone keep nothing.
    const NSData png = UIImagePNGRepresentation(makePicture());
    const auto shown = UIImage::imageWithData(png);
    // The third argument picks the overload. A shared pointer does not convert to bool implicitly,
    // so this call stores the picture with its bytes, while the one with true stores bytes alone.
    cache->storeImageData(png, "shown", shown);
    EXPECT_EQ(cache->imageFromDiskCacheForKey("shown"), shown);
    cache->storeImageData(png, "shown", true);
    drain(*cache->fileCache());
    const auto again = cache->imageFromDiskCacheForKey("shown");
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, shown) << "new bytes: decoded from them";
}

TEST_F(KZImageCacheTest, ATurnedPictureIsWrittenUprightAndReadBackSo) {
    const auto turned = UIImage::imageWithImage(*makePicture(), 1, UIImageOrientation::Right);
    cache->storeImage(turned, kPictureURL);
    drain(*cache->fileCache());
    const auto read = cache->imageFromDiskCacheForKey(kPictureURL);
    ASSERT_NE(read, nullptr);
    // PNG bytes are written upright, so the turned bitmap cannot be reused as in the test above.
    // Its 12 × 8 pixels come back as 8 × 12.
    EXPECT_NE(read->cairoSurface(), turned->cairoSurface());
    EXPECT_EQ(read->imageOrientation(), UIImageOrientation::Up);
    EXPECT_EQ(read->pixelWidth(), 8u);
    EXPECT_EQ(read->pixelHeight(), 12u);
}

TEST_F(KZImageCacheTest, DecodedPicturesBeyondTheBudgetGoLeastRecentlyReadFirst) {
    const NSUInteger oneCost = 12 * 8 * 4;
    // Room for exactly two pictures: 768 bytes at 384 each.
    cache->decodedImages()->setTotalCostLimit(2 * oneCost);
    for (const char* key : {"a", "b", "c"}) cache->storeImage(makePicture(), key);
    drain(*cache->fileCache());
    const auto a = cache->imageFromDiskCacheForKey("a");
    const auto b = cache->imageFromDiskCacheForKey("b");
    EXPECT_EQ(cache->imageFromDiskCacheForKey("a"), a);   // a is now the most recently read
    const auto c = cache->imageFromDiskCacheForKey("c");  // b goes
    EXPECT_EQ(cache->decodedImages()->totalCost(), 2 * oneCost);
    EXPECT_EQ(cache->imageFromDiskCacheForKey("a"), a);
    EXPECT_EQ(cache->imageFromDiskCacheForKey("c"), c);
    const auto bAgain = cache->imageFromDiskCacheForKey("b");
    ASSERT_NE(bAgain, nullptr);
    // The test still holds the old b, so the new object cannot have the same address and the
    // comparison is meaningful. It also shows that a dropped picture is not handed out again
    // merely because someone keeps it.
    EXPECT_NE(bAgain, b);   // decoded anew from its bytes
    EXPECT_EQ(bAgain->bgraPixels(), b->bgraPixels());
}

TEST_F(KZImageCacheTest, AFullScreenPictureIsKeptDecodedOnlyWhileSomethingHoldsIt) {
    // 640 × 1136 pixels: 2.9 MB decoded, more than a list's picture ever costs.
    const auto advert = control_test::solidImage(CGSizeMake(640, 1136), UIColor::greenColor());
    cache->storeImage(advert, "advert");
    drain(*cache->fileCache());

    auto shown = cache->imageFromDiskCacheForKey("advert");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(cache->imageFromDiskCacheForKey("advert"), shown) << "one picture while it shows";
    // 640 × 1136 × 4 is 2,908,160 bytes, yet nothing is charged to the budget: the cache finds the
    // picture again without owning it.
    EXPECT_EQ(cache->decodedImages()->totalCost(), 0u) << "the budget stays for the lists' pictures";
    // A weak pointer watches the picture without keeping it alive, so after the reset it tells
    // whether the cache held a reference of its own.
    const std::weak_ptr<UIImage> gone = shown;
    shown.reset();
    EXPECT_TRUE(gone.expired()) << "nothing keeps it once it no longer shows";
    const auto again = cache->imageFromDiskCacheForKey("advert");
    ASSERT_NE(again, nullptr) << "read again from its bytes";
    EXPECT_EQ(again->bgraPixels(), advert->bgraPixels());

    // New bytes under the key: what was decoded from the old ones is not given for them.
    cache->storeImage(makePicture(), "advert");
    drain(*cache->fileCache());
    cache->fileCache()->clearMemory();
    // The old picture is still held by a local here, so only the new store can have stopped the
    // cache from returning it; the size tells the two apart.
    const auto replaced = cache->imageFromDiskCacheForKey("advert");
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->size(), CGSizeMake(12, 8));
}

}  // namespace
