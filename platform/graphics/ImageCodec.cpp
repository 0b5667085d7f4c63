#include "platform/graphics/ImageCodec.h"

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <jpeglib.h>
#include <jerror.h>
#include <libdeflate.h>
#include <png.h>
#include <zlib.h>

#include "platform/foundation/Settings.h"
#include "platform/graphics/AreaAveragedCopy.h"
#include "platform/graphics/BitmapPool.h"

namespace {

// The byte order of Cairo's ARGB32 in memory, which libjpeg-turbo can read and write directly.
constexpr J_COLOR_SPACE kNativeDecodeSpace = std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;
constexpr J_COLOR_SPACE kNativeEncodeSpace = std::endian::native == std::endian::little ? JCS_EXT_BGRX : JCS_EXT_XRGB;

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool hasPrefix(const NSData& data, std::initializer_list<uint8_t> prefix) {
    if (data.size() < prefix.size()) return false;
    return std::equal(prefix.begin(), prefix.end(), data.begin());
}

struct ReadCursor {
    const NSData* data;
    size_t offset = 0;
};

cairo_status_t writeToMemory(void* closure, const unsigned char* bytes, unsigned int length) {
    auto* out = static_cast<NSData*>(closure);
    out->insert(out->end(), bytes, bytes + length);
    return CAIRO_STATUS_SUCCESS;
}

// Width times height is all a header says of the memory its picture needs; a picture beyond the
// limit is refused from the header, before anything is allocated for it.
bool withinPixelLimit(uint64_t width, uint64_t height) {
    return width > 0 && height > 0 && width * height <= ImageCodec::maximumPixels();
}

uint32_t bigEndian32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
}

// A PNG opens with its IHDR chunk (libpng reads nothing else first): length, "IHDR", width, height.
bool pngHeaderWithinLimit(const NSData& data) {
    if (data.size() < 24 || std::memcmp(data.data() + 12, "IHDR", 4) != 0) return false;
    return withinPixelLimit(bigEndian32(data.data() + 16), bigEndian32(data.data() + 20));
}

void pngRead(png_structp png, png_bytep out, size_t length) {
    auto* read = static_cast<ReadCursor*>(png_get_io_ptr(png));
    if (read->data->size() - read->offset < length) png_error(png, "truncated");
    std::memcpy(out, read->data->data() + read->offset, length);
    read->offset += length;
}

[[noreturn]] void pngFail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// A warning (a damaged text chunk, say) leaves a picture that can be shown, as it did when Cairo read
// them; nothing goes to the standard error.
void pngWarn(png_structp, png_const_charp) {}

// a × b / 255 of two bytes, rounded.
inline uint8_t multiplied(unsigned a, unsigned b) {
    const unsigned t = a * b + 0x80;
    return static_cast<uint8_t>((t + (t >> 8)) >> 8);
}

// RGBA bytes as one premultiplied native ARGB32 pixel, rounded as Cairo rounds them.
inline uint32_t premultipliedPixel(const uint8_t* rgba) {
    const unsigned alpha = rgba[3];
    if (alpha == 0) return 0;
    if (alpha == 0xFF) return 0xFF000000u | uint32_t(rgba[0]) << 16 | uint32_t(rgba[1]) << 8 | rgba[2];
    return alpha << 24 | uint32_t(multiplied(alpha, rgba[0])) << 16 | uint32_t(multiplied(alpha, rgba[1])) << 8 |
           multiplied(alpha, rgba[2]);
}

// RGB bytes as one opaque native ARGB32 pixel.
inline uint32_t opaquePixel(const uint8_t* rgb) {
    return 0xFF000000u | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
}

// The same from a word read at the pixel (its fourth byte is the next pixel's, or padding): one load
// instead of three.
inline uint32_t opaquePixelOfWord(const uint8_t* rgb) {
    if constexpr (std::endian::native == std::endian::little) {
        uint32_t word = 0;
        std::memcpy(&word, rgb, sizeof word);
        return 0xFF000000u | __builtin_bswap32(word) >> 8;
    } else {
        return opaquePixel(rgb);
    }
}

// A row of RGBA bytes as premultiplied native ARGB32 pixels; `out` may be `in`. Four pixels at a
// time in 16-bit lanes, with the same rounding, which gives an opaque pixel's colour unchanged and a
// clear one's as zero, as premultipliedPixel's shortcuts do.
void premultiplyPixels(const uint8_t* in, uint32_t* out, size_t count) {
    size_t x = 0;
#if defined(__SSE2__)
    if constexpr (std::endian::native == std::endian::little) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i half = _mm_set1_epi16(0x80);
        const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
        // Two pixels' RGBA lanes to BGRA, their colours multiplied by their alphas.
        const auto premultiply = [&](__m128i rgba) {
            const __m128i bgra = _mm_shufflehi_epi16(_mm_shufflelo_epi16(rgba, _MM_SHUFFLE(3, 0, 1, 2)), _MM_SHUFFLE(3, 0, 1, 2));
            const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(rgba, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
            const __m128i t = _mm_add_epi16(_mm_mullo_epi16(bgra, alpha), half);
            const __m128i scaled = _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
            return _mm_or_si128(_mm_and_si128(alphaLanes, alpha), _mm_andnot_si128(alphaLanes, scaled));
        };
        for (; x + 4 <= count; x += 4) {
            const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * x));
            const __m128i low = premultiply(_mm_unpacklo_epi8(pixels, zero));
            const __m128i high = premultiply(_mm_unpackhi_epi8(pixels, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(low, high));
        }
    }
#endif
    for (; x < count; ++x) {
        const uint32_t pixel = premultipliedPixel(in + 4 * x);
        std::memcpy(out + x, &pixel, sizeof pixel);
    }
}

// libpng's row transforms: RGBA, or RGB and a filler byte, in place to native ARGB32.
void premultiplyRow(png_structp, png_row_infop row, png_bytep data) {
    premultiplyPixels(data, reinterpret_cast<uint32_t*>(data), row->rowbytes / 4);
}

