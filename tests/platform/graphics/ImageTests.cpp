#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/ui/PixelReading.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"

namespace {

const Pixel kRed{255, 0, 0, 255};
const Pixel kGreen{0, 255, 0, 255};
const Pixel kBlue{0, 0, 255, 255};
const Pixel kWhite{255, 255, 255, 255};
const Pixel kBlack{0, 0, 0, 255};
const Pixel kClear{0, 0, 0, 0};

// A picture of `size` points at `scale` whose cells of `cell` points take the colours in row order.
std::shared_ptr<UIImage> checkerImage(CGSize size, CGFloat scale, CGFloat cell,
                                      const std::vector<std::shared_ptr<UIColor>>& colours) {
    CGContext context(size, false, scale);
    size_t i = 0;
    for (CGFloat y = 0; y < size.height; y += cell) {
        for (CGFloat x = 0; x < size.width; x += cell) {
            context.setFillColor(colours[i++ % colours.size()]);
            context.fillRect(CGRectMake(x, y, cell, cell));
        }
    }
    return context.makeImage();
}

// The image drawn into a context of its own size at scale 1.
std::unique_ptr<CGContext> drawnAlone(const UIImage& image) {
    auto context = std::make_unique<CGContext>(image.size(), false, 1);
    context->drawImage(image, CGRectMake(0, 0, image.size().width, image.size().height));
    return context;
}

TEST(Image, PNGRoundTripKeepsSizeAndPixels) {
    // 4 × 4 points at scale 2: red, blue over half-transparent white, clear.
    const auto image = checkerImage(CGSizeMake(4, 4), 2, 2,
                                    {UIColor::redColor(), UIColor::blueColor(), UIColor::colorWithWhite(1, 0.5), UIColor::clearColor()});
    const NSData png = UIImagePNGRepresentation(image);
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png[1], 'P');

    const auto decoded = UIImage::imageWithData(png, 2);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->size(), CGSizeMake(4, 4));
    EXPECT_EQ(decoded->pixelWidth(), 8u);
    EXPECT_EQ(decoded->scale(), 2);
    const NSData pixels = decoded->bgraPixels();
    EXPECT_TRUE(near(pixelAt(pixels, 8, 1, 1), kRed));
    EXPECT_TRUE(near(pixelAt(pixels, 8, 3, 3), kRed));
    EXPECT_TRUE(near(pixelAt(pixels, 8, 4, 0), kBlue));
    EXPECT_TRUE(near(pixelAt(pixels, 8, 7, 3), kBlue));
    EXPECT_TRUE(near(pixelAt(pixels, 8, 2, 5), {128, 128, 128, 128}, 2)) << pixelAt(pixels, 8, 2, 5);
    EXPECT_TRUE(near(pixelAt(pixels, 8, 6, 6), kClear));
    EXPECT_EQ(UIImagePNGRepresentation(nullptr), NSData());
}

TEST(Image, JPEGRoundTripKeepsSizeAndColoursAtTheQualitiesUsed) {
    const auto image = checkerImage(CGSizeMake(64, 32), 1, 16,
                                    {UIColor::redColor(), UIColor::whiteColor(), UIColor::blueColor(), UIColor::blackColor()});
    size_t previousSize = 0;
    for (const CGFloat quality : {0.1, 0.5, 0.9}) {
        SCOPED_TRACE(quality);
        const NSData jpeg = UIImageJPEGRepresentation(image, quality);
        ASSERT_GT(jpeg.size(), 2u);
        EXPECT_EQ(jpeg[0], 0xFF);
        EXPECT_EQ(jpeg[1], 0xD8);
        EXPECT_GT(jpeg.size(), previousSize);   // better quality, more bytes
        previousSize = jpeg.size();
        const auto decoded = UIImage::imageWithData(jpeg);
        ASSERT_NE(decoded, nullptr);
        EXPECT_EQ(decoded->size(), CGSizeMake(64, 32));
        const NSData pixels = decoded->bgraPixels();
        // Cell centres: red, white, blue, black on the first row; white, blue… on the second.
        EXPECT_TRUE(near(pixelAt(pixels, 64, 8, 8), kRed, 40)) << pixelAt(pixels, 64, 8, 8);
        EXPECT_TRUE(near(pixelAt(pixels, 64, 24, 8), kWhite, 40)) << pixelAt(pixels, 64, 24, 8);
        EXPECT_TRUE(near(pixelAt(pixels, 64, 40, 8), kBlue, 40)) << pixelAt(pixels, 64, 40, 8);
        EXPECT_TRUE(near(pixelAt(pixels, 64, 56, 8), kBlack, 40)) << pixelAt(pixels, 64, 56, 8);
    }
    // JPEG has no alpha: transparent parts come out black.
    const auto clear = UIImage::imageWithData(UIImageJPEGRepresentation(checkerImage(CGSizeMake(16, 16), 1, 16, {UIColor::clearColor()}), 0.5));
    EXPECT_TRUE(near(pixelAt(clear->bgraPixels(), 16, 8, 8), kBlack, 4));
}

