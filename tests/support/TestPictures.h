#pragma once

#include <jpeglib.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

// Pictures as cameras, editors and exporters write them, in each of the kinds a decoder takes apart
// in its own way: JPEGs sequential and progressive (colour at 4:2:0 and 4:4:4, and inks), PNGs plain,
// interlaced and of 16-bit channels. Their pixels are light falling across the picture with a photo's
// grain, from the seed, made row by row: a picture of many millions of pixels is written without
// holding its pixels.
namespace TestPictures {

enum class Kind { Sequential, Progressive, ProgressiveFullColour, ProgressiveInks, PlainPNG, InterlacedPNG, DeepPNG };

inline const char* nameOf(Kind kind) {
    switch (kind) {
        case Kind::Sequential: return "sequential JPEG";
        case Kind::Progressive: return "progressive JPEG 4:2:0";
        case Kind::ProgressiveFullColour: return "progressive JPEG 4:4:4";
        case Kind::ProgressiveInks: return "progressive CMYK JPEG";
        case Kind::PlainPNG: return "PNG";
        case Kind::InterlacedPNG: return "interlaced PNG";
        case Kind::DeepPNG: return "16-bit PNG";
    }
    return "";
}

inline bool isJPEG(Kind kind) { return kind < Kind::PlainPNG; }

// The picture's red, green and blue at a pixel; without grain, light alone, as a drawing's.
inline void pixelAt(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint32_t seed, uint8_t rgb[3], bool grainy = true) {
    uint32_t noise = (x * 73856093u) ^ (y * 19349663u) ^ (seed * 83492791u);
    noise ^= noise >> 13;
    noise *= 0x5bd1e995u;
    const int grain = grainy ? static_cast<int>(noise >> 28) - 8 : 0;
    const uint32_t across = width > 1 ? x * 255 / (width - 1) : 0, down = height > 1 ? y * 255 / (height - 1) : 0;
    const int base[3] = {static_cast<int>((across + seed * 40) % 256), static_cast<int>((down + seed * 90) % 256),
                         static_cast<int>((across + down) / 2)};
    for (int c = 0; c < 3; ++c) rgb[c] = static_cast<uint8_t>(std::min(255, std::max(0, base[c] + grain)));
}

inline NSData jpeg(Kind kind, uint32_t width, uint32_t height, uint32_t seed, int quality) {
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    const bool inks = kind == Kind::ProgressiveInks;
    info.image_width = width;
    info.image_height = height;
    info.input_components = inks ? 4 : 3;
    info.in_color_space = inks ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    if (inks) {
        jpeg_set_colorspace(&info, JCS_CMYK);
        info.write_Adobe_marker = TRUE;
    }
    if (kind == Kind::ProgressiveFullColour) info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = 1;
    jpeg_set_quality(&info, quality, TRUE);
    if (kind != Kind::Sequential) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(size_t{width} * info.input_components);
    uint8_t rgb[3];
    while (info.next_scanline < height) {
        for (uint32_t x = 0; x < width; ++x) {
            pixelAt(x, info.next_scanline, width, height, seed, rgb);
            JSAMPLE* at = &row[size_t{x} * info.input_components];
            if (inks) {
                // Adobe's inks are written inverted: 255 is no ink.
                at[0] = rgb[0];
                at[1] = rgb[1];
                at[2] = rgb[2];
                at[3] = 255;
            } else {
                at[0] = rgb[0];
                at[1] = rgb[1];
                at[2] = rgb[2];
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

inline void pngWrite(png_structp png, png_bytep bytes, size_t length) {
    auto* out = static_cast<NSData*>(png_get_io_ptr(png));
    out->insert(out->end(), bytes, bytes + length);
}

inline void pngFlush(png_structp) {}

inline NSData png(Kind kind, uint32_t width, uint32_t height, uint32_t seed, bool grainy = true) {
    NSData out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, pngWrite, pngFlush);
    const bool deep = kind == Kind::DeepPNG;
    const bool interlaced = kind == Kind::InterlacedPNG;
    png_set_IHDR(png, info, width, height, deep ? 16 : 8, PNG_COLOR_TYPE_RGB, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    const size_t channelBytes = deep ? 2 : 1;
    std::vector<png_byte> row(size_t{width} * 3 * channelBytes);
    uint8_t rgb[3];
    const auto fill = [&](uint32_t y) {
        for (uint32_t x = 0; x < width; ++x) {
            pixelAt(x, y, width, height, seed, rgb, grainy);
            for (int c = 0; c < 3; ++c) {
                png_byte* at = &row[(size_t{x} * 3 + c) * channelBytes];
                at[0] = rgb[c];
                if (deep) at[1] = static_cast<png_byte>(rgb[c] ^ 0x5A);   // the low byte differs from the high
            }
        }
    };
    // Each of the interlaced picture's passes goes over every row again.
    const int passes = interlaced ? png_set_interlace_handling(png) : 1;
    for (int pass = 0; pass < passes; ++pass) {
        for (uint32_t y = 0; y < height; ++y) {
            fill(y);
            png_write_row(png, row.data());
        }
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A JPEG of grey grain, quickly made at any size: at quality 82 a camera's 4000 × 3000 is some 3.6 MB.
inline NSData noiseJPEG(uint32_t width, uint32_t height, uint32_t seed, int quality = 82) {
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(size_t{width} * 3);
    uint32_t state = seed * 2654435761u + 1;
    while (info.next_scanline < height) {
        for (JSAMPLE& sample : row) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            sample = static_cast<JSAMPLE>(96 + (state & 63));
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

// A PNG of noise stored as it is, uncompressed: three bytes a pixel and a little more, as large as a
// picture of its size can be (a 2300 × 2300 one is nearly 16 MB).
inline NSData noisePNG(uint32_t width, uint32_t height, uint32_t seed) {
    NSData out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, pngWrite, pngFlush);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 0);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_write_info(png, info);
    std::vector<png_byte> row(size_t{width} * 3);
    uint32_t state = seed * 2654435761u + 1;
    for (uint32_t y = 0; y < height; ++y) {
        for (png_byte& byte : row) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            byte = static_cast<png_byte>(state);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// grainy: a photo's grain on the light (a PNG of a photo's grain is many times larger than of a drawing).
inline NSData picture(Kind kind, uint32_t width, uint32_t height, uint32_t seed = 1, int quality = 90, bool grainy = true) {
    return isJPEG(kind) ? jpeg(kind, width, height, seed, quality) : png(kind, width, height, seed, grainy);
}

}  // namespace TestPictures