void opaqueRow(png_structp, png_row_infop row, png_bytep data) {
    for (size_t i = 0; i < row->rowbytes; i += 4) {
        const uint32_t pixel = opaquePixel(data + i);
        std::memcpy(data + i, &pixel, sizeof pixel);
    }
}

// Whether the image data of an interlaced PNG inflates far enough to fill its first six passes, which
// between them write every other row of the picture, all over its memory from the first pass on: its
// rows cannot be taken only as they come, so its data is made sure of first. The seventh pass writes
// the remaining rows in order. What is wrong with the data otherwise is left to libpng.
bool interlacedPassesThere(const NSData& data, uint32_t width, uint32_t height, unsigned bitsPerPixel) {
    // Adam7: each pass's first column and row, and its steps across and down.
    constexpr uint32_t kPasses[6][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}};
    uint64_t needed = 0;
    for (const auto& [x, y, across, down] : kPasses) {
        if (width <= x || height <= y) continue;
        const uint64_t columns = (width - x + across - 1) / across, rows = (height - y + down - 1) / down;
        needed += rows * (1 + (columns * bitsPerPixel + 7) / 8);   // each row a filter byte and its samples
    }
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return false;
    unsigned char out[32 * 1024];
    uint64_t inflated = 0;
    int status = Z_OK;
    for (size_t at = 8; at + 12 <= data.size() && inflated < needed && status == Z_OK;) {
        const uint32_t length = bigEndian32(data.data() + at);
        if (length > data.size() - at - 12) break;
        if (std::memcmp(data.data() + at + 4, "IDAT", 4) == 0) {
            stream.next_in = const_cast<uint8_t*>(data.data() + at + 8);
            stream.avail_in = length;
            while (inflated < needed && status == Z_OK && (stream.avail_in > 0 || stream.avail_out == 0)) {
                stream.next_out = out;
                stream.avail_out = sizeof out;
                status = inflate(&stream, Z_NO_FLUSH);
                inflated += sizeof out - stream.avail_out;
                if (status == Z_BUF_ERROR) {   // this chunk used up
                    status = Z_OK;
                    break;
                }
            }
        }
        at += 12 + length;
    }
    inflateEnd(&stream);
    return inflated >= needed;
}

// libpng's transforms for any kind of PNG (palette, grey, 16-bit, interlaced, tRNS), set after its
// header is read: the ones Cairo's reader sets, so that every picture comes out as it did, as rows of
// native ARGB32, premultiplied. How many passes the rows come in. Errors by longjmp, to the caller's
// setjmp.
int setPNGTransforms(png_structp png, png_infop info) {
    png_uint_32 width = 0, height = 0;
    int depth = 0, colourType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (depth == 16) png_set_strip_16(png);
    if (depth < 8) png_set_packing(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    const int passes = png_set_interlace_handling(png);
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    png_get_IHDR(png, info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
    if (depth != 8 || (colourType != PNG_COLOR_TYPE_RGB && colourType != PNG_COLOR_TYPE_RGB_ALPHA) ||
        png_get_rowbytes(png, info) != size_t{width} * 4) {
        png_longjmp(png, 1);
    }
    png_set_read_user_transform_fn(png, colourType == PNG_COLOR_TYPE_RGB_ALPHA ? premultiplyRow : opaqueRow);
    return passes;
}

// Kept free of C++ objects with destructors: libpng reports errors by longjmp. The pixels go straight
// into memory from the bitmap pool, taken as the rows come.
cairo_surface_t* decodePNGInto(png_structp png, png_infop info, ReadCursor* read) {
    cairo_surface_t* volatile surface = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        if (surface) cairo_surface_destroy(surface);
        return nullptr;
    }
    png_set_read_fn(png, read, pngRead);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colourType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
    if (!withinPixelLimit(width, height)) png_longjmp(png, 1);
    if (interlace != PNG_INTERLACE_NONE &&
        !interlacedPassesThere(*read->data, width, height, static_cast<unsigned>(depth * png_get_channels(png, info)))) {
        png_longjmp(png, 1);
    }
    const int passes = setPNGTransforms(png, info);

    // Every pixel is written below, so the memory need not be cleared first.
    surface = BitmapPool::createSurfaceToDecode(static_cast<int>(width), static_cast<int>(height));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) png_longjmp(png, 1);
    unsigned char* pixels = cairo_image_surface_get_data(surface);
    const size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(surface));
    if (passes > 1) BitmapPool::makeRowsPresent(surface, static_cast<int>(height));   // its first passes are there
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y) {
            if (passes == 1) BitmapPool::makeRowsPresent(surface, static_cast<int>(y + 1));
            png_read_row(png, pixels + y * stride, nullptr);
        }
    }
    png_read_end(png, info);
    cairo_surface_mark_dirty(surface);
    return surface;
}

// The same for a picture wanted smaller, its rows averaged down into `copy` as they come through
// `row` (a row of the picture's pixels). Only pictures that are not interlaced come here: the rows of
// an interlaced one come in seven passes, each over all of the picture, so they cannot be averaged
// as they come. Kept free of C++ objects with destructors, as above: the caller owns `copy` and `row`.
cairo_surface_t* decodePNGRowsInto(png_structp png, png_infop info, ReadCursor* read, AreaAveragedCopy* copy,
                                   unsigned char* row, ImageCodec::Size picture) {
    if (setjmp(png_jmpbuf(png))) return nullptr;
    png_set_read_fn(png, read, pngRead);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colourType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
    if (!withinPixelLimit(width, height) || ImageCodec::Size{width, height} != picture || interlace != PNG_INTERLACE_NONE) {
        png_longjmp(png, 1);
    }
    if (setPNGTransforms(png, info) != 1 || !copy->usable()) png_longjmp(png, 1);
    for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(png, row, nullptr);
        copy->addRow(row);
    }
    png_read_end(png, info);
    return copy->take();
}