TEST(Image, UnreadableBytesGiveNothing) {
    EXPECT_EQ(UIImage::imageWithData({}), nullptr);
    EXPECT_EQ(UIImage::imageWithData({'G', 'I', 'F', '8', '9', 'a'}), nullptr);
    NSData png = UIImagePNGRepresentation(checkerImage(CGSizeMake(8, 8), 1, 4, {UIColor::redColor()}));
    png.resize(png.size() / 2);
    EXPECT_EQ(UIImage::imageWithData(png), nullptr);
    EXPECT_EQ(UIImage::imageWithData({0xFF, 0xD8, 0xFF, 0xE0, 0, 0}), nullptr);
}

struct OrientationCase {
    UIImageOrientation orientation;
    Pixel topLeft, topRight, bottomLeft, bottomRight;
};

TEST(Image, OrientationTurnsThePictureAndItsSize) {
    // Stored: red, green over blue, white.
    const auto stored = checkerImage(CGSizeMake(2, 2), 1, 1,
                                     {UIColor::redColor(), UIColor::greenColor(), UIColor::blueColor(), UIColor::whiteColor()});
    const OrientationCase cases[] = {
        {UIImageOrientation::Up, kRed, kGreen, kBlue, kWhite},
        {UIImageOrientation::Down, kWhite, kBlue, kGreen, kRed},
        {UIImageOrientation::Left, kGreen, kWhite, kRed, kBlue},     // turned a quarter counter-clockwise
        {UIImageOrientation::Right, kBlue, kRed, kWhite, kGreen},    // turned a quarter clockwise
        {UIImageOrientation::UpMirrored, kGreen, kRed, kWhite, kBlue},
        {UIImageOrientation::DownMirrored, kBlue, kWhite, kRed, kGreen},
        {UIImageOrientation::LeftMirrored, kRed, kBlue, kGreen, kWhite},
        {UIImageOrientation::RightMirrored, kWhite, kGreen, kBlue, kRed},
    };
    for (const OrientationCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.orientation));
        const auto image = UIImage::imageWithImage(*stored, 1, c.orientation);
        const auto context = drawnAlone(*image);
        EXPECT_TRUE(near(pixelAt(*context, 0, 0), c.topLeft)) << pixelAt(*context, 0, 0);
        EXPECT_TRUE(near(pixelAt(*context, 1, 0), c.topRight)) << pixelAt(*context, 1, 0);
        EXPECT_TRUE(near(pixelAt(*context, 0, 1), c.bottomLeft)) << pixelAt(*context, 0, 1);
        EXPECT_TRUE(near(pixelAt(*context, 1, 1), c.bottomRight)) << pixelAt(*context, 1, 1);
        // The encoders write the picture as shown.
        const auto decoded = UIImage::imageWithData(UIImagePNGRepresentation(image));
        EXPECT_TRUE(near(pixelAt(decoded->bgraPixels(), 2, 0, 0), c.topLeft));
        EXPECT_TRUE(near(pixelAt(decoded->bgraPixels(), 2, 1, 0), c.topRight));
    }

    const auto wide = checkerImage(CGSizeMake(30, 20), 2, 10, {UIColor::redColor()});
    for (const auto orientation : {UIImageOrientation::Left, UIImageOrientation::Right, UIImageOrientation::LeftMirrored,
                                   UIImageOrientation::RightMirrored}) {
        const auto turned = UIImage::imageWithImage(*wide, 2, orientation);
        EXPECT_EQ(turned->size(), CGSizeMake(20, 30));
        EXPECT_EQ(turned->pixelWidth(), 60u);   // the stored bitmap is unchanged
        const auto decoded = UIImage::imageWithData(UIImagePNGRepresentation(turned));
        EXPECT_EQ(decoded->pixelWidth(), 40u);
        EXPECT_EQ(decoded->pixelHeight(), 60u);
    }
    EXPECT_EQ(UIImage::imageWithImage(*wide, 2, UIImageOrientation::Down)->size(), CGSizeMake(30, 20));
}

