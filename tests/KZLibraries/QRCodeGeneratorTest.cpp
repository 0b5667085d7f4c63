#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <zbar.h>

#include "KZLibraries/QRCodeGenerator.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"

namespace {

using namespace zbar;   // its C interface lives in this namespace under C++

struct ScannerDeleter {
    void operator()(zbar_image_scanner_t* scanner) const { zbar_image_scanner_destroy(scanner); }
};
struct ImageDeleter {
    void operator()(zbar_image_t* image) const { zbar_image_destroy(image); }
};

// The symbol has no quiet zone and a see-through ground, as a cell shows it on white: so it is
// drawn on white with a margin before a reader looks at it. Bytes come back as they were encoded.
std::optional<std::string> readQRCode(const UIImage& symbol) {
    const double margin = 32;
    const double side = double(symbol.pixelWidth()) + 2 * margin;
    CGContext paper(CGSizeMake(side, side), true, 1);
    paper.setFillColor(UIColor::whiteColor());
    paper.fillRect(CGRectMake(0, 0, side, side));
    paper.drawImage(symbol, CGRectMake(margin, margin, double(symbol.pixelWidth()), double(symbol.pixelHeight())));
    NSData grey = paper.greyPixels();

    std::unique_ptr<zbar_image_scanner_t, ScannerDeleter> scanner(zbar_image_scanner_create());
    zbar_image_scanner_set_config(scanner.get(), ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner.get(), ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    zbar_image_scanner_set_config(scanner.get(), ZBAR_QRCODE, ZBAR_CFG_BINARY, 1);
    std::unique_ptr<zbar_image_t, ImageDeleter> image(zbar_image_create());
    zbar_image_set_format(image.get(), zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image.get(), unsigned(paper.pixelWidth()), unsigned(paper.pixelHeight()));
    zbar_image_set_data(image.get(), grey.data(), grey.size(), nullptr);
    if (zbar_scan_image(scanner.get(), image.get()) <= 0) return std::nullopt;
    const zbar_symbol_t* found = zbar_image_first_symbol(image.get());
    if (!found) return std::nullopt;
    return std::string(zbar_symbol_get_data(found), zbar_symbol_get_data_length(found));
}

struct QRPixel {
    uint8_t b, g, r, a;
};

QRPixel pixelAt(const UIImage& image, size_t x, size_t y) {
    const NSData pixels = image.bgraPixels();
    const size_t at = (y * image.pixelWidth() + x) * 4;
    return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
}

class QRCodeRoundTripTest : public ::testing::TestWithParam<std::string> {};

TEST_P(QRCodeRoundTripTest, APictureOfTwiceTheViewsWidthReadsBackAsItsText) {
    const auto symbol = QRCodeGenerator::qrImageForString(GetParam(), 2 * 160);
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(symbol->pixelWidth(), 320u);
    EXPECT_EQ(symbol->pixelHeight(), 320u);
    EXPECT_EQ(symbol->scale(), 1);
    EXPECT_EQ(readQRCode(*symbol), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Texts, QRCodeRoundTripTest,
                         ::testing::Values("8812", "AbCdEf-case-Kept",
                                           "https://m.example.com/coupon/use?code=8812&sign=x%2Fy",
                                           "兑换码 8812：请出示给服务员", std::string(400, 'q')));

TEST(QRCodeGeneratorTest, ModulesReachEveryEdgeOfASideThatIsNoMultipleOfTheirCount) {
    // 21 modules over 100 pixels: rounded modules would leave a light band along two edges.
    const auto symbol = QRCodeGenerator::qrImageForString("8812", 100);
    ASSERT_NE(symbol, nullptr);
    ASSERT_EQ(symbol->pixelWidth(), 100u);
    for (auto [x, y] : {std::pair<size_t, size_t>{0, 0}, {99, 0}, {0, 99}}) {   // finder pattern corners
        const QRPixel corner = pixelAt(*symbol, x, y);
        EXPECT_EQ(corner.a, 255) << x << "," << y;
        EXPECT_EQ(corner.r + corner.g + corner.b, 0) << x << "," << y;
    }
    // The light ring inside the top-left finder pattern is see-through.
    EXPECT_EQ(pixelAt(*symbol, 7, 7).a, 0);
    EXPECT_EQ(pixelAt(*symbol, 92, 7).a, 0);
}

TEST(QRCodeGeneratorTest, NothingForAnEmptyOrOverlongText) {
    EXPECT_EQ(QRCodeGenerator::qrImageForString("", 320), nullptr);
    // Level L holds at most 2953 bytes.
    EXPECT_EQ(QRCodeGenerator::qrImageForString(std::string(3000, 'q'), 320), nullptr);
    EXPECT_NE(QRCodeGenerator::qrImageForString(std::string(2900, 'q'), 320), nullptr);
}

}  // namespace