// --- Plain PNGs -----------------------------------------------------------------------------------
// The pictures the app stores (thumbnails, snapshots) and most it downloads are 8-bit RGB or RGBA, not
// interlaced. Their image data is inflated whole by libdeflate, several times faster than zlib's
// inflate, which was the better part of such a decode, and their rows are unfiltered here. Anything
// else, and anything the least unusual or damaged, is left to libpng, so every picture comes out as
// it did (the same pixels, the same failures).

struct PlainPng {
    uint32_t width = 0;
    uint32_t height = 0;
    size_t channels = 0;   // 3 RGB, 4 RGBA
    std::vector<std::pair<const uint8_t*, size_t>> data;   // the IDAT chunks' bodies, in order
};

bool readPlainPng(const NSData& bytes, PlainPng& png) {
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kPngSignature, 8) != 0) return false;
    size_t at = 8;
    bool header = false;
    bool dataEnded = false;
    while (at + 12 <= bytes.size()) {
        const uint8_t* chunk = bytes.data() + at;
        const uint32_t length = bigEndian32(chunk);
        if (length > bytes.size() - at - 12) return false;
        const uint8_t* type = chunk + 4;
        const uint8_t* body = chunk + 8;
        if (libdeflate_crc32(0, type, length + 4) != bigEndian32(body + length)) return false;
        const bool isData = std::memcmp(type, "IDAT", 4) == 0;
        if (!header) {
            if (std::memcmp(type, "IHDR", 4) != 0 || length != 13) return false;
            png.width = bigEndian32(body);
            png.height = bigEndian32(body + 4);
            const uint8_t depth = body[8], colourType = body[9];
            if (png.width == 0 || png.height == 0 || png.width > 0x7FFFFFFF || png.height > 0x7FFFFFFF || depth != 8 ||
                (colourType != 2 && colourType != 6) || body[10] != 0 || body[11] != 0 || body[12] != 0) {
                return false;
            }
            png.channels = colourType == 6 ? 4 : 3;
            header = true;
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            return !png.data.empty();
        } else if (isData) {
            if (dataEnded) return false;   // image data in two runs
            png.data.emplace_back(body, length);
        } else if (std::memcmp(type, "tRNS", 4) == 0 || std::memcmp(type, "IHDR", 4) == 0 ||
                   (!(type[0] & 0x20) && (std::memcmp(type, "PLTE", 4) != 0 || !png.data.empty()))) {
            return false;   // a transparent colour, or a critical chunk that libpng is to judge
        }
        if (!isData && !png.data.empty()) dataEnded = true;
        at += 12 + length;
    }
    return false;   // no end
}

// The predictor of the Paeth filter, without branches: p - a = b - c, p - b = a - c,
// p - c = (b - c) + (a - c); ties go to a, then b.
inline unsigned paeth(unsigned a, unsigned b, unsigned c) {
    const int towardsA = static_cast<int>(b) - static_cast<int>(c);
    const int towardsB = static_cast<int>(a) - static_cast<int>(c);
    const int pa = std::abs(towardsA), pb = std::abs(towardsB), pc = std::abs(towardsA + towardsB);
    const unsigned bOrC = pb <= pc ? b : c;
    return pa <= pb && pa <= pc ? a : bOrC;
}

#if defined(__SSE2__)
// Sub, average and Paeth make each pixel from the one to its left, so a row cannot be taken many
// pixels at a time; a pixel's channels can. One pixel's samples as 16-bit lanes, and back.
template <size_t Channels>
inline __m128i loadPixel(const uint8_t* at) {
    uint32_t bytes = 0;
    if constexpr (Channels == 4) {
        std::memcpy(&bytes, at, 4);
    } else {
        // Put together in a register: three bytes copied into a word in memory and read back as one
        // wait for the store.
        bytes = uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16;
    }
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(bytes)), _mm_setzero_si128());
}

template <size_t Channels>
inline void storePixel(uint8_t* at, __m128i lanes) {
    const auto bytes = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(lanes, lanes)));
    if constexpr (Channels == 4) {
        std::memcpy(at, &bytes, 4);
    } else {
        at[0] = static_cast<uint8_t>(bytes);
        at[1] = static_cast<uint8_t>(bytes >> 8);
        at[2] = static_cast<uint8_t>(bytes >> 16);
    }
}

inline __m128i lowBytes(__m128i lanes) { return _mm_and_si128(lanes, _mm_set1_epi16(0xFF)); }

inline __m128i absolute(__m128i lanes) { return _mm_max_epi16(lanes, _mm_sub_epi16(_mm_setzero_si128(), lanes)); }

inline __m128i choose(__m128i mask, __m128i ifSet, __m128i otherwise) {
    return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, otherwise));
}

// The row's length is a whole number of pixels. Nothing lies to the left of the first pixel: zeros,
// with which the Paeth predictor gives the sample above and the average half of it.
template <size_t Channels>
void unfilterPixels(uint8_t filter, uint8_t* row, const uint8_t* prior, size_t length) {
    __m128i left = _mm_setzero_si128(), upperLeft = _mm_setzero_si128();
    for (size_t i = 0; i < length; i += Channels) {
        const __m128i sample = loadPixel<Channels>(row + i);
        __m128i predicted = left;
        if (filter == 3) {
            predicted = _mm_srli_epi16(_mm_add_epi16(left, loadPixel<Channels>(prior + i)), 1);
        } else if (filter == 4) {
            const __m128i above = loadPixel<Channels>(prior + i);
            const __m128i towardsLeft = _mm_sub_epi16(above, upperLeft);
            const __m128i towardsAbove = _mm_sub_epi16(left, upperLeft);
            const __m128i pa = absolute(towardsLeft), pb = absolute(towardsAbove);
            const __m128i pc = absolute(_mm_add_epi16(towardsLeft, towardsAbove));
            const __m128i least = _mm_min_epi16(pc, _mm_min_epi16(pa, pb));
            predicted = choose(_mm_cmpeq_epi16(least, pb), above, upperLeft);
            predicted = choose(_mm_cmpeq_epi16(least, pa), left, predicted);
            upperLeft = above;
        }
        left = lowBytes(_mm_add_epi16(sample, predicted));
        storePixel<Channels>(row + i, left);
    }
}
#endif