TEST(Image, FramePixelsComeBackAsTheyWent) {
    // Two rows of two premultiplied BGRA pixels, rows padded to 12 bytes as a frame buffer may be.
    const uint8_t frame[] = {
        0, 0, 255, 255,   255, 0, 0, 255,   9, 9, 9, 9,
        0, 64, 0, 128,    0, 0, 0, 0,       9, 9, 9, 9,
    };
    const auto image = UIImage::imageWithBGRAPixels(frame, 2, 2, 12, 1, UIImageOrientation::Right);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->imageOrientation(), UIImageOrientation::Right);
    const NSData pixels = image->bgraPixels();
    ASSERT_EQ(pixels.size(), 16u);
    EXPECT_TRUE(std::equal(frame, frame + 8, pixels.begin()));
    EXPECT_TRUE(std::equal(frame + 12, frame + 20, pixels.begin() + 8));

    CGContext context(CGSizeMake(2, 2), false, 1);
    context.drawImage(*UIImage::imageWithImage(*image, 1, UIImageOrientation::Up), CGRectMake(0, 0, 2, 2));
    EXPECT_EQ(context.bgraPixels(), pixels);
}

class NamedImages : public testing::Test {
protected:
    void SetUp() override {
        directory_ = std::filesystem::temp_directory_path() /
                     ("graphics-named-" + std::to_string(getpid()) + "-" +
                      testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(directory_ / "images");
        UIImage::setResourcesDirectory(directory_.string());
    }
    void TearDown() override { std::filesystem::remove_all(directory_); }
    void writeImage(const std::string& file, CGSize pixels, const std::shared_ptr<UIColor>& colour) {
        const NSData png = UIImagePNGRepresentation(checkerImage(pixels, 1, std::max(pixels.width, pixels.height), {colour}));
        std::ofstream(directory_ / "images" / file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                                             static_cast<std::streamsize>(png.size()));
    }

    std::filesystem::path directory_;
};

TEST_F(NamedImages, DoubleScaleFileComesFirstAndAMissingNameGivesNothing) {
    writeImage("icon_nav_back@2x.png", CGSizeMake(44, 44), UIColor::redColor());
    writeImage("icon_nav_back.png", CGSizeMake(22, 22), UIColor::blueColor());
    writeImage("bt_red_default.png", CGSizeMake(10, 30), UIColor::greenColor());

    const auto back = UIImage::imageNamed("icon_nav_back");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->scale(), 2);
    EXPECT_EQ(back->size(), CGSizeMake(22, 22));
    EXPECT_TRUE(near(pixelAt(back->bgraPixels(), 44, 3, 3), kRed));
    EXPECT_EQ(UIImage::imageNamed("icon_nav_back"), back);   // loaded once
    EXPECT_EQ(UIImage::imageNamed("icon_nav_back.png")->scale(), 2);

    const auto button = UIImage::imageNamed("bt_red_default");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->scale(), 1);
    EXPECT_EQ(button->size(), CGSizeMake(10, 30));

    EXPECT_EQ(UIImage::imageNamed("no_such_image"), nullptr);
    EXPECT_EQ(UIImage::imageNamed(""), nullptr);

    const auto file = UIImage::imageWithContentsOfFile((directory_ / "images" / "icon_nav_back@2x.png").string());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->scale(), 2);
    EXPECT_EQ(UIImage::imageWithContentsOfFile((directory_ / "nothing.png").string()), nullptr);
}

