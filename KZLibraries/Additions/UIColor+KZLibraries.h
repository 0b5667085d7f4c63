#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/UIColor.h"

// Colours from 0xRRGGBB integers and from "#RRGGBB" texts, and back to text.
namespace KZLibraries {

std::shared_ptr<UIColor> colorWithHex(NSInteger hex, CGFloat alpha = 1.0);

// {"RED", "GREEN", "BLUE"}, each the "%f" text of a component between 0 and 1. Only texts of six
// characters, or seven of which the first is dropped whatever it is, are read; a pair that is not
// hexadecimal, and every component of a text of another length, stays "0.0".
Value RGBFromColorCode(std::string_view code);
// An unreadable code gives black with the alpha, never an error.
std::shared_ptr<UIColor> colorWithCode(std::string_view code, CGFloat alpha = 1.0);

// "#rrggbb" in lower-case, which colorWithCode reads; a gray counts as equal components, and a colour
// with no red, green and blue (a pattern, or no colour) gives "#FFFFFF". Components are truncated,
// so one read from a code's six-decimal text may come back one lower ("#1A2B3C" gives "#1a2a3b").
std::string hexStringFromColor(const std::shared_ptr<UIColor>& color);

}  // namespace KZLibraries