// One row's filter undone in place, `prior` the row above unfiltered (zeros above the first).
bool unfilter(uint8_t filter, uint8_t* __restrict row, const uint8_t* __restrict prior, size_t length, size_t step) {
    if (filter > 4) return false;
    if (filter == 0) return true;
    if (filter == 2) {
        size_t i = 0;
#if defined(__SSE2__)
        for (; i + 16 <= length; i += 16) {
            const __m128i sum = _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i)),
                                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(prior + i)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), sum);
        }
#endif
        for (; i < length; ++i) row[i] = static_cast<uint8_t>(row[i] + prior[i]);
        return true;
    }
#if defined(__SSE2__)
    if (step == 3) {
        unfilterPixels<3>(filter, row, prior, length);
        return true;
    }
    if (step == 4) {
        unfilterPixels<4>(filter, row, prior, length);
        return true;
    }
#endif
    // A byte at a time; the first pixel has nothing to its left, and the rest of the row runs without
    // that test.
    switch (filter) {
    case 1:
        for (size_t i = step; i < length; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - step]);
        return true;
    case 3:
        for (size_t i = 0; i < step; ++i) row[i] = static_cast<uint8_t>(row[i] + (prior[i] >> 1));
        for (size_t i = step; i < length; ++i) row[i] = static_cast<uint8_t>(row[i] + ((row[i - step] + prior[i]) >> 1));
        return true;
    default:
        for (size_t i = 0; i < step; ++i) row[i] = static_cast<uint8_t>(row[i] + prior[i]);
        for (size_t i = step; i < length; ++i)
            row[i] = static_cast<uint8_t>(row[i] + paeth(row[i - step], prior[i], prior[i - step]));
        return true;
    }
}

// The inflated rows (each a filter byte and its samples) into the surface's pixels. For RGB they lie
// at the end of the surface's own memory: a row written out never reaches a row not yet read.
bool unfilterInto(const uint8_t* inflated, const PlainPng& png, unsigned char* pixels, size_t stride) {
    const size_t length = png.width * png.channels;
    // A byte past the row's end lets the last RGB pixel be read as one word like the others.
    std::vector<uint8_t> prior(length + 1, 0), row(length + 1, 0);
    for (uint32_t y = 0; y < png.height; ++y) {
        const uint8_t* line = inflated + static_cast<size_t>(y) * (length + 1);
        std::memcpy(row.data(), line + 1, length);
        if (!unfilter(line[0], row.data(), prior.data(), length, png.channels)) return false;
        auto* out = reinterpret_cast<uint32_t*>(pixels + static_cast<size_t>(y) * stride);
        const uint8_t* in = row.data();
        if (png.channels == 3) {
            for (uint32_t x = 0; x < png.width; ++x, in += 3) out[x] = opaquePixelOfWord(in);
        } else {
            premultiplyPixels(in, out, png.width);
        }
        row.swap(prior);
    }
    return true;
}

// Larger RGBA pictures (their rows do not fit in the surface's memory) go to libpng rather than hold
// a buffer of this size for the run.
constexpr size_t kMostScratch = 1024 * 1024;

cairo_surface_t* plainPNG(const NSData& bytes) {
    PlainPng png;
    if (!readPlainPng(bytes, png)) return nullptr;
    const size_t inflatedSize = static_cast<size_t>(png.height) * (png.width * png.channels + 1);
    if (png.channels == 4 && inflatedSize > kMostScratch) return nullptr;

    std::vector<uint8_t> joined;   // several IDAT chunks as one stream
    const uint8_t* stream = png.data.front().first;
    size_t streamSize = png.data.front().second;
    if (png.data.size() > 1) {
        for (const auto& [body, length] : png.data) joined.insert(joined.end(), body, body + length);
        stream = joined.data();
        streamSize = joined.size();
    }
    cairo_surface_t* surface = BitmapPool::createSurfaceToDecode(static_cast<int>(png.width), static_cast<int>(png.height));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    unsigned char* pixels = cairo_image_surface_get_data(surface);
    const size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(surface));
    const size_t surfaceBytes = stride * png.height;

    // RGBA rows, kept for the next picture; never destroyed, as pictures decode on queues until exit.
    // Left uninitialised: the inflater writes every byte, and a page is only taken once it does.
    static std::mutex& scratchMutex = *new std::mutex;
    static uint8_t* const scratch = new uint8_t[kMostScratch];
    std::unique_lock scratchLock(scratchMutex, std::defer_lock);
    std::unique_ptr<uint8_t[]> own;
    uint8_t* inflated = nullptr;
    if (png.channels == 3) {
        inflated = pixels + (surfaceBytes - inflatedSize);
        // Only as far as the data could inflate at the most (deflate's 1032 to 1), so that bytes that
        // claim a large picture take no more memory than data of their size could fill.
        const size_t first = surfaceBytes - inflatedSize;
        const size_t reach = first + std::min(inflatedSize, streamSize * 1032);
        BitmapPool::makeStretchPresent(surface, static_cast<int>(first / stride), static_cast<int>((reach + stride - 1) / stride));
    } else if (scratchLock.try_lock()) {
        inflated = scratch;
    } else {
        own.reset(new uint8_t[inflatedSize]);
        inflated = own.get();
    }
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    const bool whole = decompressor && libdeflate_zlib_decompress(decompressor, stream, streamSize, inflated,
                                                                  inflatedSize, nullptr) == LIBDEFLATE_SUCCESS;
    if (decompressor) libdeflate_free_decompressor(decompressor);
    // Only data that inflated whole takes the rest of the picture's memory.
    if (whole) BitmapPool::makeRowsPresent(surface, static_cast<int>(png.height));
    if (!whole || !unfilterInto(inflated, png, pixels, stride)) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

// The picture's own size, from a header pngHeaderWithinLimit has read.
ImageCodec::Size pngPictureSize(const NSData& data) { return {bigEndian32(data.data() + 16), bigEndian32(data.data() + 20)}; }

