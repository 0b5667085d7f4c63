#include "platform/graphics/ImageCodec.h"

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include <jpeglib.h>

#include "platform/foundation/Settings.h"

namespace {

// The byte order of Cairo's ARGB32 in memory, which libjpeg-turbo can read and write directly.
constexpr J_COLOR_SPACE kNativeDecodeSpace = std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;
constexpr J_COLOR_SPACE kNativeEncodeSpace = std::endian::native == std::endian::little ? JCS_EXT_BGRX : JCS_EXT_XRGB;

bool hasPrefix(const NSData& data, std::initializer_list<uint8_t> prefix) {
    if (data.size() < prefix.size()) return false;
    return std::equal(prefix.begin(), prefix.end(), data.begin());
}

struct ReadCursor {
    const NSData* data;
    size_t offset = 0;
};

cairo_status_t readFromMemory(void* closure, unsigned char* out, unsigned int length) {
    auto* cursor = static_cast<ReadCursor*>(closure);
    if (cursor->data->size() - cursor->offset < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, cursor->data->data() + cursor->offset, length);
    cursor->offset += length;
    return CAIRO_STATUS_SUCCESS;
}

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

void releaseSurface(void* surface) { cairo_surface_destroy(static_cast<cairo_surface_t*>(surface)); }

cairo_surface_t* asARGB32(cairo_surface_t* surface) {
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    if (format == CAIRO_FORMAT_ARGB32) return surface;
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    if (format == CAIRO_FORMAT_RGB24) {
        // An opaque PNG arrives as RGB24, whose fourth byte is undefined. It has ARGB32's layout, so
        // its pixels get a full alpha where they are and an ARGB32 surface takes over the same memory
        // (keeping the decoded surface alive): the picture is held once, never copied.
        cairo_surface_flush(surface);
        unsigned char* pixels = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(pixels + static_cast<size_t>(y) * static_cast<size_t>(stride));
            for (int x = 0; x < width; ++x) row[x] |= 0xFF000000u;
        }
        cairo_surface_t* argb = cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, width, height, stride);
        static cairo_user_data_key_t decodedKey;
        if (cairo_surface_status(argb) == CAIRO_STATUS_SUCCESS &&
            cairo_surface_set_user_data(argb, &decodedKey, surface, releaseSurface) == CAIRO_STATUS_SUCCESS) {
            return argb;
        }
        cairo_surface_destroy(argb);
        cairo_surface_destroy(surface);
        return nullptr;
    }
    // Any other layout is painted over.
    cairo_surface_t* converted = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(converted);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return converted;
}

cairo_surface_t* decodePNG(const NSData& data) {
    if (!pngHeaderWithinLimit(data)) return nullptr;
    ReadCursor cursor{&data};
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(readFromMemory, &cursor);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return asARGB32(surface);
}

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void jpegFail(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

void jpegQuiet(j_common_ptr, int) {}

// Kept free of C++ objects with destructors: libjpeg reports errors by longjmp.
cairo_surface_t* decodeJPEGInto(jpeg_decompress_struct* info, JpegError* error, const NSData& data) {
    cairo_surface_t* volatile surface = nullptr;
    if (setjmp(error->jump)) {
        if (surface) cairo_surface_destroy(surface);
        return nullptr;
    }
    jpeg_mem_src(info, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(info, TRUE);
    // Before jpeg_start_decompress, which already allocates by the size (a progressive picture's
    // whole coefficients).
    if (!withinPixelLimit(info->image_width, info->image_height)) longjmp(error->jump, 1);
    info->out_color_space = kNativeDecodeSpace;
    jpeg_start_decompress(info);
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(info->output_width),
                                         static_cast<int>(info->output_height));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) longjmp(error->jump, 1);
    unsigned char* pixels = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    while (info->output_scanline < info->output_height) {
        JSAMPROW row = pixels + static_cast<size_t>(info->output_scanline) * static_cast<size_t>(stride);
        jpeg_read_scanlines(info, &row, 1);
    }
    jpeg_finish_decompress(info);
    cairo_surface_mark_dirty(surface);
    return surface;
}

cairo_surface_t* decodeJPEG(const NSData& data) {
    jpeg_decompress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegFail;
    error.manager.emit_message = jpegQuiet;
    jpeg_create_decompress(&info);
    cairo_surface_t* surface = decodeJPEGInto(&info, &error, data);
    jpeg_destroy_decompress(&info);
    return surface;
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

cairo_surface_t* decode(const NSData& data) {
    if (hasPrefix(data, {0x89, 'P', 'N', 'G'})) return decodePNG(data);
    if (hasPrefix(data, {0xFF, 0xD8})) return decodeJPEG(data);
    return nullptr;
}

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
    error.manager.emit_message = jpegQuiet;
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
