#include <gtest/gtest.h>
#include <png.h>
#include <jpeglib.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <functional>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/ui/PixelReading.h"
#include "platform/foundation/Settings.h"
#include "platform/graphics/AreaAveraging.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"

namespace {

const Pixel kImageRed{255, 0, 0, 255};
const Pixel kGreen{0, 255, 0, 255};
const Pixel kImageBlue{0, 0, 255, 255};
const Pixel kWhite{255, 255, 255, 255};
const Pixel kBlack{0, 0, 0, 255};
const Pixel kImageClear{0, 0, 0, 0};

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
    EXPECT_TRUE(near(pixelAt(pixels, 8, 1, 1), kImageRed));
    EXPECT_TRUE(near(pixelAt(pixels, 8, 3, 3), kImageRed));
    EXPECT_TRUE(near(pixelAt(pixels, 8, 4, 0), kImageBlue));
    EXPECT_TRUE(near(pixelAt(pixels, 8, 7, 3), kImageBlue));
    EXPECT_TRUE(near(pixelAt(pixels, 8, 2, 5), {128, 128, 128, 128}, 2)) << pixelAt(pixels, 8, 2, 5);
    EXPECT_TRUE(near(pixelAt(pixels, 8, 6, 6), kImageClear));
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
        EXPECT_TRUE(near(pixelAt(pixels, 64, 8, 8), kImageRed, 40)) << pixelAt(pixels, 64, 8, 8);
        EXPECT_TRUE(near(pixelAt(pixels, 64, 24, 8), kWhite, 40)) << pixelAt(pixels, 64, 24, 8);
        EXPECT_TRUE(near(pixelAt(pixels, 64, 40, 8), kImageBlue, 40)) << pixelAt(pixels, 64, 40, 8);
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

// ---- Pictures from outside: sizes claimed by the header

uint32_t crc32Of(const uint8_t* bytes, size_t length) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void putBigEndian(NSData& data, size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) data[at + i] = static_cast<uint8_t>(value >> (8 * (bytes - 1 - i)));
}

// An opaque picture as a PNG: RGB without alpha, as cameras and screenshots give it.
NSData opaquePNG(int width, int height) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_rectangle(cr, 0, 0, width / 2.0, height);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_rectangle(cr, width / 2.0, 0, width / 2.0, height);
    cairo_fill(cr);
    cairo_destroy(cr);
    NSData png;
    cairo_surface_write_to_png_stream(
        surface,
        [](void* out, const unsigned char* bytes, unsigned int length) {
            static_cast<NSData*>(out)->insert(static_cast<NSData*>(out)->end(), bytes, bytes + length);
            return CAIRO_STATUS_SUCCESS;
        },
        &png);
    cairo_surface_destroy(surface);
    return png;
}

// The PNG with its header claiming another size, its checksum made right again: only the missing
// rows give it away, and only once they are read.
NSData pngClaiming(NSData png, uint32_t width, uint32_t height) {
    putBigEndian(png, 16, width, 4);
    putBigEndian(png, 20, height, 4);
    putBigEndian(png, 29, crc32Of(png.data() + 12, 17), 4);
    return png;
}

void appendChunk(NSData& png, const char* type, const NSData& payload) {
    const size_t start = png.size();
    png.resize(start + 8 + payload.size() + 4);
    putBigEndian(png, start, static_cast<uint32_t>(payload.size()), 4);
    std::copy(type, type + 4, png.begin() + static_cast<std::ptrdiff_t>(start + 4));
    std::copy(payload.begin(), payload.end(), png.begin() + static_cast<std::ptrdiff_t>(start + 8));
    putBigEndian(png, start + 8 + payload.size(), crc32Of(png.data() + start + 4, payload.size() + 4), 4);
}

// A whole, valid black PNG of one bit a pixel, its rows in stored (uncompressed) deflate blocks:
// 6000 × 6000 takes 4.5 MB here and 144 MB once decoded.
NSData blackPNG(uint32_t width, uint32_t height) {
    NSData png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    NSData header(13, 0);
    putBigEndian(header, 0, width, 4);
    putBigEndian(header, 4, height, 4);
    header[8] = 1;   // bit depth; colour type 0 (grey), no interlace
    appendChunk(png, "IHDR", header);

    const NSData raw(static_cast<size_t>(height) * (1 + (width + 7) / 8), 0);   // filter 0, black
    NSData zlib = {0x78, 0x01};
    for (size_t at = 0; at < raw.size(); at += 65535) {
        const size_t length = std::min<size_t>(65535, raw.size() - at);
        zlib.push_back(at + length == raw.size() ? 1 : 0);
        zlib.push_back(static_cast<uint8_t>(length));
        zlib.push_back(static_cast<uint8_t>(length >> 8));
        zlib.push_back(static_cast<uint8_t>(~length));
        zlib.push_back(static_cast<uint8_t>(~length >> 8));
        zlib.insert(zlib.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                    raw.begin() + static_cast<std::ptrdiff_t>(at + length));
    }
    uint32_t a = 1, b = 0;   // Adler-32 of the zeros
    for (size_t i = 0; i < raw.size(); ++i) b = (b + a) % 65521;
    zlib.resize(zlib.size() + 4);
    putBigEndian(zlib, zlib.size() - 4, (b << 16) | a, 4);
    appendChunk(png, "IDAT", zlib);
    appendChunk(png, "IEND", {});
    return png;
}

// The JPEG with its frame header (SOF0) claiming another size.
NSData jpegClaiming(NSData jpeg, uint16_t width, uint16_t height) {
    for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            putBigEndian(jpeg, i + 5, height, 2);
            putBigEndian(jpeg, i + 7, width, 2);
            return jpeg;
        }
    }
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

// ---- JPEGs as encoders write them

struct JpegKind {
    int components = 3;   // 1 grey, 4 inks (CMYK), else colour at libjpeg's 4:2:0
    bool fullColour = false;   // colour at 4:4:4
    J_COLOR_SPACE inksAs = JCS_CMYK;   // or JCS_YCCK
    bool adobeMarker = true;   // which libjpeg writes with inks
    bool progressive = false;   // libjpeg's own progression
    bool arithmetic = false;
    std::vector<jpeg_scan_info> scans = {};   // a script of the test's own instead
    unsigned restartRows = 0;
    bool flat = false;   // one grey, else a gradient under noise, as a photo has
    int quality = 85;
    std::function<void(std::vector<JSAMPLE>& row, JDIMENSION y)> rows = {};   // the test's own rows instead
};