// The size a PNG is decoded at to be drawn wantedWidth × wantedHeight: no larger than that either way,
// nor than the picture, nor smaller than a pixel. An interlaced picture comes whole, to be averaged
// down by the caller (decodePNGRowsInto says why), as does one cut short in its header, which libpng
// refuses anyway.
ImageCodec::Size pngDecodedSize(const NSData& data, uint32_t wantedWidth, uint32_t wantedHeight) {
    const ImageCodec::Size picture = pngPictureSize(data);
    constexpr size_t kInterlaceAt = 28;   // the last byte of IHDR's body
    if (data.size() <= kInterlaceAt || data[kInterlaceAt] != PNG_INTERLACE_NONE) return picture;
    return {std::clamp<uint32_t>(wantedWidth, 1, picture.width), std::clamp<uint32_t>(wantedHeight, 1, picture.height)};
}

cairo_surface_t* decodePNG(const NSData& data, uint32_t wantedWidth, uint32_t wantedHeight) {
    if (!pngHeaderWithinLimit(data)) return nullptr;
    const ImageCodec::Size picture = pngPictureSize(data), size = pngDecodedSize(data, wantedWidth, wantedHeight);
    const bool whole = size == picture;
    if (whole) {
        if (cairo_surface_t* plain = plainPNG(data)) return plain;
    }
    ReadCursor read{&data};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFail, pngWarn);
    if (!png) return nullptr;
    png_infop info = png_create_info_struct(png);
    cairo_surface_t* surface = nullptr;
    if (info && whole) {
        surface = decodePNGInto(png, info, &read);
    } else if (info) {
        // One row of the picture is held at a time; its memory is taken only as libpng writes it.
        // The copy's is taken as its rows are written.
        const std::unique_ptr<unsigned char[]> row(new unsigned char[size_t{picture.width} * 4]);
        AreaAveragedCopy copy(picture.width, picture.height,
                              BitmapPool::createSurfaceToDecode(static_cast<int>(size.width), static_cast<int>(size.height)));
        surface = decodePNGRowsInto(png, info, &read, &copy, row.get(), picture);
    }
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return surface;
}

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void jpegFail(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// Warnings pass quietly but where the picture's data ended before its pixels did, where libjpeg
// would make up the rest: such a picture is refused as a PNG cut short is, before the rows it lacks
// take their memory. The Huffman decoder warns of a marker met early. The arithmetic decoder meets
// one early in whole pictures too (its coder may leave off the last zeros), so for it the data
// running out counts, and a code it cannot read, after which it makes up the rest of the scan. A
// Huffman picture lacking only its end marker still decodes.
void jpegWarn(j_common_ptr info, int level) {
    if (level >= 0) return;
    const int code = info->err->msg_code;
    const bool arithmetic = info->is_decompressor && reinterpret_cast<j_decompress_ptr>(info)->arith_code;
    if (code == JWRN_HIT_MARKER || (arithmetic && (code == JWRN_JPEG_EOF || code == JWRN_ARITH_BAD_CODE))) jpegFail(info);
}

// Huffman coding spends at least a bit on each 8 × 8 block, so Huffman-coded data fills at most
// 512 pixels a byte; arithmetic coding spends next to nothing on a flat block (125 bytes make a grey
// 4096 × 4096 picture of 64 MB). A JPEG claiming more pixels than its bytes could carry at half a bit
// a block is refused from its header, as one claiming more than the pixel limit is.
constexpr uint64_t kMostPixelsPerByte = 1024;

bool withinJPEGLimits(const jpeg_decompress_struct& info, size_t bytes) {
    return withinPixelLimit(info.image_width, info.image_height) &&
           uint64_t(info.image_width) * info.image_height <= kMostPixelsPerByte * bytes;
}

// What libjpeg-turbo spends on each block of a component that a scan covers, in instructions as
// callgrind counts them (flat grey pictures of 512 x 512 and 1024 x 1024 told apart by their scans). A
// scan pays for every block whether it sends anything there or not: the entropy decoder is called for
// it and the coefficient buffer passed over. Huffman-coded: a DC scan 290 the first time and 130 a
// refining one; an AC scan 110 sending (what it sends it pays for in bits) and 150 refining, plus 7 for
// each coefficient of its band, which a refinement passes over in every block. So a scan of one
// coefficient costs what 16 (sending) to 22 (refining) coefficient visits do. Arithmetic-coded: a DC
// scan 280 and 155; an AC scan 95 sending and 290 refining, plus 45 and 55 for each coefficient of its
// band, which the decoder's decisions may walk on next to no data: a scan of one coefficient costs what
// 3 to 6 visits do. Each scan's own setup, some 8,000 instructions, is left out: a picture has at most
// a few thousand scans.
struct BlockCosts {
    uint64_t dcFirst = 0;
    uint64_t dcRefining = 0;
    uint64_t acFirst = 0;
    uint64_t acRefining = 0;
    uint64_t sentCoefficient = 0;       // each AC coefficient a scan sends
    uint64_t refinedCoefficient = 0;    // each AC coefficient a scan refines
};
constexpr BlockCosts kHuffmanCosts{.dcFirst = 290, .dcRefining = 130, .acFirst = 110, .acRefining = 150,
                                   .sentCoefficient = 0, .refinedCoefficient = 7};
constexpr BlockCosts kArithmeticCosts{.dcFirst = 280, .dcRefining = 155, .acFirst = 95, .acRefining = 290,
                                      .sentCoefficient = 45, .refinedCoefficient = 55};
// Once the scans are read, the output pass makes each block pixels: 290 a block for colour at 4:4:4,
// 390 for inks, 460 for colour at 4:2:0, 870 for grey (libjpeg makes its BGRA in C); the least is
// counted. libjpeg smooths the blocks on the way, some 570 more, where the scans leave any of the
// first nine AC coefficients short.
constexpr uint64_t kOutputPerBlock = 290;
constexpr uint64_t kSmoothingPerBlock = 570;
constexpr int kSmoothedCoefficients = 10;

// What a scan of coefficients `first` to `last` costs a block, sending them or refining them; a
// sequential scan sends a block's DC and its AC at once.
uint64_t scanCost(const BlockCosts& costs, int first, int last, bool refining) {
    const uint64_t fixed =
        first == 0 ? (refining ? costs.dcRefining : costs.dcFirst) : (refining ? costs.acRefining : costs.acFirst);
    const auto acCoefficients = static_cast<uint64_t>(std::max(last - std::max(first, 1) + 1, 0));
    return fixed + acCoefficients * (refining ? costs.refinedCoefficient : costs.sentCoefficient);
}

// What libjpeg's own progression (jpeg_simple_progression) costs a block of a component, with its
// output: the DC sent a bit short and refined; a chroma's AC sent a bit short and refined, any other
// component's in two bands two bits short, then refined a bit at a time.
uint64_t usualProgressionCost(const BlockCosts& costs, bool chroma) {
    const uint64_t dc = scanCost(costs, 0, 0, false) + scanCost(costs, 0, 0, true) + kOutputPerBlock;
    if (chroma) return dc + scanCost(costs, 1, 63, false) + scanCost(costs, 1, 63, true);
    return dc + scanCost(costs, 1, 5, false) + scanCost(costs, 6, 63, false) + 2 * scanCost(costs, 1, 63, true);
}

uint16_t bigEndian16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]); }

