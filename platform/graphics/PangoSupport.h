#pragma once

#include <pango/pango.h>

#include <string_view>

// Shared by the graphics library's own sources only: every text measurement and drawing goes through
// one Pango context per thread, set up so that a layout does not depend on where it is drawn
// (no hinted metrics, no rounding of glyph positions), which is what lets a measured size be the
// drawn size at any scale.
PangoContext* sharedTextContext();

inline int toPangoUnits(double points) { return static_cast<int>(points * PANGO_SCALE + (points < 0 ? -0.5 : 0.5)); }
inline double fromPangoUnits(int units) { return static_cast<double>(units) / PANGO_SCALE; }
