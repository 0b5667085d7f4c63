#pragma once

#include <string>
#include <string_view>

#include "platform/graphics/CGGeometry.h"

// Sizes as texts, as the phone writes them in property lists: "{320, 568}".
std::string NSStringFromCGSize(CGSize size);
// The two numbers between the braces; {0, 0} for text that is not of that form.
CGSize CGSizeFromString(std::string_view text);