// The code of the next marker from `at` on, found as libjpeg finds it: the coded data of a scan (its
// stuffed zeros and restarts), stray bytes and fill are passed over. Nothing where the data ends.
const uint8_t* nextMarker(const uint8_t* at, const uint8_t* end) {
    while (at < end) {
        at = static_cast<const uint8_t*>(std::memchr(at, 0xFF, static_cast<size_t>(end - at)));
        if (!at) return nullptr;
        while (at < end && *at == 0xFF) ++at;
        if (at == end) return nullptr;
        const uint8_t code = *at++;
        if (code != 0 && code != 0x01 && (code < 0xD0 || code > 0xD7)) return at - 1;
    }
    return nullptr;
}

// The blocks of the frame's component `c` that a scan of it decodes, at most: as far as whole MCUs
// reach.
uint64_t blocksOfComponent(const jpeg_decompress_struct& info, size_t c) {
    const auto upTo = [](uint64_t length, uint64_t unit) { return (length + unit - 1) / unit; };
    const uint64_t across = upTo(info.image_width, uint64_t{DCTSIZE} * static_cast<uint64_t>(std::max(info.max_h_samp_factor, 1)));
    const uint64_t down = upTo(info.image_height, uint64_t{DCTSIZE} * static_cast<uint64_t>(std::max(info.max_v_samp_factor, 1)));
    return across * static_cast<uint64_t>(info.comp_info[c].h_samp_factor) * down *
           static_cast<uint64_t>(info.comp_info[c].v_samp_factor);
}

// The most decoding the scans of the picture (`info`, its frame read) may cost: twice what libjpeg's
// own progression of it would, in its own coding. Any picture may cost what that progression of a grey
// picture at the pixel limit does, so that a small one decodes whatever its scans, and none more than
// what it costs of four inks there (with a sixteenth for the part blocks at the edges of a picture at
// the limit), the costliest picture that decodes anyway. Both are reckoned in Huffman coding, which
// nearly every JPEG has: an arithmetic-coded progression, reckoned at the most its decisions may walk,
// costs several times more and is refused nearer the limit.
uint64_t mostScanWork(const jpeg_decompress_struct& info) {
    const BlockCosts& costs = info.arith_code ? kArithmeticCosts : kHuffmanCosts;
    const bool luminanceAndChroma = info.num_components == 3 && info.jpeg_color_space == JCS_YCbCr;
    uint64_t usual = 0;
    for (size_t c = 0; c < static_cast<size_t>(std::clamp(info.num_components, 0, MAX_COMPONENTS)); ++c) {
        usual += blocksOfComponent(info, c) * usualProgressionCost(costs, luminanceAndChroma && c > 0);
    }
    const uint64_t limitBlocks = (ImageCodec::maximumPixels() + DCTSIZE2 - 1) / DCTSIZE2;
    const uint64_t greyAtLimit = limitBlocks * usualProgressionCost(kHuffmanCosts, false);
    return std::clamp(2 * usual, greyAtLimit, 4 * greyAtLimit * 17 / 16);
}