// The picture libjpeg writes of `kind`, its rows made as they are written.
NSData writtenJPEG(const JpegKind& kind, JDIMENSION width = 96, JDIMENSION height = 64) {
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = kind.components;
    info.in_color_space = kind.components == 1 ? JCS_GRAYSCALE : kind.components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    if (kind.components == 4) jpeg_set_colorspace(&info, kind.inksAs);
    info.write_Adobe_marker = kind.adobeMarker && kind.components == 4;
    if (kind.fullColour) info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = 1;
    jpeg_set_quality(&info, kind.quality, TRUE);
    if (kind.progressive) jpeg_simple_progression(&info);
    if (!kind.scans.empty()) {
        info.scan_info = kind.scans.data();
        info.num_scans = static_cast<int>(kind.scans.size());
    }
    info.arith_code = kind.arithmetic;
    info.restart_in_rows = static_cast<int>(kind.restartRows);
    jpeg_start_compress(&info, TRUE);
    std::mt19937 random(11);
    std::vector<JSAMPLE> row(size_t{width} * kind.components);
    while (info.next_scanline < height) {
        if (kind.rows) {
            kind.rows(row, info.next_scanline);
        } else {
            for (size_t i = 0; i < row.size(); ++i) {
                const size_t x = i / kind.components;
                row[i] = kind.flat ? 200 : static_cast<JSAMPLE>((x + info.next_scanline) * 2 + i % 3 * 40 + random() % 24);
            }
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    NSData out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// Where the JPEG's last scan (its header and coded data) begins.
size_t lastScanAt(const NSData& jpeg) {
    size_t at = 0;
    for (size_t i = 2; i + 1 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) at = i;
    }
    EXPECT_NE(at, 0u) << "no scan";
    return at;
}

// The JPEG with its last scan given `times` more before the end marker.
NSData withLastScanRepeated(const NSData& jpeg, int times) {
    const NSData scan(jpeg.begin() + static_cast<std::ptrdiff_t>(lastScanAt(jpeg)), jpeg.end() - 2);
    NSData out(jpeg.begin(), jpeg.end() - 2);
    for (int i = 0; i < times; ++i) out.insert(out.end(), scan.begin(), scan.end());
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

// The JPEG with its last scan's coded data in place of its own.
NSData withLastScanCodedAs(const NSData& jpeg, const NSData& coded) {
    const size_t at = lastScanAt(jpeg);
    NSData out(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(at + 2 + (jpeg[at + 2] << 8 | jpeg[at + 3])));
    out.insert(out.end(), coded.begin(), coded.end());
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

// The JPEG with a comment marker before its last scan whose length is 0, which libjpeg reads on past.
NSData withCommentOfNoLengthBeforeLastScan(const NSData& jpeg) {
    NSData out = jpeg;
    const NSData comment = {0xFF, 0xFE, 0, 0};
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(lastScanAt(jpeg)), comment.begin(), comment.end());
    return out;
}

// The pixels libjpeg gives of the JPEG on its own, in the byte order of UIImage's bitmaps. Inks, which
// libjpeg gives as they are, are taken as printed on white: each colour is the light its ink and the
// black let through, the inks stored inverted where the picture has Adobe's marker.
NSData libjpegPixels(const NSData& jpeg) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    error.emit_message = [](j_common_ptr, int) {};
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), jpeg.size());
    jpeg_read_header(&info, TRUE);
    const bool inks = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = inks ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    NSData pixels(size_t{info.output_width} * info.output_height * 4);
    while (info.output_scanline < info.output_height) {
        uint8_t* row = pixels.data() + size_t{info.output_scanline} * info.output_width * 4;
        JSAMPROW rows[] = {row};
        jpeg_read_scanlines(&info, rows, 1);
        for (size_t x = 0; inks && x < info.output_width; ++x) {
            uint8_t* pixel = row + 4 * x;
            double ink[4];
            for (int i = 0; i < 4; ++i) ink[i] = (info.saw_Adobe_marker ? 255 - pixel[i] : pixel[i]) / 255.0;
            const auto light = [&](int i) { return static_cast<uint8_t>(std::lround(255 * (1 - ink[i]) * (1 - ink[3]))); };
            const uint8_t red = light(0), green = light(1), blue = light(2);
            pixel[0] = blue;
            pixel[1] = green;
            pixel[2] = red;
            pixel[3] = 255;
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return pixels;
}

// One component's scan of coefficients `first` to `last`, sent to bit `low` (from `high`, 0 for the
// first time).
jpeg_scan_info scanOf(int component, int first, int last, int high, int low) {
    jpeg_scan_info scan{};
    scan.comps_in_scan = 1;
    scan.component_index[0] = component;
    scan.Ss = first;
    scan.Se = last;
    scan.Ah = high;
    scan.Al = low;
    return scan;
}

// A grey picture's DC coefficients, then each AC coefficient in a scan of its own: 64 scans.
std::vector<jpeg_scan_info> scanPerCoefficient() {
    std::vector<jpeg_scan_info> scans;
    for (int k = 0; k < DCTSIZE2; ++k) scans.push_back(scanOf(0, k, k, 0, 0));
    return scans;
}

// Each coefficient of each of three colours sent alone a bit short, then refined alone: 384 scans.
std::vector<jpeg_scan_info> scanPerCoefficientRefined() {
    std::vector<jpeg_scan_info> scans;
    for (int high = 0; high <= 1; ++high) {
        for (int c = 0; c < 3; ++c) {
            for (int k = 0; k < DCTSIZE2; ++k) scans.push_back(scanOf(c, k, k, high, high == 0 ? 1 : 0));
        }
    }
    return scans;
}

// The DC coefficients of the picture's colours (or inks) whole, then each one's AC band sent ten bits
// short and refined ten times, a bit at a time: 34 scans for three colours, each refinement visiting
// the whole band of every block.
std::vector<jpeg_scan_info> bandsRefinedTenTimes(int components = 3) {
    jpeg_scan_info dc{};
    dc.comps_in_scan = components;
    for (int c = 0; c < components; ++c) dc.component_index[c] = c;
    std::vector<jpeg_scan_info> scans = {dc};
    for (int c = 0; c < components; ++c) {
        scans.push_back(scanOf(c, 1, 63, 0, 10));
        for (int low = 9; low >= 0; --low) scans.push_back(scanOf(c, 1, 63, low + 1, low));
    }
    return scans;
}

// A grey picture's DC whole, then each AC coefficient in scans of its own, sent eight bits short (seven
// from the 48th on) and refined a bit at a time: 552 scans of one coefficient, each a few bytes.
std::vector<jpeg_scan_info> scanPerCoefficientAndBit() {
    const auto bitsShort = [](int k) { return k < 48 ? 8 : 7; };
    std::vector<jpeg_scan_info> scans = {scanOf(0, 0, 0, 0, 0)};
    for (int k = 1; k < DCTSIZE2; ++k) scans.push_back(scanOf(0, k, k, 0, bitsShort(k)));
    for (int low = 7; low >= 0; --low) {
        for (int k = 1; k < DCTSIZE2; ++k) {
            if (low < bitsShort(k)) scans.push_back(scanOf(0, k, k, low + 1, low));
        }
    }
    return scans;
}

// A grey picture's DC whole, then its AC in `count` scans sent to bit `low`: one for each of the first
// coefficients, the last scan the rest of the band.
std::vector<jpeg_scan_info> acInScans(int count, int low) {
    std::vector<jpeg_scan_info> scans = {scanOf(0, 0, 0, 0, 0)};
    for (int k = 1; k < count; ++k) scans.push_back(scanOf(0, k, k, 0, low));
    scans.push_back(scanOf(0, count, 63, 0, low));
    return scans;
}

// libjpeg's own progression of a grey picture but for its first nine AC coefficients, sent each in a
// scan of its own: 17 scans.
std::vector<jpeg_scan_info> lowestCoefficientsAlone() {
    std::vector<jpeg_scan_info> scans = {scanOf(0, 0, 0, 0, 1)};
    for (int k = 1; k <= 9; ++k) scans.push_back(scanOf(0, k, k, 0, 2));
    for (const jpeg_scan_info& scan : {scanOf(0, 10, 63, 0, 2), scanOf(0, 1, 63, 2, 1), scanOf(0, 0, 0, 1, 0), scanOf(0, 1, 63, 1, 0)}) {
        scans.push_back(scan);
    }
    return scans;
}

// One grey over 4096 × 4096, arithmetic-coded: 64 MB of pixels in a hundred-odd bytes.
const NSData& flatArithmeticJPEG() {
    static const NSData jpeg = writtenJPEG({.components = 1, .arithmetic = true, .flat = true}, 4096, 4096);
    return jpeg;
}

TEST(Image, AnOpaquePNGComesBackWithFullAlphaAndItsColours) {
    const auto decoded = UIImage::imageWithData(opaquePNG(6, 2));
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->size(), CGSizeMake(6, 2));
    const NSData pixels = decoded->bgraPixels();
    EXPECT_TRUE(near(pixelAt(pixels, 6, 0, 0), kImageRed, 0)) << pixelAt(pixels, 6, 0, 0);
    EXPECT_TRUE(near(pixelAt(pixels, 6, 5, 1), kImageBlue, 0)) << pixelAt(pixels, 6, 5, 1);
    // Drawn over green, nothing of the green shows through.
    CGContext context(CGSizeMake(6, 2), false, 1);
    context.setFillColor(UIColor::greenColor());
    context.fillRect(CGRectMake(0, 0, 6, 2));
    context.drawImage(*decoded, CGRectMake(0, 0, 6, 2));
    EXPECT_TRUE(near(pixelAt(context, 2, 1), kImageRed, 0)) << pixelAt(context, 2, 1);
}

// The sanitizers' allocator counts what is allocated; a hook on every allocation keeps the highest
// count seen. Absent from a build without them.
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*)) __attribute__((weak));