TEST(Image, ResizableImagesDrawInNineParts) {
    // 4 × 3 points: a one-point red frame around a blue middle, each part distinct.
    CGContext framed(CGSizeMake(4, 3), false, 1);
    framed.setFillColor(UIColor::redColor());
    framed.fillRect(CGRectMake(0, 0, 4, 3));
    framed.setFillColor(UIColor::blueColor());
    framed.fillRect(CGRectMake(1, 1, 2, 1));
    const auto source = framed.makeImage();

    const auto stretchable = source->stretchableImageWithLeftCapWidth(1, 1);
    EXPECT_EQ(stretchable->capInsets(), UIEdgeInsetsMake(1, 1, 1, 2));
    EXPECT_EQ(stretchable->resizingMode(), UIImageResizingMode::Stretch);
    EXPECT_EQ(stretchable->size(), source->size());
    EXPECT_EQ(stretchable->leftCapWidth(), 1);

    const auto resizable = source->resizableImageWithCapInsets(UIEdgeInsetsMake(1, 1, 1, 1), UIImageResizingMode::Stretch);
    CGContext canvas(CGSizeMake(30, 20), false, 2);
    canvas.drawImage(*resizable, CGRectMake(0, 0, 30, 20));
    const NSData pixels = canvas.bgraPixels();
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{59, 39}, std::pair{30, 0}, std::pair{0, 20}, std::pair{59, 20}, std::pair{30, 39}}) {
        EXPECT_TRUE(near(pixelAt(pixels, 60, x, y), kRed)) << x << "," << y;
    }
    for (const auto& [x, y] : {std::pair{2, 2}, std::pair{30, 20}, std::pair{57, 37}}) {
        EXPECT_TRUE(near(pixelAt(pixels, 60, x, y), kBlue)) << x << "," << y;
    }
}

TEST(Image, ResizableMiddleTilesOrStretches) {
    // 4 × 1: black cap, red, green, black cap.
    const auto strip = checkerImage(CGSizeMake(4, 1), 1, 1,
                                    {UIColor::blackColor(), UIColor::redColor(), UIColor::greenColor(), UIColor::blackColor()});
    const UIEdgeInsets caps = UIEdgeInsetsMake(0, 1, 0, 1);

    CGContext tiled(CGSizeMake(10, 1), false, 1);
    tiled.drawImage(*strip->resizableImageWithCapInsets(caps, UIImageResizingMode::Tile), CGRectMake(0, 0, 10, 1));
    const Pixel tiledRow[] = {kBlack, kRed, kGreen, kRed, kGreen, kRed, kGreen, kRed, kGreen, kBlack};
    for (size_t x = 0; x < 10; ++x) EXPECT_TRUE(near(pixelAt(tiled, x, 0), tiledRow[x])) << x << " " << pixelAt(tiled, x, 0);

    CGContext stretched(CGSizeMake(10, 1), false, 1);
    stretched.drawImage(*strip->resizableImageWithCapInsets(caps, UIImageResizingMode::Stretch), CGRectMake(0, 0, 10, 1));
    EXPECT_TRUE(near(pixelAt(stretched, 0, 0), kBlack));
    EXPECT_TRUE(near(pixelAt(stretched, 2, 0), kRed, 10)) << pixelAt(stretched, 2, 0);
    EXPECT_TRUE(near(pixelAt(stretched, 7, 0), kGreen, 10)) << pixelAt(stretched, 7, 0);
    EXPECT_TRUE(near(pixelAt(stretched, 9, 0), kBlack));
}

TEST(Image, DrawingGoesToTheCurrentContext) {
    const auto red = checkerImage(CGSizeMake(2, 2), 1, 2, {UIColor::redColor()});
    red->drawInRect(CGRectMake(0, 0, 2, 2));   // no context: nothing happens

    UIGraphicsBeginImageContextWithOptions(CGSizeMake(4, 4), false, 1);
    red->drawAtPoint(CGPointMake(2, 2));
    red->drawInRect(CGRectMake(0, 0, 2, 2), CGBlendMode::Normal, 0.5);
    const auto result = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    ASSERT_NE(result, nullptr);
    const NSData pixels = result->bgraPixels();
    EXPECT_TRUE(near(pixelAt(pixels, 4, 3, 3), kRed));
    EXPECT_TRUE(near(pixelAt(pixels, 4, 1, 1), {128, 0, 0, 128}, 2)) << pixelAt(pixels, 4, 1, 1);
    EXPECT_TRUE(near(pixelAt(pixels, 4, 3, 0), kClear));
}

}  // namespace
