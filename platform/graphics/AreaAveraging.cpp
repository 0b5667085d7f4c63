/*
 * Shrinks an in-memory picture by feeding its rows, top to bottom, to an AreaAveragedCopy that
 * averages them into a pooled surface.
 */
#include "platform/graphics/AreaAveraging.h"

#include <cairo.h>

#include <cstddef>
#include <cstdint>

#include "platform/graphics/AreaAveragedCopy.h"
#include "platform/graphics/BitmapPool.h"

namespace AreaAveraging {

cairo_surface_t* scaledDown(cairo_surface_t* picture, int width, int height) {
    if (!picture || cairo_surface_get_type(picture) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(picture) != CAIRO_FORMAT_ARGB32) {
        return nullptr;
    }
    // Drawing still pending in Cairo must reach the pixel memory before it is read directly below.
    cairo_surface_flush(picture);
    const int pictureWidth = cairo_image_surface_get_width(picture);
    const int pictureHeight = cairo_image_surface_get_height(picture);
    if (width < 1 || height < 1 || width > pictureWidth || height > pictureHeight) return nullptr;
    // Every pixel of the copy is written, so its memory need not be cleared.
    AreaAveragedCopy copy(static_cast<uint32_t>(pictureWidth), static_cast<uint32_t>(pictureHeight),
                          BitmapPool::createSurface(width, height, false));
    // Allocation can yield an error surface; `copy` already owns it and destroys it on this
    // return.
    if (!copy.usable()) return nullptr;
    const unsigned char* in = cairo_image_surface_get_data(picture);
    const size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(picture));
    // A copy row is written once its last picture row arrives: 5 rows into 2 complete at y = 2 and
    // y = 4.
    for (int y = 0; y < pictureHeight; ++y) copy.addRow(in + static_cast<size_t>(y) * stride);
    return copy.take();
}

}  // namespace AreaAveraging
