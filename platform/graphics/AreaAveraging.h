#pragma once

typedef struct _cairo_surface cairo_surface_t;

// Pictures made smaller by averaging: each pixel of the copy is the mean of the part of the picture
// it covers, parts of pixels at its edges weighed by how much of them it covers. Every pixel of the
// picture counts once, however far it is shrunk, where sampling (as Cairo's filters do when drawing
// much smaller) skips most of them and shimmers on fine patterns. Any thread.
namespace AreaAveraging {

// A copy of an ARGB32 image surface at width × height pixels, each from 1 to the picture's own: the
// caller owns it. Nothing for another size or format.
cairo_surface_t* scaledDown(cairo_surface_t* picture, int width, int height);

}  // namespace AreaAveraging