std::atomic<size_t> highestAllocated{0};

void noteAllocation(const volatile void*, size_t) {
    const size_t now = __sanitizer_get_current_allocated_bytes();
    size_t seen = highestAllocated.load();
    while (now > seen && !highestAllocated.compare_exchange_weak(seen, now)) {
    }
}

void noteFree(const volatile void*) {}

TEST(Image, AnOpaquePNGIsHeldOnceWhileDecoded) {
    if (!__sanitizer_get_current_allocated_bytes || !__sanitizer_install_malloc_and_free_hooks) {
        GTEST_SKIP() << "needs the sanitizers' allocator";
    }
    static const bool hooked = __sanitizer_install_malloc_and_free_hooks(noteAllocation, noteFree) != 0;
    ASSERT_TRUE(hooked);
    const NSData png = opaquePNG(1024, 1024);
    const size_t bitmap = 1024 * 1024 * 4;
    const size_t before = __sanitizer_get_current_allocated_bytes();
    highestAllocated = before;
    const auto decoded = UIImage::imageWithData(png);
    ASSERT_NE(decoded, nullptr);
    // Decoding to RGB24 and then painting into an ARGB32 copy held two bitmaps at once.
    EXPECT_LT(highestAllocated.load() - before, bitmap + bitmap / 2);
    EXPECT_TRUE(near(pixelAt(decoded->bgraPixels(), 1024, 1023, 1023), kImageBlue, 0));
}

TEST(Image, APictureClaimingMorePixelsThanTheLimitIsRefusedFromItsHeader) {
    const NSData jpeg = UIImageJPEGRepresentation(checkerImage(CGSizeMake(16, 16), 1, 8, {UIColor::redColor()}), 0.5);
    struct Case {
        const char* name;
        NSData data;
    };
    const Case cases[] = {
        {"a small JPEG claiming 30000 x 30000", jpegClaiming(jpeg, 30000, 30000)},
        {"a whole PNG of 6000 x 6000", blackPNG(6000, 6000)},
        {"a small PNG claiming 6000 x 6000", pngClaiming(opaquePNG(4, 4), 6000, 6000)},
        {"a PNG claiming 2^31 x 2^31", pngClaiming(opaquePNG(4, 4), 0x7FFFFFFFu, 0x7FFFFFFFu)},
        {"a PNG claiming 1 x 2^31", pngClaiming(opaquePNG(4, 4), 1, 0x7FFFFFFFu)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(UIImage::imageWithData(c.data), nullptr);
        // However small it is wanted: the copy would be small, the picture's decoding is not.
        EXPECT_EQ(ImageCodec::decode(c.data, 100, 100), nullptr);
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 0.5);
    }
}