// Whether each scan of the JPEG brings what no scan before it did, as an encoder writes them, and the
// scans together cost libjpeg no more than mostScanWork. A progressive picture sends each coefficient
// of a component once and then refines it a bit at a time, a sequential one sends each component once.
// libjpeg decodes a scan given again, over the whole picture each time, warning only of some: a few
// bytes a scan held it for seconds. What a scan costs is what libjpeg does with each block it covers
// (BlockCosts), then the output pass and any smoothing. The scans are read from the markers before
// anything is decoded, as libjpeg reads them after its header (`info`); what the walk cannot follow
// (damage, a marker out of place) libjpeg refuses too, or ends the picture at.
bool scansWithinWork(const jpeg_decompress_struct& info, const NSData& data) {
    constexpr int8_t kUnsent = -1;
    // Per component of the frame, in its order, the bit position each coefficient was last sent to.
    int8_t sent[MAX_COMPONENTS][DCTSIZE2];
    std::memset(sent, kUnsent, sizeof sent);
    const size_t components = static_cast<size_t>(std::clamp(info.num_components, 0, MAX_COMPONENTS));
    const bool progressive = info.progressive_mode;
    const BlockCosts& costs = info.arith_code ? kArithmeticCosts : kHuffmanCosts;
    const uint64_t mostWork = mostScanWork(info);
    uint64_t blocks = 0;
    for (size_t c = 0; c < components; ++c) blocks += blocksOfComponent(info, c);
    uint64_t work = blocks * kOutputPerBlock;
    const uint8_t* const end = data.data() + data.size();
    for (const uint8_t* code = nextMarker(data.data() + 2, end); code; code = nextMarker(code, end)) {
        const uint8_t marker = *code;
        if (marker == 0xD8 || marker == 0xD9 || end - code < 3) break;
        const size_t length = bigEndian16(code + 1);
        // libjpeg passes over an application marker, a comment or a DNL by its length, and reads on
        // just past a length too short to be one.
        const bool passedOver = (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE || marker == 0xDC;
        if (length < 2 && passedOver) {
            code += 3;
            continue;
        }
        if (length < 2 || length > static_cast<size_t>(end - code - 1)) break;
        const uint8_t* body = code + 3;
        const size_t bodyLength = length - 2;
        code += 1 + length;
        if (marker != 0xDA) continue;
        if (bodyLength < 1 || body[0] > MAX_COMPS_IN_SCAN || bodyLength < 4 + 2u * body[0]) break;
        const size_t inScan = body[0];
        const uint8_t* band = body + 1 + 2 * inScan;
        // A sequential scan sends its components whole, whatever its band says.
        const int first = progressive ? band[0] : 0, last = progressive ? band[1] : DCTSIZE2 - 1;
        const int high = progressive ? band[2] >> 4 : 0, low = progressive ? band[2] & 0x0F : 0;
        if (first > last || last >= DCTSIZE2) break;
        // The frame's first component of each id not yet in this scan, as libjpeg matches them.
        size_t scanned[MAX_COMPS_IN_SCAN] = {};
        bool inThisScan[MAX_COMPONENTS] = {};
        size_t matched = 0;
        for (; matched < inScan; ++matched) {
            size_t c = 0;
            while (c < components && (info.comp_info[c].component_id != body[1 + 2 * matched] || inThisScan[c])) ++c;
            if (c == components) break;
            inThisScan[c] = true;
            scanned[matched] = c;
        }
        if (matched < inScan) break;
        const uint64_t perBlock = scanCost(costs, first, last, high > 0);
        for (size_t i = 0; i < inScan; ++i) {
            const size_t c = scanned[i];
            for (int k = first; k <= last; ++k) {
                if (high == 0 ? sent[c][k] != kUnsent : sent[c][k] != high) return false;
                sent[c][k] = static_cast<int8_t>(low);
            }
            work += blocksOfComponent(info, c) * perBlock;
        }
        if (work > mostWork) return false;
    }
    // libjpeg smooths a progressive picture whose every component has its DC where any of them lacks
    // the last bits of a first AC coefficient.
    const auto hasDC = [](const int8_t* coefficients) { return coefficients[0] != kUnsent; };
    const auto leftShort = [](const int8_t* coefficients) {
        return std::any_of(coefficients + 1, coefficients + kSmoothedCoefficients, [](int8_t bit) { return bit != 0; });
    };
    if (progressive && components > 0 && std::all_of(sent, sent + components, hasDC) &&
        std::any_of(sent, sent + components, leftShort)) {
        work += blocks * kSmoothingPerBlock;
    }
    return work <= mostWork;
}

// A row of CMYK pixels as opaque native ARGB32 pixels, in place: each colour the light its ink and the
// black let through. Adobe's programs write every ink inverted (0 for the most ink), and say so by their
// marker, which libjpeg writes with its own CMYK too.
void inksToPixels(uint8_t* row, size_t count, bool inverted) {
    const unsigned flip = inverted ? 0 : 0xFF;
    for (size_t x = 0; x < count; ++x) {
        uint8_t* ink = row + 4 * x;
        const unsigned black = ink[3] ^ flip;
        const uint32_t pixel = 0xFF000000u | uint32_t(multiplied(ink[0] ^ flip, black)) << 16 |
                               uint32_t(multiplied(ink[1] ^ flip, black)) << 8 | multiplied(ink[2] ^ flip, black);
        std::memcpy(ink, &pixel, sizeof pixel);
    }
}

// The fewest eighths of the picture's size, one to eight, at which libjpeg's reduced output (the
// size times the eighths over eight, rounded up) is still at least the wanted size both ways.
unsigned jpegEighths(uint64_t width, uint64_t height, uint64_t wantedWidth, uint64_t wantedHeight) {
    for (unsigned eighths = 1; eighths < 8; ++eighths) {
        if ((width * eighths + 7) / 8 >= wantedWidth && (height * eighths + 7) / 8 >= wantedHeight) return eighths;
    }
    return 8;
}

// Kept free of C++ objects with destructors: libjpeg reports errors by longjmp.
cairo_surface_t* decodeJPEGInto(jpeg_decompress_struct* info, JpegError* error, const NSData& data,
                                uint32_t wantedWidth, uint32_t wantedHeight) {
    cairo_surface_t* volatile surface = nullptr;
    if (setjmp(error->jump)) {
        if (surface) cairo_surface_destroy(surface);
        return nullptr;
    }
    jpeg_mem_src(info, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(info, TRUE);
    // Before jpeg_start_decompress, which already allocates by the size (a progressive picture's
    // whole coefficients) and reads every scan of a progressive picture.
    if (!withinJPEGLimits(*info, data.size()) || !scansWithinWork(*info, data)) longjmp(error->jump, 1);
    // libjpeg makes no RGB of inks: they come as they are, four bytes a pixel as the bitmap's pixels
    // are, and each row is made RGB where it lies.
    const bool inks = info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK;
    info->out_color_space = inks ? JCS_CMYK : kNativeDecodeSpace;
    info->scale_num = jpegEighths(info->image_width, info->image_height, wantedWidth, wantedHeight);
    info->scale_denom = 8;
    jpeg_start_decompress(info);
    // Every row is written below (a damaged picture fails whole), so the memory need not be cleared.
    surface = BitmapPool::createSurfaceToDecode(static_cast<int>(info->output_width), static_cast<int>(info->output_height));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) longjmp(error->jump, 1);
    unsigned char* pixels = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    while (info->output_scanline < info->output_height) {
        BitmapPool::makeRowsPresent(surface, static_cast<int>(info->output_scanline) + 1);
        JSAMPROW row = pixels + static_cast<size_t>(info->output_scanline) * static_cast<size_t>(stride);
        jpeg_read_scanlines(info, &row, 1);
        if (inks) inksToPixels(row, info->output_width, info->saw_Adobe_marker);
    }
    jpeg_finish_decompress(info);
    cairo_surface_mark_dirty(surface);
    return surface;
}

// Kept free of C++ objects with destructors, as above. The picture's size; none (0 × 0) for a header
// libjpeg does not read or one past the limits.
ImageCodec::Size readJPEGHeader(jpeg_decompress_struct* info, JpegError* error, const NSData& data) {
    if (setjmp(error->jump)) return {};
    jpeg_mem_src(info, data.data(), static_cast<unsigned long>(data.size()));
    if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK || !withinJPEGLimits(*info, data.size())) return {};
    return {info->image_width, info->image_height};
}