// A picture that is only asked whether it is there is read as far as its header: the header says
// yes or no as decoding would, and damage past it is left to decoding.
TEST(Image, WhetherBytesAreAPictureIsReadFromTheHeader) {
    const NSData png = UIImagePNGRepresentation(checkerImage(CGSizeMake(8, 8), 1, 4, {UIColor::redColor()}));
    const NSData jpeg = UIImageJPEGRepresentation(checkerImage(CGSizeMake(16, 16), 1, 8, {UIColor::redColor()}), 0.5);
    NSData badChecksum = png;
    badChecksum[20] ^= 1;
    NSData badSignature = png;
    badSignature[1] = 'Q';
    struct Case {
        const char* name;
        NSData data;
        bool picture;   // and whole: then it also decodes
        bool whole;
    };
    const Case cases[] = {
        {"a PNG", png, true, true},
        {"a JPEG", jpeg, true, true},
        {"an opaque PNG", opaquePNG(6, 2), true, true},
        {"a one-bit grey PNG", blackPNG(3, 2), true, true},
        {"a PNG cut after its header", NSData(png.begin(), png.begin() + 33), true, false},
        {"a PNG cut inside its header", NSData(png.begin(), png.begin() + 32), false, false},
        {"a PNG whose header's checksum fails", badChecksum, false, false},
        {"a PNG with a wrong signature", badSignature, false, false},
        {"a PNG claiming 6000 x 6000", pngClaiming(opaquePNG(4, 4), 6000, 6000), false, false},
        {"a JPEG claiming 30000 x 30000", jpegClaiming(jpeg, 30000, 30000), false, false},
        {"a JPEG without a frame", {0xFF, 0xD8, 0xFF, 0xE0, 0, 0}, false, false},
        {"a JPEG of 4096 x 4096 in a hundred-odd bytes", flatArithmeticJPEG(), false, false},
        {"a GIF", {'G', 'I', 'F', '8', '9', 'a'}, false, false},
        {"nothing", {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UIImage::isImageData(c.data), c.picture);
        EXPECT_EQ(ImageCodec::headerSize(c.data).has_value(), c.picture);
        EXPECT_EQ(UIImage::imageWithData(c.data) != nullptr, c.whole);
    }
    EXPECT_EQ(ImageCodec::headerSize(png), (ImageCodec::Size{8, 8}));
    EXPECT_EQ(ImageCodec::headerSize(NSData(png.begin(), png.begin() + 33)), (ImageCodec::Size{8, 8}));
    EXPECT_EQ(ImageCodec::headerSize(jpeg), (ImageCodec::Size{16, 16}));
    EXPECT_EQ(ImageCodec::headerSize(opaquePNG(6, 2)), (ImageCodec::Size{6, 2}));
}

// A JPEG drawn much smaller than it is decodes at a reduced size, as small as libjpeg makes it while
// still at least as large as it is drawn; a PNG comes at the size drawn.
TEST(Image, AJPEGWantedSmallerDecodesAtTheSmallestReducedSizeStillLargeEnough) {
    const auto picture = [](CGSize size) { return checkerImage(size, 1, 8, {UIColor::redColor()}); };
    const NSData jpeg = UIImageJPEGRepresentation(picture(CGSizeMake(800, 600)), 0.9);
    const NSData odd = UIImageJPEGRepresentation(picture(CGSizeMake(803, 601)), 0.9);
    const NSData png = UIImagePNGRepresentation(picture(CGSizeMake(800, 600)));
    struct Case {
        const char* name;
        const NSData* data;
        uint32_t wantedWidth, wantedHeight;
        ImageCodec::Size decoded;
    };
    const Case cases[] = {
        {"an eighth", &jpeg, 100, 75, {100, 75}},
        {"a pixel wider than an eighth", &jpeg, 101, 75, {200, 150}},
        {"a pixel taller than an eighth", &jpeg, 100, 76, {200, 150}},
        {"nothing wanted", &jpeg, 0, 0, {100, 75}},
        {"half", &jpeg, 400, 300, {400, 300}},
        {"past half", &jpeg, 401, 300, {500, 375}},
        {"as large", &jpeg, 800, 600, {800, 600}},
        {"larger than the picture", &jpeg, 1600, 1200, {800, 600}},
        {"an eighth, rounded up", &odd, 101, 76, {101, 76}},
        {"a PNG", &png, 100, 75, {100, 75}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ImageCodec::decodedSize(*c.data, c.wantedWidth, c.wantedHeight), c.decoded);
        cairo_surface_t* decoded = ImageCodec::decode(*c.data, c.wantedWidth, c.wantedHeight);
        ASSERT_NE(decoded, nullptr);
        const auto image = std::make_shared<UIImage>(decoded, 1, UIImageOrientation::Up);
        EXPECT_EQ(image->pixelWidth(), c.decoded.width);
        EXPECT_EQ(image->pixelHeight(), c.decoded.height);
        const Pixel middle = pixelAt(image->bgraPixels(), image->pixelWidth(), image->pixelWidth() / 2, image->pixelHeight() / 2);
        EXPECT_TRUE(near(middle, kImageRed, 6)) << middle;
    }
    // The limits are the picture's own, whatever size it is wanted at.
    EXPECT_EQ(ImageCodec::decode(jpegClaiming(jpeg, 30000, 30000), 100, 75), nullptr);
    EXPECT_EQ(ImageCodec::decodedSize(jpegClaiming(jpeg, 30000, 30000), 100, 75), std::nullopt);
}

TEST(Image, ThePixelLimitIsASetting) {
    EXPECT_EQ(ImageCodec::maximumPixels(), 4096u * 4096u) << "as resources/settings.json ships it";
    Settings::shared().set("image_max_pixels", Value(100));
    const NSData jpeg = UIImageJPEGRepresentation(checkerImage(CGSizeMake(10, 10), 1, 5, {UIColor::redColor()}), 0.9);
    const NSData wider = UIImageJPEGRepresentation(checkerImage(CGSizeMake(11, 10), 1, 5, {UIColor::redColor()}), 0.9);
    EXPECT_NE(UIImage::imageWithData(jpeg), nullptr) << "10 x 10: at the limit";
    EXPECT_EQ(UIImage::imageWithData(wider), nullptr);
    EXPECT_NE(UIImage::imageWithData(opaquePNG(10, 10)), nullptr);
    const auto black = UIImage::imageWithData(blackPNG(10, 10));
    ASSERT_NE(black, nullptr) << "the test's own PNG writer makes pictures that decode";
    EXPECT_TRUE(near(pixelAt(black->bgraPixels(), 10, 9, 9), kBlack, 0));
    EXPECT_EQ(UIImage::imageWithData(opaquePNG(10, 11)), nullptr);
    Settings::shared().set("image_max_pixels", Value());
    EXPECT_NE(UIImage::imageWithData(wider), nullptr);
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
        {UIImageOrientation::Up, kImageRed, kGreen, kImageBlue, kWhite},
        {UIImageOrientation::Down, kWhite, kImageBlue, kGreen, kImageRed},
        {UIImageOrientation::Left, kGreen, kWhite, kImageRed, kImageBlue},     // turned a quarter counter-clockwise
        {UIImageOrientation::Right, kImageBlue, kImageRed, kWhite, kGreen},    // turned a quarter clockwise
        {UIImageOrientation::UpMirrored, kGreen, kImageRed, kWhite, kImageBlue},
        {UIImageOrientation::DownMirrored, kImageBlue, kWhite, kImageRed, kGreen},
        {UIImageOrientation::LeftMirrored, kImageRed, kImageBlue, kGreen, kWhite},
        {UIImageOrientation::RightMirrored, kWhite, kGreen, kImageBlue, kImageRed},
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

TEST_F(NamedImages, SmallPicturesAreKeptForTheRunAndLargeOnesWhileSomethingHoldsThem) {
    writeImage("icon_cart@2x.png", CGSizeMake(40, 40), UIColor::redColor());         // 6.4 KB of pixels
    writeImage("launch_picture@2x.png", CGSizeMake(320, 568), UIColor::blueColor());  // 727 KB

    std::weak_ptr<UIImage> icon = UIImage::imageNamed("icon_cart");
    ASSERT_FALSE(icon.expired()) << "an icon stays though nobody holds it";
    EXPECT_EQ(UIImage::imageNamed("icon_cart"), icon.lock());

    auto launch = UIImage::imageNamed("launch_picture");
    ASSERT_NE(launch, nullptr);
    EXPECT_EQ(UIImage::imageNamed("launch_picture"), launch) << "one picture while it is held";
    const std::weak_ptr<UIImage> let = launch;
    launch.reset();
    EXPECT_TRUE(let.expired()) << "the large picture goes with its last holder";
    const auto again = UIImage::imageNamed("launch_picture");
    ASSERT_NE(again, nullptr) << "and is read again when asked for";
    EXPECT_TRUE(near(pixelAt(again->bgraPixels(), 320, 5, 5), kImageBlue));
}

// Threads asking for one picture at once get one picture, read once: each holds what it got until
// all have answered, so a second reading would show as a second picture.
TEST_F(NamedImages, ThreadsAskingAtOnceShareOneReading) {
    writeImage("launch_picture@2x.png", CGSizeMake(320, 568), UIColor::blueColor());
    std::vector<std::shared_ptr<UIImage>> got(8);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (size_t i = 0; i < got.size(); ++i) {
        threads.emplace_back([&, i] {
            ++ready;
            while (ready < static_cast<int>(got.size())) std::this_thread::yield();
            got[i] = UIImage::imageNamed("launch_picture");
        });
    }
    for (auto& thread : threads) thread.join();
    ASSERT_NE(got[0], nullptr);
    for (const auto& picture : got) EXPECT_EQ(picture, got[0]);
    EXPECT_TRUE(near(pixelAt(got[0]->bgraPixels(), 320, 5, 5), kImageBlue));
}

TEST_F(NamedImages, DoubleScaleFileComesFirstAndAMissingNameGivesNothing) {
    writeImage("icon_nav_back@2x.png", CGSizeMake(44, 44), UIColor::redColor());
    writeImage("icon_nav_back.png", CGSizeMake(22, 22), UIColor::blueColor());
    writeImage("bt_red_default.png", CGSizeMake(10, 30), UIColor::greenColor());

    const auto back = UIImage::imageNamed("icon_nav_back");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->scale(), 2);
    EXPECT_EQ(back->size(), CGSizeMake(22, 22));
    EXPECT_TRUE(near(pixelAt(back->bgraPixels(), 44, 3, 3), kImageRed));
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
        EXPECT_TRUE(near(pixelAt(pixels, 60, x, y), kImageRed)) << x << "," << y;
    }
    for (const auto& [x, y] : {std::pair{2, 2}, std::pair{30, 20}, std::pair{57, 37}}) {
        EXPECT_TRUE(near(pixelAt(pixels, 60, x, y), kImageBlue)) << x << "," << y;
    }
}

TEST(Image, ResizableMiddleTilesOrStretches) {
    // 4 × 1: black cap, red, green, black cap.
    const auto strip = checkerImage(CGSizeMake(4, 1), 1, 1,
                                    {UIColor::blackColor(), UIColor::redColor(), UIColor::greenColor(), UIColor::blackColor()});
    const UIEdgeInsets caps = UIEdgeInsetsMake(0, 1, 0, 1);

    CGContext tiled(CGSizeMake(10, 1), false, 1);
    tiled.drawImage(*strip->resizableImageWithCapInsets(caps, UIImageResizingMode::Tile), CGRectMake(0, 0, 10, 1));
    const Pixel tiledRow[] = {kBlack, kImageRed, kGreen, kImageRed, kGreen, kImageRed, kGreen, kImageRed, kGreen, kBlack};
    for (size_t x = 0; x < 10; ++x) EXPECT_TRUE(near(pixelAt(tiled, x, 0), tiledRow[x])) << x << " " << pixelAt(tiled, x, 0);

    CGContext stretched(CGSizeMake(10, 1), false, 1);
    stretched.drawImage(*strip->resizableImageWithCapInsets(caps, UIImageResizingMode::Stretch), CGRectMake(0, 0, 10, 1));
    EXPECT_TRUE(near(pixelAt(stretched, 0, 0), kBlack));
    EXPECT_TRUE(near(pixelAt(stretched, 2, 0), kImageRed, 10)) << pixelAt(stretched, 2, 0);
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
    EXPECT_TRUE(near(pixelAt(pixels, 4, 3, 3), kImageRed));
    EXPECT_TRUE(near(pixelAt(pixels, 4, 1, 1), {128, 0, 0, 128}, 2)) << pixelAt(pixels, 4, 1, 1);
    EXPECT_TRUE(near(pixelAt(pixels, 4, 3, 0), kImageClear));
}

}  // namespace