// A decompressor that reports its errors to `use`'s own setjmp, made for the call and destroyed after.
template <class Use>
auto withJPEGDecompressor(Use use) {
    jpeg_decompress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegFail;
    error.manager.emit_message = jpegWarn;
    jpeg_create_decompress(&info);
    const auto result = use(&info, &error);
    jpeg_destroy_decompress(&info);
    return result;
}

std::optional<ImageCodec::Size> jpegHeader(const NSData& data) {
    const ImageCodec::Size size = withJPEGDecompressor(
        [&](jpeg_decompress_struct* info, JpegError* error) { return readJPEGHeader(info, error, data); });
    if (size.width == 0) return std::nullopt;
    return size;
}

// The signature, then an IHDR chunk whose checksum holds and whose size is within the limit.
std::optional<ImageCodec::Size> pngHeader(const NSData& data) {
    if (data.size() < 33 || std::memcmp(data.data(), kPngSignature, 8) != 0 || bigEndian32(data.data() + 8) != 13) {
        return std::nullopt;
    }
    if (!pngHeaderWithinLimit(data) || libdeflate_crc32(0, data.data() + 12, 17) != bigEndian32(data.data() + 29)) {
        return std::nullopt;
    }
    return ImageCodec::Size{bigEndian32(data.data() + 16), bigEndian32(data.data() + 20)};
}

cairo_surface_t* decodeJPEG(const NSData& data, uint32_t wantedWidth, uint32_t wantedHeight) {
    return withJPEGDecompressor([&](jpeg_decompress_struct* info, JpegError* error) {
        return decodeJPEGInto(info, error, data, wantedWidth, wantedHeight);
    });
}

bool encodeJPEGInto(jpeg_compress_struct* info, JpegError* error, cairo_surface_t* surface, int quality,
                    unsigned char** buffer, unsigned long* size) {
    if (setjmp(error->jump)) return false;
    jpeg_mem_dest(info, buffer, size);
    info->image_width = static_cast<JDIMENSION>(cairo_image_surface_get_width(surface));
    info->image_height = static_cast<JDIMENSION>(cairo_image_surface_get_height(surface));
    info->input_components = 4;
    info->in_color_space = kNativeEncodeSpace;
    jpeg_set_defaults(info);
    jpeg_set_quality(info, quality, TRUE);
    jpeg_start_compress(info, TRUE);
    unsigned char* pixels = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    while (info->next_scanline < info->image_height) {
        JSAMPROW row = pixels + static_cast<size_t>(info->next_scanline) * static_cast<size_t>(stride);
        jpeg_write_scanlines(info, &row, 1);
    }
    jpeg_finish_compress(info);
    return true;
}

}  // namespace

namespace ImageCodec {

uint64_t maximumPixels() {
    const Value setting = Settings::shared().value("image_max_pixels");
    return setting.isNumber() && setting.longLongValue() > 0 ? static_cast<uint64_t>(setting.longLongValue())
                                                             : kDefaultMaximumPixels;
}

cairo_surface_t* decodePlainPNG(const NSData& data) { return pngHeaderWithinLimit(data) ? plainPNG(data) : nullptr; }

cairo_surface_t* decode(const NSData& data) { return decode(data, UINT32_MAX, UINT32_MAX); }

cairo_surface_t* decode(const NSData& data, uint32_t wantedWidth, uint32_t wantedHeight) {
    if (hasPrefix(data, {0x89, 'P', 'N', 'G'})) return decodePNG(data, wantedWidth, wantedHeight);
    if (hasPrefix(data, {0xFF, 0xD8})) return decodeJPEG(data, wantedWidth, wantedHeight);
    return nullptr;
}

std::optional<Size> decodedSize(const NSData& data, uint32_t wantedWidth, uint32_t wantedHeight) {
    std::optional<Size> size = headerSize(data);
    if (!size) return size;
    if (hasPrefix(data, {0x89, 'P', 'N', 'G'})) return pngDecodedSize(data, wantedWidth, wantedHeight);
    const uint64_t eighths = jpegEighths(size->width, size->height, wantedWidth, wantedHeight);
    return Size{static_cast<uint32_t>((size->width * eighths + 7) / 8), static_cast<uint32_t>((size->height * eighths + 7) / 8)};
}

std::optional<Size> headerSize(const NSData& data) {
    if (hasPrefix(data, {0x89, 'P', 'N', 'G'})) return pngHeader(data);
    if (hasPrefix(data, {0xFF, 0xD8})) return jpegHeader(data);
    return std::nullopt;
}

bool readsHeader(const NSData& data) { return headerSize(data).has_value(); }

NSData encodePNG(cairo_surface_t* surface) {
    NSData out;
    cairo_surface_flush(surface);
    if (cairo_surface_write_to_png_stream(surface, writeToMemory, &out) != CAIRO_STATUS_SUCCESS) return {};
    return out;
}

NSData encodeJPEG(cairo_surface_t* surface, int quality) {
    cairo_surface_flush(surface);
    if (cairo_image_surface_get_width(surface) == 0 || cairo_image_surface_get_height(surface) == 0) return {};
    jpeg_compress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegFail;
    error.manager.emit_message = jpegWarn;
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool ok = encodeJPEGInto(&info, &error, surface, quality, &buffer, &size);
    jpeg_destroy_compress(&info);
    NSData out;
    if (ok && buffer) out.assign(buffer, buffer + size);
    std::free(buffer);
    return out;
}

}  // namespace ImageCodec