namespace {

struct PngKind {
    const char* name;
    int colourType;
    int depth;
    bool interlaced = false;
    bool transparentColour = false;   // a tRNS chunk
    int filters = 0;                  // libpng's choice when 0
    bool smallChunks = false;         // the image data in many IDAT chunks
    bool noise = false;               // 8-bit samples at random, many of them near each other
};

// A PNG of `kind`, 13 × 7 unless told, its samples a pattern that runs through every value of its
// depth, or noise.
NSData writtenPNG(const PngKind& kind, png_uint_32 width = 13, png_uint_32 height = 7) {
    NSData out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write " << kind.name;
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, size_t length) {
            auto* bytes = static_cast<NSData*>(png_get_io_ptr(p));
            bytes->insert(bytes->end(), data, data + length);
        },
        nullptr);
    if (kind.filters) png_set_filter(png, PNG_FILTER_TYPE_BASE, kind.filters);
    if (kind.smallChunks) png_set_compression_buffer_size(png, 64);
    png_set_IHDR(png, info, width, height, kind.depth, kind.colourType,
                 kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    const int maximum = (1 << kind.depth) - 1;
    if (kind.colourType == PNG_COLOR_TYPE_PALETTE) {
        std::vector<png_color> palette;
        std::vector<png_byte> alphas;
        for (int i = 0; i <= maximum; ++i) {
            palette.push_back({static_cast<png_byte>(i * 37), static_cast<png_byte>(255 - i * 11), static_cast<png_byte>(i * 5)});
            alphas.push_back(static_cast<png_byte>(i * 255 / std::max(1, maximum)));
        }
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
        if (kind.transparentColour) png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
    } else if (kind.transparentColour) {
        png_color_16 colour{};
        colour.gray = colour.red = static_cast<png_uint_16>(maximum / 3);
        colour.green = static_cast<png_uint_16>(maximum / 2);
        colour.blue = 0;
        png_set_tRNS(png, info, nullptr, 0, &colour);
    }
    png_write_info(png, info);
    if (kind.depth == 16) png_set_swap(png);   // the rows below hold native 16-bit samples
    const int channels = png_get_channels(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<std::vector<png_byte>> rows(height, std::vector<png_byte>(rowBytes));
    int sample = 0;
    // Mostly a few small levels, so that the Paeth predictor meets its ties (a tie between the sample
    // above and the upper left one needs three samples in step), now and then extremes, where sums
    // wrap, or any value.
    constexpr int kLevels[] = {0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 127, 128, 254, 255};
    std::mt19937 random(7);
    for (auto& row : rows) {
        const int samples = static_cast<int>(width) * channels;
        for (int s = 0; s < samples; ++s, sample += 7) {
            int value = sample % (maximum + 1);
            if (kind.noise) value = random() % 5 == 0 ? static_cast<int>(random() % 256) : kLevels[random() % std::size(kLevels)];
            if (kind.depth == 16) {
                const auto wide = static_cast<uint16_t>(value * 257 % 65536);
                std::memcpy(row.data() + s * 2, &wide, 2);
            } else if (kind.depth == 8) {
                row[static_cast<size_t>(s)] = static_cast<png_byte>(value);
            } else {
                const int bit = s * kind.depth;
                row[static_cast<size_t>(bit / 8)] |= static_cast<png_byte>(value << (8 - kind.depth - bit % 8));
            }
        }
    }
    std::vector<png_bytep> pointers;
    for (auto& row : rows) pointers.push_back(row.data());
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Cairo's own reader, its opaque result given the full alpha that the app's images carry.
NSData cairoPixels(const NSData& png, int& width) {
    struct Cursor {
        const NSData* data;
        size_t offset = 0;
    } cursor{&png};
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(
        [](void* closure, unsigned char* out, unsigned int length) {
            auto* c = static_cast<Cursor*>(closure);
            if (c->data->size() - c->offset < length) return CAIRO_STATUS_READ_ERROR;
            std::memcpy(out, c->data->data() + c->offset, length);
            c->offset += length;
            return CAIRO_STATUS_SUCCESS;
        },
        &cursor);
    NSData pixels;
    width = 0;
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        width = cairo_image_surface_get_width(surface);
        const int height = cairo_image_surface_get_height(surface);
        const bool opaque = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24;
        const int stride = cairo_image_surface_get_stride(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                uint32_t pixel = 0;
                std::memcpy(&pixel, data + y * stride + x * 4, 4);
                if (opaque) pixel |= 0xFF000000u;
                const uint8_t bgra[4] = {uint8_t(pixel), uint8_t(pixel >> 8), uint8_t(pixel >> 16), uint8_t(pixel >> 24)};
                pixels.insert(pixels.end(), bgra, bgra + 4);
            }
        }
    }
    cairo_surface_destroy(surface);
    return pixels;
}

using HeldSurface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

HeldSurface held(cairo_surface_t* surface) { return HeldSurface(surface, cairo_surface_destroy); }

ImageCodec::Size sizeOf(cairo_surface_t* surface) {
    return {static_cast<uint32_t>(cairo_image_surface_get_width(surface)), static_cast<uint32_t>(cairo_image_surface_get_height(surface))};
}

// The largest difference of any channel of any pixel between two ARGB32 surfaces of the same size,
// in their premultiplied bytes.
int largestDifference(cairo_surface_t* a, cairo_surface_t* b) {
    int largest = 0;
    const auto [width, height] = sizeOf(a);
    for (uint32_t y = 0; y < height; ++y) {
        const unsigned char* rowA = cairo_image_surface_get_data(a) + y * static_cast<size_t>(cairo_image_surface_get_stride(a));
        const unsigned char* rowB = cairo_image_surface_get_data(b) + y * static_cast<size_t>(cairo_image_surface_get_stride(b));
        for (size_t i = 0; i < size_t{width} * 4; ++i) largest = std::max(largest, std::abs(rowA[i] - rowB[i]));
    }
    return largest;
}

TEST(Image, EveryKindOfPNGDecodesAsCairosOwnReaderDecodesIt) {
    const PngKind kinds[] = {
        {"grey, 1 bit", PNG_COLOR_TYPE_GRAY, 1},
        {"grey, 2 bits", PNG_COLOR_TYPE_GRAY, 2},
        {"grey, 4 bits, a transparent grey", PNG_COLOR_TYPE_GRAY, 4, false, true},
        {"grey, 8 bits", PNG_COLOR_TYPE_GRAY, 8},
        {"grey, 16 bits", PNG_COLOR_TYPE_GRAY, 16},
        {"grey and alpha, 8 bits", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
        {"grey and alpha, 16 bits, interlaced", PNG_COLOR_TYPE_GRAY_ALPHA, 16, true},
        {"RGB, 8 bits", PNG_COLOR_TYPE_RGB, 8},
        {"RGB, 8 bits, interlaced, a transparent colour", PNG_COLOR_TYPE_RGB, 8, true, true},
        {"RGB, 16 bits", PNG_COLOR_TYPE_RGB, 16},
        {"RGBA, 8 bits", PNG_COLOR_TYPE_RGB_ALPHA, 8},
        {"RGBA, 8 bits, interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, true},
        {"RGBA, 8 bits, no filter", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, PNG_FILTER_NONE},
        {"RGBA, 8 bits, sub", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, PNG_FILTER_SUB},
        {"RGBA, 8 bits, up", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, PNG_FILTER_UP},
        {"RGBA, 8 bits, average", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, PNG_FILTER_AVG},
        {"RGBA, 8 bits, Paeth, in many chunks", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, PNG_FILTER_PAETH, true},
        {"RGB, 8 bits, average", PNG_COLOR_TYPE_RGB, 8, false, false, PNG_FILTER_AVG},
        {"RGB, 8 bits, Paeth, in many chunks", PNG_COLOR_TYPE_RGB, 8, false, false, PNG_FILTER_PAETH, true},
        {"RGB, 8 bits, sub, noise", PNG_COLOR_TYPE_RGB, 8, false, false, PNG_FILTER_SUB, false, true},
        {"RGB, 8 bits, up, noise", PNG_COLOR_TYPE_RGB, 8, false, false, PNG_FILTER_UP, false, true},
        {"RGB, 8 bits, average, noise", PNG_COLOR_TYPE_RGB, 8, false, false, PNG_FILTER_AVG, false, true},
        {"RGB, 8 bits, Paeth, noise", PNG_COLOR_TYPE_RGB, 8, false, false, PNG_FILTER_PAETH, false, true},
        {"RGBA, 8 bits, sub, noise", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, PNG_FILTER_SUB, false, true},
        {"RGBA, 8 bits, average, noise", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, PNG_FILTER_AVG, false, true},
        {"RGBA, 8 bits, Paeth, noise", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, PNG_FILTER_PAETH, false, true},
        {"RGBA, 8 bits, every filter, noise", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, PNG_ALL_FILTERS, false, true},
        {"RGB, 8 bits, a transparent colour", PNG_COLOR_TYPE_RGB, 8, false, true},
        {"RGBA, 16 bits", PNG_COLOR_TYPE_RGB_ALPHA, 16},
        {"palette, 1 bit", PNG_COLOR_TYPE_PALETTE, 1},
        {"palette, 4 bits, with alphas", PNG_COLOR_TYPE_PALETTE, 4, false, true},
        {"palette, 8 bits, with alphas, interlaced", PNG_COLOR_TYPE_PALETTE, 8, true, true},
    };
    for (const PngKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const NSData png = writtenPNG(kind);
        int width = 0;
        const NSData expected = cairoPixels(png, width);
        ASSERT_EQ(width, 13) << "Cairo reads the test's PNG";
        const auto decoded = UIImage::imageWithData(png);
        ASSERT_NE(decoded, nullptr);
        ASSERT_EQ(decoded->size(), CGSizeMake(13, 7));
        EXPECT_EQ(decoded->bgraPixels(), expected);
        // The plain reader takes 8-bit RGB and RGBA without interlacing or a transparent colour, and
        // only those; what it reads is the same.
        const bool plain = kind.depth == 8 && !kind.interlaced && !kind.transparentColour &&
                           (kind.colourType == PNG_COLOR_TYPE_RGB || kind.colourType == PNG_COLOR_TYPE_RGB_ALPHA);
        cairo_surface_t* read = ImageCodec::decodePlainPNG(png);
        EXPECT_EQ(read != nullptr, plain);
        if (read) {
            EXPECT_EQ(UIImage(read, 1, UIImageOrientation::Up).bgraPixels(), expected);
        }
    }
}

TEST(Image, ADamagedPNGGivesAPictureOrNothingAsCairoDid) {
    const NSData whole = writtenPNG({"RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 8});
    NSData badHeaderCrc = whole;
    badHeaderCrc[29] ^= 0xFF;
    NSData badDataCrc = whole;
    badDataCrc[badDataCrc.size() - 13] ^= 0xFF;   // the last IDAT's checksum, before IEND
    NSData cut = whole;
    cut.resize(whole.size() - 20);
    NSData ancillary = whole;
    // A text chunk with a wrong checksum after the header: a warning, not an error, to libpng.
    NSData text = {0, 0, 0, 3, 't', 'E', 'X', 't', 'a', 0, 'b', 0, 0, 0, 0};
    ancillary.insert(ancillary.begin() + 33, text.begin(), text.end());
    // The image data's own checksum broken, its chunk's made right: the inflater has to notice.
    NSData badAdler = whole;
    for (size_t at = 8; at + 12 <= badAdler.size();) {
        const uint32_t length = uint32_t(badAdler[at]) << 24 | uint32_t(badAdler[at + 1]) << 16 |
                                uint32_t(badAdler[at + 2]) << 8 | badAdler[at + 3];
        if (std::memcmp(badAdler.data() + at + 4, "IDAT", 4) == 0) {
            badAdler[at + 8 + length - 1] ^= 0xFF;
            putBigEndian(badAdler, at + 8 + length, crc32Of(badAdler.data() + at + 4, length + 4), 4);
            break;
        }
        at += 12 + length;
    }
    for (const auto& [name, data] : std::vector<std::pair<const char*, NSData>>{
             {"a broken image data checksum", badAdler},
             {"a broken header checksum", badHeaderCrc},
             {"a broken data checksum", badDataCrc},
             {"cut short", cut},
             {"a damaged text chunk", ancillary}}) {
        SCOPED_TRACE(name);
        int width = 0;
        cairoPixels(data, width);
        EXPECT_EQ(UIImage::imageWithData(data) == nullptr, width == 0);
        EXPECT_EQ(held(ImageCodec::decode(data, 5, 3)) == nullptr, width == 0) << "wanted smaller";
    }
}

// A PNG drawn smaller than it is comes at the size drawn, averaged down as its rows are read, with
// the pixels of the whole picture averaged down, whatever its kind and shape. An interlaced one may
// come larger, as decodedSize says, for the caller to average down as it does a JPEG.
TEST(Image, APNGWantedSmallerComesAsTheWholePictureAveragedDown) {
    const PngKind kinds[] = {
        {"RGBA, 8 bits, noise", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, 0, false, true},
        {"RGB, 8 bits, noise", PNG_COLOR_TYPE_RGB, 8, false, false, 0, false, true},
        {"RGB, 16 bits, a transparent colour", PNG_COLOR_TYPE_RGB, 16, false, true},
        {"grey and alpha, 16 bits, noise", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, false, 0, false, true},
        {"grey, 1 bit", PNG_COLOR_TYPE_GRAY, 1},
        {"grey, 4 bits, a transparent grey", PNG_COLOR_TYPE_GRAY, 4, false, true},
        {"palette, 4 bits, with alphas", PNG_COLOR_TYPE_PALETTE, 4, false, true},
        {"RGBA, 8 bits, interlaced, noise", PNG_COLOR_TYPE_RGB_ALPHA, 8, true, false, 0, false, true},
        {"palette, 8 bits, with alphas, interlaced", PNG_COLOR_TYPE_PALETTE, 8, true, true},
    };
    struct Shape {
        const char* name;
        uint32_t width, height;
        uint32_t wantedWidth, wantedHeight;
        ImageCodec::Size drawn;   // the size it comes at
    };
    const Shape shapes[] = {
        {"wide", 403, 6, 9, 3, {9, 3}},
        {"tall", 5, 397, 2, 11, {2, 11}},
        {"exact multiples", 64, 48, 16, 12, {16, 12}},
        {"odd sizes", 37, 23, 10, 9, {10, 9}},
        {"narrower only", 41, 9, 7, 9, {7, 9}},
        {"wanted larger one way", 40, 10, 8, 50, {8, 10}},
        {"a column", 29, 17, 1, 17, {1, 17}},
        {"one pixel", 29, 17, 1, 1, {1, 1}},
        {"nothing wanted", 29, 17, 0, 0, {1, 1}},
        {"as large", 13, 7, 13, 7, {13, 7}},
        {"wanted larger", 13, 7, 100, 100, {13, 7}},
    };
    for (const PngKind& kind : kinds) {
        for (const Shape& shape : shapes) {
            SCOPED_TRACE(testing::Message() << kind.name << ", " << shape.name);
            const NSData png = writtenPNG(kind, shape.width, shape.height);
            const auto whole = held(ImageCodec::decode(png));
            ASSERT_TRUE(whole);
            const auto expected = held(AreaAveraging::scaledDown(whole.get(), static_cast<int>(shape.drawn.width),
                                                                  static_cast<int>(shape.drawn.height)));
            ASSERT_TRUE(expected);

            auto decoded = held(ImageCodec::decode(png, shape.wantedWidth, shape.wantedHeight));
            ASSERT_TRUE(decoded);
            EXPECT_EQ(ImageCodec::decodedSize(png, shape.wantedWidth, shape.wantedHeight), sizeOf(decoded.get()));
            if (!kind.interlaced) {
                EXPECT_EQ(sizeOf(decoded.get()), shape.drawn);
            }
            if (sizeOf(decoded.get()) != shape.drawn) {
                decoded = held(AreaAveraging::scaledDown(decoded.get(), static_cast<int>(shape.drawn.width),
                                                          static_cast<int>(shape.drawn.height)));
                ASSERT_TRUE(decoded);
            }
            ASSERT_EQ(sizeOf(decoded.get()), shape.drawn);
            EXPECT_LE(largestDifference(decoded.get(), expected.get()), 1);
        }
    }
}


// Every coding and progression encoders write, the longest ones too, comes out as libjpeg gives it.
TEST(Image, EveryKindOfJPEGDecodesAsLibjpegDecodesIt) {
    const std::vector<jpeg_scan_info> scanPerColour = {scanOf(0, 0, 63, 0, 0), scanOf(1, 0, 63, 0, 0), scanOf(2, 0, 63, 0, 0)};
    // Each coefficient sent a bit at a time from the highest bit libjpeg sends.
    std::vector<jpeg_scan_info> scanPerBit;
    for (int low = 10; low >= 0; --low) scanPerBit.push_back(scanOf(0, 0, 0, low == 10 ? 0 : low + 1, low));
    for (int low = 10; low >= 0; --low) scanPerBit.push_back(scanOf(0, 1, 63, low == 10 ? 0 : low + 1, low));
    // A scan for each coefficient, the DC sent a bit short and refined last.
    std::vector<jpeg_scan_info> sixtyFiveScans = scanPerCoefficient();
    sixtyFiveScans.front().Al = 1;
    sixtyFiveScans.push_back(scanOf(0, 0, 0, 1, 0));
    const NSData baseline = writtenJPEG({});
    const NSData noEnd(baseline.begin(), baseline.end() - 2);
    const std::pair<const char*, NSData> cases[] = {
        {"baseline", baseline},
        {"grey", writtenJPEG({.components = 1})},
        {"with restart markers", writtenJPEG({.restartRows = 1})},
        {"a scan for each colour", writtenJPEG({.scans = scanPerColour})},
        {"lacking its end marker", noEnd},
        {"with a comment too short to have a length", withCommentOfNoLengthBeforeLastScan(baseline)},
        {"progressive", writtenJPEG({.progressive = true})},
        {"progressive, a scan for each coefficient", writtenJPEG({.components = 1, .scans = scanPerCoefficient()})},
        {"progressive, a scan for each bit", writtenJPEG({.components = 1, .scans = scanPerBit})},
        {"progressive, 65 scans", writtenJPEG({.components = 1, .scans = sixtyFiveScans})},
        {"progressive, each coefficient of each colour alone, then refined alone: 384 scans",
         writtenJPEG({.scans = scanPerCoefficientRefined()})},
        {"progressive, each colour's band refined ten times", writtenJPEG({.fullColour = true, .scans = bandsRefinedTenTimes()})},
        {"progressive, one grey over 1024 x 1024", writtenJPEG({.components = 1, .progressive = true, .flat = true}, 1024, 1024)},
        {"arithmetic", writtenJPEG({.arithmetic = true})},
        {"arithmetic, 640 x 1136", writtenJPEG({.arithmetic = true}, 640, 1136)},
        {"arithmetic, with restart markers", writtenJPEG({.arithmetic = true, .restartRows = 1})},
        {"arithmetic, progressive", writtenJPEG({.progressive = true, .arithmetic = true})},
        {"inks, as Adobe's programs write them", writtenJPEG({.components = 4})},
        {"inks, stored as YCCK", writtenJPEG({.components = 4, .inksAs = JCS_YCCK})},
        {"inks, without Adobe's marker", writtenJPEG({.components = 4, .adobeMarker = false})},
        {"inks, progressive", writtenJPEG({.components = 4, .progressive = true})},
    };
    for (const auto& [name, jpeg] : cases) {
        SCOPED_TRACE(name);
        const auto decoded = UIImage::imageWithData(jpeg);
        ASSERT_NE(decoded, nullptr);
        EXPECT_EQ(decoded->bgraPixels(), libjpegPixels(jpeg));
    }
}

// libjpeg decodes a scan given again, over the whole picture each time, a few bytes a scan, and
// makes up what arithmetic-coded data lacks; such pictures are refused, before any work is done.
TEST(Image, AJPEGWhoseScansAddNothingOrWhoseArithmeticCodingFailsIsRefused) {
    const NSData arithmetic = writtenJPEG({.arithmetic = true});
    NSData unreadable;   // all ones, which no arithmetic coder writes
    for (int i = 0; i < 8; ++i) unreadable.insert(unreadable.end(), {0xFF, 0});
    const std::pair<const char*, NSData> cases[] = {
        // Of which libjpeg only warns.
        {"the last scan given again", withLastScanRepeated(writtenJPEG({.components = 1, .progressive = true}), 3)},
        // Of which libjpeg says nothing.
        {"a scan of every bit given again",
         withLastScanRepeated(writtenJPEG({.components = 1, .scans = {scanOf(0, 0, 0, 0, 0), scanOf(0, 1, 63, 0, 0)}}), 1)},
        {"a colour of a sequential picture given again",
         withLastScanRepeated(writtenJPEG({.scans = {scanOf(0, 0, 63, 0, 0), scanOf(1, 0, 63, 0, 0), scanOf(2, 0, 63, 0, 0)}}), 1)},
        {"the last scan given again after a comment too short to have a length",
         withLastScanRepeated(withCommentOfNoLengthBeforeLastScan(writtenJPEG({.components = 1, .progressive = true})), 1)},
        {"arithmetic, cut short", NSData(arithmetic.begin(), arithmetic.begin() + static_cast<std::ptrdiff_t>(arithmetic.size() * 2 / 3))},
        {"arithmetic, a code it cannot read", withLastScanCodedAs(arithmetic, unreadable)},
    };
    for (const auto& [name, jpeg] : cases) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(UIImage::isImageData(jpeg)) << "a header that reads";
        EXPECT_EQ(UIImage::imageWithData(jpeg), nullptr);
    }
}

// Cells of 16 × 16 side by side, each of the inks given in tenths (cyan, magenta, yellow, black),
// stored as `space`, inverted as Adobe's programs write them (with their marker) or not.
NSData inkCellsJPEG(J_COLOR_SPACE space, bool inverted, const std::vector<std::array<int, 4>>& cells) {
    JpegKind kind{.components = 4, .inksAs = space, .adobeMarker = inverted, .quality = 95};
    kind.rows = [&](std::vector<JSAMPLE>& row, JDIMENSION) {
        size_t i = 0;
        for (const auto& cell : cells) {
            for (int x = 0; x < 16; ++x) {
                for (const int tenths : cell) row[i++] = static_cast<JSAMPLE>(inverted ? 255 - tenths * 255 / 10 : tenths * 255 / 10);
            }
        }
    };
    return writtenJPEG(kind, static_cast<JDIMENSION>(16 * cells.size()), 16);
}

// Print-ready pictures come in inks; each shows the colours its inks make on white, however stored.
TEST(Image, APictureOfInksShowsTheColoursTheyMake) {
    const std::vector<std::array<int, 4>> cells = {{0, 0, 0, 0}, {10, 0, 0, 0}, {0, 10, 10, 0}, {0, 0, 0, 10}, {0, 0, 0, 5}};
    const Pixel colours[] = {kWhite, {0, 255, 255, 255}, kImageRed, kBlack, {128, 128, 128, 255}};
    const std::pair<const char*, NSData> cases[] = {
        {"CMYK, as Adobe's programs write it", inkCellsJPEG(JCS_CMYK, true, cells)},
        {"YCCK", inkCellsJPEG(JCS_YCCK, true, cells)},
        {"CMYK without Adobe's marker", inkCellsJPEG(JCS_CMYK, false, cells)},
    };
    for (const auto& [name, jpeg] : cases) {
        SCOPED_TRACE(name);
        const auto decoded = UIImage::imageWithData(jpeg);
        ASSERT_NE(decoded, nullptr);
        const NSData pixels = decoded->bgraPixels();
        for (size_t i = 0; i < cells.size(); ++i) {
            const Pixel pixel = pixelAt(pixels, 16 * cells.size(), 16 * i + 8, 8);
            EXPECT_TRUE(near(pixel, colours[i], 4)) << "cell " << i << ": " << pixel;
        }
    }
}

// What decoding a JPEG may cost is what libjpeg does with its blocks, scan by scan: each scan pays for
// every block it covers, however little it sends, and a refining one visits its whole band in every
// block. A picture may cost twice libjpeg's own progression of it, any picture what that progression of
// grey costs at the pixel limit, and none more than that of inks there. The cost is read from the
// markers, whatever the coded data.
TEST(Image, AJPEGIsDecodedAsFarAsItsScansCostNoMoreThanTwiceLibjpegsOwnProgressionOfIt) {
    Settings::shared().set("image_max_pixels", Value(256 * 256));
    struct Case {
        const char* name;
        NSData jpeg;
        bool decodes;
    };
    const Case cases[] = {
        {"libjpeg's progression of inks at the limit", writtenJPEG({.components = 4, .progressive = true}, 256, 256), true},
        {"libjpeg's progression of colour at the limit", writtenJPEG({.fullColour = true, .progressive = true}, 256, 256), true},
        {"libjpeg's progression of grey at the limit", writtenJPEG({.components = 1, .progressive = true}, 256, 256), true},
        {"sequential inks at the limit", writtenJPEG({.components = 4}, 256, 256), true},
        {"grey at the limit, its AC sent a bit short and never refined",
         writtenJPEG({.components = 1, .scans = {scanOf(0, 0, 0, 0, 0), scanOf(0, 1, 63, 0, 1)}}, 256, 256), true},
        // Half as costly again as libjpeg's own.
        {"grey at the limit, its lowest coefficients each sent alone",
         writtenJPEG({.components = 1, .scans = lowestCoefficientsAlone()}, 256, 256), true},
        // Nearly twice as costly.
        {"grey at the limit, its AC in 31 scans", writtenJPEG({.components = 1, .scans = acInScans(31, 0)}, 256, 256), true},
        // libjpeg smooths every block where the first coefficients are left short.
        {"grey at the limit, its AC in 31 scans a bit short",
         writtenJPEG({.components = 1, .scans = acInScans(31, 1)}, 256, 256), false},
        {"grey at the limit, a scan for each coefficient",
         writtenJPEG({.components = 1, .scans = scanPerCoefficient()}, 256, 256), false},
        {"grey at a quarter of the limit, a scan for each coefficient",
         writtenJPEG({.components = 1, .scans = scanPerCoefficient()}, 128, 128), true},
        {"grey at the limit, each coefficient sent and refined alone: 552 scans",
         writtenJPEG({.components = 1, .scans = scanPerCoefficientAndBit(), .flat = true}, 256, 256), false},
        {"each coefficient of each colour alone, then refined alone, at the limit",
         writtenJPEG({.scans = scanPerCoefficientRefined()}, 256, 256), false},
        {"each coefficient of each colour alone, then refined alone, at a sixteenth of the limit",
         writtenJPEG({.scans = scanPerCoefficientRefined()}, 64, 64), true},
        {"colour, its bands refined ten times, at the limit",
         writtenJPEG({.fullColour = true, .scans = bandsRefinedTenTimes()}, 256, 256), false},
        {"colour, its bands refined ten times, at a quarter of the limit",
         writtenJPEG({.fullColour = true, .scans = bandsRefinedTenTimes()}, 128, 128), false},
        {"colour, its bands refined ten times, at a sixteenth of the limit",
         writtenJPEG({.fullColour = true, .scans = bandsRefinedTenTimes()}, 64, 64), true},
        {"inks at the limit, their bands refined ten times",
         writtenJPEG({.components = 4, .scans = bandsRefinedTenTimes(4)}, 256, 256), false},
        // Its decisions may walk every coefficient of every band on next to no data.
        {"libjpeg's arithmetic-coded progression of grey at the limit",
         writtenJPEG({.components = 1, .progressive = true, .arithmetic = true}, 256, 256), false},
        {"libjpeg's arithmetic-coded progression of grey at half the limit",
         writtenJPEG({.components = 1, .progressive = true, .arithmetic = true}, 256, 128), true},
        {"arithmetic-coded grey at a sixteenth of the limit, each coefficient sent and refined alone: 552 scans",
         writtenJPEG({.components = 1, .arithmetic = true, .scans = scanPerCoefficientAndBit(), .flat = true}, 64, 64), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(UIImage::isImageData(c.jpeg)) << "a header that reads";
        const auto decoded = UIImage::imageWithData(c.jpeg);
        EXPECT_EQ(decoded != nullptr, c.decodes);
        if (decoded) {
            EXPECT_EQ(decoded->bgraPixels(), libjpegPixels(c.jpeg));
        }
    }
}

// The process's resident memory now, and the most it has held since resetPeakResident(), in bytes.
size_t residentBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::stoull(line.substr(std::strlen(field))) * 1024;
    }
    ADD_FAILURE() << "no " << field;
    return 0;
}

void resetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

// 8-bit RGB, 4096 × 4096, with black rows as far as `rows` and no further.
NSData pngEndingAfterRows(uLong rows) {
    NSData png = pngClaiming(opaquePNG(4, 4), 4096, 4096);
    png.resize(33);   // the signature and the header
    const NSData raw(rows * (1 + 4096 * 3), 0);
    NSData zlib(compressBound(raw.size()));
    uLongf length = zlib.size();
    EXPECT_EQ(compress(zlib.data(), &length, raw.data(), raw.size()), Z_OK);
    zlib.resize(length);
    appendChunk(png, "IDAT", zlib);
    appendChunk(png, "IEND", {});
    return png;
}

// A header may claim 4096 × 4096 (64 MB of pixels) over a few bytes of data: the picture is refused
// having taken the memory of the rows it had, not of the size it claimed.
TEST(Image, APictureWhoseDataEndsEarlyTakesOnlyTheMemoryOfTheRowsItHad) {
    const NSData jpeg = UIImageJPEGRepresentation(checkerImage(CGSizeMake(16, 16), 1, 8, {UIColor::redColor()}), 0.5);
    const NSData rgba = UIImagePNGRepresentation(checkerImage(CGSizeMake(4, 4), 1, 2, {UIColor::redColor(), UIColor::clearColor()}));
    const NSData interlaced = writtenPNG({"RGB, interlaced", PNG_COLOR_TYPE_RGB, 8, true});
    struct Case {
        const char* name;
        NSData data;
        size_t rows;   // of 4096 pixels, 16 KB each
    };
    const Case cases[] = {
        {"an RGB PNG", pngClaiming(opaquePNG(4, 4), 4096, 4096), 0},
        {"an RGBA PNG", pngClaiming(rgba, 4096, 4096), 0},
        {"an interlaced PNG", pngClaiming(interlaced, 4096, 4096), 0},
        {"a JPEG", jpegClaiming(jpeg, 4096, 4096), 0},
        {"an arithmetic-coded JPEG of one grey", flatArithmeticJPEG(), 0},
        {"an arithmetic-coded JPEG cut short", NSData(flatArithmeticJPEG().begin(), flatArithmeticJPEG().end() - 3), 0},
        // Costing three times libjpeg's own progression of it: refused from its markers, before libjpeg
        // takes 32 MB for its coefficients.
        {"a progressive JPEG whose band is refined ten times",
         writtenJPEG({.components = 1, .scans = bandsRefinedTenTimes(1), .flat = true}, 4096, 4096), 0},
        {"an RGB PNG ending after 512 rows", pngEndingAfterRows(512), 512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetPeakResident();
        const size_t before = residentBytes("VmRSS:");
        EXPECT_EQ(UIImage::imageWithData(c.data), nullptr);
        EXPECT_EQ(ImageCodec::decode(c.data, 64, 64), nullptr);
        // The rows it had, and a few huge pages' worth of slack for memory taken ahead of the rows.
        EXPECT_LT(residentBytes("VmHWM:") - before, c.rows * 4096 * 4 + 8 * 1024 * 1024);
    }
}

// A picture at the pixel limit (64 MB decoded whole) drawn as a strip holds a row of itself and the
// strip while decoded, as a web page's background does.
TEST(Image, APNGWantedSmallerHoldsARowOfItselfNotTheWholePicture) {
    const NSData png = blackPNG(4096, 4096);
    resetPeakResident();
    const size_t before = residentBytes("VmRSS:");
    auto strip = held(ImageCodec::decode(png, 249, 16));
    EXPECT_LT(residentBytes("VmHWM:") - before, 8 * 1024 * 1024);
    ASSERT_TRUE(strip);
    EXPECT_EQ(sizeOf(strip.get()), (ImageCodec::Size{249, 16}));
    const auto image = std::make_shared<UIImage>(strip.release(), 1, UIImageOrientation::Up);
    EXPECT_TRUE(near(pixelAt(image->bgraPixels(), 249, 248, 15), kBlack, 0));
}

}  // namespace
